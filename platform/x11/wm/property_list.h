// Reading the list properties the window-manager rules look at: strings,
// and lists of atoms, windows or cardinals.
#pragma once

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace abc::x11::wm {

// Item sizes of properties, in bits.
constexpr int kPropertyFormat8 = 8;
constexpr int kPropertyFormat32 = 32;

// Reads a list property of 8-bit items (a string) or 32-bit ones (atoms,
// windows, cardinals) into `Item`s; empty when the property is missing or of
// another type or item size. One round trip.
template <typename Item, int kFormat = kPropertyFormat32>
std::vector<Item> ReadList(Display* display, ::Window window, Atom property, Atom type) {
  // Far more than any list the rules read (a manager's supported names, the
  // stacking list of a busy desktop).
  constexpr long kLongestList = 4096;
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<Item> items;
  if (XGetWindowProperty(display, window, property, 0, kLongestList, False, type, &actual_type,
                         &format, &count, &after, &data) == Success &&
      actual_type == type && format == kFormat) {
    if constexpr (kFormat == kPropertyFormat32) {
      // Xlib hands out 32-bit items as longs.
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      items.assign(values, values + count);
    } else {
      items.assign(data, data + count);
    }
  }
  if (data != nullptr) XFree(data);
  return items;
}

template <typename Item>
bool Contains(const std::vector<Item>& items, Item item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace abc::x11::wm
