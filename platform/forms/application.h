// The application object: it owns every window of the program, knows the
// main window and the active one, reports the errors that escape handlers,
// and runs the message loop.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/forms/form.h"
#include "platform/forms/message_loop.h"
#include "platform/text/font_cache.h"

namespace abc {

class TApplication final : private MessageLoop::Client {
 public:
  TApplication(Backend& backend, std::string_view program_path);
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  Backend& GetBackend() const { return backend_; }
  // The window system's scale, the same for every window (see Backend).
  PixelScale Scale() const { return backend_.Scale(); }
  MessageLoop& Loop() { return loop_; }
  // Fonts are resolved once and shared by every control.
  FontCache& Fonts() { return fonts_; }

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

  // Shows the main window if it is not, then runs the message loop until the
  // quit request or the end of the session.
  void Run();
  // One turn of the loop without waiting, for tests.
  bool ProcessMessages() { return loop_.ProcessMessages(); }
  // Posts the quit request.
  void Terminate() { loop_.Terminate(); }
  bool Terminated() const { return loop_.Terminated(); }
  bool SessionEnded() const { return loop_.SessionEnded(); }
  // Hides every window at once, then destroys them newest first.
  void ExitProcessing();

  // The error box for an exception that escaped a handler.
  void HandleException(const std::exception& error);
  void HandleCurrentException();
  static std::string ErrorBoxText(std::string message);
  static std::string TitleFromPath(std::string_view program_path);

  // Called when the host asks the piece to start again (kSceneReset); no
  // handler, no reaction.
  std::function<void()> OnSceneReset;

  // True while one of the program's windows holds the keyboard focus.
  bool Active() const { return active_window_ != kNoWindow; }
  // Gives the focus to the frontmost suitable window after `hidden` was hidden.
  void ActivateNextAfter(TForm& hidden);

  // Bookkeeping for windows.
  void WindowShown(TForm& form);
  TForm* FormFor(WindowHandle window) const;

 private:
  void Adopt(std::unique_ptr<TForm> form);
  void DispatchEvent(const Event& event) override;
  void ReportCurrentException() override { HandleCurrentException(); }

  Backend& backend_;
  std::string title_;
  MessageLoop loop_;
  FontCache fonts_;
  std::vector<std::unique_ptr<TForm>> forms_;  // in creation order
  std::vector<TForm*> stacking_;               // shown windows, back to front
  TForm* main_form_ = nullptr;
  WindowHandle active_window_ = kNoWindow;
  WindowHandle last_active_window_ = kNoWindow;
  bool exit_processed_ = false;
};

}  // namespace abc
