#include "shell/SplashForm.h"

namespace abc::shell {

// Everything about the backdrop is in its stored description: black, no
// border, disabled (it never takes the keyboard or becomes active), shown
// maximised, not stay-on-top.
TSplash::TSplash(TApplication& application) : TForm(application, "Splash") {}

}  // namespace abc::shell
