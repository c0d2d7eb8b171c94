// The stored descriptions of the program's windows, built into it.
#pragma once

#include <string_view>

#include "platform/forms/form_description.h"

namespace abc {

// The stored description of a window class ("Fenetre" for TFenetre), parsed
// on first use and kept for the life of the program.
const ObjectDescription& StoredFormDescription(std::string_view form_name);

// Makes `text` the description of the window class `form_name` in place of
// the stored one, until RestoreStoredFormDescription: for tests that run the
// program with a changed description. No window of the class may exist
// while either is called, as windows keep a reference to their description.
void ReplaceStoredFormDescription(std::string_view form_name, std::string_view text);
void RestoreStoredFormDescription(std::string_view form_name);

}  // namespace abc
