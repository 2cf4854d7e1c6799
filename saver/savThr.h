// The slideshow thread: for each picture it picks the next one, copies it out of the package,
// decodes it, composes it off-screen on the background colour and brings it onto a canvas,
// the first at once and every later one by a wipe drawn in small steps; then it waits the set
// interval. All drawing of the screen saver happens here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/Geometry.h"
#include "framework/Graphics.h"
#include "framework/Thread.h"
#include "saver/PackageFile.h"
#include "saver/SlideshowRules.h"

// A drawing thread over a canvas that it does not own. The owner asks it to stop
// (Terminate), waits for its end and then frees it (TThreadPtr does all three); every pause
// of the thread ends at once on the stop request.
class TSaverBasics : public TThread {
 public:
  // Reads the package (PackagePath) in the creating thread, so a missing or damaged package
  // raises here (EFOpenError, EPackageError) and no thread runs. Created suspended: Start
  // runs it. canvas may be null: the thread then draws nothing.
  TSaverBasics(TCanvas* canvas, TRect area);
  ~TSaverBasics() override;

  // Widens the drawing area to hold r and has the thread put back what it has shown in r
  // (called by the main thread when the window paints: what the thread drew before the window
  // was on the screen, or before it was uncovered, never reached the screen).
  void IncludeRect(const TRect& r);
  TRect Area() const;

 protected:
  void Execute() override;
  // One frame of the drawing; the default draws nothing.
  virtual void DrawFrame() {}
  // After the last frame.
  virtual void FinishDrawing() {}
  // Puts back on the canvas what the thread has shown in r; the default draws nothing.
  virtual void PutBack(const TRect& /*r*/) {}
  // Pauses like Pause, putting back meanwhile what the window's paints ask for.
  bool PauseShowing(std::uint32_t milliseconds);
  // Stops and waits for the thread; a destructor that frees what Execute uses calls it first.
  void StopBeforeDestruction();

  TCanvas* canvas_;
  std::int32_t left_;
  std::int32_t top_;
  std::int32_t width_;
  std::int32_t height_;
  std::uint32_t frameDelay_ = 1;  // milliseconds after each frame
  bool sequential_;
  std::int32_t pictureCount_;
  bool firstPicture_ = true;
  std::string packagePath_;
  TPackageHeader header_;  // read once; the thread never reads it again
  std::uint8_t effectMask_;
  std::int32_t effectCounter_ = 0;

 private:
  // Takes what the paints asked to put back since the last call.
  TRect TakePainted();

  mutable std::mutex areaLock_;
  TRect area_;
  TRect painted_;        // under areaLock_
  HANDLE paintedEvent_ = nullptr;  // auto-reset: set when painted_ grows
};

// The slideshow.
class TSaverThread : public TSaverBasics {
 public:
  TSaverThread(TCanvas* canvas, TRect area);
  ~TSaverThread() override;

  // The index of the next picture; none when the package holds no picture.
  std::optional<std::int32_t> NextPicture();
  // The next wipe of the cycle of enabled wipes.
  TWipeEffect NextEffect();
  // The picture shown last; -1 before the first.
  std::int32_t CurrentPicture() const { return order_.CurrentPicture(); }

 protected:
  void DrawFrame() override;
  void PutBack(const TRect& r) override;

 private:
  // The revealed picture becomes the shown one: what the canvas shows whole.
  void FinishReveal();

  TPictureOrder order_;
  // The thread's width x height each. What the canvas shows is *shown_ (empty before the first
  // picture) with revealed_ of *offscreen_ over it; the next picture is composed in *offscreen_.
  std::unique_ptr<TBitmap> offscreen_ = std::make_unique<TBitmap>();
  std::unique_ptr<TBitmap> shown_ = std::make_unique<TBitmap>();
  TRect revealed_;
  std::vector<std::uint8_t> pictureBytes_;  // the memory the last picture's file was read into
};

// The drawing steps of one picture, for the thread and for measuring them.

// The most memory of a picture's file kept for the next picture.
constexpr std::size_t kMaxKeptPictureBytes = 32 * 1024 * 1024;

// Fills area on offscreen with the header's background colour and draws picture index of the
// package over it at its picture box (offscreen is the thread's width x height). A picture
// that cannot be copied or decoded, or none, leaves the background alone. The picture's file
// is read into pictureBytes, kept by the caller from picture to picture as offscreen is (up to
// kMaxKeptPictureBytes: larger, it is emptied).
void ComposeFrame(const std::string& packagePath, std::optional<std::int32_t> index,
                  const TPackageHeader& header, TBitmap& offscreen, const TRect& area,
                  std::vector<std::uint8_t>& pictureBytes);
// Copies r of offscreen onto the same place of target, under target's lock, and has it shown.
void CopyToCanvas(TCanvas& target, TBitmap& offscreen, const TRect& r);
// Reveals offscreen over area from the edge the effect names, one step per pause of 10 ms;
// pause is told what of offscreen is on target so far. False when pause answered false (a stop
// request), which ends the wipe at once.
bool WipeOnto(TCanvas& target, TBitmap& offscreen, TWipeEffect effect, const TRect& area,
              const std::function<bool(const TRect& revealed, std::uint32_t)>& pause);
