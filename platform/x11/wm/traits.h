// What sets some window managers apart from the usual ones, where the rules
// must allow for it. Most traits are learned from what the manager does, as
// the server reports it (see Manager::Learn); a trait that shows too late to
// be learned is known by the name the manager gives its own window
// (_NET_WM_NAME of its _NET_SUPPORTING_WM_CHECK window), one row of the table
// in traits.cpp. The rules ask for traits, never for names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace abc::x11::wm {

enum class ManagerTrait : std::uint8_t {
  // Centres every floating window, whatever its position hints say.
  kCentresFloating = 1U << 0U,
  // Raises a clicked window above all others, and has no layer for windows
  // that stay on top.
  kRaisesClickedAboveAll = 1U << 1U,
  // Lets a program move the focus only between windows of the one it
  // focused itself.
  kFocusOnlyWithinFocusedProgram = 1U << 2U,
  // Frames a window with a title bar even when the window asks for no
  // decorations.
  kTitlesEveryWindow = 1U << 3U,
  // Places, moves or sizes a window by rules of its own (a tile, the middle
  // of the screen, out of the way of its own windows) and keeps it so when
  // asked to put it back, or moves it again and again.
  kKeepsItsOwnPlaces = 1U << 4U,
};

class ManagerTraits {
 public:
  constexpr ManagerTraits() = default;
  constexpr ManagerTraits(std::initializer_list<ManagerTrait> traits) {
    for (ManagerTrait trait : traits) bits_ |= static_cast<std::uint8_t>(trait);
  }

  constexpr bool Has(ManagerTrait trait) const {
    return (bits_ & static_cast<std::uint8_t>(trait)) != 0;
  }
  constexpr void Add(ManagerTrait trait) { bits_ |= static_cast<std::uint8_t>(trait); }
  constexpr void Add(ManagerTraits traits) { bits_ |= traits.bits_; }

 private:
  std::uint8_t bits_ = 0;
};

// The traits of the manager named `name`; none for a manager the table does
// not list.
ManagerTraits TraitsOfManager(std::string_view name);

// Whether the program shows its windows that stay on top without a manager
// that has `traits` (override-redirect), rather than let it place, stack or
// frame them: one that centres floating windows or keeps places of its own
// would not keep the help window over the main window's corner, one that
// raises a clicked window above all would cover the main window with the
// backdrop at the first click, one that titles every window would give them
// a title bar.
constexpr bool TopmostWithoutManager(ManagerTraits traits) {
  return traits.Has(ManagerTrait::kCentresFloating) ||
         traits.Has(ManagerTrait::kRaisesClickedAboveAll) ||
         traits.Has(ManagerTrait::kTitlesEveryWindow) ||
         traits.Has(ManagerTrait::kKeepsItsOwnPlaces);
}

}  // namespace abc::x11::wm
