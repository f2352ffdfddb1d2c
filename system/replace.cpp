// SPDX-License-Identifier: MIT
// The replacement flow, the same on every side of the layer; each side
// supplies the primitives of system/replace_side.h.
#include "system/replace.h"

#include <array>

#include "system/replace_side.h"

namespace {

// How many random temporary names are tried before the directory counts as
// full of them.
constexpr int MaxTemporaryTries = 16;

ReplaceOutcome Failed(int Error, ReplaceStep Step) { return {Error, Step, false}; }

TemporaryBitsSource BitsSource;

int NextTemporaryBits(TemporaryBits& Bits) {
  return BitsSource.Next != nullptr ? BitsSource.Next(BitsSource.Context, Bits) : SystemRandomBits(Bits);
}

/// Calls Make with new random temporary names (see TemporaryNameOf) until
/// it finds one free. Returns what Make returned last, or NameTakenError()
/// when every name tried was taken.
template <typename MakeFile>
int WithFreeName(MakeFile Make) {
  for (int Try = 0; Try < MaxTemporaryTries; ++Try) {
    TemporaryBits Bits{};
    if (const int Error = NextTemporaryBits(Bits); Error != 0) return Error;
    const std::array<char, TemporaryNameLength> Name = TemporaryNameOf<char>(Bits);
    const int Error = Make(std::string_view(Name.data(), Name.size()));
    if (!IsNameTaken(Error)) return Error;
  }
  return NameTakenError();
}

/// Creates, fills, syncs and names the temporary file and swaps it in; on
/// any failure the temporary file is gone and the target keeps its bytes.
/// NoAnonymousFiles at CreatingTemporary means the anonymous form is not to
/// be had and nothing was done.
ReplaceOutcome WriteAndSwap(const ReplaceTarget& At, std::span<const std::uint8_t> Bytes, bool Anonymous,
                            const TerminationsHeld& Held, ReplaceTemporary& Temp) {
  const int Created = Anonymous
                          ? OpenAnonymousTemporary(At, Temp)
                          : WithFreeName([&](std::string_view Name) { return CreateNamedTemporary(At, Temp, Name); });
  if (Created != 0) return Failed(Created, ReplaceStep::CreatingTemporary);
  const auto Fail = [&](ReplaceOutcome Failure) {
    DiscardTemporary(At, Temp);
    return Failure;
  };
  if (const ReplaceOutcome Copied = CopyOldFileOnto(At, Temp); Copied.Error != 0) return Fail(Copied);
  if (const int Error = WriteBytes(Temp.File.Get(), Bytes.data(), Bytes.size()); Error != 0) {
    return Fail(Failed(Error, ReplaceStep::Writing));
  }
  if (const int Error = SyncTemporary(At, Temp); Error != 0) return Fail(Failed(Error, ReplaceStep::Syncing));
  if (Anonymous) {
    const int Linked = WithFreeName([&](std::string_view Name) { return LinkTemporary(At, Temp, Name); });
    if (Linked != 0) return Fail(Failed(Linked, ReplaceStep::CreatingTemporary));
  }
  if (const int Error = Temp.File.Close(); Error != 0) return Fail(Failed(Error, ReplaceStep::Closing));
  // A termination that came meanwhile acts once it is let through; the
  // temporary file goes first, and the target keeps its old bytes. One that
  // comes after this check waits until the swap is durable.
  if (Held.Arrived()) return Fail(Failed(InterruptedError(), ReplaceStep::Refusing));
  if (const int Error = SwapIn(At, Temp); Error != 0) return Fail(Failed(Error, ReplaceStep::Renaming));
  return {0, ReplaceStep::Renaming, true};
}

}  // namespace

TemporaryBitsSource SetTemporaryBitsSource(TemporaryBitsSource Source) {
  const TemporaryBitsSource Before = BitsSource;
  BitsSource = Source;
  return Before;
}

ReplaceOutcome ReplaceFileSafely(const char* Path, std::span<const std::uint8_t> Bytes, const FileIdentity* Keep) {
  ReplaceTarget At;
  if (const ReplaceOutcome Found = FollowName(Path, At); Found.Error != 0) return Found;
  if (At.Exists && Keep != nullptr && At.Identity == *Keep) return Failed(InvalidNameError(), ReplaceStep::Refusing);
  if (const ReplaceOutcome Ready = PrepareDirectory(At); Ready.Error != 0) return Ready;
  // Held until the temporary file is gone or the swap is durable: once the
  // new bytes are in place the run is complete.
  const TerminationsHeld Held;
  if (Held.Failure() != 0) return Failed(Held.Failure(), ReplaceStep::CreatingTemporary);
  ReplaceTemporary Temp;
  ReplaceOutcome Outcome = WriteAndSwap(At, Bytes, true, Held, Temp);
  if (Outcome.Error == NoAnonymousFiles && Outcome.Step == ReplaceStep::CreatingTemporary) {
    Temp = ReplaceTemporary{};
    Outcome = WriteAndSwap(At, Bytes, false, Held, Temp);
  }
  if (!Outcome.Replaced) return Outcome;
  // The new bytes are in place; a failure now is reported, but they stand.
  if (const int Error = SyncDirectory(At, Temp); Error != 0) return {Error, ReplaceStep::SyncingDirectory, true};
  return Outcome;
}
