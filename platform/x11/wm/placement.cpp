#include "platform/x11/wm/placement.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>

#include "platform/x11/wm/manager_request.h"
#include "platform/x11/wm/property_list.h"

namespace abc::x11::wm {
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
// How long after a window is shown, or moved by the manager, its place is
// looked at: long enough for the manager to have finished placing it.
constexpr std::uint32_t kPlaceLookMs = 100;
// How many times the manager is asked to put a window back: once as the
// ICCCM has it (a configure request), and once more, where the manager
// supports it, as the EWMH has it (_NET_MOVERESIZE_WINDOW), which some
// managers honour for floating windows where they pass over the first.
constexpr int kPlaceRequests = 2;
// _NET_MOVERESIZE_WINDOW's first item: the window's gravity (static: the
// place is the window's own, not its frame's), which of place and size are
// given (all four), and that an application asks.
constexpr long kMoveResizeStaticGravity = 10;
constexpr long kMoveResizeAllGiven = 0xFL << 8U;
constexpr long kMoveResizeFromApplication = 1L << 12U;
// How long at most a window that stays on top is held back while the windows
// shown before it are placed (see Map), and how often it is looked whether
// they are meanwhile.
constexpr std::uint32_t kMapHoldMs = 1000;
constexpr std::uint32_t kMapHoldLookMs = 10;

}  // namespace

Placement::Placement(const Context& context) : context_(context) {
  int event_base = 0;
  int error_base = 0;
  shapes_ = XShapeQueryExtension(context_.display, &event_base, &error_base) != 0;
}

// A window that stays on top and is to be shown by the manager is held back
// while a window the program showed before it (the backdrop, at the start)
// is not yet shown, or what the manager framed it with not yet looked at,
// for at most kMapHoldMs. What the manager does to that window tells what it
// will do to this one: lwm gives every window a title bar, the backdrop
// too, and a manager learned to be one (Stacking) never gets the window
// that stays on top, which is shown without it from the start. lwm could
// not be given it for a moment: it keeps a window it was given as its own
// after the window is withdrawn, and goes on moving and focusing it.
void Placement::Map(::Window xwindow, ManagedWindow& window) {
  if (!window.unmanaged && window.stacking == WindowStacking::kTopmost &&
      EarlierWindowUnsettled(window)) {
    window.mapped = false;
    window.known_viewable = false;
    window.map_held = true;
    window.map_held_until_ms = NowMs() + kMapHoldMs;
    return;
  }
  MapNow(xwindow, window);
}

bool Placement::EarlierWindowUnsettled(const ManagedWindow& window) {
  for (auto& [xwindow, record] : context_.windows) {
    if (&record == &window || !record.shown_by_program || record.unmanaged ||
        record.stacking != WindowStacking::kNormal || record.shown_order > window.shown_order) {
      continue;
    }
    if (record.map_requested || (record.mapped && !record.frame_checked)) return true;
  }
  return false;
}

void Placement::MapNow(::Window xwindow, ManagedWindow& window) {
  // The program never waits for the window to appear: the manager may be
  // starting, busy, or drop the request. The MapNotify that Observe sees
  // says when it has appeared; until then Tick repeats the request.
  window.map_held = false;
  // A window that stays on top and is given to the manager is shown with no
  // visible part until it is seen in its place: some managers place it by
  // rules of their own as they map it (ratpoison centres every window, so
  // the help window would show in the middle of the screen until it is put
  // back, or taken from the manager). It shows once it is in place, when
  // the manager has let the program put it there, or when it is taken from
  // the manager; and at the latest when its place is no longer watched.
  if (window.unmanaged) {
    Reveal(xwindow, window);
  } else if (shapes_ && window.stacking == WindowStacking::kTopmost) {
    XShapeCombineRectangles(context_.display, xwindow, ShapeBounding, 0, 0, nullptr, 0, ShapeSet,
                            Unsorted);
    window.hidden_in_place = true;
  }
  XMapRaised(context_.display, xwindow);
  window.map_requested = true;
  window.mapped = false;
  window.known_viewable = false;
  window.map_request_ms = NowMs();
  window.place_requests = 0;
  window.place_refused = false;
  XFlush(context_.display);
}

void Placement::Withdrawn(::Window xwindow) {
  if (ManagedWindow* window = context_.windows.Find(xwindow)) {
    window->map_requested = false;
    window->map_held = false;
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
          record->place_requests = 0;
          LookAtPlace(*record, kPlaceLookMs);
          // Most managers have placed the window by the time they map it.
          if (record->hidden_in_place && InPlace(event.xmap.window, *record)) {
            Reveal(event.xmap.window, *record);
          }
        }
      }
      break;
    case ConfigureNotify:
      if (ManagedWindow* record = context_.windows.Find(event.xconfigure.window)) {
        record->size = Size{event.xconfigure.width, event.xconfigure.height};
        // A manager's own report (ICCCM) may give its frame's border.
        if (event.xconfigure.send_event == False) {
          record->border_width = event.xconfigure.border_width;
          if (record->unmanaged) KeepUnmanagedPlace(event.xconfigure, *record);
        }
        LookAtPlace(*record, kPlaceLookMs);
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
      // An exposed window is mapped, whatever was seen of its map before
      // (a manager taking over reparents a window, with an unmap and a map
      // in between).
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
    if (record.hidden_in_place && record.mapped &&
        static_cast<std::int32_t>(record.place_watch_until_ms - now_ms) <= 0) {
      Reveal(xwindow, record);
    }
    if (record.map_held) {
      if (static_cast<std::int32_t>(record.map_held_until_ms - now_ms) <= 0 ||
          !EarlierWindowUnsettled(record)) {
        MapNow(xwindow, record);
      } else {
        sooner(kMapHoldLookMs);
      }
      continue;
    }
    if (record.place_look_pending) {
      const auto left_ms = static_cast<std::int32_t>(record.place_look_ms - now_ms);
      if (left_ms > 0) {
        sooner(static_cast<std::uint32_t>(left_ms));
      } else if (context_.time.Answers(xwindow)) {
        CorrectPlace(xwindow, record);
      } else {
        // A server that does not answer is not asked; the manager's next
        // move of the window has it looked at again.
        record.place_look_pending = false;
      }
    }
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

void Placement::LookAtPlace(ManagedWindow& record, std::uint32_t delay_ms) {
  if (record.unmanaged || record.place_refused ||
      static_cast<std::int32_t>(record.place_watch_until_ms - NowMs()) <= 0) {
    return;
  }
  record.place_look_pending = true;
  record.place_look_ms = NowMs() + delay_ms;
}

// Some managers place new windows by rules of their own and pass over the
// position the program gives (awesome's default rules move a window where it
// overlaps no other; i3 centres a floating window that asks for 0, 0;
// spectrwm centres every dialog), or give a window another size than the
// one it has, fixed as it is (xmonad takes its border from the window's
// size; a tiling manager makes it a tile before its rules to float such
// windows are loaded). Shortly after the window is shown, and after each
// move the manager makes in the first second, the window is looked at; if it
// is not where and how the program put it, the manager is asked to put it
// back, at most twice, in two ways, and one that is still not is marked as
// refused. A window the manager has maximised keeps
// the place the manager gives it, which leaves room for the desktop's
// panels; one it could not maximise (tiling managers know no maximised
// state) is put where its size hints say.
void Placement::CorrectPlace(::Window xwindow, ManagedWindow& record) {
  record.place_look_pending = false;
  if (record.unmanaged || record.place_refused || !record.mapped ||
      static_cast<std::int32_t>(record.place_watch_until_ms - NowMs()) <= 0) {
    return;
  }
  if (record.placement == WindowPlacement::kMaximized && IsMaximizedByManager(xwindow)) return;
  if (InPlace(xwindow, record)) {
    Reveal(xwindow, record);
    return;
  }
  const Size size{record.bounds.Width(), record.bounds.Height()};
  if (record.place_requests == 0) {
    // A manager that does not frame windows may give the window an X border
    // of its own: the window's place is that border's, outside the window.
    XMoveResizeWindow(context_.display, xwindow, record.bounds.left - record.border_width,
                      record.bounds.top - record.border_width,
                      static_cast<unsigned int>(std::max(size.width, 1)),
                      static_cast<unsigned int>(std::max(size.height, 1)));
  } else if (record.place_requests < kPlaceRequests &&
             context_.manager.Supports(context_.atoms[AtomName::kNetMoveresizeWindow])) {
    AskToMoveResize(xwindow, record);
  } else {
    // Asked as far as it can be: the manager keeps its own place (see
    // Stacking).
    record.place_refused = true;
    return;
  }
  ++record.place_requests;
  LookAtPlace(record, kPlaceLookMs);
  XFlush(context_.display);
}

bool Placement::InPlace(::Window xwindow, const ManagedWindow& record) {
  int x = 0;
  int y = 0;
  ::Window child = None;
  if (XTranslateCoordinates(context_.display, xwindow, context_.root, 0, 0, &x, &y, &child) == 0) {
    return false;
  }
  const Size size{record.bounds.Width(), record.bounds.Height()};
  const bool size_kept = record.size == Size{} || record.size == size;
  return x == record.bounds.left && y == record.bounds.top && size_kept;
}

void Placement::Reveal(::Window xwindow, ManagedWindow& record) {
  if (!record.hidden_in_place) return;
  record.hidden_in_place = false;
  // No mask: the window's shape is its whole rectangle again.
  XShapeCombineMask(context_.display, xwindow, ShapeBounding, 0, 0, None, ShapeSet);
  XFlush(context_.display);
}

// A window shown without the manager is where the program puts it, but a
// manager that has just let go of it may still move it back where it had it,
// as the last step of letting go. The window's own report says where it is
// (it is a child of the root), and the program puts it back itself, a
// limited number of times.
void Placement::KeepUnmanagedPlace(const XConfigureEvent& configure, ManagedWindow& record) {
  const Rect& bounds = record.bounds;
  if ((configure.x == bounds.left && configure.y == bounds.top &&
       configure.width == bounds.Width() && configure.height == bounds.Height() &&
       configure.border_width == 0) ||
      record.place_requests >= kPlaceRequests) {
    return;
  }
  ++record.place_requests;
  PlaceUnmanaged(configure.window, record);
  XFlush(context_.display);
}

void Placement::PlaceUnmanaged(::Window xwindow, const ManagedWindow& record) {
  XWindowChanges changes{};
  changes.x = record.bounds.left;
  changes.y = record.bounds.top;
  changes.width = std::max(record.bounds.Width(), 1);
  changes.height = std::max(record.bounds.Height(), 1);
  changes.border_width = 0;
  XConfigureWindow(context_.display, xwindow, CWX | CWY | CWWidth | CWHeight | CWBorderWidth,
                   &changes);
}

void Placement::AskToMoveResize(::Window xwindow, const ManagedWindow& record) {
  SendManagerRequest(context_, xwindow, AtomName::kNetMoveresizeWindow,
                     {kMoveResizeStaticGravity | kMoveResizeAllGiven | kMoveResizeFromApplication,
                      record.bounds.left, record.bounds.top, std::max(record.bounds.Width(), 1),
                      std::max(record.bounds.Height(), 1)});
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

}  // namespace abc::x11::wm
