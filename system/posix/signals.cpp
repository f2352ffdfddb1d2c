// SPDX-License-Identifier: MIT
// Holding back the signals that would end the process while a replacement
// runs.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <numeric>

#include "system/replace_side.h"

namespace {

constexpr std::uint64_t Bit(int Signal) { return std::uint64_t{1} << static_cast<unsigned>(Signal - 1); }

// The signals that cannot be held, and those that do nothing or stop the
// process by default.
constexpr std::array Harmless = {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};

/// True when the process ignores Signal. The system call is asked, since the
/// C library answers nothing for its own two signals, which a program
/// inherits ignored from its caller as any other (make passes them so). Its
/// struct sigaction has this layout on every Linux architecture but MIPS.
bool Ignored(int Signal) {
  // The kernel fills every member; only the handler is read.
  struct {
    void (*Handler)(int);
    unsigned long Flags;  // cppcheck-suppress unusedStructMember
    void (*Restorer)();   // cppcheck-suppress unusedStructMember
    std::uint64_t Mask;
  } Action{};
  return ::syscall(SYS_rt_sigaction, Signal, nullptr, &Action, sizeof Action.Mask) == 0 && Action.Handler == SIG_IGN;
}

}  // namespace

// The system call is made directly, since the C library would leave out the
// two real-time signals it keeps for its threads, whose default action ends
// the process too.
TerminationsHeld::TerminationsHeld()
    : Held(std::accumulate(Harmless.begin(), Harmless.end(), ~std::uint64_t{0},
                           [](std::uint64_t Mask, int Signal) { return Mask & ~Bit(Signal); })) {
  Error = ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &Held, &Previous, sizeof Held) == 0 ? 0 : errno;
}

TerminationsHeld::~TerminationsHeld() {
  if (Error == 0) (void)::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &Previous, nullptr, sizeof Previous);
}

bool TerminationsHeld::Arrived() const {
  std::uint64_t Waiting = 0;
  if (::syscall(SYS_rt_sigpending, &Waiting, sizeof Waiting) != 0) return false;
  Waiting &= Held & ~Previous;
  for (int Signal = 1; Signal <= 64; ++Signal) {
    if ((Waiting & Bit(Signal)) != 0 && !Ignored(Signal)) return true;
  }
  return false;
}
