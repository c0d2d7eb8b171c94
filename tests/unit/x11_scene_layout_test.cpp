// Where the scene lies in a host's window: centred at 1:1 when it fits,
// shrunk and centred when it does not; the black around it in at most four
// rectangles that, with the scene, cover the window once; and the part of
// the shown picture that a lost area of the window needs again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11/host/scene_layout.h"

namespace abc::x11 {
namespace {

constexpr Size kScene{800, 600};

struct LayoutCase {
  Size window;
  Rect place;
};

TEST(SceneLayout, CentredAtItsSizeOrShrunkToFit) {
  const LayoutCase cases[] = {
      {{1024, 768}, Rect::FromSize(112, 84, 800, 600)},
      {{800, 600}, Rect::FromSize(0, 0, 800, 600)},
      {{3840, 2160}, Rect::FromSize(1520, 780, 800, 600)},
      {{801, 601}, Rect::FromSize(0, 0, 800, 600)},     // the odd pixel right and below
      {{320, 200}, Rect::FromSize(27, 0, 266, 200)},    // a settings preview
      {{300, 800}, Rect::FromSize(0, 287, 300, 225)},   // a tall, narrow window
      {{799, 2000}, Rect::FromSize(0, 700, 799, 599)},  // one column short
      {{1, 1}, Rect::FromSize(0, 0, 1, 1)},
  };
  for (const LayoutCase& c : cases) {
    const SceneLayout layout = LayOutScene(kScene, c.window);
    EXPECT_EQ(layout.place, c.place) << c.window.width << "x" << c.window.height;
    EXPECT_EQ(layout.Scaled(), c.place.Width() != kScene.width) << c.window.width;
  }
}

// A host's window larger than the scene: filled smoothly by default (the
// largest size of the scene's proportions, 1.8 times on 1920 x 1080, 3.6 on
// 3840 x 2160), or in whole pixels of the largest factor up to the one asked
// for that fits; shrunk as ever when the window is smaller.
TEST(SceneLayout, FillsLargerWindowsSmoothlyOrInWholePixels) {
  struct Case {
    Size window;
    HostScaling scaling;
    Rect place;
    SceneShown shown;
    int whole;
  };
  const HostScaling smooth{HostScaling::kSmooth};
  const Case cases[] = {
      {{1920, 1080}, smooth, Rect::FromSize(240, 0, 1440, 1080), SceneShown::kSmooth, 1},
      {{3840, 2160}, smooth, Rect::FromSize(480, 0, 2880, 2160), SceneShown::kSmooth, 1},
      {{1024, 768}, smooth, Rect::FromSize(0, 0, 1024, 768), SceneShown::kSmooth, 1},
      {{2000, 1000}, smooth, Rect::FromSize(333, 0, 1333, 1000), SceneShown::kSmooth, 1},
      {{800, 900}, smooth, Rect::FromSize(0, 150, 800, 600), SceneShown::kActualSize, 1},
      {{320, 200}, smooth, Rect::FromSize(27, 0, 266, 200), SceneShown::kShrunk, 1},
      {{3840, 2160},
       HostScaling{2},
       Rect::FromSize(1120, 480, 1600, 1200),
       SceneShown::kWholePixels,
       2},
      {{3840, 2160},
       HostScaling{4},
       Rect::FromSize(720, 180, 2400, 1800),
       SceneShown::kWholePixels,
       3},
      {{1920, 1080},
       HostScaling{3},
       Rect::FromSize(560, 240, 800, 600),
       SceneShown::kActualSize,
       1},
      {{3840, 2160},
       HostScaling{1},
       Rect::FromSize(1520, 780, 800, 600),
       SceneShown::kActualSize,
       1},
      {{320, 200}, HostScaling{2}, Rect::FromSize(27, 0, 266, 200), SceneShown::kShrunk, 1},
  };
  for (const Case& c : cases) {
    const SceneLayout layout = LayOutScene(kScene, c.window, c.scaling);
    const std::string what = std::to_string(c.window.width) + "x" +
                             std::to_string(c.window.height) + " asking " +
                             std::to_string(c.scaling.whole_pixels_at_most);
    EXPECT_EQ(layout.place, c.place) << what;
    EXPECT_EQ(layout.shown, c.shown) << what;
    EXPECT_EQ(layout.whole.Factor(), c.whole) << what;
  }
}

// What an enlarged scene shows again when part of the scene changed: the
// squares of whole pixels exactly; for a smooth one every window pixel that
// blends a changed scene pixel (those whose sampling point lies within one
// scene pixel of it), cut to the place.
TEST(SceneLayout, EnlargedAreaHoldsEveryPixelAChangeReaches) {
  const SceneLayout whole = LayOutScene(kScene, {3840, 2160}, HostScaling{2});
  EXPECT_EQ(EnlargedArea(whole, Rect{10, 20, 30, 25}), (Rect{20, 40, 60, 50}));
  EXPECT_EQ(EnlargedArea(whole, Rect{790, 590, 900, 700}), (Rect{1580, 1180, 1600, 1200}));
  EXPECT_TRUE(EnlargedArea(whole, Rect{900, 0, 950, 10}).Empty());
  const Size windows[] = {{3840, 2160}, {1920, 1080}, {1000, 700}};
  const Rect changes[] = {Rect{10, 20, 30, 25}, Rect{0, 0, 1, 1}, Rect{799, 599, 800, 600},
                          Rect{400, 300, 401, 301}};
  for (const Size window : windows) {
    const SceneLayout smooth = LayOutScene(kScene, window, HostScaling{HostScaling::kSmooth});
    const double ratio_x = static_cast<double>(smooth.place.Width()) / kScene.width;
    const double ratio_y = static_cast<double>(smooth.place.Height()) / kScene.height;
    for (const Rect& change : changes) {
      const Rect area = EnlargedArea(smooth, change);
      // Every place pixel whose sample lies less than a scene pixel from
      // the change is inside.
      for (int y = 0; y < smooth.place.Height(); ++y) {
        const double sample_y = (y + 0.5) / ratio_y - 0.5;
        if (sample_y <= change.top - 1 || sample_y >= change.bottom) continue;
        for (int x = 0; x < smooth.place.Width(); ++x) {
          const double sample_x = (x + 0.5) / ratio_x - 0.5;
          if (sample_x <= change.left - 1 || sample_x >= change.right) continue;
          ASSERT_TRUE(x >= area.left && x < area.right && y >= area.top && y < area.bottom)
              << window.width << " change at " << change.left << "," << change.top << " misses "
              << x << "," << y;
        }
      }
      EXPECT_LE(area.Width(), static_cast<int>((change.Width() + 2) * ratio_x) + 2);
      EXPECT_TRUE(area.Intersect(Rect{0, 0, smooth.place.Width(), smooth.place.Height()}) == area);
    }
  }
}

// How many of `rects` hold (x, y).
int Covering(const std::vector<Rect>& rects, int x, int y) {
  int count = 0;
  for (const Rect& r : rects) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) ++count;
  }
  return count;
}

TEST(SceneLayout, TheBlackAroundAndTheSceneCoverTheAreaOnce) {
  const Size windows[] = {{1024, 768}, {320, 200}, {300, 800}, {800, 600}};
  for (const Size window : windows) {
    const SceneLayout layout = LayOutScene(kScene, window);
    const Rect areas[] = {Rect{0, 0, window.width, window.height}, Rect{5, 7, 140, 90},
                          Rect::FromSize(window.width / 2, window.height / 2, 40, 30)};
    for (const Rect& area : areas) {
      const ClipRects outside = OutsideScene(layout, area);
      EXPECT_LE(outside.Rects().size(), 4u);
      std::vector<Rect> all(outside.Rects().begin(), outside.Rects().end());
      all.push_back(layout.place.Intersect(area));
      for (int y = 0; y < window.height; y += 3) {
        for (int x = 0; x < window.width; x += 3) {
          const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
          ASSERT_EQ(Covering(all, x, y), inside ? 1 : 0)
              << window.width << "x" << window.height << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(SceneLayout, PictureAreaOfALostPartOfTheWindow) {
  const SceneLayout centred = LayOutScene(kScene, {1024, 768});
  EXPECT_EQ(PictureAreaIn(centred, Rect{0, 0, 1024, 768}), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(PictureAreaIn(centred, Rect{100, 80, 200, 90}), (Rect{0, 0, 88, 6}));
  EXPECT_TRUE(PictureAreaIn(centred, Rect{0, 0, 112, 768}).Empty());  // the black only
  const SceneLayout shrunk = LayOutScene(kScene, {320, 200});
  EXPECT_EQ(PictureAreaIn(shrunk, Rect{0, 0, 320, 200}), (Rect{0, 0, 266, 200}));
  EXPECT_EQ(PictureAreaIn(shrunk, Rect{30, 10, 40, 20}), (Rect{3, 10, 13, 20}));
}

}  // namespace
}  // namespace abc::x11
