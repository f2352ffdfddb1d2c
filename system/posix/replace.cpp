// SPDX-License-Identifier: MIT
// The POSIX side's primitives of the replacement flow, and their helpers.
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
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

/// The time Time in nanoseconds, as a FileStamp holds it.
std::int64_t Nanoseconds(const struct timespec& Time) {
  constexpr std::int64_t Billion = 1000000000;
  return static_cast<std::int64_t>(Time.tv_sec) * Billion + Time.tv_nsec;
}

/// Whether Facts describe the file that Read stamped, unchanged: the same
/// regular file, of the same size and time of last write, and, WithChange,
/// of the same status change time (which the swap itself sets).
bool AsStamped(const struct stat& Facts, const FileStamp& Read, bool WithChange) {
  const FileIdentity Identity{static_cast<std::uint64_t>(Facts.st_dev), static_cast<std::uint64_t>(Facts.st_ino)};
  return Read.Exists && S_ISREG(Facts.st_mode) && Identity == Read.Identity &&
         static_cast<std::uint64_t>(Facts.st_size) == Read.Size && Nanoseconds(Facts.st_mtim) == Read.Modified &&
         (!WithChange || Nanoseconds(Facts.st_ctim) == Read.Changed);
}

/// Whether the file Name in At's directory is the file Expected read,
/// unchanged, its bytes compared too (a write within one tick of the clock
/// keeps the times). Nothing there is no failure: Same is false.
int IsAsRead(const ReplaceTarget& At, const char* Name, const ReplaceExpectation& Expected, bool WithChange,
             bool& Same) {
  Same = false;
  struct stat Facts {};
  if (::fstatat(Fd(At.Directory), Name, &Facts, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (!AsStamped(Facts, Expected.Read, WithChange)) return 0;
  const SystemFile File(::openat(Fd(At.Directory), Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!File.IsOpen()) return errno;
  if (::fstat(Fd(File), &Facts) != 0) return errno;
  if (!AsStamped(Facts, Expected.Read, WithChange)) return 0;
  return HoldsBytes(File.Get(), Expected.Bytes, Same);
}

/// True when the file system or the kernel offers no swap of two names, or
/// no rename that refuses to replace.
bool CannotSwap(int Error) { return Error == EINVAL || Error == ENOSYS || Error == EOPNOTSUPP; }

ReplaceOutcome ChangedMeanwhile() { return {ChangedFileError, ReplaceStep::Renaming, false, true}; }

/// Puts the temporary file in the place of the file Expected read, only
/// where that file stands there unchanged. Where the name held no file, the
/// rename refuses to replace one that came meanwhile. Where it held one, the
/// two are swapped in one step and the file that came out is compared with
/// the one read; if it is another, or changed, they are swapped back. Where
/// the file system cannot swap, the comparison just before the rename is
/// the last.
ReplaceOutcome PublishOverRead(ReplaceTarget& At, ReplaceTemporary& Temp, const ReplaceExpectation& Expected) {
  const int Directory = Fd(At.Directory);
  const char* Name = At.Name.CStr();
  bool Same = false;
  if (!Expected.Read.Exists) {
    if (::renameat2(Directory, Temp.Name.CStr(), Directory, Name, RENAME_NOREPLACE) == 0)
      return {0, ReplaceStep::Renaming, true};
    if (errno == EEXIST) return ChangedMeanwhile();
    if (!CannotSwap(errno)) return Failed(errno, ReplaceStep::Renaming);
    struct stat Facts {};
    if (::fstatat(Directory, Name, &Facts, AT_SYMLINK_NOFOLLOW) == 0) return ChangedMeanwhile();
    if (errno != ENOENT) return Failed(errno, ReplaceStep::Renaming);
  } else {
    if (const int Error = IsAsRead(At, Name, Expected, true, Same); Error != 0)
      return Failed(Error, ReplaceStep::Renaming);
    if (!Same) return ChangedMeanwhile();
    struct stat Ours {};
    if (::fstatat(Directory, Temp.Name.CStr(), &Ours, AT_SYMLINK_NOFOLLOW) != 0) {
      return Failed(errno, ReplaceStep::Renaming);
    }
    if (::renameat2(Directory, Temp.Name.CStr(), Directory, Name, RENAME_EXCHANGE) == 0) {
      const int Error = IsAsRead(At, Temp.Name.CStr(), Expected, false, Same);
      if (Error != 0 || !Same) {
        // Another rename over the name since the swap put a newer file
        // there: it stays, and so does the one it replaced, under the
        // temporary name, which is neither kept nor removed.
        struct stat There {};
        if (::fstatat(Directory, Name, &There, AT_SYMLINK_NOFOLLOW) != 0 || There.st_dev != Ours.st_dev ||
            There.st_ino != Ours.st_ino) {
          Temp.Named = false;
          return ChangedMeanwhile();
        }
        // The other's file goes back to its name, and the new one to the
        // temporary name.
        if (::renameat2(Directory, Temp.Name.CStr(), Directory, Name, RENAME_EXCHANGE) != 0) {
          return {errno, ReplaceStep::Renaming, true};
        }
        return Error != 0 ? Failed(Error, ReplaceStep::Renaming) : ChangedMeanwhile();
      }
      // The temporary name now holds the file that was read.
      if (kernel::unlinkat(Directory, Temp.Name.CStr(), 0) != 0) return {errno, ReplaceStep::Renaming, true};
      Temp.Named = false;
      return {0, ReplaceStep::Renaming, true};
    }
    if (errno == ENOENT) return ChangedMeanwhile();
    if (!CannotSwap(errno)) return Failed(errno, ReplaceStep::Renaming);
  }
  if (kernel::renameat(Directory, Temp.Name.CStr(), Directory, Name) != 0) return Failed(errno, ReplaceStep::Renaming);
  return {0, ReplaceStep::Renaming, true};
}

/// What is put after the target's name to keep the new bytes beside it.
constexpr std::string_view KeptSuffix = ".tarquel-new";

/// Gives the temporary file the first free name of TARGET.tarquel-new,
/// TARGET.tarquel-new.1 to .99, into Kept; false when none fits or is free.
bool NameKeptFile(const ReplaceTarget& At, const ReplaceTemporary& Temp, ComponentName& Kept) {
  for (int Number = 0; Number < 100; ++Number) {
    std::array<char, NAME_MAX + 8> Text{};
    const std::string_view Target = At.Name.CStr();
    char* End = std::copy(KeptSuffix.begin(), KeptSuffix.end(), std::copy(Target.begin(), Target.end(), Text.begin()));
    if (Number != 0) {
      *End++ = '.';
      End = std::to_chars(End, Text.data() + Text.size(), Number).ptr;
    }
    if (!Kept.Set({Text.data(), static_cast<std::size_t>(End - Text.data())})) return false;
    // A link, unlike a rename, never takes a name that is there.
    if (kernel::linkat(Fd(At.Directory), Temp.Name.CStr(), Fd(At.Directory), Kept.CStr(), 0) == 0) {
      (void)kernel::unlinkat(Fd(At.Directory), Temp.Name.CStr(), 0);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

/// Puts Text at Used in Room; false when it does not fit.
bool PutPath(std::span<char> Room, std::size_t& Used, std::string_view Text) {
  if (Text.size() > Room.size() - Used) return false;
  Used += Text.copy(Room.data() + Used, Text.size());
  return true;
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

// Owner, group and permission bits (with the set-id and sticky bits) first (the umask may have narrowed the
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
  // The set-user-id, set-group-id and sticky bits too: the owner (or root)
  // could set them himself, and the owner is kept. The kernel drops the
  // set-group-id bit where it would from the owner's own chmod.
  const mode_t Wanted = At.Status.st_mode & 07777;
  if ((Status.st_mode & 07777) != Wanted && kernel::fchmod(Fd(Temp.File), Wanted) != 0) {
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
// A write by a process that may not keep them (one without CAP_FSETID)
// clears the set-user-id and set-group-id bits that CopyOldFileOnto gave:
// they are given again once the bytes are in.
int RestoreSetIdBits(const ReplaceTarget& At, const ReplaceTemporary& Temp) {
  const mode_t Wanted = At.Status.st_mode & 07777;
  if (!At.Exists || (Wanted & (S_ISUID | S_ISGID)) == 0) return 0;
  struct stat Status {};
  if (::fstat(Fd(Temp.File), &Status) != 0) return errno;
  if ((Status.st_mode & 07777) != Wanted && kernel::fchmod(Fd(Temp.File), Wanted) != 0) return errno;
  return 0;
}

ReplaceOutcome SyncTemporary(ReplaceTarget& At, ReplaceTemporary& Temp) {
  if (const int Error = RestoreSetIdBits(At, Temp); Error != 0) return Failed(Error, ReplaceStep::Permissions);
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
ReplaceOutcome Publish(ReplaceTarget& At, ReplaceTemporary& Temp, const ReplaceExpectation* Expected) {
  if (Expected != nullptr) {
    if (const ReplaceOutcome Landed = PublishOverRead(At, Temp, *Expected); !Landed.Replaced || Landed.Error != 0) {
      return Landed;
    }
  } else if (kernel::renameat(Fd(At.Directory), Temp.Name.CStr(), Fd(At.Directory), At.Name.CStr()) != 0) {
    return Failed(errno, ReplaceStep::Renaming);
  }
  if (const int Error = SyncDirectory(At, Temp); Error != 0) return {Error, ReplaceStep::SyncingDirectory, true};
  return {0, ReplaceStep::Renaming, true};
}

// The kept file's path: the folder as the caller named it, or, past a
// symbolic link, as /proc names the directory.
void KeepTemporary(const char* Path, const ReplaceTarget& At, ReplaceTemporary& Temp, ReplaceExpectation& Expected) {
  if (Temp.File.IsOpen()) (void)Temp.File.Close();
  if (Temp.KeptForSync.IsOpen()) (void)Temp.KeptForSync.Close();
  // No name: the new file is gone, replaced by another's.
  if (!Temp.Named) return;
  ComponentName Kept;
  const char* Name = NameKeptFile(At, Temp, Kept) ? Kept.CStr() : Temp.Name.CStr();
  Temp.Named = false;
  if (At.Readable) {
    // Durable, as the new file itself is.
    SystemFile Handle(::openat(Fd(At.Directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Handle.IsOpen() && kernel::fsync(Fd(Handle)) == 0) (void)Handle.Close();
  }
  std::size_t Used = 0;
  bool Fits = true;
  if (At.ThroughLink) {
    std::array<char, PATH_MAX> Folder{};
    const ssize_t Size = kernel::readlinkat(AT_FDCWD, ProcPath(Fd(At.Directory)).CStr(), Folder.data(), Folder.size());
    Fits = Size > 0 && static_cast<std::size_t>(Size) < Folder.size() &&
           PutPath(Expected.KeptPath, Used, {Folder.data(), static_cast<std::size_t>(Size)}) &&
           (Folder[0] == '/' && Size == 1 ? true : PutPath(Expected.KeptPath, Used, "/"));
  } else {
    const std::string_view Given(Path);
    const std::size_t Slash = Given.rfind('/');
    if (Slash != std::string_view::npos) Fits = PutPath(Expected.KeptPath, Used, Given.substr(0, Slash + 1));
  }
  Fits = Fits && PutPath(Expected.KeptPath, Used, Name);
  Expected.KeptSize = Fits ? Used : 0;
}

void DiscardTemporary(const ReplaceTarget& At, ReplaceTemporary& Temp) {
  if (Temp.File.IsOpen()) (void)Temp.File.Close();
  if (Temp.KeptForSync.IsOpen()) (void)Temp.KeptForSync.Close();
  if (Temp.Named) (void)kernel::unlinkat(Fd(At.Directory), Temp.Name.CStr(), 0);
  Temp.Named = false;
}
