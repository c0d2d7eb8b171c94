#include "platform/x11/wm/unmanaged.h"

#include "platform/x11/wm/window_manager.h"

namespace abc::x11::wm {
namespace {

// How long the program waits for the manager to let go of a window it
// withdraws before it shows the window without the manager all the same.
constexpr std::uint32_t kHandOverMs = 300;
// How many times an unmanaged window that someone else hides is shown again
// (see Observe).
constexpr int kRemaps = 2;

}  // namespace

Unmanaged::Unmanaged(const Context& context, Focus& focus, Placement& placement)
    : context_(context), focus_(focus), placement_(placement) {}

void Unmanaged::Learn(ManagerTrait trait) {
  context_.manager.Learn(trait);
  for (auto& [xwindow, handover] : handovers_) {
    ManagedWindow* record = context_.windows.Find(xwindow);
    if (record != nullptr && record->stacking == WindowStacking::kTopmost && !record->unmanaged &&
        handover.shown_by_program) {
      HandOver(xwindow, *record, handover);
    }
  }
}

void Unmanaged::PlaceKept(::Window xwindow) {
  // A window that stays on top is kept where the program does not put it.
  const ManagedWindow* record = context_.windows.Find(xwindow);
  const auto handover = handovers_.find(xwindow);
  if (record != nullptr && record->stacking == WindowStacking::kTopmost && !record->unmanaged &&
      handover != handovers_.end() && handover->second.shown_by_program) {
    Learn(ManagerTrait::kKeepsItsOwnPlaces);
  }
}

bool Unmanaged::HandingOver(::Window xwindow) const {
  const auto handover = handovers_.find(xwindow);
  return handover != handovers_.end() && handover->second.hand_over.Armed();
}

void Unmanaged::Shown(::Window xwindow) {
  Handover& handover = handovers_[xwindow];
  handover.shown_by_program = true;
  handover.remaps_left = kRemaps;
}

void Unmanaged::Withdrawn(::Window xwindow) {
  Handover& handover = handovers_[xwindow];
  handover.hand_over.Disarm();
  handover.shown_by_program = false;
}

void Unmanaged::Forget(::Window xwindow) {
  handovers_.erase(xwindow);
}

void Unmanaged::Observe(const XEvent& event) {
  switch (event.type) {
    case ReparentNotify:
      // A manager that frames windows puts a window it lets go of back on
      // the root first (Stacking has noted where the window now is).
      if (HandingOver(event.xreparent.window)) NoteLetGo(event.xreparent.window);
      break;
    case PropertyNotify:
      // A manager lets go of a window by removing its WM_STATE or setting it
      // to withdrawn (some set it anew at every turn), its last step.
      if (event.xproperty.atom == context_.atoms[AtomName::kWmState] &&
          HandingOver(event.xproperty.window)) {
        NoteLetGo(event.xproperty.window);
      }
      break;
    case UnmapNotify: {
      // A manager that has just let go of a window may still hide it as the
      // last step of letting go, after the program has shown it without
      // the manager: it is shown again, a limited number of times.
      const ::Window xwindow = event.xunmap.window;
      ManagedWindow* record = context_.windows.Find(xwindow);
      const auto handover = handovers_.find(xwindow);
      if (record == nullptr || handover == handovers_.end() ||
          ReportsRootChild(event, context_.root) || !record->unmanaged ||
          !handover->second.shown_by_program || handover->second.hand_over.Armed() ||
          handover->second.remaps_left <= 0) {
        break;
      }
      --handover->second.remaps_left;
      focus_.ActivateWhenShown(xwindow, xwindow == focus_.Owner());
      placement_.Map(xwindow, *record);
      break;
    }
    default:
      break;
  }
}

void Unmanaged::Tick(std::uint32_t now_ms) {
  for (auto& [xwindow, handover] : handovers_) {
    if (!handover.hand_over.Due(now_ms)) continue;
    if (ManagedWindow* record = context_.windows.Find(xwindow)) {
      ShowUnmanaged(xwindow, *record, handover);
    }
  }
}

void Unmanaged::Wake(NextWake& wake) const {
  for (const auto& [xwindow, handover] : handovers_) wake.Consider(handover.hand_over);
}

// The ICCCM's way to take a window from the manager: withdraw it, and wait
// until the manager has let go of it (put it back on the root, or changed its
// WM_STATE) before it is shown again, here without the manager. The wait
// is Observe's and Tick's, never the program's.
void Unmanaged::HandOver(::Window xwindow, ManagedWindow& record, Handover& handover) {
  if (placement_.Held(xwindow)) {
    // Not given to the manager yet: it is shown without it as soon as it
    // is shown at all.
    record.unmanaged = true;
    context_.server.SetOverrideRedirect(xwindow);
    placement_.PlaceUnmanaged(xwindow, record);
    context_.server.Flush();
    return;
  }
  handover.hand_over.ArmIn(context_.NowMs(), kHandOverMs);
  record.unmanaged = true;
  focus_.ActivateWhenShown(xwindow, xwindow == focus_.Owner());
  placement_.Withdrawn(xwindow);
  context_.server.Withdraw(xwindow);
  context_.server.Flush();
}

bool Unmanaged::IsWithdrawn(::Window xwindow) {
  const Atom wm_state = context_.atoms[AtomName::kWmState];
  const auto state = context_.server.ReadList32(xwindow, wm_state, wm_state);
  return state.empty() || state.front() == WithdrawnState;
}

void Unmanaged::NoteLetGo(::Window xwindow) {
  ManagedWindow* record = context_.windows.Find(xwindow);
  if (record == nullptr) return;
  if ((record->toplevel == None || record->toplevel == xwindow) && IsWithdrawn(xwindow)) {
    ShowUnmanaged(xwindow, *record, handovers_[xwindow]);
  }
}

void Unmanaged::ShowUnmanaged(::Window xwindow, ManagedWindow& record, Handover& handover) {
  handover.hand_over.Disarm();
  context_.server.SetOverrideRedirect(xwindow);
  // A manager that has not let go in time leaves the window in its frame;
  // the program puts it back on the root itself.
  if (record.toplevel != None && record.toplevel != xwindow) {
    context_.server.Reparent(xwindow, context_.root, record.bounds.left, record.bounds.top);
    record.toplevel = xwindow;
  }
  placement_.PlaceUnmanaged(xwindow, record);
  placement_.Map(xwindow, record);
}

}  // namespace abc::x11::wm
