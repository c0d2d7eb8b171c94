// What sets some window managers apart from the usual ones, where the rules
// must allow for it. A manager is known by the name it gives its own window
// (_NET_WM_NAME of its _NET_SUPPORTING_WM_CHECK window); the table of names
// and traits is in traits.cpp, and the rules ask for traits, never for names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace abc::sdl::wm {

enum class ManagerTrait : std::uint8_t {
  // Centres every floating window, whatever its position hints say.
  kCentresFloating = 1U << 0U,
  // Raises a clicked window above all others, and has no layer for windows
  // that stay on top.
  kRaisesClickedAboveAll = 1U << 1U,
  // Lets a program move the focus only between windows of the one it
  // focused itself.
  kFocusOnlyWithinFocusedProgram = 1U << 2U,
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

 private:
  std::uint8_t bits_ = 0;
};

// The traits of the manager named `name`; none for a manager the table does
// not list.
ManagerTraits TraitsOfManager(std::string_view name);

}  // namespace abc::sdl::wm
