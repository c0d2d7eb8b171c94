// The frame and the leave sequence, checked against values worked out by hand:
// the random generator, the order of the frame's random draws, the sizes the
// letters are drawn at, the opacity pulse, the angle's wrap, the slide and the
// fade with their end, frames without a back surface, and late clock ticks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/draw_surface.h"
#include "platform/draw/dx_form.h"
#include "platform/draw/frame_clock.h"
#include "platform/forms/application.h"
#include "platform/forms/form_description.h"
#include "platform/forms/stored_forms.h"
#include "platform/memory/memory_backend.h"
#include "scene/frame.h"
#include "scene/picture_list.h"
#include "scene/random.h"
#include "shell/FenetreForm.h"
#include "shell/program.h"

namespace abc::scene {
namespace {

// Item indices and sizes of the stored letter pictures.
constexpr std::int32_t kItemA = 0;
constexpr std::int32_t kItemB = 1;
constexpr std::int32_t kItemC = 2;
constexpr Size kStoredA{123, 143};
constexpr Size kStoredB{141, 214};
constexpr Size kStoredC{114, 144};

// The sizes the frame draws them at: "a" at 0.625, "c" and "b" at 1.25, each
// rounded to nearest with halves to even (142.5 gives 142, 267.5 gives 268).
constexpr Size kAnchorDrawn{77, 89};
constexpr Size kCDrawn{142, 180};
constexpr Size kBDrawn{176, 268};
constexpr std::int32_t kAnchorTop = 375;

constexpr std::int32_t kFadeFloor = -20;
constexpr std::int32_t kSlideStep = 10;

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// ------------------------------------------------------------------ generator

// Each draw replaces the seed by seed * 134775813 + 1 (mod 2^32) and gives
// (seed * n) >> 32; the values below were worked out by hand from that rule.
struct DrawStep {
  std::int32_t n;
  std::uint32_t seed_after;
  std::int32_t value;
};
struct SeedSequence {
  const char* name;
  std::uint32_t seed;
  std::vector<DrawStep> steps;
};

void PrintTo(const SeedSequence& c, std::ostream* os) {
  *os << c.name;
}

class RandomSequence : public ::testing::TestWithParam<SeedSequence> {};

TEST_P(RandomSequence, KnownSeedGivesTheSequenceWorkedOutByHand) {
  const SeedSequence& c = GetParam();
  RandomGenerator random;
  random.Seed(c.seed);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const DrawStep& step = c.steps[i];
    EXPECT_EQ(random.Random(step.n), step.value) << "draw " << i << " of Random(" << step.n << ")";
    EXPECT_EQ(random.SeedValue(), step.seed_after) << "seed after draw " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, RandomSequence,
    ::testing::Values(
        SeedSequence{"Seed1234",
                     1234,
                     {{3, 3104595995u, 2},
                      {3, 3617836168u, 2},
                      {15, 1340677801u, 4},
                      {50, 10796366u, 0},
                      {50, 1329851015u, 15},
                      {15, 494481572u, 1}}},
        SeedSequence{"SeedZero", 0, {{3, 1u, 0}, {15, 134775814u, 0}, {50, 3698175007u, 43}}},
        // The multiplication wraps: (2^32 - 1) * 134775813 + 1 is 4160191484 mod 2^32.
        SeedSequence{"SeedAllOnes",
                     0xFFFFFFFFu,
                     {{3, 4160191484u, 2}, {15, 866343917u, 3}, {50, 2231304098u, 25}}},
        // The draw that places the resting letter: Random(800 - 123 div 2).
        SeedSequence{"SeedTopBit", 0x80000000u, {{739, 2147483649u, 369}, {50, 2282259462u, 26}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A second, independent reading of the same rule, in 64-bit arithmetic, for
// the tests below that need many draws. The sequences above pin it down.
class HandDraws {
 public:
  explicit HandDraws(std::uint32_t seed) : seed_(seed) {}
  std::int32_t Next(std::int32_t n) {
    constexpr std::uint64_t kModulus = std::uint64_t{1} << 32;
    seed_ = (seed_ * 134775813u + 1u) % kModulus;
    return static_cast<std::int32_t>(seed_ * static_cast<std::uint64_t>(n) / kModulus);
  }
  std::uint32_t Seed() const { return static_cast<std::uint32_t>(seed_); }

 private:
  std::uint64_t seed_;
};

// --------------------------------------------------------------- the fixture

// The main window's drawing surface and picture list on a form of their own,
// so that DrawScene can be run frame by frame on any back surface.
class SceneFrame : public ::testing::Test {
 protected:
  SceneFrame() {
    const ObjectDescription& d = StoredFormDescription("Fenetre");
    form_ = std::make_unique<TDXForm>(application_, "Fenetre");
    dxdraw_ = std::make_unique<TDXDraw>(*form_, *d.Child("DXDraw"));
    images_ = std::make_unique<TDXImageList>(
        *d.Child("ImageList"), dxdraw_.get(),
        [](const std::exception& error) { ADD_FAILURE() << "picture error: " << error.what(); });
  }

  // Replaces the three letters' pictures by plain ones of their stored sizes:
  // `colours[i]` for letter item i. A letter given its own transparent colour
  // draws nothing at all, so each letter can be looked at on its own.
  void UsePlainPictures(const std::array<std::uint32_t, 3>& colours) {
    for (std::int32_t i = kItemA; i <= kItemC; ++i) {
      TPictureCollectionItem& item = images_->Items(i);
      TDIB plain;
      plain.width = item.Width();
      plain.height = item.Height();
      plain.bits_per_pixel = 24;
      plain.pixels.assign(static_cast<std::size_t>(plain.width) * plain.height,
                          colours[static_cast<std::size_t>(i)]);
      item.Picture = std::move(plain);
    }
  }

  // Makes the picture surfaces, as the main window's creation handler does.
  void Prepare() { dxdraw_->Initialize(); }

  void Frame(const SurfaceView& back) { DrawScene(state_, *images_, back, random_); }

  // Runs frames until the leave sequence is complete, at most `limit` of
  // them; gives the number run, or limit + 1 when it never completed.
  int FramesUntilComplete(const SurfaceView& back, int limit) {
    for (int frame = 1; frame <= limit; ++frame) {
      Frame(back);
      if (LeaveComplete(state_, *images_)) return frame;
    }
    return limit + 1;
  }

  MemoryBackend backend_;
  TApplication application_{backend_, "/usr/bin/abc"};
  std::unique_ptr<TDXForm> form_;
  std::unique_ptr<TDXDraw> dxdraw_;
  std::unique_ptr<TDXImageList> images_;
  SceneState state_;
  RandomGenerator random_;
  Surface back_{800, 600, kXrgb8888};
};

TEST_F(SceneFrame, StoredPicturesHaveTheSizesTheDrawSizesComeFrom) {
  const std::pair<std::int32_t, Size> items[] = {
      {kItemA, kStoredA}, {kItemB, kStoredB}, {kItemC, kStoredC}};
  for (const auto& [index, size] : items) {
    EXPECT_EQ(images_->Items(index).Width(), size.width) << "item " << index;
    EXPECT_EQ(images_->Items(index).Height(), size.height) << "item " << index;
  }
}

// ------------------------------------------------- the order of random draws

// At these angles the pen's swing is exact: sine 0 (a residue that rounds to
// 0 pixels), cosine 1 or -1. The pulse is trunc(cos * 126 + 122 + r).
struct Swing {
  std::int32_t frame_count;
  std::int32_t step_x[3];  // rounded sin * Width for "c", "b", "b"
  std::int32_t step_y[3];  // rounded cos * Height
  std::int32_t pulse_base;
};
constexpr Swing kAngleZero{0, {0, 0, 0}, {144, 214, 214}, 248};
constexpr Swing kAngleHalf{128, {0, 0, 0}, {-144, -214, -214}, -4};

struct OrderCase {
  const char* name;
  std::uint32_t seed;
  Swing swing;
  bool leaving;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameDrawOrder : public SceneFrame, public ::testing::WithParamInterface<OrderCase> {};

// Draws in a frame: Random(3) for the pen's x, Random(3) for its y, then for
// each swirl letter Random(15) for its opacity (only while not leaving),
// Random(50) for the pen's x step and Random(50) for its y step. Any other
// order moves the pen elsewhere or leaves another opacity.
TEST_P(FrameDrawOrder, FrameDrawsInTheFixedOrder) {
  const OrderCase& c = GetParam();
  Prepare();
  constexpr std::int32_t kLeaveStartAlpha = 100;
  state_.FrameCount = c.swing.frame_count;
  state_.Leaving = c.leaving;
  state_.SwirlAlpha = kLeaveStartAlpha;
  random_.Seed(c.seed);
  Frame(back_.View());

  HandDraws hand(c.seed);
  std::int32_t pen_x = 201 - hand.Next(3);
  std::int32_t pen_y = 376 - hand.Next(3);
  std::int32_t alpha = kLeaveStartAlpha;
  for (int letter = 0; letter < 3; ++letter) {
    alpha = c.leaving ? alpha - 1 : c.swing.pulse_base + hand.Next(15);
    pen_x += c.swing.step_x[letter] + hand.Next(50);
    pen_y += c.swing.step_y[letter] + hand.Next(50);
  }
  EXPECT_EQ(state_.PenX, pen_x);
  EXPECT_EQ(state_.PenY, pen_y);
  EXPECT_EQ(state_.SwirlAlpha, alpha);
  EXPECT_EQ(random_.SeedValue(), hand.Seed()) << (c.leaving ? "8" : "11") << " draws a frame";
  EXPECT_EQ(state_.FrameCount, c.swing.frame_count + (c.leaving ? 0 : 1));
  EXPECT_EQ(state_.LetterIndex, kItemB);
  EXPECT_EQ(state_.CurrentWord, "cbb");
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameDrawOrder,
    ::testing::Values(OrderCase{"Seed1234AngleZero", 1234, kAngleZero, false},
                      OrderCase{"Seed1234AngleHalf", 1234, kAngleHalf, false},
                      OrderCase{"Seed77AngleZero", 77, kAngleZero, false},
                      OrderCase{"SeedAllOnesAngleHalf", 0xFFFFFFFFu, kAngleHalf, false},
                      OrderCase{"Seed1234Leaving", 1234, kAngleZero, true},
                      OrderCase{"Seed99LeavingAngleHalf", 99, kAngleHalf, true}),
    [](const auto& info) { return std::string(info.param.name); });

// -------------------------------------------------------------- the pulse

struct PulseCase {
  std::int32_t frame_count;
  std::int32_t lowest;
  std::int32_t highest;
};

void PrintTo(const PulseCase& c, std::ostream* os) {
  *os << "FrameCount " << c.frame_count;
}

class SwirlPulse : public SceneFrame, public ::testing::WithParamInterface<PulseCase> {};

// The opacity is trunc(cos * 126 + 127 - 5 + r) with r = Random(15): 248 to
// 262 at angle 0 and -4 to 10 at angle 128. Over many seeds every one of the
// fifteen values turns up, and nothing outside them.
TEST_P(SwirlPulse, OpacityCoversItsFifteenValues) {
  const PulseCase& c = GetParam();
  Prepare();
  constexpr std::uint32_t kSeeds = 600;
  std::set<std::int32_t> seen;
  for (std::uint32_t seed = 0; seed < kSeeds; ++seed) {
    state_ = SceneState{};
    state_.FrameCount = c.frame_count;
    random_.Seed(seed);
    Frame(SurfaceView{});
    seen.insert(state_.SwirlAlpha);
  }
  std::set<std::int32_t> expected;
  for (std::int32_t v = c.lowest; v <= c.highest; ++v) expected.insert(v);
  EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Angles, SwirlPulse,
                         ::testing::Values(PulseCase{0, 248, 262}, PulseCase{128, -4, 10},
                                           PulseCase{256, 248, 262}, PulseCase{-128, -4, 10}),
                         [](const auto& info) {
                           const std::int32_t f = info.param.frame_count;
                           return (f < 0 ? "Minus" : "") + std::to_string(f < 0 ? -f : f);
                         });

// ------------------------------------------------------ the angle's low 8 bits

struct WrapCase {
  std::int32_t frame_count;
  std::int32_t same_as;
};

void PrintTo(const WrapCase& c, std::ostream* os) {
  *os << "FrameCount " << c.frame_count << " as " << c.same_as;
}

class AngleWrap : public SceneFrame, public ::testing::WithParamInterface<WrapCase> {};

// Only the low 8 bits of FrameCount count: a frame at 256 (or -1, or the
// last 32-bit value) draws exactly what a frame at 0 (or 255) draws, with the
// same pulse and the same swing of the pen.
TEST_P(AngleWrap, SameLowBitsGiveTheSameFrame) {
  const WrapCase& c = GetParam();
  Prepare();
  constexpr std::uint32_t kSeed = 4242;
  constexpr std::int32_t kHomeX = 520;
  auto run = [&](std::int32_t frame_count, Surface& back) {
    state_ = SceneState{};
    state_.HomeX = kHomeX;
    state_.FrameCount = frame_count;
    random_.Seed(kSeed);
    Frame(back.View());
    return state_;
  };
  Surface wrapped(800, 600, kXrgb8888);
  Surface plain(800, 600, kXrgb8888);
  const SceneState a = run(c.frame_count, wrapped);
  const SceneState b = run(c.same_as, plain);
  EXPECT_EQ(a.PenX, b.PenX);
  EXPECT_EQ(a.PenY, b.PenY);
  EXPECT_EQ(a.SwirlAlpha, b.SwirlAlpha);
  EXPECT_EQ(static_cast<std::uint32_t>(a.FrameCount),
            static_cast<std::uint32_t>(c.frame_count) + 1u)
      << "the counter wraps around at the 32-bit limit";
  int differing = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      differing += ReadPixel(wrapped.View(), x, y) != ReadPixel(plain.View(), x, y);
    }
  }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Angles, AngleWrap,
                         ::testing::Values(WrapCase{256, 0}, WrapCase{-1, 255},
                                           WrapCase{37 + 3 * 256, 37}, WrapCase{100 - 5 * 256, 100},
                                           WrapCase{std::numeric_limits<std::int32_t>::max(), 255}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// ------------------------------------------------------ sizes and opacities

// At angle 0 a turned draw is an axis-aligned scaled one, so with plain
// pictures every letter covers exactly its drawn rectangle. The surface is
// tall enough to hold the whole word, whose last "b" lies below row 600.
class DrawnRectangles : public SceneFrame {
 protected:
  static constexpr int kTallWidth = 800;
  static constexpr int kTallHeight = 1200;
  static constexpr std::uint32_t kInk = 0x00C000;  // neither black nor white
  static constexpr std::int32_t kHomeX = 300;
  static constexpr std::uint32_t kSeed = 1234;

  // Where the frame at angle 0 puts the three swirl letters' top-left corners.
  struct Pens {
    Point c, b1, b2;
  };
  static Pens PensAtAngleZero(std::uint32_t seed, bool leaving) {
    HandDraws hand(seed);
    Pens p;
    p.c = Point{201 - hand.Next(3), 0};
    p.c.y = 376 - hand.Next(3);
    if (!leaving) hand.Next(15);
    p.b1.x = p.c.x + hand.Next(50);
    p.b1.y = p.c.y + kStoredC.height + hand.Next(50);
    if (!leaving) hand.Next(15);
    p.b2.x = p.b1.x + hand.Next(50);
    p.b2.y = p.b1.y + kStoredB.height + hand.Next(50);
    return p;
  }
};

struct RectanglesCase {
  const char* name;
  std::int32_t visible_item;
};

void PrintTo(const RectanglesCase& c, std::ostream* os) {
  *os << c.name;
}

class DrawSizes : public DrawnRectangles, public ::testing::WithParamInterface<RectanglesCase> {};

TEST_P(DrawSizes, EachLetterCoversExactlyItsScaledRectangle) {
  const RectanglesCase& c = GetParam();
  // The other letters get their own transparent colour and draw nothing.
  std::array<std::uint32_t, 3> colours = {kBlack, kWhite, kBlack};
  colours[static_cast<std::size_t>(c.visible_item)] = kInk;
  UsePlainPictures(colours);
  Prepare();
  Surface tall(kTallWidth, kTallHeight, kXrgb8888);
  state_.HomeX = kHomeX;
  random_.Seed(kSeed);
  Frame(tall.View());

  const Pens pens = PensAtAngleZero(kSeed, false);
  std::vector<Rect> expected;
  if (c.visible_item == kItemA) {
    expected.push_back(Rect::FromSize(kHomeX, kAnchorTop, kAnchorDrawn.width, kAnchorDrawn.height));
  } else if (c.visible_item == kItemC) {
    expected.push_back(Rect::FromSize(pens.c.x, pens.c.y, kCDrawn.width, kCDrawn.height));
  } else {
    expected.push_back(Rect::FromSize(pens.b1.x, pens.b1.y, kBDrawn.width, kBDrawn.height));
    expected.push_back(Rect::FromSize(pens.b2.x, pens.b2.y, kBDrawn.width, kBDrawn.height));
  }
  int wrong = 0;
  for (int y = 0; y < kTallHeight; ++y) {
    for (int x = 0; x < kTallWidth; ++x) {
      bool inside = false;
      for (const Rect& r : expected) {
        inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      }
      const bool inked = ReadPixel(tall.View(), x, y) != kBlack;
      if (inside != inked && ++wrong <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << ") " << (inked ? "inked" : "blank");
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Letters, DrawSizes,
                         ::testing::Values(RectanglesCase{"AnchorA77x89", kItemA},
                                           RectanglesCase{"SwirlC142x180", kItemC},
                                           RectanglesCase{"SwirlB176x268", kItemB}),
                         [](const auto& info) { return std::string(info.param.name); });

// While leaving, each swirl letter lowers the opacity by one before it is
// drawn, so one frame draws "c", "b", "b" at 99, 98 and 97 from 100. On black
// a plain letter of grey 240 blends to (240 * alpha) >> 8 in every channel.
TEST_F(DrawnRectangles, LeavingLettersAreDrawnWithSuccessiveOpacities) {
  constexpr std::uint32_t kGrey = 0xF0F0F0;
  constexpr std::int32_t kGreyLevel = 0xF0;
  UsePlainPictures({kBlack, kGrey, kGrey});
  Prepare();
  Surface tall(kTallWidth, kTallHeight, kXrgb8888);
  state_.FrameCount = 0;
  state_.Leaving = true;
  state_.SwirlAlpha = 100;
  random_.Seed(kSeed);
  Frame(tall.View());

  // Corners no other letter covers: the top-left of "c", the top-right of
  // the first "b" (right of "c", above the second "b") and the bottom-right
  // of the second "b".
  const Pens pens = PensAtAngleZero(kSeed, true);
  const struct {
    Point at;
    std::int32_t alpha;
  } samples[] = {{pens.c, 99},
                 {Point{pens.b1.x + kBDrawn.width - 1, pens.b1.y}, 98},
                 {Point{pens.b2.x + kBDrawn.width - 1, pens.b2.y + kBDrawn.height - 1}, 97}};
  for (const auto& s : samples) {
    const std::uint32_t level = static_cast<std::uint32_t>(kGreyLevel * s.alpha) >> 8;
    EXPECT_EQ(ReadPixel(tall.View(), s.at.x, s.at.y), level * 0x010101u) << "alpha " << s.alpha;
  }
  EXPECT_EQ(state_.SwirlAlpha, 97);
}

// ------------------------------------------------------- the leave sequence

struct SlideCase {
  std::int32_t home_x;
  int frames;  // frames in which the letter moves
  std::int32_t final_x;
};

void PrintTo(const SlideCase& c, std::ostream* os) {
  *os << "HomeX " << c.home_x;
}

class LeaveSlide : public SceneFrame, public ::testing::WithParamInterface<SlideCase> {};

// The letter moves 10 pixels a frame while -123 < AnchorX, so it stops at
// the first value <= -123: ceil((HomeX + 123) / 10) frames.
TEST_P(LeaveSlide, LetterSlidesTenAFrameUntilWhollyOff) {
  const SlideCase& c = GetParam();
  Prepare();
  random_.Seed(1);
  state_.HomeX = c.home_x;
  Frame(back_.View());
  ASSERT_EQ(state_.AnchorX, c.home_x);
  state_.Leaving = true;
  // Arrow keys still move HomeX, which no longer moves the letter.
  state_.HomeX = c.home_x + 400;

  constexpr int kFrames = 150;
  int moving_frames = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    const std::int32_t before = state_.AnchorX;
    Frame(back_.View());
    if (state_.AnchorX == before) continue;
    EXPECT_EQ(state_.AnchorX, before - kSlideStep) << "frame " << frame;
    EXPECT_EQ(moving_frames, frame) << "the letter moved again after stopping";
    ++moving_frames;
  }
  EXPECT_EQ(moving_frames, c.frames);
  EXPECT_EQ(state_.AnchorX, c.final_x);
}

INSTANTIATE_TEST_SUITE_P(Homes, LeaveSlide,
                         ::testing::Values(SlideCase{0, 13, -130}, SlideCase{738, 87, -132},
                                           SlideCase{7, 13, -123}, SlideCase{-122, 1, -132},
                                           SlideCase{-123, 0, -123}, SlideCase{-500, 0, -500}),
                         [](const auto& info) {
                           const std::int32_t h = info.param.home_x;
                           return (h < 0 ? "Minus" : "") + std::to_string(h < 0 ? -h : h);
                         });

struct FadeCase {
  std::int32_t start;
  int frames;  // frames until the floor: ceil((start + 20) / 3)
};

void PrintTo(const FadeCase& c, std::ostream* os) {
  *os << "SwirlAlpha " << c.start;
}

class LeaveFade : public SceneFrame, public ::testing::WithParamInterface<FadeCase> {};

// Three steps of one a frame, none below -20: the floor is reached exactly
// and kept.
TEST_P(LeaveFade, OpacityFallsThreeAFrameAndStopsAtExactlyMinusTwenty) {
  const FadeCase& c = GetParam();
  Prepare();
  random_.Seed(2);
  state_.Leaving = true;
  state_.SwirlAlpha = c.start;
  constexpr int kFrames = 120;
  int frames_to_floor = c.start == kFadeFloor ? 0 : -1;
  for (int frame = 1; frame <= kFrames; ++frame) {
    const std::int32_t before = state_.SwirlAlpha;
    Frame(back_.View());
    const std::int32_t expected = before - 3 < kFadeFloor ? kFadeFloor : before - 3;
    ASSERT_EQ(state_.SwirlAlpha, expected) << "frame " << frame;
    if (frames_to_floor < 0 && state_.SwirlAlpha == kFadeFloor) frames_to_floor = frame;
  }
  EXPECT_EQ(frames_to_floor, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Starts, LeaveFade,
                         ::testing::Values(FadeCase{262, 94}, FadeCase{248, 90}, FadeCase{100, 40},
                                           FadeCase{0, 7}, FadeCase{-4, 6}, FadeCase{-17, 1},
                                           FadeCase{-18, 1}, FadeCase{-19, 1}, FadeCase{-20, 0}),
                         [](const auto& info) {
                           const std::int32_t a = info.param.start;
                           return (a < 0 ? "Minus" : "") + std::to_string(a < 0 ? -a : a);
                         });

struct BothHalvesCase {
  const char* name;
  std::int32_t home_x;
  std::int32_t start_alpha;
  int complete_frame;
};

void PrintTo(const BothHalvesCase& c, std::ostream* os) {
  *os << c.name;
}

class LeaveBothHalves : public SceneFrame, public ::testing::WithParamInterface<BothHalvesCase> {};

// The sequence is complete in the first frame in which both halves are; the
// half that finishes first holds its end until then.
TEST_P(LeaveBothHalves, CompleteOnlyWhenSlideAndFadeAreBothDone) {
  const BothHalvesCase& c = GetParam();
  Prepare();
  random_.Seed(3);
  state_.HomeX = c.home_x;
  Frame(back_.View());
  state_.Leaving = true;
  state_.SwirlAlpha = c.start_alpha;
  constexpr int kLimit = 200;
  EXPECT_EQ(FramesUntilComplete(back_.View(), kLimit), c.complete_frame);
  EXPECT_LE(state_.AnchorX, -kStoredA.width);
  EXPECT_EQ(state_.SwirlAlpha, kFadeFloor);
}

INSTANTIATE_TEST_SUITE_P(Sequences, LeaveBothHalves,
                         ::testing::Values(BothHalvesCase{"FadeFirstSlideFrom738", 738, 0, 87},
                                           BothHalvesCase{"SlideFirstFadeFrom262", 0, 262, 94},
                                           BothHalvesCase{"BothInTheSameFrame", 0, 19, 13},
                                           BothHalvesCase{"AlreadyOffAndFaded", -200, kFadeFloor,
                                                          1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CompleteCase {
  std::int32_t anchor_x;
  std::int32_t swirl_alpha;
  bool complete;
};

void PrintTo(const CompleteCase& c, std::ostream* os) {
  *os << "AnchorX " << c.anchor_x << ", SwirlAlpha " << c.swirl_alpha;
}

class LeaveEnd : public SceneFrame, public ::testing::WithParamInterface<CompleteCase> {};

TEST_P(LeaveEnd, NeedsTheLetterWhollyOffAndTheOpacityAtItsFloor) {
  const CompleteCase& c = GetParam();
  state_.AnchorX = c.anchor_x;
  state_.SwirlAlpha = c.swirl_alpha;
  EXPECT_EQ(LeaveComplete(state_, *images_), c.complete);
}

INSTANTIATE_TEST_SUITE_P(States, LeaveEnd,
                         ::testing::Values(CompleteCase{-123, -20, true},
                                           CompleteCase{-132, -20, true},
                                           CompleteCase{-122, -20, false},
                                           CompleteCase{-123, -19, false},
                                           CompleteCase{-130, 0, false},
                                           CompleteCase{0, -20, false}, CompleteCase{0, 0, false}));

// While leaving, the angle, the pulse and the pen's swing stay put, but the
// jitter goes on: eight draws a frame move the pen at random.
TEST_F(SceneFrame, FrameCountFrozenWhileLeavingButTheJitterGoesOn) {
  Prepare();
  constexpr std::int32_t kFrozenAt = 77;
  constexpr std::uint32_t kSeed = 5;
  constexpr int kFrames = 20;
  constexpr int kDrawsWhileLeaving = 8;
  state_.FrameCount = kFrozenAt;
  state_.Leaving = true;
  state_.SwirlAlpha = 200;
  random_.Seed(kSeed);
  HandDraws hand(kSeed);
  std::set<std::pair<std::int32_t, std::int32_t>> pens;
  for (int frame = 0; frame < kFrames; ++frame) {
    Frame(back_.View());
    for (int i = 0; i < kDrawsWhileLeaving; ++i) hand.Next(1);
    EXPECT_EQ(state_.FrameCount, kFrozenAt);
    EXPECT_EQ(random_.SeedValue(), hand.Seed()) << "frame " << frame;
    pens.insert({state_.PenX, state_.PenY});
  }
  EXPECT_GT(pens.size(), 1u);
}

// Without a back surface nothing is drawn, yet the state and the random
// draws advance exactly as in a drawn frame, through a leave sequence.
TEST_F(SceneFrame, FrameWithoutBackSurfaceAdvancesLikeADrawnOne) {
  Prepare();
  constexpr std::uint32_t kSeed = 31337;
  constexpr int kRunningFrames = 5;
  constexpr int kLeavingFrames = 100;
  SceneState undrawn;
  RandomGenerator undrawn_random;
  undrawn_random.Seed(kSeed);
  random_.Seed(kSeed);
  state_.HomeX = undrawn.HomeX = 250;
  for (int frame = 0; frame < kRunningFrames + kLeavingFrames; ++frame) {
    if (frame == kRunningFrames) state_.Leaving = undrawn.Leaving = true;
    Frame(back_.View());
    DrawScene(undrawn, *images_, SurfaceView{}, undrawn_random);
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_EQ(undrawn_random.SeedValue(), random_.SeedValue());
    ASSERT_EQ(undrawn.FrameCount, state_.FrameCount);
    ASSERT_EQ(undrawn.SwirlAlpha, state_.SwirlAlpha);
    ASSERT_EQ(undrawn.AnchorX, state_.AnchorX);
    ASSERT_EQ(undrawn.PenX, state_.PenX);
    ASSERT_EQ(undrawn.PenY, state_.PenY);
    ASSERT_EQ(undrawn.LetterIndex, state_.LetterIndex);
    ASSERT_EQ(LeaveComplete(undrawn, *images_), LeaveComplete(state_, *images_));
  }
  EXPECT_TRUE(LeaveComplete(state_, *images_));
}

}  // namespace
}  // namespace abc::scene

namespace abc::shell {
namespace {

// A frame that ends after the next mark of the frame clock makes the next
// tick late: it comes with a LagCount above 1. The handler still draws one
// frame and advances FrameCount by exactly 1.
TEST(FrameHandler, LateTickAdvancesFrameCountByOne) {
  constexpr std::uint32_t kSlowFrameMs = 250;
  constexpr std::size_t kSlowFrame = 2;
  constexpr std::size_t kFrames = 5;
  MemoryBackend backend;
  Settings = RunSettings{};
  Settings.seed = 1234;
  std::vector<std::pair<std::uint32_t, std::int32_t>> frames;  // time, FrameCount
  Settings.on_frame = [&](const SurfaceView&) {
    frames.emplace_back(backend.NowMs(), Scene.FrameCount);
    if (frames.size() == kSlowFrame) {
      EXPECT_FALSE(backend.WaitForEvent(static_cast<std::int32_t>(kSlowFrameMs)));
    }
    if (frames.size() == kFrames) backend.SetEndOfTime(backend.NowMs());
  };
  RunProgram(backend, "/usr/bin/abc");
  Settings = RunSettings{};

  // The slow frame at 200 ends at 450, two and a half intervals on: the tick
  // at 450 is late by two intervals, the ones after it are on time again.
  const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {
      {100, 1}, {200, 2}, {450, 3}, {550, 4}, {650, 5}};
  EXPECT_EQ(frames, expected);
}

}  // namespace
}  // namespace abc::shell
