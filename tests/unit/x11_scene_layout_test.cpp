// Where the scene lies in a host's window: centred at 1:1 when it fits,
// shrunk and centred when it does not; the black around it in at most four
// rectangles that, with the scene, cover the window once; and the part of
// the shown picture that a lost area of the window needs again.
#include <gtest/gtest.h>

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
