// Left, Top, Width and Height as properties over one rectangle, for forms and
// controls alike: every setter goes through SetBounds, where each says what a
// change of its place or size means.
#pragma once

#include "platform/geometry.h"

namespace abc {

class Bounded {
 public:
  virtual ~Bounded() = default;

  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  void SetLeft(int left) { SetBounds(Rect::FromSize(left, Top(), Width(), Height())); }
  void SetTop(int top) { SetBounds(Rect::FromSize(Left(), top, Width(), Height())); }
  void SetWidth(int width) { SetBounds(Rect::FromSize(Left(), Top(), width, Height())); }
  void SetHeight(int height) { SetBounds(Rect::FromSize(Left(), Top(), Width(), height)); }
  virtual void SetBounds(const Rect& bounds) = 0;

 protected:
  Rect bounds_;
};

}  // namespace abc
