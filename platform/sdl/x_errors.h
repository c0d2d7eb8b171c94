// What errors from the X server do to the program.
#pragma once

namespace abc::sdl {

// Installs Xlib's two error handlers for the process.
//
// A protocol error never ends the program. Xlib's default handler ends the
// process at the first one; but a request about a window can fail through
// no fault of the program (the manager unmapped, reparented or destroyed a
// frame in between), and none of the program's requests is worth ending it
// for.
//
// The loss of the connection ends it: Xlib calls its handler when the
// connection breaks and aborts the process itself if the handler returns,
// so the handler ends the process, after one line on stderr, with
// ABC_EXIT_DISPLAY_LOST.
void InstallXErrorHandlers();

}  // namespace abc::sdl
