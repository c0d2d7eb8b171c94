// The screen's size and its monitors, as the X server's RandR extension
// (1.5 and later) lists them: the outputs the server drives, a tiled display
// that it shows as one monitor made of several outputs, and the monitors a
// user declares (xrandr --setmonitor). Without RandR 1.5 the whole screen is
// the one monitor.
//
// The list is read at the start and again only after the server has said
// that it changed: RandR's screen and output changes, and the root's
// reconfiguration, which is the only event a declared monitor brings. Those
// events reach Observe through the event pump's one road of X events; the
// pump then asks TakeChange, once the events of a burst have been seen, so
// that one change of the display costs one reading.
#pragma once

#include <X11/Xlib.h>

#include "platform/monitor.h"

namespace abc::x11 {

class ScreenLayout {
 public:
  // The root's core events that tell of a change, which the window-manager
  // rules' selection on the root keeps (see wm/manager.h).
  static constexpr long kRootEvents = StructureNotifyMask;

  // Selects the root's events that tell of a change.
  explicit ScreenLayout(Display* display);
  ScreenLayout(const ScreenLayout&) = delete;
  ScreenLayout& operator=(const ScreenLayout&) = delete;

  Rect PrimaryMonitor() const { return PrimaryMonitorOf(layout_); }

  void Observe(const XEvent& event);
  // Reads the layout again after such an event; true when it differs from
  // the one read before.
  bool TakeChange();

 private:
  DisplayLayout Read();

  Display* display_;
  ::Window root_;
  // Whether the server lists monitors (RandR 1.5), and where its RandR
  // events are numbered from.
  bool lists_monitors_ = false;
  int randr_event_base_ = 0;
  DisplayLayout layout_;
  bool stale_ = false;
};

}  // namespace abc::x11
