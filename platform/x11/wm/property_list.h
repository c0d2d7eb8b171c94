// Looking into the list properties the rules read (Server::ReadList32):
// atoms, windows and cardinals, each an unsigned long as Xlib holds them.
#pragma once

#include <algorithm>
#include <vector>

namespace abc::x11::wm {

template <typename Item>
bool Contains(const std::vector<Item>& items, Item item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace abc::x11::wm
