// The message loop. It reads top to bottom, every turn:
//
//   1. dispatch: the quit request, else the timers that are due, else the
//      next event of the window system, one message at a time, each followed
//      by the actions deferred until it is done;
//   2. idle step: the idle handler (the frame clock), then one task that
//      waits for an idle moment;
//   3. wait: until the next event, the next timer, or the moment the idle
//      handler asked for, whichever comes first; never without need;
//   4. quit: the quit request, or the end of the session, ends the loop
//      without another idle step, so no frame follows it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/backend.h"

namespace abc {

class TTimer;

// Something the loop calls when its message queue is empty. Returns how long
// the loop may sleep before calling again (negative: until the next message).
class IdleHandler {
 public:
  virtual ~IdleHandler() = default;
  virtual std::int32_t OnIdle() = 0;
};

class MessageLoop {
 public:
  // Where the loop hands what it does not handle itself.
  class Client {
   public:
    virtual ~Client() = default;
    // An event of the window system for one of the program's windows.
    virtual void DispatchEvent(const Event& event) = 0;
    // Called from inside a catch block: reports the error being handled and
    // lets the loop go on.
    virtual void ReportCurrentException() = 0;
  };

  MessageLoop(Backend& backend, Client& client) : backend_(backend), client_(client) {}
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Runs until the quit request or the end of the session.
  void Run();
  // One turn of the loop without waiting, for tests: dispatches everything
  // that is due. Returns false once the loop would end.
  bool ProcessMessages();

  // Posts the quit request: the loop ends once the message being handled is
  // done.
  void Terminate() { quit_requested_ = true; }
  bool Terminated() const { return terminated_; }
  // True once the session ended around the program (a signal, the loss of
  // the display).
  bool SessionEnded() const { return session_ended_; }

  std::uint32_t NowMs() const { return backend_.NowMs(); }

  void AddTimer(TTimer* timer);
  void RemoveTimer(TTimer* timer);

  // The loop has one idle handler, set explicitly by its owner; setting a
  // second one while the first is in place is a programming error
  // (std::logic_error), never a silent replacement.
  void SetIdleHandler(IdleHandler& handler);
  // Takes `handler` out, if it is the one in place.
  void ClearIdleHandler(const IdleHandler& handler);

  // Deferred actions, in one queue, each with its moment:
  //   RunAfterMessage: once the message being handled is done, for handlers
  //   that dispose of the very component that called them;
  //   RunWhenIdle: once the loop finds nothing else to do, after the windows
  //   are shown and the frame clock has had its step, one task a turn: for
  //   work that what the user sees first does not need. `owner` cancels its
  //   tasks when it goes.
  void RunAfterMessage(std::function<void()> action);
  void RunWhenIdle(const void* owner, std::function<void()> task);
  void CancelIdleTasks(const void* owner);

 private:
  enum class MessageKind : std::uint8_t { kEvent, kTimer, kQuit };
  struct Message {
    MessageKind kind = MessageKind::kEvent;
    Event event;
    TTimer* timer = nullptr;
  };
  enum class When : std::uint8_t { kAfterMessage, kWhenIdle };
  struct Deferred {
    When when;
    const void* owner;
    std::function<void()> action;
  };

  bool PeekMessage(Message& message);
  void Dispatch(const Message& message);
  void RunAfterMessageActions();
  // Runs the first idle task, if any; false when there was none.
  bool RunOneIdleTask();
  std::int32_t MillisecondsToNextTimer() const;

  Backend& backend_;
  Client& client_;
  std::vector<TTimer*> timers_;
  std::deque<Deferred> deferred_;
  IdleHandler* idle_handler_ = nullptr;
  bool quit_requested_ = false;
  bool terminated_ = false;
  bool session_ended_ = false;
};

}  // namespace abc
