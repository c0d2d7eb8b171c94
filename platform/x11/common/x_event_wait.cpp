#include "platform/x11/common/x_event_wait.h"

#include <span>

#include "platform/x11/common/timed_poll.h"

namespace abc::x11 {
namespace {

struct Search {
  XEventTest test;
  const void* context;
  std::optional<XEvent> found;
};

// Shown each queued event in turn; notes the first match and keeps every
// event in the queue.
extern "C" Bool NoteMatch(Display* /*display*/, XEvent* event, XPointer arg) {
  auto* search = reinterpret_cast<Search*>(arg);
  if (!search->found.has_value() && search->test(*event, search->context)) search->found = *event;
  return False;
}

}  // namespace

std::optional<XEvent> WaitForXEvent(Display* display, XEventTest test, const void* context,
                                    std::chrono::steady_clock::time_point deadline) {
  Search search{test, context, std::nullopt};
  for (;;) {
    // Looks through the queue, then reads what has arrived and looks
    // through that; it never blocks.
    XEvent unused;
    XCheckIfEvent(display, &unused, NoteMatch, reinterpret_cast<XPointer>(&search));
    if (search.found.has_value()) return search.found;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    PollFor(std::span(&fd, 1), left);
  }
}

}  // namespace abc::x11
