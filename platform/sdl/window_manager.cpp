#include "platform/sdl/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include "platform/sdl/x_event_wait.h"

namespace abc::sdl {
namespace {

// ---------------------------------------------------------------------------
// Timing of the work that waits for the manager.

// A map request that has not been answered by then is made again. Managers
// that are starting up (openbox among them) can drop a request that reaches
// them while they take over the screen; a second request reaches the
// finished manager. A request a manager is merely slow with does no harm
// when repeated: managers ignore a map request for a window they manage.
constexpr std::uint32_t kMapRetryMs = 500;
// How long after the program lost the focus, or asked for it, it looks
// whether anyone has it (see KeepFocus): long enough for a manager to finish
// handing the focus on, short enough that a key typed right after is not lost.
constexpr std::uint32_t kFocusCheckDelayMs = 100;
// How many times, that far apart, the focus is looked at again while the
// window that should have it is mapped but not viewable (see KeepFocus).
constexpr int kFocusChecksWhileUnviewable = 30;
// How long after a window is shown the program still corrects a move the
// manager makes (see CorrectPlace). Managers place a window while showing it,
// within a few of their main-loop turns; a later move is the user's own.
constexpr std::uint32_t kPlaceWatchMs = 1000;
// The longest wait for the server to report the time of a property change.
constexpr std::chrono::milliseconds kServerTimeDeadline{200};

constexpr int kPropertyFormat32 = 32;

// The Motif hints that every manager reads for decorations: only the
// decorations field is given, and it asks for none.
constexpr long kMotifHintsDecorations = 1L << 1;
struct MotifWmHints {
  unsigned long flags;
  unsigned long functions;
  unsigned long decorations;
  long input_mode;
  unsigned long status;
};
constexpr int kMotifHintsLength = 5;

// _NET_ACTIVE_WINDOW source indication: a request made by an application.
constexpr long kActivationFromApplication = 1;

bool EventTime(const XEvent& event, Time& time, bool& from_user) {
  from_user = false;
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      from_user = true;
      time = event.xkey.time;
      return true;
    case ButtonPress:
    case ButtonRelease:
      from_user = true;
      time = event.xbutton.time;
      return true;
    case MotionNotify:
      time = event.xmotion.time;
      return true;
    case EnterNotify:
    case LeaveNotify:
      time = event.xcrossing.time;
      return true;
    case PropertyNotify:
      time = event.xproperty.time;
      return true;
    default:
      return false;
  }
}

// Reads a list property of 8-bit items (a string) or 32-bit ones (atoms,
// windows, cardinals) into `Item`s; empty when the property is missing or of
// another type or item size.
template <typename Item, int kFormat = kPropertyFormat32>
std::vector<Item> ReadList(Display* display, ::Window window, Atom property, Atom type) {
  constexpr long kLongestList = 4096;
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<Item> items;
  if (XGetWindowProperty(display, window, property, 0, kLongestList, False, type, &actual_type,
                         &format, &count, &after, &data) == Success &&
      actual_type == type && format == kFormat) {
    if constexpr (kFormat == kPropertyFormat32) {
      // Xlib hands out 32-bit items as longs.
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      items.assign(values, values + count);
    } else {
      items.assign(data, data + count);
    }
  }
  if (data != nullptr) XFree(data);
  return items;
}

template <typename Item>
bool Contains(const std::vector<Item>& items, Item item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

WindowManagerLink::WindowManagerLink(Display* display, const MonotonicClock& clock)
    : display_(display), clock_(clock), root_(DefaultRootWindow(display)), atoms_(display) {}

WindowManagerLink::Record* WindowManagerLink::Find(::Window xwindow) {
  auto it = windows_.find(xwindow);
  return it == windows_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Describing a window.

void WindowManagerLink::Describe(::Window xwindow, const WindowSpec& spec, ::Window owner) {
  Record& record = windows_[xwindow];
  record.focus = spec.focus;
  record.stacking = spec.stacking;

  // Under a manager that centres floating windows and raises a clicked one
  // above the others, a managed main window would be covered by the backdrop
  // at the first click on it, and the help window could not be placed over
  // the main window's corner. The windows that stay on top are then shown
  // without the manager: they lie above every managed window, where the
  // program puts them. The backdrop stays managed, and takes the focus from
  // the manager, so that the program may hand it on to its own windows
  // (such a manager lets a program move the focus only between windows of
  // the one it focused).
  const bool centring_manager = ManagerCentresAndRaisesFloating();
  record.unmanaged = centring_manager && spec.stacking == WindowStacking::kTopmost;
  if (record.unmanaged) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display_, xwindow, CWOverrideRedirect, &attributes);
  }
  const bool takes_input = spec.focus == WindowFocus::kAccepts || centring_manager;

  // A window with an owner is a dialog of it: stacking managers keep it in
  // front of its owner, and tiling managers float it rather than making it a
  // tile.
  const Atom type = owner != None ? atoms_[AtomName::kNetWmWindowTypeDialog]
                                  : atoms_[AtomName::kNetWmWindowTypeNormal];
  XChangeProperty(display_, xwindow, atoms_[AtomName::kNetWmWindowType], XA_ATOM, kPropertyFormat32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
  if (owner != None) XSetTransientForHint(display_, xwindow, owner);

  std::vector<Atom> states;
  if (spec.stacking == WindowStacking::kTopmost)
    states.push_back(atoms_[AtomName::kNetWmStateAbove]);
  if (spec.taskbar == TaskbarEntry::kHidden) {
    states.push_back(atoms_[AtomName::kNetWmStateSkipTaskbar]);
    states.push_back(atoms_[AtomName::kNetWmStateSkipPager]);
  }
  if (spec.placement == WindowPlacement::kMaximized) {
    // A window that is borderless, covers the screen and is not maximised
    // counts as an old-style full-screen window for some managers, which
    // then lift it above everything. Kept maximised it stays in the normal
    // layer.
    states.push_back(atoms_[AtomName::kNetWmStateMaximizedVert]);
    states.push_back(atoms_[AtomName::kNetWmStateMaximizedHorz]);
  }
  XChangeProperty(display_, xwindow, atoms_[AtomName::kNetWmState], XA_ATOM, kPropertyFormat32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(states.data()),
                  static_cast<int>(states.size()));

  const MotifWmHints motif{kMotifHintsDecorations, 0, 0, 0, 0};
  XChangeProperty(display_, xwindow, atoms_[AtomName::kMotifWmHints],
                  atoms_[AtomName::kMotifWmHints], kPropertyFormat32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&motif), kMotifHintsLength);

  // The focus model (ICCCM 4.1.7). A window that takes the focus is
  // "locally active": the manager gives it the focus and may also send it
  // WM_TAKE_FOCUS, which Observe answers. A window that never takes it has
  // the input hint cleared and no WM_TAKE_FOCUS ("no input"), so that the
  // manager never gives it the keyboard and a click on it does not move the
  // focus away from the program's other windows.
  XWMHints* hints = XGetWMHints(display_, xwindow);
  XWMHints fresh{};
  XWMHints* target = hints != nullptr ? hints : &fresh;
  target->flags |= InputHint;
  target->input = takes_input ? True : False;
  XSetWMHints(display_, xwindow, target);
  if (hints != nullptr) XFree(hints);

  Atom* protocols = nullptr;
  int count = 0;
  std::vector<Atom> kept;
  if (XGetWMProtocols(display_, xwindow, &protocols, &count) != 0) {
    for (int i = 0; i < count; ++i) {
      if (protocols[i] != atoms_[AtomName::kWmTakeFocus]) kept.push_back(protocols[i]);
    }
    XFree(protocols);
  }
  if (takes_input) kept.push_back(atoms_[AtomName::kWmTakeFocus]);
  XSetWMProtocols(display_, xwindow, kept.data(), static_cast<int>(kept.size()));

  Place(xwindow, spec);
}

void WindowManagerLink::Place(::Window xwindow, const WindowSpec& spec) {
  // Managers place a new window from its size hints: the position is given
  // as the program's own choice, so that it is kept rather than replaced by
  // the manager's placement. Every window of the program has one size: with
  // equal minimum and maximum, managers neither offer to resize it nor, the
  // tiling ones, make it a tile.
  if (Record* record = Find(xwindow)) {
    record->bounds = spec.bounds;
    record->placement = spec.placement;
  }
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  const int width = std::max(spec.bounds.Width(), 1);
  const int height = std::max(spec.bounds.Height(), 1);
  hints->flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize | PWinGravity;
  hints->x = spec.bounds.left;
  hints->y = spec.bounds.top;
  hints->width = width;
  hints->height = height;
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  // The position is that of the window itself, not of a frame around it.
  hints->win_gravity = StaticGravity;
  XSetWMNormalHints(display_, xwindow, hints);
  XFree(hints);
}

void WindowManagerLink::Forget(::Window xwindow) {
  windows_.erase(xwindow);
  if (focus_owner_ == xwindow) focus_owner_ = None;
}

// ---------------------------------------------------------------------------
// Mapping and activation.

void WindowManagerLink::Map(::Window xwindow, Activation activation) {
  Record* record = Find(xwindow);
  if (record == nullptr) return;
  if (activation == Activation::kNoActivate || record->focus == WindowFocus::kNever) {
    // A user time of 0 asks the manager not to give a newly mapped window
    // the focus (EWMH, _NET_WM_USER_TIME).
    SetUserTime(xwindow, 0);
    record->activate_when_shown = false;
  } else {
    // The time of the user's action that led to the window, where there was
    // one, lets managers with focus-stealing prevention give it the focus.
    if (last_user_time_ != CurrentTime) {
      SetUserTime(xwindow, last_user_time_);
    } else {
      XDeleteProperty(display_, xwindow, atoms_[AtomName::kNetWmUserTime]);
    }
    record->activate_when_shown = true;
    focus_owner_ = xwindow;
    focus_checks_left_ = kFocusChecksWhileUnviewable;
  }
  // The program never waits for the window to appear: the manager may be
  // starting, busy, or drop the request. The MapNotify that Observe sees
  // says when it has appeared; until then Tick repeats the request.
  XMapRaised(display_, xwindow);
  record->map_requested = true;
  record->mapped = false;
  record->map_request_ms = NowMs();
  XFlush(display_);
}

void WindowManagerLink::Withdrawn(::Window xwindow) {
  if (Record* record = Find(xwindow)) {
    record->map_requested = false;
    record->activate_when_shown = false;
    record->mapped = false;
  }
  if (focus_owner_ == xwindow) focus_owner_ = None;
}

void WindowManagerLink::Activate(::Window xwindow) {
  Record* record = Find(xwindow);
  if (record == nullptr || record->focus == WindowFocus::kNever) return;
  focus_owner_ = xwindow;
  focus_checks_left_ = kFocusChecksWhileUnviewable;
  if (!record->mapped) {
    // Not shown yet: asked for once it is.
    record->activate_when_shown = true;
    return;
  }
  RequestActivation(xwindow, KnownOrFetchedTime(xwindow));
}

WindowManagerLink::Manager WindowManagerLink::CurrentManager() {
  // An EWMH manager names a window of its own on the root, which names
  // itself in turn; a window left behind by a manager that has gone does not.
  const auto check =
      ReadList<::Window>(display_, root_, atoms_[AtomName::kNetSupportingWmCheck], XA_WINDOW);
  if (check.size() == 1 &&
      ReadList<::Window>(display_, check.front(), atoms_[AtomName::kNetSupportingWmCheck],
                         XA_WINDOW) == check) {
    manager_check_ = check.front();
    supported_ = ReadList<Atom>(display_, root_, atoms_[AtomName::kNetSupported], XA_ATOM);
    if (Contains(supported_, atoms_[AtomName::kNetActiveWindow])) return Manager::kEwmh;
  } else {
    manager_check_ = None;
    supported_.clear();
  }
  // Any manager redirects the root's structure requests to itself.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, root_, &attributes) != 0 &&
      (attributes.all_event_masks & SubstructureRedirectMask) != 0) {
    return Manager::kPlain;
  }
  return Manager::kNone;
}

bool WindowManagerLink::ManagerCentresAndRaisesFloating() {
  if (CurrentManager() != Manager::kEwmh) return false;
  constexpr std::string_view kWlrootsManager = "wlroots wm";
  constexpr int kPropertyFormat8 = 8;
  const auto name = ReadList<char, kPropertyFormat8>(
      display_, manager_check_, atoms_[AtomName::kNetWmName], atoms_[AtomName::kUtf8String]);
  return std::string_view(name.data(), name.size()) == kWlrootsManager;
}

bool WindowManagerLink::Viewable(::Window xwindow) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, xwindow, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

void WindowManagerLink::RequestActivation(::Window xwindow, Time time) {
  const Record* record = Find(xwindow);
  if (record != nullptr && !record->unmanaged && CurrentManager() == Manager::kEwmh) {
    // EWMH: the manager decides, brings the window to the front and gives
    // it the focus. The request names the window of the program that is
    // active now, if any, so that the manager sees it as a change within
    // the program.
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = xwindow;
    message.xclient.message_type = atoms_[AtomName::kNetActiveWindow];
    message.xclient.format = kPropertyFormat32;
    message.xclient.data.l[0] = kActivationFromApplication;
    message.xclient.data.l[1] = static_cast<long>(time);
    ::Window active = None;
    int revert_to = 0;
    XGetInputFocus(display_, &active, &revert_to);
    message.xclient.data.l[2] = Find(active) != nullptr ? static_cast<long>(active) : 0;
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  } else {
    // No manager, one that knows no activation requests, or a window the
    // manager does not manage: the program raises the window and sets the
    // focus itself, as the ICCCM allows.
    XRaiseWindow(display_, xwindow);
    FocusDirectly(xwindow, FetchServerTime(xwindow));
  }
  XFlush(display_);
}

void WindowManagerLink::FocusDirectly(::Window xwindow, Time time) {
  // The server refuses the focus for a window that is not viewable (a
  // reparenting manager may map the window before its frame); such a
  // window gets the focus at its next Expose, which comes when it becomes
  // viewable.
  if (!Viewable(xwindow)) return;
  XSetInputFocus(display_, xwindow, RevertToParent, time);
}

// ---------------------------------------------------------------------------
// Server time.

void WindowManagerLink::SetUserTime(::Window xwindow, Time time) {
  const long value = static_cast<long>(time);
  XChangeProperty(display_, xwindow, atoms_[AtomName::kNetWmUserTime], XA_CARDINAL,
                  kPropertyFormat32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
}

Time WindowManagerLink::FetchServerTime(::Window xwindow) {
  // Appending nothing to a property changes nothing, but the server still
  // reports the change with its time (ICCCM 2.1). The report of this very
  // change is known by its request number: an older probe's report may
  // still wait in the queue.
  const Atom probe = atoms_[AtomName::kTimestampProbe];
  const unsigned long request = NextRequest(display_);
  XChangeProperty(display_, xwindow, probe, XA_CARDINAL, kPropertyFormat32, PropModeAppend, nullptr,
                  0);
  XFlush(display_);
  const auto report = WaitForXEvent(
      display_,
      [xwindow, probe, request](const XEvent& event) {
        return event.type == PropertyNotify && event.xproperty.window == xwindow &&
               event.xproperty.atom == probe && event.xproperty.serial >= request;
      },
      std::chrono::steady_clock::now() + kServerTimeDeadline);
  if (report.has_value()) NoteTime(report->xproperty.time);
  return last_event_time_;
}

void WindowManagerLink::NoteTime(Time time) {
  // The server's time only moves on, but the program does not always see
  // events in that order: the probe's report is read as soon as it comes,
  // while the events before it still wait in the queue. The difference of
  // two times, taken as signed, says which is newer across the wrap of the
  // server's 32-bit millisecond count.
  if (last_event_time_ == CurrentTime ||
      static_cast<std::int32_t>(static_cast<std::uint32_t>(time - last_event_time_)) > 0) {
    last_event_time_ = time;
  }
}

Time WindowManagerLink::KnownOrFetchedTime(::Window xwindow) {
  return last_event_time_ != CurrentTime ? last_event_time_ : FetchServerTime(xwindow);
}

// ---------------------------------------------------------------------------
// Events and waiting work.

void WindowManagerLink::Observe(const XEvent& event) {
  Time time = CurrentTime;
  bool from_user = false;
  if (EventTime(event, time, from_user) && time != CurrentTime) {
    NoteTime(time);
    if (from_user) last_user_time_ = time;
  }
  switch (event.type) {
    case MapNotify:
      if (Record* record = Find(event.xmap.window)) {
        const bool first_map = record->map_requested;
        record->mapped = true;
        record->map_requested = false;
        if (first_map) {
          record->place_watch_until_ms = NowMs() + kPlaceWatchMs;
          record->place_corrected = false;
          CorrectPlace(event.xmap.window, *record);
        }
        if (record->activate_when_shown) {
          record->activate_when_shown = false;
          RequestActivation(event.xmap.window, KnownOrFetchedTime(event.xmap.window));
          // A manager that shows windows but gives nobody the focus (some
          // compositors' X managers, when they have no keyboard) is found
          // out by looking a little later.
          CheckFocusIn(kFocusCheckDelayMs);
        }
      }
      break;
    case PropertyNotify:
      if (event.xproperty.window != root_) break;
      if (event.xproperty.atom == atoms_[AtomName::kNetClientListStacking]) {
        KeepTopmostAbove();
      } else if (event.xproperty.atom == atoms_[AtomName::kNetActiveWindow]) {
        // The manager made another window active: if that is one that takes
        // no keys (the backdrop, under a manager whose focus follows the
        // pointer), the keys may have gone to nobody.
        CheckFocusIn(kFocusCheckDelayMs);
      }
      break;
    case ConfigureNotify:
      if (Record* record = Find(event.xconfigure.window))
        CorrectPlace(event.xconfigure.window, *record);
      break;
    case UnmapNotify:
      if (Record* record = Find(event.xunmap.window)) record->mapped = false;
      break;
    case Expose:
      // An exposed window is mapped. This also tells of a map that SDL
      // takes out of the queue unseen: when a manager reparents a window
      // (a new manager taking over), SDL removes the MapNotify that follows
      // the UnmapNotify. And the window that should have the focus may have
      // become viewable only now (see KeepFocus).
      if (Record* record = Find(event.xexpose.window)) record->mapped = true;
      if (event.xexpose.count == 0 && event.xexpose.window == focus_owner_) CheckFocusIn(0);
      break;
    case FocusIn:
      if (Find(event.xfocus.window) != nullptr && event.xfocus.mode == NotifyNormal &&
          event.xfocus.detail != NotifyPointer && event.xfocus.detail != NotifyInferior) {
        focus_owner_ = event.xfocus.window;
        focus_check_pending_ = false;
        focus_checks_left_ = kFocusChecksWhileUnviewable;
      }
      break;
    case FocusOut:
      if (Find(event.xfocus.window) != nullptr && event.xfocus.detail != NotifyInferior) {
        focus_checks_left_ = kFocusChecksWhileUnviewable;
        CheckFocusIn(kFocusCheckDelayMs);
      }
      break;
    case ClientMessage: {
      // WM_TAKE_FOCUS: the manager hands the focus over, with the time to
      // set it at.
      const XClientMessageEvent& message = event.xclient;
      const Record* record = Find(message.window);
      if (record != nullptr && record->focus == WindowFocus::kAccepts &&
          message.message_type == atoms_[AtomName::kWmProtocols] &&
          message.format == kPropertyFormat32 &&
          static_cast<Atom>(message.data.l[0]) == atoms_[AtomName::kWmTakeFocus]) {
        XSetInputFocus(display_, message.window, RevertToParent,
                       static_cast<Time>(message.data.l[1]));
        XFlush(display_);
      }
      break;
    }
    default:
      break;
  }
}

void WindowManagerLink::CheckFocusIn(std::uint32_t delay_ms) {
  focus_check_pending_ = true;
  focus_check_ms_ = NowMs() + delay_ms;
}

std::int32_t WindowManagerLink::Tick() {
  const std::uint32_t now_ms = NowMs();
  std::int32_t next_ms = -1;
  auto sooner = [&next_ms](std::uint32_t ms) {
    const auto wait_ms = static_cast<std::int32_t>(ms);
    if (next_ms < 0 || wait_ms < next_ms) next_ms = wait_ms;
  };
  for (auto& [xwindow, record] : windows_) {
    if (!record.map_requested) continue;
    const std::uint32_t waited_ms = now_ms - record.map_request_ms;
    if (waited_ms >= kMapRetryMs) {
      XMapRaised(display_, xwindow);
      record.map_request_ms = now_ms;
      XFlush(display_);
      sooner(kMapRetryMs);
    } else {
      sooner(kMapRetryMs - waited_ms);
    }
  }
  if (focus_check_pending_) {
    const auto left_ms = static_cast<std::int32_t>(focus_check_ms_ - now_ms);
    if (left_ms <= 0) {
      focus_check_pending_ = false;
      KeepFocus();
    } else {
      sooner(static_cast<std::uint32_t>(left_ms));
    }
  }
  return next_ms;
}

// Some managers place new windows by rules of their own and pass over the
// position the program gives (awesome's default rules move a window where it
// overlaps no other; i3 centres a floating window that asks for 0, 0). The
// window is asked once, as soon as it is shown, to move where it belongs; a
// manager that honours requests to move honours that one. A window the
// manager has maximised keeps the place the manager gives it, which leaves
// room for the desktop's panels; one it could not maximise (tiling managers
// know no maximised state) is put where its size hints say.
void WindowManagerLink::CorrectPlace(::Window xwindow, Record& record) {
  if (record.unmanaged || record.place_corrected || !record.mapped ||
      static_cast<std::int32_t>(record.place_watch_until_ms - NowMs()) <= 0) {
    return;
  }
  if (record.placement == WindowPlacement::kMaximized && IsMaximizedByManager(xwindow)) return;
  int x = 0;
  int y = 0;
  ::Window child = None;
  if (XTranslateCoordinates(display_, xwindow, root_, 0, 0, &x, &y, &child) == 0) return;
  if (x == record.bounds.left && y == record.bounds.top) return;
  record.place_corrected = true;
  XMoveWindow(display_, xwindow, record.bounds.left, record.bounds.top);
  XFlush(display_);
}

bool WindowManagerLink::IsMaximizedByManager(::Window xwindow) {
  // A manager that knows no maximised state leaves the state the program
  // asked for on the window, without acting on it.
  CurrentManager();
  const auto states = ReadList<Atom>(display_, xwindow, atoms_[AtomName::kNetWmState], XA_ATOM);
  return Contains(supported_, atoms_[AtomName::kNetWmStateMaximizedVert]) &&
         Contains(supported_, atoms_[AtomName::kNetWmStateMaximizedHorz]) &&
         Contains(states, atoms_[AtomName::kNetWmStateMaximizedVert]) &&
         Contains(states, atoms_[AtomName::kNetWmStateMaximizedHorz]);
}

// Managers without a layer for windows that stay on top (the tiling ones)
// raise a window that is clicked, the backdrop included, above the
// program's topmost windows. Whenever the manager's stacking list shows a
// window of the program that is not topmost above one that is, the topmost
// ones are raised again, bottom one first, and the window that should have
// the focus is activated last, so that it ends up in front with the focus.
// Managers that keep topmost windows in their own layer never show that
// order, so this never runs there.
void WindowManagerLink::KeepTopmostAbove() {
  std::vector<::Window> ours;  // the program's shown windows, bottom first
  for (::Window xwindow :
       ReadList<::Window>(display_, root_, atoms_[AtomName::kNetClientListStacking], XA_WINDOW)) {
    const Record* record = Find(xwindow);
    if (record != nullptr && record->mapped) ours.push_back(xwindow);
  }
  bool normal_seen = false;
  bool out_of_order = false;
  for (auto it = ours.rbegin(); it != ours.rend(); ++it) {
    const bool topmost = Find(*it)->stacking == WindowStacking::kTopmost;
    if (!topmost) normal_seen = true;
    out_of_order |= topmost && normal_seen;
  }
  if (!out_of_order) return;
  const Time time = KnownOrFetchedTime(ours.front());
  for (::Window xwindow : ours) {
    if (Find(xwindow)->stacking == WindowStacking::kTopmost && xwindow != focus_owner_) {
      RequestActivation(xwindow, time);
    }
  }
  if (const Record* owner = Find(focus_owner_); owner != nullptr && owner->mapped) {
    RequestActivation(focus_owner_, time);
  }
  XFlush(display_);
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
// another program's window is left alone.
void WindowManagerLink::KeepFocus() {
  const Record* owner = Find(focus_owner_);
  if (owner == nullptr || !owner->mapped || owner->focus == WindowFocus::kNever) return;
  ::Window focus = None;
  int revert_to = 0;
  XGetInputFocus(display_, &focus, &revert_to);
  auto keyless = [this](::Window window) {
    const Record* record = Find(window);
    return window == None || window == PointerRoot || window == root_ ||
           (record != nullptr && record->focus == WindowFocus::kNever);
  };
  if (const Record* holder = Find(focus); holder != nullptr && !keyless(focus)) {
    focus_retake_asked_ = false;
    return;
  }
  const Manager manager = CurrentManager();
  if (!keyless(focus)) {
    // Another window has the X focus: the manager's own focus window
    // (awesome keeps one) or another program's. The manager's active window
    // tells them apart.
    if (manager != Manager::kEwmh) return;
    const auto active =
        ReadList<::Window>(display_, root_, atoms_[AtomName::kNetActiveWindow], XA_WINDOW);
    if (!active.empty() && !keyless(active.front())) return;
  }
  if (manager == Manager::kEwmh && !owner->unmanaged && !focus_retake_asked_) {
    focus_retake_asked_ = true;
    RequestActivation(focus_owner_, FetchServerTime(focus_owner_));
    CheckFocusIn(kFocusCheckDelayMs);
    return;
  }
  if (!Viewable(focus_owner_)) {
    // Between two managers, or between a manager's map and its frame's, the
    // window is mapped but not yet viewable: looked at again shortly, for a
    // while.
    if (focus_checks_left_ > 0) {
      --focus_checks_left_;
      CheckFocusIn(kFocusCheckDelayMs);
    }
    return;
  }
  focus_retake_asked_ = false;
  FocusDirectly(focus_owner_, FetchServerTime(focus_owner_));
  XFlush(display_);
}

}  // namespace abc::sdl
