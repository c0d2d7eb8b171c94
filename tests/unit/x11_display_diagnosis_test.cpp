// Why the display cannot be opened: a display with no server behind it, one
// whose server refuses the program, and names that point at another host.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/x11/common/display_diagnosis.h"

namespace {

using abc::x11::DescribeDisplayFailure;

// A display number far above any that a real server takes, per process, so
// that parallel runs do not meet.
int TestDisplayNumber() {
  constexpr int kFirstTestDisplay = 40000;
  constexpr int kTestDisplays = 20000;
  return kFirstTestDisplay + static_cast<int>(getpid() % kTestDisplays);
}

// Listens where an X server for `number` listens first: the abstract socket.
class FakeServer {
 public:
  explicit FakeServer(int number) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    listening_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                 listen(fd_, 1) == 0;
  }
  ~FakeServer() {
    if (fd_ >= 0) close(fd_);
  }
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;
  bool Listening() const { return listening_; }

 private:
  int fd_;
  bool listening_ = false;
};

bool Says(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(DisplayDiagnosis, NoServerBehindTheDisplay) {
  const std::string name = ":" + std::to_string(TestDisplayNumber());
  const std::string text = DescribeDisplayFailure(name.c_str());
  EXPECT_TRUE(Says(text, "no X server at DISPLAY=" + name)) << text;
}

TEST(DisplayDiagnosis, ServerThatRefusesTheProgram) {
  const int number = TestDisplayNumber();
  FakeServer server(number);
  ASSERT_TRUE(server.Listening());
  for (const std::string& name : {":" + std::to_string(number), ":" + std::to_string(number) + ".0",
                                  "unix:" + std::to_string(number)}) {
    const std::string text = DescribeDisplayFailure(name.c_str());
    EXPECT_TRUE(Says(text, "the X server at DISPLAY=" + name + " refused the connection")) << text;
    EXPECT_TRUE(Says(text, "XAUTHORITY")) << text;
  }
}

TEST(DisplayDiagnosis, NamesThatAreNotLocalDisplays) {
  for (const char* name : {"otherhost:0", "otherhost:0.0", ":", ":x", ":1x", "0"}) {
    const std::string text = DescribeDisplayFailure(name);
    EXPECT_TRUE(Says(text, std::string("cannot connect to the X server at DISPLAY=") + name))
        << name << ": " << text;
  }
}

TEST(DisplayDiagnosis, NoDisplayNamed) {
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_TRUE(Says(DescribeDisplayFailure(name), "DISPLAY is not set"));
  }
}

}  // namespace
