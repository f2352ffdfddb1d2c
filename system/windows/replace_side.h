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

/// While it lives, a console event that would end the process (Ctrl-C,
/// Ctrl-Break, the console window closing, logoff or shutdown) waits; when
/// it ends, such an event ends the process, as the system's own handler
/// would.
class TerminationsHeld {
 public:
  TerminationsHeld();
  ~TerminationsHeld();
  TerminationsHeld(const TerminationsHeld&) = delete;
  TerminationsHeld& operator=(const TerminationsHeld&) = delete;

  /// 0, or the error number of installing the handler.
  [[nodiscard]] int Failure() const { return Error; }
  /// True when an event came that ends the process once let through.
  [[nodiscard]] bool Arrived() const;

 private:
  bool Held = false;
  int Error = 0;
};

}  // namespace WindowsSide

using WindowsSide::ReplaceTarget;
using WindowsSide::ReplaceTemporary;
using WindowsSide::TerminationsHeld;

/// The error numbers of a refusal of the file to keep and of a held
/// termination that stopped the replacement: ERROR_INVALID_PARAMETER and
/// ERROR_OPERATION_ABORTED.
inline constexpr int KeptFileError = 87;
inline constexpr int InterruptedError = 995;

#endif  // TARQUEL_SYSTEM_WINDOWS_REPLACE_SIDE_H
