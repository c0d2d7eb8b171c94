// The window manager that runs on the display, as far as the rules need to
// know it: whether it is an EWMH manager that takes activation requests,
// which of the EWMH's names it supports, and its traits (traits.h).
//
// It is read once for each manager. An EWMH manager names a window of its
// own on the root (_NET_SUPPORTING_WM_CHECK), which names itself in turn; a
// manager that takes over changes that property, one that goes away
// destroys that window, and one that changes what it supports changes
// _NET_SUPPORTED. The root's property changes and the window's destruction
// are selected here on the program's own connection, and when Observe sees
// one, the manager is read again at the next question.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "platform/x11/common/atoms.h"
#include "platform/x11/wm/server.h"
#include "platform/x11/wm/traits.h"

namespace abc::x11::wm {

class Manager {
 public:
  // `server` and `atoms` must outlive the manager. `heard_root_events` are
  // the root's events the rest of the program hears on the connection; a
  // selection replaces the connection's, so the manager's includes them.
  Manager(Server& server, const Atoms& atoms, long heard_root_events);
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  void Observe(const XEvent& event);

  // Whether an EWMH manager runs that takes activation requests
  // (_NET_ACTIVE_WINDOW). Under any other manager, or none, the program
  // raises and focuses its windows itself.
  bool TakesActivationRequests();
  // Whether the EWMH manager names `name` among those it supports.
  bool Supports(Atom name);
  // Those the table gives an EWMH manager that takes activation requests,
  // and those learned of the manager that runs.
  ManagerTraits Traits();
  // Notes a trait that the manager has shown. It holds for as long as the
  // same manager runs: one that takes over starts with none learned. A rule
  // that acts on what is learned (Handover) looks at Lessons and Learned in
  // its turn.
  void Learn(ManagerTrait trait);
  // How many traits have been learned, of any manager: a rule compares it
  // with the count it last acted on.
  std::uint32_t Lessons() const { return lessons_; }
  // The traits learned of the manager that runs, as last read, without a
  // question to the server.
  ManagerTraits Learned() const { return learned_of_ == check_ ? learned_ : ManagerTraits{}; }

 private:
  void ReadIfStale();

  Server& server_;
  ::Window root_;
  const Atoms& atoms_;
  // What the program's connection hears from the root: its property changes,
  // and the changes of its children, the managers' frames among them (see
  // Stacking).
  long root_events_ = PropertyChangeMask | SubstructureNotifyMask;
  bool stale_ = true;
  // The EWMH manager's own window, None without one.
  ::Window check_ = None;
  std::vector<Atom> supported_;
  bool takes_activation_requests_ = false;
  ManagerTraits traits_;
  // What was learned, and of which manager: its own window (None for a
  // manager without one, or for none).
  ManagerTraits learned_;
  ::Window learned_of_ = None;
  std::uint32_t lessons_ = 0;
};

}  // namespace abc::x11::wm
