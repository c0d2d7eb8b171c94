// The black backdrop that covers the display behind the main window.
#pragma once

#include "platform/forms/application.h"

namespace abc::shell {

class TSplash : public TForm {
 public:
  explicit TSplash(TApplication& application);
};

// The single backdrop.
inline TSplash* Splash = nullptr;

}  // namespace abc::shell
