// The form framework: the application object, its message loop, windows
// built from stored descriptions, and the plain controls and timers.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/form_description.h"
#include "platform/geometry.h"

namespace abc {

class Font;
class TApplication;
class TForm;

// Cursor values: -1 shows no pointer.
inline constexpr int kCursorDefault = 0;
inline constexpr int kCursorNone = -1;

enum class ShiftState : std::uint8_t { kNone };

using TNotifyEvent = std::function<void(void* sender)>;
using TKeyEvent = std::function<void(void* sender, std::uint16_t& key, ShiftState shift)>;

// A control drawn inside its form's window. Bounds are relative to the
// parent control, or to the form's client area for top-level controls.
class TControl {
 public:
  TControl(TForm& form, TControl* parent, const ObjectDescription* description);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  std::string Name;

  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(const Rect& bounds);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  // The control's rectangle in the form's client coordinates.
  Rect ClientRectInForm() const;
  // True when this control and all its parents are visible.
  bool Showing() const;
  TForm& Form() const { return form_; }

  // Paints the control (and its children) into the form's window pixels.
  virtual void Paint(const SurfaceView& window_pixels);
  virtual void BoundsChanged() {}

  const std::vector<TControl*>& Children() const { return children_; }
  // The control fills its form's client area.
  bool AlignClient() const { return align_client_; }

 protected:
  bool align_client_ = false;
  TForm& form_;
  TControl* parent_;
  Rect bounds_;
  bool visible_ = true;
  std::vector<TControl*> children_;
};

// A window of the program. Subclasses build their components from the stored
// description in their constructor and bind their handlers by name.
class TForm {
 public:
  TForm(TApplication& application, std::string_view form_name);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  TApplication& Application() const { return application_; }
  const ObjectDescription& Description() const { return description_; }

  // Geometry of the client area in screen coordinates (no frames exist).
  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  Rect Bounds() const { return bounds_; }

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
  // Paints the window's pixels again and shows the given parts of them: the
  // rest of the window already shows what they hold.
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
  virtual void KeyDown(std::uint16_t key);
  virtual void KeyUp(std::uint16_t key);
  virtual void Paint();
  virtual void Resized(Size client_size);

  void AddControl(TControl* control) { controls_.push_back(control); }
  void RemoveControl(TControl* control);
  const std::vector<TControl*>& Controls() const { return controls_; }

  TNotifyEvent OnCreate;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;

 protected:
  // Resolves a handler named in the description (OnCreate = FormCreate).
  void BindHandlers(const std::map<std::string, TNotifyEvent, std::less<>>& notify,
                    const std::map<std::string, TKeyEvent, std::less<>>& keys);
  virtual WindowSpec MakeWindowSpec() const;

 private:
  // Paints the background and the visible controls into the window's pixels
  // and returns them; empty when the window has none.
  SurfaceView PaintPixels();

  TApplication& application_;
  const ObjectDescription& description_;
  Rect bounds_;
  bool visible_ = false;
  bool enabled_ = true;
  bool stay_on_top_ = false;
  bool maximized_ = false;
  bool center_on_show_ = false;
  bool visible_after_create_ = false;
  WindowHandle handle_ = kNoWindow;
  std::vector<TControl*> controls_;
};

// A timer that fires through the message loop.
class TTimer {
 public:
  TTimer(TApplication& application, const ObjectDescription* description);
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  std::uint32_t Interval() const { return interval_ms_; }
  // Assigning the interval restarts the count.
  void SetInterval(std::uint32_t interval_ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  TNotifyEvent OnTimer;
  std::string OnTimerName;  // the handler the description names

  // Used by the application's loop.
  std::uint32_t DueMs() const { return due_ms_; }
  void Fired(std::uint32_t now_ms) { due_ms_ = now_ms + interval_ms_; }

 private:
  void Restart();
  TApplication& application_;
  std::uint32_t interval_ms_ = 1000;
  bool enabled_ = true;
  std::uint32_t due_ms_ = 0;
};

// A plain container control with an optional background.
class TPanel : public TControl {
 public:
  TPanel(TForm& form, TControl* parent, const ObjectDescription& description);
  void Paint(const SurfaceView& window_pixels) override;
  std::uint32_t Color = 0;
};

// One line of text that sizes itself to its caption. Finding and loading its
// font takes a while and nothing on the screen needs it at first: the label
// gets its font, and with it its size, once the application is idle, or when
// it is painted first, whichever comes first.
class TLabel : public TControl {
 public:
  TLabel(TForm& form, TControl* parent, const ObjectDescription& description);
  ~TLabel() override;
  void Paint(const SurfaceView& window_pixels) override;
  void SetCaption(std::string caption);
  const std::string& Caption() const { return caption_; }

  std::uint32_t Color = 0;
  std::uint32_t FontColor = 0xFFFFFF;

 private:
  void LoadFont();
  void AdjustSize();
  std::string caption_;
  bool auto_size_ = true;
  std::string font_family_;
  int font_height_px_ = 0;
  bool font_loaded_ = false;
  const Font* font_ = nullptr;
};

// A read-only multi-line text area: left-aligned, wrapped, no scroll bars.
class TRichEdit : public TControl {
 public:
  TRichEdit(TForm& form, TControl* parent, const ObjectDescription& description);
  void Paint(const SurfaceView& window_pixels) override;

  struct TStrings {
    std::vector<std::string> items;
    void Clear() { items.clear(); }
    void Add(std::string line) { items.push_back(std::move(line)); }
  } Lines;

  std::uint32_t Color = 0;
  std::uint32_t FontColor = 0xFFFFFF;

 private:
  const Font* font_ = nullptr;
};

// Something the application calls when its message queue is empty. Returns
// how long the loop may sleep before calling again (negative: until the next
// message).
class IdleHandler {
 public:
  virtual ~IdleHandler() = default;
  virtual std::int32_t OnIdle() = 0;
};

class TApplication {
 public:
  TApplication(Backend& backend, std::string_view program_path);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  Backend& GetBackend() const { return backend_; }
  const std::string& Title() const { return title_; }

  // Builds a window of class T, stores it in `reference`, runs its creation
  // handler and shows it; the first window made this way becomes the main
  // window. If construction itself fails, `reference` is reset and the
  // error passes on.
  template <class T>
  void CreateForm(T*& reference) {
    reference = nullptr;
    auto form = std::make_unique<T>(*this);
    T* raw = form.get();
    reference = raw;
    Adopt(std::move(form));
    try {
      raw->AfterConstruction();
    } catch (...) {
      reference = nullptr;
      throw;
    }
    if (main_form_ == nullptr) main_form_ = raw;
  }
  // Takes ownership of a window built with its plain constructor.
  template <class T>
  T* CreatePlain() {
    auto form = std::make_unique<T>(*this);
    T* raw = form.get();
    Adopt(std::move(form));
    return raw;
  }

  TForm* MainForm() const { return main_form_; }

  // Runs the message loop until the quit request or the end of the session.
  void Run();
  // Posts the quit request.
  void Terminate();
  bool Terminated() const { return terminated_; }
  bool SessionEnded() const { return session_ended_; }
  // Hides every window at once, then destroys them newest first.
  void ExitProcessing();

  // The error box for an exception that escaped a handler.
  void HandleException(const std::exception& error);
  void HandleCurrentException();
  static std::string ErrorBoxText(std::string message);
  static std::string TitleFromPath(std::string_view program_path);

  // True while one of the program's windows holds the keyboard focus.
  bool Active() const { return active_window_ != kNoWindow; }
  TForm* ActiveForm() const;
  // Gives the focus to the frontmost suitable window after `hidden` was hidden.
  void ActivateNextAfter(TForm& hidden);

  void SetIdleHandler(IdleHandler* handler) { idle_handler_ = handler; }
  IdleHandler* GetIdleHandler() const { return idle_handler_; }

  // Fonts are resolved once and shared; nullptr when no face can be found
  // (said once on stderr).
  const Font* FontFor(std::string_view family, int pixel_height);

  // Bookkeeping for windows and timers.
  void RegisterTimer(TTimer* timer);
  void UnregisterTimer(TTimer* timer);
  void WindowShown(TForm& form);
  const std::vector<std::unique_ptr<TForm>>& Forms() const { return forms_; }
  TForm* FormFor(WindowHandle window) const;

  // Runs `action` once the message being handled is done, for handlers that
  // dispose of the very component that called them.
  void ReleaseLater(std::function<void()> action) { deferred_.push_back(std::move(action)); }

  // Runs `task` once the loop finds nothing else to do, after the windows are
  // shown and the frame clock has had its step: for work that what the user
  // sees first does not need. `owner` cancels its tasks when it goes.
  void DoWhenIdle(const void* owner, std::function<void()> task);
  void CancelIdleTasks(const void* owner);

  // One turn of the loop without waiting, for tests: dispatches everything
  // that is due. Returns false once the loop would end.
  bool ProcessMessages();

 private:
  enum class MessageKind : std::uint8_t { kEvent, kTimer, kQuit };
  struct Message {
    MessageKind kind = MessageKind::kEvent;
    Event event;
    TTimer* timer = nullptr;
  };

  void Adopt(std::unique_ptr<TForm> form);
  bool PeekMessage(Message& message);
  void Dispatch(const Message& message);
  void DispatchEvent(const Event& event);
  void RunDeferred();
  std::int32_t MillisecondsToNextTimer() const;

  Backend& backend_;
  std::string title_;
  std::vector<std::unique_ptr<TForm>> forms_;  // in creation order
  std::vector<TForm*> stacking_;               // shown windows, back to front
  std::vector<TTimer*> timers_;
  std::vector<std::function<void()>> deferred_;
  struct IdleTask {
    const void* owner;
    std::function<void()> task;
  };
  std::deque<IdleTask> idle_tasks_;
  TForm* main_form_ = nullptr;
  IdleHandler* idle_handler_ = nullptr;
  WindowHandle active_window_ = kNoWindow;
  WindowHandle last_active_window_ = kNoWindow;
  bool quit_requested_ = false;
  bool terminated_ = false;
  bool session_ended_ = false;
  bool exit_processed_ = false;
  std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts_;
  bool font_warning_given_ = false;
};

}  // namespace abc
