#include "platform/x11/wm/stacking.h"

#include <X11/Xutil.h>

#include <algorithm>

#include "platform/x11/wm/property_list.h"
#include "platform/x11/wm/window_manager.h"

namespace abc::x11::wm {
namespace {

// How long after a restack the order is read: a manager restacks several
// windows in a row, and the order between two of its requests means nothing.
constexpr std::uint32_t kSettleMs = 50;
// How long the manager has to put the order right once asked; the first look
// after that judges whether it did.
constexpr std::uint32_t kAnswerMs = 250;
// How long the program waits for the manager to let go of a window it
// withdraws before it shows the window without the manager all the same.
constexpr std::uint32_t kHandOverMs = 300;
// The program raises its unmanaged windows again at most this many times
// in this while: a manager that answers each raise with one of its own
// must not keep both busy.
constexpr int kRaisesPerWhile = 2;
constexpr std::uint32_t kRaiseWhileMs = 1000;
// How many times an unmanaged window that someone else hides is shown again
// (see Observe).
constexpr int kRemaps = 2;
// Deeper than any manager nests its frames.
constexpr int kDeepestFrame = 16;

}  // namespace

Stacking::Stacking(const Context& context, Focus& focus, Placement& placement)
    : context_(context), focus_(focus), placement_(placement) {}

void Stacking::Shown(ManagedWindow& record) {
  record.shown_order = ++shows_;
  record.seen_in_front = false;
  record.frame_checked = false;
  record.shown_by_program = true;
  record.remaps_left = kRemaps;
}

void Stacking::Withdrawn(ManagedWindow& record) {
  record.handing_over = false;
  record.shown_by_program = false;
}

void Stacking::Observe(const XEvent& event) {
  switch (event.type) {
    case ReparentNotify:
      // Heard both from the window and from the root it leaves or joins.
      if (context_.windows.Find(event.xreparent.window) != nullptr) {
        NoteReparent(event.xreparent.window, event.xreparent.parent);
      }
      break;
    case UnmapNotify:
      // A manager that has just let go of a window may still hide it as the
      // last step of letting go, after the program has shown it without
      // the manager: it is shown again, a limited number of times.
      if (ManagedWindow* record = context_.windows.Find(event.xunmap.window);
          record != nullptr && !ReportsRootChild(event, context_.root) && record->unmanaged &&
          record->shown_by_program && !record->handing_over && record->remaps_left > 0) {
        --record->remaps_left;
        record->activate_when_shown = event.xunmap.window == focus_.Owner();
        placement_.Map(event.xunmap.window, *record);
      }
      break;
    case ConfigureNotify:
    case MapNotify: {
      // A restack or a show of one of the root's children that holds a
      // window of the program, or a show of a window of the program.
      const ::Window window = event.type == MapNotify ? event.xmap.window : event.xconfigure.window;
      const bool about_root_child = ReportsRootChild(event, context_.root);
      for (auto& [xwindow, record] : context_.windows) {
        const ::Window top = record.toplevel != None ? record.toplevel : xwindow;
        if ((about_root_child && window == top) ||
            (!about_root_child && event.type == MapNotify && window == xwindow)) {
          LookAfter(kSettleMs);
          break;
        }
      }
      break;
    }
    case PropertyNotify:
      // A manager lets go of a window by removing its WM_STATE or setting it
      // to withdrawn (some set it anew at every turn), its last step.
      if (ManagedWindow* record = context_.windows.Find(event.xproperty.window);
          record != nullptr && record->handing_over &&
          event.xproperty.atom == context_.atoms[AtomName::kWmState]) {
        NoteLetGo(event.xproperty.window, *record);
      }
      break;
    default:
      break;
  }
}

std::int32_t Stacking::Tick(std::uint32_t now_ms) {
  std::int32_t next_ms = -1;
  auto sooner = [&next_ms](std::int32_t ms) {
    if (next_ms < 0 || ms < next_ms) next_ms = ms;
  };
  for (auto& [xwindow, record] : context_.windows) {
    if (record.place_refused && record.stacking == WindowStacking::kTopmost &&
        record.shown_by_program && !record.unmanaged) {
      // The manager keeps a window that stays on top where the program does
      // not put it (see Placement::CorrectPlace).
      TakeFromManager(ManagerTrait::kKeepsItsOwnPlaces);
      break;
    }
  }
  for (auto& [xwindow, record] : context_.windows) {
    if (!record.handing_over) continue;
    const auto left_ms = static_cast<std::int32_t>(record.handover_until_ms - now_ms);
    if (left_ms <= 0) {
      ShowUnmanaged(xwindow, record);
    } else {
      sooner(left_ms);
    }
  }
  if (look_pending_ && static_cast<std::int32_t>(look_ms_ - now_ms) <= 0) {
    look_pending_ = false;
    // A server that does not answer is not asked; the next restack has the
    // order looked at again.
    if (auto any = context_.windows.begin();
        any != context_.windows.end() && context_.time.Answers(any->first)) {
      Look();
    }
  }
  if (look_pending_) sooner(std::max(static_cast<std::int32_t>(look_ms_ - now_ms), 0));
  return next_ms;
}

void Stacking::LookAfter(std::uint32_t delay_ms) {
  const std::uint32_t at_ms = context_.clock.NowMs32() + delay_ms;
  if (!look_pending_ || static_cast<std::int32_t>(at_ms - look_ms_) > 0) look_ms_ = at_ms;
  look_pending_ = true;
}

bool Stacking::IsWithdrawn(::Window xwindow) {
  const Atom wm_state = context_.atoms[AtomName::kWmState];
  const auto state = ReadList<long>(context_.display, xwindow, wm_state, wm_state);
  return state.empty() || state.front() == WithdrawnState;
}

::Window Stacking::TopLevelOf(::Window xwindow) {
  ::Window window = xwindow;
  for (int depth = 0; depth < kDeepestFrame; ++depth) {
    ::Window root = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(context_.display, window, &root, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    if (parent == None || parent == root) break;
    window = parent;
  }
  return window;
}

void Stacking::NoteReparent(::Window xwindow, ::Window parent) {
  ManagedWindow* record = context_.windows.Find(xwindow);
  if (record == nullptr) return;
  record->toplevel = parent == context_.root ? xwindow : TopLevelOf(parent);
  // A manager that frames windows puts a window it lets go of back on the
  // root first.
  if (record->handing_over) NoteLetGo(xwindow, *record);
}

void Stacking::NoteLetGo(::Window xwindow, ManagedWindow& record) {
  if ((record.toplevel == None || record.toplevel == xwindow) && IsWithdrawn(xwindow)) {
    ShowUnmanaged(xwindow, record);
  }
}

std::vector<Stacking::Placed> Stacking::ShownWindowsInOrder() {
  std::vector<Placed> shown;
  ::Window root = None;
  ::Window parent = None;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(context_.display, context_.root, &root, &parent, &children, &count) == 0) {
    return shown;
  }
  for (auto& [xwindow, record] : context_.windows) {
    if (!record.mapped || record.handing_over) continue;
    const ::Window top = record.toplevel != None ? record.toplevel : xwindow;
    // The server lists the root's children bottom first.
    for (unsigned int i = 0; i < count; ++i) {
      if (children[i] == top) {
        shown.push_back(Placed{xwindow, &record, i});
        break;
      }
    }
  }
  if (children != nullptr) XFree(children);
  std::sort(shown.begin(), shown.end(),
            [](const Placed& a, const Placed& b) { return a.position < b.position; });
  return shown;
}

// The order is right when every window that stays on top lies above every
// other window of the program, and the one of them shown last, until it has
// been seen in front of the others, lies above them too. After that the
// order among them is the user's (a click on the main window may bring it
// in front of a help window).
void Stacking::Look() {
  const std::vector<Placed> shown = ShownWindowsInOrder();
  if (TitledAgainstRequest(shown)) {
    TakeFromManager(ManagerTrait::kTitlesEveryWindow);
    return;
  }
  auto topmost = [](const Placed& placed) {
    return placed.record->stacking == WindowStacking::kTopmost;
  };
  const Placed* highest_normal = nullptr;
  const Placed* newest = nullptr;
  const Placed* highest_topmost = nullptr;
  for (const Placed& placed : shown) {
    if (!topmost(placed)) {
      highest_normal = &placed;
      continue;
    }
    highest_topmost = &placed;
    if (newest == nullptr || placed.record->shown_order > newest->record->shown_order) {
      newest = &placed;
    }
  }
  if (newest == nullptr) return;
  bool right = newest->record->seen_in_front || newest == highest_topmost;
  for (const Placed& placed : shown) {
    if (topmost(placed) && highest_normal != nullptr &&
        placed.position < highest_normal->position) {
      right = false;
    }
  }
  if (right) {
    newest->record->seen_in_front = true;
    asked_ = false;
    return;
  }
  // The windows that stay on top, to be raised in the order they have now,
  // bottom first, the newest last while it has not yet been seen in front.
  std::vector<Placed> managed;
  std::vector<Placed> unmanaged;
  for (const Placed& placed : shown) {
    if (!topmost(placed) || (&placed == newest && !placed.record->seen_in_front)) continue;
    (placed.record->unmanaged ? unmanaged : managed).push_back(placed);
  }
  if (!newest->record->seen_in_front) {
    (newest->record->unmanaged ? unmanaged : managed).push_back(*newest);
  }
  RaiseUnmanaged(unmanaged);
  if (managed.empty()) return;
  if (!asked_) {
    asked_ = true;
    AskManagerToRaise(managed);
    LookAfter(kAnswerMs);
    return;
  }
  // Asked, and the order is still wrong: the manager keeps its own.
  asked_ = false;
  TakeFromManager(ManagerTrait::kRaisesClickedAboveAll);
}

void Stacking::TakeFromManager(ManagerTrait trait) {
  context_.manager.Learn(trait);
  for (auto& [xwindow, record] : context_.windows) {
    if (record.stacking == WindowStacking::kTopmost && !record.unmanaged &&
        record.shown_by_program) {
      HandOver(xwindow, record);
    }
  }
}

// Every window of the program asks for no decorations. A manager that
// frames one of them with more than an even border round it (a title bar)
// passes over that request, and will for every window. The backdrop is
// looked at too, as soon as it is shown: what its frame tells is known
// before the windows that stay on top are first given to the manager (see
// Placement::Map), which then holds none of them. A window the manager has
// not framed is looked at again at its next show, but the backdrop is
// counted as looked at, so that the windows held back for it go on.
bool Stacking::TitledAgainstRequest(const std::vector<Placed>& shown) {
  for (const Placed& placed : shown) {
    ManagedWindow& record = *placed.record;
    if (record.unmanaged || record.frame_checked) continue;
    if (record.toplevel == None || record.toplevel == placed.xwindow) {
      if (record.stacking == WindowStacking::kNormal) record.frame_checked = true;
      continue;
    }
    record.frame_checked = true;
    ::Window root = None;
    int frame_x = 0;
    int frame_y = 0;
    unsigned int frame_width = 0;
    unsigned int frame_height = 0;
    unsigned int frame_border = 0;
    unsigned int depth = 0;
    int x = 0;
    int y = 0;
    ::Window child = None;
    if (XGetGeometry(context_.display, record.toplevel, &root, &frame_x, &frame_y, &frame_width,
                     &frame_height, &frame_border, &depth) == 0 ||
        XTranslateCoordinates(context_.display, placed.xwindow, context_.root, 0, 0, &x, &y,
                              &child) == 0) {
      continue;
    }
    // The frame's place is that of its X border, outside it.
    const int border = static_cast<int>(frame_border);
    const int left = x - frame_x;
    const int top = y - frame_y;
    const int right = frame_x + static_cast<int>(frame_width) + 2 * border - x - record.size.width;
    const int bottom =
        frame_y + static_cast<int>(frame_height) + 2 * border - y - record.size.height;
    if (record.size != Size{} && (top != bottom || top != left || top != right)) return true;
  }
  return false;
}

void Stacking::AskManagerToRaise(const std::vector<Placed>& out_of_place) {
  // Where the manager takes activation requests, each window is activated
  // in turn (managers raise an activated window), and the window that
  // should have the focus last, so that it keeps it; elsewhere each is
  // raised, which the manager is asked to do (its ConfigureRequest).
  const bool activation = context_.manager.TakesActivationRequests();
  const Time time = context_.time.KnownOrFetched(out_of_place.front().xwindow);
  bool owner_raised = false;
  for (const Placed& placed : out_of_place) {
    if (!activation) {
      XRaiseWindow(context_.display, placed.xwindow);
    } else if (placed.xwindow != focus_.Owner()) {
      focus_.RequestActivation(placed.xwindow, time);
    } else {
      owner_raised = true;
    }
  }
  if (owner_raised) focus_.RequestActivation(focus_.Owner(), time);
  XFlush(context_.display);
}

void Stacking::RaiseUnmanaged(const std::vector<Placed>& out_of_place) {
  if (out_of_place.empty()) return;
  const std::uint32_t now_ms = context_.clock.NowMs32();
  if (now_ms - raises_since_ms_ >= kRaiseWhileMs) {
    raises_since_ms_ = now_ms;
    raises_ = 0;
  }
  if (raises_ >= kRaisesPerWhile) return;
  ++raises_;
  for (const Placed& placed : out_of_place) XRaiseWindow(context_.display, placed.xwindow);
  XFlush(context_.display);
}

// The ICCCM's way to take a window from the manager: withdraw it, and wait
// until the manager has let go of it (put it back on the root, or changed its
// WM_STATE) before it is shown again, here without the manager. The wait
// is Observe's and Tick's, never the program's.
void Stacking::HandOver(::Window xwindow, ManagedWindow& record) {
  if (record.map_held) {
    // Not given to the manager yet: it is shown without it as soon as it
    // is shown at all.
    record.unmanaged = true;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(context_.display, xwindow, CWOverrideRedirect, &attributes);
    placement_.PlaceUnmanaged(xwindow, record);
    XFlush(context_.display);
    return;
  }
  record.handing_over = true;
  record.handover_until_ms = context_.clock.NowMs32() + kHandOverMs;
  record.unmanaged = true;
  record.activate_when_shown = xwindow == focus_.Owner();
  placement_.Withdrawn(xwindow);
  XWithdrawWindow(context_.display, xwindow, DefaultScreen(context_.display));
  XFlush(context_.display);
}

void Stacking::ShowUnmanaged(::Window xwindow, ManagedWindow& record) {
  record.handing_over = false;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  XChangeWindowAttributes(context_.display, xwindow, CWOverrideRedirect, &attributes);
  // A manager that has not let go in time leaves the window in its frame;
  // the program puts it back on the root itself.
  if (record.toplevel != None && record.toplevel != xwindow) {
    XReparentWindow(context_.display, xwindow, context_.root, record.bounds.left,
                    record.bounds.top);
    record.toplevel = xwindow;
  }
  placement_.PlaceUnmanaged(xwindow, record);
  placement_.Map(xwindow, record);
}

}  // namespace abc::x11::wm
