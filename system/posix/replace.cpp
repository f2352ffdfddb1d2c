// SPDX-License-Identifier: MIT
// The POSIX side's primitives of the replacement flow, and their helpers.
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "system/posix/kernel.h"
#include "system/replace_side.h"

namespace {

int Fd(const SystemFile& File) { return static_cast<int>(File.Get()); }

ReplaceOutcome Failed(int Error, ReplaceStep Step) { return {Error, Step, false}; }

/// Sets Name to Text; a temporary name always fits.
void SetName(ComponentName& Name, std::string_view Text) { (void)Name.Set(Text); }

/// "/proc/self/fd/N", then "/" and Name when Name is given, NUL-terminated.
struct ProcPath {
  std::array<char, 32 + NAME_MAX> Chars{};
  explicit ProcPath(int Descriptor, const char* Name = nullptr) {
    constexpr std::string_view Head = "/proc/self/fd/";
    std::memcpy(Chars.data(), Head.data(), Head.size());
    char* End = std::to_chars(Chars.data() + Head.size(), Chars.data() + 32, Descriptor).ptr;
    if (Name != nullptr) {
      *End++ = '/';
      const std::size_t Size = std::strlen(Name);
      std::memcpy(End, Name, Size);
      End += Size;
    }
    *End = '\0';
  }
  [[nodiscard]] const char* CStr() const { return Chars.data(); }
};

// The names of the old file's extended attributes and one value, each as
// large as the kernel allows. Only one replacement runs at a time.
std::array<char, 65536> AttributeNames;
std::array<char, 65536> AttributeValue;

constexpr std::string_view AccessListName = "system.posix_acl_access";
constexpr std::string_view UserPrefix = "user.";

/// Without an old file to copy them from, the permissions are 0666 less the
/// umask, as for any new file.
mode_t ModeOf(const ReplaceTarget& At) { return At.Exists ? (At.Status.st_mode & 0777) : 0666; }

/// The old file, to read its attributes: through /proc, by the directory's
/// handle and the name, which needs no permission on the file; where /proc
/// is missing, opened for reading.
struct OldFile {
  ProcPath Path;
  SystemFile Opened;
};

int OpenOld(const ReplaceTarget& At, OldFile& Old) {
  struct stat Status {};
  if (::fstatat(AT_FDCWD, Old.Path.CStr(), &Status, AT_SYMLINK_NOFOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  Old.Opened =
      SystemFile(::openat(Fd(At.Directory), At.Name.CStr(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  return Old.Opened.IsOpen() ? 0 : errno;
}

/// Reads the names of the old file's extended attributes into
/// AttributeNames; Size is 0 on a file system without them.
int ListOldAttributes(const OldFile& Old, std::size_t& Size) {
  const ssize_t Got = Old.Opened.IsOpen()
                          ? kernel::flistxattr(Fd(Old.Opened), AttributeNames.data(), AttributeNames.size())
                          : kernel::llistxattr(Old.Path.CStr(), AttributeNames.data(), AttributeNames.size());
  Size = Got > 0 ? static_cast<std::size_t>(Got) : 0;
  return Got >= 0 || errno == EOPNOTSUPP ? 0 : errno;
}

/// Copies the old file's attribute Name onto the temporary file.
int CopyAttribute(const OldFile& Old, const ReplaceTemporary& Temp, const char* Name) {
  const ssize_t Size = Old.Opened.IsOpen()
                           ? kernel::fgetxattr(Fd(Old.Opened), Name, AttributeValue.data(), AttributeValue.size())
                           : kernel::lgetxattr(Old.Path.CStr(), Name, AttributeValue.data(), AttributeValue.size());
  if (Size < 0) return errno;
  if (kernel::fsetxattr(Fd(Temp.File), Name, AttributeValue.data(), static_cast<std::size_t>(Size), 0) != 0)
    return errno;
  return 0;
}

/// Calls Use with each name of the NUL-separated list Names.
template <typename UseName>
void ForEachName(std::string_view Names, UseName Use) {
  for (std::size_t Start = 0; Start < Names.size();) {
    std::size_t End = Names.find('\0', Start);
    if (End == std::string_view::npos) End = Names.size();
    Use(Names.substr(Start, End - Start));
    Start = End + 1;
  }
}

/// Refuses, before anything is created, a directory where the replacement
/// could not be finished or undone, and readies the sync that follows the
/// swap.
ReplaceOutcome PrepareDirectory(ReplaceTarget& At) {
  // In an append-only directory nothing can be renamed over the target, and
  // a temporary file there could never be removed again. A kernel without
  // statx cannot tell, and the directory is taken as it comes.
  struct statx Facts {};
  if (kernel::statx(Fd(At.Directory), "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &Facts) != 0) {
    if (errno != ENOSYS) return Failed(errno, ReplaceStep::Checking);
  } else if ((Facts.stx_attributes_mask & Facts.stx_attributes & STATX_ATTR_APPEND) != 0) {
    return Failed(EPERM, ReplaceStep::CreatingTemporary);
  }
  // A directory the user may write and search but not read cannot be opened
  // to be synced; its file system is synced instead.
  SystemFile Probe(::openat(Fd(At.Directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Probe.IsOpen() && errno != EACCES) return Failed(errno, ReplaceStep::Checking);
  At.Readable = Probe.IsOpen();
  if (At.Readable) {
    if (const int Error = Probe.Close(); Error != 0) return Failed(Error, ReplaceStep::Checking);
  }
  return {};
}

/// Fills Bits from the kernel's random source.
int SystemRandomBits(TemporaryBits& Bits) {
  for (std::size_t Got = 0; Got < Bits.size();) {
    const ssize_t Size = kernel::getrandom(Bits.data() + Got, Bits.size() - Got, 0);
    if (Size < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    Got += static_cast<std::size_t>(Size);
  }
  return 0;
}

constexpr TemporaryNaming Naming{SystemRandomBits, [](int Error) { return Error == EEXIST; }, EEXIST};

/// Opens a temporary file with no name beside the target, or returns
/// AnotherWay where the file system offers none.
int OpenUnnamedTemporary(const ReplaceTarget& At, ReplaceTemporary& Temp) {
  Temp.File = SystemFile(::openat(Fd(At.Directory), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, ModeOf(At)));
  if (Temp.File.IsOpen()) return 0;
  return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? AnotherWay : errno;
}

/// Creates the temporary file, exclusively, as Name beside the target.
int CreateNamedTemporary(const ReplaceTarget& At, ReplaceTemporary& Temp, std::string_view Name) {
  SetName(Temp.Name, Name);
  Temp.File =
      SystemFile(::openat(Fd(At.Directory), Temp.Name.CStr(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ModeOf(At)));
  if (!Temp.File.IsOpen()) return errno;
  Temp.Named = true;
  return 0;
}

/// Gives the unnamed temporary file the name Name beside the target, or
/// returns AnotherWay when the system offers no way to.
int LinkTemporary(const ReplaceTarget& At, ReplaceTemporary& Temp, std::string_view Name) {
  SetName(Temp.Name, Name);
  // Through /proc any user can link the file; without /proc, only with the
  // privilege that AT_EMPTY_PATH asks for.
  const ProcPath Self(Fd(Temp.File));
  int Result = kernel::linkat(AT_FDCWD, Self.CStr(), Fd(At.Directory), Temp.Name.CStr(), AT_SYMLINK_FOLLOW);
  if (Result != 0 && errno == ENOENT) {
    Result = kernel::linkat(Fd(Temp.File), "", Fd(At.Directory), Temp.Name.CStr(), AT_EMPTY_PATH);
  }
  if (Result == 0) {
    Temp.Named = true;
    return 0;
  }
  const bool Unable = errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP || errno == EINVAL;
  return Unable ? AnotherWay : errno;
}

/// Makes the swap durable. Where the directory cannot be read, the sync of
/// its whole file system does.
int SyncDirectory(ReplaceTarget& At, ReplaceTemporary& Temp) {
  if (At.Readable) {
    SystemFile Handle(::openat(Fd(At.Directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!Handle.IsOpen()) return errno;
    if (kernel::fsync(Fd(Handle)) != 0) return errno;
    if (const int Error = Handle.Close(); Error != 0) return Error;
  } else {
    if (kernel::syncfs(Fd(Temp.KeptForSync)) != 0) return errno;
    if (const int Error = Temp.KeptForSync.Close(); Error != 0) return Error;
  }
  return At.Directory.Close();
}

}  // namespace

ReplaceOutcome FollowTarget(const char* Path, const FileIdentity* Keep, ReplaceTarget& At) {
  if (const ReplaceOutcome Found = FollowName(Path, At); Found.Error != 0) return Found;
  if (IsKept(At, Keep)) return Failed(KeptFileError, ReplaceStep::Refusing);
  return PrepareDirectory(At);
}

// Where the file system can (O_TMPFILE), the temporary file has no name at
// all until just before the swap, so that a run killed before then leaves
// nothing; elsewhere it is made with a name from the start.
int CreateTemporary(ReplaceTarget& At, ReplaceTemporary& Temp) {
  if (At.Unnamed) {
    if (const int Error = OpenUnnamedTemporary(At, Temp); Error != AnotherWay) return Error;
    At.Unnamed = false;
  }
  return WithFreeName(Naming, [&](std::string_view Name) { return CreateNamedTemporary(At, Temp, Name); });
}

// Owner, group and permission bits first (the umask may have narrowed the
// bits), only where they differ, so that a file system that fixes them
// itself is left alone; then the access list, which sets the group bits
// from its mask, and the user attributes. An access list the directory's
// default gave the new file goes when the old file had none. What cannot be
// kept stops the replacement: a file its reader can no longer open is
// lost.
ReplaceOutcome CopyOldFileOnto(const ReplaceTarget& At, const ReplaceTemporary& Temp) {
  if (!At.Exists) return {};
  OldFile Old{ProcPath(Fd(At.Directory), At.Name.CStr()), SystemFile()};
  std::size_t Listed = 0;
  if (const int Error = OpenOld(At, Old); Error != 0) return Failed(Error, ReplaceStep::Attributes);
  if (const int Error = ListOldAttributes(Old, Listed); Error != 0) return Failed(Error, ReplaceStep::Attributes);
  const std::string_view Names(AttributeNames.data(), Listed);
  bool HasAccessList = false;
  ForEachName(Names, [&](std::string_view Name) { HasAccessList = HasAccessList || Name == AccessListName; });
  struct stat Status {};
  if (::fstat(Fd(Temp.File), &Status) != 0) return Failed(errno, ReplaceStep::Permissions);
  const bool Chown = Status.st_uid != At.Status.st_uid || Status.st_gid != At.Status.st_gid;
  if (Chown && kernel::fchown(Fd(Temp.File), At.Status.st_uid, At.Status.st_gid) != 0) {
    return Failed(errno, ReplaceStep::Owner);
  }
  if (!HasAccessList && kernel::fremovexattr(Fd(Temp.File), AccessListName.data()) != 0 && errno != ENODATA &&
      errno != EOPNOTSUPP) {
    return Failed(errno, ReplaceStep::AccessList);
  }
  if (::fstat(Fd(Temp.File), &Status) != 0) return Failed(errno, ReplaceStep::Permissions);
  const mode_t Wanted = At.Status.st_mode & 0777;
  if ((Status.st_mode & 0777) != Wanted && kernel::fchmod(Fd(Temp.File), Wanted) != 0) {
    return Failed(errno, ReplaceStep::Permissions);
  }
  ReplaceOutcome Copied;
  ForEachName(Names, [&](std::string_view Name) {
    const bool AccessList = Name == AccessListName;
    if (Copied.Error != 0 || (!AccessList && !Name.starts_with(UserPrefix))) return;
    // Each name in the list ends in a NUL.
    if (const int Error = CopyAttribute(Old, Temp, Name.data()); Error != 0) {
      Copied = Failed(Error, AccessList ? ReplaceStep::AccessList : ReplaceStep::Attributes);
    }
  });
  return Copied;
}

// The unnamed file is linked in only now, so that a run killed before
// leaves nothing; where that proves impossible, it is dropped for one with a
// name from the start.
ReplaceOutcome SyncTemporary(ReplaceTarget& At, ReplaceTemporary& Temp) {
  if (kernel::fsync(Fd(Temp.File)) != 0) return Failed(errno, ReplaceStep::Syncing);
  if (!At.Readable) {
    Temp.KeptForSync = SystemFile(kernel::dup_cloexec(Fd(Temp.File)));
    if (!Temp.KeptForSync.IsOpen()) return Failed(errno, ReplaceStep::Syncing);
  }
  if (Temp.Named) return {};
  const int Linked = WithFreeName(Naming, [&](std::string_view Name) { return LinkTemporary(At, Temp, Name); });
  if (Linked == AnotherWay) At.Unnamed = false;
  return Linked != 0 ? Failed(Linked, ReplaceStep::CreatingTemporary) : ReplaceOutcome{};
}

// The rename, then the directory's sync, which makes it survive a crash.
ReplaceOutcome Publish(ReplaceTarget& At, ReplaceTemporary& Temp) {
  if (kernel::renameat(Fd(At.Directory), Temp.Name.CStr(), Fd(At.Directory), At.Name.CStr()) != 0) {
    return Failed(errno, ReplaceStep::Renaming);
  }
  if (const int Error = SyncDirectory(At, Temp); Error != 0) return {Error, ReplaceStep::SyncingDirectory, true};
  return {0, ReplaceStep::Renaming, true};
}

void DiscardTemporary(const ReplaceTarget& At, ReplaceTemporary& Temp) {
  if (Temp.File.IsOpen()) (void)Temp.File.Close();
  if (Temp.KeptForSync.IsOpen()) (void)Temp.KeptForSync.Close();
  if (Temp.Named) (void)kernel::unlinkat(Fd(At.Directory), Temp.Name.CStr(), 0);
  Temp.Named = false;
}
