// Where the piece plays: on the desktop, with its backdrop, help and keys,
// or in a window a host (a screensaver) lends it, where it only turns.
#pragma once

#include <cstdint>

namespace abc::shell {

enum class PieceStage : std::uint8_t {
  kDesktop,
  // No backdrop, no help window, no hint and no leave sequence: the keys
  // and the pointer are the host's, no window of the program is ever
  // active, and the host ends the program.
  kHostWindow,
};

}  // namespace abc::shell
