/*
 * Keeps the tree of controls inside a form and has the form repaint whatever a change of place or
 * visibility affects. Controls register with their parent or form on construction and withdraw on
 * destruction. Bounds are stored relative to the parent, then summed up the chain and scaled to
 * screen pixels for painting.
 */
#include "platform/forms/control.h"

#include <algorithm>

#include "platform/forms/form.h"

namespace abc {

TControl::TControl(TForm& form, TControl* parent, const ObjectDescription* description)
    : form_(form), parent_(parent) {
  if (description != nullptr) {
    Name = description->name;
    bounds_ = Rect::FromSize(description->Integer("Left", 0), description->Integer("Top", 0),
                             description->Integer("Width", 0), description->Integer("Height", 0));
    visible_ = description->Boolean("Visible", true);
    align_client_ = description->Identifier("Align", "alNone") == "alClient";
  }
  // List order is paint order: later siblings draw over earlier ones.
  if (parent_ != nullptr) {
    parent_->children_.push_back(this);
  } else {
    form_.AddControl(this);
  }
}

// The parent must still exist here, since its list is edited.
TControl::~TControl() {
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  } else {
    form_.RemoveControl(this);
  }
}

void TControl::SetBounds(const Rect& bounds) {
  if (bounds == bounds_) return;
  const bool was_showing = Showing();
  // Taken before the bounds change, as the old area can't be computed afterwards.
  const Rect before = ScreenRectInForm();
  bounds_ = bounds;
  BoundsChanged();
  // What the control uncovered and what it now covers are painted again.
  if (was_showing) {
    const Rect areas[] = {before, ScreenRectInForm()};
    form_.Invalidate(areas);
  }
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Showing() would be false after hiding, and the uncovered area would stay unpainted.
  if (form_.Visible()) {
    const Rect area = ScreenRectInForm();
    form_.Invalidate(std::span<const Rect>(&area, 1));
  }
}

// A control at (5, 3) in a panel at (10, 20) yields (15, 23).
Rect TControl::ClientRectInForm() const {
  Rect r = bounds_;
  for (const TControl* p = parent_; p != nullptr; p = p->parent_) {
    r = Rect::FromSize(r.left + p->Left(), r.top + p->Top(), r.Width(), r.Height());
  }
  return r;
}

Rect TControl::ScreenRectInForm() const {
  return form_.Scale().ToScreen(ClientRectInForm());
}

bool TControl::Showing() const {
  for (const TControl* c = this; c != nullptr; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void TControl::Paint(const SurfaceView& window_pixels) {
  for (TControl* child : children_) {
    if (child->Visible()) child->Paint(window_pixels);
  }
}

}  // namespace abc
