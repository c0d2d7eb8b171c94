#include "platform/x11/wm/stacking.h"

#include <algorithm>
#include <optional>

#include "platform/x11/wm/timings.h"
#include "platform/x11/wm/window_tree.h"

namespace abc::x11::wm {

Stacking::Stacking(const Context& context, Activations& activations)
    : context_(context), activations_(activations) {
  // The first while of raises begins with the rules.
  raise_while_ends_.ArmIn(context_.NowMs(), kRaiseWhileMs);
}

void Stacking::Shown(::Window xwindow, ManagedWindow& /*window*/, By by,
                     Activation /*activation*/) {
  // Shown again by the rules, it keeps its place in the program's order.
  if (by == By::kProgram) orders_[xwindow] = WindowOrder{++shows_, false, false};
}

void Stacking::Withdrawn(::Window xwindow, ManagedWindow& /*window*/, By by) {
  if (by == By::kProgram) orders_.erase(xwindow);
}

void Stacking::Forget(::Window xwindow) {
  orders_.erase(xwindow);
}

void Stacking::Observe(const XEvent& event) {
  switch (event.type) {
    case ReparentNotify:
      // Heard from the window itself, and again from the root it leaves or
      // joins: the window's own report, which always comes, is enough (each
      // costs a question to the server).
      if (event.xreparent.event == event.xreparent.window) {
        NoteReparent(event.xreparent.window, event.xreparent.parent);
      }
      break;
    case ConfigureNotify:
    case MapNotify: {
      // A restack or a show of one of the root's children that holds a
      // window of the program, or a show of a window of the program.
      const ::Window window = event.type == MapNotify ? event.xmap.window : event.xconfigure.window;
      const bool about_root_child = ReportsRootChild(event, context_.root);
      if (event.type == MapNotify && !about_root_child) LookAtFrameOnMap(window);
      for (auto& [xwindow, record] : context_.windows) {
        const ::Window top = record.toplevel != None ? record.toplevel : xwindow;
        if ((about_root_child && window == top) ||
            (!about_root_child && event.type == MapNotify && window == xwindow)) {
          LookAfter(kOrderSettleMs);
          break;
        }
      }
      break;
    }
    default:
      break;
  }
}

// A window that does not stay on top (the backdrop) has its frame looked at
// as soon as it is shown, rather than at the next look at the order: the
// windows that stay on top wait for what it tells (Placement::Map). A frame
// with an even border, or none, is known then. One that looks otherwise may
// still be on its way (fluxbox shows a maximised window in a frame it sizes
// to the room its panel leaves only then), and is judged at the next look,
// once the manager has settled.
void Stacking::LookAtFrameOnMap(::Window xwindow) {
  ManagedWindow* record = context_.windows.Find(xwindow);
  const auto order = orders_.find(xwindow);
  if (record == nullptr || order == orders_.end() || record->stacking != WindowStacking::kNormal) {
    return;
  }
  if (CheckFrame(xwindow, *record, order->second) == Frame::kTitled) {
    order->second.frame_checked = false;
  }
}

void Stacking::Tick(std::uint32_t now_ms) {
  if (!look_.Due(now_ms)) return;
  look_.Disarm();
  // A server that does not answer is not asked; the next restack has the
  // order looked at again.
  if (auto any = context_.windows.begin();
      any != context_.windows.end() && context_.time.WaitForProbe(any->first)) {
    Look();
  }
}

void Stacking::Wake(NextWake& wake) const {
  wake.Consider(look_);
}

void Stacking::LookAfter(std::uint32_t delay_ms) {
  Deadline at;
  at.ArmIn(context_.NowMs(), delay_ms);
  if (!look_.Armed() || at.Later(look_)) look_ = at;
}

void Stacking::NoteReparent(::Window xwindow, ::Window parent) {
  ManagedWindow* record = context_.windows.Find(xwindow);
  if (record == nullptr) return;
  record->toplevel = parent == context_.root ? xwindow : TopLevelOf(context_, parent);
}

std::vector<Stacking::Placed> Stacking::ShownWindowsInOrder() {
  std::vector<Placed> shown;
  const std::optional<WindowTree> tree = context_.server.QueryTree(context_.root);
  if (!tree.has_value()) return shown;
  for (auto& [xwindow, record] : context_.windows) {
    if (!record.mapped || record.handing_over) continue;
    const ::Window top = record.toplevel != None ? record.toplevel : xwindow;
    // The server lists the root's children bottom first.
    const auto& children = tree->children;
    if (const auto it = std::find(children.begin(), children.end(), top); it != children.end()) {
      shown.push_back(Placed{xwindow, &record, &orders_[xwindow],
                             static_cast<std::size_t>(it - children.begin())});
    }
  }
  std::sort(shown.begin(), shown.end(),
            [](const Placed& a, const Placed& b) { return a.position < b.position; });
  return shown;
}

// The order is right when every window that stays on top lies above every
// other window of the program, and the one of them shown last, until it has
// been seen in front of the others, lies above them too. After that the
// order among them is the user's (a click on the main window may bring it
// in front of a help window).
void Stacking::Look() {
  const std::vector<Placed> shown = ShownWindowsInOrder();
  if (TitledAgainstRequest(shown)) {
    context_.manager.Learn(ManagerTrait::kTitlesEveryWindow);
    return;
  }
  auto topmost = [](const Placed& placed) {
    return placed.record->stacking == WindowStacking::kTopmost;
  };
  const Placed* highest_normal = nullptr;
  const Placed* newest = nullptr;
  const Placed* highest_topmost = nullptr;
  for (const Placed& placed : shown) {
    if (!topmost(placed)) {
      highest_normal = &placed;
      continue;
    }
    highest_topmost = &placed;
    if (newest == nullptr || placed.order->shown_order > newest->order->shown_order) {
      newest = &placed;
    }
  }
  if (newest == nullptr) return;
  bool right = newest->order->seen_in_front || newest == highest_topmost;
  for (const Placed& placed : shown) {
    if (topmost(placed) && highest_normal != nullptr &&
        placed.position < highest_normal->position) {
      right = false;
    }
  }
  if (right) {
    newest->order->seen_in_front = true;
    asked_ = false;
    return;
  }
  // The windows that stay on top, to be raised in the order they have now,
  // bottom first, the newest last while it has not yet been seen in front.
  std::vector<Placed> managed;
  std::vector<Placed> unmanaged;
  for (const Placed& placed : shown) {
    if (!topmost(placed) || (&placed == newest && !placed.order->seen_in_front)) continue;
    (placed.record->unmanaged ? unmanaged : managed).push_back(placed);
  }
  if (!newest->order->seen_in_front) {
    (newest->record->unmanaged ? unmanaged : managed).push_back(*newest);
  }
  RaiseUnmanaged(unmanaged);
  if (managed.empty()) return;
  if (!asked_) {
    asked_ = true;
    AskManagerToRaise(managed);
    LookAfter(kOrderAnswerMs);
    return;
  }
  // Asked, and the order is still wrong: the manager keeps its own.
  asked_ = false;
  context_.manager.Learn(ManagerTrait::kRaisesClickedAboveAll);
}

// Every window of the program asks for no decorations. A manager that
// frames one of them with more than an even border round it (a title bar)
// passes over that request, and will for every window. Each window's frame
// is looked at once a show. A window the manager has not framed is looked at
// again at its next look, but one that does not stay on top is counted as
// looked at, so that the windows held back for it go on (see
// FrameUnknownBefore).
bool Stacking::TitledAgainstRequest(const std::vector<Placed>& shown) {
  for (const Placed& placed : shown) {
    if (CheckFrame(placed.xwindow, *placed.record, *placed.order) == Frame::kTitled) return true;
  }
  return false;
}

Stacking::Frame Stacking::CheckFrame(::Window xwindow, const ManagedWindow& record,
                                     WindowOrder& order) {
  if (record.unmanaged || order.frame_checked) return Frame::kUnknown;
  if (record.toplevel == None || record.toplevel == xwindow) {
    if (record.stacking != WindowStacking::kNormal) return Frame::kUnknown;
    order.frame_checked = true;
    return Frame::kEven;
  }
  order.frame_checked = true;
  const std::optional<WindowGeometry> frame = context_.server.Geometry(record.toplevel);
  if (!frame.has_value()) return Frame::kUnknown;
  const std::optional<Point> corner = context_.server.PlaceOnRoot(xwindow);
  if (!corner.has_value()) return Frame::kUnknown;
  // The size the server last reported, or, before it has reported any, the
  // size the window was made with, which a manager that changes it reports
  // before it shows the window.
  const Size size =
      record.size != Size{} ? record.size : Size{record.bounds.Width(), record.bounds.Height()};
  // The frame's place is that of its X border, outside it.
  const int border = frame->border_width;
  const int left = corner->x - frame->x;
  const int top = corner->y - frame->y;
  const int right = frame->x + frame->width + 2 * border - corner->x - size.width;
  const int bottom = frame->y + frame->height + 2 * border - corner->y - size.height;
  return top != bottom || top != left || top != right ? Frame::kTitled : Frame::kEven;
}

bool Stacking::FrameUnknownBefore(::Window xwindow) const {
  const auto self = orders_.find(xwindow);
  if (self == orders_.end()) return false;
  for (const auto& [other, order] : orders_) {
    ManagedWindow* record = context_.windows.Find(other);
    if (other == xwindow || record == nullptr || record->unmanaged ||
        record->stacking != WindowStacking::kNormal ||
        order.shown_order > self->second.shown_order) {
      continue;
    }
    if (!order.frame_checked) return true;
  }
  return false;
}

void Stacking::AskManagerToRaise(const std::vector<Placed>& out_of_place) {
  // Where the manager takes activation requests, each window is activated
  // in turn (managers raise an activated window), and the window that
  // should have the focus last, so that it keeps it; elsewhere each is
  // raised, which the manager is asked to do (its ConfigureRequest).
  const bool activation = context_.manager.TakesActivationRequests();
  const Time time = context_.time.KnownOrFetched(out_of_place.front().xwindow);
  bool owner_raised = false;
  for (const Placed& placed : out_of_place) {
    if (!activation) {
      context_.server.Raise(placed.xwindow);
    } else if (placed.xwindow != activations_.Owner()) {
      activations_.RequestActivation(placed.xwindow, time);
    } else {
      owner_raised = true;
    }
  }
  if (owner_raised) activations_.RequestActivation(activations_.Owner(), time);
  context_.server.Flush();
}

void Stacking::RaiseUnmanaged(const std::vector<Placed>& out_of_place) {
  if (out_of_place.empty()) return;
  const std::uint32_t now_ms = context_.NowMs();
  if (raise_while_ends_.Due(now_ms)) {
    raise_while_ends_.ArmIn(now_ms, kRaiseWhileMs);
    raises_ = 0;
  }
  if (raises_ >= kRaisesPerWhile) return;
  ++raises_;
  for (const Placed& placed : out_of_place) context_.server.Raise(placed.xwindow);
  context_.server.Flush();
}

}  // namespace abc::x11::wm
