#include "shell/program.h"

#include "platform/forms/application.h"
#include "platform/process_exit.h"
#include "shell/FenetreForm.h"
#include "shell/InteractionForm.h"
#include "shell/SplashForm.h"

namespace abc::shell {
namespace {

// The units' references to the program's windows, which the application
// destroys as it ends. A window whose making failed part way leaves its
// reference behind too (the main window names itself first of all).
void ForgetWindows() {
  Fenetre = nullptr;
  Interaction = nullptr;
  Splash = nullptr;
}

}  // namespace

ProgramResult RunProgram(Backend& backend, std::string_view program_path, PieceStage stage) {
  // Each run starts from the unit's starting values.
  ResetFenetreUnit();
  Stage = stage;
  Interaction = nullptr;
  Splash = nullptr;

  TApplication application(backend, program_path);
  try {
    // The display is black before the main window is made. A host's window
    // is black already, and the program makes no other window there.
    if (stage == PieceStage::kDesktop) {
      Splash = application.CreatePlain<TSplash>();
      Splash->Show();
      Splash->Update();
    }
    application.CreateForm(Fenetre);
  } catch (const std::exception& error) {
    // An error outside any window's creation handler ends the program.
    application.HandleException(error);
    application.ExitProcessing();
    ForgetWindows();
    return ProgramResult{ABC_EXIT_STARTUP_ERROR, ProgramEnd::kStartupFailed};
  }
  application.Run();
  const ProgramEnd end = application.Terminated() ? ProgramEnd::kClosed : ProgramEnd::kSessionEnded;
  application.ExitProcessing();
  ForgetWindows();
  return ProgramResult{ABC_EXIT_OK, end};
}

}  // namespace abc::shell
