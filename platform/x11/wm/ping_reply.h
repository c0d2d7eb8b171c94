// The manager's pings answered (EWMH _NET_WM_PING): the manager asks whether
// the program still runs, and the message goes back to the root, unchanged
// but for its window, at once, from the loop that would be stuck if the
// program were. Without the answer some managers offer to end the program
// as hung.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11/wm/context.h"
#include "platform/x11/wm/rule.h"

namespace abc::x11::wm {

class PingReply final : public Rule {
 public:
  // `context` must outlive this.
  explicit PingReply(const Context& context) : context_(context) {}

  void Observe(const XEvent& event) override;

 private:
  const Context& context_;
};

}  // namespace abc::x11::wm
