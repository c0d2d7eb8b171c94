#include "platform/x11/wm/focus.h"

#include <X11/Xatom.h>

#include <optional>
#include <utility>

#include "platform/x11/wm/manager_request.h"
#include "platform/x11/wm/timings.h"
#include "platform/x11/wm/window_tree.h"

namespace abc::x11::wm {
namespace {

// _NET_ACTIVE_WINDOW source indication: a request made by an application.
constexpr long kActivationFromApplication = 1;

}  // namespace

Focus::Focus(const Context& context) : context_(context) {}

void Focus::Shown(::Window xwindow, ManagedWindow& window, By by, Activation activation) {
  if (by == By::kRules) {
    ActivateWhenShown(xwindow, xwindow == focus_owner_);
    return;
  }
  if (activation == Activation::kNoActivate || window.focus == WindowFocus::kNever) {
    // A user time of 0 asks the manager not to give a newly mapped window
    // the focus (EWMH, _NET_WM_USER_TIME).
    SetUserTime(xwindow, 0);
    activate_when_shown_.erase(xwindow);
  } else {
    // The time of the user's action that led to the window, where there was
    // one, lets managers with focus-stealing prevention give it the focus.
    if (context_.time.UserTime() != CurrentTime) {
      SetUserTime(xwindow, context_.time.UserTime());
    } else {
      context_.server.DeleteProperty(xwindow, context_.atoms[AtomName::kNetWmUserTime]);
    }
    activate_when_shown_.insert(xwindow);
    focus_owner_ = xwindow;
    focus_checks_left_ = kFocusChecksWhileAway;
  }
}

void Focus::Withdrawn(::Window xwindow, ManagedWindow& /*window*/, By by) {
  // The manager may now hand the focus to a window of its own.
  after_hide_.ArmIn(context_.NowMs(), kManagerFocusAfterHideMs);
  if (by == By::kRules) {
    // Taken from the manager: it asks for the focus again when it is shown
    // without it, if it should hold it.
    ActivateWhenShown(xwindow, xwindow == focus_owner_);
    return;
  }
  activate_when_shown_.erase(xwindow);
  if (focus_owner_ == xwindow) focus_owner_ = None;
  // An unmapped window loses the X focus at once; the server's FocusOut
  // comes later.
  if (focus_holder_ == xwindow) focus_holder_ = None;
}

void Focus::ActivateWhenShown(::Window xwindow, bool activate) {
  if (activate) {
    activate_when_shown_.insert(xwindow);
  } else {
    activate_when_shown_.erase(xwindow);
  }
}

void Focus::Forget(::Window xwindow) {
  activate_when_shown_.erase(xwindow);
  if (focus_owner_ == xwindow) focus_owner_ = None;
  if (focus_holder_ == xwindow) focus_holder_ = None;
}

void Focus::Activate(::Window xwindow) {
  ManagedWindow* record = context_.windows.Find(xwindow);
  if (record == nullptr || record->focus == WindowFocus::kNever) return;
  focus_owner_ = xwindow;
  focus_checks_left_ = kFocusChecksWhileAway;
  if (!record->mapped) {
    // Not shown yet: asked for once it is.
    activate_when_shown_.insert(xwindow);
    return;
  }
  RequestActivation(xwindow, context_.time.KnownOrFetched(xwindow));
}

bool Focus::Viewable(::Window xwindow) {
  // The server is asked only where the events have not told.
  if (const ManagedWindow* record = context_.windows.Find(xwindow)) {
    if (!record->mapped) return false;
    if (record->known_viewable) return true;
  }
  const std::optional<XWindowAttributes> attributes = context_.server.Attributes(xwindow);
  return attributes.has_value() && attributes->map_state == IsViewable;
}

void Focus::RequestActivation(::Window xwindow, Time time) {
  const ManagedWindow* record = context_.windows.Find(xwindow);
  if (record != nullptr && !record->unmanaged && context_.manager.TakesActivationRequests()) {
    // EWMH: the manager decides, brings the window to the front and gives
    // it the focus. The request names the window of the program that is
    // active now, if any, so that the manager sees it as a change within
    // the program; the focus events have told which one that is, and the
    // server is not asked.
    SendManagerRequest(context_, xwindow, AtomName::kNetActiveWindow,
                       {kActivationFromApplication, static_cast<long>(time),
                        static_cast<long>(focus_holder_), 0, 0});
    // Some managers pass over activation requests from applications
    // (spectrwm takes them only from pagers): whether this one did is seen
    // a little later.
    activation_asked_ = xwindow;
    activation_check_.ArmIn(context_.NowMs(), kFocusCheckDelayMs);
  } else {
    // No manager, one that knows no activation requests, or a window the
    // manager does not manage: the program raises the window and sets the
    // focus itself, as the ICCCM allows.
    context_.server.Raise(xwindow);
    FocusDirectly(xwindow, context_.time.Fetch(xwindow));
  }
  context_.server.Flush();
}

void Focus::FocusDirectly(::Window xwindow, Time time) {
  // The server refuses the focus for a window that is not viewable (a
  // reparenting manager may map the window before its frame); such a
  // window gets the focus at its next Expose, which comes when it becomes
  // viewable.
  if (!Viewable(xwindow)) return;
  context_.server.SetInputFocus(xwindow, time);
}

void Focus::SetUserTime(::Window xwindow, Time time) {
  const long value = static_cast<long>(time);
  context_.server.ChangeProperty(xwindow, context_.atoms[AtomName::kNetWmUserTime], XA_CARDINAL,
                                 kPropertyFormat32, &value, 1);
}

void Focus::Observe(const XEvent& event) {
  switch (event.type) {
    case MapNotify:
      if (context_.windows.Find(event.xmap.window) != nullptr &&
          activate_when_shown_.erase(event.xmap.window) != 0) {
        RequestActivation(event.xmap.window, context_.time.KnownOrFetched(event.xmap.window));
        // A manager that shows windows but gives nobody the focus (some
        // compositors' X managers, when they have no keyboard) is found
        // out by looking a little later.
        CheckFocusIn(kFocusCheckDelayMs);
      }
      break;
    case PropertyNotify:
      if (event.xproperty.window == context_.root &&
          event.xproperty.atom == context_.atoms[AtomName::kNetActiveWindow]) {
        // The manager made another window active: if that is one that takes
        // no keys (the backdrop, under a manager whose focus follows the
        // pointer), the keys may have gone to nobody.
        CheckFocusIn(kFocusCheckDelayMs);
      }
      break;
    case Expose:
      // The window that should have the focus may have become viewable
      // only now (see KeepFocus).
      if (event.xexpose.count == 0 && event.xexpose.window == focus_owner_) CheckFocusIn(0);
      break;
    case FocusIn: {
      FollowFocus(event.xfocus);
      const ManagedWindow* record = context_.windows.Find(event.xfocus.window);
      if (record == nullptr || event.xfocus.mode != NotifyNormal ||
          event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior) {
        break;
      }
      if (record->focus == WindowFocus::kNever) {
        TakeBackFrom(event.xfocus.window);
        break;
      }
      focus_owner_ = event.xfocus.window;
      if (activation_asked_ == event.xfocus.window) {
        activation_asked_ = None;
        activation_check_.Disarm();
      }
      focus_check_.Disarm();
      focus_checks_left_ = kFocusChecksWhileAway;
      break;
    }
    case FocusOut:
      FollowFocus(event.xfocus);
      if (context_.windows.Find(event.xfocus.window) != nullptr &&
          event.xfocus.detail != NotifyInferior) {
        focus_checks_left_ = kFocusChecksWhileAway;
        CheckFocusIn(kFocusCheckDelayMs);
      }
      break;
    case ClientMessage: {
      // WM_TAKE_FOCUS: the manager hands the focus over, with the time to
      // set it at.
      const XClientMessageEvent& message = event.xclient;
      const ManagedWindow* record = context_.windows.Find(message.window);
      if (record != nullptr && record->focus == WindowFocus::kAccepts &&
          message.message_type == context_.atoms[AtomName::kWmProtocols] &&
          message.format == kPropertyFormat32 &&
          static_cast<Atom>(message.data.l[0]) == context_.atoms[AtomName::kWmTakeFocus]) {
        context_.server.SetInputFocus(message.window, static_cast<Time>(message.data.l[1]));
        context_.server.Flush();
      }
      break;
    }
    default:
      break;
  }
}

void Focus::FollowFocus(const XFocusChangeEvent& event) {
  // Grabs leave the focus where it is; a window that holds the focus only
  // through the pointer (PointerRoot) or through a child of its own is not
  // the focus window.
  if (event.mode == NotifyGrab || event.mode == NotifyUngrab || event.detail == NotifyPointer ||
      event.detail == NotifyInferior || context_.windows.Find(event.window) == nullptr) {
    return;
  }
  if (event.type == FocusIn) {
    focus_holder_ = event.window;
  } else if (focus_holder_ == event.window) {
    focus_holder_ = None;
  }
}

void Focus::CheckFocusIn(std::uint32_t delay_ms) {
  focus_check_.ArmIn(context_.NowMs(), delay_ms);
}

void Focus::Tick(std::uint32_t now_ms) {
  if (activation_check_.Due(now_ms)) CheckActivation();
  if (focus_check_.Due(now_ms)) {
    focus_check_.Disarm();
    if (focus_owner_ != None && context_.time.WaitForProbe(focus_owner_)) {
      KeepFocus();
    } else if (focus_owner_ != None && focus_checks_left_ > 0) {
      // A server that does not answer is asked again later, for a while.
      --focus_checks_left_;
      CheckFocusIn(kFocusCheckDelayMs);
    }
  }
}

void Focus::Wake(NextWake& wake) const {
  wake.Consider(activation_check_);
  wake.Consider(focus_check_);
}

// Managers whose focus follows the pointer may give the backdrop the focus
// when the pointer enters it, and others when it is clicked, whatever its
// input hint says; the window that should have the focus takes it back at
// once, through the manager where there is one that takes activation
// requests, and the focus is looked at again shortly (KeepFocus).
void Focus::TakeBackFrom(::Window refusing) {
  const ManagedWindow* owner = context_.windows.Find(focus_owner_);
  if (owner == nullptr || !owner->mapped || owner->focus == WindowFocus::kNever) return;
  RequestActivation(focus_owner_, context_.time.KnownOrFetched(refusing));
  focus_checks_left_ = kFocusChecksWhileAway;
  CheckFocusIn(kFocusCheckDelayMs);
}

void Focus::CheckActivation() {
  const ::Window asked = std::exchange(activation_asked_, None);
  activation_check_.Disarm();
  if (asked != focus_owner_ || focus_holder_ == asked) return;
  const ManagedWindow* record = context_.windows.Find(asked);
  if (record == nullptr || !record->mapped) return;
  // The focus events may still be on their way from a server that does not
  // answer: the focus is then looked at later (KeepFocus).
  if (!context_.time.WaitForProbe(asked)) {
    CheckFocusIn(kFocusCheckDelayMs);
    return;
  }
  // The manager passed over the request: the window takes the focus itself,
  // at the time the server has just given.
  FocusDirectly(asked, context_.time.KnownOrFetched(asked));
  context_.server.Flush();
}

// The keys must not end up with nobody while the program runs. They do when
// the manager that gave out the focus goes away (stopped, or replaced by
// another): the focus falls to no window. They do too when the pointer
// crosses the backdrop under a manager whose focus follows the pointer:
// twm leaves the focus to the pointer's window (PointerRoot), awesome makes
// the backdrop its active window but, as the backdrop takes no keys, gives
// the keyboard to none of the program's windows. In those cases the window
// that should have the focus takes it back: through the manager first, where
// there is an EWMH one, and by itself if that did not help. A focus held by
// another program's window is left alone; so is one held by a window of the
// manager's own, but for a while after a window of the program was hidden,
// which the manager may answer by focusing one (aewm++).
void Focus::KeepFocus() {
  const ManagedWindow* owner = context_.windows.Find(focus_owner_);
  if (owner == nullptr || !owner->mapped || owner->focus == WindowFocus::kNever) return;
  const ::Window focus = context_.server.FocusWindow();
  auto keyless = [this](::Window window) {
    const ManagedWindow* record = context_.windows.Find(window);
    return window == None || window == PointerRoot || window == context_.root ||
           (record != nullptr && record->focus == WindowFocus::kNever);
  };
  if (const ManagedWindow* holder = context_.windows.Find(focus);
      holder != nullptr && !keyless(focus)) {
    focus_retake_asked_ = false;
    return;
  }
  const bool ewmh = context_.manager.TakesActivationRequests();
  if (!keyless(focus)) {
    // Another window has the X focus: the manager's own focus window
    // (awesome keeps one) or another program's. The manager's active window
    // tells them apart. A manager that keeps none (no EWMH) may give the
    // keys to a window of its own when a window of the program goes away:
    // for a while after that, the window with the focus tells, by whether it
    // belongs to a client of the manager's.
    if (!ewmh) {
      if (!after_hide_.Pending(context_.NowMs()) || BelongsToClient(context_, focus)) return;
    } else {
      // An active window that is one of the program's own, while the X focus
      // is on a window that is not, is one the manager no longer focuses: it
      // has let go of the window (openbox, once the program has taken its
      // windows from it after a monitor went away) and keeps naming it while
      // its focus falls to a window of its own. That focus is no other
      // program's, and the keys are taken back.
      const auto active = context_.server.ReadList32(
          context_.root, context_.atoms[AtomName::kNetActiveWindow], XA_WINDOW);
      if (!active.empty() && !keyless(active.front()) &&
          context_.windows.Find(active.front()) == nullptr) {
        return;
      }
    }
  }
  // The keys are away: looked at again shortly, for a while, until they are
  // back. Between two managers, or between a manager's map and its frame's,
  // the window is mapped but not yet viewable; a manager whose focus follows
  // the pointer may hand the focus to nobody again as the pointer moves on.
  if (focus_checks_left_ > 0) {
    --focus_checks_left_;
    CheckFocusIn(kFocusCheckDelayMs);
  }
  // The look's probe has just given the server's time.
  const Time time = context_.time.KnownOrFetched(focus_owner_);
  if (ewmh && !owner->unmanaged && !focus_retake_asked_) {
    focus_retake_asked_ = true;
    RequestActivation(focus_owner_, time);
    return;
  }
  if (!Viewable(focus_owner_)) return;
  focus_retake_asked_ = false;
  FocusDirectly(focus_owner_, time);
  context_.server.Flush();
}

}  // namespace abc::x11::wm
