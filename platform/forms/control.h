// A control drawn inside its form's window: the base of the panel, the label,
// the text area and the drawing surface.
#pragma once

#include <vector>

#include "platform/forms/bounded.h"
#include "platform/forms/form_description.h"
#include "platform/geometry.h"
#include "platform/surface.h"

namespace abc {

class TForm;

// Bounds are relative to the parent control, or to the form's client area
// for top-level controls, in the program's own pixels, which the window
// system's scale enlarges (see pixel_scale.h). No control has a window of
// its own: each paints into its form's window pixels, in screen pixels, and
// shows the form's pointer.
class TControl : public Bounded {
 public:
  TControl(TForm& form, TControl* parent, const ObjectDescription* description);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  std::string Name;

  // What the control uncovers and what it then covers are painted again.
  void SetBounds(const Rect& bounds) override;

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  // The control's rectangle in the form's client coordinates.
  Rect ClientRectInForm() const;
  // The same in the screen pixels of the form's window.
  Rect ScreenRectInForm() const;
  // True when this control and all its parents are visible.
  bool Showing() const;
  TForm& Form() const { return form_; }

  // Paints the control (and its children) into the form's window pixels.
  virtual void Paint(const SurfaceView& window_pixels);
  virtual void BoundsChanged() {}

  // The control fills its form's client area.
  bool AlignClient() const { return align_client_; }

 protected:
  bool align_client_ = false;
  TForm& form_;
  TControl* parent_;
  bool visible_ = true;
  std::vector<TControl*> children_;
};

}  // namespace abc
