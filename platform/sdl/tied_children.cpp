#include "platform/sdl/tied_children.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

#include "platform/process_exit.h"
#include "platform/sdl/session_signals.h"

namespace abc::sdl {
namespace {

// The program's process while it runs something whose children are tied to
// it; 0 otherwise. The child reads it in its own copy of the memory.
pid_t g_tying_parent = 0;
// Each tied child writes its process id here, for EndTiedChildren.
int g_child_ids[2] = {-1, -1};

// Runs in every new child right after the fork, before fork returns there,
// so it makes only calls that are safe in a signal handler.
extern "C" void TieChildToParent() {
  const pid_t parent = g_tying_parent;
  if (parent == 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The program may have ended before the line above took effect: the child
  // then already belongs to another parent, and would never be told. Nor
  // does a child start its work once the session has asked the program to
  // end: a signal to the whole session ends a box's process at once, and
  // SDL would then try to show the box in another way.
  if (getppid() != parent || SessionEndPending()) _exit(ABC_EXIT_OK);
  SessionSignalsToDefaults();
  const pid_t self = getpid();
  // A full pipe only loses the program's way to end the child early.
  [[maybe_unused]] const ssize_t written = write(g_child_ids[1], &self, sizeof self);
}

void ForgetChildIds() {
  pid_t id = 0;
  while (g_child_ids[0] >= 0 && read(g_child_ids[0], &id, sizeof id) > 0) {
  }
}

}  // namespace

void RunWithTiedChildren(const std::function<void()>& run) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    if (pipe2(g_child_ids, O_CLOEXEC | O_NONBLOCK) != 0) g_child_ids[0] = g_child_ids[1] = -1;
    pthread_atfork(nullptr, nullptr, TieChildToParent);
  });
  // Once the run is over, whoever forked the children has waited for them,
  // and their ids may be any process's: they are forgotten.
  struct Untie {
    ~Untie() {
      g_tying_parent = 0;
      ForgetChildIds();
    }
  } untie;
  g_tying_parent = getpid();
  run();
}

void EndTiedChildren() {
  pid_t id = 0;
  while (g_child_ids[0] >= 0 && read(g_child_ids[0], &id, sizeof id) == sizeof id) {
    // Only a child that still runs is ended; one that has ended is waited
    // for here (its id is then free for another process).
    if (waitpid(id, nullptr, WNOHANG) != 0) continue;
    kill(id, SIGKILL);
    while (waitpid(id, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace abc::sdl
