#include "platform/x11/wm/manager.h"

#include <X11/Xatom.h>

#include <string>

#include "platform/x11/wm/property_list.h"

namespace abc::x11::wm {

Manager::Manager(Server& server, const Atoms& atoms, long heard_root_events)
    : server_(server), root_(server.Root()), atoms_(atoms) {
  // Selected once, without asking the server what the connection hears
  // already: the program says so (a question would be a round trip at
  // start-up).
  server_.SelectInput(root_, root_events_ | heard_root_events);
}

void Manager::Observe(const XEvent& event) {
  switch (event.type) {
    case PropertyNotify:
      if (event.xproperty.window == root_ &&
          (event.xproperty.atom == atoms_[AtomName::kNetSupportingWmCheck] ||
           event.xproperty.atom == atoms_[AtomName::kNetSupported])) {
        stale_ = true;
      }
      break;
    case DestroyNotify:
      if (check_ != None && event.xdestroywindow.window == check_) stale_ = true;
      break;
    default:
      break;
  }
}

bool Manager::TakesActivationRequests() {
  ReadIfStale();
  return takes_activation_requests_;
}

bool Manager::Supports(Atom name) {
  ReadIfStale();
  return Contains(supported_, name);
}

ManagerTraits Manager::Traits() {
  ReadIfStale();
  ManagerTraits traits = traits_;
  if (learned_of_ == check_) traits.Add(learned_);
  return traits;
}

void Manager::Learn(ManagerTrait trait) {
  ReadIfStale();
  if (learned_of_ != check_) learned_ = ManagerTraits{};
  learned_of_ = check_;
  learned_.Add(trait);
  ++lessons_;
}

void Manager::ReadIfStale() {
  if (!stale_) return;
  stale_ = false;
  check_ = None;
  supported_.clear();
  takes_activation_requests_ = false;
  traits_ = ManagerTraits{};
  const Atom check_name = atoms_[AtomName::kNetSupportingWmCheck];
  const auto check = server_.ReadList32(root_, check_name, XA_WINDOW);
  if (check.size() != 1) return;
  // A window left behind by a manager that has gone does not name itself.
  // Its destruction is selected first, so that a window that still names
  // itself is heard of when it goes.
  server_.SelectInput(check.front(), StructureNotifyMask);
  if (server_.ReadList32(check.front(), check_name, XA_WINDOW) != check) return;
  check_ = check.front();
  supported_ = server_.ReadList32(root_, atoms_[AtomName::kNetSupported], XA_ATOM);
  takes_activation_requests_ = Contains(supported_, atoms_[AtomName::kNetActiveWindow]);
  if (!takes_activation_requests_) return;
  const std::string name =
      server_.ReadString(check_, atoms_[AtomName::kNetWmName], atoms_[AtomName::kUtf8String]);
  traits_ = TraitsOfManager(name);
}

}  // namespace abc::x11::wm
