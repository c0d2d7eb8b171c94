// abc-soak: runs the real program for 100,000 frames on the in-memory window
// system (a virtual clock, so the run takes seconds, not the 2.8 hours it
// would show on a desktop) and reports its resident memory along the way.
//
//   abc-soak [FRAMES]
//
// Resident memory (VmRSS) is sampled after frame 1,000, when start-up, the
// hint and every buffer the loop keeps are in place, and again at a few
// later points up to the last frame. Anything a frame kept would show as
// growth: a single small allocation a frame, never freed, would add at least
// 32 bytes a frame, some 3 MB over the run. Exits 1 when the last sample lies
// more than kToleranceKb above the first.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/memory/memory_backend.h"
#include "shell/FenetreForm.h"
#include "shell/program.h"

namespace {

constexpr std::uint64_t kDefaultFrames = 100'000;
constexpr std::uint64_t kFirstSampleFrame = 1'000;
constexpr int kSamplesAfterFirst = 5;  // evenly spaced up to the last frame
constexpr std::uint32_t kSeed = 7;
constexpr abc::Size kScreen{1024, 768};
// Page-sized noise of the allocator is not growth; 64 kB is 16 pages.
constexpr long kToleranceKb = 64;
constexpr int kExitOk = 0;
constexpr int kExitGrowth = 1;
constexpr int kExitUsage = 2;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
long StatusKb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kb = -1;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      kb = std::strtol(line + length + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return kb;
}

struct Sample {
  std::uint64_t frame = 0;
  long rss_kb = 0;
  long peak_kb = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t frames = kDefaultFrames;
  if (argc > 2) {
    std::fprintf(stderr, "usage: abc-soak [FRAMES]\n");
    return kExitUsage;
  }
  if (argc == 2) {
    const std::string_view text = argv[1];
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), frames);
    if (ec != std::errc() || ptr != text.data() + text.size() || frames <= kFirstSampleFrame) {
      std::fprintf(stderr, "abc-soak: FRAMES must be a whole number above %llu\n",
                   static_cast<unsigned long long>(kFirstSampleFrame));
      return kExitUsage;
    }
  }

  // Sample points, fixed before the run so that the run itself makes no room
  // for them.
  std::vector<Sample> samples;
  samples.reserve(kSamplesAfterFirst + 1);
  std::vector<std::uint64_t> sample_frames{kFirstSampleFrame};
  for (int i = 1; i <= kSamplesAfterFirst; ++i) {
    sample_frames.push_back(kFirstSampleFrame + (frames - kFirstSampleFrame) *
                                                    static_cast<std::uint64_t>(i) /
                                                    kSamplesAfterFirst);
  }

  abc::MemoryBackend backend(kScreen, abc::kXrgb8888);
  std::uint64_t drawn = 0;
  std::size_t next_sample = 0;
  abc::shell::Settings.seed = kSeed;
  abc::shell::Settings.on_frame = [&](const abc::SurfaceView&) {
    ++drawn;
    if (next_sample < sample_frames.size() && drawn == sample_frames[next_sample]) {
      samples.push_back(Sample{drawn, StatusKb("VmRSS"), StatusKb("VmHWM")});
      ++next_sample;
    }
    if (drawn == frames) backend.SetEndOfTime(backend.NowMs());
  };
  const abc::shell::ProgramResult result = abc::shell::RunProgram(backend, "abc");
  abc::shell::Settings = abc::shell::RunSettings{};

  std::printf("%12s %12s\n", "frame", "VmRSS_kB");
  for (const Sample& s : samples) {
    std::printf("%12llu %12ld\n", static_cast<unsigned long long>(s.frame), s.rss_kb);
  }
  if (drawn != frames || samples.size() != sample_frames.size() || result.exit_code != 0) {
    std::printf("the run ended after %llu frames, before its end\n",
                static_cast<unsigned long long>(drawn));
    return kExitGrowth;
  }
  const long growth_kb = samples.back().rss_kb - samples.front().rss_kb;
  // The kernel keeps the high-water mark lazily; no sample can lie above it.
  long peak_kb = 0;
  for (const Sample& s : samples) peak_kb = std::max({peak_kb, s.peak_kb, s.rss_kb});
  std::printf(
      "frames %llu, VmRSS at frame %llu: %ld kB, at frame %llu: %ld kB, growth %ld kB, "
      "peak (VmHWM) %ld kB: %s\n",
      static_cast<unsigned long long>(drawn),
      static_cast<unsigned long long>(samples.front().frame), samples.front().rss_kb,
      static_cast<unsigned long long>(samples.back().frame), samples.back().rss_kb, growth_kb,
      peak_kb, growth_kb <= kToleranceKb ? "flat" : "GROWS");
  return growth_kb <= kToleranceKb ? kExitOk : kExitGrowth;
}
