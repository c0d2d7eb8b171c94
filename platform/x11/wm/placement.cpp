#include "platform/x11/wm/placement.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <optional>

#include "platform/x11/wm/manager_request.h"
#include "platform/x11/wm/property_list.h"
#include "platform/x11/wm/timings.h"
#include "platform/x11/wm/unmanaged_place.h"

namespace abc::x11::wm {
namespace {

// _NET_MOVERESIZE_WINDOW's first item: the window's gravity (static: the
// place is the window's own, not its frame's), which of place and size are
// given (all four), and that an application asks.
constexpr long kMoveResizeStaticGravity = 10;
constexpr long kMoveResizeAllGiven = 0xFL << 8U;
constexpr long kMoveResizeFromApplication = 1L << 12U;
// _NET_WM_STATE's source indication: a request made by an application.
constexpr long kStateFromApplication = 1;

// Whether a window whose top left corner lies at `corner` on the root lies
// wholly inside the place the program gives it.
bool Inside(const Point& corner, const ManagedWindow& record) {
  const Size size =
      record.size != Size{} ? record.size : Size{record.bounds.Width(), record.bounds.Height()};
  return corner.x >= record.bounds.left && corner.y >= record.bounds.top &&
         corner.x + size.width <= record.bounds.right &&
         corner.y + size.height <= record.bounds.bottom;
}

// Whether a window whose top left corner lies at `corner` on the root is
// where and how the program puts it.
bool AtPlace(const Point& corner, const ManagedWindow& record) {
  const Size size{record.bounds.Width(), record.bounds.Height()};
  const bool size_kept = record.size == Size{} || record.size == size;
  return corner.x == record.bounds.left && corner.y == record.bounds.top && size_kept;
}

}  // namespace

Placement::Placement(const Context& context, const FramesKnown& frames)
    : context_(context), frames_(frames) {}

void Placement::Shown(::Window xwindow, ManagedWindow& window, By /*by*/,
                      Activation /*activation*/) {
  Map(xwindow, window);
}

// A window that stays on top and is to be shown by the manager is held back
// while what the manager framed a window the program showed before it (the
// backdrop, at the start) with is not known, for at most kMapHoldMs: the
// backdrop's frame is looked at as soon as it is shown (Stacking). What the
// manager does to that window tells what it will do to this one: lwm gives
// every window a title bar, the backdrop too, and a manager learned to be
// one never gets the window that stays on top, which is shown without it
// from the start. lwm could not be given it for a moment: it keeps a window
// it was given as its own after the window is withdrawn, and goes on moving
// and focusing it.
void Placement::Map(::Window xwindow, ManagedWindow& window) {
  WindowPlace& place = places_[xwindow];
  if (!window.unmanaged && window.stacking == WindowStacking::kTopmost &&
      frames_.FrameUnknownBefore(xwindow)) {
    place.hold_ends.ArmIn(NowMs(), kMapHoldMs);
    window.held = true;
    return;
  }
  MapNow(xwindow, window, place);
}

void Placement::MapNow(::Window xwindow, ManagedWindow& window, WindowPlace& place) {
  place.hold_ends.Disarm();
  window.held = false;
  // Looked at again from when it is shown (Observe).
  place.reveal_by.Disarm();
  // A window that stays on top and is given to the manager is shown with no
  // visible part until it is seen in its place: some managers place it by
  // rules of their own as they map it (ratpoison centres every window, so
  // the help window would show in the middle of the screen until it is put
  // back, or taken from the manager). It shows once it is in place, when
  // the manager has let the program put it there, or when it is taken from
  // the manager; and at the latest kHiddenInPlaceMs after it was shown.
  if (window.unmanaged) {
    Reveal(xwindow, place);
  } else if (context_.server.ShapesWindows() && window.stacking == WindowStacking::kTopmost) {
    context_.server.HideShape(xwindow);
    place.hidden_in_place = true;
  }
  // The program never waits for the window to appear: the manager may be
  // starting, busy, or drop the request. The MapNotify that Observe sees
  // says when it has appeared; until then Tick repeats the request.
  context_.server.MapRaised(xwindow);
  place.map_retry.ArmIn(NowMs(), kMapRetryMs);
  place.manager_requests = 0;
  place.own_replaces = 0;
  place.refused = false;
  place.seen_in_place = false;
  place.late_moves = 0;
  context_.server.Flush();
}

void Placement::Withdrawn(::Window xwindow, ManagedWindow& window, By /*by*/) {
  WindowPlace& place = places_[xwindow];
  place.map_retry.Disarm();
  place.hold_ends.Disarm();
  window.held = false;
}

void Placement::Forget(::Window xwindow) {
  places_.erase(xwindow);
}

void Placement::Observe(const XEvent& event) {
  switch (event.type) {
    case MapNotify:
      if (ManagedWindow* record = context_.windows.Find(event.xmap.window)) {
        WindowPlace& place = places_[event.xmap.window];
        const bool first_map = place.map_retry.Armed();
        place.map_retry.Disarm();
        if (first_map) {
          place.reveal_by.ArmIn(NowMs(), kHiddenInPlaceMs);
          place.manager_requests = 0;
          place.own_replaces = 0;
          LookAtPlace(*record, place, kPlaceLookMs);
          // Most managers have placed the window by the time they map it.
          if (place.hidden_in_place) {
            const std::optional<Point> corner = context_.server.PlaceOnRoot(event.xmap.window);
            if (corner.has_value() && AtPlace(*corner, *record)) Reveal(event.xmap.window, place);
          }
        }
      }
      break;
    case ConfigureNotify:
      if (ManagedWindow* record = context_.windows.Find(event.xconfigure.window)) {
        WindowPlace& place = places_[event.xconfigure.window];
        // A manager's own report (ICCCM) may give its frame's border.
        if (event.xconfigure.send_event == False) {
          place.border_width = event.xconfigure.border_width;
          if (record->unmanaged) KeepUnmanagedPlace(event.xconfigure, *record, place);
        }
        LookAtPlace(*record, place, kPlaceLookMs);
      }
      break;
    default:
      break;
  }
}

// The program gives a window a new place: the backdrop, when the primary
// monitor has changed. A window the manager has maximised stays where the
// manager maximised it: managers pass over a configure request for it, and
// fluxbox keeps it on the monitor it maximised it on even once that monitor
// is gone. Its maximised state is taken off first, the window moved, and
// the state asked for again, so that the manager maximises it anew on the
// monitor where it now lies. The manager reads the three requests in this
// order.
void Placement::MoveTo(::Window xwindow, const ManagedWindow& window) {
  const bool maximized = !window.unmanaged && window.mapped &&
                         window.placement == WindowPlacement::kMaximized &&
                         IsMaximizedByManager(xwindow);
  if (maximized) AskMaximized(xwindow, StateAction::kRemove);
  XWindowChanges changes{};
  changes.x = window.bounds.left;
  changes.y = window.bounds.top;
  changes.width = std::max(window.bounds.Width(), 1);
  changes.height = std::max(window.bounds.Height(), 1);
  context_.server.Configure(xwindow, CWX | CWY | CWWidth | CWHeight, changes);
  if (maximized) AskMaximized(xwindow, StateAction::kAdd);
  context_.server.Flush();
}

void Placement::Tick(std::uint32_t now_ms) {
  for (auto& [xwindow, place] : places_) {
    ManagedWindow* record = context_.windows.Find(xwindow);
    if (record == nullptr) continue;
    if (place.hidden_in_place && place.reveal_by.Due(now_ms)) {
      Reveal(xwindow, place);
    }
    // What ends a hold is learned from an event (the backdrop's frame seen),
    // from Stacking's look or from Handover's turn (the window to be shown
    // without the manager), which run just before this one; the rules run
    // after every event the program reads, so the hold is looked at then
    // without a timer of its own.
    if (place.hold_ends.Armed()) {
      if (place.hold_ends.Due(now_ms) || record->unmanaged ||
          !frames_.FrameUnknownBefore(xwindow)) {
        MapNow(xwindow, *record, place);
      }
      continue;
    }
    if (place.look.Due(now_ms)) {
      if (context_.time.WaitForProbe(xwindow)) {
        CorrectPlace(xwindow, *record, place);
      } else {
        // A server that does not answer is not asked; the manager's next
        // move of the window has it looked at again.
        place.look.Disarm();
      }
    }
    if (place.map_retry.Due(now_ms)) {
      context_.server.MapRaised(xwindow);
      place.map_retry.ArmIn(now_ms, kMapRetryMs);
      context_.server.Flush();
    }
  }
}

void Placement::Wake(NextWake& wake) const {
  for (const auto& [xwindow, place] : places_) {
    wake.Consider(place.look);
    wake.Consider(place.map_retry);
    wake.Consider(place.hold_ends);
    // A window hidden in place shows at the latest then.
    if (place.hidden_in_place) wake.Consider(place.reveal_by);
  }
}

void Placement::LookAtPlace(const ManagedWindow& record, WindowPlace& place,
                            std::uint32_t delay_ms) {
  if (record.unmanaged || place.refused || !record.mapped) return;
  place.look.ArmIn(NowMs(), delay_ms);
}

// Some managers place new windows by rules of their own and pass over the
// position the program gives (awesome's default rules move a window where it
// overlaps no other; i3 centres a floating window that asks for 0, 0;
// spectrwm centres every dialog), or give a window another size than the
// one it has, fixed as it is (xmonad takes its border from the window's
// size; a tiling manager makes it a tile before its rules to float such
// windows are loaded). Others move a window later, once it has been in its
// place for a while (AfterStep moves windows out of the way of its modules'
// windows as these appear). Shortly after the window is shown, and after
// each move the manager makes for as long as it is shown, the window is
// looked at; if it is not where and how the program put it, the manager is
// asked to put it back, at most twice, in two ways, and again after each of
// a limited number of later moves (kLateMovesPutBack). A manager that still
// keeps its own place for a window that stays on top, or moves it once more
// than that, is learned to keep places of its own (Handover then shows such
// windows without the manager). A window the manager has maximised keeps
// the place the manager gives it, which leaves room for the desktop's
// panels, as long as it lies within the place the program gave it: AfterStep
// moves a maximised window the size of the screen out of the way of its
// window list, which leaves its lower edge off the screen and a strip of
// the desktop above it, and puts it back when asked. One the manager could
// not maximise (tiling managers know no maximised state) is put where its
// size hints say.
void Placement::CorrectPlace(::Window xwindow, ManagedWindow& record, WindowPlace& place) {
  place.look.Disarm();
  if (record.unmanaged || place.refused || !record.mapped) return;
  const std::optional<Point> corner = context_.server.PlaceOnRoot(xwindow);
  if (!corner.has_value()) return;
  if (AtPlace(*corner, record) || (record.placement == WindowPlacement::kMaximized &&
                                   Inside(*corner, record) && IsMaximizedByManager(xwindow))) {
    Reveal(xwindow, place);
    place.seen_in_place = true;
    return;
  }
  if (place.seen_in_place) {
    // The manager moved a window that was in its place: asked back anew, a
    // limited number of times.
    place.seen_in_place = false;
    place.manager_requests = 0;
    if (++place.late_moves > kLateMovesPutBack) {
      KeepsItsOwnPlace(record, place);
      return;
    }
  }
  const Size size{record.bounds.Width(), record.bounds.Height()};
  if (place.manager_requests == 0) {
    // A manager that does not frame windows may give the window an X border
    // of its own: the window's place is that border's, outside the window.
    XWindowChanges changes{};
    changes.x = record.bounds.left - place.border_width;
    changes.y = record.bounds.top - place.border_width;
    changes.width = std::max(size.width, 1);
    changes.height = std::max(size.height, 1);
    context_.server.Configure(xwindow, CWX | CWY | CWWidth | CWHeight, changes);
  } else if (place.manager_requests < kPlaceRequests &&
             context_.manager.Supports(context_.atoms[AtomName::kNetMoveresizeWindow])) {
    AskToMoveResize(xwindow, record);
  } else {
    // Asked as far as it can be: the manager keeps its own place.
    KeepsItsOwnPlace(record, place);
    return;
  }
  ++place.manager_requests;
  LookAtPlace(record, place, kPlaceLookMs);
  context_.server.Flush();
}

void Placement::KeepsItsOwnPlace(const ManagedWindow& record, WindowPlace& place) {
  place.refused = true;
  if (record.stacking == WindowStacking::kTopmost) {
    context_.manager.Learn(ManagerTrait::kKeepsItsOwnPlaces);
  }
}

// A window shown without the manager is where the program puts it, but a
// manager that has just let go of it may still move it back where it had it,
// as the last step of letting go. The window's own report says where it is
// (it is a child of the root), and the program puts it back itself, a
// limited number of times.
void Placement::KeepUnmanagedPlace(const XConfigureEvent& configure, const ManagedWindow& record,
                                   WindowPlace& place) {
  const Rect& bounds = record.bounds;
  if ((configure.x == bounds.left && configure.y == bounds.top &&
       configure.width == bounds.Width() && configure.height == bounds.Height() &&
       configure.border_width == 0) ||
      place.own_replaces >= kUnmanagedReplaces) {
    return;
  }
  ++place.own_replaces;
  PlaceUnmanaged(context_, configure.window, record);
  context_.server.Flush();
}

void Placement::Reveal(::Window xwindow, WindowPlace& place) {
  if (!place.hidden_in_place) return;
  place.hidden_in_place = false;
  context_.server.RevealShape(xwindow);
  context_.server.Flush();
}

void Placement::AskToMoveResize(::Window xwindow, const ManagedWindow& record) {
  SendManagerRequest(context_, xwindow, AtomName::kNetMoveresizeWindow,
                     {kMoveResizeStaticGravity | kMoveResizeAllGiven | kMoveResizeFromApplication,
                      record.bounds.left, record.bounds.top, std::max(record.bounds.Width(), 1),
                      std::max(record.bounds.Height(), 1)});
}

void Placement::AskMaximized(::Window xwindow, StateAction action) {
  SendManagerRequest(context_, xwindow, AtomName::kNetWmState,
                     {static_cast<long>(action),
                      static_cast<long>(context_.atoms[AtomName::kNetWmStateMaximizedVert]),
                      static_cast<long>(context_.atoms[AtomName::kNetWmStateMaximizedHorz]),
                      kStateFromApplication, 0});
}

bool Placement::IsMaximizedByManager(::Window xwindow) {
  // A manager that knows no maximised state leaves the state the program
  // asked for on the window, without acting on it.
  const auto states =
      context_.server.ReadList32(xwindow, context_.atoms[AtomName::kNetWmState], XA_ATOM);
  return context_.manager.Supports(context_.atoms[AtomName::kNetWmStateMaximizedVert]) &&
         context_.manager.Supports(context_.atoms[AtomName::kNetWmStateMaximizedHorz]) &&
         Contains(states, context_.atoms[AtomName::kNetWmStateMaximizedVert]) &&
         Contains(states, context_.atoms[AtomName::kNetWmStateMaximizedHorz]);
}

}  // namespace abc::x11::wm
