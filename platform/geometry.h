#pragma once

namespace abc {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Left and top inclusive, right and bottom exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static constexpr Rect FromSize(int left, int top, int width, int height) {
    return Rect{left, top, left + width, top + height};
  }
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr bool Empty() const { return left >= right || top >= bottom; }
  constexpr Rect Intersect(const Rect& o) const {
    return Rect{left > o.left ? left : o.left, top > o.top ? top : o.top,
                right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
  }
  // The same rectangle moved by (dx, dy).
  constexpr Rect Moved(int dx, int dy) const {
    return Rect{left + dx, top + dy, right + dx, bottom + dy};
  }
  // The smallest rectangle that holds both; an empty one adds nothing.
  constexpr Rect Union(const Rect& o) const {
    if (o.Empty()) return *this;
    if (Empty()) return o;
    return Rect{left < o.left ? left : o.left, top < o.top ? top : o.top,
                right > o.right ? right : o.right, bottom > o.bottom ? bottom : o.bottom};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace abc
