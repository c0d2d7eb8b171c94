#include "shell/command_line.h"

#include <cerrno>
#include <cstring>

#include "platform/process_exit.h"

#ifndef ABC_VERSION
#error "ABC_VERSION must be set by the build"
#endif

namespace abc::shell {

namespace {

constexpr std::string_view kEndOfOptions = "--";

constexpr const char* kHelp =
    "Usage: abc [--help | --version]\n"
    "\n"
    "A small animated typographic piece. A black backdrop covers the screen; in\n"
    "front of it an 800 x 600 window shows a resting letter \"a\" and the word\n"
    "\"cbb\" turning, pulsing and jittering at ten frames a second. Without\n"
    "arguments the piece starts on the X11 display named by DISPLAY.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "Keys, while the animation's window has the keyboard:\n"
    "  Left arrow     moves the resting \"a\" 2 pixels to the right\n"
    "  Right arrow    moves it 2 pixels to the left\n"
    "  F1             opens a short help in French for five seconds\n"
    "  Escape         on release: the \"a\" slides out, the word fades, the piece ends\n"
    "\n"
    "Exit status:\n"
    "  0  the piece ended normally, or the help or the version was printed\n"
    "  1  the piece could not start, for instance without a display\n"
    "  2  the command line was wrong\n"
    "  3  the connection to the X server was lost while the piece ran\n";

bool IsOption(std::string_view argument) {
  return argument.size() > 1 && argument.front() == '-';
}

// Writes all of `text` and flushes; false when the stream took less.
bool WriteAll(std::FILE* stream, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  std::string_view first_plain;
  bool plain_seen = false;
  bool options_ended = false;
  for (const std::string_view argument : arguments) {
    if (options_ended || !IsOption(argument)) {
      if (!plain_seen) first_plain = argument;
      plain_seen = true;
      continue;
    }
    if (argument == kEndOfOptions) {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      return CommandLine{CommandAction::kShowHelp, {}};
    } else if (argument == "--version") {
      return CommandLine{CommandAction::kShowVersion, {}};
    } else {
      return CommandLine{CommandAction::kUnknownOption, std::string(argument)};
    }
  }
  if (plain_seen) return CommandLine{CommandAction::kUnexpectedArgument, std::string(first_plain)};
  return CommandLine{};
}

std::string HelpText() {
  return kHelp;
}

std::string VersionText() {
  return std::string("abc ") + ABC_VERSION + "\n";
}

std::string UsageErrorLine(const CommandLine& command) {
  const std::string quoted = "'" + command.offending + "'";
  const std::string what = command.action == CommandAction::kUnknownOption
                               ? "unknown option " + quoted
                               : "unexpected argument " + quoted + " (abc takes no arguments)";
  return "abc: " + what + "; try 'abc --help'\n";
}

int AnswerCommandLine(const CommandLine& command, std::FILE* out, std::FILE* err) {
  switch (command.action) {
    case CommandAction::kShowHelp:
    case CommandAction::kShowVersion: {
      const std::string text =
          command.action == CommandAction::kShowHelp ? HelpText() : VersionText();
      if (WriteAll(out, text)) return ABC_EXIT_OK;
      const int error = errno;
      std::fprintf(err, "abc: cannot write to standard output: %s\n", std::strerror(error));
      return ABC_EXIT_STARTUP_ERROR;
    }
    case CommandAction::kUnknownOption:
    case CommandAction::kUnexpectedArgument:
      WriteAll(err, UsageErrorLine(command));
      return ABC_EXIT_USAGE;
    case CommandAction::kRunPiece:
      break;
  }
  return ABC_EXIT_OK;
}

}  // namespace abc::shell
