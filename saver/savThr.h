// The slideshow thread: for each picture it picks the next one, copies it out of the package,
// decodes it, composes it off-screen on the background colour and brings it onto a canvas,
// the first at once and every later one by a wipe drawn in small steps; then it waits the set
// interval. All drawing of the screen saver happens here.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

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

  // Widens the drawing area to hold r (called by the main thread when the window paints).
  void IncludeRect(const TRect& r);
  TRect Area() const;

 protected:
  void Execute() override;
  // One frame of the drawing; the default draws nothing.
  virtual void DrawFrame() {}
  // After the last frame.
  virtual void FinishDrawing() {}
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
  mutable std::mutex areaLock_;
  TRect area_;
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

 private:
  // Draws picture index into area on offscreen, over the background already there. A
  // picture that cannot be copied or decoded leaves the background alone.
  void ComposePicture(std::int32_t index, TBitmap& offscreen, const TRect& area);
  // Copies r of offscreen onto the same place of the canvas, under the canvas's lock.
  void CopyToCanvas(TBitmap& offscreen, const TRect& r);
  // Reveals offscreen over area step by step from the edge the effect names; ends early on
  // the stop request.
  void Wipe(TWipeEffect effect, TBitmap& offscreen, const TRect& area);

  TPictureOrder order_;
};
