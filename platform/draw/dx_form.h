// The base of windows that draw: they have an entry of their own in the
// desktop's task list, the program's one.
#pragma once

#include <string_view>

#include "platform/forms/form.h"

namespace abc {

class TDXForm : public TForm {
 public:
  TDXForm(TApplication& application, std::string_view form_name) : TForm(application, form_name) {}

 protected:
  WindowSpec MakeWindowSpec() const override {
    WindowSpec spec = TForm::MakeWindowSpec();
    spec.taskbar = TaskbarEntry::kShown;
    return spec;
  }
};

}  // namespace abc
