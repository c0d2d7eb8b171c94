// abc: a small animated typographic piece. This is the program's entry.
//
// Without arguments: a black backdrop, the 800 x 600 animation in front of
// it, the arrows, F1 for help and Escape to leave; the piece reads and writes
// no files and keeps no settings. --help and --version answer without
// opening the display, and so does a wrong command line (exit code 2).
// With --root, --window-id or XSCREENSAVER_WINDOW the piece plays in a
// host's window instead (see piece_stage.h).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_exit.h"
#include "platform/x11/common/session_signals.h"
#include "platform/x11/desktop/desktop_backend.h"
#include "platform/x11/host/host_backend.h"
#include "shell/FenetreForm.h"
#include "shell/command_line.h"
#include "shell/piece_stage.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  // First of all: from here on SIGTERM, SIGHUP and SIGINT end the piece the
  // normal way, with exit code 0, and SIGUSR1 is ignored until the stage is
  // known. Before this, while the loader maps and relocates the program's
  // shared libraries (a few milliseconds), their default action ends the
  // process, which has shown nothing yet.
  abc::x11::InstallSessionSignalHandlers(abc::x11::ResetSignal::kIgnored);
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const abc::shell::CommandLine command =
      abc::shell::ParseCommandLine(arguments, std::getenv(abc::shell::kScreensaverWindowVariable));
  if (command.action != abc::shell::CommandAction::kRunPiece) {
    return abc::shell::AnswerCommandLine(command, stdout, stderr);
  }

  const bool in_host = command.host.kind != abc::HostWindowKind::kNone;
  std::string error;
  // --scale N: whole pixels in a host's window, where the scene otherwise
  // fills the window smoothly; on the desktop, the scale instead of the
  // session's.
  const abc::HostScaling host_scaling{command.scale.value_or(abc::HostScaling::kSmooth)};
  const abc::ScaleRequest desktop_scale{
      command.scale, std::getenv(abc::kGdkScaleVariable), {}, abc::shell::kMainWindowSize};
  auto backend = in_host ? abc::CreateHostBackend(error, command.host, host_scaling)
                         : abc::CreateDesktopBackend(error, desktop_scale);
  if (backend == nullptr) {
    // Without a display, or without the window to draw in, there is nowhere
    // to show an error box.
    std::fprintf(stderr, "abc: %s\n", error.c_str());
    return ABC_EXIT_STARTUP_ERROR;
  }
  const std::string program_path = argv != nullptr && argv[0] != nullptr ? argv[0] : "abc";
  const auto stage =
      in_host ? abc::shell::PieceStage::kHostWindow : abc::shell::PieceStage::kDesktop;
  return abc::shell::RunProgram(*backend, program_path, stage).exit_code;
}
