// The frame clock. It ticks from the message loop's idle step, never closer
// than its interval, only while the application is active (ActiveOnly), and
// counts afresh from each reactivation, so no ticks are caught up. Between
// ticks the loop sleeps until the next mark instead of polling.
//
// Its owner registers it with the loop as the loop's one idle handler
// (MessageLoop::SetIdleHandler); it takes itself out when it goes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/form_description.h"
#include "platform/forms/handlers.h"
#include "platform/forms/message_loop.h"

namespace abc {

class TApplication;

class TDXTimer : public IdleHandler, public HandlerSlots {
 public:
  TDXTimer(TApplication& application, const ObjectDescription* description);
  ~TDXTimer() override;
  TDXTimer(const TDXTimer&) = delete;
  TDXTimer& operator=(const TDXTimer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool ActiveOnly() const { return active_only_; }
  // Takes effect at the next tick: a clock that no longer waits for the
  // application to be active starts counting then.
  void SetActiveOnly(bool active_only) { active_only_ = active_only; }
  std::uint32_t Interval() const { return interval_ms_; }

  TFrameTickEvent OnTimer;
  // Binds OnTimer to the frame tick handler the description names.
  void BindHandlers(const FormHandlers& handlers) override;

  std::int32_t OnIdle() override;

 private:
  TApplication& application_;
  std::string on_timer_name_;  // the handler the description names
  bool enabled_ = true;
  bool active_only_ = true;
  std::uint32_t interval_ms_ = 1000;
  bool running_ = false;  // counting since the last (re)activation
  std::uint32_t previous_tick_ms_ = 0;
};

}  // namespace abc
