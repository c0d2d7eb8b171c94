// abc-frames: runs the real program on the in-memory window system with a
// virtual clock and writes every presented frame as a PNG file.
//
//   abc-frames --seed N --out DIR [--frames K]
//              [--format xrgb8888|rgb888|rgb565|rgb555] [--keys LIST]
//
// Virtual time starts at 0 with the program and the application stays
// active, so frame k (from 0) is drawn at (k + 1) * 100 ms. Each item of LIST
// is F:down:VK or F:up:VK, one key event delivered 50 ms before frame F to
// whichever window is active then.
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/memory_backend.h"
#include "shell/FenetreForm.h"
#include "shell/program.h"
#include "tools/png_writer.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
// Kept apart from 1 so that a caller can tell a bad command line from a run that failed.
constexpr int kExitUsage = 2;
constexpr std::uint32_t kFrameIntervalMs = 100;
constexpr std::uint32_t kKeyLeadMs = 50;
// Keeps (F + 1) * 100 within the 32-bit virtual clock.
constexpr std::uint64_t kMaxFrameIndex = 40'000'000;
constexpr std::uint16_t kEscape = 27;
constexpr abc::Size kVirtualScreen{1024, 768};

constexpr const char* kUsage =
    "usage: abc-frames --seed N --out DIR [--frames K] "
    "[--format xrgb8888|rgb888|rgb565|rgb555] [--keys LIST]\n"
    "  LIST: comma-separated F:down:VK or F:up:VK (VK a virtual-key code:\n"
    "        37 Left, 39 Right, 112 F1, 27 Escape)\n"
    "  Without --frames the run lasts until the program ends, so LIST must\n"
    "  then release Escape.\n";

// Returns the exit code as well as printing, so each check in main can report its reason and leave
// in one statement.
int Usage(const std::string& why) {
  std::fprintf(stderr, "abc-frames: %s\n%s", why.c_str(), kUsage);
  return kExitUsage;
}

// Succeeds only if the whole text is one decimal number that fits T. from_chars skips no spaces,
// stops at the first character that is no digit and reports overflow, so "12x" fails on the end
// pointer and 70000 fails for a 16-bit key.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

struct KeyItem {
  std::uint64_t frame = 0;
  bool down = true;
  std::uint16_t key = 0;
};

// Cuts one item off the front of the list per pass and appends it to out. An empty list gives no
// items, and a comma at the very end is accepted, but an empty item before another comma fails for
// want of colons. Items read before a bad one stay in out.
bool ParseKeys(std::string_view list, std::vector<KeyItem>& out) {
  while (!list.empty()) {
    const auto comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    const auto c1 = item.find(':');
    // With no first colon the search is skipped and c2 becomes npos too, so the single test below
    // covers both missing colons. A third colon ends up in the key text, where ParseNumber rejects
    // it.
    const auto c2 = c1 == std::string_view::npos ? c1 : item.find(':', c1 + 1);
    if (c2 == std::string_view::npos) return false;
    KeyItem k;
    const std::string_view kind = item.substr(c1 + 1, c2 - c1 - 1);
    if (!ParseNumber(item.substr(0, c1), k.frame) || k.frame > kMaxFrameIndex) return false;
    if (kind != "down" && kind != "up") return false;
    k.down = kind == "down";
    if (!ParseNumber(item.substr(c2 + 1), k.key)) return false;
    out.push_back(k);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Optional values keep "not given" apart from a given 0, so seed 0 is valid.
  std::optional<std::uint32_t> seed;
  std::optional<std::string> out_dir;
  std::optional<std::uint64_t> frame_limit;
  const abc::PixelFormat* format = &abc::kXrgb8888;
  std::vector<KeyItem> keys;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Every option takes a value, so this test comes before the name is looked at: an unknown
    // option in last place is reported as missing its value.
    if (i + 1 >= argc) return Usage("missing value after " + std::string(arg));
    const std::string_view value = argv[++i];
    if (arg == "--seed") {
      std::uint32_t n = 0;
      if (!ParseNumber(value, n)) return Usage("--seed takes an unsigned 32-bit decimal number");
      seed = n;
    } else if (arg == "--out") {
      if (value.empty()) return Usage("--out takes a folder");
      out_dir = std::string(value);
    } else if (arg == "--frames") {
      std::uint64_t n = 0;
      if (!ParseNumber(value, n) || n == 0 || n > kMaxFrameIndex) {
        return Usage("--frames takes a positive whole number");
      }
      frame_limit = n;
    } else if (arg == "--format") {
      const auto id = abc::PixelFormatByName(value);
      if (!id) return Usage("unknown format " + std::string(value));
      format = &abc::PixelFormatFor(*id);
    } else if (arg == "--keys") {
      if (!ParseKeys(value, keys)) return Usage("bad --keys list");
    } else {
      return Usage("unknown option " + std::string(arg));
    }
  }
  if (!seed) return Usage("--seed is required");
  if (!out_dir) return Usage("--out is required");
  bool releases_escape = false;
  // One release of Escape anywhere in the list is enough, whatever its frame.
  for (const KeyItem& k : keys) releases_escape |= !k.down && k.key == kEscape;
  if (!frame_limit && !releases_escape) {
    return Usage("without --frames, --keys must release Escape so that the program ends");
  }
  // Makes only the last folder of the path, so its parent must exist. A name that is already there
  // is accepted.
  if (::mkdir(out_dir->c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "abc-frames: cannot make %s: %s\n", out_dir->c_str(),
                 std::strerror(errno));
    return kExitFailure;
  }

  abc::MemoryBackend backend(kVirtualScreen, *format);
  for (const KeyItem& k : keys) {
    // Frame 3 is drawn at 400 ms, so its key arrives at 350 ms, after frame 2 at 300 ms. The sum
    // is done in 64 bits, and the frame bound in ParseKeys makes the narrowing lossless.
    const auto at_ms = static_cast<std::uint32_t>((k.frame + 1) * kFrameIntervalMs - kKeyLeadMs);
    backend.At(at_ms,
               k.down ? abc::MemoryBackend::Action::kKeyDown : abc::MemoryBackend::Action::kKeyUp,
               k.key);
  }

  // Counts saved frames and also numbers the next file; it grows only after a successful write, so
  // the numbers have no gaps.
  std::uint64_t written = 0;
  bool write_failed = false;
  abc::shell::Settings.seed = seed;
  // Captures main's locals by reference, so the callback may run only while main is active. It has
  // to be set before RunProgram.
  abc::shell::Settings.on_frame = [&](const abc::SurfaceView& pixels) {
    // Ignores frames that still arrive after the limit or a failed write.
    if (write_failed || (frame_limit && written >= *frame_limit)) return;
    // Exactly enough for the longest name: 7 characters, 20 digits, 4 for the extension and the
    // closing zero.
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05llu.png", static_cast<unsigned long long>(written));
    std::string error;
    if (!abc::tools::WritePng(*out_dir + name, abc::tools::ToRgb(pixels), error)) {
      std::fprintf(stderr, "abc-frames: %s\n", error.c_str());
      write_failed = true;
    } else {
      ++written;
    }
    // Enough frames: the session ends around the program at once.
    if (write_failed || (frame_limit && written >= *frame_limit))
      backend.SetEndOfTime(backend.NowMs());
  };

  const abc::shell::ProgramResult result = abc::shell::RunProgram(backend, "abc");
  for (const auto& box : backend.ErrorBoxes()) {
    std::fprintf(stderr, "abc-frames: error box \"%s\": %s\n", box.caption.c_str(),
                 box.message.c_str());
  }
  // Any end other than kClosed prints "no", which by itself does not change the exit code.
  const bool ended = result.end == abc::shell::ProgramEnd::kClosed;
  std::printf("frames %llu ended %s\n", static_cast<unsigned long long>(written),
              ended ? "yes" : "no");
  return write_failed || result.exit_code != 0 ? kExitFailure : kExitOk;
}
