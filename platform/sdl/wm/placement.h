// Where the program's windows are and how they are stacked: mapping a window
// without waiting for the manager (a request a starting manager drops is
// made again), putting back a window the manager placed elsewhere by rules
// of its own (CorrectPlace), and keeping the windows that stay on top above
// the program's other windows under managers without a layer for them
// (KeepTopmostAbove).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/sdl/atoms.h"
#include "platform/sdl/monotonic_clock.h"
#include "platform/sdl/wm/context.h"
#include "platform/sdl/wm/focus.h"
#include "platform/sdl/wm/managed_window.h"
#include "platform/sdl/wm/manager.h"
#include "platform/sdl/wm/server_time.h"

namespace abc::sdl::wm {

class Placement {
 public:
  // Every argument must outlive this.
  Placement(const Context& context, Focus& focus);
  Placement(const Placement&) = delete;
  Placement& operator=(const Placement&) = delete;

  // Asks for the window to be shown and returns at once.
  void Map(::Window xwindow, ManagedWindow& window);
  // The window is being hidden by the program.
  void Withdrawn(::Window xwindow);

  void Observe(const XEvent& event);
  // Repeats the map requests that were not answered in time. Returns the
  // milliseconds until the next one is due (negative: none pending).
  std::int32_t Tick(std::uint32_t now_ms);

 private:
  std::uint32_t NowMs() const { return context_.clock.NowMs32(); }
  void CorrectPlace(::Window xwindow, ManagedWindow& record);
  bool IsMaximizedByManager(::Window xwindow);
  // Whether the program shows a window that stays on top and one that does
  // not: only then can the manager's stacking order put them the wrong way
  // round, and only then is it read (see KeepTopmostAbove).
  bool OrderCanBeWrong();
  void KeepTopmostAbove();

  const Context& context_;
  Focus& focus_;
};

}  // namespace abc::sdl::wm
