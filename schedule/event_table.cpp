#include "schedule/event_table.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/fatal.h"
#include "schedule/file_descriptor.h"

namespace {

constexpr std::string_view ConvertingLine = "Converting to Kivo readable form.....";

constexpr std::string_view CheckingOperation = "checking schedule file";
constexpr std::string_view ReplacingOperation = "replacing schedule file";
constexpr std::string_view CreatingOperation = "creating temporary file for schedule file";
constexpr std::string_view PermissionsOperation = "setting permissions of schedule file";
constexpr std::string_view WritingOperation = "writing schedule file";
constexpr std::string_view SyncingOperation = "syncing schedule file";
constexpr std::string_view ClosingOperation = "closing schedule file";
constexpr std::string_view RenamingOperation = "renaming temporary file to schedule file";
constexpr std::string_view DirectoryOperation = "syncing directory of schedule file";

// How many symbolic links are followed before the name counts as a loop,
// and how many temporary names are tried before giving up.
constexpr int MaxLinkHops = 40;
constexpr int MaxTemporaryTries = 100;

/// A NUL-terminated path of at most PATH_MAX - 1 bytes, built in place.
struct PathBuffer {
  std::array<char, PATH_MAX> Chars{};
  std::size_t Size = 0;

  [[nodiscard]] std::string_view View() const { return {Chars.data(), Size}; }
  [[nodiscard]] const char* CStr() const { return Chars.data(); }

  /// Keeps the first Keep bytes and appends Tail; false when it would not fit.
  [[nodiscard]] bool Splice(std::size_t Keep, std::string_view Tail) {
    if (Keep + Tail.size() >= Chars.size()) return false;
    std::memmove(Chars.data() + Keep, Tail.data(), Tail.size());
    Size = Keep + Tail.size();
    Chars[Size] = '\0';
    return true;
  }

  /// The length of the directory part, up to and including the last "/".
  [[nodiscard]] std::size_t DirectoryLength() const {
    const std::size_t Slash = View().rfind('/');
    return Slash == std::string_view::npos ? 0 : Slash + 1;
  }
};

/// What stands at the end of the chain of symbolic links.
struct ScheduleTarget {
  PathBuffer Path;
  bool Exists = false;
  mode_t Mode = 0;
};

/// Follows symbolic links from ScheduleFile to the name that is replaced.
/// A dangling link leads to a target that does not exist yet.
ScheduleTarget FindScheduleTarget(const ShortText& ScheduleFile) {
  ScheduleTarget Target;
  if (!Target.Path.Splice(0, ScheduleFile.View())) RuntimeError(ENAMETOOLONG, CheckingOperation, ScheduleFile);
  for (int Hop = 0; Hop <= MaxLinkHops; ++Hop) {
    struct stat Status {};
    if (::lstat(Target.Path.CStr(), &Status) != 0) {
      if (errno != ENOENT) RuntimeError(errno, CheckingOperation, ScheduleFile);
      return Target;
    }
    if (!S_ISLNK(Status.st_mode)) {
      if (S_ISDIR(Status.st_mode)) RuntimeError(EISDIR, ReplacingOperation, ScheduleFile);
      // A device, pipe or socket is not a file that can hold a schedule.
      if (!S_ISREG(Status.st_mode)) RuntimeError(EINVAL, ReplacingOperation, ScheduleFile);
      Target.Exists = true;
      Target.Mode = Status.st_mode & 0777;
      return Target;
    }
    std::array<char, PATH_MAX> Link{};
    const ssize_t Size = ::readlink(Target.Path.CStr(), Link.data(), Link.size());
    if (Size < 0) RuntimeError(errno, CheckingOperation, ScheduleFile);
    const std::string_view LinkText(Link.data(), static_cast<std::size_t>(Size));
    // A relative link is read from the directory that holds the link.
    const std::size_t Keep = LinkText.starts_with('/') ? 0 : Target.Path.DirectoryLength();
    if (static_cast<std::size_t>(Size) == Link.size() || !Target.Path.Splice(Keep, LinkText)) {
      RuntimeError(ENAMETOOLONG, CheckingOperation, ScheduleFile);
    }
  }
  RuntimeError(ELOOP, CheckingOperation, ScheduleFile);
}

/// Writes Number in decimal into Out and returns the text.
std::string_view DecimalText(unsigned long Number, std::array<char, 24>& Out) {
  std::size_t Start = Out.size();
  do {
    Out[--Start] = static_cast<char>('0' + Number % 10);
    Number /= 10;
  } while (Number != 0);
  return {Out.data() + Start, Out.size() - Start};
}

/// Creates a new temporary file beside Target, exclusively, and names it in
/// Temporary. The name is short enough to fit wherever the schedule's own
/// name fits, starts with a dot and ends in ".tmp", so it is never taken for
/// a schedule; the process id and a counter keep it apart from the files
/// of other runs, and from any left by a run that was killed.
FileDescriptor CreateTemporaryFile(const ScheduleTarget& Target, const ShortText& ScheduleFile, PathBuffer& Temporary) {
  std::array<char, 24> Pid{};
  std::array<char, 24> Try{};
  const std::string_view PidText = DecimalText(static_cast<unsigned long>(::getpid()), Pid);
  const std::size_t Directory = Target.Path.DirectoryLength();
  // Without a schedule to copy them from, the permissions are 0666 less
  // the umask, as for any new file.
  const mode_t Mode = Target.Exists ? Target.Mode : 0666;
  for (int Count = 0; Count < MaxTemporaryTries; ++Count) {
    Temporary = PathBuffer{};
    const std::string_view TryText = DecimalText(static_cast<unsigned long>(Count), Try);
    if (!Temporary.Splice(0, Target.Path.View().substr(0, Directory)) ||
        !Temporary.Splice(Temporary.Size, ".tarquel-") || !Temporary.Splice(Temporary.Size, PidText) ||
        !Temporary.Splice(Temporary.Size, "-") || !Temporary.Splice(Temporary.Size, TryText) ||
        !Temporary.Splice(Temporary.Size, ".tmp")) {
      RuntimeError(ENAMETOOLONG, CreatingOperation, ScheduleFile);
    }
    FileDescriptor File(::open(Temporary.CStr(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode));
    if (File.IsOpen()) return File;
    if (errno != EEXIST) RuntimeError(errno, CreatingOperation, ScheduleFile);
  }
  RuntimeError(EEXIST, CreatingOperation, ScheduleFile);
}

/// Gives File the permission bits of the schedule it replaces, which the
/// umask may have narrowed. Only a file whose bits differ is changed, so a
/// file system that fixes the bits itself is left alone.
int CopyPermissions(int File, const ScheduleTarget& Target) {
  if (!Target.Exists) return 0;
  struct stat Status {};
  if (::fstat(File, &Status) != 0) return errno;
  if ((Status.st_mode & 0777) == Target.Mode) return 0;
  return ::fchmod(File, Target.Mode) == 0 ? 0 : errno;
}

/// Opens the directory that holds Target and syncs it, so that the rename
/// survives a crash. Returns 0 or the errno of the call that failed.
int SyncDirectory(const ScheduleTarget& Target) {
  PathBuffer Directory;
  const std::size_t Length = Target.Path.DirectoryLength();
  if (!Directory.Splice(0, Length == 0 ? std::string_view(".") : Target.Path.View().substr(0, Length))) {
    return ENAMETOOLONG;
  }
  FileDescriptor Handle(::open(Directory.CStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Handle.IsOpen()) return errno;
  if (::fsync(Handle.Get()) != 0) return errno;
  return Handle.Close();
}

constexpr std::array TerminationSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

/// Holds back SIGINT, SIGTERM, SIGHUP and SIGQUIT while it lives, so that
/// none of them can end the run while the temporary file exists. When it
/// ends, a signal that came meanwhile is let through and ends the process as
/// it would have; by then the temporary file is gone.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld() {
    sigemptyset(&Held);
    for (const int Signal : TerminationSignals) sigaddset(&Held, Signal);
    if (::sigprocmask(SIG_BLOCK, &Held, &Previous) != 0) RuntimeError(errno, ReplacingOperation);
  }
  ~TerminationSignalsHeld() { (void)::sigprocmask(SIG_SETMASK, &Previous, nullptr); }
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

  /// True when one of the signals came and will end the process once let
  /// through (one that was held back already before is not counted).
  [[nodiscard]] bool Arrived() const {
    sigset_t Pending;
    if (::sigpending(&Pending) != 0) return false;
    for (const int Signal : TerminationSignals) {
      if (sigismember(&Pending, Signal) == 1 && sigismember(&Previous, Signal) == 0) return true;
    }
    return false;
  }

 private:
  sigset_t Held{};
  sigset_t Previous{};
};

}  // namespace

void ClearEventTable(EventTable& Table) { Table.fill(EmptySlot); }

void EncodeEventSlot(const EventSlot& Slot, std::uint8_t* Bytes) {
  Bytes[0] = static_cast<std::uint8_t>(Slot.Minutes & 0xFFU);
  Bytes[1] = static_cast<std::uint8_t>(Slot.Minutes >> 8U);
  Bytes[2] = Slot.ErrorLevel;
  Bytes[3] = Slot.State;
}

EventSlot DecodeEventSlot(const std::uint8_t* Bytes) {
  return {static_cast<std::uint16_t>(Bytes[0] | Bytes[1] << 8U), Bytes[2], Bytes[3]};
}

ScheduleBytes EncodeEventTable(const EventTable& Table) {
  ScheduleBytes Bytes{};
  for (std::size_t Slot = 0; Slot < MaxEvents; ++Slot) EncodeEventSlot(Table[Slot], &Bytes[Slot * SlotSize]);
  return Bytes;
}

void WriteScheduleFile(int ConsoleFd, const ShortText& ScheduleFile, const EventTable& Table) {
  WriteConsoleLine(ConsoleFd, ConvertingLine);
  ReplaceScheduleFile(ScheduleFile, EncodeEventTable(Table));
}

void ReplaceScheduleFile(const ShortText& ScheduleFile, const ScheduleBytes& Bytes) {
  const ScheduleTarget Target = FindScheduleTarget(ScheduleFile);
  const TerminationSignalsHeld Signals;
  PathBuffer Temporary;
  FileDescriptor File = CreateTemporaryFile(Target, ScheduleFile, Temporary);

  // Every failure from here to the rename removes the temporary file, so the
  // old schedule keeps its bytes and nothing is left behind. A termination
  // signal counts as a failure: the file is removed, then the signal ends
  // the process as the guard lets it through.
  const auto Fail = [&](int ErrorNumber, std::string_view Operation) {
    if (File.IsOpen()) (void)File.Close();
    (void)::unlink(Temporary.CStr());
    RuntimeError(ErrorNumber, Operation, ScheduleFile);
  };
  if (const int Failure = CopyPermissions(File.Get(), Target); Failure != 0) Fail(Failure, PermissionsOperation);
  if (const int Failure = WriteBytes(File.Get(), Bytes.data(), Bytes.size()); Failure != 0) {
    Fail(Failure, WritingOperation);
  }
  if (::fsync(File.Get()) != 0) Fail(errno, SyncingOperation);
  if (const int Failure = File.Close(); Failure != 0) Fail(Failure, ClosingOperation);
  if (Signals.Arrived()) Fail(EINTR, ReplacingOperation);
  if (::rename(Temporary.CStr(), Target.Path.CStr()) != 0) Fail(errno, RenamingOperation);

  // The new schedule is in place; a failure now is reported, but the bytes
  // stand.
  if (const int Failure = SyncDirectory(Target); Failure != 0) RuntimeError(Failure, DirectoryOperation, ScheduleFile);
}
