// Why the X display cannot be opened, in a sentence a user can act on.
#pragma once

#include <string>
#include <string_view>

namespace abc::sdl {

// `display_name` is the value of DISPLAY. Tells a server that is not there
// from one that is there and refused the connection (an X server refuses
// clients without the session's authorisation, for instance when XAUTHORITY
// does not name the session's authority file).
std::string DescribeDisplayFailure(std::string_view display_name);

}  // namespace abc::sdl
