// The handler types that forms, controls and timers call, and how they are
// bound. A stored description names each handler (OnCreate = FormCreate,
// OnTimer = TimerTimer); the form that owns the component offers its
// handlers by name, one table for each type, and binds them when it has
// made its components. A name the form does not offer, or offers only for
// another type, is an error when the form is made, never a handler silently
// left unbound.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace abc {

// The modifier keys held with a key. The program's handlers do not look at
// them, so none are told apart.
enum class ShiftState : std::uint8_t { kNone };

using TNotifyEvent = std::function<void(void* sender)>;
using TKeyEvent = std::function<void(void* sender, std::uint16_t& key, ShiftState shift)>;
// The frame clock's tick; lag_count is how many intervals have passed since
// the previous tick, at least one.
using TFrameTickEvent = std::function<void(void* sender, std::int32_t lag_count)>;

template <typename Event>
using HandlerTable = std::map<std::string, Event, std::less<>>;

// Every handler a form offers by name, one table for each type.
struct FormHandlers {
  HandlerTable<TNotifyEvent> notify;
  HandlerTable<TKeyEvent> keys;
  HandlerTable<TFrameTickEvent> frame_ticks;
};

// A component whose stored description names handlers of its form.
class HandlerSlots {
 public:
  virtual ~HandlerSlots() = default;
  // Binds every handler the component's description names; see BindHandler.
  virtual void BindHandlers(const FormHandlers& handlers) = 0;
};

// Sets `slot` to the handler called `name` in `handlers`; an empty name (the
// description names none) leaves the slot as it is. A name missing from the
// table is an EFormDescriptionError.
template <typename Event>
void BindHandler(std::string_view name, const HandlerTable<Event>& handlers, Event& slot) {
  if (name.empty()) return;
  const auto it = handlers.find(name);
  if (it == handlers.end()) throw EFormDescriptionError("handler not found: " + std::string(name));
  slot = it->second;
}

}  // namespace abc
