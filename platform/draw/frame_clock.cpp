#include "platform/draw/frame_clock.h"

#include <algorithm>

#include "platform/forms/application.h"
#include "platform/wrapping_ms.h"

namespace abc {

TDXTimer::TDXTimer(TApplication& application, const ObjectDescription* description)
    : application_(application) {
  if (description != nullptr) {
    enabled_ = description->Boolean("Enabled", true);
    active_only_ = description->Boolean("ActiveOnly", true);
    interval_ms_ = static_cast<std::uint32_t>(description->Integer("Interval", 1000));
    on_timer_name_ = description->Identifier("OnTimer", "");
  }
  // The clock starts now if the application is active, else at the next
  // activation.
  running_ = !active_only_ || application_.Active();
  previous_tick_ms_ = application_.GetBackend().NowMs();
}

TDXTimer::~TDXTimer() {
  application_.Loop().ClearIdleHandler(*this);
}

void TDXTimer::BindHandlers(const FormHandlers& handlers) {
  BindHandler(on_timer_name_, handlers.frame_ticks, OnTimer);
}

void TDXTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  running_ = false;
}

std::int32_t TDXTimer::OnIdle() {
  if (!enabled_) return -1;
  if (active_only_ && !application_.Active()) {
    running_ = false;
    return -1;
  }
  const std::uint32_t now = application_.GetBackend().NowMs();
  if (!running_) {
    // Counted afresh from the (re)activation: the next tick is one interval
    // away and none is caught up.
    running_ = true;
    previous_tick_ms_ = now;
  }
  const auto interval = static_cast<std::int32_t>(interval_ms_);
  const std::int32_t elapsed = MsBetween(previous_tick_ms_, now);
  if (elapsed < interval) return interval - elapsed;
  previous_tick_ms_ = now;
  const std::int32_t lag_count = std::max(interval > 0 ? elapsed / interval : 1, 1);
  if (OnTimer) {
    try {
      OnTimer(this, lag_count);
    } catch (...) {
      // Reported, and the clock carries on.
      application_.HandleCurrentException();
    }
  }
  if (!enabled_) return -1;
  // The handler's own time counts toward the next interval: sleep only for
  // what is left of it, so a slow frame does not stretch the period.
  const std::int32_t spent = MsBetween(previous_tick_ms_, application_.GetBackend().NowMs());
  return spent < interval ? interval - spent : 0;
}

}  // namespace abc
