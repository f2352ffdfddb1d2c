// SPDX-License-Identifier: MIT
// Following the given name to the file that is replaced, one component
// at a time, as the kernel follows it.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "system/posix/kernel.h"
#include "system/replace_side.h"

namespace {

// How many symbolic links are followed before the name counts as a loop (the
// kernel's own limit), and how often the name is looked up again when a
// rename by another run lands between the kernel's lookup and the walk.
constexpr int MaxLinkHops = 40;
constexpr int MaxLookups = 8;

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

/// Whether a link met while following the name may be followed: only when
/// its owner is the user who follows it or root, whatever the directory, so
/// that nobody can plant a link that redirects another user's write. In a
/// sticky directory that others may write, the kernel's rule for protected
/// links holds as well, whatever the sysctl says: the link's owner must be
/// the user who follows it or the directory's owner. A link with more than
/// one name says by its owner nothing of who gave it this name: anyone who
/// may write the directory could have (where fs.protected_hardlinks is 0,
/// from a link of anyone's). It is followed only when it is the runner's
/// own, in a directory of the runner's that nobody else may write.
int MayFollow(const SystemFile& Directory, const struct stat& Link) {
  const uid_t Runner = kernel::geteuid();
  if (Link.st_uid != Runner && Link.st_uid != 0) return EACCES;
  struct stat Holder {};
  if (::fstat(Fd(Directory), &Holder) != 0) return errno;
  if (Link.st_nlink > 1 &&
      (Link.st_uid != Runner || Holder.st_uid != Runner || (Holder.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
    return EACCES;
  }
  const bool Shared = (Holder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  if (!Shared || Link.st_uid == Runner || Link.st_uid == Holder.st_uid) return 0;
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

/// Puts the text of the link Name in Directory in front of what is left of
/// the name, when the link may be followed, and moves Directory to the root
/// for an absolute link; a relative one goes on from the directory that
/// holds the link.
ReplaceOutcome EnterLink(SystemFile& Directory, const ComponentName& Name, const struct stat& Link) {
  if (const int Refused = MayFollow(Directory, Link); Refused != 0) return Failed(Refused, ReplaceStep::Checking);
  const ssize_t Size = kernel::readlinkat(Fd(Directory), Name.CStr(), LinkText.data(), LinkText.size());
  if (Size < 0) return Failed(errno, ReplaceStep::Checking);
  if (static_cast<std::size_t>(Size) == LinkText.size()) return Failed(ENAMETOOLONG, ReplaceStep::Checking);
  const std::string_view Text(LinkText.data(), static_cast<std::size_t>(Size));
  if (Text.empty()) return Failed(ENOENT, ReplaceStep::Checking);
  if (!Unfollowed.Push(Text)) return Failed(ENAMETOOLONG, ReplaceStep::Checking);
  if (Text.starts_with('/')) {
    Directory = SystemFile(::openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!Directory.IsOpen()) return Failed(errno, ReplaceStep::Checking);
  }
  return {};
}

/// Follows Path one component at a time through directory descriptors, as
/// the kernel does, so that no whole path is ever built and no directory on
/// the way can be swapped afterwards.
ReplaceOutcome FindTarget(const char* Path, ReplaceTarget& Found) {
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
      if (const ReplaceOutcome Entered = EnterLink(Directory, Name, Status); Entered.Error != 0) return Entered;
      Found.ThroughLink = true;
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

}  // namespace

ReplaceOutcome FollowName(const char* Path, ReplaceTarget& At) {
  for (int Lookup = 1;; ++Lookup) {
    bool Seen = false;
    struct stat Kernel {};
    if (const ReplaceOutcome Looked = LookAsTheKernel(Path, Seen, Kernel); Looked.Error != 0) return Looked;
    At = ReplaceTarget{};
    if (const ReplaceOutcome Found = FindTarget(Path, At); Found.Error != 0) return Found;
    // The name, followed by hand, must lead where the kernel's own lookup
    // leads: a /proc link to a deleted file or into another mount namespace
    // has a text that names some other file, or none. Another run's rename
    // between the two lookups gives a mismatch that the next lookup clears.
    if (!Seen || (At.Exists && At.Status.st_dev == Kernel.st_dev && At.Status.st_ino == Kernel.st_ino)) break;
    if (Lookup == MaxLookups) return Failed(EINVAL, ReplaceStep::Refusing);
  }
  At.Identity = {static_cast<std::uint64_t>(At.Status.st_dev), static_cast<std::uint64_t>(At.Status.st_ino)};
  return {};
}
