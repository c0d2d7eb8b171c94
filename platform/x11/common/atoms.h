// The X atoms the desktop backend uses, each named by an enum value and
// interned once, all in one round trip.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace abc::x11 {

enum class AtomName : std::uint8_t {
  kWmProtocols,
  kWmTakeFocus,
  kWmDeleteWindow,
  kWmState,
  kNetSupported,
  kNetSupportingWmCheck,
  kNetActiveWindow,
  kNetMoveresizeWindow,
  kNetWmUserTime,
  kNetWmWindowType,
  kNetWmWindowTypeNormal,
  kNetWmWindowTypeDialog,
  kNetWmState,
  kNetWmStateAbove,
  kNetWmStateSkipTaskbar,
  kNetWmStateSkipPager,
  kNetWmStateMaximizedVert,
  kNetWmStateMaximizedHorz,
  kNetWmName,
  kNetWmPid,
  kNetWmPing,
  kNetWmIcon,
  kUtf8String,
  kMotifWmHints,
  // The program's own property, changed only to learn the server's time.
  kTimestampProbe,
  kCount
};

class Atoms {
 public:
  explicit Atoms(Display* display);
  // Atoms numbered in the names' order from `first`, as a server the
  // program only makes up (the unit tests') would give them.
  static Atoms Numbered(Atom first);

  Atom operator[](AtomName name) const { return atoms_[static_cast<std::size_t>(name)]; }

 private:
  Atoms() = default;

  std::array<Atom, static_cast<std::size_t>(AtomName::kCount)> atoms_{};
};

}  // namespace abc::x11
