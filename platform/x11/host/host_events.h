// What the server's events mean to the piece drawn in a host's window (the
// XEventReader of its event pump). The program reads no input there: what
// comes in is the end of the session (the host's window destroyed; a
// signal comes through the pump) and the server's news of the window,
// which the scene follows itself (a new size, contents lost); a new size is
// a change of the program's screen.
#pragma once

#include <X11/Xlib.h>

#include <deque>

#include "platform/backend.h"
#include "platform/x11/common/event_pump.h"
#include "platform/x11/common/expose_burst.h"
#include "platform/x11/host/host_scene.h"

namespace abc::x11 {

class HostEvents final : public XEventReader {
 public:
  // `scene` must outlive the reader.
  explicit HostEvents(HostScene& scene) : scene_(scene) {}

  void ObserveAndTranslate(const XEvent& event, std::deque<Event>& queue) override;
  void AfterReading(std::deque<Event>& queue) override;

 private:
  // The host's window is gone: the session ends, once.
  void WindowGone(std::deque<Event>& queue);

  HostScene& scene_;
  ExposeBurst exposed_;
  bool window_gone_ = false;
};

}  // namespace abc::x11
