// Why the X display cannot be opened, in a sentence a user can act on.
#pragma once

#include <string>

namespace abc::x11 {

// `display_name` is the value of DISPLAY, null or empty when it is not set.
// Tells a server that is not there from one that is there and refused the
// connection (an X server refuses clients without the session's
// authorisation, for instance when XAUTHORITY does not name the session's
// authority file).
std::string DescribeDisplayFailure(const char* display_name);

}  // namespace abc::x11
