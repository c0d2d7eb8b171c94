// abc: a small animated typographic piece. This is the program's entry,
// called by the executable (launcher.c) once it has loaded this module.
//
// Without arguments: a black backdrop, the 800 x 600 animation in front of
// it, the arrows, F1 for help and Escape to leave; the piece reads and writes
// no files and keeps no settings. --help and --version answer without
// opening the display, and so does a wrong command line (exit code 2).
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/process_exit.h"
#include "platform/sdl/sdl_backend.h"
#include "shell/command_line.h"
#include "shell/program.h"
#include "shell/program_entry.h"

// The one symbol the module exports (see program_entry.h).
extern "C" __attribute__((visibility("default"))) int abc_program_main(
    int argc, char** argv, const volatile sig_atomic_t* early_signal) {
  static_assert(std::is_same_v<decltype(&abc_program_main), AbcProgramEntry>);
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const abc::shell::CommandLine command = abc::shell::ParseCommandLine(arguments);
  if (command.action != abc::shell::CommandAction::kRunPiece) {
    return abc::shell::AnswerCommandLine(command, stdout, stderr);
  }

  std::string error;
  auto backend = abc::CreateSdlBackend(error, early_signal);
  if (backend == nullptr) {
    // Without a display there is nowhere to show an error box.
    std::fprintf(stderr, "abc: %s\n", error.c_str());
    return ABC_EXIT_STARTUP_ERROR;
  }
  const std::string program_path = argv != nullptr && argv[0] != nullptr ? argv[0] : "abc";
  return abc::shell::RunProgram(*backend, program_path).exit_code;
}
