// SPDX-License-Identifier: MIT
// The replacement flow of the POSIX and Windows sides, over the primitives
// each supplies (system/replace_side.h); the DOS side has a flow of its own.
#include "system/replace.h"

#include "system/replace_side.h"

namespace {

ReplaceOutcome Failed(int Error, ReplaceStep Step) { return {Error, Step, false}; }

TemporaryBitsSource BitsSource;

/// Creates, fills, syncs and closes the temporary file and publishes it; on
/// any failure before the swap the temporary file is gone and the target
/// keeps its bytes.
ReplaceOutcome WriteAndPublish(ReplaceTarget& At, std::span<const std::uint8_t> Bytes, const TerminationsHeld& Held) {
  ReplaceTemporary Temp;
  if (const int Error = CreateTemporary(At, Temp); Error != 0) return Failed(Error, ReplaceStep::CreatingTemporary);
  const auto Fail = [&](ReplaceOutcome Failure) {
    DiscardTemporary(At, Temp);
    return Failure;
  };
  if (const ReplaceOutcome Copied = CopyOldFileOnto(At, Temp); Copied.Error != 0) return Fail(Copied);
  if (const int Error = WriteBytes(Temp.File.Get(), Bytes.data(), Bytes.size()); Error != 0) {
    return Fail(Failed(Error, ReplaceStep::Writing));
  }
  if (const ReplaceOutcome Synced = SyncTemporary(At, Temp); Synced.Error != 0) return Fail(Synced);
  if (const int Error = Temp.File.Close(); Error != 0) return Fail(Failed(Error, ReplaceStep::Closing));
  // A termination that came meanwhile acts once it is let through; the
  // temporary file goes first, and the target keeps its old bytes. One that
  // comes after this check waits until the swap is durable.
  if (Held.Arrived()) return Fail(Failed(InterruptedError, ReplaceStep::Refusing));
  const ReplaceOutcome Published = Publish(At, Temp);
  return Published.Replaced ? Published : Fail(Published);
}

}  // namespace

int NextTemporaryBits(const TemporaryNaming& Naming, TemporaryBits& Bits) {
  return BitsSource.Next != nullptr ? BitsSource.Next(BitsSource.Context, Bits) : Naming.SystemRandomBits(Bits);
}

TemporaryBitsSource SetTemporaryBitsSource(TemporaryBitsSource Source) {
  const TemporaryBitsSource Before = BitsSource;
  BitsSource = Source;
  return Before;
}

ReplaceOutcome ReplaceFileSafely(const char* Path, std::span<const std::uint8_t> Bytes, const FileIdentity* Keep) {
  ReplaceTarget At;
  if (const ReplaceOutcome Found = FollowTarget(Path, Keep, At); Found.Error != 0) return Found;
  // Held until the temporary file is gone or the swap is durable: once the
  // new bytes are in place the run is complete.
  const TerminationsHeld Held;
  if (Held.Failure() != 0) return Failed(Held.Failure(), ReplaceStep::CreatingTemporary);
  const ReplaceOutcome Outcome = WriteAndPublish(At, Bytes, Held);
  return Outcome.Error == AnotherWay ? WriteAndPublish(At, Bytes, Held) : Outcome;
}
