/*
 * Controls, forms, timers and the message loop work together here. Run drains the messages, where
 * PeekMessage picks each one and Dispatch hands it to a timer handler or a form, then gives the
 * idle handler and at most one idle task a turn, and sleeps only when nothing is due. Painting
 * goes from the form's background down through its controls into the window's pixels, which the
 * backend then sends. The application owns the adopted forms; timers, idle tasks and control lists
 * refer to their objects without owning them, so those objects must take themselves out when they
 * are destroyed.
 */
#include "platform/forms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/errors.h"
#include "platform/icon.h"
#include "platform/text.h"

namespace abc {

namespace {

constexpr const char* kWindowCreationFailed = "Erreur lors de la création de la fenêtre";

// Font heights are stored as negative character heights.
int CharacterHeight(const ObjectDescription& d) {
  // Either sign gives the same size: -11 and 11 both become 11.
  const int height = d.Integer("Font.Height", -11);
  return height < 0 ? -height : height;
}

}  // namespace

// ---------------------------------------------------------------- TControl

TControl::TControl(TForm& form, TControl* parent, const ObjectDescription* description)
    : form_(form), parent_(parent) {
  if (description != nullptr) {
    Name = description->name;
    bounds_ = Rect::FromSize(description->Integer("Left", 0), description->Integer("Top", 0),
                             description->Integer("Width", 0), description->Integer("Height", 0));
    visible_ = description->Boolean("Visible", true);
    // TForm::Resized acts on this flag, and it walks only the form's own list, so a control inside
    // another control is not stretched.
    align_client_ = description->Identifier("Align", "alNone") == "alClient";
  }
  // A control stands in exactly one list, its parent's or the form's. The order of creation is
  // also the order of painting, so later siblings cover earlier ones.
  if (parent_ != nullptr) {
    parent_->children_.push_back(this);
  } else {
    form_.AddControl(this);
  }
}

// The parent, or the form for a control without one, must still exist here, because its list is
// edited.
TControl::~TControl() {
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  } else {
    form_.RemoveControl(this);
  }
}

void TControl::SetLeft(int left) {
  SetBounds(Rect::FromSize(left, Top(), Width(), Height()));
}
void TControl::SetTop(int top) {
  SetBounds(Rect::FromSize(Left(), top, Width(), Height()));
}
void TControl::SetWidth(int width) {
  SetBounds(Rect::FromSize(Left(), Top(), width, Height()));
}
void TControl::SetHeight(int height) {
  SetBounds(Rect::FromSize(Left(), Top(), Width(), height));
}

void TControl::SetBounds(const Rect& bounds) {
  if (bounds == bounds_) return;
  // Both values have to be taken before bounds_ changes, or the area the control leaves would be
  // lost.
  const bool was_showing = Showing();
  const Rect before = ClientRectInForm();
  bounds_ = bounds;
  // Derived controls adjust to the new bounds before the repaint below calls their Paint.
  BoundsChanged();
  // What the control uncovered and what it now covers are painted again.
  if (was_showing) {
    const Rect areas[] = {before, ClientRectInForm()};
    form_.Invalidate(areas);
  }
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Showing() would not do here: for a control just hidden it is already false, yet the area it
  // uncovers must be painted again.
  if (form_.Visible()) {
    const Rect area = ClientRectInForm();
    form_.Invalidate(std::span<const Rect>(&area, 1));
  }
}

Rect TControl::ClientRectInForm() const {
  Rect r = bounds_;
  // Adds up the offsets of the parents: a control at (5, 5) in a parent at (100, 20) lies at (105,
  // 25). The form's own position is left out, so the result is in the pixels of the window's
  // client area.
  for (const TControl* p = parent_; p != nullptr; p = p->parent_) {
    r = Rect::FromSize(r.left + p->Left(), r.top + p->Top(), r.Width(), r.Height());
  }
  return r;
}

// Looks at the control and its parents only; whether the form is visible is checked in
// TForm::Invalidate.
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

// ---------------------------------------------------------------- TForm

TForm::TForm(TApplication& application, std::string_view form_name)
    : application_(application), description_(StoredFormDescription(form_name)) {
  // Only fields are filled here. The window itself is made later, by HandleNeeded.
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

void TForm::SetLeft(int left) {
  bounds_ = Rect::FromSize(left, Top(), Width(), Height());
  if (HandleAllocated()) Application().GetBackend().SetWindowBounds(handle_, bounds_);
}
void TForm::SetTop(int top) {
  bounds_ = Rect::FromSize(Left(), top, Width(), Height());
  if (HandleAllocated()) Application().GetBackend().SetWindowBounds(handle_, bounds_);
}
void TForm::SetWidth(int width) {
  bounds_ = Rect::FromSize(Left(), Top(), width, Height());
  if (HandleAllocated()) Application().GetBackend().SetWindowBounds(handle_, bounds_);
  // Changing the size must also reach the client-aligned controls, which a mere move leaves as
  // they are.
  Resized(Size{Width(), Height()});
}
void TForm::SetHeight(int height) {
  bounds_ = Rect::FromSize(Left(), Top(), Width(), height);
  if (HandleAllocated()) Application().GetBackend().SetWindowBounds(handle_, bounds_);
  Resized(Size{Width(), Height()});
}

// HandleNeeded asks for this once for each window it makes, so what is read here, including
// whether the form has controls, has to be settled before the first Show.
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
  // Windows other than those that draw belong to the application's hidden
  // window and get no taskbar entry of their own.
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

// Makes the window on first use and returns the same handle afterwards, until DestroyHandle clears
// it.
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

// Has to follow BindHandlers, since a handler named in the description is not in OnCreate before
// that. Showing comes last, so that the first painting already has what the handler prepared.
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
  // The bounds are settled before HandleNeeded, so that a new window is made in its final place.
  if (maximized_) {
    const Size screen = backend.ScreenSize();
    bounds_ = Rect{0, 0, screen.width, screen.height};
  } else if (center_on_show_) {
    // Centred once, on the first showing; truncating division, never off the
    // top-left corner of the screen.
    const Size screen = backend.ScreenSize();
    // On a 1920 x 1080 screen a 640 x 480 form lands at (640, 300); a form 2000 wide would get
    // -40, which is raised to 0.
    bounds_ = Rect::FromSize(std::max((screen.width - Width()) / 2, 0),
                             std::max((screen.height - Height()) / 2, 0), Width(), Height());
    center_on_show_ = false;
    if (HandleAllocated()) backend.SetWindowBounds(handle_, bounds_);
  }
  HandleNeeded();
  // For a form already on view nothing more happens: no activation, no repaint and no change in
  // the stacking order.
  if (visible_) return;
  visible_ = true;
  // Stretches the client-aligned controls to the bounds chosen above, which may differ from those
  // in the description.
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
  // active_window_ follows the focus events, which are dispatched later, so it still names this
  // window if it had the focus.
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

// Renders the whole client area, background first and then the visible controls, without sending
// it. An empty view means there is no window or it has no pixels to draw on, and the callers then
// send nothing.
SurfaceView TForm::PaintPixels() {
  if (!HandleAllocated()) return SurfaceView{};
  const SurfaceView pixels = Application().GetBackend().WindowPixels(handle_);
  if (pixels.Empty()) return pixels;
  FillRect(pixels, Rect{0, 0, pixels.width, pixels.height}, PackColorRef(*pixels.format, Color));
  for (TControl* control : controls_) {
    if (control->Visible()) control->Paint(pixels);
  }
  return pixels;
}

void TForm::Paint() {
  const SurfaceView pixels = PaintPixels();
  if (pixels.Empty()) return;
  const Rect whole{0, 0, pixels.width, pixels.height};
  Application().GetBackend().FlushWindow(handle_, std::span<const Rect>(&whole, 1));
}

// The areas are in client pixels. Painting and sending are done before the call returns; nothing
// is queued, so two calls paint twice.
void TForm::Invalidate(std::span<const Rect> areas) {
  // Painting the pixels is cheap beside sending them: all of them are
  // painted, only the parts asked for are sent.
  if (!visible_ || PaintPixels().Empty()) return;
  Application().GetBackend().FlushWindow(handle_, areas);
}

// Takes over a size without telling the backend, because this also answers the resize events that
// come from it. The setters pass on their bounds themselves. A control whose bounds really change
// repaints the form through SetBounds.
void TForm::Resized(Size client_size) {
  bounds_ = Rect::FromSize(Left(), Top(), client_size.width, client_size.height);
  for (TControl* control : controls_) {
    if (control->AlignClient())
      control->SetBounds(Rect{0, 0, client_size.width, client_size.height});
  }
}

void TForm::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TForm::BindHandlers(const std::map<std::string, TNotifyEvent, std::less<>>& notify,
                         const std::map<std::string, TKeyEvent, std::less<>>& keys) {
  // A property missing from the description leaves its slot as it was, while a name that is not in
  // the map is an error, so a misspelt handler shows up when the form is built.
  auto bind_notify = [&](std::string_view property, TNotifyEvent& slot) {
    const std::string name = description_.Identifier(property, "");
    if (name.empty()) return;
    const auto it = notify.find(name);
    if (it == notify.end()) throw EFormDescriptionError("handler not found: " + name);
    slot = it->second;
  };
  auto bind_key = [&](std::string_view property, TKeyEvent& slot) {
    const std::string name = description_.Identifier(property, "");
    if (name.empty()) return;
    const auto it = keys.find(name);
    if (it == keys.end()) throw EFormDescriptionError("handler not found: " + name);
    slot = it->second;
  };
  bind_notify("OnCreate", OnCreate);
  bind_key("OnKeyDown", OnKeyDown);
  bind_key("OnKeyUp", OnKeyUp);
}

// ---------------------------------------------------------------- TTimer

TTimer::TTimer(TApplication& application, const ObjectDescription* description)
    : application_(application) {
  if (description != nullptr) {
    interval_ms_ = static_cast<std::uint32_t>(description->Integer("Interval", 1000));
    enabled_ = description->Boolean("Enabled", true);
    OnTimerName = description->Identifier("OnTimer", "");
  }
  // The count starts when the timer is made.
  Restart();
}

// The application keeps a bare pointer to the timer and must outlive it.
TTimer::~TTimer() {
  application_.UnregisterTimer(this);
}

void TTimer::Restart() {
  // Removing the timer first keeps it from being listed twice. One that is disabled or has
  // interval 0 then stays out of the list and does not fire.
  application_.UnregisterTimer(this);
  if (enabled_ && interval_ms_ > 0) {
    // Counts from now, whatever was left of the old interval: at 5000 ms an interval of 250 is due
    // at 5250.
    due_ms_ = application_.GetBackend().NowMs() + interval_ms_;
    application_.RegisterTimer(this);
  }
}

void TTimer::SetInterval(std::uint32_t interval_ms) {
  interval_ms_ = interval_ms;
  // Even an unchanged interval starts the count anew, whereas SetEnabled with the same value
  // leaves it running.
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

// ---------------------------------------------------------------- TPanel, TLabel, TRichEdit

TPanel::TPanel(TForm& form, TControl* parent, const ObjectDescription& description)
    : TControl(form, parent, &description) {
  Color = description.Colour("Color", 0x000000);
}

void TPanel::Paint(const SurfaceView& window_pixels) {
  // The fill comes before the children, or it would cover them.
  FillRect(window_pixels, ClientRectInForm(), PackColorRef(*window_pixels.format, Color));
  TControl::Paint(window_pixels);
}

TLabel::TLabel(TForm& form, TControl* parent, const ObjectDescription& description)
    : TControl(form, parent, &description) {
  Color = description.Colour("Color", 0x000000);
  FontColor = description.Colour("Font.Color", 0x000000);
  auto_size_ = description.Boolean("AutoSize", true);
  font_family_ = description.String("Font.Name", "MS Sans Serif");
  font_height_px_ = CharacterHeight(description);
  caption_ = description.String("Caption", "");
  // Opening the font is put off to an idle pass; a Paint that comes earlier loads it itself. The
  // task holds this pointer, so the destructor has to cancel it.
  form.Application().DoWhenIdle(this, [this] { LoadFont(); });
}

TLabel::~TLabel() {
  form_.Application().CancelIdleTasks(this);
}

void TLabel::LoadFont() {
  if (font_loaded_) return;
  // Set before the work, for two reasons: a font that was not found is not asked for again, and
  // AdjustSize can repaint the form, whose Paint calls back into this method.
  font_loaded_ = true;
  font_ = form_.Application().FontFor(font_family_, font_height_px_);
  AdjustSize();
}

void TLabel::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  AdjustSize();
}

void TLabel::AdjustSize() {
  // The label is exactly as large as its text; without a font (or before it
  // has one) it keeps the size its description gives.
  if (!auto_size_ || font_ == nullptr) return;
  SetBounds(Rect::FromSize(Left(), Top(), font_->TextWidth(caption_), font_->LineHeight()));
}

void TLabel::Paint(const SurfaceView& window_pixels) {
  // Has to come before the rectangle is computed, because loading the font can change the label's
  // size.
  LoadFont();
  const Rect r =
      ClientRectInForm().Intersect(Rect{0, 0, window_pixels.width, window_pixels.height});
  if (r.Empty()) return;
  FillRect(window_pixels, r, PackColorRef(*window_pixels.format, Color));
  if (font_ == nullptr) return;
  const Rect whole = ClientRectInForm();
  // The text starts relative to the clipped part: for a label at left -20 the part begins at 0, so
  // the line is drawn from x = -20 and its visible letters keep their places.
  font_->DrawLine(SubView(window_pixels, r), whole.left - r.left, whole.top - r.top, caption_,
                  PackColorRef(*window_pixels.format, FontColor));
}

TRichEdit::TRichEdit(TForm& form, TControl* parent, const ObjectDescription& description)
    : TControl(form, parent, &description) {
  Color = description.Colour("Color", 0x000000);
  FontColor = description.Colour("Font.Color", 0x000000);
  font_ = form.Application().FontFor(description.String("Font.Name", "MS Sans Serif"),
                                     CharacterHeight(description));
}

void TRichEdit::Paint(const SurfaceView& window_pixels) {
  const Rect box = ClientRectInForm();
  FillRect(window_pixels, box, PackColorRef(*window_pixels.format, Color));
  // Without a font the coloured box alone is shown.
  if (font_ == nullptr) return;
  font_->DrawParagraphs(window_pixels, box, Lines.items,
                        PackColorRef(*window_pixels.format, FontColor));
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication(Backend& backend, std::string_view program_path)
    : backend_(backend), title_(TitleFromPath(program_path)) {}

TApplication::~TApplication() {
  // The forms must go while the other members still exist, since their destructors and those of
  // their controls call back into the application.
  ExitProcessing();
}

std::string TApplication::TitleFromPath(std::string_view program_path) {
  const auto slash = program_path.find_last_of('/');
  std::string_view name =
      slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
  // Cuts at the first dot, not the last: "/bin/DEMO.old.exe" gives "DEMO", which the loop below
  // turns into "Demo". The first letter keeps its case.
  name = name.substr(0, name.find('.'));
  std::string title(name);
  for (std::size_t i = 1; i < title.size(); ++i) {
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
  }
  return title;
}

std::string TApplication::ErrorBoxText(std::string message) {
  // A full stop is added when the message's last character sorts after ".".
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

void TApplication::HandleException(const std::exception& error) {
  backend_.ShowErrorBox(title_, ErrorBoxText(error.what()));
}

// Call this only from within a catch block: the bare throw raises the current exception again to
// learn its type, and with none in flight it ends the program.
void TApplication::HandleCurrentException() {
  try {
    throw;
  } catch (const std::exception& error) {
    HandleException(error);
  } catch (...) {
    backend_.ShowErrorBox(title_, "Unknown error.");
  }
}

// Takes ownership. Only adopted forms are found by FormFor and so receive events, and
// ExitProcessing destroys them in the reverse of this order.
void TApplication::Adopt(std::unique_ptr<TForm> form) {
  forms_.push_back(std::move(form));
}

// Tasks run in the order they were added. The owner is only a key for CancelIdleTasks and is not
// called.
void TApplication::DoWhenIdle(const void* owner, std::function<void()> task) {
  idle_tasks_.push_back(IdleTask{owner, std::move(task)});
}

void TApplication::CancelIdleTasks(const void* owner) {
  std::erase_if(idle_tasks_, [owner](const IdleTask& t) { return t.owner == owner; });
}

void TApplication::Terminate() {
  // Just a request: the running handler finishes, and the next PeekMessage reports the quit.
  quit_requested_ = true;
}

void TApplication::RegisterTimer(TTimer* timer) {
  timers_.push_back(timer);
}

void TApplication::UnregisterTimer(TTimer* timer) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

// The last entry counts as the frontmost. A form shown again moves to the end instead of being
// listed twice.
void TApplication::WindowShown(TForm& form) {
  stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), &form), stacking_.end());
  stacking_.push_back(&form);
}

TForm* TApplication::FormFor(WindowHandle window) const {
  // A form whose window is not made yet also has kNoWindow as its handle and would otherwise
  // match.
  if (window == kNoWindow) return nullptr;
  for (const auto& form : forms_) {
    if (form->Handle() == window) return form.get();
  }
  return nullptr;
}

TForm* TApplication::ActiveForm() const {
  return FormFor(active_window_);
}

void TApplication::ActivateNextAfter(TForm& hidden) {
  if (active_window_ != hidden.Handle() || hidden.Handle() == kNoWindow) return;
  // From front to back: the first visible, enabled window that is not
  // stay-on-top, or else the first stay-on-top one.
  TForm* normal = nullptr;
  TForm* topmost = nullptr;
  for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {
    TForm* f = *it;
    if (f == &hidden || !f->Visible() || !f->Enabled()) continue;
    if (f->StayOnTop()) {
      if (topmost == nullptr) topmost = f;
    } else if (normal == nullptr) {
      normal = f;
    }
  }
  TForm* next = normal != nullptr ? normal : topmost;
  // This only asks for the activation; active_window_ changes when the focus event is dispatched.
  if (next != nullptr) backend_.ActivateWindow(next->Handle());
}

const Font* TApplication::FontFor(std::string_view family, int pixel_height) {
  const std::string key = std::string(family) + "/" + std::to_string(pixel_height);
  // A font that could not be opened is kept as null under its key, such as "MS Sans Serif/11", so
  // the search is not repeated for each label. The map owns the fonts, and callers keep plain
  // pointers.
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  auto font = Font::Open(family, pixel_height);
  if (font == nullptr && !font_warning_given_) {
    font_warning_given_ = true;
    std::fprintf(stderr, "%s: no font found for \"%.*s\"; texts are left out\n", title_.c_str(),
                 static_cast<int>(family.size()), family.data());
  }
  const Font* raw = font.get();
  fonts_.emplace(key, std::move(font));
  return raw;
}

std::int32_t TApplication::MillisecondsToNextTimer() const {
  // Stays -1 when no timer is registered, which Run takes as no limit on the wait.
  std::int32_t best = -1;
  const std::uint32_t now = backend_.NowMs();
  for (const TTimer* t : timers_) {
    // The signed difference survives the wrap of the 32-bit clock: at 4294967290 a timer of 10 ms
    // is due at 4, and 4 minus now still gives 10. This holds for distances below 2^31 ms, about
    // 24 days.
    const auto left = static_cast<std::int32_t>(t->DueMs() - now);
    const std::int32_t wait = left < 0 ? 0 : left;
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

bool TApplication::PeekMessage(Message& message) {
  // The quit request comes after the messages queued ahead of it: those of
  // the handler that posted it have been handled by the time it is looked at.
  if (quit_requested_) {
    message.kind = MessageKind::kQuit;
    return true;
  }
  // Timers that are due come before input that arrives at the same moment.
  const std::uint32_t now = backend_.NowMs();
  TTimer* due = nullptr;
  for (TTimer* t : timers_) {
    // Among the due timers the one longest overdue wins: at 1000, one due at 970 goes before one
    // due at 990. With equal times the one registered first is taken.
    if (static_cast<std::int32_t>(now - t->DueMs()) >= 0 &&
        (due == nullptr || static_cast<std::int32_t>(t->DueMs() - due->DueMs()) < 0)) {
      due = t;
    }
  }
  if (due != nullptr) {
    // Runs when the timer is picked, ahead of OnTimer, so a Restart made by the handler comes
    // after it.
    due->Fired(now);
    message.kind = MessageKind::kTimer;
    message.timer = due;
    return true;
  }
  message.kind = MessageKind::kEvent;
  return backend_.NextEvent(message.event);
}

void TApplication::Dispatch(const Message& message) {
  try {
    if (message.kind == MessageKind::kTimer) {
      // A timer removed by an earlier message may still have been picked.
      if (std::find(timers_.begin(), timers_.end(), message.timer) == timers_.end()) return;
      if (message.timer->OnTimer) message.timer->OnTimer(message.timer);
    } else {
      DispatchEvent(message.event);
    }
  } catch (...) {
    // An error escaping a handler is shown and the loop goes on.
    HandleCurrentException();
  }
  // Comes after the catch, so deferred actions also run when the handler failed.
  RunDeferred();
}

void TApplication::RunDeferred() {
  while (!deferred_.empty()) {
    // The list is taken out before it is run, because an action may defer another one; that one
    // waits for the next round of the loop.
    auto actions = std::move(deferred_);
    deferred_.clear();
    for (auto& action : actions) action();
  }
}

void TApplication::DispatchEvent(const Event& event) {
  TForm* form = FormFor(event.window);
  switch (event.type) {
    case EventType::kKeyDown:
      if (form != nullptr && form->Enabled() && form->Visible()) form->KeyDown(event.key);
      break;
    case EventType::kKeyUp:
      if (form != nullptr && form->Enabled() && form->Visible()) form->KeyUp(event.key);
      break;
    case EventType::kCloseRequest:
      if (form != nullptr) form->Close();
      break;
    case EventType::kFocusIn:
      if (form != nullptr && !form->Enabled()) {
        // A disabled window never becomes active: give the focus back.
        if (TForm* last = FormFor(last_active_window_); last != nullptr && last->Visible()) {
          backend_.ActivateWindow(last->Handle());
        }
        // Leaves before the two assignments below, so a disabled window is not remembered as the
        // last active one.
        break;
      }
      active_window_ = event.window;
      last_active_window_ = event.window;
      break;
    case EventType::kFocusOut:
      // When the focus moves between two windows of the program, the loss may be reported after
      // the gain; the test keeps it from wiping out the new window. last_active_window_ is kept
      // for giving the focus back.
      if (active_window_ == event.window) active_window_ = kNoWindow;
      break;
    case EventType::kExpose:
      if (form != nullptr && form->Visible()) {
        // An empty area stands for the whole window.
        const Rect area =
            event.area.Empty() ? Rect{0, 0, form->Width(), form->Height()} : event.area;
        form->Invalidate(std::span<const Rect>(&area, 1));
      }
      break;
    case EventType::kResized:
      if (form != nullptr) form->Resized(event.size);
      break;
    case EventType::kMouseDown:
      // A left click on a disabled window (the backdrop) brings the most
      // recently active window back to the front when another program has it.
      if (form != nullptr && !form->Enabled() && event.button == 1 && !Active()) {
        if (TForm* last = FormFor(last_active_window_); last != nullptr && last->Visible()) {
          backend_.ActivateWindow(last->Handle());
        }
      }
      break;
    case EventType::kSessionEnd:
      session_ended_ = true;
      break;
    case EventType::kDisplayLost:
      session_ended_ = true;
      break;
  }
}

// Returns true once the queue is empty and false when Run has to end, either by the quit request
// or by the end of the session. Only the quit request sets terminated_.
bool TApplication::ProcessMessages() {
  Message message;
  while (PeekMessage(message)) {
    if (message.kind == MessageKind::kQuit) {
      terminated_ = true;
      return false;
    }
    Dispatch(message);
    if (session_ended_) return false;
  }
  return true;
}

void TApplication::Run() {
  if (main_form_ != nullptr && !main_form_->Visible()) main_form_->Show();
  for (;;) {
    // Handle every queued message; the quit request ends the loop without
    // another idle step, so no frame follows it.
    if (!ProcessMessages()) return;

    // The idle step, then sleep until the next message, the next timer, or
    // the moment the idle handler asked for.
    std::int32_t wait_ms = -1;
    if (idle_handler_ != nullptr) {
      try {
        wait_ms = idle_handler_->OnIdle();
      } catch (...) {
        HandleCurrentException();
      }
      RunDeferred();
      // Back to the top, where the quit request is seen at once. Going on could reach the wait
      // below and sleep with the request pending.
      if (quit_requested_) continue;
    }
    if (!idle_tasks_.empty()) {
      // One task a pass, so that messages that come meanwhile are not kept
      // waiting behind them all.
      const std::function<void()> task = std::move(idle_tasks_.front().task);
      idle_tasks_.pop_front();
      try {
        task();
      } catch (...) {
        HandleCurrentException();
      }
      RunDeferred();
      continue;
    }
    const std::int32_t timer_ms = MillisecondsToNextTimer();
    // The shorter wait wins, with -1 meaning none: 16 from the idle handler and 5 from the timers
    // give 5, while -1 and 40 give 40. If both are -1, the loop sleeps until an event comes.
    if (timer_ms >= 0 && (wait_ms < 0 || timer_ms < wait_ms)) wait_ms = timer_ms;
    if (wait_ms == 0) continue;

    // The wait only waits: what it brings is taken by the next turn, after
    // the timers due at the same moment.
    backend_.WaitForEvent(wait_ms);
  }
}

void TApplication::ExitProcessing() {
  if (exit_processed_) return;
  // Set first, so that the destructor's call does nothing after an earlier one.
  exit_processed_ = true;
  // All windows disappear together, then they are destroyed newest first,
  // so the backdrop goes last.
  std::vector<WindowHandle> shown;
  for (const auto& form : forms_) {
    if (form->HandleAllocated() && form->Visible()) shown.push_back(form->Handle());
  }
  // Goes straight to the backend, because TForm::Hide would activate the next window for each one
  // hidden.
  if (!shown.empty()) backend_.HideWindows(shown);
  // These are bare pointers to the forms destroyed below.
  stacking_.clear();
  while (!forms_.empty()) {
    std::unique_ptr<TForm> form = std::move(forms_.back());
    forms_.pop_back();
    // Cleared before the form is destroyed, so that nothing called from its destructor finds a
    // dead main window.
    if (form.get() == main_form_) main_form_ = nullptr;
    form.reset();
  }
}

}  // namespace abc
