#include "platform/forms/message_loop.h"

#include <algorithm>
#include <stdexcept>

#include "platform/forms/timer.h"
#include "platform/wrapping_ms.h"

namespace abc {

void MessageLoop::AddTimer(TTimer* timer) {
  timers_.push_back(timer);
}

void MessageLoop::RemoveTimer(TTimer* timer) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

void MessageLoop::SetIdleHandler(IdleHandler& handler) {
  if (idle_handler_ != nullptr && idle_handler_ != &handler) {
    throw std::logic_error("the message loop has an idle handler already");
  }
  idle_handler_ = &handler;
}

void MessageLoop::ClearIdleHandler(const IdleHandler& handler) {
  if (idle_handler_ == &handler) idle_handler_ = nullptr;
}

void MessageLoop::RunAfterMessage(std::function<void()> action) {
  deferred_.push_back(Deferred{When::kAfterMessage, nullptr, std::move(action)});
}

void MessageLoop::RunWhenIdle(const void* owner, std::function<void()> task) {
  deferred_.push_back(Deferred{When::kWhenIdle, owner, std::move(task)});
}

void MessageLoop::CancelIdleTasks(const void* owner) {
  std::erase_if(deferred_, [owner](const Deferred& d) {
    return d.when == When::kWhenIdle && d.owner == owner;
  });
}

void MessageLoop::RunAfterMessageActions() {
  // In the order they were deferred, those deferred meanwhile included.
  for (;;) {
    const auto it = std::find_if(deferred_.begin(), deferred_.end(),
                                 [](const Deferred& d) { return d.when == When::kAfterMessage; });
    if (it == deferred_.end()) return;
    const std::function<void()> action = std::move(it->action);
    deferred_.erase(it);
    action();
  }
}

bool MessageLoop::RunOneIdleTask() {
  const auto it = std::find_if(deferred_.begin(), deferred_.end(),
                               [](const Deferred& d) { return d.when == When::kWhenIdle; });
  if (it == deferred_.end()) return false;
  const std::function<void()> task = std::move(it->action);
  deferred_.erase(it);
  try {
    task();
  } catch (...) {
    client_.ReportCurrentException();
  }
  RunAfterMessageActions();
  return true;
}

std::int32_t MessageLoop::MillisecondsToNextTimer() const {
  std::int32_t best = -1;
  const std::uint32_t now = backend_.NowMs();
  for (const TTimer* t : timers_) {
    const std::int32_t left = MsBetween(now, t->DueMs());
    const std::int32_t wait = left < 0 ? 0 : left;
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

bool MessageLoop::PeekMessage(Message& message) {
  // The quit request comes after the messages queued ahead of it: those of
  // the handler that posted it have been handled by the time it is looked at.
  if (quit_requested_) {
    message.kind = MessageKind::kQuit;
    return true;
  }
  // Timers that are due come before input that arrives at the same moment.
  const std::uint32_t now = backend_.NowMs();
  TTimer* due = nullptr;
  for (TTimer* t : timers_) {
    if (MsBetween(t->DueMs(), now) >= 0 &&
        (due == nullptr || MsBetween(due->DueMs(), t->DueMs()) < 0)) {
      due = t;
    }
  }
  if (due != nullptr) {
    due->Fired(now);
    message.kind = MessageKind::kTimer;
    message.timer = due;
    return true;
  }
  message.kind = MessageKind::kEvent;
  return backend_.NextEvent(message.event);
}

void MessageLoop::Dispatch(const Message& message) {
  try {
    if (message.kind == MessageKind::kTimer) {
      // A timer removed by an earlier message may still have been picked.
      if (std::find(timers_.begin(), timers_.end(), message.timer) == timers_.end()) return;
      if (message.timer->OnTimer) message.timer->OnTimer(message.timer);
    } else if (message.event.type == EventType::kSessionEnd ||
               message.event.type == EventType::kDisplayLost) {
      session_ended_ = true;
    } else {
      client_.DispatchEvent(message.event);
    }
  } catch (...) {
    // An error escaping a handler is shown and the loop goes on.
    client_.ReportCurrentException();
  }
  RunAfterMessageActions();
}

bool MessageLoop::ProcessMessages() {
  Message message;
  while (PeekMessage(message)) {
    if (message.kind == MessageKind::kQuit) {
      terminated_ = true;
      return false;
    }
    Dispatch(message);
    if (session_ended_) return false;
  }
  return true;
}

void MessageLoop::Run() {
  for (;;) {
    // Dispatch, and quit: every queued message is handled; the quit request
    // or the end of the session ends the loop here.
    if (!ProcessMessages()) return;

    // The idle step.
    std::int32_t wait_ms = -1;
    if (idle_handler_ != nullptr) {
      try {
        wait_ms = idle_handler_->OnIdle();
      } catch (...) {
        client_.ReportCurrentException();
      }
      RunAfterMessageActions();
    }
    if (quit_requested_) continue;
    // One task a turn, so that messages that come meanwhile are not kept
    // waiting behind them all.
    if (RunOneIdleTask()) continue;

    // The wait, until the next message, the next timer, or the moment the
    // idle handler asked for. It only waits: what it brings is taken by the
    // next turn, after the timers due at the same moment.
    const std::int32_t timer_ms = MillisecondsToNextTimer();
    if (timer_ms >= 0 && (wait_ms < 0 || timer_ms < wait_ms)) wait_ms = timer_ms;
    if (wait_ms == 0) continue;
    backend_.WaitForEvent(wait_ms);
  }
}

}  // namespace abc
