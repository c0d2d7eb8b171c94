// abc-timing: runs the real program on the desktop and reports when its
// frames were presented.
//
//   abc-timing [INTERVALS]
//
// The program runs as it always does (same window system, same loop, same
// frame clock). Two hooks note the time: the frame hook of the run settings,
// after each frame has been presented, and a wrapper around the frame
// clock's handler, as each tick begins. After INTERVALS + 1 frames (300
// intervals by default) the process sends itself SIGTERM, which ends the
// session as a desktop logout would. It then prints both sets of intervals as
// a histogram with their minimum, mean and maximum, and the tick intervals
// on the program's own millisecond clock, as the frame clock read it. Exits 1
// when two ticks came closer than the frame period on that clock or a mean
// lies more than kMeanToleranceMs away from it. Presents may come closer than ticks: a frame
// whose drawing was held up by other work on the machine reaches the window
// late, and the next one, on time, follows it sooner.
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/draw_surface.h"
#include "platform/draw/dx_form.h"
#include "platform/draw/frame_clock.h"
#include "platform/forms/application.h"
#include "platform/forms/controls.h"
#include "platform/forms/timer.h"
#include "platform/x11/desktop/desktop_backend.h"
#include "shell/FenetreForm.h"
#include "shell/program.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kDefaultIntervals = 300;
constexpr double kPeriodMs = 100.0;
constexpr double kMeanToleranceMs = 2.0;
// Histogram: bins of kBinMs from kFirstBinMs; shorter and longer intervals
// are counted in the first and last line.
constexpr double kFirstBinMs = 99.0;
constexpr double kBinMs = 0.25;
constexpr int kBins = 16;
constexpr int kBarScale = 2;  // intervals per '#'
constexpr int kExitOk = 0;
constexpr int kExitMissed = 1;
constexpr int kExitUsage = 2;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The desktop window system, passed through unchanged, except that it keeps
// the last reading of its millisecond clock. The frame clock reads the clock
// once per idle step and calls the frame handler right after, with no other
// reading in between, so inside the handler this is the exact time the
// frame clock recorded for the tick.
class ClockWatchingBackend final : public abc::Backend {
 public:
  explicit ClockWatchingBackend(abc::Backend& inner) : inner_(inner) {}
  std::uint32_t LastReadingMs() const { return last_reading_ms_; }

  std::uint32_t NowMs() override { return last_reading_ms_ = inner_.NowMs(); }
  bool WaitForEvent(std::int32_t timeout_ms) override { return inner_.WaitForEvent(timeout_ms); }
  bool NextEvent(abc::Event& event) override { return inner_.NextEvent(event); }
  abc::Rect PrimaryMonitor() override { return inner_.PrimaryMonitor(); }
  const abc::PixelFormat& DesktopFormat() override { return inner_.DesktopFormat(); }
  abc::WindowHandle CreateWindow(const abc::WindowSpec& spec) override {
    return inner_.CreateWindow(spec);
  }
  void ShowWindow(abc::WindowHandle window, abc::Activation activation) override {
    inner_.ShowWindow(window, activation);
  }
  void HideWindows(std::span<const abc::WindowHandle> windows) override {
    inner_.HideWindows(windows);
  }
  void DestroyWindow(abc::WindowHandle window) override { inner_.DestroyWindow(window); }
  void SetWindowBounds(abc::WindowHandle window, const abc::Rect& bounds) override {
    inner_.SetWindowBounds(window, bounds);
  }
  void ActivateWindow(abc::WindowHandle window) override { inner_.ActivateWindow(window); }
  abc::SurfaceView WindowPixels(abc::WindowHandle window) override {
    return inner_.WindowPixels(window);
  }
  void FlushWindow(abc::WindowHandle window, std::span<const abc::Rect> rects) override {
    inner_.FlushWindow(window, rects);
  }
  bool WindowPixelsLost(abc::WindowHandle window) override {
    return inner_.WindowPixelsLost(window);
  }
  bool RestoreWindowPixels(abc::WindowHandle window) override {
    return inner_.RestoreWindowPixels(window);
  }
  bool DrawDeviceStepFails(abc::DrawDeviceStep step, abc::WindowHandle window) override {
    return inner_.DrawDeviceStepFails(step, window);
  }
  DrawDeviceNames DrawDevice() const override { return inner_.DrawDevice(); }
  void ShowErrorBox(std::string_view caption, std::string_view message) override {
    inner_.ShowErrorBox(caption, message);
  }

 private:
  abc::Backend& inner_;
  std::uint32_t last_reading_ms_ = 0;
};

struct Intervals {
  std::vector<double> gaps_ms;
  double min_ms = 0;
  double mean_ms = 0;
  double max_ms = 0;
};

Intervals IntervalsOf(const std::vector<Clock::time_point>& times) {
  Intervals out;
  for (std::size_t i = 1; i < times.size(); ++i) {
    out.gaps_ms.push_back(Milliseconds(times[i] - times[i - 1]));
  }
  double sum = 0;
  for (const double gap : out.gaps_ms) sum += gap;
  out.mean_ms = sum / static_cast<double>(out.gaps_ms.size());
  out.min_ms = *std::min_element(out.gaps_ms.begin(), out.gaps_ms.end());
  out.max_ms = *std::max_element(out.gaps_ms.begin(), out.gaps_ms.end());
  return out;
}

// Bin 0 holds the intervals below kFirstBinMs, bins 1 to kBins the half-open
// ranges [low, low + kBinMs), and the last bin everything above.
std::vector<int> Histogram(const std::vector<double>& gaps_ms) {
  std::vector<int> bins(kBins + 2, 0);
  for (const double gap : gaps_ms) {
    const double position = (gap - kFirstBinMs) / kBinMs;
    if (position < 0) {
      ++bins.front();
    } else if (position >= kBins) {
      ++bins.back();
    } else {
      ++bins[static_cast<std::size_t>(position) + 1];
    }
  }
  return bins;
}

std::string BinLabel(std::size_t bin) {
  char label[32];
  if (bin == 0) {
    std::snprintf(label, sizeof label, "< %.2f", kFirstBinMs);
  } else if (bin == kBins + 1) {
    std::snprintf(label, sizeof label, ">= %.2f", kFirstBinMs + kBins * kBinMs);
  } else {
    const double low = kFirstBinMs + static_cast<double>(bin - 1) * kBinMs;
    std::snprintf(label, sizeof label, "[%.2f, %.2f)", low, low + kBinMs);
  }
  return label;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t intervals = kDefaultIntervals;
  if (argc > 2) {
    std::fprintf(stderr, "usage: abc-timing [INTERVALS]\n");
    return kExitUsage;
  }
  if (argc == 2) {
    const std::string_view text = argv[1];
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), intervals);
    if (ec != std::errc() || ptr != text.data() + text.size() || intervals == 0) {
      std::fprintf(stderr, "abc-timing: INTERVALS must be a positive whole number\n");
      return kExitUsage;
    }
  }

  std::string error;
  auto backend = abc::CreateDesktopBackend(error);
  if (backend == nullptr) {
    std::fprintf(stderr, "abc-timing: %s\n", error.c_str());
    return kExitUsage;
  }
  // Room for every time stamp before the run, so the hooks never allocate.
  const std::size_t wanted = intervals + 1;
  std::vector<Clock::time_point> ticked;
  std::vector<std::uint32_t> ticked_clock_ms;
  std::vector<Clock::time_point> presented;
  ticked.reserve(wanted);
  ticked_clock_ms.reserve(wanted);
  presented.reserve(wanted);
  ClockWatchingBackend window_system(*backend);
  bool clock_watched = false;
  abc::shell::Settings.on_frame = [&](const abc::SurfaceView&) {
    if (!clock_watched) {
      // From the next tick on, note the moment the frame clock calls the
      // frame handler, both on the monotonic clock and on the program's own
      // millisecond clock, which the frame clock compares. The handler is
      // wrapped once its current call has returned, by the loop's deferred
      // actions.
      clock_watched = true;
      abc::shell::Fenetre->Application().Loop().RunAfterMessage([&] {
        abc::TDXTimer& timer = *abc::shell::Fenetre->DXTimer;
        timer.OnTimer = [&, handler = timer.OnTimer](void* sender, std::int32_t lag_count) {
          if (ticked.size() < wanted) {
            ticked.push_back(Clock::now());
            ticked_clock_ms.push_back(window_system.LastReadingMs());
          }
          handler(sender, lag_count);
        };
      });
      return;
    }
    if (presented.size() < ticked.size()) presented.push_back(Clock::now());
    if (presented.size() == wanted) raise(SIGTERM);
  };
  abc::shell::RunProgram(window_system, argv[0]);
  abc::shell::Settings = abc::shell::RunSettings{};
  backend.reset();

  if (presented.size() < wanted) {
    std::printf("only %zu frames were presented before the program ended\n", presented.size());
    return kExitMissed;
  }
  const Intervals ticks = IntervalsOf(ticked);
  const Intervals presents = IntervalsOf(presented);
  std::uint32_t clock_min_ms = UINT32_MAX;
  std::uint32_t clock_max_ms = 0;
  for (std::size_t i = 1; i < ticked_clock_ms.size(); ++i) {
    const std::uint32_t gap = ticked_clock_ms[i] - ticked_clock_ms[i - 1];
    clock_min_ms = std::min(clock_min_ms, gap);
    clock_max_ms = std::max(clock_max_ms, gap);
  }

  std::printf(
      "intervals in ms, %zu of each: between ticks of the frame clock (the frame handler\n"
      "is called) and between presented frames (the frame has reached the window)\n",
      ticks.gaps_ms.size());
  std::printf("%-18s %6s %8s\n", "interval", "ticks", "presents");
  const std::vector<int> tick_bins = Histogram(ticks.gaps_ms);
  const std::vector<int> present_bins = Histogram(presents.gaps_ms);
  for (std::size_t b = 0; b < tick_bins.size(); ++b) {
    std::printf("%-18s %6d %8d %s\n", BinLabel(b).c_str(), tick_bins[b], present_bins[b],
                std::string(static_cast<std::size_t>(tick_bins[b] + kBarScale - 1) / kBarScale, '#')
                    .c_str());
  }
  std::printf("ticks:    min %.3f, mean %.3f, max %.3f ms\n", ticks.min_ms, ticks.mean_ms,
              ticks.max_ms);
  std::printf("presents: min %.3f, mean %.3f, max %.3f ms\n", presents.min_ms, presents.mean_ms,
              presents.max_ms);
  std::printf(
      "ticks on the program's millisecond clock, as the frame clock read it: min %u, max "
      "%u ms\n",
      clock_min_ms, clock_max_ms);
  // The rule is kept on the clock it is stated in: the program's millisecond
  // clock, which cannot tell apart two moments within one millisecond. On the
  // monotonic clock a tick may therefore follow the previous one by a little
  // less than 100 ms, by the difference of their wake-up delays; the
  // minimum above shows by how much.
  const bool never_early = clock_min_ms >= kPeriodMs;
  const bool mean_ok = std::abs(presents.mean_ms - kPeriodMs) <= kMeanToleranceMs &&
                       std::abs(ticks.mean_ms - kPeriodMs) <= kMeanToleranceMs;
  std::printf(
      "ticks never closer than %.0f ms on the program's clock: %s; "
      "mean within %.0f ms of %.0f ms: %s\n",
      kPeriodMs, never_early ? "yes" : "NO", kMeanToleranceMs, kPeriodMs, mean_ok ? "yes" : "NO");
  return never_early && mean_ok ? kExitOk : kExitMissed;
}
