#include "shell/program.h"

#include "platform/forms.h"
#include "shell/FenetreForm.h"
#include "shell/InteractionForm.h"
#include "shell/SplashForm.h"

namespace abc::shell {

namespace {

constexpr int kExitNormal = 0;
constexpr int kExitStartupError = 1;

}  // namespace

ProgramResult RunProgram(Backend& backend, std::string_view program_path) {
  // Each run starts from the unit's starting values.
  ResetFenetreUnit();
  Interaction = nullptr;
  Splash = nullptr;

  TApplication application(backend, program_path);
  try {
    // The display is black before the main window is made.
    Splash = application.CreatePlain<TSplash>();
    Splash->Show();
    Splash->Update();
    application.CreateForm(Fenetre);
  } catch (const std::exception& error) {
    // An error outside any window's creation handler ends the program.
    application.HandleException(error);
    application.ExitProcessing();
    return ProgramResult{kExitStartupError, ProgramEnd::kStartupFailed};
  }
  application.Run();
  const ProgramEnd end = application.Terminated() ? ProgramEnd::kClosed : ProgramEnd::kSessionEnded;
  application.ExitProcessing();
  Fenetre = nullptr;
  Interaction = nullptr;
  Splash = nullptr;
  return ProgramResult{kExitNormal, end};
}

}  // namespace abc::shell
