// The piece in a host's window (a screensaver's): the same frames as on the
// desktop, but only the main window, no hint, no help and no leave sequence,
// and the frames keep their pace although no window of the program is ever
// active there.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell_test_support.h"

namespace abc::shell::test {
namespace {

// In a host's window the main window is the only one, so it comes first.
constexpr WindowHandle kHostedMain = 1;
// The hint's rows: below them the frames of both stages agree throughout.
constexpr int kHintTop = 569;
constexpr std::uint32_t kRunMs = 12000;

struct Frames {
  std::vector<std::uint32_t> times_ms;
  std::vector<std::vector<std::uint32_t>> above_hint;
};

Frames RunAndRecord(MemoryBackend& backend, PieceStage stage) {
  Frames frames;
  Settings.on_frame = [&](const SurfaceView& pixels) {
    frames.times_ms.push_back(backend.NowMs());
    frames.above_hint.push_back(Snapshot(pixels, Rect{0, 0, pixels.width, kHintTop}));
  };
  backend.SetEndOfTime(kRunMs);
  const ProgramResult result = RunProgram(backend, kProgramPath, stage);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.end, ProgramEnd::kSessionEnded);
  return frames;
}

class HostWindowStage : public ProgramTest {
 protected:
  void TearDown() override {
    Stage = PieceStage::kDesktop;
    ProgramTest::TearDown();
  }
};

TEST_F(HostWindowStage, DrawsTheDesktopsFramesAtTheSamePace) {
  MemoryBackend desktop;
  const Frames expected = RunAndRecord(desktop, PieceStage::kDesktop);
  MemoryBackend host;
  const Frames hosted = RunAndRecord(host, PieceStage::kHostWindow);
  ASSERT_FALSE(expected.times_ms.empty());
  EXPECT_EQ(hosted.times_ms, expected.times_ms);
  ASSERT_EQ(hosted.above_hint.size(), expected.above_hint.size());
  for (std::size_t i = 0; i < hosted.above_hint.size(); ++i) {
    ASSERT_EQ(hosted.above_hint[i], expected.above_hint[i]) << "frame " << i;
  }
}

// Whatever reaches the window (a host never passes keys on, but a window
// system might), the piece only turns: the keys that open the help or start
// the leave sequence do nothing, no window is ever active, and the frames go
// on every 100 ms until the host ends the program.
TEST_F(HostWindowStage, OnlyTurnsUntilTheHostEndsIt) {
  MemoryBackend backend;
  constexpr std::uint32_t kKeysMs = 1000;
  backend.At(0, Action::kFocusElsewhere);
  backend.At(kKeysMs, Action::kKeyDown, vk::kF1, kHostedMain);
  backend.At(kKeysMs, Action::kKeyUp, vk::kF1, kHostedMain);
  backend.At(kKeysMs, Action::kKeyDown, vk::kEscape, kHostedMain);
  backend.At(kKeysMs, Action::kKeyUp, vk::kEscape, kHostedMain);
  bool hint_shown = false;
  backend.on_flush = [&](WindowHandle, const SurfaceView&) {
    if (Fenetre != nullptr && Fenetre->Panel != nullptr && Fenetre->Panel->Visible()) {
      hint_shown = true;
    }
  };
  const Frames frames = RunAndRecord(backend, PieceStage::kHostWindow);

  EXPECT_FALSE(hint_shown);
  ASSERT_EQ(backend.Windows().size(), 1u);
  EXPECT_EQ(backend.Windows().front().handle, kHostedMain);
  ASSERT_GE(frames.times_ms.size(), kRunMs / kFrameIntervalMs - 1);
  for (std::size_t i = 1; i < frames.times_ms.size(); ++i) {
    EXPECT_EQ(frames.times_ms[i] - frames.times_ms[i - 1], kFrameIntervalMs) << "frame " << i;
  }
}

// A host's request to start again (SIGUSR1, a kSceneReset event) in a host's
// window: from the first frame after it on, the frames are those of a fresh
// start, frame for frame and at the same pace; before it, the run went on
// as usual. On the desktop no host asks, and the request changes nothing.
struct ResetCase {
  const char* name;
  PieceStage stage;
  // Whether the frames after the request are those of a fresh start.
  bool restarts;
};

class SceneReset : public HostWindowStage, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(SceneReset, StartsTheSceneAgainInAHostsWindowOnly) {
  const ResetCase& c = GetParam();
  // Between two frames, well after the start.
  constexpr std::uint32_t kResetMs = 4550;
  MemoryBackend fresh;
  const Frames expected = RunAndRecord(fresh, c.stage);
  MemoryBackend backend;
  backend.At(kResetMs, Action::kSceneReset);
  const Frames frames = RunAndRecord(backend, c.stage);

  ASSERT_EQ(frames.times_ms.size(), expected.times_ms.size());
  std::size_t first_after = 0;
  while (first_after < frames.times_ms.size() && frames.times_ms[first_after] <= kResetMs) {
    ++first_after;
  }
  ASSERT_LT(first_after + 1, frames.times_ms.size());
  // The scene has moved on by then: a start again shows other pixels.
  ASSERT_NE(expected.above_hint[first_after], expected.above_hint[0]);
  for (std::size_t i = 0; i < first_after; ++i) {
    ASSERT_EQ(frames.above_hint[i], expected.above_hint[i]) << "frame " << i << " before the reset";
  }
  for (std::size_t i = first_after; i < frames.times_ms.size(); ++i) {
    const std::size_t same_as = c.restarts ? i - first_after : i;
    EXPECT_EQ(frames.times_ms[i] - frames.times_ms[first_after],
              expected.times_ms[same_as] - expected.times_ms[c.restarts ? 0 : first_after])
        << "frame " << i;
    ASSERT_EQ(frames.above_hint[i], expected.above_hint[same_as])
        << "frame " << i << ", the reset's " << i - first_after;
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, SceneReset,
                         ::testing::Values(ResetCase{"HostWindow", PieceStage::kHostWindow, true},
                                           ResetCase{"Desktop", PieceStage::kDesktop, false}),
                         [](const ::testing::TestParamInfo<ResetCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace abc::shell::test
