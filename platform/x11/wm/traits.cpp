#include "platform/x11/wm/traits.h"

#include <array>

namespace abc::x11::wm {
namespace {

struct KnownManager {
  std::string_view name;
  ManagerTraits traits;
};

constexpr std::array kKnownManagers = {
    // wlroots' X window manager, which sway and the other wlroots
    // compositors run their X clients under (through Xwayland).
    KnownManager{"wlroots wm",
                 {ManagerTrait::kCentresFloating, ManagerTrait::kRaisesClickedAboveAll,
                  ManagerTrait::kFocusOnlyWithinFocusedProgram}},
};

}  // namespace

ManagerTraits TraitsOfManager(std::string_view name) {
  for (const KnownManager& manager : kKnownManagers) {
    if (manager.name == name) return manager.traits;
  }
  return ManagerTraits{};
}

}  // namespace abc::x11::wm
