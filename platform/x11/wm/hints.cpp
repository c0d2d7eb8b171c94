#include "platform/x11/wm/hints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/x11/wm/title.h"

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

// The window's class (WM_CLASS), by which desktops group and name windows;
// none when the class is empty.
void SetClass(Server& server, ::Window xwindow, const std::string& class_name) {
  if (!class_name.empty()) server.SetClass(xwindow, class_name);
}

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
  SetClass(server_, group_leader_, spec.class_name);
  return group_leader_;
}

void WindowHints::Describe(::Window xwindow, const WindowSpec& spec, ::Window owner) {
  ManagedWindow& record = windows_.Add(xwindow);
  record.focus = spec.focus;
  SetClass(server_, xwindow, spec.class_name);
  SetTitle(xwindow, spec.caption);
  record.stacking = spec.stacking;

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
  const Atom type = owner != None ? atoms_[AtomName::kNetWmWindowTypeDialog]
                                  : atoms_[AtomName::kNetWmWindowTypeNormal];
  server_.ChangeProperty(xwindow, atoms_[AtomName::kNetWmWindowType], XA_ATOM, kPropertyFormat32,
                         &type, 1);
  if (owner != None) {
    server_.ChangeProperty(xwindow, XA_WM_TRANSIENT_FOR, XA_WINDOW, kPropertyFormat32, &owner, 1);
  }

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
  server_.ChangeProperty(xwindow, atoms_[AtomName::kNetWmState], XA_ATOM, kPropertyFormat32,
                         states.data(), static_cast<int>(states.size()));

  SetIcon(xwindow, spec.icon);

  const MotifWmHints motif{kMotifHintsDecorations, 0, 0, 0, 0};
  server_.ChangeProperty(xwindow, atoms_[AtomName::kMotifWmHints], atoms_[AtomName::kMotifWmHints],
                         kPropertyFormat32, &motif, kMotifHintsLength);

  // The focus model (ICCCM 4.1.7). A window that takes the focus is
  // "locally active": the manager gives it the focus and may also send it
  // WM_TAKE_FOCUS, which Focus::Observe answers. A window that never takes it has
  // the input hint cleared and no WM_TAKE_FOCUS ("no input"), so that the
  // manager never gives it the keyboard and a click on it does not move the
  // focus away from the program's other windows.
  XWMHints hints{};
  hints.flags = InputHint | StateHint | WindowGroupHint;
  hints.input = takes_input ? True : False;
  hints.initial_state = NormalState;
  hints.window_group = GroupLeader(spec);
  server_.SetWmHints(xwindow, hints);

  // The protocols the window answers (ICCCM 4.1.2.7): a close asked by the
  // manager comes as a message rather than the window's destruction, and
  // the manager's pings (_NET_WM_PING) are answered while the program runs,
  // so that no manager offers to end it as hung. WM_TAKE_FOCUS as above.
  std::vector<Atom> protocols = {atoms_[AtomName::kWmDeleteWindow], atoms_[AtomName::kNetWmPing]};
  if (takes_input) protocols.push_back(atoms_[AtomName::kWmTakeFocus]);
  server_.SetProtocols(xwindow, protocols);

  Place(xwindow, spec);
}

void WindowHints::SetTitle(::Window xwindow, const std::string& caption) {
  wm::SetTitle(server_, atoms_, xwindow, caption);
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
  // Managers place a new window from its size hints: the position is given
  // as the program's own choice, so that it is kept rather than replaced by
  // the manager's placement. Every window of the program has one size: with
  // equal minimum and maximum, managers neither offer to resize it nor, the
  // tiling ones, make it a tile.
  if (ManagedWindow* record = windows_.Find(xwindow)) {
    record->bounds = spec.bounds;
    record->placement = spec.placement;
  }
  XSizeHints hints{};
  const int width = std::max(spec.bounds.Width(), 1);
  const int height = std::max(spec.bounds.Height(), 1);
  hints.flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize | PWinGravity;
  hints.x = spec.bounds.left;
  hints.y = spec.bounds.top;
  hints.width = width;
  hints.height = height;
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  // The position is that of the window itself, not of a frame around it.
  hints.win_gravity = StaticGravity;
  server_.SetNormalHints(xwindow, hints);
}

}  // namespace abc::x11::wm
