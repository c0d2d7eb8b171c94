#include "platform/x11/common/display_diagnosis.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace abc::x11 {
namespace {

constexpr std::string_view kLocalSocketFolder = "/tmp/.X11-unix/X";

// The display number of a local display name (":0", ":0.1", "unix:0"), or
// -1 for a name that points at another host or cannot be read.
int LocalDisplayNumber(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) return -1;
  const std::string_view host = name.substr(0, colon);
  if (!host.empty() && host != "unix") return -1;
  const std::string_view rest = name.substr(colon + 1);
  int number = -1;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  if (error != std::errc() || (end != rest.data() + rest.size() && *end != '.')) return -1;
  return number;
}

// True when something accepts connections on the display's local socket,
// in the abstract namespace (where servers listen first) or in the file
// system.
bool LocalServerListens(int number) {
  const std::string path = std::string(kLocalSocketFolder) + std::to_string(number);
  for (const bool abstract : {true, false}) {
    // Never blocking: a server whose queue of connections is full still
    // listens (EAGAIN), and the program must not wait for it.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte and is not terminated.
    const std::size_t offset = abstract ? 1 : 0;
    if (offset + path.size() >= sizeof(address.sun_path)) {
      close(fd);
      return false;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool listens =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 || errno == EAGAIN;
    close(fd);
    if (listens) return true;
  }
  return false;
}

}  // namespace

std::string DescribeDisplayFailure(const char* display_name) {
  if (display_name == nullptr || *display_name == '\0') {
    return "cannot open the display: DISPLAY is not set (is a desktop session running?)";
  }
  const std::string name(display_name);
  const int number = LocalDisplayNumber(name);
  if (number < 0) {
    return "cannot open the display: cannot connect to the X server at DISPLAY=" + name;
  }
  if (!LocalServerListens(number)) {
    return "cannot open the display: no X server at DISPLAY=" + name +
           " (is a desktop session running?)";
  }
  const char* authority = std::getenv("XAUTHORITY");
  const std::string where = authority != nullptr && *authority != '\0'
                                ? std::string("XAUTHORITY=") + authority
                                : std::string("XAUTHORITY is not set");
  return "cannot open the display: the X server at DISPLAY=" + name +
         " refused the connection, as it did not authorise this program (" + where +
         "; is it the session's authority file?)";
}

}  // namespace abc::x11
