/*
 * Turns the AtomName values into X atoms through one table of name strings. The table is checked
 * at compile time to follow the enum, so one index serves the enum value, its table row and its
 * slot in atoms_. The constructor fills the slots from the server, while Numbered computes them
 * without a display.
 */
#include "platform/x11/common/atoms.h"

namespace abc::x11 {
namespace {

constexpr std::size_t kAtomCount = static_cast<std::size_t>(AtomName::kCount);

struct NamedAtom {
  AtomName name;
  const char* text;
};

// A new AtomName needs its row at the same position here. A forgotten row leaves a zeroed entry at
// the end, whose name equals the first enum value, so the check below fails to compile.
constexpr std::array<NamedAtom, kAtomCount> kNames = {{
    {AtomName::kWmProtocols, "WM_PROTOCOLS"},
    {AtomName::kWmTakeFocus, "WM_TAKE_FOCUS"},
    {AtomName::kWmDeleteWindow, "WM_DELETE_WINDOW"},
    {AtomName::kWmState, "WM_STATE"},
    {AtomName::kNetSupported, "_NET_SUPPORTED"},
    {AtomName::kNetSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
    {AtomName::kNetActiveWindow, "_NET_ACTIVE_WINDOW"},
    {AtomName::kNetMoveresizeWindow, "_NET_MOVERESIZE_WINDOW"},
    {AtomName::kNetWmUserTime, "_NET_WM_USER_TIME"},
    {AtomName::kNetWmWindowType, "_NET_WM_WINDOW_TYPE"},
    {AtomName::kNetWmWindowTypeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
    {AtomName::kNetWmWindowTypeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
    {AtomName::kNetWmState, "_NET_WM_STATE"},
    {AtomName::kNetWmStateAbove, "_NET_WM_STATE_ABOVE"},
    {AtomName::kNetWmStateSkipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
    {AtomName::kNetWmStateSkipPager, "_NET_WM_STATE_SKIP_PAGER"},
    {AtomName::kNetWmStateMaximizedVert, "_NET_WM_STATE_MAXIMIZED_VERT"},
    {AtomName::kNetWmStateMaximizedHorz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
    {AtomName::kNetWmName, "_NET_WM_NAME"},
    {AtomName::kNetWmPid, "_NET_WM_PID"},
    {AtomName::kNetWmPing, "_NET_WM_PING"},
    {AtomName::kNetWmIcon, "_NET_WM_ICON"},
    {AtomName::kUtf8String, "UTF8_STRING"},
    {AtomName::kMotifWmHints, "_MOTIF_WM_HINTS"},
    {AtomName::kTimestampProbe, "_ABC_TIMESTAMP_PROBE"},
}};

// Each name sits at its enum value's place, so that the table and the
// interned atoms line up.
consteval bool NamesInEnumOrder() {
  for (std::size_t i = 0; i < kAtomCount; ++i) {
    if (static_cast<std::size_t>(kNames[i].name) != i) return false;
  }
  return true;
}
static_assert(NamesInEnumOrder(), "kNames must list every AtomName once, in enum order");

}  // namespace

Atoms::Atoms(Display* display) {
  std::array<char*, kAtomCount> texts{};
  for (std::size_t i = 0; i < kAtomCount; ++i) {
    // Xlib only reads the names; its declaration predates const.
    texts[i] = const_cast<char*>(kNames[i].text);
  }
  // False makes the server create names it does not know yet instead of returning None for them.
  XInternAtoms(display, texts.data(), static_cast<int>(kAtomCount), False, atoms_.data());
}

Atoms Atoms::Numbered(Atom first) {
  Atoms atoms;
  // With a first of 100, kWmProtocols becomes 100 and kWmTakeFocus 101; a first of 0 would make
  // kWmProtocols equal to None.
  for (std::size_t i = 0; i < kAtomCount; ++i) atoms.atoms_[i] = first + i;
  return atoms;
}

}  // namespace abc::x11
