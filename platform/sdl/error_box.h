// The modal error message box.
#pragma once

#include <SDL2/SDL_video.h>

#include <string_view>

namespace abc::sdl {

// Shows a modal box with an error icon, the caption, the message and one OK
// button, in front of `owner` (may be null), and returns when it is closed
// (at once where no box can be shown). The message also goes to stderr, as
// one line.
void ShowErrorBox(SDL_Window* owner, std::string_view caption, std::string_view message);

}  // namespace abc::sdl
