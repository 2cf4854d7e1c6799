// The slideshow thread and its drawing frame.
#include "saver/savThr.h"

#include <windows.h>
#include <mmsystem.h>

#include <new>

#include "framework/JPEGImage.h"
#include "saver/SaverComm.h"

namespace {

constexpr std::uint32_t kWipeStepMs = 10;
constexpr std::uint32_t kSlideshowFrameDelayMs = 5;

// Decodes the picture file into picture: ".JPG" in any case as JPEG, anything else as a
// Windows bitmap.
void LoadPicture(const std::string& path, TBitmap& picture) {
  if (HasExtension(path, ".JPG")) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(path);
    jpeg.AssignTo(picture);
  } else {
    picture.LoadFromFile(path);
  }
}

// Brings what this thread drew onto the screen now. Windows shows drawing on a window at
// once; Wine shows it when a thread of the program waits for messages, which the main thread
// of a screen saver seldom does. A message wait that returns at once does it on Windows
// without any effect.
void ShowDrawing() { MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, 0); }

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
}

TSaverBasics::~TSaverBasics() { StopBeforeDestruction(); }

void TSaverBasics::StopBeforeDestruction() {
  try {
    TerminateAndWait();
  } catch (...) {
    // Only a failing wait lands here; nothing better is left to do in a destructor.
  }
}

void TSaverBasics::IncludeRect(const TRect& r) {
  std::lock_guard<std::mutex> lock(areaLock_);
  area_ = UnionRect(area_, r);
}

TRect TSaverBasics::Area() const {
  std::lock_guard<std::mutex> lock(areaLock_);
  return area_;
}

void TSaverBasics::Execute() {
  if (canvas_ != nullptr) {
    // Finer system timer ticks, so that the 10 ms steps of a wipe last 10 ms on Windows too.
    timeBeginPeriod(1);
    while (!Terminated()) {
      DrawFrame();
      if (frameDelay_ > 0) Pause(frameDelay_);
    }
    timeEndPeriod(1);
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
    TBitmap offscreen;
    offscreen.SetSize(width_, height_);
    const std::optional<std::int32_t> index = NextPicture();

    const TRect area = Area();
    TCanvas& canvas = offscreen.Canvas();
    canvas.Brush().SetColor(header_.BackgroundColor);
    canvas.FillRect(area);
    if (index) ComposePicture(*index, offscreen, area);

    if (firstPicture_) {
      CopyToCanvas(offscreen, Bounds(area.Left, area.Top, width_, height_));
    } else {
      Wipe(NextEffect(), offscreen, area);
    }
    firstPicture_ = false;
  }
  Pause(IntervalMilliseconds(header_.IntervalSeconds));
}

void TSaverThread::ComposePicture(std::int32_t index, TBitmap& offscreen, const TRect& area) {
  TBitmap picture;
  try {
    LoadPicture(ExtractPictureFile(packagePath_, index), picture);
  } catch (const Exception&) {
    return;  // the background stays; the show goes on with the next picture
  } catch (const std::bad_alloc&) {
    return;
  }
  const TSize screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const TRect box = PictureBox(header_.ImageSize, screen, TSize{picture.Width(), picture.Height()},
                               width_, height_, area);
  offscreen.Canvas().CopyRect(box, picture.Canvas(), Rect(0, 0, picture.Width(), picture.Height()));
}

void TSaverThread::CopyToCanvas(TBitmap& offscreen, const TRect& r) {
  {
    TCanvasLock lock(*canvas_);
    canvas_->CopyRect(r, offscreen.Canvas(), r);
  }
  ShowDrawing();
}

void TSaverThread::Wipe(TWipeEffect effect, TBitmap& offscreen, const TRect& area) {
  const TWipeSteps steps = WipeSteps(width_, area.Right, area.Bottom);
  const std::int32_t last = WipeLastStep(effect, area.Right, area.Bottom, steps);
  for (std::int32_t u = 0; u <= last; ++u) {
    if (Terminated()) return;
    CopyToCanvas(offscreen, WipeRect(effect, u, area.Right, area.Bottom, steps));
    if (!Pause(kWipeStepMs)) return;
  }
}
