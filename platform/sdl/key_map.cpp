/*
 * Turns an SDL key code into a virtual-key code, by offset where both numberings run in step
 * (letters, digits, F1 to F12) and by table elsewhere. The ranges and tables share no key, so the
 * order of the tests does not affect the result. No state is kept between calls.
 */
#include "platform/sdl/key_map.h"

#include "platform/backend.h"

namespace abc::sdl {
namespace {

constexpr std::uint16_t kVkLetterA = 'A';
constexpr std::uint16_t kVkDigit0 = '0';
constexpr std::uint16_t kVkNumpad0 = 96;
constexpr int kFunctionKeyCount = 12;
constexpr int kLetterCount = 26;
constexpr int kDigitCount = 10;

struct KeyPair {
  SDL_Keycode sdl;
  std::uint16_t vk;
};

// Both Enter keys give 13, and left and right Shift, Ctrl and Alt share one code each, so the
// result cannot tell the sides apart.
constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, 8},
    {SDLK_TAB, 9},
    {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},
    {SDLK_LSHIFT, 16},
    {SDLK_RSHIFT, 16},
    {SDLK_LCTRL, 17},
    {SDLK_RCTRL, 17},
    {SDLK_LALT, 18},
    {SDLK_RALT, 18},
    {SDLK_PAUSE, 19},
    {SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, vk::kEscape},
    {SDLK_SPACE, 32},
    {SDLK_PAGEUP, 33},
    {SDLK_PAGEDOWN, 34},
    {SDLK_END, 35},
    {SDLK_HOME, 36},
    {SDLK_LEFT, vk::kLeft},
    {SDLK_UP, vk::kUp},
    {SDLK_RIGHT, vk::kRight},
    {SDLK_DOWN, vk::kDown},
    {SDLK_INSERT, 45},
    {SDLK_DELETE, 46},
    {SDLK_LGUI, 91},
    {SDLK_RGUI, 92},
    {SDLK_KP_MULTIPLY, 106},
    {SDLK_KP_PLUS, 107},
    {SDLK_KP_MINUS, 109},
    {SDLK_KP_PERIOD, 110},
    {SDLK_KP_DIVIDE, 111},
    {SDLK_NUMLOCKCLEAR, 144},
    {SDLK_SCROLLLOCK, 145},
};

// SDL numbers the keypad 1 to 9 and then 0, so an offset from SDLK_KP_0 would not work; the index
// here is the digit.
constexpr SDL_Keycode kKeypadDigits[kDigitCount] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3,
                                                    SDLK_KP_4, SDLK_KP_5, SDLK_KP_6, SDLK_KP_7,
                                                    SDLK_KP_8, SDLK_KP_9};

}  // namespace

std::uint16_t VirtualKeyFor(SDL_Keycode key) {
  // SDL's letter codes are lower-case characters: SDLK_c lies 2 past SDLK_a and gives 'C'.
  if (key >= SDLK_a && key < SDLK_a + kLetterCount) {
    return static_cast<std::uint16_t>(kVkLetterA + (key - SDLK_a));
  }
  if (key >= SDLK_0 && key < SDLK_0 + kDigitCount) {
    return static_cast<std::uint16_t>(kVkDigit0 + (key - SDLK_0));
  }
  if (key >= SDLK_F1 && key < SDLK_F1 + kFunctionKeyCount) {
    return static_cast<std::uint16_t>(vk::kF1 + (key - SDLK_F1));
  }
  for (int i = 0; i < kDigitCount; ++i) {
    if (key == kKeypadDigits[i]) return static_cast<std::uint16_t>(kVkNumpad0 + i);
  }
  for (const KeyPair& pair : kNamedKeys) {
    if (pair.sdl == key) return pair.vk;
  }
  // EventPump::Translate drops key events that get 0.
  return 0;
}

}  // namespace abc::sdl
