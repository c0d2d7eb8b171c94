// SDL key codes to the virtual-key codes the key handlers compare against.
#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>

namespace abc::sdl {

// Returns 0 for keys the program has no code for.
std::uint16_t VirtualKeyFor(SDL_Keycode key);

}  // namespace abc::sdl
