// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_REPLACE_SIDE_H
#define TARQUEL_SYSTEM_REPLACE_SIDE_H

// The seven primitives each side of the system layer supplies to the one
// replacement flow in system/replace.cpp, and the temporary names the flow
// offers the sides. The side's header defines ReplaceTarget (where the
// followed name ends, with what the side keeps of it), ReplaceTemporary (the
// temporary file, with its handle in File), HeldTerminations (what
// TerminationsHeld keeps) and the error numbers KeptFileError,
// InterruptedError and ChangedFileError. Internal to the
// layer. Every primitive returns 0 or the side's error number, or an outcome
// that names the step.

#include <array>
#include <string_view>

#include "system/replace.h"
#include "system/temporary_name.h"

#if defined(_WIN32)
#include "system/windows/replace_side.h"
#else
#include "system/posix/replace_side.h"
#endif

/// Holds back, while it lives, what would end the process (the signals on
/// POSIX, the console events on Windows; see the side's HeldTerminations);
/// when the holder ends, one that came meanwhile is let through and acts as
/// it would have.
class TerminationsHeld {
 public:
  TerminationsHeld();
  ~TerminationsHeld();
  TerminationsHeld(const TerminationsHeld&) = delete;
  TerminationsHeld& operator=(const TerminationsHeld&) = delete;

  /// 0, or the error number of holding them back.
  [[nodiscard]] int Failure() const { return Error; }

  /// True when one came that will end the process once let through.
  [[nodiscard]] bool Arrived() const;

 private:
  HeldTerminations State;
  int Error = 0;
};

/// What a primitive answers when the side finds, once the bytes are
/// written, that it cannot finish the temporary file the way it began it:
/// the side has noted that in the target, and the flow writes the bytes
/// once more; the second pass never answers it.
inline constexpr int AnotherWay = -1;

/// Follows Path to the file that is replaced (or to the place of a new one)
/// and settles At; refuses what may not be replaced, the file Keep
/// identifies among it (with KeptFileError), and a directory where the
/// replacement could not be finished or undone.
[[nodiscard]] ReplaceOutcome FollowTarget(const char* Path, const FileIdentity* Keep, ReplaceTarget& At);

/// True when At is the file Keep identifies, which FollowTarget refuses.
[[nodiscard]] inline bool IsKept(const ReplaceTarget& At, const FileIdentity* Keep) {
  return At.Exists && Keep != nullptr && At.Identity == *Keep;
}

/// Creates the temporary file beside the target, open for writing.
[[nodiscard]] int CreateTemporary(ReplaceTarget& At, ReplaceTemporary& Temp);

/// Gives the temporary file what the old file had that its readers rely on
/// (owner, permissions, access list, attributes), when there is an old file.
[[nodiscard]] ReplaceOutcome CopyOldFileOnto(const ReplaceTarget& At, const ReplaceTemporary& Temp);

/// Makes the temporary file's bytes durable and gives the file the name it
/// is published from, if it has none yet; the flow closes it after.
[[nodiscard]] ReplaceOutcome SyncTemporary(ReplaceTarget& At, ReplaceTemporary& Temp);

/// Puts the closed temporary file in the target's place, in one step, and
/// makes that durable: Replaced is true once the new bytes stand, also when
/// only making it durable failed. With Expected, only where the file that
/// stood there is the one that was read, unchanged; where it is not, that
/// file stays, the temporary file keeps its name, and Changed is set (with
/// the side's ChangedFileError).
[[nodiscard]] ReplaceOutcome Publish(ReplaceTarget& At, ReplaceTemporary& Temp, const ReplaceExpectation* Expected);

/// Gives the temporary file, left by a Publish that found the target
/// changed, a plain name beside the target (or leaves its own where none is
/// free), and puts its path, as it is reached from Path's folder, into
/// Expected.KeptPath.
void KeepTemporary(const char* Path, const ReplaceTarget& At, ReplaceTemporary& Temp, ReplaceExpectation& Expected);

/// Whether the open File, read from where it stands to its end, holds
/// exactly Bytes. Returns 0 or the error number of a failed read.
[[nodiscard]] int HoldsBytes(NativeHandle File, std::span<const std::uint8_t> Bytes, bool& Same);

/// Removes the temporary file: its name, if it has one, and its handle.
void DiscardTemporary(const ReplaceTarget& At, ReplaceTemporary& Temp);

/// What a side tells the temporary names by: its random source, the errors
/// that say a name is taken, and the error when every name tried was.
struct TemporaryNaming {
  int (*SystemRandomBits)(TemporaryBits& Bits);
  bool (*IsTaken)(int Error);
  int AllTaken;
};

/// Fills Bits for the next temporary name: from the source a test set (see
/// SetTemporaryBitsSource), else from the side's random source.
[[nodiscard]] int NextTemporaryBits(const TemporaryNaming& Naming, TemporaryBits& Bits);

/// Calls Make with new random temporary names (see TemporaryNameOf) until
/// it finds one free. Returns what Make returned last, or Naming.AllTaken
/// when every name tried was taken.
template <typename MakeFile>
[[nodiscard]] int WithFreeName(const TemporaryNaming& Naming, MakeFile Make) {
  int Drawing = 0;  // the error of drawing a name's bits, which ends the tries
  const int Error = RetryWhileTaken(
      MaxTemporaryTries,
      [&] {
        TemporaryBits Bits{};
        Drawing = NextTemporaryBits(Naming, Bits);
        if (Drawing != 0) return Drawing;
        const std::array<char, TemporaryNameLength> Name = TemporaryNameOf<char>(Bits);
        return Make(std::string_view(Name.data(), Name.size()));
      },
      [&](int Made) { return Drawing == 0 && Naming.IsTaken(Made); });
  return Drawing == 0 && Naming.IsTaken(Error) ? Naming.AllTaken : Error;
}

#endif  // TARQUEL_SYSTEM_REPLACE_SIDE_H
