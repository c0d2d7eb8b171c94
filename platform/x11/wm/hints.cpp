#include "platform/x11/wm/hints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/x11/wm/window_properties.h"

namespace abc::x11::wm {
namespace {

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

}  // namespace

WindowHints::WindowHints(Server& server, const Atoms& atoms, Manager& manager,
                         ManagedWindows& windows)
    : server_(server), atoms_(atoms), manager_(manager), windows_(windows) {}

WindowHints::~WindowHints() {
  if (group_leader_ != None) server_.DestroyWindow(group_leader_);
}

::Window WindowHints::GroupLeader(const WindowSpec& spec) {
  if (group_leader_ != None) return group_leader_;
  // The group hint names a window that must exist (ICCCM 4.1.11); it may
  // be one kept only for that and never mapped, which no manager ever
  // shows or manages. The program's windows come and go in any order, so
  // none of them is the leader. It carries the windows' class, where
  // desktops look for the program's name.
  group_leader_ = server_.CreateHiddenWindow();
  if (!spec.class_name.empty()) server_.SetClass(group_leader_, spec.class_name);
  return group_leader_;
}

void WindowHints::Describe(::Window xwindow, const WindowSpec& spec, ::Window owner) {
  ManagedWindow& record = windows_.Add(xwindow);
  record.focus = spec.focus;
  record.stacking = spec.stacking;
  SetName(server_, atoms_, xwindow, spec.caption, spec.class_name);

  // Under a manager with traits for which the windows that stay on top are
  // shown without it (TopmostWithoutManager, traits.h; Handover makes them
  // so), the backdrop stays managed; where the manager lets a program move
  // the focus only between windows of the one it focused, the backdrop takes
  // the focus from the manager, so that the program may hand it on to its
  // own windows.
  const ManagerTraits traits = manager_.Traits();
  const bool takes_input =
      spec.focus == WindowFocus::kAccepts ||
      (TopmostWithoutManager(traits) && traits.Has(ManagerTrait::kFocusOnlyWithinFocusedProgram));

  // A window with an owner is a dialog of it: stacking managers keep it in
  // front of its owner, and tiling managers float it rather than making it a
  // tile.
  SetType(server_, atoms_, xwindow, owner != None ? WindowType::kDialog : WindowType::kNormal);
  SetOwner(server_, xwindow, owner);

  std::vector<AtomName> states;
  if (spec.stacking == WindowStacking::kTopmost) states.push_back(AtomName::kNetWmStateAbove);
  if (spec.taskbar == TaskbarEntry::kHidden) {
    states.push_back(AtomName::kNetWmStateSkipTaskbar);
    states.push_back(AtomName::kNetWmStateSkipPager);
  }
  if (spec.placement == WindowPlacement::kMaximized) {
    // A window that is borderless, covers the screen and is not maximised
    // counts as an old-style full-screen window for some managers, which
    // then lift it above everything. Kept maximised it stays in the normal
    // layer.
    states.push_back(AtomName::kNetWmStateMaximizedVert);
    states.push_back(AtomName::kNetWmStateMaximizedHorz);
  }
  SetStates(server_, atoms_, xwindow, states);

  SetIcon(xwindow, spec.icon);

  const MotifWmHints motif{kMotifHintsDecorations, 0, 0, 0, 0};
  server_.ChangeProperty(xwindow, atoms_[AtomName::kMotifWmHints], atoms_[AtomName::kMotifWmHints],
                         kPropertyFormat32, &motif, kMotifHintsLength);

  // A window that takes the focus is locally active: the manager gives it
  // the focus and may also send it WM_TAKE_FOCUS, which Focus::Observe
  // answers; the manager's pings are answered while the program runs
  // (PingReply).
  SetInputModel(server_, atoms_, xwindow,
                takes_input ? InputModel::kLocallyActive : InputModel::kNoInput, GroupLeader(spec),
                PingAnswer::kAnswered);

  Place(xwindow, spec);
}

void WindowHints::SetIcon(::Window xwindow, const Icon& icon) {
  constexpr auto kPixels = static_cast<std::size_t>(Icon::kSize) * Icon::kSize;
  if (icon.argb.size() != kPixels) return;
  // Its width and height, then its pixels, each a 32-bit value held in a
  // long as Xlib takes them. The server keeps the property: the program
  // keeps no copy of the icon for each window.
  std::vector<unsigned long> data;
  data.reserve(2 + kPixels);
  data.push_back(Icon::kSize);
  data.push_back(Icon::kSize);
  data.insert(data.end(), icon.argb.begin(), icon.argb.end());
  server_.ChangeProperty(xwindow, atoms_[AtomName::kNetWmIcon], XA_CARDINAL, kPropertyFormat32,
                         data.data(), static_cast<int>(data.size()));
}

void WindowHints::Place(::Window xwindow, const WindowSpec& spec) {
  if (ManagedWindow* record = windows_.Find(xwindow)) {
    record->bounds = spec.bounds;
    record->placement = spec.placement;
  }
  SetFixedPlace(server_, xwindow, spec.bounds);
}

}  // namespace abc::x11::wm
