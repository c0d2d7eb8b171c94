// A timer that fires through the message loop, as window messages do: its
// ticks come in turn with the other messages, whether or not the program is
// active.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/form_description.h"
#include "platform/forms/handlers.h"

namespace abc {

class MessageLoop;
class TApplication;

class TTimer : public HandlerSlots {
 public:
  TTimer(TApplication& application, const ObjectDescription* description);
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  std::uint32_t Interval() const { return interval_ms_; }
  // Assigning the interval restarts the count.
  void SetInterval(std::uint32_t interval_ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  TNotifyEvent OnTimer;
  // Binds OnTimer to the notify handler the description names.
  void BindHandlers(const FormHandlers& handlers) override;

  // Used by the message loop.
  std::uint32_t DueMs() const { return due_ms_; }
  void Fired(std::uint32_t now_ms) { due_ms_ = now_ms + interval_ms_; }

 private:
  void Restart();
  MessageLoop& loop_;
  std::string on_timer_name_;  // the handler the description names
  std::uint32_t interval_ms_ = 1000;
  bool enabled_ = true;
  std::uint32_t due_ms_ = 0;
};

}  // namespace abc
