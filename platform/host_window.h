// Where the piece is drawn when a host (a screensaver, its settings
// dialog's preview) gives it a window of its own instead of the desktop.
#pragma once

#include <cstdint>

namespace abc {

enum class HostWindowKind : std::uint8_t {
  kNone,  // no host: the piece makes its own windows on the desktop
  kRoot,  // the root window of the display's default screen
  kId,    // the window the host names by its X id
};

struct HostWindow {
  HostWindowKind kind = HostWindowKind::kNone;
  std::uint32_t id = 0;  // with kId: the window's X id, never 0
};

// How the scene fills a host's window that is larger than the scene: by
// default enlarged smoothly to the largest size of its proportions that
// fits; or in whole pixels, each shown as N x N pixels of the window, N at
// most `whole_pixels_at_most` (1: the scene at its own size). A window
// smaller than the scene shows it shrunk either way.
struct HostScaling {
  static constexpr int kSmooth = 0;
  int whole_pixels_at_most = kSmooth;
};

}  // namespace abc
