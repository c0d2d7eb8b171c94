// One million frames on the in-memory window system, with the arrows going
// all the time, F1 now and then and Escape at the end: the scene's state
// keeps every rule in every frame, the frames stay on the 100 ms marks, and
// the process uses no more memory at the end than after its first help
// windows.
//
// The run takes a few minutes in an optimised build, so it is skipped under
// the sanitizers, whose builds are many times slower; ABC_LONG_RUN_FRAMES
// shortens it for a quick local check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/memory/memory_backend.h"
#include "shell/FenetreForm.h"
#include "shell/program.h"
#include "tests/unit/leave_rules.h"

#if defined(__SANITIZE_ADDRESS__)
#define ABC_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ABC_UNDER_SANITIZER 1
#endif
#endif

namespace abc {
namespace {

using leave_rules::kAnchorWidth;
using leave_rules::kFadeFloor;
using leave_rules::kSlideStep;
using leave_rules::kSwirlLetters;
using leave_rules::LeaveFrames;

using Action = MemoryBackend::Action;

constexpr std::uint32_t kSeed = 0x0BADCAFEu;
constexpr std::int64_t kDefaultFrames = 1000000;
constexpr std::uint32_t kFrameIntervalMs = 100;
// The backdrop and the main window come before the help windows.
constexpr int kWindowsBeforeHelp = 2;
constexpr int kPictureItems = 4;

// Keys: every kBurstEveryFrames frames a burst of Left presses, half a
// period later as many Right presses, so HomeX wanders but comes back.
constexpr std::int64_t kBurstEveryFrames = 1000;
constexpr int kPressesPerBurst = 5;
// F1 a few times early in the run; each help window hides itself after five
// seconds (50 frames) and, like every window, lives until the program ends.
constexpr int kHelpPresses = 10;
constexpr std::int64_t kHelpEveryFrames = 5000;
// Memory is sampled once all help windows exist and again before Escape.
constexpr std::int64_t kFirstSampleFrame = kHelpPresses * kHelpEveryFrames + 1000;
// Room for the allocator's own bookkeeping and the test's records; a frame
// that allocated and kept even 8 bytes would exceed it many times over.
constexpr long kRssSlackKb = 1024;

// The scene's rules.
// While running the pulse is trunc(cos * 126 + 127 - 5 + r), r in 0..14:
// from trunc(-126 + 122) = -4 to 126 + 122 + 14 = 262.
constexpr std::int32_t kPulseLowest = -4;
constexpr std::int32_t kPulseHighest = 262;

std::int64_t FramesToRun() {
  if (const char* text = std::getenv("ABC_LONG_RUN_FRAMES"); text != nullptr) {
    const long long frames = std::atoll(text);
    if (frames > 0) return frames;
  }
  return kDefaultFrames;
}

// The resident size of this process in kB, from /proc.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atol(line.c_str() + line.find_first_of("0123456789"));
  }
  return -1;
}

// Counts broken rules without stopping the run; the first of each kind is
// reported with its frame.
struct Violations {
  std::int64_t count = 0;
  void Check(bool holds, const char* rule, std::int64_t frame) {
    if (holds) return;
    if (count++ < 10) ADD_FAILURE() << rule << " broken in frame " << frame;
  }
};

TEST(LongRun, MillionFramesKeepEveryRuleAndUseNoMoreMemory) {
#ifdef ABC_UNDER_SANITIZER
  GTEST_SKIP() << "too slow under the sanitizers; runs in the optimised build";
#endif
  const std::int64_t frames_to_run = FramesToRun();
  const auto ms_at_frame = [](std::int64_t frame) {
    return static_cast<std::uint32_t>(frame * kFrameIntervalMs);
  };

  MemoryBackend backend;
  // Key events fall between frames, half an interval after a frame.
  const std::uint32_t half = kFrameIntervalMs / 2;
  for (std::int64_t f = kBurstEveryFrames; f < frames_to_run; f += kBurstEveryFrames) {
    for (int k = 0; k < kPressesPerBurst; ++k) {
      backend.At(ms_at_frame(f) + half + static_cast<std::uint32_t>(k), Action::kKeyDown,
                 vk::kLeft);
      backend.At(ms_at_frame(f + kBurstEveryFrames / 2) + half + static_cast<std::uint32_t>(k),
                 Action::kKeyDown, vk::kRight);
    }
  }
  for (int h = 1; h <= kHelpPresses && h * kHelpEveryFrames < frames_to_run; ++h) {
    backend.At(ms_at_frame(h * kHelpEveryFrames) + half + kPressesPerBurst, Action::kKeyDown,
               vk::kF1);
  }
  const std::uint32_t escape_ms = ms_at_frame(frames_to_run) + half;
  backend.At(escape_ms, Action::kKeyUp, vk::kEscape);
  // Far beyond the longest leave sequence.
  backend.SetEndOfTime(escape_ms + 3600 * 1000);

  shell::Settings = shell::RunSettings{};
  shell::Settings.seed = kSeed;
  Violations broken;
  std::int64_t frame = 0;
  std::int64_t leaving_frames = 0;
  std::int64_t expected_leave_frames = -1;
  std::int32_t last_frame_count = -1;
  std::int32_t last_alpha = 0;
  std::int32_t last_anchor = 0;
  long first_rss_kb = -1;
  long last_rss_kb = -1;
  shell::Settings.on_frame = [&](const SurfaceView&) {
    ++frame;
    const scene::SceneState& s = shell::Scene;
    broken.Check(backend.NowMs() == ms_at_frame(frame), "frame on its 100 ms mark", frame);
    broken.Check(s.SwirlAlpha >= kFadeFloor && s.SwirlAlpha <= kPulseHighest,
                 "SwirlAlpha within -20..262", frame);
    if (!s.Leaving) {
      broken.Check(s.FrameCount == last_frame_count + 1 || last_frame_count < 0,
                   "FrameCount + 1 each frame", frame);
      broken.Check(s.AnchorX == s.HomeX, "AnchorX follows HomeX", frame);
      broken.Check(s.SwirlAlpha >= kPulseLowest, "pulse at least -4", frame);
      expected_leave_frames = LeaveFrames(s.AnchorX, s.SwirlAlpha);
    } else {
      ++leaving_frames;
      broken.Check(s.FrameCount == last_frame_count, "FrameCount frozen while leaving", frame);
      broken.Check(s.SwirlAlpha == std::max(last_alpha - kSwirlLetters, kFadeFloor),
                   "SwirlAlpha down by one a letter to -20", frame);
      const std::int32_t slid =
          last_anchor > -kAnchorWidth ? last_anchor - kSlideStep : last_anchor;
      broken.Check(s.AnchorX == slid, "AnchorX 10 to the left until off the window", frame);
    }
    last_frame_count = s.FrameCount;
    last_alpha = s.SwirlAlpha;
    last_anchor = s.AnchorX;
    if (shell::Fenetre->DXDraw != nullptr) {
      for (int i = 0; i < kPictureItems; ++i) {
        broken.Check(shell::Fenetre->ImageList->Items(i).SurfaceCount() == 1,
                     "one surface per picture", frame);
      }
    }
    if (frame == kFirstSampleFrame) first_rss_kb = ResidentKb();
    if (frame == frames_to_run) last_rss_kb = ResidentKb();
  };
  const shell::ProgramResult result = shell::RunProgram(backend, "/usr/bin/abc");
  shell::Settings = shell::RunSettings{};

  EXPECT_EQ(broken.count, 0);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.end, shell::ProgramEnd::kClosed) << "the leave sequence ended the program";
  EXPECT_EQ(frame, frames_to_run + leaving_frames);
  EXPECT_EQ(leaving_frames, expected_leave_frames);
  EXPECT_TRUE(backend.ErrorBoxes().empty());
  const int help_windows = static_cast<int>(backend.Windows().size()) - kWindowsBeforeHelp;
  EXPECT_EQ(help_windows,
            std::min<std::int64_t>(kHelpPresses, (frames_to_run - 1) / kHelpEveryFrames));
  if (frames_to_run > kFirstSampleFrame) {
    ASSERT_GT(first_rss_kb, 0);
    EXPECT_LE(last_rss_kb - first_rss_kb, kRssSlackKb)
        << "resident " << first_rss_kb << " kB at frame " << kFirstSampleFrame << ", "
        << last_rss_kb << " kB at frame " << frames_to_run;
    std::printf(
        "LongRun: %lld frames, %lld leaving; resident %ld kB at frame %lld, %ld kB at the "
        "end\n",
        static_cast<long long>(frame), static_cast<long long>(leaving_frames), first_rss_kb,
        static_cast<long long>(kFirstSampleFrame), last_rss_kb);
  }
}

}  // namespace
}  // namespace abc
