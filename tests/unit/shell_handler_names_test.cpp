// The handlers the stored descriptions name, as the program binds them when
// it makes its windows: every name binds the form's handler of that name and
// type, and a name the form does not offer for that type (a typo, or a
// handler of another type) is an error when the window is made, also for the
// timers and the frame clock, rather than a component silently left unbound.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "assets/assets.h"
#include "platform/forms/stored_forms.h"
#include "platform/process_exit.h"
#include "shell_test_support.h"

namespace abc::shell::test {
namespace {

constexpr std::uint32_t kF1Ms = 300;
constexpr std::uint32_t kEndMs = 1500;
constexpr std::int32_t kHintShown = 2;

// The stored description of a window class with one line replaced, for as
// long as it lives.
class ChangedDescription {
 public:
  ChangedDescription(std::string_view form_name, std::string_view stored_line,
                     std::string_view changed_line)
      : form_name_(form_name) {
    std::string text(assets::AsText(assets::Find(form_name_ + ".form")));
    const std::size_t at = text.find(stored_line);
    EXPECT_NE(at, std::string::npos) << stored_line;
    if (at != std::string::npos) text.replace(at, stored_line.size(), changed_line);
    ReplaceStoredFormDescription(form_name_, text);
  }
  ~ChangedDescription() { RestoreStoredFormDescription(form_name_); }
  ChangedDescription(const ChangedDescription&) = delete;
  ChangedDescription& operator=(const ChangedDescription&) = delete;

 private:
  std::string form_name_;
};

enum class MadeAt : std::uint8_t {
  kStartUp,  // the main window, made at start-up
  kF1,       // the help window, made when F1 is pressed
};

struct MisnamedCase {
  const char* name;
  const char* form;
  const char* stored_line;
  const char* changed_line;
  MadeAt made_at;
  const char* message;
};

void PrintTo(const MisnamedCase& c, std::ostream* os) {
  *os << c.name;
}

class MisnamedHandler : public ProgramTest, public ::testing::WithParamInterface<MisnamedCase> {};

TEST_P(MisnamedHandler, IsAnErrorWhenTheWindowIsMade) {
  const MisnamedCase& c = GetParam();
  const ChangedDescription changed(c.form, c.stored_line, c.changed_line);
  MemoryBackend backend;
  backend.At(kF1Ms, Action::kKeyDown, vk::kF1);
  backend.SetEndOfTime(kEndMs);
  int frames = 0;
  std::uint32_t last_frame_ms = 0;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    ++frames;
    last_frame_ms = now_ms;
  });
  const ProgramResult result = Run(backend);

  ASSERT_EQ(backend.ErrorBoxes().size(), 1u);
  EXPECT_EQ(backend.ErrorBoxes()[0].message, c.message);
  if (c.made_at == MadeAt::kStartUp) {
    EXPECT_EQ(result.end, ProgramEnd::kStartupFailed);
    EXPECT_EQ(result.exit_code, ABC_EXIT_STARTUP_ERROR);
    EXPECT_EQ(frames, 0);
    // No unit keeps a reference to a window that no longer exists.
    EXPECT_EQ(Fenetre, nullptr);
  } else {
    // The error escapes the key handler: no help window, and the piece goes
    // on until the session ends.
    EXPECT_EQ(backend.Find(kFirstHelp), nullptr);
    EXPECT_GT(last_frame_ms, kF1Ms);
    EXPECT_EQ(result.end, ProgramEnd::kSessionEnded);
    EXPECT_EQ(result.exit_code, ABC_EXIT_OK);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, MisnamedHandler,
    ::testing::Values(
        MisnamedCase{"FrameClockTypo", "Fenetre", "OnTimer = DXTimerTimer", "OnTimer = DXTimerTimr",
                     MadeAt::kStartUp, "handler not found: DXTimerTimr."},
        MisnamedCase{"FrameClockNamesANotifyHandler", "Fenetre", "OnTimer = DXTimerTimer",
                     "OnTimer = TimerTimer", MadeAt::kStartUp, "handler not found: TimerTimer."},
        MisnamedCase{"HintTimerTypo", "Fenetre", "OnTimer = TimerTimer", "OnTimer = TimerTimr",
                     MadeAt::kStartUp, "handler not found: TimerTimr."},
        MisnamedCase{"HintTimerNamesAFrameHandler", "Fenetre", "OnTimer = TimerTimer",
                     "OnTimer = DXTimerTimer", MadeAt::kStartUp,
                     "handler not found: DXTimerTimer."},
        MisnamedCase{"HelpTimerTypo", "Interaction", "OnTimer = Timer1Timer",
                     "OnTimer = Timer1Timr", MadeAt::kF1, "handler not found: Timer1Timr."},
        MisnamedCase{"HelpTimerNamesAnotherFormsHandler", "Interaction", "OnTimer = Timer1Timer",
                     "OnTimer = TimerTimer", MadeAt::kF1, "handler not found: TimerTimer."},
        MisnamedCase{"CreationHandlerTypo", "Fenetre", "OnCreate = FormCreate",
                     "OnCreate = FormCreat", MadeAt::kStartUp, "handler not found: FormCreat."}),
    [](const auto& info) { return std::string(info.param.name); });

using HandlerNames = ProgramTest;

TEST_F(HandlerNames, StoredNamesBindEveryTimerAndEachFires) {
  MemoryBackend backend;
  backend.At(kF1Ms, Action::kKeyDown, vk::kF1);
  constexpr std::uint32_t kEndMs = kF1Ms + kHelpShownMs + 500;
  backend.SetEndOfTime(kEndMs);
  int frames = 0;
  std::int32_t last_tag = 0;
  OnEachFrame(backend, [&](std::uint32_t) {
    ++frames;
    last_tag = Fenetre->Tag;
  });
  Run(backend);

  EXPECT_TRUE(backend.ErrorBoxes().empty());
  EXPECT_GT(frames, 0) << "the frame clock";
  EXPECT_EQ(last_tag, kHintShown) << "the hint clock";
  const auto* help = backend.Find(kFirstHelp);
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(help->visible) << "the help window's clock closes it";
}

}  // namespace
}  // namespace abc::shell::test
