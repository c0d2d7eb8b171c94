// The idle-driven frame clock on its own: LagCount after a late tick, no
// oversleeping after a slow handler, a clock made while the application is
// inactive, disabling for good, and the loop taking one clock only.
#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/draw_surface.h"
#include "platform/draw/dx_form.h"
#include "platform/draw/frame_clock.h"
#include "platform/forms/application.h"
#include "platform/forms/form_description.h"
#include "platform/forms/stored_forms.h"
#include "platform/memory/memory_backend.h"

namespace abc {
namespace {

// A window to make the application active; the help window's description
// serves, its handlers are not bound.
class PlainForm : public TForm {
 public:
  explicit PlainForm(TApplication& application) : TForm(application, "Interaction") {}
};

const ObjectDescription& ClockDescription() {
  static const ObjectDescription d = ParseFormDescription(
      "object DXTimer: TDXTimer\n  ActiveOnly = True\n  Enabled = True\n  Interval = 100\nend\n");
  return d;
}

struct Tick {
  std::uint32_t at_ms;
  std::int32_t lag_count;
  friend bool operator==(const Tick&, const Tick&) = default;
};

void PrintTo(const Tick& t, std::ostream* os) {
  *os << "{" << t.at_ms << ", " << t.lag_count << "}";
}

class DXTimerTest : public ::testing::Test {
 protected:
  // Moves the virtual clock on by `ms`, as a handler that takes that long would.
  void Spend(std::uint32_t ms) {
    EXPECT_FALSE(backend_.WaitForEvent(static_cast<std::int32_t>(ms)));
  }

  MemoryBackend backend_;
  TApplication application_{backend_, "/usr/bin/abc"};
};

TEST_F(DXTimerTest, SlowHandlerGivesLagCountAndTheNextTickComesAtOnce) {
  PlainForm* form = application_.CreatePlain<PlainForm>();
  form->Show();
  TDXTimer clock(application_, &ClockDescription());
  application_.Loop().SetIdleHandler(clock);
  std::vector<Tick> ticks;
  clock.OnTimer = [&](void*, std::int32_t lag_count) {
    ticks.push_back({backend_.NowMs(), lag_count});
    if (ticks.size() == 2) Spend(250);  // a slow frame
    if (ticks.size() == 5) application_.Terminate();
  };
  backend_.SetEndOfTime(10000);
  application_.Run();

  // The clock counts from the first idle step at time 0. The slow handler
  // ends at 450: the 300 mark has passed, so the next tick comes in the next
  // pass with a lag of two intervals, and then on the marks again.
  EXPECT_EQ(ticks, (std::vector<Tick>{{100, 1}, {200, 1}, {450, 2}, {550, 1}, {650, 1}}));
}

TEST_F(DXTimerTest, StartsAtTheFirstActivationWhenMadeInactive) {
  // No window is active until the form is shown at 730.
  TDXTimer clock(application_, &ClockDescription());
  application_.Loop().SetIdleHandler(clock);
  std::vector<std::uint32_t> ticks;
  clock.OnTimer = [&](void*, std::int32_t) {
    ticks.push_back(backend_.NowMs());
    if (ticks.size() == 3) application_.Terminate();
  };
  backend_.SetEndOfTime(10000);
  Spend(730);
  application_.CreatePlain<PlainForm>()->Show();
  application_.Run();
  EXPECT_EQ(ticks, (std::vector<std::uint32_t>{830, 930, 1030}));
}

TEST_F(DXTimerTest, DisabledClockNeverTicksAgain) {
  PlainForm* form = application_.CreatePlain<PlainForm>();
  form->Show();
  TDXTimer clock(application_, &ClockDescription());
  application_.Loop().SetIdleHandler(clock);
  int ticks = 0;
  clock.OnTimer = [&](void*, std::int32_t) {
    if (++ticks == 2) clock.SetEnabled(false);
  };
  backend_.SetEndOfTime(2000);
  application_.Run();
  EXPECT_EQ(ticks, 2);
  EXPECT_FALSE(clock.Enabled());
  EXPECT_EQ(backend_.NowMs(), 2000u) << "the loop slept until the end instead of polling";
}

TEST_F(DXTimerTest, ASecondClockIsRefusedAndTheFirstKeepsTicking) {
  PlainForm* form = application_.CreatePlain<PlainForm>();
  form->Show();
  TDXTimer first(application_, &ClockDescription());
  application_.Loop().SetIdleHandler(first);
  int first_ticks = 0;
  first.OnTimer = [&](void*, std::int32_t) { ++first_ticks; };
  {
    TDXTimer second(application_, &ClockDescription());
    EXPECT_THROW(application_.Loop().SetIdleHandler(second), std::logic_error);
    // Going away, the refused clock leaves the first one in place.
  }
  backend_.SetEndOfTime(450);
  application_.Run();
  EXPECT_EQ(first_ticks, 4);
}

}  // namespace
}  // namespace abc
