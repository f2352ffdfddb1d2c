// SPDX-License-Identifier: MIT
// Holding back the signals that would end the process while a replacement
// runs.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "system/posix/kernel.h"
#include "system/replace_side.h"

namespace {

// The signals that cannot be held, and those that do nothing or stop the
// process by default.
constexpr std::array Harmless = {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};

/// True when the process ignores Signal.
bool Ignored(int Signal) {
  void (*Handler)(int) = SIG_DFL;
  return kernel::SignalHandler(Signal, Handler) == 0 && Handler == SIG_IGN;
}

}  // namespace

// The C library holds back neither of the two signals below SIGRTMIN that it
// keeps for its threads; nothing but a deliberate kill sends them to a
// process that starts no thread.
TerminationsHeld::TerminationsHeld() {
  for (int Signal = 1; Signal <= kernel::SignalSet::Last; ++Signal) {
    if (std::find(Harmless.begin(), Harmless.end(), Signal) == Harmless.end()) State.Held.Add(Signal);
  }
  Error = kernel::sigprocmask(SIG_BLOCK, State.Held, &State.Previous) == 0 ? 0 : errno;
}

TerminationsHeld::~TerminationsHeld() {
  if (Error == 0) (void)kernel::sigprocmask(SIG_SETMASK, State.Previous, nullptr);
}

bool TerminationsHeld::Arrived() const {
  kernel::SignalSet Waiting;
  if (kernel::sigpending(Waiting) != 0) return false;
  for (int Signal = 1; Signal <= kernel::SignalSet::Last; ++Signal) {
    if (Waiting.Has(Signal) && State.Held.Has(Signal) && !State.Previous.Has(Signal) && !Ignored(Signal)) return true;
  }
  return false;
}
