// The handler types that forms, controls and timers call, bound by the names
// their stored descriptions give (OnCreate = FormCreate, OnTimer = ...).
#pragma once

#include <cstdint>
#include <functional>

namespace abc {

// The modifier keys held with a key. The program's handlers do not look at
// them, so none are told apart.
enum class ShiftState : std::uint8_t { kNone };

using TNotifyEvent = std::function<void(void* sender)>;
using TKeyEvent = std::function<void(void* sender, std::uint16_t& key, ShiftState shift)>;

}  // namespace abc
