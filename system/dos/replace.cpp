// SPDX-License-Identifier: MIT
#include "system/replace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "system/dos/dos_call.h"
#include "system/dos/names.h"
#include "system/edit_lock.h"
#include "system/temporary_name.h"

// DOS cannot rename a file onto an existing one, so a temporary file put in
// place needs the old one deleted first: a moment with no schedule. Where
// the old schedule is a disk file of the new size (every schedule is 40
// bytes), the new bytes are instead written over the old ones at offset 0
// with one write, and committed: the name stands throughout, and the file
// holds the old bytes or the new ones, as one sector of one cluster is
// written. Only where there is no such file does a temporary file serve;
// where the rename fails after the delete, the temporary file is left with
// the new bytes.

namespace {

constexpr std::uint16_t ReadOnlyAttribute = 0x01;
constexpr std::uint16_t DirectoryAttribute = 0x10;

ReplaceOutcome Failed(int Error, ReplaceStep Step) { return {Error, Step, false}; }

/// The error of a file another program changed since it was read (never
/// shown: the callers say what happened in their own words).
constexpr int ChangedFileError = 0x20;

}  // namespace

// Set by the int 23h handler below while a temporary file exists.
extern "C" {
volatile bool TarquelBreakArrived = false;
}

// Holds a Ctrl-C or Ctrl-Break: DOS goes on with the call it interrupted.
// DOS calls int 23h with the registers of that call, on the program's
// stack, so SS is the program's data segment (DS may be swapped for a call
// that takes a far pointer, and CS is the code's own segment in TQCHECK).
extern "C" void HoldBreak();
asm(R"(
  .section .text.HoldBreak,"ax",@progbits
  .globl HoldBreak
HoldBreak:
  movb $1, %ss:TarquelBreakArrived
  iret
)");

namespace {

/// While it lives, Ctrl-C and Ctrl-Break are held, not acted on: Arrived()
/// tells whether one came, and the caller ends the run with a report once no
/// temporary file is left. The previous int 23h handler is put back at the
/// end.
class BreakHeld {
 public:
  BreakHeld() : Saved(InterruptVector(0x23)) {
    TarquelBreakArrived = false;
    SetInterruptVector(0x23, {Offset(reinterpret_cast<const void*>(&HoldBreak)), CodeSegment()});
  }
  BreakHeld(const BreakHeld&) = delete;
  BreakHeld& operator=(const BreakHeld&) = delete;
  ~BreakHeld() { SetInterruptVector(0x23, Saved); }
  /// True when a Ctrl-C came; it then counts as handled.
  [[nodiscard]] static bool Arrived() {
    const bool Came = TarquelBreakArrived;
    TarquelBreakArrived = false;
    return Came;
  }

 private:
  FarAddress Saved;
};

/// A name beside Path: its folder, then Base.
struct SiblingName {
  std::array<char, 160> Chars{};
  [[nodiscard]] const char* CStr() const { return Chars.data(); }
  [[nodiscard]] bool Set(std::string_view Path, std::string_view Base) {
    const std::size_t Cut = Path.find_last_of("\\/:");
    const std::size_t Folder = Cut == std::string_view::npos ? 0 : Cut + 1;
    if (Folder + Base.size() + 1 > Chars.size()) return false;
    std::memcpy(Chars.data(), Path.data(), Folder);
    std::memcpy(Chars.data() + Folder, Base.data(), Base.size());
    Chars[Folder + Base.size()] = '\0';
    return true;
  }
};

SiblingName Temporary;

/// Creates a new temporary file "TQ" + 6 hexadecimal digits + ".TMP" beside
/// Path with int 21h 5Bh, which fails on an existing name, trying other
/// digits then. Returns 0 or the DOS error code.
int CreateTemporary(std::string_view Path, SystemFile& File) {
  std::uint32_t Seed = TemporarySeed(&File);
  // RetryWhileTaken's loop, written out for TQCHECK's size.
  int Error = DosFileExists;
  for (int Try = 0; Try < MaxTemporaryTries && Error == DosFileExists; ++Try) {
    std::array<char, 12> Base{};
    const TemporaryStem Stem = NextTemporaryStem(Seed);
    std::copy(Stem.begin(), Stem.end(), Base.begin());
    std::copy_n(".TMP", 4, Base.begin() + Stem.size());
    if (!Temporary.Set(Path, {Base.data(), Base.size()})) return DosFileNotFound;
    DosRegisters R{.AX = 0x5B00, .CX = 0, .DX = Offset(Temporary.CStr())};
    Error = CallDos(R);
    if (Error == 0) File = SystemFile(R.AX);
  }
  return Error;
}

int Delete(const char* Path) {
  DosRegisters R{.AX = 0x4100, .DX = Offset(Path)};
  return CallDos(R);
}

int Commit(const SystemFile& File) {
  DosRegisters R{.AX = 0x6800, .BX = static_cast<std::uint16_t>(File.Get())};
  return CallDos(R);
}

/// Writes Bytes at the start of File and asks DOS how long the file is
/// then: a network redirector or a faulty driver, and DOSBox on a full host
/// drive, can answer a write as done that stored nothing, and a file
/// shorter than Bytes is a short write. Returns 0 or the error number.
int WriteAndMeasure(const SystemFile& File, std::span<const std::uint8_t> Bytes) {
  if (const int Error = WriteBytes(File.Get(), Bytes.data(), Bytes.size()); Error != 0) return Error;
  DosRegisters End{.AX = 0x4202, .BX = static_cast<std::uint16_t>(File.Get())};
  if (const int Error = CallDos(End); Error != 0) return Error;
  const std::uint32_t Size = (std::uint32_t{End.DX} << 16U) | End.AX;
  return Size < Bytes.size() ? ShortWriteError : 0;
}

/// Writes Bytes over the start of the open file of the same size.
ReplaceOutcome WriteInPlace(SystemFile& File, std::span<const std::uint8_t> Bytes) {
  if (const int Error = WriteAndMeasure(File, Bytes); Error != 0) return Failed(Error, ReplaceStep::Writing);
  if (const int Error = Commit(File); Error != 0) return {Error, ReplaceStep::Syncing, true};
  if (const int Error = File.Close(); Error != 0) return {Error, ReplaceStep::Closing, true};
  return {0, ReplaceStep::Closing, true};
}

/// Writes Bytes to a new temporary file, then puts it at Path, deleting the
/// old file there first when OldExists.
ReplaceOutcome WriteThroughTemporary(const char* Path, std::span<const std::uint8_t> Bytes, bool OldExists) {
  const BreakHeld Held;
  SystemFile File;
  if (const int Error = CreateTemporary(Path, File); Error != 0) return Failed(Error, ReplaceStep::CreatingTemporary);
  // Every failure from here removes the temporary file.
  auto Fail = [](ReplaceOutcome Outcome) {
    (void)Delete(Temporary.CStr());
    return Outcome;
  };
  if (const int Error = WriteAndMeasure(File, Bytes); Error != 0) {
    (void)File.Close();
    return Fail(Failed(Error, ReplaceStep::Writing));
  }
  if (const int Error = Commit(File); Error != 0) {
    (void)File.Close();
    return Fail(Failed(Error, ReplaceStep::Syncing));
  }
  if (const int Error = File.Close(); Error != 0) return Fail(Failed(Error, ReplaceStep::Closing));
  if (BreakHeld::Arrived()) return Fail(Failed(BreakError, ReplaceStep::Refusing));
  if (OldExists) {
    if (const int Error = Delete(Path); Error != 0) return Fail(Failed(Error, ReplaceStep::Renaming));
  }
  DosRegisters R{.AX = 0x5600, .DX = Offset(Temporary.CStr()), .DI = Offset(Path)};
  if (const int Error = CallDos(R); Error != 0) {
    // Once the old file is deleted, the temporary file holds the only copy
    // of the bytes (an event file's, which nothing else can make again): it
    // stays.
    return OldExists ? Failed(Error, ReplaceStep::Renaming) : Fail(Failed(Error, ReplaceStep::Renaming));
  }
  // A Ctrl-C during the last two calls is reported once the new bytes stand.
  if (BreakHeld::Arrived()) return {BreakError, ReplaceStep::Renaming, true};
  return {0, ReplaceStep::Renaming, true};
}

/// Whether Path still names the file Expected read, unchanged: the same
/// name, size and time of last write (to two seconds), and the same bytes.
int IsAsRead(const char* Path, const ReplaceExpectation& Expected, bool& Same) {
  Same = false;
  FileStamp Now;
  if (const int Error = StampOf(Path, Now); Error != 0) return Error;
  if (!(Now == Expected.Read)) return 0;
  Same = !Now.Exists;
  if (Same) return 0;
  SystemFile File;
  if (const int Error = OpenForReading(Path, File); Error != 0) return Error;
  std::array<char, 128> Block{};
  std::size_t At = 0;
  for (std::size_t Got = 1; Got != 0; At += Got) {
    if (const int Error = ReadBytes(File.Get(), Block, Got); Error != 0) return Error;
    if (Got > Expected.Bytes.size() - At || std::memcmp(Block.data(), Expected.Bytes.data() + At, Got) != 0) {
      return File.Close();
    }
  }
  Same = At == Expected.Bytes.size();
  return File.Close();
}

/// Keeps Bytes in a new temporary file beside Path, named in
/// Expected.KeptPath; where that cannot be done, none is named.
void KeepBeside(const char* Path, std::span<const std::uint8_t> Bytes, ReplaceExpectation& Expected) {
  SystemFile File;
  if (CreateTemporary(Path, File) != 0) return;
  const bool Written = WriteAndMeasure(File, Bytes) == 0 && Commit(File) == 0;
  if (File.Close() != 0 || !Written) {
    (void)Delete(Temporary.CStr());
    return;
  }
  const std::string_view Name(Temporary.CStr());
  if (Name.size() <= Expected.KeptPath.size()) Expected.KeptSize = Name.copy(Expected.KeptPath.data(), Name.size());
}

}  // namespace

// DOS runs one program at a time, so the file is compared just before the
// write: only a resident program, or another machine on a network drive,
// could change it after that.
ReplaceOutcome ReplaceFileSafely(const char* Path, std::span<const std::uint8_t> Bytes, ReplaceExpectation& Expected) {
  Expected.KeptSize = 0;
  bool Same = false;
  if (const int Error = IsAsRead(Path, Expected, Same); Error != 0) return Failed(Error, ReplaceStep::Checking);
  if (Same) return ReplaceFileSafely(Path, Bytes, nullptr);
  if (!Expected.KeptPath.empty()) KeepBeside(Path, Bytes, Expected);
  return {ChangedFileError, ReplaceStep::Renaming, false, true};
}

ReplaceOutcome ReplaceFileSafely(const char* Path, std::span<const std::uint8_t> Bytes, const FileIdentity* Keep) {
  FileIdentity Target;
  if (const int Error = IdentityOfName(Path, Target); Error != 0) return Failed(Error, ReplaceStep::Checking);
  if (Keep != nullptr && Target == *Keep) return Failed(DosAccessDenied, ReplaceStep::Refusing);
  // A device name has no attributes in some DOS versions; it opens,
  // though, and is refused below.
  DosRegisters Attributes{.AX = 0x4300, .DX = Offset(Path)};
  const int AttributeError = CallDos(Attributes);
  if (AttributeError == 0) {
    if ((Attributes.CX & DirectoryAttribute) != 0) return Failed(DirectoryError(), ReplaceStep::Refusing);
    if ((Attributes.CX & ReadOnlyAttribute) != 0) return Failed(DosAccessDenied, ReplaceStep::Refusing);
  } else if (AttributeError != DosFileNotFound) {
    return Failed(AttributeError, ReplaceStep::Checking);
  }
  DosRegisters Open{.AX = 0x3D02, .DX = Offset(Path)};
  if (const int Error = CallDos(Open); Error != 0) {
    if (Error == DosFileNotFound && AttributeError == DosFileNotFound) return WriteThroughTemporary(Path, Bytes, false);
    return Failed(Error, ReplaceStep::Checking);
  }
  SystemFile Existing(Open.AX);
  FileStatus Facts;
  if (const int Error = QueryFile(Existing.Get(), Facts); Error != 0) return Failed(Error, ReplaceStep::Checking);
  // NUL, CON and the other devices are no schedule.
  if (Facts.Kind != FileKind::Regular) return Failed(DosAccessDenied, ReplaceStep::Refusing);
  if (Facts.Size == Bytes.size()) return WriteInPlace(Existing, Bytes);
  if (const int Error = Existing.Close(); Error != 0) return Failed(Error, ReplaceStep::Checking);
  return WriteThroughTemporary(Path, Bytes, true);
}
