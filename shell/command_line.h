#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace abc::shell {

// The piece itself takes no arguments; the command line only asks about the
// program (help, version) or is wrong. None of these needs the display.
enum class CommandAction : std::uint8_t {
  kRunPiece,     // no arguments: the piece runs as always
  kShowHelp,     // -h, --help
  kShowVersion,  // --version
  kUnknownOption,
  kUnexpectedArgument,
};

struct CommandLine {
  CommandAction action = CommandAction::kRunPiece;
  // The argument a usage error is about, as it was given.
  std::string offending;
};

// Reads the arguments after the program's name. Options are read first, in
// order, and the first of --help, --version or an unknown option decides;
// "--" ends the options. Only when no option decided does a plain argument
// (or any argument after "--") count, as an unexpected one.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

std::string HelpText();
std::string VersionText();
// One line naming the offending argument and pointing at --help.
std::string UsageErrorLine(const CommandLine& command);

// Answers a command line that does not run the piece: help and version on
// `out` with exit code 0, a usage error on `err` with ABC_EXIT_USAGE. A text that
// cannot be written (a full disk, a closed pipe) is reported on `err` and
// gives exit code 1.
int AnswerCommandLine(const CommandLine& command, std::FILE* out, std::FILE* err);

}  // namespace abc::shell
