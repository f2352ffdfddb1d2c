// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_POSIX_KERNEL_H
#define TARQUEL_SYSTEM_POSIX_KERNEL_H

// The calls that the replacement makes once a run, listed in one place under
// their C names. Each is the C library's own wrapper, which knows every
// architecture's call numbers, structures and widths: built with
// _FILE_OFFSET_BITS=64 and _TIME_BITS=64 (as every Linux build is), a 32-bit
// program takes the 64-bit forms, so a file above 2 GiB or a 64-bit inode
// number is seen as on a 64-bit one. Each returns what the wrapper returns,
// -1 with errno set on a failure.

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kernel {

using ::fchmod;
using ::fchown;
using ::fgetxattr;
using ::flistxattr;
using ::fremovexattr;
using ::fsetxattr;
using ::fsync;
using ::geteuid;
using ::getrandom;
using ::lgetxattr;
using ::linkat;
using ::llistxattr;
using ::readlinkat;
using ::renameat;
using ::statx;
using ::syncfs;
using ::unlinkat;

inline int dup_cloexec(int Fd) { return ::fcntl(Fd, F_DUPFD_CLOEXEC, 0); }

/// A set of signals: the C library's sigset_t, from signal 1 to Last, the
/// highest the library knows (64, or 127 on MIPS). The library refuses to
/// add the two it keeps for its threads (32 and 33), so a set never holds
/// them.
struct SignalSet {
  static constexpr int Last = _NSIG - 1;
  sigset_t Signals;

  SignalSet() { (void)::sigemptyset(&Signals); }
  [[nodiscard]] bool Has(int Signal) const { return ::sigismember(&Signals, Signal) == 1; }
  void Add(int Signal) { (void)::sigaddset(&Signals, Signal); }
};

/// sigprocmask(2) over SignalSet; Previous may be null.
inline int sigprocmask(int How, const SignalSet& Set, SignalSet* Previous) {
  return ::sigprocmask(How, &Set.Signals, Previous != nullptr ? &Previous->Signals : nullptr);
}

/// sigpending(2) into Waiting.
inline int sigpending(SignalSet& Waiting) { return ::sigpending(&Waiting.Signals); }

/// The handler of Signal (SIG_DFL, SIG_IGN or a function) in Handler.
inline int SignalHandler(int Signal, void (*&Handler)(int)) {
  struct sigaction Action {};
  if (::sigaction(Signal, nullptr, &Action) != 0) return -1;
  Handler = Action.sa_handler;
  return 0;
}

}  // namespace kernel

#endif  // TARQUEL_SYSTEM_POSIX_KERNEL_H
