/*
 * Keeps a timer registered with the message loop while it is enabled and its interval is above
 * zero, counting anew from each restart.
 */
#include "platform/forms/timer.h"

#include "platform/forms/application.h"
#include "platform/forms/message_loop.h"

namespace abc {

TTimer::TTimer(TApplication& application, const ObjectDescription* description)
    : loop_(application.Loop()) {
  if (description != nullptr) {
    interval_ms_ = static_cast<std::uint32_t>(description->Integer("Interval", 1000));
    enabled_ = description->Boolean("Enabled", true);
    on_timer_name_ = description->Identifier("OnTimer", "");
  }
  // The count starts when the timer is made.
  Restart();
}

TTimer::~TTimer() {
  // The loop holds a plain pointer, which must not outlive the timer.
  loop_.RemoveTimer(this);
}

void TTimer::BindHandlers(const FormHandlers& handlers) {
  BindHandler(on_timer_name_, handlers.notify, OnTimer);
}

void TTimer::Restart() {
  // Taken out first, as it may already be registered; disabled or with interval 0, it stays out.
  loop_.RemoveTimer(this);
  if (enabled_ && interval_ms_ > 0) {
    due_ms_ = loop_.NowMs() + interval_ms_;
    loop_.AddTimer(this);
  }
}

void TTimer::SetInterval(std::uint32_t interval_ms) {
  interval_ms_ = interval_ms;
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

}  // namespace abc
