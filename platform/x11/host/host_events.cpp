#include "platform/x11/host/host_events.h"

#include <optional>

#include "platform/x11/common/x_errors.h"

namespace abc::x11 {

void HostEvents::AfterReading(std::deque<Event>& queue) {
  // A request that met the window gone says so as well as the server's
  // notice of its destruction, which may never come (the window went before
  // the program asked to hear of it).
  if (WatchedWindowLost()) WindowGone(queue);
}

void HostEvents::ObserveAndTranslate(const XEvent& event, std::deque<Event>& queue) {
  scene_.Observe(event);
  if (event.xany.window != scene_.Window()) return;
  switch (event.type) {
    case ConfigureNotify: {
      const Size size{event.xconfigure.width, event.xconfigure.height};
      if (size != scene_.WindowSize()) {
        scene_.Resize(size);
        // The window is the program's screen (Backend::PrimaryMonitor).
        queue.emplace_back(EventType::kDisplayChanged, kNoWindow);
      }
      break;
    }
    case Expose:
      if (const std::optional<Rect> area = exposed_.Add(event.xexpose)) scene_.Repaint(*area);
      break;
    case DestroyNotify:
      WindowGone(queue);
      break;
    default:
      break;
  }
}

void HostEvents::WindowGone(std::deque<Event>& queue) {
  if (window_gone_) return;
  window_gone_ = true;
  scene_.WindowGone();
  queue.emplace_back(EventType::kSessionEnd, kNoWindow);
}

}  // namespace abc::x11
