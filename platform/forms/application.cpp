/*
 * Owns the program's windows and turns the message loop's events into calls on them. The loop
 * reaches this object through its client interface: each event's window handle is looked up among
 * the owned forms, and an escaped exception ends in an error box. Focus events maintain the active
 * and last active handles, which decide where the focus goes when a window is hidden or a disabled
 * one is clicked. The stacking list holds plain pointers into the owned forms, so shutdown empties
 * it before destroying them.
 */
#include "platform/forms/application.h"

#include <algorithm>

namespace abc {

// The title must be ready before the font cache, which is built from it; the members' declaration
// order in the class ensures that.
TApplication::TApplication(Backend& backend, std::string_view program_path)
    : backend_(backend),
      title_(TitleFromPath(program_path)),
      loop_(backend, *this),
      fonts_(title_) {}

TApplication::~TApplication() {
  ExitProcessing();
}

// Keeps what lies between the last slash and the first dot after it, and lowers A to Z from the
// second letter on: "/opt/DEMO.x.bin" gives "Demo".
std::string TApplication::TitleFromPath(std::string_view program_path) {
  const auto slash = program_path.find_last_of('/');
  std::string_view name =
      slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  std::string title(name);
  for (std::size_t i = 1; i < title.size(); ++i) {
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
  }
  return title;
}

// "Not found" gains a full stop, while "Stop!" stays as it is because "!" sorts before ".". The
// unsigned cast makes bytes above 127 sort after it too.
std::string TApplication::ErrorBoxText(std::string message) {
  // A full stop is added when the message's last character sorts after ".".
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

void TApplication::HandleException(const std::exception& error) {
  backend_.ShowErrorBox(title_, ErrorBoxText(error.what()));
}

// Call this only while an exception is being handled: the bare rethrow that recovers its type
// terminates the program otherwise.
void TApplication::HandleCurrentException() {
  try {
    throw;
  } catch (const std::exception& error) {
    HandleException(error);
  } catch (...) {
    backend_.ShowErrorBox(title_, "Unknown error.");
  }
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
  forms_.push_back(std::move(form));
}

// Erasing first keeps a form in the list at most once, so showing it again moves it to the front.
// Hiding does not remove it, hence the visibility test in ActivateNextAfter.
void TApplication::WindowShown(TForm& form) {
  stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), &form), stacking_.end());
  stacking_.push_back(&form);
}

TForm* TApplication::FormFor(WindowHandle window) const {
  // Forms without a window also hold kNoWindow, so the search would otherwise return one of them.
  if (window == kNoWindow) return nullptr;
  for (const auto& form : forms_) {
    if (form->Handle() == window) return form.get();
  }
  return nullptr;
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
  // The active handle is left alone here; it changes when the resulting focus event is dispatched.
  if (next != nullptr) backend_.ActivateWindow(next->Handle());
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
        // Leaving here keeps the disabled window out of both handles, so the last active one still
        // names the window to return to.
        break;
      }
      active_window_ = event.window;
      last_active_window_ = event.window;
      break;
    case EventType::kFocusOut:
      // If the new window's focus-in came first, the old window's focus-out must not clear it.
      if (active_window_ == event.window) active_window_ = kNoWindow;
      break;
    case EventType::kExpose:
      if (form != nullptr && form->Visible()) {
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
    case EventType::kDisplayChanged:
      for (const auto& each : forms_) each->DisplayChanged();
      break;
    case EventType::kSceneReset:
      if (OnSceneReset) OnSceneReset();
      break;
    case EventType::kSessionEnd:
    case EventType::kDisplayLost:
      // The loop ends the run itself.
      break;
  }
}

void TApplication::Run() {
  if (main_form_ != nullptr && !main_form_->Visible()) main_form_->Show();
  loop_.Run();
}

void TApplication::ExitProcessing() {
  // The destructor calls this again after an explicit call, which then has nothing left to do.
  if (exit_processed_) return;
  exit_processed_ = true;
  // All windows disappear together, then they are destroyed newest first,
  // so the backdrop goes last.
  std::vector<WindowHandle> shown;
  for (const auto& form : forms_) {
    if (form->HandleAllocated() && form->Visible()) shown.push_back(form->Handle());
  }
  if (!shown.empty()) backend_.HideWindows(shown);
  // From here on ActivateNextAfter finds no candidate, and no pointer to a destroyed form remains.
  stacking_.clear();
  while (!forms_.empty()) {
    std::unique_ptr<TForm> form = std::move(forms_.back());
    // The form leaves the list before its destructor runs, so FormFor cannot return a
    // half-destroyed window.
    forms_.pop_back();
    if (form.get() == main_form_) main_form_ = nullptr;
    form.reset();
  }
}

}  // namespace abc
