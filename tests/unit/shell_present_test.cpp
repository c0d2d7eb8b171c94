// What the screen shows of the main window, frame after frame, against the
// same frame drawn whole: each frame clears only what the frames before drew
// and sends the window only what changed, and the screen (the in-memory
// window system keeps it apart from the window's pixels, as an X server
// without backing store does) must show every frame exactly as a whole
// redraw would, whatever moved, was uncovered, exposed or lost in between.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/enlarge.h"
#include "scene/frame.h"
#include "scene/picture_list.h"
#include "shell_test_support.h"

namespace abc::shell::test {
namespace {

constexpr std::uint32_t kFirstKeyMs = 1050;
// From about here the turned word reaches up into the top left of the main
// window, where a help window stands.
constexpr std::uint32_t kLettersReachUpMs = 9050;

// The frame drawn whole, on a black surface of its own with picture surfaces
// of its own, from the scene as it stood after the frame before (the keys
// between two frames change only HomeX and Leaving, which are taken as they
// are now).
class WholeFrame {
 public:
  explicit WholeFrame(const PixelFormat& format) : format_(format), surface_(800, 600, format) {}

  // After each frame of the program: the whole frame that should be on the
  // screen, or nothing for the first frame (nothing is known of the one before).
  const Surface* AfterFrame() {
    const bool known = before_.has_value();
    if (known) {
      if (images_ == nullptr) MakeImages();
      scene::SceneState state = *before_;
      state.HomeX = Scene.HomeX;
      state.Leaving = Scene.Leaving;
      scene::RandomGenerator random = random_before_;
      scene::DrawScene(state, *images_, surface_.View(), random);
      EXPECT_EQ(state.FrameCount, Scene.FrameCount);
      EXPECT_EQ(state.AnchorX, Scene.AnchorX);
      EXPECT_EQ(random.SeedValue(), Random.SeedValue());
    }
    before_ = Scene;
    random_before_ = Random;
    return known ? &surface_ : nullptr;
  }

 private:
  void MakeImages() {
    images_ = std::make_unique<scene::TDXImageList>(*Fenetre->Description().Child("ImageList"),
                                                    nullptr, [](const std::exception&) {});
    for (std::int32_t i = 0; i < images_->Count(); ++i) {
      scene::TPictureCollectionItem& item = images_->Items(i);
      if (!item.Picture) continue;
      item.Initialize();
      item.Restore(format_);
    }
  }

  const PixelFormat& format_;
  Surface surface_;
  std::unique_ptr<scene::TDXImageList> images_;
  std::optional<scene::SceneState> before_;
  scene::RandomGenerator random_before_;
};

// Compares what the screen shows of the main window with `frame`, except
// where another window covers it and where the hint, when shown, stands
// (there the screen must show the hint as the window's pixels hold it).
// Returns a description of the first mismatch, or nothing.
std::optional<std::string> ScreenMismatch(const MemoryBackend& backend, const Surface& frame) {
  const MemoryBackend::Window& main = *backend.Find(kMain);
  std::vector<Rect> covers;
  const std::vector<WindowHandle> stacking = backend.Stacking();
  bool above = false;
  for (WindowHandle h : stacking) {
    if (above) covers.push_back(backend.Find(h)->bounds);
    above = above || h == kMain;
  }
  std::optional<Rect> hint;
  if (Fenetre->Panel != nullptr && Fenetre->Panel->Visible()) {
    hint = Fenetre->Panel->ScreenRectInForm();
  }
  const SurfaceView shown = main.shown.View();
  const SurfaceView pixels = main.pixels.View();
  const SurfaceView expected = frame.View();
  const int bpp = expected.format->bytes_per_pixel;
  int mismatches = 0;
  std::ostringstream first;
  for (int y = 0; y < expected.height; ++y) {
    const int screen_y = main.bounds.top + y;
    bool plain_row = !hint || y < hint->top || y >= hint->bottom;
    for (const Rect& c : covers)
      plain_row = plain_row && (screen_y < c.top || screen_y >= c.bottom);
    if (plain_row && std::memcmp(shown.Row(y), expected.Row(y),
                                 static_cast<std::size_t>(expected.width) * bpp) == 0) {
      continue;
    }
    for (int x = 0; x < expected.width; ++x) {
      const int screen_x = main.bounds.left + x;
      bool covered = false;
      for (const Rect& c : covers) {
        covered = covered || (screen_x >= c.left && screen_x < c.right && screen_y >= c.top &&
                              screen_y < c.bottom);
      }
      if (covered) continue;
      const bool in_hint =
          hint && x >= hint->left && x < hint->right && y >= hint->top && y < hint->bottom;
      const std::uint32_t want = in_hint ? ReadPixel(pixels, x, y) : ReadPixel(expected, x, y);
      const std::uint32_t got = ReadPixel(shown, x, y);
      if (got == want) continue;
      if (mismatches++ == 0) {
        first << "(" << x << ", " << y << ") shows 0x" << std::hex << got << " instead of 0x"
              << want << std::dec;
      }
    }
  }
  if (mismatches == 0) return std::nullopt;
  return std::to_string(mismatches) + " pixels differ, first " + first.str();
}

struct PresentCase {
  const char* name;
  std::uint32_t end_ms;
  std::function<void(MemoryBackend&)> script;
  // At a scale above 1 the screen must show each frame enlarged by whole
  // pixels, on a screen the window fits.
  int scale = 1;
};

constexpr Size kLargeScreen{3840, 2160};

class ScreenShowsEveryFrame : public ProgramTest,
                              public ::testing::WithParamInterface<PresentCase> {};

TEST_P(ScreenShowsEveryFrame, AsAWholeRedrawWouldDrawIt) {
  const PresentCase& c = GetParam();
  const PixelScale scale(c.scale);
  MemoryBackend backend(c.scale == 1 ? Size{1024, 768} : kLargeScreen);
  backend.pixel_scale = scale;
  c.script(backend);
  backend.SetEndOfTime(c.end_ms);
  WholeFrame whole(backend.DesktopFormat());
  Surface enlarged(scale.ToScreen(kMainWidth), scale.ToScreen(kMainHeight),
                   backend.DesktopFormat());
  int compared = 0;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    if (Fenetre->DXDraw == nullptr) return;  // the very last frame of the leave sequence
    const Surface* frame = whole.AfterFrame();
    if (frame == nullptr) return;
    ++compared;
    if (c.scale > 1) {
      EnlargeInto(enlarged.View(), enlarged.View().Whole(), frame->View(), Point{}, scale);
      frame = &enlarged;
    }
    const std::optional<std::string> mismatch = ScreenMismatch(backend, *frame);
    ASSERT_FALSE(mismatch.has_value()) << "frame at " << now_ms << " ms: " << *mismatch;
  });
  Run(backend);
  EXPECT_GT(compared, 10);
}

void Keys(MemoryBackend& backend, std::uint32_t from_ms, std::uint16_t key, int presses,
          std::uint32_t every_ms) {
  for (int i = 0; i < presses; ++i) {
    backend.At(from_ms + static_cast<std::uint32_t>(i) * every_ms, Action::kKeyDown, key);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ScreenShowsEveryFrame,
    ::testing::Values(
        // The letters turn and jitter, the resting letter stays.
        PresentCase{"Frames", 4000, [](MemoryBackend&) {}},
        // The resting letter moves a little now and then, both ways.
        PresentCase{"Arrows", 4000,
                    [](MemoryBackend& b) {
                      Keys(b, kFirstKeyMs, vk::kLeft, 3, 40);
                      Keys(b, 2050, vk::kRight, 5, 10);
                      Keys(b, 3050, vk::kLeft, 1, 10);
                    }},
        // It goes out over the left edge, wholly, and comes back over it.
        PresentCase{"LetterLeavesTheWindow", 6000,
                    [](MemoryBackend& b) {
                      Keys(b, kFirstKeyMs, vk::kRight, 200, 10);
                      Keys(b, 3550, vk::kLeft, 220, 10);
                    }},
        // The screen forgets parts of the window, or all of it, between frames.
        PresentCase{"Exposes", 3000,
                    [](MemoryBackend& b) {
                      b.ExposeAt(kFirstKeyMs, kMain, Rect{100, 300, 400, 500});
                      b.ExposeAt(1550, kMain, Rect{0, 0, 800, 600});
                      b.ExposeAt(2050, kMain, Rect{700, 0, 900, 20});
                    }},
        // The window's pixels are taken away, and given back black.
        PresentCase{"LostPixels", 3000,
                    [](MemoryBackend& b) {
                      b.At(kFirstKeyMs, Action::kLosePixels);
                      b.At(2050, Action::kLosePixels);
                    }},
        // The hint shows at 2 s and goes at 7 s, where the letters move below it.
        PresentCase{"Hint", kHintFirstTickMs + kHintShownMs + 600, [](MemoryBackend&) {}},
        // A help window stands over the main window for five seconds while
        // the turned letters reach up under it; the main window goes on
        // drawing below it and shows again where it was.
        PresentCase{"HelpWindowOverTheMainWindow", kLettersReachUpMs + kHelpShownMs + 800,
                    [](MemoryBackend& b) { b.At(kLettersReachUpMs, Action::kKeyDown, vk::kF1); }},
        // Escape: the letter slides out and the word fades to the end.
        PresentCase{"Leaving", 60000,
                    [](MemoryBackend& b) { b.At(kFirstKeyMs, Action::kKeyUp, vk::kEscape); }},
        // At scale 2: each frame pixel a 2 x 2 square, whatever moves, is
        // exposed (at odd screen pixels too), lost, or covered by the hint
        // and a help window.
        PresentCase{"ArrowsAtScale2", 4000,
                    [](MemoryBackend& b) {
                      Keys(b, kFirstKeyMs, vk::kLeft, 3, 40);
                      Keys(b, 2050, vk::kRight, 5, 10);
                    },
                    2},
        PresentCase{"ExposesAtScale2", 3000,
                    [](MemoryBackend& b) {
                      b.ExposeAt(kFirstKeyMs, kMain, Rect{101, 301, 803, 999});
                      b.ExposeAt(1550, kMain, Rect{0, 0, 1600, 1200});
                      b.At(2050, Action::kLosePixels);
                    },
                    2},
        PresentCase{"HintAtScale2", kHintFirstTickMs + kHintShownMs + 600, [](MemoryBackend&) {},
                    2},
        PresentCase{"HelpWindowAtScale2", kLettersReachUpMs + kHelpShownMs + 800,
                    [](MemoryBackend& b) { b.At(kLettersReachUpMs, Action::kKeyDown, vk::kF1); },
                    2},
        PresentCase{"FramesAtScale3", 3000, [](MemoryBackend&) {}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames that change little send little: after the first, no frame of the
// steady animation sends a quarter of the window.
TEST_F(ScreenShowsEveryFrame, SteadyFramesSendOnlyWhatChanged) {
  MemoryBackend backend;
  backend.SetEndOfTime(4000);
  std::vector<std::int64_t> sent;
  std::int64_t before = 0;
  OnEachFrame(backend, [&](std::uint32_t) {
    const std::int64_t now = backend.Find(kMain)->flushed_bytes;
    sent.push_back(now - before);
    before = now;
  });
  Run(backend);
  const std::int64_t window_bytes = std::int64_t{kMainWidth} * kMainHeight * 4;
  ASSERT_GT(sent.size(), 30u);
  EXPECT_GE(sent.front(), window_bytes) << "the first frame sends the whole window";
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_LT(sent[i], window_bytes / 4) << "frame " << i;
  }
}

}  // namespace
}  // namespace abc::shell::test
