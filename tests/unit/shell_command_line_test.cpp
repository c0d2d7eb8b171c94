// The command line: --help and --version answer on standard output with exit
// code 0, anything else given is a usage error on standard error with exit
// code 2, and no arguments run the piece. No display is involved.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_line.h"

namespace abc::shell {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitCannotWrite = 1;
constexpr int kExitUsage = 2;

struct ParseCase {
  const char* name;
  std::vector<std::string_view> arguments;
  CommandAction action;
  const char* offending;
};

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, ReadsTheArguments) {
  const ParseCase& c = GetParam();
  const CommandLine command = ParseCommandLine(c.arguments);
  EXPECT_EQ(command.action, c.action);
  EXPECT_EQ(command.offending, c.offending);
}

using A = CommandAction;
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
        ParseCase{"PlainThenUnknown", {"file", "-x"}, A::kUnknownOption, "-x"},
        ParseCase{"FirstPlainNamed", {"one", "two"}, A::kUnexpectedArgument, "one"}),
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
        AnswerCase{"Help", {A::kShowHelp, ""}, kExitOk, true, "Usage: abc"},
        AnswerCase{"Version", {A::kShowVersion, ""}, kExitOk, true, "abc " ABC_PROJECT_VERSION},
        AnswerCase{"Unknown",
                   {A::kUnknownOption, "--bogus"},
                   kExitUsage,
                   false,
                   "unknown option '--bogus'; try 'abc --help'"},
        AnswerCase{"Unexpected",
                   {A::kUnexpectedArgument, "file"},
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
  for (const char* item : {"--help", "-h,", "--version", "Left arrow", "Right arrow", "F1",
                           "Escape", "\n  0  ", "\n  1  ", "\n  2  ", "\n  3  "}) {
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
  EXPECT_EQ(AnswerCommandLine(CommandLine{A::kShowHelp, ""}, full.get(), err.file.get()),
            kExitCannotWrite);
  EXPECT_NE(err.Text().find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace abc::shell
