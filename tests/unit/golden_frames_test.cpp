// Whole frames against pictures kept in tests/golden: the real program runs
// on the in-memory window system exactly as the frame exporter runs it, and
// each chosen frame must equal its stored picture pixel for pixel.
//
// On a mismatch the actual frame and a diff image (red where the pixels
// differ, the expected frame dimmed elsewhere) are written to the folder
// named by $ABC_GOLDEN_OUT, or else to golden-mismatches under the working
// folder (the build tree when run through ctest), and their paths printed.
// tests/golden/README.md says how and when the pictures may be made again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/memory/memory_backend.h"
#include "shell/FenetreForm.h"
#include "shell/program.h"
#include "tools/png_writer.h"

namespace abc {
namespace {

// As the exporter: a 1024 x 768 desktop, frame k drawn at (k + 1) * 100 ms,
// and each key event 50 ms before the frame it is given for.
constexpr Size kVirtualScreen{1024, 768};
constexpr std::uint32_t kFrameIntervalMs = 100;
constexpr std::uint32_t kKeyLeadMs = 50;
constexpr int kChannels = 3;

struct KeyEvent {
  std::uint32_t frame;
  MemoryBackend::Action action;
  std::uint16_t key;
};

struct GoldenRun {
  const char* name;  // file names are <name>-frameNNNNN.png
  std::uint32_t seed;
  const PixelFormat* format;
  std::vector<KeyEvent> keys;
  std::vector<int> frames;  // ascending
};

void PrintTo(const GoldenRun& run, std::ostream* os) {
  *os << run.name;
}

std::string FrameName(const GoldenRun& run, int frame) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "-frame%05d.png", frame);
  return std::string(run.name) + suffix;
}

std::filesystem::path MismatchFolder() {
  if (const char* chosen = std::getenv("ABC_GOLDEN_OUT"); chosen != nullptr && *chosen != '\0') {
    return chosen;
  }
  return std::filesystem::current_path() / "golden-mismatches";
}

// The expected frame at a quarter of its brightness, with every differing
// pixel in pure red.
tools::RgbImage DiffImage(const tools::RgbImage& expected, const tools::RgbImage& actual) {
  constexpr int kDimShift = 2;
  tools::RgbImage diff = expected;
  for (std::size_t i = 0; i < diff.rgb.size(); i += kChannels) {
    const bool differs = expected.rgb[i] != actual.rgb[i] ||
                         expected.rgb[i + 1] != actual.rgb[i + 1] ||
                         expected.rgb[i + 2] != actual.rgb[i + 2];
    for (int c = 0; c < kChannels; ++c) {
      diff.rgb[i + c] = differs ? (c == 0 ? 0xFF : 0x00) : expected.rgb[i + c] >> kDimShift;
    }
  }
  return diff;
}

class GoldenFrames : public ::testing::TestWithParam<GoldenRun> {
 protected:
  void SetUp() override { shell::Settings = shell::RunSettings{}; }
  void TearDown() override { shell::Settings = shell::RunSettings{}; }

  // Runs the program until the last chosen frame and gives the chosen ones.
  static std::map<int, tools::RgbImage> RunLikeTheExporter(const GoldenRun& run) {
    MemoryBackend backend(kVirtualScreen, *run.format);
    for (const KeyEvent& k : run.keys) {
      backend.At((k.frame + 1) * kFrameIntervalMs - kKeyLeadMs, k.action, k.key);
    }
    std::map<int, tools::RgbImage> frames;
    int index = 0;
    shell::Settings.seed = run.seed;
    shell::Settings.on_frame = [&](const SurfaceView& pixels) {
      for (const int wanted : run.frames) {
        if (wanted == index) frames[index] = tools::ToRgb(pixels);
      }
      if (index == run.frames.back()) backend.SetEndOfTime(backend.NowMs());
      ++index;
    };
    shell::RunProgram(backend, "abc");
    for (const auto& box : backend.ErrorBoxes()) ADD_FAILURE() << "error box: " << box.message;
    return frames;
  }

  // Compares one frame; on a mismatch writes the actual frame and the diff.
  static void ExpectSameFrame(const std::string& name, const tools::RgbImage& actual) {
    const std::filesystem::path golden =
        std::filesystem::path(ABC_SOURCE_DIR) / "tests" / "golden" / name;
    tools::RgbImage expected;
    std::string error;
    ASSERT_TRUE(tools::ReadPng(golden.string(), expected, error)) << golden << ": " << error;
    ASSERT_EQ(actual.width, expected.width) << name;
    ASSERT_EQ(actual.height, expected.height) << name;
    ASSERT_EQ(actual.rgb.size(), expected.rgb.size()) << name;

    int differing = 0;
    Rect box{expected.width, expected.height, 0, 0};
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * expected.width + x) * kChannels;
        if (expected.rgb[at] == actual.rgb[at] && expected.rgb[at + 1] == actual.rgb[at + 1] &&
            expected.rgb[at + 2] == actual.rgb[at + 2]) {
          continue;
        }
        ++differing;
        box = Rect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
      }
    }
    if (differing == 0) return;

    const std::filesystem::path folder = MismatchFolder();
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    const std::filesystem::path actual_path = folder / ("actual-" + name);
    const std::filesystem::path diff_path = folder / ("diff-" + name);
    std::string write_error;
    const bool written =
        tools::WritePng(actual_path.string(), actual, write_error) &&
        tools::WritePng(diff_path.string(), DiffImage(expected, actual), write_error);
    ADD_FAILURE() << name << ": " << differing << " pixels differ, within (" << box.left << ", "
                  << box.top << ") to (" << box.right << ", " << box.bottom << ")\n"
                  << "  expected: " << golden.string() << "\n"
                  << (written ? "  actual:   " + actual_path.string() +
                                    "\n  diff:     " + diff_path.string()
                              : "  could not write the actual frame: " + write_error);
  }
};

TEST_P(GoldenFrames, FramesEqualTheStoredPictures) {
  const GoldenRun& run = GetParam();
  const std::map<int, tools::RgbImage> frames = RunLikeTheExporter(run);
  for (const int frame : run.frames) {
    const auto found = frames.find(frame);
    ASSERT_NE(found, frames.end()) << "the program ended before frame " << frame;
    ExpectSameFrame(FrameName(run, frame), found->second);
  }
}

using Action = MemoryBackend::Action;

INSTANTIATE_TEST_SUITE_P(Runs, GoldenFrames,
                         ::testing::Values(
                             // Opaque and blended letters, and later the hint under the word.
                             GoldenRun{"seed1234-xrgb8888", 1234, &kXrgb8888, {}, {0, 25, 100}},
                             GoldenRun{"seed1234-rgb565", 1234, &kRgb565, {}, {25}},
                             // One Left press, then Escape released: ten frames into the leave
                             // sequence.
                             GoldenRun{"seed1234-leaving-xrgb8888",
                                       1234,
                                       &kXrgb8888,
                                       {{10, Action::kKeyDown, vk::kLeft},
                                        {30, Action::kKeyUp, vk::kEscape}},
                                       {40}}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
}  // namespace abc
