// A window of the program, built from its stored description.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/forms/bounded.h"
#include "platform/forms/form_description.h"
#include "platform/forms/handlers.h"
#include "platform/geometry.h"

namespace abc {

class TApplication;
class TControl;

// Cursor values: -1 shows no pointer.
inline constexpr int kCursorDefault = 0;
inline constexpr int kCursorNone = -1;

// Subclasses build their components from the stored description in their
// constructor and bind their handlers by name.
class TForm : public Bounded {
 public:
  TForm(TApplication& application, std::string_view form_name);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  TApplication& Application() const { return application_; }
  const ObjectDescription& Description() const { return description_; }

  // The client area in screen coordinates (no frames exist). A change is
  // told to the window system and, when the size changed, the controls are
  // laid out again.
  void SetBounds(const Rect& bounds) override;
  Rect Bounds() const { return bounds_; }
  // The client area's size in the controls' pixels: the window's, in screen
  // pixels, over the window system's scale, truncated.
  int ClientWidth() const;
  int ClientHeight() const;
  PixelScale Scale() const;

  std::int32_t Tag = 0;
  int Cursor = kCursorDefault;
  std::string Caption;
  std::uint32_t Color = 0;  // 0x00BBGGRR

  bool Visible() const { return visible_; }
  bool Enabled() const { return enabled_; }
  bool StayOnTop() const { return stay_on_top_; }
  void Show();
  void Hide();
  // Paints the whole window now.
  void Update();
  // Paints the window's pixels again and shows the given parts of them (in
  // screen pixels): the rest of the window already shows what they hold.
  void Invalidate(std::span<const Rect> areas);
  // Asks the window to close: the main window ends the program, any other
  // window hides.
  void Close();

  WindowHandle Handle() const { return handle_; }
  bool HandleAllocated() const { return handle_ != kNoWindow; }
  // Creates the window-system window (hidden) if it does not exist yet.
  WindowHandle HandleNeeded();
  void DestroyHandle();

  // Called by the application after the constructor: the creation handler,
  // then showing the window if its description says Visible.
  void AfterConstruction();

  // Message handlers, called by the application's message loop.
  void KeyDown(std::uint16_t key);
  void KeyUp(std::uint16_t key);
  void Paint();
  // The window system gave the client area a new size (in screen pixels):
  // the controls that fill it follow.
  void Resized(Size client_size);
  // The screen's size or its monitors changed.
  void DisplayChanged();

  void AddControl(TControl* control) { controls_.push_back(control); }
  void RemoveControl(TControl* control);
  const std::vector<TControl*>& Controls() const { return controls_; }

  TNotifyEvent OnCreate;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;

 protected:
  // Binds the handlers the window's description names (OnCreate =
  // FormCreate), then those of each of `components` (a timer's OnTimer), to
  // the ones `handlers` offers; a name it does not offer for that type is an
  // EFormDescriptionError (see BindHandler). Subclasses call it once, when
  // they have made their components.
  void BindHandlers(const FormHandlers& handlers,
                    std::initializer_list<HandlerSlots*> components = {});
  virtual WindowSpec MakeWindowSpec() const;

 private:
  // Paints the background and the visible controls into the window's pixels
  // and returns them; empty when the window has none.
  SurfaceView PaintPixels();

  TApplication& application_;
  const ObjectDescription& description_;
  bool visible_ = false;
  bool enabled_ = true;
  bool stay_on_top_ = false;
  bool maximized_ = false;
  bool center_on_show_ = false;
  bool visible_after_create_ = false;
  WindowHandle handle_ = kNoWindow;
  std::vector<TControl*> controls_;
};

}  // namespace abc
