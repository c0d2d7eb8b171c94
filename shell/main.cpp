// abc: a small animated typographic piece.
//
// The program takes no arguments, reads and writes no files and keeps no
// settings: a black backdrop, the 800 x 600 animation in front of it, the
// arrows, F1 for help and Escape to leave.
#include <cstdio>
#include <string>

#include "platform/sdl/sdl_backend.h"
#include "shell/program.h"

int main(int /*argc*/, char** argv) {
  constexpr int kExitStartupError = 1;
  std::string error;
  auto backend = abc::CreateSdlBackend(error);
  if (backend == nullptr) {
    // Without a display there is nowhere to show an error box.
    std::fprintf(stderr, "abc: %s\n", error.c_str());
    return kExitStartupError;
  }
  const std::string program_path = argv != nullptr && argv[0] != nullptr ? argv[0] : "abc";
  return abc::shell::RunProgram(*backend, program_path).exit_code;
}
