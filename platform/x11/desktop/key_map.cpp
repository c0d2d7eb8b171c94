/*
 * Turns a key's two X symbols into one virtual-key code by trying cases in order: keypad digits
 * from either symbol, then letters, digits and function keys by their offset in a range, then a
 * table scan on the unshifted symbol. It keeps no state and asks the server nothing.
 */
#include "platform/x11/desktop/key_map.h"

#include <X11/keysym.h>

#include <initializer_list>

#include "platform/keys.h"

namespace abc::x11 {
namespace {

constexpr std::uint16_t kVkLetterA = 'A';
constexpr std::uint16_t kVkDigit0 = '0';
constexpr std::uint16_t kVkNumpad0 = 96;
constexpr int kFunctionKeyCount = 12;
constexpr int kLetterCount = 26;
constexpr int kDigitCount = 10;

struct KeyPair {
  KeySym symbol;
  std::uint16_t vk;
};

constexpr KeyPair kNamedKeys[] = {
    {XK_BackSpace, 8},
    {XK_Tab, 9},
    {XK_ISO_Left_Tab, 9},
    {XK_Return, 13},
    {XK_KP_Enter, 13},
    {XK_Shift_L, 16},
    {XK_Shift_R, 16},
    {XK_Control_L, 17},
    {XK_Control_R, 17},
    {XK_Alt_L, 18},
    {XK_Alt_R, 18},
    {XK_ISO_Level3_Shift, 18},
    {XK_Pause, 19},
    {XK_Caps_Lock, 20},
    {XK_Escape, vk::kEscape},
    {XK_space, 32},
    {XK_Prior, 33},
    {XK_Next, 34},
    {XK_End, 35},
    {XK_Home, 36},
    {XK_Left, vk::kLeft},
    {XK_Up, vk::kUp},
    {XK_Right, vk::kRight},
    {XK_Down, vk::kDown},
    {XK_Insert, 45},
    {XK_Delete, 46},
    {XK_Super_L, 91},
    {XK_Super_R, 92},
    {XK_KP_Multiply, 106},
    {XK_KP_Add, 107},
    {XK_KP_Subtract, 109},
    {XK_KP_Decimal, 110},
    {XK_KP_Divide, 111},
    {XK_Num_Lock, 144},
    {XK_Scroll_Lock, 145},
};

// Needs both ranges to run in the same order without gaps: XK_c is 2 past XK_a, so it gives 65 + 2
// = 67, 'C'. Callers check the range first, because KeySym is unsigned and a symbol below `first`
// would wrap.
std::uint16_t Offset(std::uint16_t base, KeySym symbol, KeySym first) {
  return static_cast<std::uint16_t>(base + (symbol - first));
}

}  // namespace

std::uint16_t VirtualKeyFor(KeySym unshifted, KeySym shifted) {
  // The keypad's digits, whatever Num Lock says: without it the key's first
  // symbol is a movement (KP_Home, KP_Left, ...), its second the digit.
  for (const KeySym symbol : {unshifted, shifted}) {
    // For KP_Home with KP_7, the first pass finds nothing and the second returns 96 + 7 = 103.
    if (symbol >= XK_KP_0 && symbol < XK_KP_0 + kDigitCount) {
      return Offset(kVkNumpad0, symbol, XK_KP_0);
    }
  }
  const KeySym key = unshifted;
  if (key >= XK_a && key < XK_a + kLetterCount) return Offset(kVkLetterA, key, XK_a);
  // A layout whose letters come capital first (rare, but allowed).
  if (key >= XK_A && key < XK_A + kLetterCount) return Offset(kVkLetterA, key, XK_A);
  if (key >= XK_0 && key < XK_0 + kDigitCount) return Offset(kVkDigit0, key, XK_0);
  // F13 and above fall through to the table, which has no entry for them, and give 0.
  if (key >= XK_F1 && key < XK_F1 + kFunctionKeyCount) return Offset(vk::kF1, key, XK_F1);
  for (const KeyPair& pair : kNamedKeys) {
    if (pair.symbol == key) return pair.vk;
  }
  return 0;
}

}  // namespace abc::x11
