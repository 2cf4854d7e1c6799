// The slideshow thread and its drawing frame.
#include "saver/savThr.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "framework/JPEGImage.h"
#include "framework/Scopes.h"
#include "framework/SysError.h"
#include "saver/SaverComm.h"

namespace {

constexpr std::uint32_t kWipeStepMs = 10;
constexpr std::uint32_t kSlideshowFrameDelayMs = 5;

// Brings what this thread drew onto the screen now. Windows may hold a thread's drawing
// calls back in its batch until the thread waits for messages, and this thread never does;
// a message wait that returns at once lets the batch go out and costs nothing otherwise.
void ShowDrawing() { MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, 0); }

// What of area lies outside box, as four rectangles (some of them empty).
std::array<TRect, 4> PartsAround(const TRect& area, const TRect& box) {
  const std::int32_t left = std::clamp(box.Left, area.Left, area.Right);
  const std::int32_t right = std::clamp(box.Right, left, area.Right);
  const std::int32_t top = std::clamp(box.Top, area.Top, area.Bottom);
  const std::int32_t bottom = std::clamp(box.Bottom, top, area.Bottom);
  return {Rect(area.Left, area.Top, area.Right, top),
          Rect(area.Left, bottom, area.Right, area.Bottom), Rect(area.Left, top, left, bottom),
          Rect(right, top, area.Right, bottom)};
}

// Fills what of area lies outside box with the canvas's brush.
void FillAround(TCanvas& canvas, const TRect& area, const TRect& box) {
  for (const TRect& part : PartsAround(area, box)) {
    if (!part.IsEmpty()) canvas.FillRect(part);
  }
}

// Copies what of r lies outside box from source to the same place of target.
void CopyAround(TCanvas& target, TBitmap& source, const TRect& r, const TRect& box) {
  for (const TRect& part : PartsAround(r, box)) {
    if (!part.IsEmpty()) target.CopyRect(part, source.Canvas(), part);
  }
}

}  // namespace

// ---- TSaverBasics

TSaverBasics::TSaverBasics(TCanvas* canvas, TRect area)
    : canvas_(canvas),
      left_(area.Left),
      top_(area.Top),
      width_(area.Right - area.Left),
      height_(area.Bottom - area.Top),
      area_(area) {
  packagePath_ = PackagePath();
  pictureCount_ = GetPictureCount(packagePath_);
  ReadPackageHeader(header_, packagePath_);
  sequential_ = header_.Sequential == kSequentialOn;
  effectMask_ = GetEffectMask(header_);
  // Made last: a constructor that raises runs no destructor to close it.
  paintedEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (paintedEvent_ == nullptr) RaiseLastOSError("CreateEventA");
}

TSaverBasics::~TSaverBasics() {
  StopBeforeDestruction();
  CloseHandle(paintedEvent_);
}

void TSaverBasics::StopBeforeDestruction() {
  try {
    TerminateAndWait();
  } catch (...) {
    // Only a failing wait lands here; nothing better is left to do in a destructor.
  }
}

void TSaverBasics::IncludeRect(const TRect& r) {
  {
    std::lock_guard<std::mutex> lock(areaLock_);
    area_ = UnionRect(area_, r);
    painted_ = UnionRect(painted_, r);
  }
  SetEvent(paintedEvent_);
}

TRect TSaverBasics::TakePainted() {
  std::lock_guard<std::mutex> lock(areaLock_);
  return std::exchange(painted_, TRect{});
}

bool TSaverBasics::PauseShowing(std::uint32_t milliseconds) {
  const DWORD start = timeGetTime();
  std::uint32_t left = milliseconds;
  for (;;) {
    if (const TRect painted = TakePainted(); !painted.IsEmpty()) PutBack(painted);
    switch (PauseUntilSignalled(left, paintedEvent_)) {
      case TPauseEnd::elapsed:
        return true;
      case TPauseEnd::stopped:
        return false;
      case TPauseEnd::signalled:
        break;
    }
    const DWORD passed = timeGetTime() - start;
    left = passed >= milliseconds ? 0 : milliseconds - passed;
  }
}

TRect TSaverBasics::Area() const {
  std::lock_guard<std::mutex> lock(areaLock_);
  return area_;
}

void TSaverBasics::Execute() {
  if (canvas_ != nullptr) {
    // Finer system timer ticks, so that the 10 ms steps of a wipe last 10 ms on Windows too.
    timeBeginPeriod(1);
    const TScopeExit coarseTicksAgain([] { timeEndPeriod(1); });
    while (!Terminated()) {
      DrawFrame();
      if (frameDelay_ > 0) PauseShowing(frameDelay_);
    }
  }
  FinishDrawing();
}

// ---- TSaverThread

TSaverThread::TSaverThread(TCanvas* canvas, TRect area)
    : TSaverBasics(canvas, area), order_(pictureCount_, sequential_, MakeClockRandom()) {
  frameDelay_ = kSlideshowFrameDelayMs;
}

TSaverThread::~TSaverThread() { StopBeforeDestruction(); }

std::optional<std::int32_t> TSaverThread::NextPicture() { return order_.NextPicture(); }

TWipeEffect TSaverThread::NextEffect() { return ::NextEffect(effectMask_, effectCounter_); }

void TSaverThread::DrawFrame() {
  {
    // Made once and kept: fresh memory for each picture costs more than drawing it.
    if (offscreen_->Empty()) offscreen_->SetSize(width_, height_);
    const std::optional<std::int32_t> index = NextPicture();
    const TRect area = Area();
    ComposeFrame(packagePath_, index, header_, *offscreen_, area, pictureBytes_);
    if (firstPicture_) {
      const TRect whole = Bounds(area.Left, area.Top, width_, height_);
      CopyToCanvas(*canvas_, *offscreen_, whole);
      revealed_ = whole;
      FinishReveal();
    } else if (WipeOnto(*canvas_, *offscreen_, NextEffect(), area,
                        [this](const TRect& revealed, std::uint32_t milliseconds) {
                          revealed_ = revealed;
                          return PauseShowing(milliseconds);
                        })) {
      FinishReveal();
    }
    firstPicture_ = false;
  }
  PauseShowing(IntervalMilliseconds(header_.IntervalSeconds));
}

void TSaverThread::FinishReveal() {
  // A strip at the far edge that the wipe's steps do not reach keeps the picture before.
  if (!shown_->Empty()) {
    CopyAround(offscreen_->Canvas(), *shown_, Rect(0, 0, width_, height_), revealed_);
  }
  // The picture before becomes the one the next is composed in (DrawFrame sizes it the first
  // time).
  std::swap(offscreen_, shown_);
  revealed_ = TRect{};
}

void TSaverThread::PutBack(const TRect& r) {
  const TRect inNext = IntersectRect(r, revealed_);
  {
    TCanvasLock lock(*canvas_);
    if (!inNext.IsEmpty()) canvas_->CopyRect(inNext, offscreen_->Canvas(), inNext);
    if (!shown_->Empty())
      CopyAround(*canvas_, *shown_, IntersectRect(r, Rect(0, 0, width_, height_)), inNext);
  }
  ShowDrawing();
}

// ---- Drawing steps

void ComposeFrame(const std::string& packagePath, std::optional<std::int32_t> index,
                  const TPackageHeader& header, TBitmap& offscreen, const TRect& area,
                  std::vector<std::uint8_t>& pictureBytes) {
  // A huge picture's memory goes back at once, not at the end of the show.
  const TScopeExit capKeptMemory([&] {
    if (pictureBytes.capacity() > kMaxKeptPictureBytes) pictureBytes = std::vector<std::uint8_t>();
  });
  TCanvas& canvas = offscreen.Canvas();
  canvas.Brush().SetColor(header.BackgroundColor);
  if (!index) {
    canvas.FillRect(area);
    return;
  }
  const auto boxFor = [&](TSize picture) {
    // Only pictures at their own size are placed by the screen's size, and each look at it is
    // a round trip to the window system.
    TSize screen{};
    if (header.ImageSize == kImageSizeOriginal) {
      screen = TSize{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    return PictureBox(header.ImageSize, screen, picture, offscreen.Width(), offscreen.Height(),
                      area);
  };
  try {
    // The picture is drawn from the bytes copied to its file, not read back from it.
    TExtractedPicture extracted = ExtractPicture(packagePath, *index, std::move(pictureBytes));
    if (!extracted.Bytes) throw EInvalidGraphic("The picture file is too large");
    TRect box;
    if (HasExtension(extracted.Path, ".JPG")) {
      TJPEGImage jpeg;
      jpeg.LoadFromBytes(std::move(*extracted.Bytes));
      TBitmap picture;
      jpeg.AssignTo(picture);
      pictureBytes = jpeg.TakeBytes();
      box = boxFor(TSize{picture.Width(), picture.Height()});
      canvas.CopyRect(box, picture.Canvas(), Rect(0, 0, picture.Width(), picture.Height()));
    } else {
      // A bitmap file is stretched straight from its rows: no copy of its own is needed.
      pictureBytes = std::move(*extracted.Bytes);
      box = boxFor(BmpFileSize(pictureBytes));
      DrawBmpFile(canvas, box, pictureBytes);
    }
    // The picture covers its box: only the rest of the area takes the background.
    FillAround(canvas, area, box);
    return;
  } catch (const Exception&) {
  } catch (const std::bad_alloc&) {
  }
  // The background stays; the show goes on with the next picture.
  canvas.FillRect(area);
}

void CopyToCanvas(TCanvas& target, TBitmap& offscreen, const TRect& r) {
  {
    TCanvasLock lock(target);
    target.CopyRect(r, offscreen.Canvas(), r);
  }
  ShowDrawing();
}

bool WipeOnto(TCanvas& target, TBitmap& offscreen, TWipeEffect effect, const TRect& area,
              const std::function<bool(const TRect& revealed, std::uint32_t)>& pause) {
  const TWipeSteps steps = WipeSteps(offscreen.Width(), area.Right, area.Bottom);
  const std::int32_t last = WipeLastStep(effect, area.Right, area.Bottom, steps);
  for (std::int32_t u = 0; u <= last; ++u) {
    const TRect step = WipeRect(effect, u, area.Right, area.Bottom, steps);
    CopyToCanvas(target, offscreen, step);
    if (!pause(step, kWipeStepMs)) return false;
  }
  return true;
}
