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
  // Places or sizes a window by rules of its own (a tile, the middle of the
  // screen) and keeps it so when asked to put it back.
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

}  // namespace abc::x11::wm
