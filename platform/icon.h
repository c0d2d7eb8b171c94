#pragma once

#include "platform/backend.h"

namespace abc {

// The program icon, read once from its built-in picture.
Icon ProgramIcon();

}  // namespace abc
