#include "platform/sdl/error_box.h"

#include <SDL2/SDL_messagebox.h>

#include <cstdio>
#include <string>

namespace abc::sdl {

void ShowErrorBox(SDL_Window* owner, std::string_view caption, std::string_view message) {
  const std::string title(caption);
  const std::string text(message);
  // As the owner's transient the box stays in the owner's layer and in front
  // of it; a box without owner would open behind a topmost window.
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), owner) != 0) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  }
}

}  // namespace abc::sdl
