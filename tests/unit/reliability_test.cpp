// Faults the program must live through: bad picture records, lost display
// surfaces, the session ending around it, the scene's integers at their
// 32-bit limits, a flood of key events and errors escaping handlers. The
// program runs on the in-memory window system, whose virtual clock makes
// every run exact and repeatable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/draw/draw_surface.h"
#include "platform/draw/dx_form.h"
#include "platform/draw/frame_clock.h"
#include "platform/errors.h"
#include "platform/forms/application.h"
#include "platform/forms/controls.h"
#include "platform/forms/form_description.h"
#include "platform/forms/stored_forms.h"
#include "platform/forms/timer.h"
#include "platform/memory/memory_backend.h"
#include "scene/dib.h"
#include "shell/FenetreForm.h"
#include "shell/InteractionForm.h"
#include "shell/program.h"
#include "tests/unit/leave_rules.h"

namespace abc {
namespace {

using leave_rules::kAnchorWidth;
using leave_rules::kFadeFloor;
using leave_rules::kSlideStep;
using leave_rules::kSwirlLetters;
using leave_rules::LeaveFrames;

using Action = MemoryBackend::Action;
using shell::ProgramEnd;
using shell::ProgramResult;

// The in-memory window system numbers windows from 1 in creation order.
constexpr WindowHandle kBackdrop = 1;
constexpr WindowHandle kMain = 2;
constexpr WindowHandle kFirstHelp = 3;
constexpr WindowHandle kSecondHelp = 4;

constexpr std::uint32_t kSeed = 0x13579BDFu;
constexpr std::uint32_t kFrameIntervalMs = 100;
constexpr int kPictureItems = 4;
constexpr std::int32_t kArrowStep = 2;
constexpr char kWindowRefused[] = "Erreur lors de la création de la fenêtre.";

// ---------------------------------------------------------------------------
// Bad picture records: the hand-made seeds of the fuzz corpus, each with the
// outcome the reader must give.

enum class Outcome : std::uint8_t { kReads, kInvalid, kReadError };

struct SeedCase {
  const char* file;
  Outcome outcome;
};

std::vector<std::uint8_t> ReadSeed(const std::string& file) {
  const std::string path =
      std::string(ABC_SOURCE_DIR) + "/tests/fuzz/corpus/fuzz-picture-record/" + file;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing seed " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BadPictureRecord : public ::testing::TestWithParam<SeedCase> {};

TEST_P(BadPictureRecord, GivesItsErrorOrReadsWithinItsBounds) {
  const SeedCase& c = GetParam();
  const std::vector<std::uint8_t> bytes = ReadSeed(c.file);
  std::optional<Outcome> got;
  std::string message;
  try {
    const scene::TDIB dib = scene::ReadPictureRecord(bytes);
    got = Outcome::kReads;
    EXPECT_EQ(dib.pixels.size(), static_cast<std::size_t>(dib.width) * dib.height);
  } catch (const EInvalidGraphic& error) {
    got = Outcome::kInvalid;
    message = error.what();
  } catch (const EReadError& error) {
    got = Outcome::kReadError;
    message = error.what();
  }
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, c.outcome);
  if (*got == Outcome::kInvalid) {
    EXPECT_EQ(message, "DIB is invalid");
  }
  if (*got == Outcome::kReadError) {
    EXPECT_EQ(message, "Erreur de lecture du flux");
  }
}

// Sizes too large to hold are refused as invalid before anything is
// allocated; records that end early, wherever they end, are read errors.
INSTANTIATE_TEST_SUITE_P(
    Seeds, BadPictureRecord,
    ::testing::Values(
        SeedCase{"a.rec", Outcome::kReads}, SeedCase{"b.rec", Outcome::kReads},
        SeedCase{"c.rec", Outcome::kReads}, SeedCase{"banner.rec", Outcome::kReads},
        SeedCase{"small-ok-1bit", Outcome::kReads},
        SeedCase{"small-ok-8bit-top-down", Outcome::kReads},
        SeedCase{"small-ok-24bit", Outcome::kReads}, SeedCase{"short-table-index", Outcome::kReads},
        SeedCase{"huge-width", Outcome::kInvalid}, SeedCase{"huge-height", Outcome::kInvalid},
        SeedCase{"huge-both", Outcome::kInvalid}, SeedCase{"negative-width", Outcome::kInvalid},
        SeedCase{"most-negative-height", Outcome::kInvalid},
        SeedCase{"zero-width", Outcome::kInvalid}, SeedCase{"zero-height", Outcome::kInvalid},
        SeedCase{"depth-0", Outcome::kInvalid}, SeedCase{"depth-4", Outcome::kInvalid},
        SeedCase{"depth-16", Outcome::kInvalid}, SeedCase{"depth-32", Outcome::kInvalid},
        SeedCase{"colours-257", Outcome::kInvalid}, SeedCase{"colours-max", Outcome::kInvalid},
        SeedCase{"compression-rle8", Outcome::kInvalid},
        SeedCase{"compression-bitfields", Outcome::kInvalid},
        SeedCase{"header-size-12", Outcome::kInvalid},
        SeedCase{"header-size-124", Outcome::kInvalid},
        SeedCase{"class-name-other", Outcome::kInvalid},
        SeedCase{"class-name-long", Outcome::kReadError}, SeedCase{"empty", Outcome::kReadError},
        SeedCase{"truncated-header", Outcome::kReadError},
        SeedCase{"truncated-table", Outcome::kReadError},
        SeedCase{"truncated-one-row", Outcome::kReadError},
        SeedCase{"truncated-rows", Outcome::kReadError}),
    [](const auto& info) {
      std::string name = info.param.file;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// ---------------------------------------------------------------------------
// The whole program on the in-memory window system.

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::Settings = shell::RunSettings{};
    shell::Settings.seed = kSeed;
  }
  void TearDown() override { shell::Settings = shell::RunSettings{}; }

  static ProgramResult Run(MemoryBackend& backend) {
    return shell::RunProgram(backend, "/usr/bin/abc");
  }
  // Calls `frame` after every frame with the frame's virtual time.
  static void OnEachFrame(MemoryBackend& backend, std::function<void(std::uint32_t)> frame) {
    shell::Settings.on_frame = [&backend, frame](const SurfaceView&) { frame(backend.NowMs()); };
  }
};

// What one frame left behind, to compare two runs frame by frame.
struct FrameRecord {
  std::uint32_t at_ms = 0;
  std::int32_t frame_count = 0;
  std::int32_t swirl_alpha = 0;
  std::int32_t anchor_x = 0;
  std::uint64_t pixels_hash = 0;
  friend bool operator==(const FrameRecord&, const FrameRecord&) = default;
};

void PrintTo(const FrameRecord& f, std::ostream* os) {
  *os << "{" << f.at_ms << " ms, frame " << f.frame_count << ", alpha " << f.swirl_alpha
      << ", anchor " << f.anchor_x << ", hash " << f.pixels_hash << "}";
}

// FNV-1a over the window's pixels.
std::uint64_t HashPixels(const SurfaceView& view) {
  constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t hash = kOffsetBasis;
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      hash = (hash ^ ReadPixel(view, x, y)) * kPrime;
    }
  }
  return hash;
}

// F1 at 300 ms opens a help window, a click at 700 ms gives the keys back to
// the main window, Escape is released at 1000 ms and the leave sequence ends
// the program by itself.
void ScriptHelpThenLeave(MemoryBackend& backend) {
  backend.At(300, Action::kKeyDown, vk::kF1);
  backend.At(700, Action::kFocusWindow, 0, kMain);
  backend.At(1000, Action::kKeyUp, vk::kEscape);
  backend.SetEndOfTime(60000);
}

std::vector<FrameRecord> RecordFrames(MemoryBackend& backend, ProgramResult& result,
                                      bool& one_surface_each) {
  std::vector<FrameRecord> frames;
  one_surface_each = true;
  shell::Settings.on_frame = [&](const SurfaceView& window) {
    frames.push_back(FrameRecord{backend.NowMs(), shell::Scene.FrameCount, shell::Scene.SwirlAlpha,
                                 shell::Scene.AnchorX, window.Empty() ? 0 : HashPixels(window)});
    // The drawing surface is gone in the very last frame of the leave.
    if (shell::Fenetre->DXDraw == nullptr) return;
    for (int i = 0; i < kPictureItems; ++i) {
      const scene::TPictureCollectionItem& item = shell::Fenetre->ImageList->Items(i);
      one_surface_each = one_surface_each && item.SurfaceCount() == 1;
    }
  };
  result = shell::RunProgram(backend, "/usr/bin/abc");
  return frames;
}

using LostSurfaces = Program;

TEST_F(LostSurfaces, RunWithLossesEveryFewFramesShowsExactlyTheSameFramesAsWithout) {
  // Losses while a help window is open, after it, and during the leave
  // sequence: each is restored and the picture surfaces rebuilt before the
  // frame is drawn, so no frame differs from the run without losses.
  MemoryBackend clean;
  ScriptHelpThenLeave(clean);
  ProgramResult clean_result;
  bool clean_surfaces = false;
  const std::vector<FrameRecord> expected = RecordFrames(clean, clean_result, clean_surfaces);

  MemoryBackend lossy;
  ScriptHelpThenLeave(lossy);
  constexpr std::uint32_t kFirstLossMs = 150;
  constexpr std::uint32_t kLossEveryMs = 250;
  constexpr std::uint32_t kLastLossMs = 3000;
  for (std::uint32_t t = kFirstLossMs; t < kLastLossMs; t += kLossEveryMs) {
    lossy.At(t, Action::kLosePixels);
  }
  ProgramResult lossy_result;
  bool lossy_surfaces = false;
  const std::vector<FrameRecord> got = RecordFrames(lossy, lossy_result, lossy_surfaces);

  ASSERT_GT(expected.size(), static_cast<std::size_t>(kLastLossMs / kFrameIntervalMs));
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(lossy_surfaces) << "one surface per picture after every restore";
  EXPECT_EQ(lossy_result.exit_code, 0);
  EXPECT_EQ(lossy_result.end, ProgramEnd::kClosed);
  EXPECT_TRUE(lossy.ErrorBoxes().empty());
}

TEST_F(LostSurfaces, FailedRestoreWithHelpWindowsEndsAtTheNextFrameWithZero) {
  MemoryBackend backend;
  backend.At(300, Action::kKeyDown, vk::kF1);
  backend.At(400, Action::kFocusWindow, 0, kMain);
  backend.At(500, Action::kKeyDown, vk::kF1);
  constexpr std::uint32_t kLossMs = 650;
  constexpr std::uint32_t kNextFrameMs = 700;
  backend.At(kLossMs, Action::kLosePixels);
  backend.restore_fails = true;
  backend.SetEndOfTime(60000);
  std::vector<std::uint32_t> frames;
  OnEachFrame(backend, [&](std::uint32_t now_ms) { frames.push_back(now_ms); });
  const ProgramResult result = Run(backend);

  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back(), kNextFrameMs) << "the next frame is the last";
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.end, ProgramEnd::kClosed);
  ASSERT_FALSE(backend.HideCalls().empty());
  std::vector<WindowHandle> hidden = backend.HideCalls().back();
  std::sort(hidden.begin(), hidden.end());
  EXPECT_EQ(hidden, (std::vector<WindowHandle>{kBackdrop, kMain, kFirstHelp, kSecondHelp}));
  EXPECT_EQ(backend.DestroyOrder(),
            (std::vector<WindowHandle>{kSecondHelp, kFirstHelp, kMain, kBackdrop}));
  EXPECT_TRUE(backend.ErrorBoxes().empty());
}

// ---------------------------------------------------------------------------
// The session ends around the program (SIGTERM, SIGINT, SIGHUP): exit
// processing runs however many help windows exist and whatever has the keys.

struct SessionEndCase {
  const char* name;
  std::vector<MemoryBackend::Scripted> script;
  std::uint32_t end_ms;
  std::vector<WindowHandle> hidden_together;
  std::vector<WindowHandle> destroy_order;
};

class SessionEnd : public Program, public ::testing::WithParamInterface<SessionEndCase> {};

TEST_P(SessionEnd, HidesTheShownWindowsTogetherDestroysNewestFirstAndGivesZero) {
  const SessionEndCase& c = GetParam();
  MemoryBackend backend;
  for (const auto& s : c.script) backend.At(s.at_ms, s.action, s.key, s.window);
  backend.At(c.end_ms, Action::kSessionEnd);
  std::vector<std::uint32_t> frames;
  OnEachFrame(backend, [&](std::uint32_t now_ms) { frames.push_back(now_ms); });
  const ProgramResult result = Run(backend);

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.end, ProgramEnd::kSessionEnded);
  ASSERT_FALSE(frames.empty());
  EXPECT_LT(frames.back(), c.end_ms) << "no frame after the session ended";
  ASSERT_FALSE(backend.HideCalls().empty());
  std::vector<WindowHandle> hidden = backend.HideCalls().back();
  std::sort(hidden.begin(), hidden.end());
  EXPECT_EQ(hidden, c.hidden_together);
  EXPECT_EQ(backend.DestroyOrder(), c.destroy_order);
  for (const auto& w : backend.Windows()) EXPECT_TRUE(w.destroyed) << "window " << w.handle;
}

using S = MemoryBackend::Scripted;

INSTANTIATE_TEST_SUITE_P(
    Moments, SessionEnd,
    ::testing::Values(SessionEndCase{"WhileAHelpWindowHasTheKeys",
                                     {S{300, Action::kKeyDown, vk::kF1, kNoWindow}},
                                     450,
                                     {kBackdrop, kMain, kFirstHelp},
                                     {kFirstHelp, kMain, kBackdrop}},
                      SessionEndCase{"WithOneHelpWindowHiddenAndOneShown",
                                     {S{300, Action::kKeyDown, vk::kF1, kNoWindow},
                                      S{400, Action::kFocusWindow, 0, kMain},
                                      S{5500, Action::kKeyDown, vk::kF1, kNoWindow}},
                                     5600,
                                     {kBackdrop, kMain, kSecondHelp},
                                     {kSecondHelp, kFirstHelp, kMain, kBackdrop}},
                      SessionEndCase{"DuringTheLeaveSequence",
                                     {S{300, Action::kKeyUp, vk::kEscape, kNoWindow}},
                                     650,
                                     {kBackdrop, kMain},
                                     {kMain, kBackdrop}},
                      SessionEndCase{"WhileAnotherProgramIsActive",
                                     {S{300, Action::kKeyDown, vk::kF1, kNoWindow},
                                      S{400, Action::kFocusElsewhere, 0, kNoWindow}},
                                     900,
                                     {kBackdrop, kMain, kFirstHelp},
                                     {kFirstHelp, kMain, kBackdrop}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// HomeX at the 32-bit limits: the arrows wrap, the letter is drawn (or
// clipped away) without overflow, and the leave sequence from there ends
// after exactly the number of frames its two halves need.

struct LimitCase {
  const char* name;
  std::int32_t start;
  std::uint16_t key;
  std::int32_t after_key;
  bool leave;  // only from where the slide is short enough to run here
};

class HomeXLimits : public Program, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(HomeXLimits, ArrowsWrapFramesDrawAndTheLeaveEndsOnTime) {
  const LimitCase& c = GetParam();
  MemoryBackend backend;
  constexpr std::uint32_t kSetMs = 200;
  constexpr std::uint32_t kKeyMs = 250;
  constexpr std::uint32_t kEscapeMs = 550;
  constexpr std::uint32_t kEndMs = 2000;
  backend.At(kKeyMs, Action::kKeyDown, c.key);
  if (c.leave) backend.At(kEscapeMs, Action::kKeyUp, vk::kEscape);
  backend.SetEndOfTime(c.leave ? 60000 : kEndMs);
  std::optional<std::int32_t> home_after_key;
  std::optional<std::int64_t> expected_leave_frames;
  std::int64_t leaving_frames = 0;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    if (now_ms == kSetMs) shell::Scene.HomeX = c.start;
    if (now_ms == kKeyMs + kFrameIntervalMs / 2) home_after_key = shell::Scene.HomeX;
    if (shell::Scene.Leaving) {
      ++leaving_frames;
    } else if (c.leave) {
      expected_leave_frames = LeaveFrames(shell::Scene.AnchorX, shell::Scene.SwirlAlpha);
    }
  });
  const ProgramResult result = Run(backend);

  ASSERT_TRUE(home_after_key.has_value());
  EXPECT_EQ(*home_after_key, c.after_key);
  EXPECT_TRUE(backend.ErrorBoxes().empty());
  EXPECT_EQ(result.exit_code, 0);
  if (c.leave) {
    ASSERT_TRUE(expected_leave_frames.has_value());
    EXPECT_EQ(leaving_frames, *expected_leave_frames);
    EXPECT_EQ(result.end, ProgramEnd::kClosed);
  } else {
    EXPECT_EQ(result.end, ProgramEnd::kSessionEnded);
  }
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(Limits, HomeXLimits,
                         ::testing::Values(
                             // Left at the largest value wraps to the most negative ones; from
                             // there the letter is already off the window, so only the fade runs.
                             LimitCase{"LeftAtMax", kMax, vk::kLeft, kMin + 1, true},
                             LimitCase{"LeftBelowMax", kMax - 1, vk::kLeft, kMin, true},
                             // Right at the most negative value wraps to the largest ones; the
                             // slide from there would take 2^28 frames, so the run stops earlier.
                             LimitCase{"RightAtMin", kMin, vk::kRight, kMax - 1, false},
                             LimitCase{"RightAboveMin", kMin + 1, vk::kRight, kMax, false},
                             // Where the letter's right edge would pass the 32-bit limit.
                             LimitCase{"RightEdgePastMax", kMax - 40, vk::kLeft, kMax - 38, false},
                             LimitCase{"OnePixelInsideTheLeftEdge", -kAnchorWidth + 3, vk::kRight,
                                       -kAnchorWidth + 1, true},
                             LimitCase{"FarRight", 2000, vk::kRight, 1998, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A flood of key events: every key-down counts, and frames stay on the
// 100 ms marks.

using KeyFlood = Program;

TEST_F(KeyFlood, TenThousandLeftArrowsMoveHomeXByTwoEachAndFramesStayOnTime) {
  MemoryBackend backend;
  constexpr int kPresses = 10000;
  constexpr std::uint32_t kFloodStartMs = 1000;
  // Two key-downs a millisecond for five virtual seconds, several of them at
  // the very moments frames are due.
  constexpr int kPressesPerMs = 2;
  constexpr std::uint32_t kEndMs = 8000;
  for (int i = 0; i < kPresses; ++i) {
    backend.At(kFloodStartMs + static_cast<std::uint32_t>(i / kPressesPerMs), Action::kKeyDown,
               vk::kLeft);
  }
  backend.SetEndOfTime(kEndMs);
  std::vector<std::uint32_t> frames;
  std::optional<std::int32_t> home_before;
  bool anchor_follows = true;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    frames.push_back(now_ms);
    if (now_ms < kFloodStartMs) home_before = shell::Scene.HomeX;
    anchor_follows = anchor_follows && shell::Scene.AnchorX == shell::Scene.HomeX;
  });
  const ProgramResult result = Run(backend);

  ASSERT_TRUE(home_before.has_value());
  EXPECT_EQ(std::int64_t{shell::Scene.HomeX} - *home_before, std::int64_t{kPresses} * kArrowStep);
  EXPECT_TRUE(anchor_follows);
  ASSERT_EQ(frames.size(), kEndMs / kFrameIntervalMs - 1);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i], (i + 1) * kFrameIntervalMs) << "frame " << i;
  }
  EXPECT_EQ(result.end, ProgramEnd::kSessionEnded);
}

// ---------------------------------------------------------------------------
// Errors escaping handlers: the error box, then the loop goes on.

using HandlerError = Program;

TEST_F(HandlerError, RefusedHelpWindowIsReportedAndTheProgramGoesOn) {
  // The window system refuses the first help window (the third window
  // asked for); the error escapes the key handler. The animation goes on,
  // the next F1 gets its window, and Escape still ends the program.
  MemoryBackend backend;
  constexpr int kFirstHelpCreation = 3;
  backend.refused_window_creations = {kFirstHelpCreation};
  constexpr std::uint32_t kRefusedF1Ms = 300;
  constexpr std::uint32_t kSecondF1Ms = 800;
  constexpr std::uint32_t kBackToMainMs = 1200;
  constexpr std::uint32_t kEscapeMs = 1500;
  backend.At(kRefusedF1Ms, Action::kKeyDown, vk::kF1);
  backend.At(kRefusedF1Ms + 50, Action::kKeyDown, vk::kLeft);
  backend.At(kSecondF1Ms, Action::kKeyDown, vk::kF1);
  backend.At(kBackToMainMs, Action::kFocusWindow, 0, kMain);
  backend.At(kEscapeMs, Action::kKeyUp, vk::kEscape);
  backend.SetEndOfTime(60000);
  std::vector<std::uint32_t> frames;
  std::map<std::uint32_t, std::int32_t> home_x;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    frames.push_back(now_ms);
    home_x[now_ms] = shell::Scene.HomeX;
  });
  const ProgramResult result = Run(backend);

  ASSERT_EQ(backend.ErrorBoxes().size(), 1u);
  EXPECT_EQ(backend.ErrorBoxes()[0].caption, "abc");
  EXPECT_EQ(backend.ErrorBoxes()[0].message, kWindowRefused);
  EXPECT_EQ(home_x[kRefusedF1Ms + kFrameIntervalMs], home_x[kRefusedF1Ms] + kArrowStep)
      << "the main window keeps the keys";
  // The refused window got no handle, so the next one is the third window.
  ASSERT_EQ(backend.Windows().size(), 3u) << "the next F1 makes a help window";
  EXPECT_EQ(backend.Windows().back().shown_count, 1);
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i] - frames[i - 1], kFrameIntervalMs) << "frame " << i;
  }
  EXPECT_GT(frames.back(), kEscapeMs);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.end, ProgramEnd::kClosed);
}

// A window to make the application active; the help window's description
// serves, its handlers are not bound.
class PlainForm : public TForm {
 public:
  explicit PlainForm(TApplication& application) : TForm(application, "Interaction") {}
};

const ObjectDescription& FrameClockDescription() {
  static const ObjectDescription d = ParseFormDescription(
      "object DXTimer: TDXTimer\n  ActiveOnly = True\n  Enabled = True\n  Interval = 100\nend\n");
  return d;
}

enum class Thrower : std::uint8_t { kTimer, kKeyDown, kFrameClock };

struct ThrowCase {
  const char* name;
  Thrower thrower;
};

class ErrorInHandler : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(ErrorInHandler, ShowsTheErrorBoxAndTheLoopGoesOn) {
  const ThrowCase& c = GetParam();
  MemoryBackend backend;
  constexpr std::uint32_t kTimerIntervalMs = 250;
  constexpr std::uint32_t kKeyMs = 620;
  // Not on a tick: the session's end would come after the timer due then.
  constexpr std::uint32_t kEndMs = 2010;
  // The first call of the chosen handler throws, every later one returns.
  constexpr int kThrowingCall = 1;
  backend.At(kKeyMs, Action::kKeyDown, vk::kLeft);
  backend.At(kKeyMs + kTimerIntervalMs, Action::kKeyDown, vk::kLeft);
  backend.SetEndOfTime(kEndMs);

  TApplication application(backend, "/usr/bin/abc");
  PlainForm* form = nullptr;
  application.CreateForm(form);
  form->Show();
  std::map<Thrower, int> calls;
  std::vector<std::uint32_t> frame_ms;
  std::vector<std::uint32_t> timer_ms;
  const auto maybe_throw = [&](Thrower who) {
    if (++calls[who] == kThrowingCall && who == c.thrower) {
      throw EListError("Index de liste hors limites (7)");
    }
  };
  TTimer timer(application, nullptr);
  timer.SetInterval(kTimerIntervalMs);
  timer.OnTimer = [&](void*) {
    timer_ms.push_back(backend.NowMs());
    maybe_throw(Thrower::kTimer);
  };
  form->OnKeyDown = [&](void*, std::uint16_t&, ShiftState) { maybe_throw(Thrower::kKeyDown); };
  TDXTimer clock(application, &FrameClockDescription());
  application.Loop().SetIdleHandler(clock);
  clock.OnTimer = [&](void*, std::int32_t) {
    frame_ms.push_back(backend.NowMs());
    maybe_throw(Thrower::kFrameClock);
  };
  application.Run();

  ASSERT_EQ(backend.ErrorBoxes().size(), 1u);
  EXPECT_EQ(backend.ErrorBoxes()[0].caption, "abc");
  EXPECT_EQ(backend.ErrorBoxes()[0].message, "Index de liste hors limites (7)");
  EXPECT_EQ(calls[Thrower::kKeyDown], 2) << "both keys reached the handler";
  ASSERT_EQ(timer_ms.size(), kEndMs / kTimerIntervalMs);
  for (std::size_t i = 0; i < timer_ms.size(); ++i) {
    EXPECT_EQ(timer_ms[i], (i + 1) * kTimerIntervalMs);
  }
  ASSERT_EQ(frame_ms.size(), kEndMs / kFrameIntervalMs);
  for (std::size_t i = 0; i < frame_ms.size(); ++i) {
    EXPECT_EQ(frame_ms[i], (i + 1) * kFrameIntervalMs) << "the frame clock carries on";
  }
  EXPECT_TRUE(application.SessionEnded());
}

INSTANTIATE_TEST_SUITE_P(Handlers, ErrorInHandler,
                         ::testing::Values(ThrowCase{"Timer", Thrower::kTimer},
                                           ThrowCase{"KeyDown", Thrower::kKeyDown},
                                           ThrowCase{"FrameClock", Thrower::kFrameClock}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace abc
