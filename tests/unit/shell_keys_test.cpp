// The main window's key table: the arrows move the resting letter's home
// position (Left adds, Right subtracts, every auto-repeat counts), F1 opens a
// help window, Escape starts leaving only when it is released, and every
// other key does nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "shell_test_support.h"

namespace abc::shell::test {
namespace {

// Keys arrive between the frames at these times.
constexpr std::uint32_t kBeforeKeysMs = 1000;
// All keys go in after the frame at 1000 and before the one at 1100, so these two frames show the
// state just before and just after them. Ten repeats sent one a millisecond end at 1019, still
// inside that gap.
constexpr std::uint32_t kKeysMs = 1010;
constexpr std::uint32_t kAfterKeysMs = 1100;
constexpr std::uint32_t kRunEndMs = 1500;
constexpr std::uint16_t kKeyA = 65;
constexpr std::uint16_t kKeyShift = 16;
constexpr std::uint16_t kKeyEnter = 13;

struct KeyCase {
  const char* name;
  std::uint16_t key;
  int key_downs;  // auto-repeats included; no key-up follows
  // HomeX at the frame at 1100 less HomeX at the frame at 1000. Each arrow key-down counts for 2,
  // so ten repeats of Left give 20 and ten of Right give -20.
  std::int32_t home_x_change;
  std::size_t help_windows;
};

class KeyDown : public ProgramTest, public ::testing::WithParamInterface<KeyCase> {};

// Compares two samples of one run rather than absolute positions, so the place where the letter
// starts does not matter to the table.
TEST_P(KeyDown, FollowsTheKeyTable) {
  const KeyCase& c = GetParam();
  MemoryBackend backend;
  for (int i = 0; i < c.key_downs; ++i) {
    backend.At(kKeysMs + static_cast<std::uint32_t>(i), Action::kKeyDown, c.key);
  }
  backend.SetEndOfTime(kRunEndMs);
  std::map<std::uint32_t, std::int32_t> home_x;
  OnEachFrame(backend, [&](std::uint32_t now_ms) { home_x[now_ms] = Scene.HomeX; });
  const ProgramResult result = Run(backend);

  // Indexing a map adds a zero for a missing time. Without this check, two missing frames would
  // read as a change of 0 and pass the rows that expect no movement.
  ASSERT_TRUE(home_x.count(kBeforeKeysMs) && home_x.count(kAfterKeysMs));
  EXPECT_EQ(home_x[kAfterKeysMs] - home_x[kBeforeKeysMs], c.home_x_change);
  EXPECT_EQ(HelpWindows(backend).size(), c.help_windows);
  // This covers the EscapeHeldDown row too: its five key-downs have no release after them.
  EXPECT_FALSE(Scene.Leaving);
  EXPECT_EQ(result.end, ProgramEnd::kSessionEnded);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyDown,
                         ::testing::Values(KeyCase{"Left", vk::kLeft, 1, 2, 0},
                                           KeyCase{"LeftTenAutoRepeats", vk::kLeft, 10, 20, 0},
                                           KeyCase{"Right", vk::kRight, 1, -2, 0},
                                           KeyCase{"RightTenAutoRepeats", vk::kRight, 10, -20, 0},
                                           KeyCase{"Up", vk::kUp, 1, 0, 0},
                                           KeyCase{"Down", vk::kDown, 1, 0, 0},
                                           KeyCase{"F1", vk::kF1, 1, 0, 1},
                                           KeyCase{"EscapeHeldDown", vk::kEscape, 5, 0, 0},
                                           KeyCase{"LetterA", kKeyA, 1, 0, 0},
                                           KeyCase{"Shift", kKeyShift, 1, 0, 0},
                                           KeyCase{"Enter", kKeyEnter, 1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyUpCase {
  const char* name;
  std::uint16_t key;
  bool leaving;
};

class KeyUp : public ProgramTest, public ::testing::WithParamInterface<KeyUpCase> {};

// The release comes with no press before it, so a change seen at the frame at 1100 can only come
// from the key-up itself. The F1 row thereby shows that the help window opens on the press, not on
// the release.
TEST_P(KeyUp, OnlyEscapeStartsLeavingAndNoOtherReleaseMovesTheLetter) {
  const KeyUpCase& c = GetParam();
  MemoryBackend backend;
  backend.At(kKeysMs, Action::kKeyUp, c.key);
  backend.SetEndOfTime(kRunEndMs);
  std::map<std::uint32_t, std::int32_t> home_x;
  std::map<std::uint32_t, bool> leaving;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    home_x[now_ms] = Scene.HomeX;
    leaving[now_ms] = Scene.Leaving;
  });
  Run(backend);

  EXPECT_EQ(home_x[kAfterKeysMs], home_x[kBeforeKeysMs]);
  EXPECT_FALSE(leaving[kBeforeKeysMs]);
  EXPECT_EQ(leaving[kAfterKeysMs], c.leaving);
  EXPECT_TRUE(HelpWindows(backend).empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyUp,
                         ::testing::Values(KeyUpCase{"Escape", vk::kEscape, true},
                                           KeyUpCase{"Left", vk::kLeft, false},
                                           KeyUpCase{"Right", vk::kRight, false},
                                           KeyUpCase{"F1", vk::kF1, false},
                                           KeyUpCase{"LetterA", kKeyA, false}),
                         [](const auto& info) { return std::string(info.param.name); });

using Keys = ProgramTest;

TEST_F(Keys, EscapeHeldDoesNothingUntilReleasedThenTheProgramLeavesByItself) {
  MemoryBackend backend;
  constexpr std::uint32_t kReleaseMs = 1550;
  // The repeats run from 1010 to 1520, 18 key-downs in all, so several frames pass with Escape
  // held down.
  for (std::uint32_t t = kKeysMs; t < kReleaseMs; t += 30) {
    backend.At(t, Action::kKeyDown, vk::kEscape);
  }
  backend.At(kReleaseMs, Action::kKeyUp, vk::kEscape);
  // Later presses change nothing.
  backend.At(kReleaseMs + 200, Action::kKeyUp, vk::kEscape);
  // Far beyond the leave sequence: had the program not closed itself, the run would stop here with
  // kSessionEnded instead of kClosed.
  backend.SetEndOfTime(120000);
  std::map<std::uint32_t, bool> leaving;
  OnEachFrame(backend, [&](std::uint32_t now_ms) { leaving[now_ms] = Scene.Leaving; });
  const ProgramResult result = Run(backend);

  // The release at 1550 falls between two frames, so the one at 1500 must still say false and the
  // one at 1600 true. Later frames must stay true, which also shows that the second release, at
  // 1750, does not turn leaving off again.
  for (const auto& [t, is_leaving] : leaving) {
    EXPECT_EQ(is_leaving, t > kReleaseMs) << "frame at " << t;
  }
  EXPECT_EQ(result.end, ProgramEnd::kClosed);
  EXPECT_EQ(result.exit_code, 0);
}

// HomeX has no bounds: past the 32-bit limits it wraps around, and the
// frames go on drawing (the sanitizer build checks that nothing overflows).
struct WrapCase {
  const char* name;
  // Written into HomeX at the frame at 1000, in place of the position the program chose, so that
  // the presses from 1010 on start from a known value.
  std::int32_t start;
  std::uint16_t key;
  int presses;
  std::int32_t expected;
};

class HomeXWrap : public ProgramTest, public ::testing::WithParamInterface<WrapCase> {};

// Reads HomeX once the run is over, but AnchorX at the frame at 1100, the first one after the
// presses, to show that the wrapped value reaches the letter at once.
TEST_P(HomeXWrap, WrapsInTwosComplement) {
  const WrapCase& c = GetParam();
  MemoryBackend backend;
  for (int i = 0; i < c.presses; ++i) {
    backend.At(kKeysMs + static_cast<std::uint32_t>(i), Action::kKeyDown, c.key);
  }
  backend.SetEndOfTime(kRunEndMs);
  std::map<std::uint32_t, std::int32_t> anchor_x;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    if (now_ms == kBeforeKeysMs) Scene.HomeX = c.start;
    anchor_x[now_ms] = Scene.AnchorX;
  });
  const ProgramResult result = Run(backend);

  EXPECT_EQ(Scene.HomeX, c.expected);
  EXPECT_EQ(anchor_x[kAfterKeysMs], c.expected) << "the letter follows HomeX";
  EXPECT_EQ(result.end, ProgramEnd::kSessionEnded);
  EXPECT_TRUE(backend.ErrorBoxes().empty());
}

// Each press is worth 2. LeftPastMax starts at INT32_MAX - 1: the first press passes the maximum
// by one and lands on INT32_MIN, the second gives INT32_MIN + 2. RightPastMin mirrors it:
// INT32_MIN + 1 goes to INT32_MAX, then to INT32_MAX - 2. The ToMax and ToMin rows stop just short
// of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Limits, HomeXWrap,
    ::testing::Values(WrapCase{"LeftPastMax", INT32_MAX - 1, vk::kLeft, 2, INT32_MIN + 2},
                      WrapCase{"LeftToMax", INT32_MAX - 3, vk::kLeft, 1, INT32_MAX - 1},
                      WrapCase{"RightPastMin", INT32_MIN + 1, vk::kRight, 2, INT32_MAX - 2},
                      WrapCase{"RightToMin", INT32_MIN + 2, vk::kRight, 1, INT32_MIN},
                      WrapCase{"RightBelowZero", 1, vk::kRight, 3, -5},
                      WrapCase{"LeftPastTheWindow", 799, vk::kLeft, 10, 819}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace abc::shell::test
