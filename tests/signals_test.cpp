// SPDX-License-Identifier: MIT
// Holding back the signals that would end the process during a
// replacement, in this process: every signal the architecture has is held,
// a caught one counts as arrived and acts once let through, an ignored one
// does not count.

#include <gtest/gtest.h>
#include <signal.h>

#include "system/replace_side.h"

namespace {

volatile sig_atomic_t Caught = 0;
void Catch(int Signal) { Caught = Signal; }

/// Gives Signal the handler Handler until the guard ends.
class ActionFor {
 public:
  ActionFor(int Signal, void (*Handler)(int)) : Number(Signal) {
    struct sigaction Action {};
    Action.sa_handler = Handler;
    EXPECT_EQ(::sigaction(Signal, &Action, &Before), 0);
  }
  ~ActionFor() { (void)::sigaction(Number, &Before, nullptr); }
  ActionFor(const ActionFor&) = delete;
  ActionFor& operator=(const ActionFor&) = delete;

 private:
  int Number;
  struct sigaction Before {};
};

TEST(TerminationsHeldTest, EverySignalThatEndsTheProcessWaitsAndThenActs) {
  // Ordinary signals and a real-time one (qemu-user, which maps each
  // signal to one of the machine's, has none of the last few to give).
  for (const int Signal : {SIGHUP, SIGTERM, SIGUSR2, SIGRTMIN}) {
    const ActionFor Handler(Signal, Catch);
    Caught = 0;
    {
      const TerminationsHeld Held;
      ASSERT_EQ(Held.Failure(), 0);
      EXPECT_FALSE(Held.Arrived()) << Signal;
      ASSERT_EQ(::raise(Signal), 0);
      EXPECT_EQ(Caught, 0) << "signal " << Signal << " was not held";
      EXPECT_TRUE(Held.Arrived()) << Signal;
    }
    EXPECT_EQ(Caught, Signal);
  }
}

TEST(TerminationsHeldTest, AnIgnoredSignalDoesNotCount) {
  for (const int Signal : {SIGPIPE, SIGUSR1, SIGRTMIN}) {
    const ActionFor Ignore(Signal, SIG_IGN);
    const TerminationsHeld Held;
    ASSERT_EQ(Held.Failure(), 0);
    ASSERT_EQ(::raise(Signal), 0);
    EXPECT_FALSE(Held.Arrived()) << Signal;
  }
}

}  // namespace
