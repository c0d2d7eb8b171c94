// The command line: --help and --version answer on standard output with exit
// code 0, a wrong option or argument is a usage error on standard error with
// exit code 2, a bad window id to draw in is one line there with exit code
// 1, and no arguments run the piece, as do a host's window options. No
// display is involved.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_line.h"

namespace abc::shell {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitCannotWrite = 1;
constexpr int kExitUsage = 2;

constexpr int kExitBadWindow = 1;

struct ParseCase {
  const char* name;
  std::vector<std::string_view> arguments;
  CommandAction action;
  const char* offending;
  // The value of XSCREENSAVER_WINDOW (null: unset), and where the piece runs.
  const char* screensaver_window = nullptr;
  HostWindow host = {};
  std::optional<int> scale = std::nullopt;
};

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, ReadsTheArguments) {
  const ParseCase& c = GetParam();
  const CommandLine command = ParseCommandLine(c.arguments, c.screensaver_window);
  EXPECT_EQ(command.action, c.action);
  EXPECT_EQ(command.offending, c.offending);
  EXPECT_EQ(command.host.kind, c.host.kind);
  EXPECT_EQ(command.host.id, c.host.id);
  EXPECT_EQ(command.scale, c.scale);
}

using A = CommandAction;
using H = HostWindowKind;
constexpr HostWindow kOnRoot{H::kRoot, 0};
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineTest,
    ::testing::Values(
        ParseCase{"None", {}, A::kRunPiece, ""}, ParseCase{"Help", {"--help"}, A::kShowHelp, ""},
        ParseCase{"ShortHelp", {"-h"}, A::kShowHelp, ""},
        ParseCase{"Version", {"--version"}, A::kShowVersion, ""},
        ParseCase{"UnknownLong", {"--bogus"}, A::kUnknownOption, "--bogus"},
        ParseCase{"UnknownShort", {"-x"}, A::kUnknownOption, "-x"},
        ParseCase{"HelpWithValue", {"--help=all"}, A::kUnknownOption, "--help=all"},
        ParseCase{"AbbreviatedVersion", {"--vers"}, A::kUnknownOption, "--vers"},
        ParseCase{"SingleDashVersion", {"-version"}, A::kUnknownOption, "-version"},
        ParseCase{"Plain", {"file"}, A::kUnexpectedArgument, "file"},
        ParseCase{"LoneDash", {"-"}, A::kUnexpectedArgument, "-"},
        ParseCase{"Empty", {""}, A::kUnexpectedArgument, ""},
        ParseCase{"EndOfOptionsAlone", {"--"}, A::kRunPiece, ""},
        ParseCase{"HelpAfterEndOfOptions", {"--", "--help"}, A::kUnexpectedArgument, "--help"},
        // The first deciding option wins, as with getopt-style programs.
        ParseCase{"HelpBeforeUnknown", {"--help", "--bogus"}, A::kShowHelp, ""},
        ParseCase{"UnknownBeforeHelp", {"--bogus", "--help"}, A::kUnknownOption, "--bogus"},
        ParseCase{"VersionBeforeHelp", {"--version", "--help"}, A::kShowVersion, ""},
        // Options are read before plain arguments, wherever they stand.
        ParseCase{"PlainThenHelp", {"file", "--help"}, A::kShowHelp, ""},
        ParseCase{"HelpThenPlain", {"--help", "extra"}, A::kShowHelp, ""},
        ParseCase{"PlainThenUnknown", {"file", "-x"}, A::kUnknownOption, "-x"},
        ParseCase{"FirstPlainNamed", {"one", "two"}, A::kUnexpectedArgument, "one"},
        // A host's window: as screensavers and their previews write it.
        ParseCase{"Root", {"--root"}, A::kRunPiece, "", nullptr, kOnRoot},
        ParseCase{"RootSingleDash", {"-root"}, A::kRunPiece, "", nullptr, kOnRoot},
        ParseCase{
            "RootInScreensaverHex", {"-root"}, A::kRunPiece, "", "0x2a00007", {H::kId, 0x2a00007}},
        ParseCase{"RootInScreensaverDecimal",
                  {"-root"},
                  A::kRunPiece,
                  "",
                  "44040199",
                  {H::kId, 44040199}},
        ParseCase{"VariableAlone", {}, A::kRunPiece, "", "0X1C", {H::kId, 0x1c}},
        ParseCase{"EmptyVariableIsUnset", {"--root"}, A::kRunPiece, "", "", kOnRoot},
        ParseCase{
            "WindowId", {"--window-id", "0x400001"}, A::kRunPiece, "", nullptr, {H::kId, 0x400001}},
        ParseCase{"WindowIdJoined", {"--window-id=77"}, A::kRunPiece, "", nullptr, {H::kId, 77}},
        // One dash, as the screensaver's own modules take it.
        ParseCase{"WindowIdSingleDash",
                  {"-window-id", "0x400001"},
                  A::kRunPiece,
                  "",
                  nullptr,
                  {H::kId, 0x400001}},
        ParseCase{
            "WindowIdSingleDashJoined", {"-window-id=77"}, A::kRunPiece, "", nullptr, {H::kId, 77}},
        ParseCase{"SingleDashIdWithRoot",
                  {"-root", "-window-id", "44040199"},
                  A::kRunPiece,
                  "",
                  "0x1",
                  {H::kId, 44040199}},
        ParseCase{"SingleDashIdMissing", {"-window-id"}, A::kMissingValue, "-window-id"},
        ParseCase{"SingleDashIdEmpty", {"-window-id="}, A::kMissingValue, "-window-id"},
        ParseCase{"SingleDashIdWord", {"-window-id", "zz"}, A::kBadWindowId, "zz"},
        // Only the whole option name counts, never a longer one.
        ParseCase{"WindowIdLonger", {"--window-ids", "5"}, A::kUnknownOption, "--window-ids"},
        ParseCase{"SingleDashIdLonger", {"-window-idx=5"}, A::kUnknownOption, "-window-idx=5"},
        ParseCase{"WindowTruncated", {"-window", "5"}, A::kUnknownOption, "-window"},
        // The preview of a screensaver's settings gives both; the id decides.
        ParseCase{"PreviewRootAndId",
                  {"--root", "--window-id", "0x3E00004"},
                  A::kRunPiece,
                  "",
                  "0x1",
                  {H::kId, 0x3e00004}},
        ParseCase{"IdBeforeRoot",
                  {"--window-id", "0x3E00004", "--root"},
                  A::kRunPiece,
                  "",
                  nullptr,
                  {H::kId, 0x3e00004}},
        ParseCase{"WindowIdLastWins",
                  {"--window-id=5", "--window-id=6"},
                  A::kRunPiece,
                  "",
                  nullptr,
                  {H::kId, 6}},
        ParseCase{"WindowIdMissing", {"--window-id"}, A::kMissingValue, "--window-id"},
        ParseCase{"WindowIdEmpty", {"--window-id="}, A::kMissingValue, "--window-id"},
        ParseCase{"WindowIdEmptyArgument", {"--window-id", ""}, A::kMissingValue, "--window-id"},
        // As getopt takes it, the argument after the option is its value.
        ParseCase{"WindowIdOption", {"--window-id", "--root"}, A::kBadWindowId, "--root"},
        ParseCase{"MissingBeforeHelp", {"--help", "--window-id"}, A::kShowHelp, ""},
        ParseCase{"WindowIdZero", {"--window-id", "0"}, A::kBadWindowId, "0"},
        ParseCase{"WindowIdWord", {"--window-id", "zz"}, A::kBadWindowId, "zz"},
        ParseCase{"WindowIdBadVariable", {"--root"}, A::kBadWindowId, "0xq", "0xq"},
        // Help still answers first; a plain argument is still unexpected.
        ParseCase{"HelpWithRoot", {"--root", "--help"}, A::kShowHelp, ""},
        ParseCase{"RootWithPlain", {"--root", "file"}, A::kUnexpectedArgument, "file"},
        // The scale, on the desktop and in a host's window; a wrong one is a
        // usage error that names the value (or the option, when it has none).
        ParseCase{"Scale", {"--scale", "2"}, A::kRunPiece, "", nullptr, {}, 2},
        ParseCase{"ScaleJoined", {"--scale=4"}, A::kRunPiece, "", nullptr, {}, 4},
        ParseCase{"ScaleOnRoot", {"--root", "--scale", "1"}, A::kRunPiece, "", nullptr, kOnRoot, 1},
        ParseCase{"ScaleLastWins", {"--scale=2", "--scale=3"}, A::kRunPiece, "", nullptr, {}, 3},
        ParseCase{"ScaleZero", {"--scale", "0"}, A::kBadScale, "0"},
        ParseCase{"ScaleFive", {"--scale", "5"}, A::kBadScale, "5"},
        ParseCase{"ScaleWord", {"--scale", "x"}, A::kBadScale, "x"},
        ParseCase{"ScaleSigned", {"--scale", "+2"}, A::kBadScale, "+2"},
        ParseCase{"ScaleFraction", {"--scale=1.5"}, A::kBadScale, "1.5"},
        ParseCase{"ScaleHuge", {"--scale", "99999999999"}, A::kBadScale, "99999999999"},
        ParseCase{"ScaleMissing", {"--scale"}, A::kMissingValue, "--scale"},
        ParseCase{"ScaleEmpty", {"--scale="}, A::kMissingValue, "--scale"},
        ParseCase{"ScaleBeforeHelp", {"--scale", "0", "--help"}, A::kBadScale, "0"},
        ParseCase{"ScaleSingleDash", {"-scale", "2"}, A::kUnknownOption, "-scale"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// A temporary file standing in for a standard stream.
struct Stream {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::tmpfile(), &std::fclose};

  std::string Text() const {
    std::fflush(file.get());
    std::rewind(file.get());
    std::string text;
    for (int c = std::fgetc(file.get()); c != EOF; c = std::fgetc(file.get())) {
      text.push_back(static_cast<char>(c));
    }
    return text;
  }
};

struct AnswerCase {
  const char* name;
  CommandLine command;
  int exit_code;
  bool on_stdout;  // else on stderr
  const char* must_contain;
};

class AnswerCommandLineTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerCommandLineTest, WritesOneStreamAndExits) {
  const AnswerCase& c = GetParam();
  Stream out;
  Stream err;
  ASSERT_NE(out.file, nullptr);
  ASSERT_NE(err.file, nullptr);
  EXPECT_EQ(AnswerCommandLine(c.command, out.file.get(), err.file.get()), c.exit_code);
  const std::string written = c.on_stdout ? out.Text() : err.Text();
  const std::string other = c.on_stdout ? err.Text() : out.Text();
  EXPECT_NE(written.find(c.must_contain), std::string::npos) << written;
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), '\n');
  // A usage error is one line.
  if (!c.on_stdout) {
    EXPECT_EQ(written.find('\n'), written.size() - 1) << written;
  }
  EXPECT_EQ(other, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerCommandLineTest,
    ::testing::Values(
        AnswerCase{"Help", {A::kShowHelp, "", {}, {}}, kExitOk, true, "Usage: abc"},
        AnswerCase{
            "Version", {A::kShowVersion, "", {}, {}}, kExitOk, true, "abc " ABC_PROJECT_VERSION},
        AnswerCase{"BadWindowId",
                   {A::kBadWindowId, "zz", {}, {}},
                   kExitBadWindow,
                   false,
                   "abc: 'zz' is not a window id to draw in"},
        AnswerCase{"Unknown",
                   {A::kUnknownOption, "--bogus", {}, {}},
                   kExitUsage,
                   false,
                   "unknown option '--bogus'; try 'abc --help'"},
        AnswerCase{"MissingValue",
                   {A::kMissingValue, "--window-id", {}, {}},
                   kExitUsage,
                   false,
                   "abc: option '--window-id' needs a window id; try 'abc --help'"},
        AnswerCase{"BadScale",
                   {A::kBadScale, "5", {}, {}},
                   kExitUsage,
                   false,
                   "abc: '5' is not a scale (give --scale a whole number from 1 to 4)"},
        AnswerCase{"ScaleWithoutValue",
                   {A::kMissingValue, "--scale", {}, {}},
                   kExitUsage,
                   false,
                   "abc: option '--scale' needs a value, a whole number from 1 to 4"},
        AnswerCase{"Unexpected",
                   {A::kUnexpectedArgument, "file", {}, {}},
                   kExitUsage,
                   false,
                   "unexpected argument 'file'"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(CommandLineTexts, VersionIsOneLineWithTheProjectVersion) {
  EXPECT_EQ(VersionText(), "abc " ABC_PROJECT_VERSION "\n");
}

// The help lists every option, every key the piece reacts to and every exit
// code, and fits a terminal 80 columns wide.
TEST(CommandLineTexts, HelpListsOptionsKeysAndExitCodes) {
  constexpr std::size_t kTerminalColumns = 80;
  const std::string help = HelpText();
  for (const char* item :
       {"--help", "-h,", "--version", "--root", "-root", "--window-id", " -window-id",
        "XSCREENSAVER_WINDOW", "--scale N", "GDK_SCALE", "Xft.dpi", "Left arrow", "Right arrow",
        "F1", "Escape", "\n  0  ", "\n  1  ", "\n  2  ", "\n  3  "}) {
    EXPECT_NE(help.find(item), std::string::npos) << item;
  }
  std::size_t start = 0;
  for (std::size_t end = help.find('\n'); end != std::string::npos;
       start = end + 1, end = help.find('\n', start)) {
    EXPECT_LE(end - start, kTerminalColumns) << help.substr(start, end - start);
  }
}

// /dev/full takes no bytes: the help cannot be written, which is an error of
// its own (exit code 1) and said on standard error.
TEST(CommandLineTexts, UnwritableOutputFails) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> full(std::fopen("/dev/full", "w"), &std::fclose);
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  Stream err;
  EXPECT_EQ(AnswerCommandLine(CommandLine{A::kShowHelp, "", {}, {}}, full.get(), err.file.get()),
            kExitCannotWrite);
  EXPECT_NE(err.Text().find("cannot write"), std::string::npos);
}

// Window ids as hosts write them; anything else is no id.
TEST(ParseWindowId, ReadsDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> id;
  };
  const Case cases[] = {
      {"1", 1u},
      {"44040199", 44040199u},
      {"0x2a00007", 0x2a00007u},
      {"0X2A00007", 0x2a00007u},
      {"0xFFFFFFFF", 0xffffffffu},
      {"4294967295", 0xffffffffu},
      {"0", std::nullopt},
      {"0x0", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"zz", std::nullopt},
      {"12z", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"0x0x1", std::nullopt},
      {"4294967296", std::nullopt},
      {"0x100000000", std::nullopt},
      {"1a", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWindowId(c.text), c.id) << c.text;
}

}  // namespace
}  // namespace abc::shell
