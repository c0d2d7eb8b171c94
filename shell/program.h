#pragma once

#include <string_view>

#include "platform/backend.h"
#include "shell/piece_stage.h"

namespace abc::shell {

enum class ProgramEnd : std::uint8_t {
  kClosed,         // the main window was closed: the program ended by itself
  kSessionEnded,   // the session ended around it (a signal, or the end of a virtual run)
  kStartupFailed,  // an error escaped start-up
};

struct ProgramResult {
  int exit_code = 0;
  ProgramEnd end = ProgramEnd::kClosed;
};

// Start-up, the message loop and exit processing, on the given window system
// and stage.
ProgramResult RunProgram(Backend& backend, std::string_view program_path,
                         PieceStage stage = PieceStage::kDesktop);

}  // namespace abc::shell
