// abc-timing: runs the real program on the desktop and reports when its
// frames were presented.
//
//   abc-timing [INTERVALS]
//
// The program runs as it always does (same window system, same loop, same
// frame clock); the only addition is the frame hook of the run settings,
// which notes the monotonic time after each frame has been presented. After
// INTERVALS + 1 frames (300 intervals by default) the process sends itself
// SIGTERM, which ends the session as a desktop logout would. It then prints
// the intervals as a histogram with their minimum, mean and maximum, and
// exits 1 when an interval was shorter than the frame period or the mean lies
// more than kMeanToleranceMs away from it.
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/sdl_backend.h"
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

void PrintBar(const char* label, int count) {
  std::printf("%-18s %4d %s\n", label, count,
              std::string((count + kBarScale - 1) / kBarScale, '#').c_str());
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
  auto backend = abc::CreateSdlBackend(error);
  if (backend == nullptr) {
    std::fprintf(stderr, "abc-timing: %s\n", error.c_str());
    return kExitUsage;
  }
  // Room for every time stamp before the run, so the hook never allocates.
  std::vector<Clock::time_point> presented;
  presented.reserve(intervals + 1);
  abc::shell::Settings.on_frame = [&](const abc::SurfaceView&) {
    if (presented.size() > intervals) return;
    presented.push_back(Clock::now());
    if (presented.size() == intervals + 1) raise(SIGTERM);
  };
  abc::shell::RunProgram(*backend, argv[0]);
  backend.reset();

  if (presented.size() < intervals + 1) {
    std::printf("only %zu frames were presented before the program ended\n", presented.size());
    return kExitMissed;
  }
  std::vector<double> gaps_ms;
  for (std::size_t i = 1; i < presented.size(); ++i) {
    gaps_ms.push_back(Milliseconds(presented[i] - presented[i - 1]));
  }
  std::vector<int> bins(kBins, 0);
  int below = 0;
  int above = 0;
  for (const double gap : gaps_ms) {
    // Bins are half-open, [low, low + kBinMs).
    const double position = (gap - kFirstBinMs) / kBinMs;
    if (position < 0) {
      ++below;
    } else if (position >= kBins) {
      ++above;
    } else {
      ++bins[static_cast<std::size_t>(position)];
    }
  }
  char label[32];
  std::printf("intervals between presented frames (ms), %zu intervals\n", gaps_ms.size());
  std::snprintf(label, sizeof label, "< %.2f", kFirstBinMs);
  PrintBar(label, below);
  for (int b = 0; b < kBins; ++b) {
    const double low = kFirstBinMs + b * kBinMs;
    std::snprintf(label, sizeof label, "[%.2f, %.2f)", low, low + kBinMs);
    PrintBar(label, bins[static_cast<std::size_t>(b)]);
  }
  std::snprintf(label, sizeof label, ">= %.2f", kFirstBinMs + kBins * kBinMs);
  PrintBar(label, above);

  double sum = 0;
  for (const double gap : gaps_ms) sum += gap;
  const double mean = sum / static_cast<double>(gaps_ms.size());
  const double shortest = *std::min_element(gaps_ms.begin(), gaps_ms.end());
  const double longest = *std::max_element(gaps_ms.begin(), gaps_ms.end());
  const bool never_early = shortest >= kPeriodMs;
  const bool mean_ok = mean >= kPeriodMs - kMeanToleranceMs && mean <= kPeriodMs + kMeanToleranceMs;
  std::printf("min %.3f ms, mean %.3f ms, max %.3f ms\n", shortest, mean, longest);
  std::printf("never closer than %.0f ms: %s; mean within %.0f ms of %.0f ms: %s\n", kPeriodMs,
              never_early ? "yes" : "NO", kMeanToleranceMs, kPeriodMs, mean_ok ? "yes" : "NO");
  return never_early && mean_ok ? kExitOk : kExitMissed;
}
