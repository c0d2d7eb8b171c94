#include "platform/x11/wm/handover.h"

#include "platform/x11/wm/timings.h"
#include "platform/x11/wm/traits.h"
#include "platform/x11/wm/unmanaged_place.h"

namespace abc::x11::wm {

Handover::Handover(const Context& context, RuleShows& shows) : context_(context), shows_(shows) {}

void Handover::Made(::Window xwindow, ManagedWindow& window) {
  if (window.stacking != WindowStacking::kTopmost ||
      !TopmostWithoutManager(context_.manager.Traits())) {
    return;
  }
  window.unmanaged = true;
  context_.server.SetOverrideRedirect(xwindow);
}

void Handover::Shown(::Window xwindow, ManagedWindow& /*window*/, By by,
                     Activation /*activation*/) {
  if (by != By::kProgram) return;
  Showing& showing = showings_[xwindow];
  showing.shown_by_program = true;
  showing.remaps_left = kUnmanagedRemaps;
}

void Handover::Withdrawn(::Window xwindow, ManagedWindow& window, By by) {
  if (by != By::kProgram) return;
  Showing& showing = showings_[xwindow];
  showing.hand_over.Disarm();
  showing.shown_by_program = false;
  window.handing_over = false;
}

void Handover::Forget(::Window xwindow) {
  showings_.erase(xwindow);
}

void Handover::Observe(const XEvent& event) {
  switch (event.type) {
    case ReparentNotify:
      // A manager that frames windows puts a window it lets go of back on
      // the root first (Stacking has noted where the window now is).
      NoteLetGo(event.xreparent.window);
      break;
    case PropertyNotify:
      // A manager lets go of a window by removing its WM_STATE or setting it
      // to withdrawn (some set it anew at every turn), its last step.
      if (event.xproperty.atom == context_.atoms[AtomName::kWmState]) {
        NoteLetGo(event.xproperty.window);
      }
      break;
    case UnmapNotify: {
      // A manager that has just let go of a window may still hide it as the
      // last step of letting go, after the program has shown it without
      // the manager: it is shown again, a limited number of times.
      const ::Window xwindow = event.xunmap.window;
      const ManagedWindow* record = context_.windows.Find(xwindow);
      const auto showing = showings_.find(xwindow);
      if (record == nullptr || showing == showings_.end() ||
          ReportsRootChild(event, context_.root) || !record->unmanaged ||
          !showing->second.shown_by_program || showing->second.hand_over.Armed() ||
          showing->second.remaps_left <= 0) {
        break;
      }
      --showing->second.remaps_left;
      shows_.ShowAgain(xwindow);
      break;
    }
    default:
      break;
  }
}

void Handover::Tick(std::uint32_t now_ms) {
  // What Stacking's look, just before, or Placement, in the turn before,
  // learned of the manager.
  const std::uint32_t lessons = context_.manager.Lessons();
  if (lessons != lessons_seen_) {
    lessons_seen_ = lessons;
    if (TopmostWithoutManager(context_.manager.Learned())) {
      for (auto& [xwindow, showing] : showings_) {
        ManagedWindow* record = context_.windows.Find(xwindow);
        if (record != nullptr && record->stacking == WindowStacking::kTopmost &&
            !record->unmanaged && showing.shown_by_program) {
          HandOver(xwindow, *record, showing);
        }
      }
    }
  }
  for (auto& [xwindow, showing] : showings_) {
    if (!showing.hand_over.Due(now_ms)) continue;
    if (ManagedWindow* record = context_.windows.Find(xwindow)) {
      ShowUnmanaged(xwindow, *record, showing);
    }
  }
}

void Handover::Wake(NextWake& wake) const {
  // A lesson learned after this rule's turn is acted on at once.
  if (context_.manager.Lessons() != lessons_seen_) wake.ConsiderNow();
  for (const auto& [xwindow, showing] : showings_) wake.Consider(showing.hand_over);
}

// The ICCCM's way to take a window from the manager: withdraw it, and wait
// until the manager has let go of it (put it back on the root, or changed its
// WM_STATE) before it is shown again, here without the manager. The wait
// is Observe's and Tick's, never the program's.
void Handover::HandOver(::Window xwindow, ManagedWindow& record, Showing& showing) {
  record.unmanaged = true;
  if (record.held) {
    // Not given to the manager yet: it is shown without it as soon as it
    // is shown at all (Placement's turn, which follows).
    context_.server.SetOverrideRedirect(xwindow);
    PlaceUnmanaged(context_, xwindow, record);
    context_.server.Flush();
    return;
  }
  showing.hand_over.ArmIn(context_.NowMs(), kHandOverMs);
  record.handing_over = true;
  shows_.WithdrawFromManager(xwindow);
  context_.server.Withdraw(xwindow);
  context_.server.Flush();
}

bool Handover::IsWithdrawn(::Window xwindow) {
  const Atom wm_state = context_.atoms[AtomName::kWmState];
  const auto state = context_.server.ReadList32(xwindow, wm_state, wm_state);
  return state.empty() || state.front() == WithdrawnState;
}

void Handover::NoteLetGo(::Window xwindow) {
  ManagedWindow* record = context_.windows.Find(xwindow);
  if (record == nullptr || !record->handing_over) return;
  if ((record->toplevel == None || record->toplevel == xwindow) && IsWithdrawn(xwindow)) {
    ShowUnmanaged(xwindow, *record, showings_[xwindow]);
  }
}

void Handover::ShowUnmanaged(::Window xwindow, ManagedWindow& record, Showing& showing) {
  showing.hand_over.Disarm();
  record.handing_over = false;
  context_.server.SetOverrideRedirect(xwindow);
  // A manager that has not let go in time leaves the window in its frame;
  // the program puts it back on the root itself.
  if (record.toplevel != None && record.toplevel != xwindow) {
    context_.server.Reparent(xwindow, context_.root, record.bounds.left, record.bounds.top);
    record.toplevel = xwindow;
  }
  PlaceUnmanaged(context_, xwindow, record);
  shows_.ShowAgain(xwindow);
}

}  // namespace abc::x11::wm
