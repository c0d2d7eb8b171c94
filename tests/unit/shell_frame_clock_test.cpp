// The frame clock as the running program sees it: a frame every 100 ms while
// the application is active, none while it is not, and after reactivation
// the first frame 100 ms later, with nothing caught up.
#include <gtest/gtest.h>

#include <vector>

#include "shell_test_support.h"

namespace abc::shell::test {
namespace {

using FrameClock = ProgramTest;

// A list with fewer than two frames has no pair to compare and passes, so the caller also compares
// the whole list.
void ExpectNeverCloserThanTheInterval(const std::vector<std::uint32_t>& frames) {
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GE(frames[i] - frames[i - 1], kFrameIntervalMs) << "frames " << i - 1 << " and " << i;
  }
}

TEST_F(FrameClock, TicksEveryHundredMillisecondsWhateverElseHappens) {
  MemoryBackend backend;
  // Input and the hint clock between the marks do not move them.
  for (const std::uint32_t t : {1234u, 1299u, 1301u, 1399u, 2050u}) {
    // 1299 and 1301 lie on either side of the mark at 1300: a clock restarted by input would leave
    // the marks and fail the comparison below.
    backend.At(t, Action::kKeyDown, vk::kLeft);
  }
  constexpr std::uint32_t kEndMs = 3000;
  backend.SetEndOfTime(kEndMs);
  std::vector<std::uint32_t> frames;
  RecordFrameTimes(backend, frames);
  Run(backend);

  std::vector<std::uint32_t> expected;
  // The end of time is exclusive: the list runs from 100 to 2900, 29 frames, and a frame at 3000
  // would be one too many.
  for (std::uint32_t t = kFrameIntervalMs; t < kEndMs; t += kFrameIntervalMs) expected.push_back(t);
  EXPECT_EQ(frames, expected);
}

TEST_F(FrameClock, FrameCountAdvancesByOneEachFrame) {
  MemoryBackend backend;
  backend.SetEndOfTime(2000);
  std::vector<std::int32_t> counts;
  OnEachFrame(backend, [&](std::uint32_t) { counts.push_back(Scene.FrameCount); });
  Run(backend);
  // With no frames at all the loop below would check nothing and pass.
  ASSERT_FALSE(counts.empty());
  // The first frame must already read 1: the count is advanced before the observer runs.
  for (std::size_t i = 0; i < counts.size(); ++i) {
    EXPECT_EQ(counts[i], static_cast<std::int32_t>(i + 1));
  }
}

struct PauseCase {
  const char* name;
  std::uint32_t deactivate_ms;
  std::uint32_t reactivate_ms;
};

class FrameClockPause : public ProgramTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(FrameClockPause, PausesWhileInactiveAndCountsAfreshFromReactivation) {
  const PauseCase& c = GetParam();
  MemoryBackend backend;
  backend.At(c.deactivate_ms, Action::kFocusElsewhere);
  backend.At(c.reactivate_ms, Action::kFocusWindow, 0, kMain);
  constexpr int kFramesAfter = 5;
  // The extra millisecond keeps the fifth frame inside the exclusive end: reactivated at 700, the
  // frames are 800 to 1200 and the end is 1201.
  const std::uint32_t end_ms = c.reactivate_ms + kFramesAfter * kFrameIntervalMs + 1;
  backend.SetEndOfTime(end_ms);
  std::vector<std::uint32_t> frames;
  RecordFrameTimes(backend, frames);
  Run(backend);

  std::vector<std::uint32_t> expected;
  // A deactivation at 50 leaves this part empty; one at 1050 gives 100 to 1000.
  for (std::uint32_t t = kFrameIntervalMs; t <= c.deactivate_ms; t += kFrameIntervalMs) {
    expected.push_back(t);
  }
  // The old marks no longer count: reactivated at 3020, the next frame is due at 3120, not at
  // 3100.
  for (int i = 1; i <= kFramesAfter; ++i) {
    expected.push_back(c.reactivate_ms + static_cast<std::uint32_t>(i) * kFrameIntervalMs);
  }
  EXPECT_EQ(frames, expected);
  ExpectNeverCloserThanTheInterval(frames);
}

INSTANTIATE_TEST_SUITE_P(Activation, FrameClockPause,
                         ::testing::Values(PauseCase{"BeforeTheFirstFrame", 50, 700},
                                           PauseCase{"BetweenMarks", 1050, 3020},
                                           PauseCase{"JustAfterAFrame", 1001, 1099},
                                           PauseCase{"AcrossTheHint", 1950, 7777}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameClock, KeepsTickingWhileAHelpWindowIsActive) {
  MemoryBackend backend;
  backend.At(1050, Action::kKeyDown, vk::kF1);
  constexpr std::uint32_t kEndMs = 3000;
  backend.SetEndOfTime(kEndMs);
  std::vector<std::uint32_t> frames;
  int frames_with_help_active = 0;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    frames.push_back(now_ms);
    if (backend.Focus() == kFirstHelp) ++frames_with_help_active;
  });
  Run(backend);
  EXPECT_EQ(frames.size(), kEndMs / kFrameIntervalMs - 1);
  // The help window opens at 1050 and outlasts the run, so the frames from 1100 to 2900 see it
  // active.
  EXPECT_EQ(frames_with_help_active, 19);
}

}  // namespace
}  // namespace abc::shell::test
