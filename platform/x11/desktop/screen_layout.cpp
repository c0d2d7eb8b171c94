#include "platform/x11/desktop/screen_layout.h"

#include <X11/extensions/Xrandr.h>

#include <utility>

namespace abc::x11 {
namespace {

// XRRGetMonitors first came with this version of RandR.
constexpr int kMonitorsMajor = 1;
constexpr int kMonitorsMinor = 5;

}  // namespace

ScreenLayout::ScreenLayout(Display* display)
    : display_(display), root_(DefaultRootWindow(display)) {
  int opcode = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  // Asked plainly first: RandR's own question writes a line on stderr on a
  // server without it. Its version is asked then, which also starts the
  // library's own record of the extension.
  if (XQueryExtension(display_, RANDR_NAME, &opcode, &randr_event_base_, &error_base) != 0 &&
      XRRQueryVersion(display_, &major, &minor) != 0) {
    lists_monitors_ =
        major > kMonitorsMajor || (major == kMonitorsMajor && minor >= kMonitorsMinor);
    XRRSelectInput(display_, root_,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  }
  // A monitor declared or removed brings only the root's ConfigureNotify.
  // The window-manager rules, made next, select this again with their own
  // events (see wm/manager.h).
  XSelectInput(display_, root_, kRootEvents);
  layout_ = Read();
}

void ScreenLayout::Observe(const XEvent& event) {
  const bool root_reconfigured = event.type == ConfigureNotify && event.xconfigure.window == root_;
  const bool screen_changed =
      lists_monitors_ && event.type == randr_event_base_ + RRScreenChangeNotify;
  if (root_reconfigured || screen_changed) {
    // Xlib keeps the screen's size from the start until it is told.
    XEvent copy = event;
    XRRUpdateConfiguration(&copy);
    stale_ = true;
  } else if (lists_monitors_ && event.type == randr_event_base_ + RRNotify) {
    stale_ = true;
  }
}

bool ScreenLayout::TakeChange() {
  if (!stale_) return false;
  stale_ = false;
  DisplayLayout now = Read();
  if (now == layout_) return false;
  layout_ = std::move(now);
  return true;
}

DisplayLayout ScreenLayout::Read() {
  const int screen = DefaultScreen(display_);
  DisplayLayout layout;
  layout.screen = Size{DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
  if (!lists_monitors_) return layout;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count);
  if (monitors == nullptr) return layout;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    layout.monitors.push_back(
        Monitor{Rect::FromSize(m.x, m.y, m.width, m.height),
                m.primary != 0 ? MonitorRole::kPrimary : MonitorRole::kOther});
  }
  XRRFreeMonitors(monitors);
  return layout;
}

}  // namespace abc::x11
