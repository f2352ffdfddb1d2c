// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_WINDOWS_REPLACE_SIDE_H
#define TARQUEL_SYSTEM_WINDOWS_REPLACE_SIDE_H

// The Windows side's types for the replacement flow (see
// system/replace_side.h).

#include <cstdint>

#include "system/file.h"
#include "system/windows/wide.h"

// The side's own namespace keeps its types apart from the other side's.
namespace WindowsSide {

/// The file that is replaced, in the \\?\ form, and what stands there now.
struct ReplaceTarget {
  WideName Name;
  bool Exists = false;
  FileIdentity Identity{};
  std::uint32_t Attributes = 0;  // the old file's FILE_ATTRIBUTE_ bits
};

/// The temporary file while it is written; it has a name beside the target,
/// in the \\?\ form, from the start.
struct ReplaceTemporary {
  SystemFile File;
  WideName Name;
};

/// What TerminationsHeld keeps on this side. What it holds back is a
/// console event that would end the process (Ctrl-C, Ctrl-Break, the console
/// window closing, logoff or shutdown); when the holder ends, such an event
/// ends the process, as the system's own handler would.
struct HeldTerminations {
  bool Held = false;
};

}  // namespace WindowsSide

using WindowsSide::HeldTerminations;
using WindowsSide::ReplaceTarget;
using WindowsSide::ReplaceTemporary;

/// The error numbers of a refusal of the file to keep, of a held
/// termination that stopped the replacement and of a file another program
/// changed since it was read: ERROR_INVALID_PARAMETER,
/// ERROR_OPERATION_ABORTED and ERROR_FILE_INVALID.
inline constexpr int KeptFileError = 87;
inline constexpr int InterruptedError = 995;
inline constexpr int ChangedFileError = 1006;

#endif  // TARQUEL_SYSTEM_WINDOWS_REPLACE_SIDE_H
