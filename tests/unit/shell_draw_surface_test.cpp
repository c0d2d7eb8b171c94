// The drawing surface in the running program: every way its set-up can fail
// is reported once and then ends the program at the first frame tick, and
// lost window pixels are restored with the picture surfaces rebuilt.
#include <gtest/gtest.h>

#include <vector>

#include "scene/picture_list.h"
#include "shell_test_support.h"

namespace abc::shell::test {
namespace {

constexpr int kItems = 4;

struct FailureCase {
  const char* name;
  DrawDeviceStep step;
  const char* shown_message;
};

class InitializeFailure : public ProgramTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InitializeFailure, IsReportedOnceThenTheWindowShowsBlackAndTheFirstTickEndsTheProgram) {
  const FailureCase& c = GetParam();
  MemoryBackend backend;
  backend.failing_steps = {c.step};
  backend.SetEndOfTime(5000);
  std::vector<std::uint32_t> frames;
  bool window_black = false;
  Settings.on_frame = [&](const SurfaceView& window) {
    frames.push_back(backend.NowMs());
    window_black = AllPixels(window, Whole(window), [](std::uint32_t p) { return p == 0; });
  };
  const ProgramResult result = Run(backend);

  ASSERT_EQ(backend.ErrorBoxes().size(), 1u);
  EXPECT_EQ(backend.ErrorBoxes()[0].caption, "abc");
  EXPECT_EQ(backend.ErrorBoxes()[0].message, c.shown_message);
  EXPECT_EQ(backend.Find(kMain)->shown_count, 1);
  EXPECT_EQ(frames, std::vector<std::uint32_t>{kFrameIntervalMs});
  EXPECT_TRUE(window_black);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.end, ProgramEnd::kClosed);
  // The rest of the creation handler was skipped.
  EXPECT_EQ(Scene.HomeX, 0);
  EXPECT_FALSE(Scene.Leaving);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InitializeFailure,
    ::testing::Values(
        // The messages name the parts as the window system calls them; the
        // in-memory one gives them plain names.
        FailureCase{"LoadLibrary", DrawDeviceStep::kLoadLibrary, "display library not loaded."},
        FailureCase{"CreateDevice", DrawDeviceStep::kCreateDevice,
                    "display device cannot be initialized."},
        FailureCase{"CheckInterface", DrawDeviceStep::kCheckInterface,
                    "Necessary: a desktop of 15, 16, 24 or 32 bits per pixel in RGB."},
        FailureCase{"PrimarySurface", DrawDeviceStep::kPrimarySurface,
                    "Primary Surface cannot be made."},
        FailureCase{"Clipper", DrawDeviceStep::kClipper, "Clipper cannot be made."},
        FailureCase{"BackSurface", DrawDeviceStep::kBackSurface, "Surface cannot be made."}),
    [](const auto& info) { return std::string(info.param.name); });

using LostPixels = ProgramTest;

constexpr std::uint32_t kBeforeLossMs = 1000;
constexpr std::uint32_t kLossMs = 1050;
constexpr std::uint32_t kAfterLossMs = 1100;
// A value no picture surface holds (they are black and white only).
constexpr std::uint32_t kMarker = 0x123456;

TEST_F(LostPixels, PictureSurfacesAreRebuiltOnePerItemAndTheAnimationGoesOn) {
  MemoryBackend backend;
  backend.At(kLossMs, Action::kLosePixels);
  constexpr std::uint32_t kEndMs = 2000;
  backend.SetEndOfTime(kEndMs);
  std::vector<std::uint32_t> frames;
  std::vector<std::int32_t> frame_counts;
  bool marker_gone = false;
  bool one_surface_each = true;
  bool window_shows_frames = false;
  // Whether the window has its pixels at the last frame (exit processing
  // then hides it, which gives them back).
  bool pixels_kept = false;
  Settings.on_frame = [&](const SurfaceView& window) {
    const std::uint32_t now_ms = backend.NowMs();
    frames.push_back(now_ms);
    pixels_kept = !backend.Find(kMain)->pixels_lost;
    frame_counts.push_back(Scene.FrameCount);
    scene::TDXImageList& images = *Fenetre->ImageList;
    // Mark each picture surface just before the loss; a rebuilt surface is
    // made from the stored picture again and has lost the mark.
    for (int i = 0; i < kItems; ++i) {
      const scene::TPictureCollectionItem& item = images.Items(i);
      one_surface_each = one_surface_each && item.SurfaceCount() == 1 && item.PatternCount() == 1;
      const SurfaceView surface = item.PatternSurface(0)->View();
      if (now_ms == kBeforeLossMs) WritePixel(surface, 0, 0, kMarker);
      if (now_ms == kAfterLossMs) marker_gone = ReadPixel(surface, 0, 0) != kMarker;
    }
    if (now_ms == kAfterLossMs) {
      const SurfaceView back = Fenetre->DXDraw->Surface();
      const Rect top{0, 0, kMainWidth, 500};
      window_shows_frames = !window.Empty() && Snapshot(window, top) == Snapshot(back, top);
    }
  };
  const ProgramResult result = Run(backend);

  EXPECT_TRUE(marker_gone);
  EXPECT_TRUE(one_surface_each);
  EXPECT_TRUE(window_shows_frames);
  EXPECT_TRUE(pixels_kept);
  EXPECT_EQ(frames.back(), kEndMs - kFrameIntervalMs);
  for (std::size_t i = 0; i < frame_counts.size(); ++i) {
    EXPECT_EQ(frame_counts[i], static_cast<std::int32_t>(i + 1));
  }
  EXPECT_EQ(result.end, ProgramEnd::kSessionEnded);
  EXPECT_TRUE(backend.ErrorBoxes().empty());
}

TEST_F(LostPixels, RepeatedLossesStillLeaveOneSurfacePerItem) {
  MemoryBackend backend;
  for (std::uint32_t t = 250; t < 2000; t += 200) backend.At(t, Action::kLosePixels);
  backend.SetEndOfTime(2000);
  int frames = 0;
  OnEachFrame(backend, [&](std::uint32_t) {
    ++frames;
    for (int i = 0; i < kItems; ++i) EXPECT_EQ(Fenetre->ImageList->Items(i).SurfaceCount(), 1u);
  });
  EXPECT_EQ(Run(backend).end, ProgramEnd::kSessionEnded);
  EXPECT_EQ(frames, 19);
}

TEST_F(LostPixels, WhenTheRestoreFailsTheNextFrameEndsTheProgram) {
  MemoryBackend backend;
  backend.restore_fails = true;
  backend.At(kLossMs, Action::kLosePixels);
  backend.SetEndOfTime(5000);
  std::vector<std::uint32_t> frames;
  RecordFrameTimes(backend, frames);
  const ProgramResult result = Run(backend);

  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back(), kAfterLossMs) << "the undrawable frame still completes";
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.end, ProgramEnd::kClosed);
  EXPECT_TRUE(backend.ErrorBoxes().empty());
}

}  // namespace
}  // namespace abc::shell::test
