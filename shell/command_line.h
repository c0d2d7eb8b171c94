#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host_window.h"

namespace abc::shell {

// The piece runs on the desktop, or in a window a host (a screensaver) gives
// it; otherwise the command line only asks about the program (help,
// version) or is wrong. None of these needs the display.
enum class CommandAction : std::uint8_t {
  kRunPiece,     // the piece runs, on the desktop or in the host's window
  kShowHelp,     // -h, --help
  kShowVersion,  // --version
  kUnknownOption,
  kUnexpectedArgument,
  kMissingValue,  // an option that takes a value given none
  kBadWindowId,   // a window id to draw in that is none (exit code 1)
  kBadScale,      // --scale with a value that is not a whole number from 1 to 4
};

struct CommandLine {
  CommandAction action = CommandAction::kRunPiece;
  // The argument a usage error is about, as it was given.
  std::string offending;
  // Where the piece runs: kNone is the desktop.
  HostWindow host;
  // --scale N: each pixel of the piece shown as N x N screen pixels.
  std::optional<int> scale;
};

// The environment variable through which screensavers name their window.
inline constexpr const char* kScreensaverWindowVariable = "XSCREENSAVER_WINDOW";

// The option that sets the scale, and its value: a whole number from 1 to
// PixelScale::kLargest. Nothing on failure.
inline constexpr std::string_view kScaleOption = "--scale";
std::optional<int> ParseScale(std::string_view text);

// An X window id as hosts write it: decimal, or hexadecimal after "0x" or
// "0X"; never 0, at most 32 bits. Nothing on failure.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

// Reads the arguments after the program's name, as GNU programs do. Options
// are read first, in order, and the first of --help, --version, an unknown
// option, an option missing its value or a bad scale decides: --help and
// --version then answer whatever follows them, and a wrong option before
// them is the answer instead. "--" ends the options. Only when no option decided does a
// plain argument (or any argument after "--") count, as an unexpected one.
//
// The host's window: --window-id ID (or -window-id ID, as the screensaver's
// own modules take it; either also joined by "=") names it, the last one
// given when there are several; else a non-empty `screensaver_window` (the
// value of XSCREENSAVER_WINDOW, null when unset) does; else --root (or
// -root, as screensavers write it) draws on the root window. A window id
// therefore decides over --root wherever it stands, as screensavers' own
// modules take them: a settings dialog's preview gives both. An id that is
// malformed is kBadWindowId; --window-id with nothing after it, or with
// nothing after its "=", is kMissingValue.
//
// --scale N (or --scale=N) sets the scale; a value that is not one is
// kBadScale, and --scale without one kMissingValue.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments,
                             const char* screensaver_window = nullptr);

std::string HelpText();
std::string VersionText();
// One line naming the offending argument and pointing at --help (or, for a
// bad window id, saying how ids are written).
std::string UsageErrorLine(const CommandLine& command);

// Answers a command line that does not run the piece: help and version on
// `out` with exit code 0, a usage error (an unknown option, an unexpected
// argument, a missing value) on `err` with ABC_EXIT_USAGE, a bad
// window id on `err` with ABC_EXIT_STARTUP_ERROR. A text that
// cannot be written (a full disk, a closed pipe) is reported on `err` and
// gives exit code 1.
int AnswerCommandLine(const CommandLine& command, std::FILE* out, std::FILE* err);

}  // namespace abc::shell
