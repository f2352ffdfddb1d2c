// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_REPLACE_H
#define TARQUEL_SYSTEM_REPLACE_H

#include <cstdint>
#include <span>

#include "system/edit_lock.h"
#include "system/file.h"

/// The step of a replacement that failed, so that the caller can say where,
/// in its own words for the file it replaces.
enum class ReplaceStep {
  Checking,           // following the name to the file that is replaced
  Refusing,           // the name stands for no regular file, or for Keep
  CreatingTemporary,  // creating the temporary file beside the target
  Owner,              // giving the temporary file the old file's owner
  Permissions,        // giving the temporary file the old file's permissions
  AccessList,         // giving the temporary file the old file's access list
  Attributes,         // giving the temporary file the old file's user attributes
  Writing,
  Syncing,
  Closing,
  Renaming,          // putting the temporary file in the target's place
  SyncingDirectory,  // after the rename: the new bytes stand
};

struct ReplaceOutcome {
  int Error = 0;  // 0 on success, else the error number of the failed step
  ReplaceStep Step = ReplaceStep::Checking;
  /// The new bytes stand at the target (true also when only the sync of the
  /// directory that follows failed).
  bool Replaced = false;
  /// Another program changed, replaced, created or removed the file since
  /// it was read (see ReplaceExpectation): its file is left in place, and
  /// the new bytes are kept or removed as the expectation asks.
  bool Changed = false;
};

/// The file as the caller read it before it worked out the new bytes, for a
/// replacement that may land only over that same file, unchanged: whatever
/// another program does to the file up to the moment the new bytes are
/// published is never written over.
/// Room enough for the path of a file kept beside the one replaced.
#if defined(TARQUEL_DOS)
inline constexpr std::size_t KeptPathRoom = 160;
#else
inline constexpr std::size_t KeptPathRoom = 4096;
#endif

struct ReplaceExpectation {
  FileStamp Read;                       // the name's stamp, taken before the read; Exists false: no file
  std::span<const std::uint8_t> Bytes;  // what the read found
  /// Room for the path of the file that keeps the new bytes when the file
  /// changed: a name beside it. Empty: the new bytes are removed then.
  std::span<char> KeptPath;
  std::size_t KeptSize = 0;  // set: how much of KeptPath the path takes (0: none kept)
};

/// Replaces the regular file named Path, or the file that symbolic links
/// there lead to, with Bytes, so that at every moment it holds either its old
/// bytes or all the new ones: the bytes go to a new temporary file in the
/// target's directory, which is synced and renamed over the target, and the
/// directory is synced. The new file keeps the old one's owner, permissions,
/// access list and user attributes. A name that stands for no regular file,
/// or for the file Keep identifies, is refused. On any failure before the
/// rename the temporary file is removed and the target keeps its bytes; a
/// signal or console event that would end the process meanwhile is held
/// until the file is gone, or, once the rename is done, until the directory
/// is synced.
[[nodiscard]] ReplaceOutcome ReplaceFileSafely(const char* Path, std::span<const std::uint8_t> Bytes,
                                               const FileIdentity* Keep);

/// The same flow for the new bytes of a file the caller read (Expected):
/// they land only over that file, unchanged; otherwise Changed is set, the
/// other's file stays, and the new bytes are kept beside it where Expected
/// has room for the kept file's path.
[[nodiscard]] ReplaceOutcome ReplaceFileSafely(const char* Path, std::span<const std::uint8_t> Bytes,
                                               ReplaceExpectation& Expected);

#endif  // TARQUEL_SYSTEM_REPLACE_H
