/*
 * Turns the program's arguments and the screensaver's environment value into one CommandLine, and
 * answers with text and an exit code when that command line does not ask for a run.
 * ParseCommandLine walks the arguments once, returns at the first deciding option and otherwise
 * settles the host window and the scale after the loop. Values go through ParseScale and
 * ParseWindowId, which give nothing for bad text. AnswerCommandLine then picks the stream and exit
 * code from the action, taking its wording from HelpText, VersionText or UsageErrorLine. No state
 * is kept between calls.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>

#include "platform/pixel_scale.h"
#include "platform/process_exit.h"

#ifndef ABC_VERSION
#error "ABC_VERSION must be set by the build"
#endif

namespace abc::shell {

namespace {

constexpr std::string_view kEndOfOptions = "--";
// The window id's option, with two dashes or, as the screensaver's own
// modules take it, with one; either joined to its value by "=" as well.
constexpr std::string_view kWindowIdOptions[] = {"--window-id", "-window-id"};
// A list of one, so that the scale option goes through the same matching as the two spellings of
// the window id.
constexpr std::string_view kScaleOptions[] = {kScaleOption};
constexpr char kValueSeparator = '=';
constexpr std::string_view kHexPrefixes[] = {"0x", "0X"};
constexpr int kDecimalBase = 10;
constexpr int kHexBase = 16;

// Plain text with nothing filled in: the scale limit, the arrow step and the exit codes written
// here have to be kept in step with the code by hand. UsageErrorLine, by contrast, builds its
// range from PixelScale::kLargest.
constexpr const char* kHelp =
    "Usage: abc [--root | --window-id ID] [--scale N]\n"
    "       abc --help | --version\n"
    "\n"
    "A small animated typographic piece. A black backdrop covers the screen; in\n"
    "front of it an 800 x 600 window shows a resting letter \"a\" and the word\n"
    "\"cbb\" turning, pulsing and jittering at ten frames a second. Without\n"
    "arguments the piece starts on the X11 display named by DISPLAY.\n"
    "\n"
    "Options:\n"
    "  -h, --help        print this help and exit\n"
    "      --version     print the version and exit\n"
    "      --root        run as a screensaver: draw in the window named by\n"
    "                    XSCREENSAVER_WINDOW, else on the root window (also -root)\n"
    "      --window-id ID  draw in the window ID (decimal, or hexadecimal after 0x;\n"
    "                    also -window-id ID)\n"
    "      --scale N     show each pixel of the piece as N x N screen pixels, N from\n"
    "                    1 to 4; a smaller N when the window would not fit\n"
    "\n"
    "An unknown option, an option without its value, or any argument is refused\n"
    "with exit status 2, unless --help or --version comes first: these answer\n"
    "whatever follows them. A window id decides over --root wherever it\n"
    "stands, and of several ids the last counts.\n"
    "\n"
    "On the desktop the scale is, unless --scale gives it, the session's: GDK_SCALE,\n"
    "else the Xft.dpi resource over 96, to the nearest whole number; else 1.\n"
    "In a screensaver's window the scene fills the window, enlarged smoothly and\n"
    "centred (scaled down when the window is smaller); with --scale it is shown in\n"
    "whole N x N pixels instead, and --scale 1 shows it at its own size. The keys\n"
    "and the pointer are the screensaver's, and the piece runs until it is ended.\n"
    "\n"
    "Environment:\n"
    "  DISPLAY              the X11 display\n"
    "  XSCREENSAVER_WINDOW  the window to draw in, set by screensavers\n"
    "  GDK_SCALE            the session's whole scale, on the desktop\n"
    "\n"
    "Keys, while the animation's window has the keyboard:\n"
    "  Left arrow     moves the resting \"a\" 2 pixels to the right\n"
    "  Right arrow    moves it 2 pixels to the left\n"
    "  F1             opens a short help in French for five seconds\n"
    "  Escape         on release: the \"a\" slides out, the word fades, the piece ends\n"
    "\n"
    "Exit status:\n"
    "  0  the piece ended normally, or the help or the version was printed\n"
    "  1  the piece could not start, for instance without a display, or the\n"
    "     window to draw in is not one\n"
    "  2  the command line was wrong: an unknown option, a missing or bad value,\n"
    "     or an argument\n"
    "  3  the connection to the X server was lost while the piece ran\n";

// A lone "-" and an empty argument are not options and count as plain arguments. "--" does pass as
// one, so the parsing loop has to test for it separately.
bool IsOption(std::string_view argument) {
  return argument.size() > 1 && argument.front() == '-';
}

// How an argument names an option that takes a value (one of `options`):
// not at all, alone (the value is the next argument) or joined to the value
// by "=" (the value is the rest).
enum class ValueOptionForm : std::uint8_t { kNotIt, kAlone, kJoined };

ValueOptionForm ValueOptionFormOf(std::string_view argument,
                                  std::span<const std::string_view> options) {
  for (const std::string_view option : options) {
    if (argument == option) return ValueOptionForm::kAlone;
    // The character after the name must be "=", so "--scale=2" is joined while "--scaled" is no
    // match and ends up as an unknown option. The size test comes before the index because reading
    // past the end of a string_view is undefined.
    if (argument.starts_with(option) && argument.size() > option.size() &&
        argument[option.size()] == kValueSeparator) {
      return ValueOptionForm::kJoined;
    }
  }
  return ValueOptionForm::kNotIt;
}

// The option an argument names, without a value joined to it.
std::string_view OptionName(std::string_view argument) {
  // Without a "=" find gives npos, and substr then keeps the whole argument.
  return argument.substr(0, argument.find(kValueSeparator));
}

// The value of a value option in `form` at `argument`, stepping over the
// next argument when it is the value, whatever it looks like (as getopt
// takes an option's value); nothing when the option is the last argument.
std::optional<std::string_view> OptionValue(ValueOptionForm form,
                                            std::span<const std::string_view>::iterator& argument,
                                            std::span<const std::string_view>::iterator end) {
  if (form == ValueOptionForm::kJoined) {
    // Splits at the first "=", so later ones stay in the value: "--window-id=a=b" gives "a=b".
    // "--scale=" gives an empty value, which the caller treats as missing.
    return argument->substr(argument->find(kValueSeparator) + 1);
  }
  if (std::next(argument) == end) return std::nullopt;
  // The iterator is the parsing loop's own, taken by reference: it is left on the value, and the
  // loop's increment then steps past it. In "--scale --help" the value is therefore "--help", a
  // bad scale and not a request for help.
  return *++argument;
}

// Writes all of `text` and flushes; false when the stream took less.
bool WriteAll(std::FILE* stream, const std::string& text) {
  // A short text may fit in the stream's buffer and look written even on a full disk; the failure
  // then shows only at the flush. The flush runs first in the next line's test so that it happens
  // even after a short write.
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

// The window a window id names, or the command line's answer to a bad one.
CommandLine HostById(std::string_view text) {
  CommandLine command;
  const std::optional<std::uint32_t> id = ParseWindowId(text);
  // The text is copied as given, prefix included, so that the error line can quote it.
  if (!id) return CommandLine{CommandAction::kBadWindowId, std::string(text), {}, {}};
  command.host = HostWindow{HostWindowKind::kId, *id};
  return command;
}

}  // namespace

std::optional<int> ParseScale(std::string_view text) {
  int scale = 0;
  // Requiring digits throughout rules out a minus sign, which from_chars accepts for an int, as
  // well as blanks and empty text. The cast is needed because isdigit is undefined for negative
  // char values.
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  if (!digits) return std::nullopt;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), scale, kDecimalBase);
  // Digits alone can still be too large for an int, which from_chars reports as an error. "02"
  // passes as 2, while "0" and anything above kLargest are refused.
  if (error != std::errc{} || end != text.data() + text.size() || scale < 1 ||
      scale > PixelScale::kLargest) {
    return std::nullopt;
  }
  return scale;
}

std::optional<std::uint32_t> ParseWindowId(std::string_view text) {
  int base = kDecimalBase;
  for (const std::string_view prefix : kHexPrefixes) {
    if (text.starts_with(prefix)) {
      text.remove_prefix(prefix.size());
      base = kHexBase;
      break;
    }
  }
  // from_chars would take a sign or a second prefix; only digits are ids.
  const auto is_digit = [base](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0 ||
           (base == kHexBase && std::isxdigit(static_cast<unsigned char>(c)) != 0);
  };
  // Tested after the prefix is removed, so a bare "0x" is empty here and refused.
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
  std::uint32_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, base);
  // The 32-bit type sets the upper limit: "4294967295" is accepted and "4294967296" fails with a
  // range error. "0x1F" gives 31, and zero in either base is refused.
  if (error != std::errc{} || end != text.data() + text.size() || id == 0) return std::nullopt;
  return id;
}

CommandLine ParseCommandLine(std::span<const std::string_view> arguments,
                             const char* screensaver_window) {
  std::string_view first_plain;
  // A separate flag is needed because the first plain argument may itself be an empty string,
  // which must still be refused.
  bool plain_seen = false;
  bool options_ended = false;
  bool root = false;
  std::optional<std::string_view> window_id;
  std::optional<int> scale;
  for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
    // A plain argument is only remembered and the loop goes on, so "abc x --help" still prints the
    // help and "abc x --bogus" reports "--bogus". After "--" everything lands here, even "--help"
    // or a second "--".
    if (options_ended || !IsOption(*argument)) {
      if (!plain_seen) first_plain = *argument;
      plain_seen = true;
      continue;
    }
    if (*argument == kEndOfOptions) {
      options_ended = true;
    } else if (*argument == "--help" || *argument == "-h") {
      return CommandLine{CommandAction::kShowHelp, {}, {}, {}};
    } else if (*argument == "--version") {
      return CommandLine{CommandAction::kShowVersion, {}, {}, {}};
    } else if (*argument == "--root" || *argument == "-root") {
      root = true;
    } else if (const ValueOptionForm form = ValueOptionFormOf(*argument, kWindowIdOptions);
               form != ValueOptionForm::kNotIt) {
      // Taken before OptionValue, which may move the iterator on to the value.
      const std::string_view option = OptionName(*argument);
      // Each window id replaces the one before and is not parsed until the loop is over, so a
      // malformed id followed by a good one does no harm.
      window_id = OptionValue(form, argument, arguments.end());
      if (!window_id || window_id->empty()) {
        return CommandLine{CommandAction::kMissingValue, std::string(option), {}, {}};
      }
    } else if (const ValueOptionForm scale_form = ValueOptionFormOf(*argument, kScaleOptions);
               scale_form != ValueOptionForm::kNotIt) {
      const std::string_view option = OptionName(*argument);
      const std::optional<std::string_view> value =
          OptionValue(scale_form, argument, arguments.end());
      if (!value || value->empty()) {
        return CommandLine{CommandAction::kMissingValue, std::string(option), {}, {}};
      }
      // Parsed at once, unlike a window id: in "--scale 9 --scale 2" the 9 already decides the
      // answer. Among valid scales the last one counts.
      scale = ParseScale(*value);
      if (!scale) return CommandLine{CommandAction::kBadScale, std::string(*value), {}, {}};
    } else {
      // Options without a value match only as a whole, so "--root=1" ends here and is quoted in
      // full.
      return CommandLine{CommandAction::kUnknownOption, std::string(*argument), {}, {}};
    }
  }
  if (plain_seen) {
    return CommandLine{CommandAction::kUnexpectedArgument, std::string(first_plain), {}, {}};
  }
  CommandLine command;
  // The order of these branches is the precedence: an id from the command line, then the
  // environment's, then --root. An environment id is checked just as strictly, and a bad one is
  // refused without falling back to the root window.
  if (window_id) {
    command = HostById(*window_id);
  } else if (screensaver_window != nullptr && *screensaver_window != '\0') {
    // An empty variable names nothing, as if it were unset.
    command = HostById(screensaver_window);
  } else if (root) {
    command.host = HostWindow{HostWindowKind::kRoot, 0};
  }
  // Set after the host is settled, because HostById replaces the whole command and would discard a
  // scale stored earlier.
  command.scale = scale;
  return command;
}

std::string HelpText() {
  return kHelp;
}

std::string VersionText() {
  // The leading std::string makes the additions string joins; two bare literals cannot be added.
  return std::string("abc ") + ABC_VERSION + "\n";
}

std::string UsageErrorLine(const CommandLine& command) {
  const std::string quoted = "'" + command.offending + "'";
  const std::string range = "a whole number from 1 to " + std::to_string(PixelScale::kLargest);
  std::string what;
  switch (command.action) {
    case CommandAction::kBadWindowId:
      // Returns directly, without the pointer to --help that the other messages share at the end,
      // since this one already says how to write an id.
      return "abc: " + quoted + " is not a window id to draw in (give one in decimal, or in " +
             "hexadecimal after 0x)\n";
    case CommandAction::kBadScale:
      what = quoted + " is not a scale (give " + std::string(kScaleOption) + " " + range + ")";
      break;
    case CommandAction::kMissingValue:
      // The offending text is the option's name without any "=", so both "--scale" and "--scale="
      // compare equal here and read "option '--scale' needs a value, a whole number from 1 to" the
      // limit. Any other name is a spelling of the window id option.
      what = "option " + quoted + " needs " +
             (command.offending == kScaleOption ? "a value, " + range : std::string("a window id"));
      break;
    case CommandAction::kUnknownOption:
      what = "unknown option " + quoted;
      break;
    default:
      what = "unexpected argument " + quoted + " (abc takes no arguments)";
      break;
  }
  return "abc: " + what + "; try 'abc --help'\n";
}

int AnswerCommandLine(const CommandLine& command, std::FILE* out, std::FILE* err) {
  // Every action has its own case and there is no default, so a compiler that checks enum switches
  // can point out a newly added action.
  switch (command.action) {
    case CommandAction::kShowHelp:
    case CommandAction::kShowVersion: {
      const std::string text =
          command.action == CommandAction::kShowHelp ? HelpText() : VersionText();
      if (WriteAll(out, text)) return ABC_EXIT_OK;
      // Read right after the failed write, because later library calls may overwrite errno.
      const int error = errno;
      std::fprintf(err, "abc: cannot write to standard output: %s\n", std::strerror(error));
      return ABC_EXIT_STARTUP_ERROR;
    }
    case CommandAction::kUnknownOption:
    case CommandAction::kUnexpectedArgument:
    case CommandAction::kMissingValue:
    case CommandAction::kBadScale:
      WriteAll(err, UsageErrorLine(command));
      return ABC_EXIT_USAGE;
    case CommandAction::kBadWindowId:
      // Not a usage error: the id reached the program from a host as often
      // as from a user, and drawing there cannot start.
      WriteAll(err, UsageErrorLine(command));
      return ABC_EXIT_STARTUP_ERROR;
    // Nothing is written for a run, and the code returned equals that of a printed help text, so a
    // caller has to look at the action to tell the two apart.
    case CommandAction::kRunPiece:
      break;
  }
  return ABC_EXIT_OK;
}

}  // namespace abc::shell
