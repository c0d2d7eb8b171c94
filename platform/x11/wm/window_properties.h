// The properties through which any window of the program tells the window
// manager what it is, each written in one place: the rules' windows
// (WindowHints) and the error box, which is not one of them, both set theirs
// here, before the window is first shown.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/geometry.h"
#include "platform/x11/common/atoms.h"
#include "platform/x11/wm/server.h"

namespace abc::x11::wm {

// What the window is to the manager (_NET_WM_WINDOW_TYPE).
enum class WindowType : std::uint8_t { kNormal, kDialog };

// How the window takes the keys (ICCCM 4.1.7).
enum class InputModel : std::uint8_t {
  kNoInput,        // never given the keys: input hint cleared, no WM_TAKE_FOCUS
  kPassive,        // given the keys by the manager: input hint set
  kLocallyActive,  // the same, and also sent WM_TAKE_FOCUS, which it answers
};

// Whether the window answers the manager's pings (_NET_WM_PING).
enum class PingAnswer : std::uint8_t { kNotAnswered, kAnswered };

// The window's class (WM_CLASS, none when empty) and its title with what
// names the program that owns it (SetTitle, title.h).
void SetName(Server& server, const Atoms& atoms, ::Window xwindow, const std::string& caption,
             const std::string& class_name);
void SetType(Server& server, const Atoms& atoms, ::Window xwindow, WindowType type);
// The window it belongs to (WM_TRANSIENT_FOR); nothing for None.
void SetOwner(Server& server, ::Window xwindow, ::Window owner);
// Its EWMH states (_NET_WM_STATE), replacing any it had.
void SetStates(Server& server, const Atoms& atoms, ::Window xwindow,
               std::span<const AtomName> states);
// Its one size, at the program's place for it (WM_NORMAL_HINTS).
void SetFixedPlace(Server& server, ::Window xwindow, const Rect& bounds);
// Its input model (WM_HINTS, with `group` as the group leader unless None)
// and the protocols it answers (WM_PROTOCOLS): always a close asked by the
// manager as a message, WM_TAKE_FOCUS and _NET_WM_PING as given.
void SetInputModel(Server& server, const Atoms& atoms, ::Window xwindow, InputModel model,
                   ::Window group, PingAnswer ping);

}  // namespace abc::x11::wm
