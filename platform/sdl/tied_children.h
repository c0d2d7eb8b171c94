// Processes the program starts that must end with it.
//
// SDL shows each message box from a process of its own, forked from the
// program, and waits until the box is closed. The session may end the
// program meanwhile (at the end of its grace period the process ends at
// once, without exit processing), and the box's process must then not be
// left behind, holding its box on the screen.
#pragma once

#include <functional>

namespace abc::sdl {

// Calls `run`. Every process forked meanwhile is tied to the program: the
// kernel ends it when the program ends, however the program ends, and the
// session's signals take their default action there instead of the
// program's handlers.
void RunWithTiedChildren(const std::function<void()>& run);

// Ends and waits for the children forked by a run that has not returned
// yet, for a program about to end in the middle of it. Safe to call in a
// signal handler.
void EndTiedChildren();

}  // namespace abc::sdl
