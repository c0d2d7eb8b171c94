#include "platform/x11/common/session_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

#include "platform/process_exit.h"

namespace abc::x11 {
namespace {

constexpr std::array kSessionSignals = {SIGTERM, SIGHUP, SIGINT};

// The host's request to start the scene again.
constexpr int kResetSignal = SIGUSR1;

volatile sig_atomic_t g_session_end_pending = 0;
volatile sig_atomic_t g_scene_reset_pending = 0;
volatile sig_atomic_t g_watchdog_armed = 0;
int g_wake_pipe[2] = {-1, -1};
// How many holders have installed the handlers and not yet let go.
int g_holds = 0;
// What the first holder asked SIGUSR1 to do, which it does again once the
// holders after it let go.
ResetSignal g_first_reset = ResetSignal::kIgnored;
std::array<struct sigaction, kSessionSignals.size()> g_old_actions{};
struct sigaction g_old_alarm_action {};
struct sigaction g_old_reset_action {};

// One byte into the wake-up pipe; a full pipe already holds a wake-up, so a
// failed write loses nothing.
void WakeLoop() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_wake_pipe[1], &byte, 1);
}

// Empties the wake-up pipe. Whoever takes a flag empties it; a byte of
// another signal taken with it loses nothing, as every wait looks at both
// flags before it sleeps.
void DrainWakePipe() {
  char drain[64];
  while (g_wake_pipe[0] >= 0 && read(g_wake_pipe[0], drain, sizeof drain) > 0) {
  }
}

// The handlers do only what is async-signal-safe: set flags, write one byte
// into a pipe, arm an alarm, and (the watchdog) end the process.
extern "C" void OnSessionSignal(int /*signal_number*/) {
  const int saved_errno = errno;
  g_session_end_pending = 1;
  WakeLoop();
  if (g_watchdog_armed == 0) {
    g_watchdog_armed = 1;
    alarm(ABC_SESSION_END_GRACE_SECONDS);
  }
  errno = saved_errno;
}

// A reset only asks the loop to start the scene again at its next event; it
// needs no watchdog, as a loop that does not get to it has a session end to
// fear, not a stale frame.
extern "C" void OnResetSignal(int /*signal_number*/) {
  const int saved_errno = errno;
  g_scene_reset_pending = 1;
  WakeLoop();
  errno = saved_errno;
}

// The loop did not get to the signal in time: the program is stuck in a call
// it cannot leave (a server that no longer answers). Ending the process
// closes the display connection, and the X server then removes every window
// of the program at once, which is what exit processing would have shown.
extern "C" void OnSessionWatchdog(int /*signal_number*/) {
  static constexpr char kMessage[] = "abc: ended at the session's request\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
  _exit(ABC_EXIT_OK);
}

// Sets what SIGUSR1 does. Unlike a hang-up, a reset is never left as the
// starting process had it: in a host's window the host sends it to be heard,
// and on the desktop its default action would end the program.
void SetResetAction(ResetSignal reset, struct sigaction* old_action) {
  struct sigaction reset_action {};
  reset_action.sa_handler = reset == ResetSignal::kRestartsScene ? OnResetSignal : SIG_IGN;
  sigemptyset(&reset_action.sa_mask);
  reset_action.sa_flags = SA_RESTART;
  sigaction(kResetSignal, &reset_action, old_action);
}

}  // namespace

void InstallSessionSignalHandlers(ResetSignal reset) {
  if (g_holds++ > 0) {
    SetResetAction(reset, nullptr);
    return;
  }
  if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = OnSessionSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kSessionSignals) sigaddset(&action.sa_mask, sig);
  // Restarting keeps Xlib's own blocking reads undisturbed; poll is never
  // restarted, so the program's wait still returns and sees the pipe.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSessionSignals.size(); ++i) {
    sigaction(kSessionSignals[i], &action, &g_old_actions[i]);
    // A hang-up or an interrupt that the starting process chose to ignore
    // stays ignored, as every Unix program does it: "nohup abc" must outlive
    // its terminal. (A shell also starts its background jobs with SIGINT
    // ignored.) A request to terminate is always heard.
    if (kSessionSignals[i] != SIGTERM && g_old_actions[i].sa_handler == SIG_IGN) {
      sigaction(kSessionSignals[i], &g_old_actions[i], nullptr);
    }
  }
  struct sigaction watchdog {};
  watchdog.sa_handler = OnSessionWatchdog;
  sigemptyset(&watchdog.sa_mask);
  watchdog.sa_flags = SA_RESTART;
  sigaction(SIGALRM, &watchdog, &g_old_alarm_action);
  SetResetAction(reset, &g_old_reset_action);
  g_first_reset = reset;
}

void RestoreSessionSignalHandlers() {
  if (g_holds == 0) return;
  if (--g_holds > 0) {
    SetResetAction(g_first_reset, nullptr);
    return;
  }
  for (std::size_t i = 0; i < kSessionSignals.size(); ++i) {
    sigaction(kSessionSignals[i], &g_old_actions[i], nullptr);
  }
  // A signal that came in during exit processing armed the watchdog; the
  // program has ended by its own means, so the alarm is called off.
  alarm(0);
  sigaction(SIGALRM, &g_old_alarm_action, nullptr);
  sigaction(kResetSignal, &g_old_reset_action, nullptr);
}

bool TakeSessionEnd() {
  if (g_session_end_pending == 0) return false;
  g_session_end_pending = 0;
  DrainWakePipe();
  return true;
}

bool TakeSceneReset() {
  if (g_scene_reset_pending == 0) return false;
  g_scene_reset_pending = 0;
  DrainWakePipe();
  return true;
}

bool SessionEndPending() {
  return g_session_end_pending != 0;
}

int SessionWakeFd() {
  return g_wake_pipe[0];
}

}  // namespace abc::x11
