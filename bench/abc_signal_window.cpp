// abc-signal-window: for how long after its start a program is still ended by
// SIGTERM's default action, before its own handler is in place.
//
//   abc-signal-window RUNS PROGRAM [ARGS...]
//
// For each delay from 0 to kLastDelayUs in steps of kStepUs, starts PROGRAM
// RUNS times (its output thrown away), sends it SIGTERM that long after the
// start, and notes whether the signal ended it (a status "killed by SIGTERM")
// rather than the program (an exit code). Run on `abc --version`, which
// answers and exits with 0 whether or not a signal came once the handler is
// in place, this is the time from exec to main's first act, which a user
// meets as the moment from which SIGTERM ends the piece the normal way.
//
// Prints one line a delay that some run was killed at, and last the window:
// its median (the first delay at which at most half the runs were killed)
// and its end (the shortest delay from which no run was killed). Exits 2 on bad arguments
// or when the program cannot be started.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

constexpr int kExitUsage = 2;
constexpr long kStepUs = 250;
constexpr long kLastDelayUs = 20'000;
constexpr long kNanosecondsPerMicrosecond = 1'000;
constexpr long kNanosecondsPerSecond = 1'000'000'000;
constexpr double kMicrosecondsPerMillisecond = 1'000.0;

timespec After(timespec start, long delay_us) {
  start.tv_nsec += delay_us * kNanosecondsPerMicrosecond;
  start.tv_sec += start.tv_nsec / kNanosecondsPerSecond;
  start.tv_nsec %= kNanosecondsPerSecond;
  return start;
}

// Starts the program, signals it after `delay_us` and tells whether the
// signal ended it; -1 when it could not be started.
int KilledBySignal(char** program, long delay_us) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program[0], &actions, nullptr, program, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  const timespec when = After(start, delay_us);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) != 0) {
  }
  kill(pid, SIGTERM);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: abc-signal-window RUNS PROGRAM [ARGS...]\n");
    return kExitUsage;
  }
  const int runs = std::atoi(argv[1]);
  if (runs <= 0) {
    std::fprintf(stderr, "abc-signal-window: RUNS must be a positive number\n");
    return kExitUsage;
  }
  char** program = argv + 2;
  long window_us = 0;
  long median_us = kLastDelayUs + kStepUs;
  for (long delay_us = 0; delay_us <= kLastDelayUs; delay_us += kStepUs) {
    int killed = 0;
    for (int run = 0; run < runs; ++run) {
      const int verdict = KilledBySignal(program, delay_us);
      if (verdict < 0) {
        std::fprintf(stderr, "abc-signal-window: cannot start %s\n", program[0]);
        return kExitUsage;
      }
      killed += verdict;
    }
    if (median_us > delay_us && 2 * killed <= runs) median_us = delay_us;
    if (killed > 0) {
      std::printf("SIGTERM %.2f ms after the start: %d of %d runs killed by it\n",
                  delay_us / kMicrosecondsPerMillisecond, killed, runs);
      window_us = delay_us + kStepUs;
    }
  }
  std::printf(
      "window: SIGTERM kills at most half the runs from %.2f ms after the start on, "
      "none from %.2f ms on (%d runs a step)\n",
      median_us / kMicrosecondsPerMillisecond, window_us / kMicrosecondsPerMillisecond, runs);
  return 0;
}
