// abc: a small animated typographic piece. This is the program's entry,
// called by the executable (launcher.c) once it has loaded this module.
//
// Without arguments: a black backdrop, the 800 x 600 animation in front of
// it, the arrows, F1 for help and Escape to leave; the piece reads and writes
// no files and keeps no settings. --help and --version answer without
// opening the display, and so does a wrong command line (exit code 2).
// With --root, --window-id or XSCREENSAVER_WINDOW the piece plays in a
// host's window instead (see piece_stage.h).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/process_exit.h"
#include "platform/x11/desktop/desktop_backend.h"
#include "platform/x11/host/host_backend.h"
#include "shell/FenetreForm.h"
#include "shell/command_line.h"
#include "shell/piece_stage.h"
#include "shell/program.h"
#include "shell/program_entry.h"

// The one symbol the module exports (see program_entry.h).
extern "C" __attribute__((visibility("default"))) int abc_program_main(
    int argc, char** argv, const volatile sig_atomic_t* early_signal) {
  static_assert(std::is_same_v<decltype(&abc_program_main), AbcProgramEntry>);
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
  auto backend = in_host ? abc::CreateHostBackend(error, command.host, host_scaling, early_signal)
                         : abc::CreateDesktopBackend(error, desktop_scale, early_signal);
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
