// The parts of a window that a burst of Expose events asks to show again are
// shown once, as their bounding rectangle, at the burst's last event; the
// next burst starts from nothing.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/x11/common/expose_burst.h"

namespace abc::x11 {
namespace {

XExposeEvent Part(int x, int y, int width, int height, int more_to_come) {
  XExposeEvent expose{};
  expose.type = Expose;
  expose.x = x;
  expose.y = y;
  expose.width = width;
  expose.height = height;
  expose.count = more_to_come;
  return expose;
}

struct BurstCase {
  const char* name;
  std::vector<XExposeEvent> events;
  // What each event gives: nothing until a burst's last.
  std::vector<std::optional<Rect>> shown;
};

TEST(ExposeBurst, ShowsEachBurstOnceAsItsBoundingRectangleAtItsLastEvent) {
  const BurstCase cases[] = {
      {"one part alone", {Part(10, 20, 30, 40, 0)}, {Rect::FromSize(10, 20, 30, 40)}},
      {"three parts",
       {Part(0, 0, 10, 10, 2), Part(50, 5, 10, 10, 1), Part(20, 40, 5, 5, 0)},
       {std::nullopt, std::nullopt, Rect::FromSize(0, 0, 60, 45)}},
      {"two bursts, the second without the first's parts",
       {Part(0, 0, 100, 100, 1), Part(100, 100, 10, 10, 0), Part(400, 300, 8, 6, 0)},
       {std::nullopt, Rect::FromSize(0, 0, 110, 110), Rect::FromSize(400, 300, 8, 6)}},
  };
  for (const BurstCase& c : cases) {
    ExposeBurst burst;
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_EQ(burst.Add(c.events[i]), c.shown[i]) << c.name << ", event " << i;
    }
  }
}

}  // namespace
}  // namespace abc::x11
