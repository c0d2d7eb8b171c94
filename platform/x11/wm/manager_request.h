// Asking the window manager for something about one of the program's
// windows, as the EWMH has it: a client message sent to the root, which the
// manager hears as the one that redirects the root's substructure.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstddef>

#include "platform/x11/common/atoms.h"
#include "platform/x11/wm/context.h"

namespace abc::x11::wm {

// The request's five 32-bit items, as the EWMH gives them for its type.
using RequestItems = std::array<long, 5>;

inline void SendManagerRequest(const Context& context, ::Window xwindow, AtomName type,
                               const RequestItems& items) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = xwindow;
  message.xclient.message_type = context.atoms[type];
  message.xclient.format = kPropertyFormat32;
  for (std::size_t i = 0; i < items.size(); ++i) message.xclient.data.l[i] = items[i];
  context.server.SendToRoot(message);
}

}  // namespace abc::x11::wm
