// Speed and size of the slideshow, each beside its reference measured in the same run:
// preparing a picture (copy out of the package, decode, compose at 1024 x 768) against a bare
// decode, a wipe on a thread of its own with the thread's pauses against a bare loop copying
// the same strips with 10 ms sleeps (its ideal, steps x 10 ms, printed beside), the processor
// time of a run while a picture stays on the screen, and the peak working set of a run showing
// a 4000 x 3000 JPEG.
// Exit code 0 when every figure meets its bound, 1 otherwise.
#include <windows.h>
#include <mmsystem.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include <jpeglib.h>
#include <string>
#include <vector>

#include "framework/Bitmap.h"
#include "framework/FileStream.h"
#include "framework/Thread.h"
#include "routines/routines_API.h"
#include "saver/SaverComm.h"
#include "saver/savThr.h"
#include "tools/PackageWriter.h"
#include "tools/TestPictures.h"

namespace {

constexpr std::int32_t kWidth = 1024;
constexpr std::int32_t kHeight = 768;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A picture's preparation and its reference take a few milliseconds each: the best of many
// runs of each. A wipe takes a third of a second: fewer.
constexpr int kPrepareRounds = 15;
constexpr int kWipeRounds = 5;

// A run of work that answers the milliseconds it took.
template <typename Work>
auto Timed(Work work) {
  return [work] {
    const Clock::time_point start = Clock::now();
    work();
    return MillisecondsSince(start);
  };
}

// The best of rounds runs of ours and of its reference, taken in turn so that both meet the
// same load; each run answers the milliseconds it took.
template <typename Ours, typename Reference>
std::pair<double, double> BestInTurn(int rounds, Ours ours, Reference reference) {
  double oursBest = 1e300, referenceBest = 1e300;
  for (int i = 0; i < rounds; ++i) {
    oursBest = std::min(oursBest, ours());
    referenceBest = std::min(referenceBest, reference());
  }
  return {oursBest, referenceBest};
}

bool g_allMet = true;

void Report(const char* what, double value, const char* unit, double reference, double bound,
            const char* referenceName) {
  const bool met = value <= reference * bound;
  if (!met) g_allMet = false;
  std::printf("%-44s %10.1f %s   reference %10.1f %s (%s), ratio %.3f, bound %.2f: %s\n", what,
              value, unit, reference, unit, referenceName, value / reference, bound,
              met ? "met" : "MISSED");
}

// Something with a gradient, so the JPEG carries real data.
TRgb Gradient(std::int32_t x, std::int32_t y) {
  return static_cast<TRgb>((x * 255 / 4000) << 16 | (y * 255 / 3000) << 8 | ((x + y) & 0xFF));
}

// A bare decode of a JPEG file into memory with libjpeg, the file read first.
void BareJpegDecode(const std::string& path) {
  const std::vector<std::uint8_t> data = ReadPictureFile(path);
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  std::vector<std::uint8_t> pixels(std::size_t(cinfo.output_width) * cinfo.output_height * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + std::size_t(cinfo.output_scanline) * cinfo.output_width * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

// A bare read of a bitmap file and one stretch of its pixels onto a screen-sized bitmap.
void BareBmpReadAndStretch(const std::string& path, TBitmap& target) {
  const std::vector<std::uint8_t> file = ReadPictureFile(path);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(file.data() + 14);
  const std::uint32_t offset = *reinterpret_cast<const std::uint32_t*>(file.data() + 10);
  TCanvasLock lock(target.Canvas());
  SetStretchBltMode(target.Canvas().Handle(), COLORONCOLOR);
  StretchDIBits(target.Canvas().Handle(), 0, 0, kWidth, kHeight, 0, 0, info->bmiHeader.biWidth,
                info->bmiHeader.biHeight, file.data() + offset, info, DIB_RGB_COLORS, SRCCOPY);
}

void Preparing() {
  const std::string package = PackagePath();
  TPackageWriter writer;
  writer.AddPicture("Large.jpg", JpegOf(4000, 3000, Gradient));
  writer.AddPicture("Screen.bmp", BmpOf(kWidth, kHeight, 24, [](std::int32_t x, std::int32_t y) {
                      return static_cast<TRgb>(x << 8 ^ y);
                    }));
  writer.SaveToFile(package);
  TPackageHeader header;
  ReadPackageHeader(header, package);
  const TRect area = Rect(0, 0, kWidth, kHeight);

  // The thread keeps its off-screen bitmap and the memory its pictures are read into from
  // picture to picture.
  TBitmap offscreen;
  offscreen.SetSize(kWidth, kHeight);
  std::vector<std::uint8_t> pictureBytes;
  const auto prepare = [&](std::int32_t index) {
    ComposeFrame(package, index, header, offscreen, area, pictureBytes);
  };
  const std::string jpegFile = ExtractPictureFile(package, 0);
  const auto [jpeg, bareJpeg] = BestInTurn(kPrepareRounds, Timed([&] { prepare(0); }),
                                           Timed([&] { BareJpegDecode(jpegFile); }));
  Report("prepare a 4000 x 3000 JPEG", jpeg, "ms", bareJpeg, 1.3, "bare libjpeg decode");

  const std::string bmpFile = ExtractPictureFile(package, 1);
  TBitmap target;
  target.SetSize(kWidth, kHeight);
  const auto [bmp, bareBmp] = BestInTurn(kPrepareRounds, Timed([&] { prepare(1); }),
                                         Timed([&] { BareBmpReadAndStretch(bmpFile, target); }));
  Report("prepare a 1024 x 768 BMP", bmp, "ms", bareBmp, 1.2, "bare read + one stretch");
}

// Ours: one wipe as the slideshow thread draws it, on a thread of its own and paused by the
// thread's own pause (a wait on its stop event, which a stop request ends early), timed on
// that thread: the slideshow makes its thread once, not for each wipe.
class TWipeThread : public TThread {
 public:
  TWipeThread(TCanvas& canvas, TBitmap& offscreen, TWipeEffect effect)
      : canvas_(canvas), offscreen_(offscreen), effect_(effect) {}

  double Milliseconds() const { return milliseconds_; }

 protected:
  void Execute() override {
    const Clock::time_point start = Clock::now();
    WipeOnto(canvas_, offscreen_, effect_, Rect(0, 0, kWidth, kHeight),
             [this](const TRect&, std::uint32_t milliseconds) { return Pause(milliseconds); });
    milliseconds_ = MillisecondsSince(start);
  }

 private:
  TCanvas& canvas_;
  TBitmap& offscreen_;
  TWipeEffect effect_;
  double milliseconds_ = 0;
};

double ThreadWipe(TCanvas& canvas, TBitmap& offscreen, TWipeEffect effect) {
  const TThreadPtr<TWipeThread> thread = TThread::Run<TWipeThread>(canvas, offscreen, effect);
  thread->WaitFor();
  if (thread->FatalException()) std::rethrow_exception(thread->FatalException());
  return thread->Milliseconds();
}

// The reference of a wipe: a bare loop that copies the same strips of the same picture onto
// the window with one BitBlt each and sleeps 10 ms after each step.
void BareWipe(HWND window, HDC picture, TWipeEffect effect) {
  HDC dc = GetDC(window);
  const TWipeSteps steps = WipeSteps(kWidth, kWidth, kHeight);
  const std::int32_t last = WipeLastStep(effect, kWidth, kHeight, steps);
  for (std::int32_t u = 0; u <= last; ++u) {
    const TRect r = WipeRect(effect, u, kWidth, kHeight, steps);
    BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), picture, r.Left, r.Top, SRCCOPY);
    GdiFlush();
    Sleep(10);
  }
  ReleaseDC(window, dc);
}

void Wipes() {
  HWND window = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "bench", WS_POPUP | WS_VISIBLE, 0, 0,
                                kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  TWindowCanvas canvas(window);
  TBitmap offscreen;
  offscreen.SetSize(kWidth, kHeight);
  offscreen.Canvas().Brush().SetColor(0x00FF8000);
  offscreen.Canvas().FillRect(Rect(0, 0, kWidth, kHeight));
  HDC picture = offscreen.Canvas().Handle();
  timeBeginPeriod(1);
  for (TWipeEffect effect : {weWipeLeft, weWipeUp}) {
    const auto [took, bare] = BestInTurn(
        kWipeRounds, [&] { return ThreadWipe(canvas, offscreen, effect); },
        Timed([&] { BareWipe(window, picture, effect); }));
    Report(effect == weWipeLeft ? "wipe from the left on 1024 x 768" : "wipe upwards on 1024 x 768",
           took, "ms", bare, 1.1, "bare BitBlt loop, 10 ms sleeps");
    // The least a wipe could take, printed only: under Wine a 10 ms pause lasts longer than
    // asked, for the bare loop as for ours.
    const TWipeSteps steps = WipeSteps(kWidth, kWidth, kHeight);
    const double ideal = (WipeLastStep(effect, kWidth, kHeight, steps) + 1) * 10.0;
    std::printf("%-44s %10.1f ms (steps x 10 ms): ours %.3f x it, the bare loop %.3f x it\n",
                "  ideal", ideal, took / ideal, bare / ideal);
  }
  timeEndPeriod(1);
  DestroyWindow(window);
}

// Runs kestrel.scr full screen on a package and measures it once its first picture shows.
void Runs() {
  const std::string package = GetSystemDir() + "\\kestrel.vpk";
  const std::string program = GetSystemDir() + "\\kestrel.scr";
  const char* source = KESTREL_SCR;
  std::string windowsSource;
  {
    char buffer[MAX_PATH];
    // The build path is a Unix path; Wine maps it under drive Z:.
    std::snprintf(buffer, sizeof buffer, "Z:%s", source);
    windowsSource = buffer;
    std::replace(windowsSource.begin(), windowsSource.end(), '/', '\\');
  }
  CopyFileA(windowsSource.c_str(), program.c_str(), FALSE);

  TPackageWriter writer;
  writer.Header.SoundOff = 1;
  writer.Header.IntervalSeconds = 60;
  writer.AddPicture("Large.jpg", JpegOf(4000, 3000, Gradient));
  writer.AddPicture("Other.jpg", SolidJpeg(640, 480, 0x00FF00));
  writer.SaveToFile(package);

  std::string commandLine = "\"" + program + "\" /s";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    std::printf("cannot start %s\n", program.c_str());
    g_allMet = false;
    return;
  }
  Sleep(4000);  // window up, first picture decoded and shown
  const auto cpuTime = [&] {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user);
    const auto value = [](FILETIME t) {
      return (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return (value(kernel) + value(user)) / 10000.0;  // milliseconds
  };
  const double before = cpuTime();
  // Decoding the first picture alone takes well over 100 ms: a smaller total means the
  // system does not report the other process's times, and the figure below means nothing.
  std::printf("(processor time of the run until its first picture showed: %.1f ms)\n", before);
  Sleep(5000);
  const double used = cpuTime() - before;
  Report("processor time over 5 s of a picture on screen", used, "ms", 5000.0, 0.01,
         "1 % of 5 s of one core");

  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
  const double mib = 1024.0 * 1024.0;
  const double decoded = 4000.0 * 3000 * 4 + 2.0 * kWidth * kHeight * 4;
  Report("peak working set showing a 4000 x 3000 JPEG", double(memory.PeakWorkingSetSize) / mib,
         "MiB", 2.5 * decoded / mib, 1.0, "2.5 x (decoded picture + two screens)");
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 5000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  DeleteFileA(package.c_str());
}

}  // namespace

int main() {
  try {
    Preparing();
    Wipes();
    Runs();
  } catch (const Exception& e) {
    std::printf("bench_slideshow: %s\n", e.Message().c_str());
    return 2;
  }
  return g_allMet ? 0 : 1;
}
