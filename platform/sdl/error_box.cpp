#include "platform/sdl/error_box.h"

#include <SDL2/SDL_messagebox.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/sdl/tied_children.h"

namespace abc::sdl {

void ShowErrorBox(SDL_Window* owner, std::string_view caption, std::string_view message) {
  const std::string title(caption);
  const std::string text(message);
  // Logs and scripts see why on stderr, one line like the program's other
  // messages there, whether or not anyone sees the box.
  std::string line(message);
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  std::fprintf(stderr, "abc: %s\n", line.c_str());
  // As the owner's transient the box stays in the owner's layer and in front
  // of it; a box without owner would open behind a topmost window. SDL
  // shows it from a process of its own, which must end with the program
  // should the session end the program while the box waits for OK.
  RunWithTiedChildren(
      [&] { SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), owner); });
}

}  // namespace abc::sdl
