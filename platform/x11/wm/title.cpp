#include "platform/x11/wm/title.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace abc::x11::wm {
namespace {

// Room for the machine's name (HOST_NAME_MAX is 64 on Linux) and its end.
constexpr std::size_t kHostNameLength = 256;

}  // namespace

void SetTitle(Server& server, const Atoms& atoms, ::Window xwindow, const std::string& caption) {
  // The title in both forms: the EWMH's UTF-8 one, which managers prefer,
  // and the ICCCM's, for those that read only that, as Latin-1 text where
  // it is plain ASCII and as UTF-8 otherwise (which Xlib's text property
  // readers also take). With them the machine the program runs on
  // (WM_CLIENT_MACHINE) and the process id (_NET_WM_PID), which together
  // let a manager end a program that no longer answers its pings. All of
  // them are set without a question to the server.
  const int length = static_cast<int>(caption.size());
  const bool ascii = std::all_of(caption.begin(), caption.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const Atom legacy_type = ascii ? XA_STRING : atoms[AtomName::kUtf8String];
  server.ChangeProperty(xwindow, atoms[AtomName::kNetWmName], atoms[AtomName::kUtf8String],
                        kPropertyFormat8, caption.data(), length);
  server.ChangeProperty(xwindow, XA_WM_NAME, legacy_type, kPropertyFormat8, caption.data(), length);
  server.ChangeProperty(xwindow, XA_WM_ICON_NAME, legacy_type, kPropertyFormat8, caption.data(),
                        length);
  std::array<char, kHostNameLength> host{};
  if (gethostname(host.data(), host.size() - 1) == 0) {
    server.ChangeProperty(xwindow, XA_WM_CLIENT_MACHINE, XA_STRING, kPropertyFormat8, host.data(),
                          static_cast<int>(std::strlen(host.data())));
  }
  const unsigned long pid = static_cast<unsigned long>(getpid());
  server.ChangeProperty(xwindow, atoms[AtomName::kNetWmPid], XA_CARDINAL, kPropertyFormat32, &pid,
                        1);
}

}  // namespace abc::x11::wm
