/*
 * Picks pings out of the client messages and echoes them, keeping no state between events.
 */
#include "platform/x11/wm/ping_reply.h"

namespace abc::x11::wm {

void PingReply::Observe(const XEvent& event) {
  // The type is tested first because xclient holds only for a ClientMessage; one naming the root,
  // as replies do, gets no answer.
  if (event.type != ClientMessage || event.xclient.format != kPropertyFormat32 ||
      event.xclient.message_type != context_.atoms[AtomName::kWmProtocols] ||
      static_cast<Atom>(event.xclient.data.l[0]) != context_.atoms[AtomName::kNetWmPing] ||
      event.xclient.window == context_.root) {
    return;
  }
  XEvent reply = event;
  reply.xclient.window = context_.root;
  context_.server.SendToRoot(reply);
}

}  // namespace abc::x11::wm
