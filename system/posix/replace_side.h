// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_POSIX_REPLACE_SIDE_H
#define TARQUEL_SYSTEM_POSIX_REPLACE_SIDE_H

// The POSIX side's types for the replacement flow (see system/replace_side.h),
// and what its files share.

#include <limits.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "system/file.h"
#include "system/posix/kernel.h"
#include "system/replace.h"

// The side's own namespace keeps its types apart from the other side's.
namespace PosixSide {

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

/// Where the followed name ends: the directory that holds the target (a
/// path handle), the target's name in it, and what stands there now.
struct ReplaceTarget {
  SystemFile Directory;
  ComponentName Name;
  bool Exists = false;
  FileIdentity Identity{};
  struct stat Status {};
  /// The directory can be opened for reading, to be synced after the swap;
  /// where it cannot, its file system is synced.
  bool Readable = true;
  /// The temporary file is made with no name (O_TMPFILE) and linked in just
  /// before the swap; false once the system showed that it cannot be.
  bool Unnamed = true;
  /// A symbolic link was followed on the way, so that the directory is not
  /// the one the name's own text leads to.
  bool ThroughLink = false;
};

/// The temporary file while it is written: open, and named in the target's
/// directory once Named is set.
struct ReplaceTemporary {
  SystemFile File;
  ComponentName Name;
  bool Named = false;
  /// A second handle on the file, kept through the swap to sync the file
  /// system when the directory cannot be opened for syncing.
  SystemFile KeptForSync;
};

/// What TerminationsHeld keeps on this side. It holds back every signal
/// whose action would end the process: all but those that do nothing or
/// stop the process by default. The fault signals are held too: one sent
/// from outside then waits like the others, and a real fault still ends the
/// process at once, as the kernel lets no fault wait. A signal the process
/// ignores is discarded when let through, and one held back already before
/// is not let through, so neither counts as arrived.
struct HeldTerminations {
  kernel::SignalSet Held;
  kernel::SignalSet Previous;
};

}  // namespace PosixSide

using PosixSide::ComponentName;
using PosixSide::HeldTerminations;
using PosixSide::ReplaceTarget;
using PosixSide::ReplaceTemporary;

/// The error numbers of a refusal of the file to keep, of a held
/// termination that stopped the replacement, and of a file that another
/// program changed since it was read.
inline constexpr int KeptFileError = EINVAL;
inline constexpr int InterruptedError = EINTR;
inline constexpr int ChangedFileError = ESTALE;

/// Follows Path, as the kernel would, to the file that is replaced (or to
/// the place of a new one) and settles At's directory, name and status;
/// refuses what is no regular file (system/posix/follow.cpp).
[[nodiscard]] ReplaceOutcome FollowName(const char* Path, ReplaceTarget& At);

#endif  // TARQUEL_SYSTEM_POSIX_REPLACE_SIDE_H
