// SPDX-License-Identifier: MIT
// The replacement flow of the POSIX and Windows sides, over the primitives
// each supplies (system/replace_side.h); the DOS side has a flow of its own.
#include "system/replace.h"

#include <algorithm>
#include <array>

#include "system/replace_side.h"

namespace {

ReplaceOutcome Failed(int Error, ReplaceStep Step) { return {Error, Step, false}; }

TemporaryBitsSource BitsSource;

/// Creates, fills, syncs and closes the temporary file and publishes it; on
/// any failure before the swap the temporary file is gone and the target
/// keeps its bytes.
ReplaceOutcome WriteAndPublish(const char* Path, ReplaceTarget& At, std::span<const std::uint8_t> Bytes,
                               const TerminationsHeld& Held, ReplaceExpectation* Expected) {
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
  const ReplaceOutcome Published = Publish(At, Temp, Expected);
  // Another's change stands; the new bytes are kept beside it if asked.
  if (Published.Changed && !Expected->KeptPath.empty()) {
    KeepTemporary(Path, At, Temp, *Expected);
    return Published;
  }
  return Published.Replaced ? Published : Fail(Published);
}

}  // namespace

int HoldsBytes(NativeHandle File, std::span<const std::uint8_t> Bytes, bool& Same) {
  std::array<char, 4096> Block{};
  std::size_t At = 0;
  Same = false;
  for (;;) {
    std::size_t Got = 0;
    if (const int Error = ReadBytes(File, Block, Got); Error != 0) return Error;
    if (Got == 0) break;
    if (Got > Bytes.size() - At) return 0;
    const auto* Read = reinterpret_cast<const std::uint8_t*>(Block.data());  // NOLINT: bytes as bytes
    if (!std::equal(Read, Read + Got, Bytes.begin() + static_cast<std::ptrdiff_t>(At))) return 0;
    At += Got;
  }
  Same = At == Bytes.size();
  return 0;
}

int NextTemporaryBits(const TemporaryNaming& Naming, TemporaryBits& Bits) {
  return BitsSource.Next != nullptr ? BitsSource.Next(BitsSource.Context, Bits) : Naming.SystemRandomBits(Bits);
}

TemporaryBitsSource SetTemporaryBitsSource(TemporaryBitsSource Source) {
  const TemporaryBitsSource Before = BitsSource;
  BitsSource = Source;
  return Before;
}

namespace {

ReplaceOutcome Replace(const char* Path, std::span<const std::uint8_t> Bytes, const FileIdentity* Keep,
                       ReplaceExpectation* Expected) {
  ReplaceTarget At;
  if (const ReplaceOutcome Found = FollowTarget(Path, Keep, At); Found.Error != 0) return Found;
  // Held until the temporary file is gone or the swap is durable: once the
  // new bytes are in place the run is complete.
  const TerminationsHeld Held;
  if (Held.Failure() != 0) return Failed(Held.Failure(), ReplaceStep::CreatingTemporary);
  const ReplaceOutcome Outcome = WriteAndPublish(Path, At, Bytes, Held, Expected);
  return Outcome.Error == AnotherWay ? WriteAndPublish(Path, At, Bytes, Held, Expected) : Outcome;
}

}  // namespace

ReplaceOutcome ReplaceFileSafely(const char* Path, std::span<const std::uint8_t> Bytes, const FileIdentity* Keep) {
  return Replace(Path, Bytes, Keep, nullptr);
}

ReplaceOutcome ReplaceFileSafely(const char* Path, std::span<const std::uint8_t> Bytes, ReplaceExpectation& Expected) {
  Expected.KeptSize = 0;
  return Replace(Path, Bytes, nullptr, &Expected);
}
