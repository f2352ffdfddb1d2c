// SPDX-License-Identifier: MIT
#include "system/replace.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string_view>

#include "system/temporary_name.h"

namespace {

// How many symbolic links are followed before the name counts as a loop (the
// kernel's own limit), and how many random temporary names are tried.
constexpr int MaxLinkHops = 40;
constexpr int MaxTemporaryTries = 16;

int Fd(const SystemFile& File) { return static_cast<int>(File.Get()); }

ReplaceOutcome Failed(int Error, ReplaceStep Step) { return {Error, Step, false}; }

/// The part of the name not yet followed. Each link met puts its text in
/// front of what is left, so the buffer holds the name and as many link
/// texts as links may be followed, as the kernel allows; it lives in static
/// storage to keep the stack small, and only the pages in use are touched.
/// Only one replacement runs at a time.
struct PendingPath {
  std::array<char, std::size_t{MaxLinkHops + 1} * PATH_MAX> Chars;
  std::size_t Start = 0;  // the unfollowed text is [Start, Chars.size())

  [[nodiscard]] std::string_view Rest() const { return {Chars.data() + Start, Chars.size() - Start}; }

  /// Puts Text in front of the rest, with a "/" between when a rest remains.
  [[nodiscard]] bool Push(std::string_view Text) {
    const bool Joined = Start != Chars.size();
    const std::size_t Needed = Text.size() + (Joined ? 1 : 0);
    if (Needed > Start) return false;
    Start -= Needed;
    std::memcpy(Chars.data() + Start, Text.data(), Text.size());
    if (Joined) Chars[Start + Text.size()] = '/';
    return true;
  }

  /// Takes the next component, passing over the slashes around it.
  [[nodiscard]] std::string_view Next() {
    while (Start < Chars.size() && Chars[Start] == '/') ++Start;
    std::size_t End = Start;
    while (End < Chars.size() && Chars[End] != '/') ++End;
    const std::string_view Component(Chars.data() + Start, End - Start);
    Start = End;
    return Component;
  }

  /// True when only slashes, or nothing, are left.
  [[nodiscard]] bool OnlySlashes() const { return Rest().find_first_not_of('/') == std::string_view::npos; }
};

PendingPath Unfollowed;
std::array<char, PATH_MAX> LinkText;

/// A NUL-terminated copy of one component (at most NAME_MAX bytes).
struct ComponentName {
  std::array<char, NAME_MAX + 1> Chars{};
  [[nodiscard]] const char* CStr() const { return Chars.data(); }
  [[nodiscard]] bool Set(std::string_view Name) {
    if (Name.size() > NAME_MAX) return false;
    std::memcpy(Chars.data(), Name.data(), Name.size());
    Chars[Name.size()] = '\0';
    return true;
  }
};

/// Where the followed name ends: the directory that holds the target, the
/// target's name in it, and what stands there now.
struct Target {
  SystemFile Directory;
  ComponentName Name;
  bool Exists = false;
  struct stat Status {};
};

/// The kernel's rule for protected links, applied whatever the sysctl says:
/// in a sticky directory that others may write, a link is followed only when
/// its owner is the user who follows it or the directory's owner, so that
/// nobody can plant a link in /tmp that redirects another user's write.
int MayFollow(const SystemFile& Directory, const struct stat& Link) {
  struct stat Holder {};
  if (::fstat(Fd(Directory), &Holder) != 0) return errno;
  const bool Shared = (Holder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  if (!Shared || Link.st_uid == ::geteuid() || Link.st_uid == Holder.st_uid) return 0;
  return EACCES;
}

/// What the kernel itself finds at Path, following every link as an open
/// would: a file that is no regular file is refused here, so that a pipe
/// behind /dev/stdout or a /proc link is judged by what it is, not by its
/// text. Nothing there (or a dangling link) is no failure.
ReplaceOutcome LookAsTheKernel(const char* Path, bool& Exists, struct stat& Status) {
  Exists = false;
  const SystemFile End(::openat(AT_FDCWD, Path, O_PATH | O_CLOEXEC));
  if (!End.IsOpen()) return errno == ENOENT ? ReplaceOutcome{} : Failed(errno, ReplaceStep::Checking);
  if (::fstat(Fd(End), &Status) != 0) return Failed(errno, ReplaceStep::Checking);
  if (S_ISDIR(Status.st_mode)) return Failed(EISDIR, ReplaceStep::Refusing);
  if (!S_ISREG(Status.st_mode)) return Failed(EINVAL, ReplaceStep::Refusing);
  Exists = true;
  return {};
}

/// Follows Path one component at a time through directory descriptors, as
/// the kernel does, so that no whole path is ever built and no directory on
/// the way can be swapped afterwards.
ReplaceOutcome FindTarget(const char* Path, Target& Found) {
  const std::string_view Whole(Path);
  Unfollowed.Start = Unfollowed.Chars.size();
  if (Whole.empty()) return Failed(ENOENT, ReplaceStep::Checking);
  if (!Unfollowed.Push(Whole)) return Failed(ENAMETOOLONG, ReplaceStep::Checking);
  SystemFile Directory(::openat(AT_FDCWD, Whole.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!Directory.IsOpen()) return Failed(errno, ReplaceStep::Checking);
  int Hops = 0;
  for (;;) {
    const std::string_view Component = Unfollowed.Next();
    const bool Last = Unfollowed.OnlySlashes();
    const bool TrailingSlash = Last && !Unfollowed.Rest().empty();
    if (Component.empty() || Component == ".") {
      if (!Last) continue;
      // The name ends in "/" or "/.": it names a directory.
      return Failed(EISDIR, ReplaceStep::Refusing);
    }
    ComponentName Name;
    if (!Name.Set(Component)) return Failed(ENAMETOOLONG, ReplaceStep::Checking);
    struct stat Status {};
    if (::fstatat(Fd(Directory), Name.CStr(), &Status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !Last) return Failed(errno, ReplaceStep::Checking);
      if (TrailingSlash) return Failed(EISDIR, ReplaceStep::Refusing);
      Found.Directory = std::move(Directory);
      Found.Name = Name;
      return {};
    }
    if (S_ISLNK(Status.st_mode)) {
      if (++Hops > MaxLinkHops) return Failed(ELOOP, ReplaceStep::Checking);
      if (const int Refused = MayFollow(Directory, Status); Refused != 0) return Failed(Refused, ReplaceStep::Checking);
      const ssize_t Size = ::readlinkat(Fd(Directory), Name.CStr(), LinkText.data(), LinkText.size());
      if (Size < 0) return Failed(errno, ReplaceStep::Checking);
      if (static_cast<std::size_t>(Size) == LinkText.size()) return Failed(ENAMETOOLONG, ReplaceStep::Checking);
      const std::string_view Text(LinkText.data(), static_cast<std::size_t>(Size));
      if (Text.empty()) return Failed(ENOENT, ReplaceStep::Checking);
      if (!Unfollowed.Push(Text)) return Failed(ENAMETOOLONG, ReplaceStep::Checking);
      // An absolute link starts again at the root; a relative one goes on
      // from the directory that holds the link.
      if (Text.starts_with('/')) {
        Directory = SystemFile(::openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!Directory.IsOpen()) return Failed(errno, ReplaceStep::Checking);
      }
      continue;
    }
    if (S_ISDIR(Status.st_mode)) {
      if (Last) return Failed(EISDIR, ReplaceStep::Refusing);
      SystemFile Inner(::openat(Fd(Directory), Name.CStr(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!Inner.IsOpen()) return Failed(errno, ReplaceStep::Checking);
      Directory = std::move(Inner);
      continue;
    }
    if (!Last || TrailingSlash) return Failed(ENOTDIR, ReplaceStep::Checking);
    // A device, pipe or socket is not a file that can hold the bytes.
    if (!S_ISREG(Status.st_mode)) return Failed(EINVAL, ReplaceStep::Refusing);
    Found.Directory = std::move(Directory);
    Found.Name = Name;
    Found.Exists = true;
    Found.Status = Status;
    return {};
  }
}

/// Holds back, while it lives, every signal whose action would end the
/// process: all but those that do nothing or stop the process by default.
/// The fault signals are held too: one sent from outside then waits like
/// the others, and a real fault still ends the process at once, as the
/// kernel lets no fault wait. The system call is made directly, since the
/// C library would leave out the two real-time signals it keeps for its
/// threads, whose default action ends the process too. When the holder
/// ends, a signal that came meanwhile is let through and acts as it would
/// have; the caller removes the temporary file first.
class DeadlySignalsHeld {
 public:
  DeadlySignalsHeld() {
    Held = std::accumulate(Harmless.begin(), Harmless.end(), ~std::uint64_t{0},
                           [](std::uint64_t Mask, int Signal) { return Mask & ~Bit(Signal); });
    Error = ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &Held, &Previous, sizeof Held) == 0 ? 0 : errno;
  }
  ~DeadlySignalsHeld() {
    if (Error == 0) (void)::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &Previous, nullptr, sizeof Previous);
  }
  DeadlySignalsHeld(const DeadlySignalsHeld&) = delete;
  DeadlySignalsHeld& operator=(const DeadlySignalsHeld&) = delete;

  /// 0, or the error number of holding the signals back.
  [[nodiscard]] int Failure() const { return Error; }

  /// True when a signal came that will end the process once let through. A
  /// signal the process ignores is discarded then, and one that was held
  /// back already before is not let through, so neither counts.
  [[nodiscard]] bool Arrived() const {
    std::uint64_t Waiting = 0;
    if (::syscall(SYS_rt_sigpending, &Waiting, sizeof Waiting) != 0) return false;
    Waiting &= Held & ~Previous;
    for (int Signal = 1; Signal <= 64; ++Signal) {
      if ((Waiting & Bit(Signal)) == 0) continue;
      // The C library answers nothing for its own two signals; those the
      // program never ignores.
      struct sigaction Action {};
      if (::sigaction(Signal, nullptr, &Action) != 0 || Action.sa_handler != SIG_IGN) return true;
    }
    return false;
  }

 private:
  static constexpr std::uint64_t Bit(int Signal) { return std::uint64_t{1} << static_cast<unsigned>(Signal - 1); }

  // The signals that cannot be held, and those that do nothing or stop the
  // process by default.
  static constexpr std::array Harmless = {SIGKILL,  SIGSTOP, SIGCHLD, SIGCONT, SIGURG,
                                          SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};

  std::uint64_t Held = 0;  // the kernel's signal set: bit N - 1 for signal N
  std::uint64_t Previous = 0;
  int Error = 0;
};

/// Sets Name to a new random temporary name (see TemporaryNameOf).
int RandomName(ComponentName& Name) {
  TemporaryBits Bits{};
  for (std::size_t Got = 0; Got < Bits.size();) {
    const ssize_t Size = ::getrandom(Bits.data() + Got, Bits.size() - Got, 0);
    if (Size < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    Got += static_cast<std::size_t>(Size);
  }
  const std::array<char, TemporaryNameLength> Text = TemporaryNameOf<char>(Bits);
  (void)Name.Set({Text.data(), Text.size()});
  return 0;
}

/// Writes "/proc/self/fd/N" for the descriptor Fd into Out.
const char* ProcPath(int Descriptor, std::array<char, 32>& Out) {
  std::array<char, 12> Digits{};
  std::size_t Count = 0;
  auto Number = static_cast<unsigned>(Descriptor);
  do {
    Digits[Count++] = static_cast<char>('0' + Number % 10);
    Number /= 10;
  } while (Number != 0);
  const std::string_view Head = "/proc/self/fd/";
  std::memcpy(Out.data(), Head.data(), Head.size());
  for (std::size_t I = 0; I < Count; ++I) Out[Head.size() + I] = Digits[Count - 1 - I];
  Out[Head.size() + Count] = '\0';
  return Out.data();
}

/// The temporary file while it is written: open, and named in the target's
/// directory once Named is set.
struct Temporary {
  SystemFile File;
  ComponentName Name;
  bool Named = false;
};

/// Removes the temporary file's name, if it has one; the file itself goes
/// with its last descriptor.
void Discard(const Target& At, Temporary& Temp) {
  if (Temp.File.IsOpen()) (void)Temp.File.Close();
  if (Temp.Named) (void)::unlinkat(Fd(At.Directory), Temp.Name.CStr(), 0);
  Temp.Named = false;
}

/// Creates the temporary file: where the file system can, as a file with no
/// name at all (O_TMPFILE), so that a run killed before it is linked in
/// leaves nothing; elsewhere under a new random name, created exclusively.
/// Without a schedule to copy them from, the permissions are 0666 less the
/// umask, as for any new file.
ReplaceOutcome CreateTemporary(const Target& At, bool Anonymous, Temporary& Temp) {
  const mode_t Mode = At.Exists ? (At.Status.st_mode & 0777) : 0666;
  if (Anonymous) {
    Temp.File = SystemFile(::openat(Fd(At.Directory), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, Mode));
    if (Temp.File.IsOpen()) return {};
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
      return Failed(EOPNOTSUPP, ReplaceStep::CreatingTemporary);
    return Failed(errno, ReplaceStep::CreatingTemporary);
  }
  for (int Try = 0; Try < MaxTemporaryTries; ++Try) {
    if (const int Error = RandomName(Temp.Name); Error != 0) return Failed(Error, ReplaceStep::CreatingTemporary);
    Temp.File = SystemFile(::openat(Fd(At.Directory), Temp.Name.CStr(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode));
    if (Temp.File.IsOpen()) {
      Temp.Named = true;
      return {};
    }
    if (errno != EEXIST) return Failed(errno, ReplaceStep::CreatingTemporary);
  }
  return Failed(EEXIST, ReplaceStep::CreatingTemporary);
}

/// Gives the temporary file the owner, group and permission bits of the
/// file it replaces (the umask may have narrowed the bits). Only what
/// differs is changed, so a file system that fixes them itself is left
/// alone. An owner that cannot be kept stops the replacement: a schedule
/// that its reader can no longer open is lost.
ReplaceOutcome CopyOwnership(const Target& At, const Temporary& Temp) {
  if (!At.Exists) return {};
  struct stat Status {};
  if (::fstat(Fd(Temp.File), &Status) != 0) return Failed(errno, ReplaceStep::Permissions);
  const bool Chown = Status.st_uid != At.Status.st_uid || Status.st_gid != At.Status.st_gid;
  if (Chown && ::fchown(Fd(Temp.File), At.Status.st_uid, At.Status.st_gid) != 0) {
    return Failed(errno, ReplaceStep::Owner);
  }
  const mode_t Wanted = At.Status.st_mode & 0777;
  if ((Status.st_mode & 0777) != Wanted && ::fchmod(Fd(Temp.File), Wanted) != 0) {
    return Failed(errno, ReplaceStep::Permissions);
  }
  return {};
}

/// Gives the anonymous temporary file a random name in the target's
/// directory, just before the rename. Returns EOPNOTSUPP when the system has
/// no way to do it.
ReplaceOutcome LinkIn(const Target& At, Temporary& Temp) {
  for (int Try = 0; Try < MaxTemporaryTries; ++Try) {
    if (const int Error = RandomName(Temp.Name); Error != 0) return Failed(Error, ReplaceStep::CreatingTemporary);
    std::array<char, 32> Proc{};
    // Through /proc any user can link the file; without /proc, only with the
    // privilege that AT_EMPTY_PATH asks for.
    int Result =
        ::linkat(AT_FDCWD, ProcPath(Fd(Temp.File), Proc), Fd(At.Directory), Temp.Name.CStr(), AT_SYMLINK_FOLLOW);
    if (Result != 0 && errno == ENOENT) {
      Result = ::linkat(Fd(Temp.File), "", Fd(At.Directory), Temp.Name.CStr(), AT_EMPTY_PATH);
    }
    if (Result == 0) {
      Temp.Named = true;
      return {};
    }
    if (errno != EEXIST) {
      const bool Unable = errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP || errno == EINVAL;
      return Failed(Unable ? EOPNOTSUPP : errno, ReplaceStep::CreatingTemporary);
    }
  }
  return Failed(EEXIST, ReplaceStep::CreatingTemporary);
}

/// Writes, syncs and names the temporary file and renames it over the
/// target; on any failure the temporary file is gone and the target keeps
/// its bytes. EOPNOTSUPP at CreatingTemporary means the anonymous form is
/// refused and nothing was done.
ReplaceOutcome WriteAndRename(const Target& At, std::span<const std::uint8_t> Bytes, bool Anonymous,
                              const DeadlySignalsHeld& Signals) {
  Temporary Temp;
  if (const ReplaceOutcome Created = CreateTemporary(At, Anonymous, Temp); Created.Error != 0) return Created;
  const auto Fail = [&](ReplaceOutcome Failure) {
    Discard(At, Temp);
    return Failure;
  };
  if (const ReplaceOutcome Owned = CopyOwnership(At, Temp); Owned.Error != 0) return Fail(Owned);
  if (const int Error = WriteBytes(Temp.File.Get(), Bytes.data(), Bytes.size()); Error != 0) {
    return Fail(Failed(Error, ReplaceStep::Writing));
  }
  if (::fsync(Fd(Temp.File)) != 0) return Fail(Failed(errno, ReplaceStep::Syncing));
  if (Anonymous) {
    if (const ReplaceOutcome Linked = LinkIn(At, Temp); Linked.Error != 0) return Fail(Linked);
  }
  if (const int Error = Temp.File.Close(); Error != 0) return Fail(Failed(Error, ReplaceStep::Closing));
  // A signal that came meanwhile ends the process once it is let through;
  // the temporary file goes first, and the target keeps its old bytes.
  if (Signals.Arrived()) return Fail(Failed(EINTR, ReplaceStep::Refusing));
  if (::renameat(Fd(At.Directory), Temp.Name.CStr(), Fd(At.Directory), At.Name.CStr()) != 0) {
    return Fail(Failed(errno, ReplaceStep::Renaming));
  }
  return {0, ReplaceStep::Renaming, true};
}

/// Syncs the directory that holds the target, so that the rename survives a
/// crash. Returns 0 or the error number of the call that failed.
int SyncDirectory(const Target& At) {
  SystemFile Handle(::openat(Fd(At.Directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Handle.IsOpen()) return errno;
  if (::fsync(Fd(Handle)) != 0) return errno;
  return Handle.Close();
}

}  // namespace

ReplaceOutcome ReplaceFileSafely(const char* Path, std::span<const std::uint8_t> Bytes, const FileIdentity* Keep) {
  bool Seen = false;
  struct stat Kernel {};
  if (const ReplaceOutcome Looked = LookAsTheKernel(Path, Seen, Kernel); Looked.Error != 0) return Looked;
  Target At;
  if (const ReplaceOutcome Found = FindTarget(Path, At); Found.Error != 0) return Found;
  // The name, followed by hand, must lead where the kernel's own lookup
  // leads: a /proc link to a deleted file or into another mount namespace
  // has a text that names some other file, or none.
  if (Seen && (!At.Exists || At.Status.st_dev != Kernel.st_dev || At.Status.st_ino != Kernel.st_ino)) {
    return Failed(EINVAL, ReplaceStep::Refusing);
  }
  if (At.Exists && Keep != nullptr &&
      FileIdentity{static_cast<std::uint64_t>(At.Status.st_dev), static_cast<std::uint64_t>(At.Status.st_ino)} ==
          *Keep) {
    return Failed(EINVAL, ReplaceStep::Refusing);
  }
  ReplaceOutcome Outcome;
  {
    const DeadlySignalsHeld Signals;
    if (Signals.Failure() != 0) return Failed(Signals.Failure(), ReplaceStep::CreatingTemporary);
    Outcome = WriteAndRename(At, Bytes, true, Signals);
    if (Outcome.Error == EOPNOTSUPP && Outcome.Step == ReplaceStep::CreatingTemporary) {
      Outcome = WriteAndRename(At, Bytes, false, Signals);
    }
  }
  if (!Outcome.Replaced) return Outcome;
  // The new bytes are in place; a failure now is reported, but they stand.
  if (const int Error = SyncDirectory(At); Error != 0) return {Error, ReplaceStep::SyncingDirectory, true};
  if (const int Error = At.Directory.Close(); Error != 0) return {Error, ReplaceStep::SyncingDirectory, true};
  return Outcome;
}
