// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_POSIX_KERNEL_H
#define TARQUEL_SYSTEM_POSIX_KERNEL_H

// The system calls that the replacement makes once a run, made through
// syscall(2) under their C names. The programs are linked with -z now, so
// the loader binds every function they import from the C library at each
// start, and for these rarely called ones that binding costs more than the
// calls themselves; through the one entry they share, a run pays for one.
// Each returns what the C library's wrapper returns, -1 with errno set on a
// failure: the kernel's own calls, with no work of the library around them.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cstddef>

namespace kernel {

/// The kernel's signal set, as rt_sigprocmask, rt_sigpending and
/// rt_sigaction take it: bit N - 1 for signal N, in words of a long. Its size
/// is the architecture's: 128 signals on MIPS, 64 elsewhere (the C library's
/// _NSIG is one above its last signal).
struct SignalSet {
  static constexpr int Last = (_NSIG - 1 + 63) / 64 * 64;
  static constexpr int WordBits = static_cast<int>(8 * sizeof(unsigned long));
  std::array<unsigned long, Last / WordBits> Words{};

  [[nodiscard]] bool Has(int Signal) const { return (Words[Word(Signal)] & Bit(Signal)) != 0; }
  void Add(int Signal) { Words[Word(Signal)] |= Bit(Signal); }

 private:
  static std::size_t Word(int Signal) { return static_cast<std::size_t>((Signal - 1) / WordBits); }
  static unsigned long Bit(int Signal) { return 1UL << static_cast<unsigned>((Signal - 1) % WordBits); }
};

/// The kernel's struct sigaction, as rt_sigaction takes and fills it: the
/// layout of the architecture's own definition (asm/signal.h), with
/// sizeof Mask as the size of the set.
struct SignalAction {
#if defined(__mips__)
  unsigned int Flags = 0;
  void (*Handler)(int) = SIG_DFL;
#else
  void (*Handler)(int) = SIG_DFL;
  unsigned long Flags = 0;
  void (*Restorer)() = nullptr;
#endif
  SignalSet Mask;
};

inline long Call(long Number, auto... Arguments) { return ::syscall(Number, Arguments...); }

inline int fchmod(int Fd, mode_t Mode) { return static_cast<int>(Call(SYS_fchmod, Fd, Mode)); }
// Where the kernel kept the first, 16-bit owner calls under the plain names
// (i386, armhf), the calls for 32-bit ids carry the suffix 32.
#if defined(SYS_fchown32)
inline int fchown(int Fd, uid_t Owner, gid_t Group) { return static_cast<int>(Call(SYS_fchown32, Fd, Owner, Group)); }
inline uid_t geteuid() { return static_cast<uid_t>(Call(SYS_geteuid32)); }
#else
inline int fchown(int Fd, uid_t Owner, gid_t Group) { return static_cast<int>(Call(SYS_fchown, Fd, Owner, Group)); }
inline uid_t geteuid() { return static_cast<uid_t>(Call(SYS_geteuid)); }
#endif
inline int fsync(int Fd) { return static_cast<int>(Call(SYS_fsync, Fd)); }
inline int syncfs(int Fd) { return static_cast<int>(Call(SYS_syncfs, Fd)); }
inline int dup_cloexec(int Fd) { return static_cast<int>(Call(SYS_fcntl, Fd, F_DUPFD_CLOEXEC, 0)); }
inline ssize_t getrandom(void* Room, size_t Size, unsigned Flags) { return Call(SYS_getrandom, Room, Size, Flags); }
inline int linkat(int From, const char* Old, int To, const char* New, int Flags) {
  return static_cast<int>(Call(SYS_linkat, From, Old, To, New, Flags));
}
inline int unlinkat(int At, const char* Name, int Flags) {
  return static_cast<int>(Call(SYS_unlinkat, At, Name, Flags));
}
inline int renameat(int From, const char* Old, int To, const char* New) {
#if defined(SYS_renameat)
  return static_cast<int>(Call(SYS_renameat, From, Old, To, New));
#else
  return static_cast<int>(Call(SYS_renameat2, From, Old, To, New, 0));
#endif
}
inline ssize_t readlinkat(int At, const char* Name, char* Room, size_t Size) {
  return Call(SYS_readlinkat, At, Name, Room, Size);
}
inline int statx(int At, const char* Name, int Flags, unsigned Mask, struct statx* Facts) {
  return static_cast<int>(Call(SYS_statx, At, Name, Flags, Mask, Facts));
}
inline ssize_t flistxattr(int Fd, char* Room, size_t Size) { return Call(SYS_flistxattr, Fd, Room, Size); }
inline ssize_t llistxattr(const char* Path, char* Room, size_t Size) { return Call(SYS_llistxattr, Path, Room, Size); }
inline ssize_t fgetxattr(int Fd, const char* Name, void* Room, size_t Size) {
  return Call(SYS_fgetxattr, Fd, Name, Room, Size);
}
inline ssize_t lgetxattr(const char* Path, const char* Name, void* Room, size_t Size) {
  return Call(SYS_lgetxattr, Path, Name, Room, Size);
}
inline int fsetxattr(int Fd, const char* Name, const void* Value, size_t Size, int Flags) {
  return static_cast<int>(Call(SYS_fsetxattr, Fd, Name, Value, Size, Flags));
}
inline int fremovexattr(int Fd, const char* Name) { return static_cast<int>(Call(SYS_fremovexattr, Fd, Name)); }

}  // namespace kernel

#endif  // TARQUEL_SYSTEM_POSIX_KERNEL_H
