// The end of the session as signals announce it: SIGTERM (log-out, a service
// manager, kill), SIGHUP (the terminal or the session went away) and SIGINT
// (Ctrl+C). Each ends the program through its normal exit processing, with
// exit code 0. A SIGHUP or SIGINT that was ignored when the program started
// (nohup, a shell's background job) stays ignored.
//
// SIGUSR1 is a host's request to start the piece again from its first frame
// (xsecurelock sends it when its password prompt closes, so that the saver
// behind it starts afresh). In a host's window it becomes one kSceneReset
// event; on the desktop nobody has a reason to send it, and it is ignored
// rather than let its default action end the program.
#pragma once

#include <csignal>
#include <cstdint>

namespace abc::x11 {

enum class ResetSignal : std::uint8_t {
  kIgnored,        // the desktop
  kRestartsScene,  // a host's window
};

// Installs the handlers. Called as early as possible, before the display is
// opened, so that a signal during start-up is not taken by the default action
// (which would end the process without exit processing and with a signal
// status instead of 0). `earlier`, when given, is the note of whoever handled
// the signals before (the executable, while it loaded the program): a signal
// noted there counts as one that came now. `reset` says what SIGUSR1 does.
// Idempotent.
void InstallSessionSignalHandlers(ResetSignal reset,
                                  const volatile sig_atomic_t* earlier = nullptr);
// Puts back the handlers that were there before.
void RestoreSessionSignalHandlers();
// True once a signal has arrived since the last call; clears the flag and
// empties the wake-up pipe.
bool TakeSessionEnd();
// Whether a signal has arrived that TakeSessionEnd has not taken yet. Safe
// to call where only async-signal-safe calls are allowed.
bool SessionEndPending();
// True once SIGUSR1 has arrived since the last call (only where it restarts
// the scene); clears the flag and empties the wake-up pipe. Several signals
// before a call are one request.
bool TakeSceneReset();

// The read end of a pipe that receives one byte per signal (SIGUSR1 too), to
// be polled beside the X connection so that a signal wakes a sleeping loop at
// once.
// -1 when the pipe could not be made (the loop then still sees the flag
// after its next wake-up).
int SessionWakeFd();

}  // namespace abc::x11
