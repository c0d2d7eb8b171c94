#include "platform/sdl/wm/placement.h"

#include <X11/Xatom.h>

#include <vector>

#include "platform/sdl/wm/property_list.h"

namespace abc::sdl::wm {
namespace {

// A map request that has not been answered by then is made again. Managers
// that are starting up (openbox among them) can drop a request that reaches
// them while they take over the screen; a second request reaches the
// finished manager. A request a manager is merely slow with does no harm
// when repeated: managers ignore a map request for a window they manage.
constexpr std::uint32_t kMapRetryMs = 500;
// How long after a window is shown the program still corrects a move the
// manager makes (see CorrectPlace). Managers place a window while showing it,
// within a few of their main-loop turns; a later move is the user's own.
constexpr std::uint32_t kPlaceWatchMs = 1000;

}  // namespace

Placement::Placement(const Context& context, Focus& focus) : context_(context), focus_(focus) {}

void Placement::Map(::Window xwindow, ManagedWindow& window) {
  // The program never waits for the window to appear: the manager may be
  // starting, busy, or drop the request. The MapNotify that Observe sees
  // says when it has appeared; until then Tick repeats the request.
  XMapRaised(context_.display, xwindow);
  window.map_requested = true;
  window.mapped = false;
  window.known_viewable = false;
  window.map_request_ms = NowMs();
  XFlush(context_.display);
}

void Placement::Withdrawn(::Window xwindow) {
  if (ManagedWindow* window = context_.windows.Find(xwindow)) {
    window->map_requested = false;
    window->mapped = false;
    window->known_viewable = false;
  }
}

void Placement::Observe(const XEvent& event) {
  switch (event.type) {
    case MapNotify:
      if (ManagedWindow* record = context_.windows.Find(event.xmap.window)) {
        const bool first_map = record->map_requested;
        record->mapped = true;
        record->known_viewable = record->unmanaged;
        record->map_requested = false;
        if (first_map) {
          record->place_watch_until_ms = NowMs() + kPlaceWatchMs;
          record->place_corrected = false;
          CorrectPlace(event.xmap.window, *record);
        }
      }
      break;
    case PropertyNotify:
      if (event.xproperty.window == context_.root &&
          event.xproperty.atom == context_.atoms[AtomName::kNetClientListStacking] &&
          OrderCanBeWrong()) {
        KeepTopmostAbove();
      }
      break;
    case ConfigureNotify:
      if (ManagedWindow* record = context_.windows.Find(event.xconfigure.window)) {
        CorrectPlace(event.xconfigure.window, *record);
      }
      break;
    case UnmapNotify:
      if (ManagedWindow* record = context_.windows.Find(event.xunmap.window)) {
        record->mapped = false;
        record->known_viewable = false;
      }
      break;
    case ReparentNotify:
      // Into a frame the manager may not show yet.
      if (ManagedWindow* record = context_.windows.Find(event.xreparent.window)) {
        record->known_viewable = false;
      }
      break;
    case Expose:
      // An exposed window is mapped. This also tells of a map that SDL
      // takes out of the queue unseen: when a manager reparents a window
      // (a new manager taking over), SDL removes the MapNotify that follows
      // the UnmapNotify.
      if (ManagedWindow* record = context_.windows.Find(event.xexpose.window)) {
        record->mapped = true;
        record->known_viewable = true;
      }
      break;
    default:
      break;
  }
}

std::int32_t Placement::Tick(std::uint32_t now_ms) {
  std::int32_t next_ms = -1;
  auto sooner = [&next_ms](std::uint32_t ms) {
    const auto wait_ms = static_cast<std::int32_t>(ms);
    if (next_ms < 0 || wait_ms < next_ms) next_ms = wait_ms;
  };
  for (auto& [xwindow, record] : context_.windows) {
    if (!record.map_requested) continue;
    const std::uint32_t waited_ms = now_ms - record.map_request_ms;
    if (waited_ms >= kMapRetryMs) {
      XMapRaised(context_.display, xwindow);
      record.map_request_ms = now_ms;
      XFlush(context_.display);
      sooner(kMapRetryMs);
    } else {
      sooner(kMapRetryMs - waited_ms);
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
void Placement::CorrectPlace(::Window xwindow, ManagedWindow& record) {
  if (record.unmanaged || record.place_corrected || !record.mapped ||
      static_cast<std::int32_t>(record.place_watch_until_ms - NowMs()) <= 0) {
    return;
  }
  if (record.placement == WindowPlacement::kMaximized && IsMaximizedByManager(xwindow)) return;
  int x = 0;
  int y = 0;
  ::Window child = None;
  if (XTranslateCoordinates(context_.display, xwindow, context_.root, 0, 0, &x, &y, &child) == 0)
    return;
  if (x == record.bounds.left && y == record.bounds.top) return;
  record.place_corrected = true;
  XMoveWindow(context_.display, xwindow, record.bounds.left, record.bounds.top);
  XFlush(context_.display);
}

bool Placement::IsMaximizedByManager(::Window xwindow) {
  // A manager that knows no maximised state leaves the state the program
  // asked for on the window, without acting on it.
  const auto states =
      ReadList<Atom>(context_.display, xwindow, context_.atoms[AtomName::kNetWmState], XA_ATOM);
  return context_.manager.Supports(context_.atoms[AtomName::kNetWmStateMaximizedVert]) &&
         context_.manager.Supports(context_.atoms[AtomName::kNetWmStateMaximizedHorz]) &&
         Contains(states, context_.atoms[AtomName::kNetWmStateMaximizedVert]) &&
         Contains(states, context_.atoms[AtomName::kNetWmStateMaximizedHorz]);
}

bool Placement::OrderCanBeWrong() {
  bool topmost_shown = false;
  bool normal_shown = false;
  for (const auto& [xwindow, record] : context_.windows) {
    if (!record.mapped) continue;
    if (record.stacking == WindowStacking::kTopmost) {
      topmost_shown = true;
    } else {
      normal_shown = true;
    }
  }
  return topmost_shown && normal_shown;
}

// Managers without a layer for windows that stay on top (the tiling ones)
// raise a window that is clicked, the backdrop included, above the
// program's topmost windows. Whenever the manager's stacking list shows a
// window of the program that is not topmost above one that is, the topmost
// ones are raised again, bottom one first, and the window that should have
// the focus is activated last, so that it ends up in front with the focus.
// Managers that keep topmost windows in their own layer never show that
// order, so this never runs there.
void Placement::KeepTopmostAbove() {
  std::vector<::Window> ours;  // the program's shown windows, bottom first
  for (::Window xwindow :
       ReadList<::Window>(context_.display, context_.root,
                          context_.atoms[AtomName::kNetClientListStacking], XA_WINDOW)) {
    const ManagedWindow* record = context_.windows.Find(xwindow);
    if (record != nullptr && record->mapped) ours.push_back(xwindow);
  }
  bool normal_seen = false;
  bool out_of_order = false;
  for (auto it = ours.rbegin(); it != ours.rend(); ++it) {
    const bool topmost = context_.windows.Find(*it)->stacking == WindowStacking::kTopmost;
    if (!topmost) normal_seen = true;
    out_of_order |= topmost && normal_seen;
  }
  if (!out_of_order) return;
  const Time time = context_.time.KnownOrFetched(ours.front());
  for (::Window xwindow : ours) {
    if (context_.windows.Find(xwindow)->stacking == WindowStacking::kTopmost &&
        xwindow != focus_.Owner()) {
      focus_.RequestActivation(xwindow, time);
    }
  }
  if (const ManagedWindow* owner = context_.windows.Find(focus_.Owner());
      owner != nullptr && owner->mapped) {
    focus_.RequestActivation(focus_.Owner(), time);
  }
  XFlush(context_.display);
}

}  // namespace abc::sdl::wm
