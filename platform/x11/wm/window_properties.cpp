#include "platform/x11/wm/window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

#include "platform/x11/wm/title.h"

namespace abc::x11::wm {

void SetName(Server& server, const Atoms& atoms, ::Window xwindow, const std::string& caption,
             const std::string& class_name) {
  // The class is what desktops group and name windows by.
  if (!class_name.empty()) server.SetClass(xwindow, class_name);
  SetTitle(server, atoms, xwindow, caption);
}

void SetType(Server& server, const Atoms& atoms, ::Window xwindow, WindowType type) {
  const Atom atom = type == WindowType::kDialog ? atoms[AtomName::kNetWmWindowTypeDialog]
                                                : atoms[AtomName::kNetWmWindowTypeNormal];
  server.ChangeProperty(xwindow, atoms[AtomName::kNetWmWindowType], XA_ATOM, kPropertyFormat32,
                        &atom, 1);
}

void SetOwner(Server& server, ::Window xwindow, ::Window owner) {
  if (owner == None) return;
  server.ChangeProperty(xwindow, XA_WM_TRANSIENT_FOR, XA_WINDOW, kPropertyFormat32, &owner, 1);
}

void SetStates(Server& server, const Atoms& atoms, ::Window xwindow,
               std::span<const AtomName> states) {
  std::vector<Atom> atom_list;
  atom_list.reserve(states.size());
  for (const AtomName state : states) atom_list.push_back(atoms[state]);
  server.ChangeProperty(xwindow, atoms[AtomName::kNetWmState], XA_ATOM, kPropertyFormat32,
                        atom_list.data(), static_cast<int>(atom_list.size()));
}

void SetFixedPlace(Server& server, ::Window xwindow, const Rect& bounds) {
  // Managers place a new window from its size hints: the position is given
  // as the program's own choice, so that it is kept rather than replaced by
  // the manager's placement. With equal minimum and maximum, managers
  // neither offer to resize the window nor, the tiling ones, make it a tile.
  XSizeHints hints{};
  const int width = std::max(bounds.Width(), 1);
  const int height = std::max(bounds.Height(), 1);
  hints.flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize | PWinGravity;
  hints.x = bounds.left;
  hints.y = bounds.top;
  hints.width = width;
  hints.height = height;
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  // The position is that of the window itself, not of a frame around it.
  hints.win_gravity = StaticGravity;
  server.SetNormalHints(xwindow, hints);
}

void SetInputModel(Server& server, const Atoms& atoms, ::Window xwindow, InputModel model,
                   ::Window group, PingAnswer ping) {
  // A window that never takes the keys has the input hint cleared and no
  // WM_TAKE_FOCUS ("no input"), so that the manager never gives it the
  // keyboard and a click on it does not move the focus away from the
  // program's other windows. A locally active one is also sent
  // WM_TAKE_FOCUS, which it answers with the focus.
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = model == InputModel::kNoInput ? False : True;
  hints.initial_state = NormalState;
  if (group != None) {
    hints.flags |= WindowGroupHint;
    hints.window_group = group;
  }
  server.SetWmHints(xwindow, hints);

  // The protocols the window answers (ICCCM 4.1.2.7): a close asked by the
  // manager comes as a message rather than the window's destruction, and a
  // window whose pings are answered is never offered to be ended as hung.
  std::vector<Atom> protocols = {atoms[AtomName::kWmDeleteWindow]};
  if (ping == PingAnswer::kAnswered) protocols.push_back(atoms[AtomName::kNetWmPing]);
  if (model == InputModel::kLocallyActive) protocols.push_back(atoms[AtomName::kWmTakeFocus]);
  server.SetProtocols(xwindow, protocols);
}

}  // namespace abc::x11::wm
