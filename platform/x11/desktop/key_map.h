// X key symbols to the virtual-key codes the key handlers compare against.
#pragma once

#include <X11/X.h>

#include <cstdint>

namespace abc::x11 {

// The code of the key whose symbols, in the keyboard layout's first group,
// are `unshifted` (level 1) and `shifted` (level 2). A key is known by its
// unshifted symbol, so that Shift, Caps Lock or another group changes
// nothing; a keypad key by its digit or operator, which is its shifted
// symbol while Num Lock is off. Returns 0 for keys the program has no code
// for.
std::uint16_t VirtualKeyFor(KeySym unshifted, KeySym shifted);

}  // namespace abc::x11
