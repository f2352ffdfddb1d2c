// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_REPLACE_SIDE_H
#define TARQUEL_SYSTEM_REPLACE_SIDE_H

// What each side of the system layer supplies to the one replacement flow in
// system/replace.cpp: the side's header defines ReplaceTarget (where the
// followed name ends), ReplaceTemporary (the temporary file) and
// TerminationsHeld (holds back what would end the process while it lives,
// with Failure() and Arrived()), and its sources the calls below. Internal to
// the layer. Every call returns 0 or the side's error number, or an outcome
// that names the step.

#include <string_view>

#include "system/replace.h"
#include "system/temporary_name.h"

#if defined(_WIN32)
#include "system/windows/replace_side.h"
#else
#include "system/posix/replace_side.h"
#endif

/// What OpenAnonymousTemporary and LinkTemporary return where the system
/// has no file without a name: the flow then makes a named one instead.
inline constexpr int NoAnonymousFiles = -1;

/// Follows Path to the file that is replaced (or to the place of a new one)
/// and settles At; refuses what may not be replaced.
[[nodiscard]] ReplaceOutcome FollowName(const char* Path, ReplaceTarget& At);

/// Refuses, before anything is created, a directory where the replacement
/// could not be finished or undone, and readies the sync that follows the
/// swap.
[[nodiscard]] ReplaceOutcome PrepareDirectory(ReplaceTarget& At);

/// Fills Bits from the system's random source.
[[nodiscard]] int SystemRandomBits(TemporaryBits& Bits);

/// Opens a temporary file with no name beside the target, or returns
/// NoAnonymousFiles.
[[nodiscard]] int OpenAnonymousTemporary(const ReplaceTarget& At, ReplaceTemporary& Temp);

/// Creates the temporary file, exclusively, as Name beside the target.
[[nodiscard]] int CreateNamedTemporary(const ReplaceTarget& At, ReplaceTemporary& Temp, std::string_view Name);

/// Gives the anonymous temporary file the name Name beside the target, or
/// returns NoAnonymousFiles when the system offers no way to.
[[nodiscard]] int LinkTemporary(const ReplaceTarget& At, ReplaceTemporary& Temp, std::string_view Name);

/// True when Error says that a temporary name is taken; NameTakenError is
/// that error.
[[nodiscard]] bool IsNameTaken(int Error);
[[nodiscard]] int NameTakenError();

/// The error numbers of a refusal (the name stands for Keep) and of a held
/// termination that stopped the replacement.
[[nodiscard]] int InvalidNameError();
[[nodiscard]] int InterruptedError();

/// Gives the temporary file what the old file had that its readers rely on
/// (owner, permissions, access list, attributes), when there is an old file.
[[nodiscard]] ReplaceOutcome CopyOldFileOnto(const ReplaceTarget& At, const ReplaceTemporary& Temp);

/// Makes the temporary file's bytes durable.
[[nodiscard]] int SyncTemporary(const ReplaceTarget& At, ReplaceTemporary& Temp);

/// Puts the closed temporary file in the target's place, in one step.
[[nodiscard]] int SwapIn(const ReplaceTarget& At, const ReplaceTemporary& Temp);

/// Removes the temporary file: its name, if it has one, and its handle.
void DiscardTemporary(const ReplaceTarget& At, ReplaceTemporary& Temp);

/// Makes the swap durable, once it is done.
[[nodiscard]] int SyncDirectory(ReplaceTarget& At, ReplaceTemporary& Temp);

#endif  // TARQUEL_SYSTEM_REPLACE_SIDE_H
