#include "platform/forms/form.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/forms/application.h"
#include "platform/forms/control.h"
#include "platform/forms/stored_forms.h"
#include "platform/icon.h"

namespace abc {

namespace {

constexpr const char* kWindowCreationFailed = "Erreur lors de la création de la fenêtre";

}  // namespace

TForm::TForm(TApplication& application, std::string_view form_name)
    : application_(application), description_(StoredFormDescription(form_name)) {
  const ObjectDescription& d = description_;
  Caption = d.String("Caption", "");
  Color = d.Colour("Color", 0x000000);
  enabled_ = d.Boolean("Enabled", true);
  stay_on_top_ = d.Identifier("FormStyle", "fsNormal") == "fsStayOnTop";
  maximized_ = d.Identifier("WindowState", "wsNormal") == "wsMaximized";
  center_on_show_ = d.Identifier("Position", "poDesigned") == "poScreenCenter";
  visible_after_create_ = d.Boolean("Visible", false);
  bounds_ = Rect::FromSize(d.Integer("Left", 0), d.Integer("Top", 0), d.Integer("ClientWidth", 0),
                           d.Integer("ClientHeight", 0));
}

TForm::~TForm() {
  DestroyHandle();
}

void TForm::SetBounds(const Rect& bounds) {
  const bool resized = bounds.Width() != Width() || bounds.Height() != Height();
  bounds_ = bounds;
  if (HandleAllocated()) Application().GetBackend().SetWindowBounds(handle_, bounds_);
  if (resized) Resized(Size{Width(), Height()});
}

PixelScale TForm::Scale() const {
  return application_.Scale();
}

int TForm::ClientWidth() const {
  return Scale().FromScreen(Width());
}

int TForm::ClientHeight() const {
  return Scale().FromScreen(Height());
}

WindowSpec TForm::MakeWindowSpec() const {
  WindowSpec spec;
  spec.caption = Caption;
  spec.class_name = "abc";
  spec.bounds = bounds_;
  spec.stacking = stay_on_top_ ? WindowStacking::kTopmost : WindowStacking::kNormal;
  spec.focus = enabled_ ? WindowFocus::kAccepts : WindowFocus::kNever;
  spec.pointer = Cursor == kCursorNone ? PointerStyle::kHidden : PointerStyle::kDefault;
  spec.placement = maximized_ ? WindowPlacement::kMaximized : WindowPlacement::kNormal;
  // A window without controls shows only its colour, which the window system
  // paints itself.
  spec.contents = controls_.empty() ? WindowContents::kBackgroundOnly : WindowContents::kDrawn;
  spec.background_bgr = Color;
  // The program has one entry in the desktop's task list, its main window's
  // (see TDXForm): the backdrop and the help windows are parts of it.
  spec.taskbar = TaskbarEntry::kHidden;
  spec.icon = ProgramIcon();
  // Windows made once the main window exists belong to it (the help
  // windows): the desktop keeps them in front of it.
  const TForm* main_form = application_.MainForm();
  if (main_form != nullptr && main_form != this && main_form->HandleAllocated()) {
    spec.owner = main_form->Handle();
  }
  return spec;
}

WindowHandle TForm::HandleNeeded() {
  if (handle_ == kNoWindow) handle_ = Application().GetBackend().CreateWindow(MakeWindowSpec());
  // A window the window system refuses to make is an error, not a window
  // that silently never shows.
  if (handle_ == kNoWindow) throw EOutOfResources(kWindowCreationFailed);
  return handle_;
}

void TForm::DestroyHandle() {
  if (handle_ == kNoWindow) return;
  Application().GetBackend().DestroyWindow(handle_);
  handle_ = kNoWindow;
}

void TForm::AfterConstruction() {
  if (OnCreate) {
    try {
      OnCreate(this);
    } catch (const std::exception& error) {
      // A failing creation handler is reported; construction goes on.
      Application().HandleException(error);
    }
  }
  if (visible_after_create_) Show();
}

void TForm::Show() {
  Backend& backend = Application().GetBackend();
  if (maximized_) {
    bounds_ = backend.PrimaryMonitor();
  } else if (center_on_show_) {
    // Centred once, on the first showing, on the primary monitor.
    bounds_ = CentredOn(backend.PrimaryMonitor(), Size{Width(), Height()});
    center_on_show_ = false;
    if (HandleAllocated()) backend.SetWindowBounds(handle_, bounds_);
  }
  HandleNeeded();
  if (visible_) return;
  visible_ = true;
  Resized(Size{Width(), Height()});
  backend.ShowWindow(handle_, enabled_ ? Activation::kActivate : Activation::kNoActivate);
  Application().WindowShown(*this);
  Paint();
}

void TForm::Hide() {
  if (!visible_) return;
  visible_ = false;
  const WindowHandle handles[] = {handle_};
  Application().GetBackend().HideWindows(handles);
  Application().ActivateNextAfter(*this);
}

void TForm::Update() {
  if (visible_) Paint();
}

void TForm::Close() {
  // No window of the program refuses to close. The main window ends the
  // program through the quit request; any other window only hides.
  if (Application().MainForm() == this) {
    Application().Terminate();
  } else {
    Hide();
  }
}

void TForm::KeyDown(std::uint16_t key) {
  if (OnKeyDown) OnKeyDown(this, key, ShiftState::kNone);
}

void TForm::KeyUp(std::uint16_t key) {
  if (OnKeyUp) OnKeyUp(this, key, ShiftState::kNone);
}

SurfaceView TForm::PaintPixels() {
  if (!HandleAllocated()) return SurfaceView{};
  Backend& backend = Application().GetBackend();
  // Pixels the window system took away (it does so at every change of the
  // window's size) are given back first, at the window's size of now: a
  // window repaints at whatever size it is given.
  if (backend.WindowPixelsLost(handle_) && !backend.RestoreWindowPixels(handle_)) {
    return SurfaceView{};
  }
  const SurfaceView pixels = backend.WindowPixels(handle_);
  if (pixels.Empty()) return pixels;
  FillRect(pixels, pixels.Whole(), PackColorRef(*pixels.format, Color));
  for (TControl* control : controls_) {
    if (control->Visible()) control->Paint(pixels);
  }
  return pixels;
}

void TForm::Paint() {
  const SurfaceView pixels = PaintPixels();
  if (pixels.Empty()) return;
  const Rect whole = pixels.Whole();
  Application().GetBackend().FlushWindow(handle_, std::span<const Rect>(&whole, 1));
}

void TForm::Invalidate(std::span<const Rect> areas) {
  // Painting the pixels is cheap beside sending them: all of them are
  // painted, only the parts asked for are sent.
  if (!visible_ || PaintPixels().Empty()) return;
  Application().GetBackend().FlushWindow(handle_, areas);
}

void TForm::Resized(Size client_size) {
  bounds_ = Rect::FromSize(Left(), Top(), client_size.width, client_size.height);
  for (TControl* control : controls_) {
    if (control->AlignClient()) control->SetBounds(Rect{0, 0, ClientWidth(), ClientHeight()});
  }
}

void TForm::DisplayChanged() {
  // A maximised window covers the primary monitor, whatever it has become.
  // Any other window stays where it is: a centred one is centred only when
  // first shown. A hidden window is placed when it is shown again.
  if (!maximized_ || !visible_) return;
  const Rect monitor = Application().GetBackend().PrimaryMonitor();
  if (monitor != bounds_) SetBounds(monitor);
}

void TForm::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TForm::BindHandlers(const FormHandlers& handlers,
                         std::initializer_list<HandlerSlots*> components) {
  auto bind = [&](std::string_view property, const auto& table, auto& slot) {
    BindHandler(description_.Identifier(property, ""), table, slot);
  };
  bind("OnCreate", handlers.notify, OnCreate);
  bind("OnKeyDown", handlers.keys, OnKeyDown);
  bind("OnKeyUp", handlers.keys, OnKeyUp);
  for (HandlerSlots* component : components) component->BindHandlers(handlers);
}

}  // namespace abc
