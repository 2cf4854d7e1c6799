// The slideshow thread and its drawing frame.
#include "saver/savThr.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <new>
#include <utility>

#include "framework/JPEGImage.h"
#include "framework/Scopes.h"
#include "saver/SaverComm.h"

namespace {

constexpr std::uint32_t kWipeStepMs = 10;
constexpr std::uint32_t kSlideshowFrameDelayMs = 5;

// Brings what this thread drew onto the screen now. Windows may hold a thread's drawing
// calls back in its batch until the thread waits for messages, and this thread never does;
// a message wait that returns at once lets the batch go out and costs nothing otherwise.
void ShowDrawing() { MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, 0); }

// Fills what of area lies outside box with the canvas's brush.
void FillAround(TCanvas& canvas, const TRect& area, const TRect& box) {
  const std::int32_t left = std::clamp(box.Left, area.Left, area.Right);
  const std::int32_t right = std::clamp(box.Right, left, area.Right);
  const std::int32_t top = std::clamp(box.Top, area.Top, area.Bottom);
  const std::int32_t bottom = std::clamp(box.Bottom, top, area.Bottom);
  for (const TRect& part :
       {Rect(area.Left, area.Top, area.Right, top),
        Rect(area.Left, bottom, area.Right, area.Bottom), Rect(area.Left, top, left, bottom),
        Rect(right, top, area.Right, bottom)}) {
    if (part.Left < part.Right && part.Top < part.Bottom) canvas.FillRect(part);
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
    const TScopeExit coarseTicksAgain([] { timeEndPeriod(1); });
    while (!Terminated()) {
      DrawFrame();
      if (frameDelay_ > 0) Pause(frameDelay_);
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
    if (offscreen_.Empty()) offscreen_.SetSize(width_, height_);
    const std::optional<std::int32_t> index = NextPicture();
    const TRect area = Area();
    ComposeFrame(packagePath_, index, header_, offscreen_, area, pictureBytes_);
    if (firstPicture_) {
      CopyToCanvas(*canvas_, offscreen_, Bounds(area.Left, area.Top, width_, height_));
    } else {
      WipeOnto(*canvas_, offscreen_, NextEffect(), area,
               [this](std::uint32_t milliseconds) { return Pause(milliseconds); });
    }
    firstPicture_ = false;
  }
  Pause(IntervalMilliseconds(header_.IntervalSeconds));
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
              const std::function<bool(std::uint32_t)>& pause) {
  const TWipeSteps steps = WipeSteps(offscreen.Width(), area.Right, area.Bottom);
  const std::int32_t last = WipeLastStep(effect, area.Right, area.Bottom, steps);
  for (std::int32_t u = 0; u <= last; ++u) {
    CopyToCanvas(target, offscreen, WipeRect(effect, u, area.Right, area.Bottom, steps));
    if (!pause(kWipeStepMs)) return false;
  }
  return true;
}
