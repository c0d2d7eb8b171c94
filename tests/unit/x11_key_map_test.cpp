// Key symbols to the virtual-key codes the handlers compare against: the keys
// the piece acts on, whatever Shift, Caps Lock or Num Lock say, and keys
// it has no code for.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/keys.h"
#include "platform/x11/desktop/key_map.h"

namespace {

struct KeyCase {
  const char* name;
  KeySym unshifted;
  KeySym shifted;
  std::uint16_t vk;
};

constexpr std::uint16_t kNoCode = 0;

constexpr KeyCase kKeyCases[] = {
    {"left arrow", XK_Left, NoSymbol, abc::vk::kLeft},
    {"right arrow", XK_Right, NoSymbol, abc::vk::kRight},
    {"up arrow", XK_Up, NoSymbol, abc::vk::kUp},
    {"down arrow", XK_Down, NoSymbol, abc::vk::kDown},
    {"F1", XK_F1, NoSymbol, abc::vk::kF1},
    {"F12", XK_F12, NoSymbol, static_cast<std::uint16_t>(abc::vk::kF1 + 11)},
    {"Escape", XK_Escape, NoSymbol, abc::vk::kEscape},
    {"a letter, by its unshifted symbol", XK_q, XK_Q, 'Q'},
    {"a layout whose letters come capital first", XK_Z, XK_z, 'Z'},
    {"a digit, whatever its shifted symbol", XK_7, XK_ampersand, '7'},
    {"a keypad digit with Num Lock off", XK_KP_Home, XK_KP_7, 96 + 7},
    {"a keypad digit with a layout that lists it first", XK_KP_0, XK_KP_Insert, 96},
    {"keypad Enter is Return", XK_KP_Enter, NoSymbol, 13},
    {"a key with no code", XK_Multi_key, NoSymbol, kNoCode},
    {"no symbol at all", NoSymbol, NoSymbol, kNoCode},
    // F13 and above have no code: only twelve function keys are counted.
    {"F13", XK_F13, NoSymbol, kNoCode},
};

TEST(X11KeyMap, KeysTranslateByTheirUnshiftedSymbol) {
  for (const KeyCase& key : kKeyCases) {
    EXPECT_EQ(abc::x11::VirtualKeyFor(key.unshifted, key.shifted), key.vk) << key.name;
  }
}

}  // namespace
