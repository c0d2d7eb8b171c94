// The help window that F1 opens over the main window's top-left corner.
#pragma once

#include <memory>

#include "platform/forms/application.h"
#include "platform/forms/controls.h"
#include "platform/forms/timer.h"

namespace abc::shell {

class TInteraction : public TForm {
 public:
  explicit TInteraction(TApplication& application);

  std::unique_ptr<TTimer> Timer1;
  std::unique_ptr<TRichEdit> RichEdit;

  void FormCreate(void* sender);
  void Timer1Timer(void* sender);
};

// The newest help window.
inline TInteraction* Interaction = nullptr;

}  // namespace abc::shell
