// Processes forked while the program shows an error box must not outlive
// it: tied to the program, they end when it ends, however it ends, hear
// the session's signals at their default action, and none starts once the
// session has asked the program to end. Each case forks a stand-in for the
// program, which forks the child.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "platform/sdl/session_signals.h"
#include "platform/sdl/tied_children.h"

namespace abc::sdl {
namespace {

constexpr std::chrono::seconds kDeadline{5};
constexpr std::chrono::milliseconds kPoll{5};

// What a child says of itself as soon as it runs.
struct ChildReport {
  pid_t pid = 0;
  int death_signal = -1;
  bool sigterm_default = false;
};

// Forks a child that writes its report into `fd` and then waits to be
// ended; returns its id.
pid_t StartChild(int fd) {
  const pid_t child = fork();
  if (child != 0) return child;
  ChildReport report;
  report.pid = getpid();
  prctl(PR_GET_PDEATHSIG, &report.death_signal);
  struct sigaction action {};
  sigaction(SIGTERM, nullptr, &action);
  report.sigterm_default = action.sa_handler == SIG_DFL;
  if (write(fd, &report, sizeof report) != sizeof report) _exit(1);
  for (;;) pause();
}

// Waits for a process of ours to end, with a deadline; its wait status, or
// -1 when it did not end in time (it is then killed).
int WaitEnded(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(kPoll);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

class TiedChildren : public ::testing::Test {
 protected:
  // Children left behind by the stand-in for the program come to the test,
  // which can then see how they end.
  void SetUp() override {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_EQ(pipe(reports_), 0);
  }
  void TearDown() override {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    close(reports_[0]);
    close(reports_[1]);
  }

  // Runs `program` in a process of its own, which ends with exit code 0
  // after it unless `program` ends it first; returns the process's wait
  // status.
  static int RunProgram(const std::function<void()>& program) {
    const pid_t pid = fork();
    if (pid == 0) {
      InstallSessionSignalHandlers();
      program();
      _exit(0);
    }
    return WaitEnded(pid);
  }

  // The next report, or none (pid 0) when none comes in time.
  ChildReport ReadReport() const {
    ChildReport report;
    pollfd ready{reports_[0], POLLIN, 0};
    const auto timeout_ms = static_cast<int>(std::chrono::milliseconds(kDeadline).count());
    if (poll(&ready, 1, timeout_ms) != 1 ||
        read(reports_[0], &report, sizeof report) != sizeof report) {
      ADD_FAILURE() << "no report from the child";
      return ChildReport{};
    }
    return report;
  }

  // In the stand-in for the program: starts a child and waits until it
  // runs, its report passed on to the test.
  pid_t StartRunningChild() const {
    StartChild(reports_[1]);
    const ChildReport report = ReadReport();
    if (write(reports_[1], &report, sizeof report) != sizeof report) _exit(2);
    return report.pid;
  }

  int reports_[2] = {-1, -1};
};

struct TieCase {
  const char* name;
  bool during_run;
  int death_signal;
  bool sigterm_default;
};

class TieCases : public TiedChildren, public ::testing::WithParamInterface<TieCase> {};

TEST_P(TieCases, OnlyAChildForkedDuringARunIsTied) {
  const TieCase& c = GetParam();
  EXPECT_EQ(RunProgram([&] {
              // A run first in either case, so that the fork handler is there.
              RunWithTiedChildren([&] {
                if (c.during_run) StartRunningChild();
              });
              if (!c.during_run) StartRunningChild();
            }),
            0);
  const ChildReport report = ReadReport();
  EXPECT_EQ(report.death_signal, c.death_signal);
  EXPECT_EQ(report.sigterm_default, c.sigterm_default);
  kill(report.pid, SIGKILL);
  WaitEnded(report.pid);
}

INSTANTIATE_TEST_SUITE_P(Forks, TieCases,
                         ::testing::Values(TieCase{"DuringARun", true, SIGKILL, true},
                                           TieCase{"Outside", false, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TiedChildren, AChildEndsWhenTheProgramEndsInTheMiddleOfTheRun) {
  // The program ends while the run waits for its child, as the session's
  // grace ends it while a box waits for OK.
  EXPECT_EQ(RunProgram([&] {
              RunWithTiedChildren([&] {
                StartRunningChild();
                _exit(0);
              });
            }),
            0);
  const int status = WaitEnded(ReadReport().pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(TiedChildren, TheGraceEndsAndWaitsForThemBeforeTheProgramEnds) {
  const int status = RunProgram([&] {
    RunWithTiedChildren([&] {
      // Once the child runs, its id is known to EndTiedChildren.
      const pid_t child = StartRunningChild();
      EndTiedChildren();
      // Waited for: the id is gone, and no child is left to wait for.
      const bool gone = kill(child, 0) != 0 && errno == ESRCH;
      _exit(gone && waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD ? 0 : 3);
    });
  });
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TiedChildren, NoChildStartsOnceTheSessionAskedToEnd) {
  const int fd = reports_[1];
  const int status = RunProgram([&] {
    raise(SIGTERM);
    // The session's grace would end the stand-in within a second.
    alarm(0);
    RunWithTiedChildren([&] {
      const pid_t child = StartChild(fd);
      int child_status = 0;
      waitpid(child, &child_status, 0);
      // The child ended before it could write its report.
      _exit(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0 ? 0 : 3);
    });
  });
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  pollfd ready{reports_[0], POLLIN, 0};
  if (poll(&ready, 1, 0) != 0) {
    const ChildReport report = ReadReport();
    ADD_FAILURE() << "the child started";
    kill(report.pid, SIGKILL);
    WaitEnded(report.pid);
  }
}

}  // namespace
}  // namespace abc::sdl
