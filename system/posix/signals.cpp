// SPDX-License-Identifier: MIT
// Holding back the signals that would end the process while a replacement
// runs.
#include <signal.h>
#include <sys/syscall.h>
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

/// True when the process ignores Signal. The system call is asked, since the
/// C library answers nothing for its own two signals, which a program
/// inherits ignored from its caller as any other (make passes them so).
bool Ignored(int Signal) {
  // The kernel fills every member; only the handler is read.
  kernel::SignalAction Action;
  return ::syscall(SYS_rt_sigaction, Signal, nullptr, &Action, sizeof Action.Mask) == 0 && Action.Handler == SIG_IGN;
}

}  // namespace

// The system call is made directly, since the C library would leave out the
// two real-time signals it keeps for its threads, whose default action ends
// the process too.
TerminationsHeld::TerminationsHeld() {
  for (int Signal = 1; Signal <= kernel::SignalSet::Last; ++Signal) {
    if (std::find(Harmless.begin(), Harmless.end(), Signal) == Harmless.end()) State.Held.Add(Signal);
  }
  Error = ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &State.Held, &State.Previous, sizeof State.Held) == 0 ? 0 : errno;
}

TerminationsHeld::~TerminationsHeld() {
  if (Error == 0) (void)::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &State.Previous, nullptr, sizeof State.Previous);
}

bool TerminationsHeld::Arrived() const {
  kernel::SignalSet Waiting;
  if (::syscall(SYS_rt_sigpending, &Waiting, sizeof Waiting) != 0) return false;
  for (int Signal = 1; Signal <= kernel::SignalSet::Last; ++Signal) {
    if (Waiting.Has(Signal) && State.Held.Has(Signal) && !State.Previous.Has(Signal) && !Ignored(Signal)) return true;
  }
  return false;
}
