// The stored descriptions of the program's windows, built into it.
#pragma once

#include <string_view>

#include "platform/forms/form_description.h"

namespace abc {

// The stored description of a window class ("Fenetre" for TFenetre), parsed
// on first use and kept for the life of the program.
const ObjectDescription& StoredFormDescription(std::string_view form_name);

}  // namespace abc
