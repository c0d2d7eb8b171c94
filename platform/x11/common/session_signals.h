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

#include <cstdint>

namespace abc::x11 {

enum class ResetSignal : std::uint8_t {
  kIgnored,        // the desktop
  kRestartsScene,  // a host's window
};

// Installs the handlers, or, when they are in place already, holds them once
// more and sets what SIGUSR1 does from now on. The program's main installs
// them first of all, so that a signal during the rest of the start-up is not
// taken by the default action (which would end the process without exit
// processing and with a signal status instead of 0); a backend installs them
// again as it opens, which sets SIGUSR1 for its stage, and lets the programs
// that make a backend without that main hear the session too.
void InstallSessionSignalHandlers(ResetSignal reset);
// Lets go of one hold. When the last holder lets go, puts back the handlers
// that were there before and calls off the watchdog; before that, SIGUSR1
// goes back to what the first holder asked of it, and a watchdog armed by a
// signal still ends a process that hangs on its way out.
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
