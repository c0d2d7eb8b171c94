// The monitors the desktop is shown on, and the one the program's windows
// go to.
//
// The window system lists its monitors as areas of the screen, one of which
// the user may mark as the primary one. The program's main window is
// centred on that monitor and the backdrop covers it; with no monitor marked,
// the first one listed takes its place, and with none listed (a window system
// that knows no monitors) the whole screen does.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

namespace abc {

enum class MonitorRole : std::uint8_t { kPrimary, kOther };

struct Monitor {
  Rect area;  // in screen coordinates
  MonitorRole role = MonitorRole::kOther;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// The screen and its monitors as the window system describes them at one
// moment.
struct DisplayLayout {
  Size screen;
  std::vector<Monitor> monitors;
  friend bool operator==(const DisplayLayout&, const DisplayLayout&) = default;
};

// The monitor marked primary, else the first one, else the whole screen.
// Monitors without area are passed over: the window system can list a
// monitor whose outputs are all switched off.
Rect PrimaryMonitorOf(const DisplayLayout& layout);

// A window of `size` centred on `area`, by truncating division, and never
// beyond the area's top-left corner when it is the larger one.
Rect CentredOn(const Rect& area, Size size);

}  // namespace abc
