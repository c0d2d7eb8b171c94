#include "platform/x11/wm/window_tree.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/x11/wm/server.h"

namespace abc::x11::wm {
namespace {

// Deeper than any manager nests its frames.
constexpr int kDeepestFrame = 16;
// More windows than a frame and the client it holds are made of.
constexpr int kMostWindowsInside = 64;

bool CarriesWmState(const Context& context, ::Window xwindow) {
  const Atom wm_state = context.atoms[AtomName::kWmState];
  return !context.server.ReadList32(xwindow, wm_state, wm_state).empty();
}

}  // namespace

::Window TopLevelOf(const Context& context, ::Window xwindow) {
  ::Window window = xwindow;
  for (int depth = 0; depth < kDeepestFrame; ++depth) {
    const std::optional<WindowTree> tree = context.server.QueryTree(window);
    if (!tree.has_value() || tree->parent == None || tree->parent == context.root) break;
    window = tree->parent;
  }
  return window;
}

bool BelongsToClient(const Context& context, ::Window xwindow) {
  const ::Window top = TopLevelOf(context, xwindow);
  if (CarriesWmState(context, top)) return true;
  // The windows inside it, a level at a time: a frame holds the client a
  // level or two down, and a client a window of its own that holds its
  // focus.
  std::vector<::Window> level = {top};
  int looked_at = 0;
  for (int depth = 0; depth < kDeepestFrame && !level.empty(); ++depth) {
    std::vector<::Window> inside;
    for (::Window outer : level) {
      const std::optional<WindowTree> tree = context.server.QueryTree(outer);
      if (!tree.has_value()) continue;
      for (::Window child : tree->children) {
        if (++looked_at > kMostWindowsInside) return false;
        if (CarriesWmState(context, child)) return true;
        inside.push_back(child);
      }
    }
    level = std::move(inside);
  }
  return false;
}

}  // namespace abc::x11::wm
