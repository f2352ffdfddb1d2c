// SPDX-License-Identifier: MIT
#include "system/private_copy.h"

#include <algorithm>
#include <cstring>

#include "system/dos/dos_call.h"
#include "system/dos/names.h"
#include "system/process.h"
#include "system/spawn.h"
#include "system/temporary_name.h"

// DOS has no owners or modes: the copy's folder is private only in that its
// name is new. While the copy exists a Ctrl-C or Ctrl-Break that reaches
// this program (at its own console input or output) removes it, or keeps
// and reports it once it holds an edit, and ends the program with
// errorlevel 2, as any trouble that saves nothing does.
// While the editor runs, the editor has the handler the program was
// started with (system/dos/spawn.cpp).

extern "C" {
// What the handler removes, read only while Armed, and the handler to put
// back. DOS calls int 23h on the program's own stack, with DS perhaps
// swapped for a call that takes a far pointer: the handler takes its data
// segment from SS.
std::array<char, 160> ArmedFile;
std::array<char, 160> ArmedFolder;
volatile bool Armed = false;
// The bytes the copy was given, once KeepEditOnSignal has named them, and
// the report of an edit kept by a Ctrl-C.
const char* volatile ArmedOriginal = nullptr;
std::size_t ArmedOriginalSize = 0;
std::array<char, KeptReportRoom> ArmedReport;
std::size_t ArmedReportSize = 0;
FarAddress BreakBefore;
void RemoveOnBreak();
void RemoveArmedCopy();
[[noreturn]] void RemoveAndEnd();
}

asm(R"(
  .section .text.RemoveOnBreak,"ax",@progbits
  .globl RemoveOnBreak
RemoveOnBreak:
  movw %ss, %ax
  movw %ax, %ds
  movw %ax, %es
  cld
  calll RemoveAndEnd
)");

namespace {

int Delete(const char* Path) {
  DosRegisters R{.AX = 0x4100, .DX = Offset(Path)};
  return CallDos(R);
}

int RemoveFolder(const char* Path) {
  DosRegisters R{.AX = 0x3A00, .DX = Offset(Path)};
  return CallDos(R);
}

void Arm(std::string_view File, std::string_view Folder) {
  *std::copy(File.begin(), File.end(), ArmedFile.data()) = '\0';
  *std::copy(Folder.begin(), Folder.end(), ArmedFolder.data()) = '\0';
  BreakBefore = InterruptVector(0x23);
  Armed = true;
  SetInterruptVector(0x23, {Offset(reinterpret_cast<const void*>(&RemoveOnBreak)), CodeSegment()});
}

void Disarm() {
  Armed = false;
  SetInterruptVector(0x23, BreakBefore);
}

/// The folder the copy's folder is made in, without a separator at its
/// end: TEMP, else TMP, else none (the current folder).
std::string_view TemporaryFolder() {
  for (const char* Variable : {"TEMP", "TMP"}) {
    const char* Value = EnvironmentValue(Variable);
    if (Value == nullptr || Value[0] == '\0') continue;
    std::string_view Folder = Value;
    if (Folder.size() > 1 && (Folder.back() == '\\' || Folder.back() == '/') && Folder[Folder.size() - 2] != ':') {
      Folder.remove_suffix(1);
    }
    return Folder;
  }
  return {};
}

}  // namespace

extern "C" void RemoveArmedCopy() {
  if (!Armed) return;
  Armed = false;
  (void)Delete(ArmedFile.data());
  (void)RemoveFolder(ArmedFolder.data());
}

namespace {

/// Whether the file at the copy's name holds other bytes than the original
/// (true too when it cannot be told); false before KeepEditOnSignal.
bool HoldsEdit() {
  if (ArmedOriginal == nullptr) return false;
  SystemFile Copy;
  if (const int Error = OpenForReading(ArmedFile.data(), Copy); Error != 0) {
    return Error != DosFileNotFound && Error != 3;
  }
  static std::array<char, 64> Block;
  for (std::size_t At = 0;;) {
    std::size_t Got = 0;
    if (ReadBytes(Copy.Get(), Block, Got) != 0) return true;
    if (Got == 0) return At != ArmedOriginalSize;
    if (Got > ArmedOriginalSize - At || std::memcmp(Block.data(), ArmedOriginal + At, Got) != 0) return true;
    At += Got;
  }
}

}  // namespace

extern "C" void RemoveAndEnd() {
  if (Armed && HoldsEdit()) {
    Armed = false;
    // Nothing is left to do when the report cannot be written.
    DosRegisters Write{
        .AX = 0x4000, .BX = 2, .CX = static_cast<std::uint16_t>(ArmedReportSize), .DX = Offset(ArmedReport.data())};
    (void)CallDos(Write);
  }
  RemoveArmedCopy();
  EndProgram(2);
}

int PrivateCopy::Create(std::string_view Name, SystemFile& Writing) {
  if (Made) return DosFileExists;
  if (!IsCopyName(Name)) return DosFileNotFound;
  const std::string_view Folder = TemporaryFolder();
  const bool Root = !Folder.empty() && (Folder.back() == '\\' || Folder.back() == '/' || Folder.back() == ':');
  const std::size_t Lead = Folder.size() + (Folder.empty() || Root ? 0 : 1);
  if (Lead + TemporaryStem{}.size() + 1 + Name.size() + 1 > FilePath.size()) {
    return 3;  // path not found: no DOS path is that long
  }
  std::uint32_t Seed = TemporarySeed(this);
  // The loop of RetryWhileTaken, written out: with the two DOS calls in
  // its lambdas TQEDIT comes out larger.
  int Error = DosAccessDenied;
  for (int Try = 0; Try < MaxTemporaryTries && Error != 0; ++Try) {
    char* End = std::copy(Folder.begin(), Folder.end(), FilePath.data());
    if (Lead > Folder.size()) *End++ = '\\';
    const TemporaryStem Stem = NextTemporaryStem(Seed);
    End = std::copy(Stem.begin(), Stem.end(), End);
    *End = '\0';
    DosRegisters R{.AX = 0x3900, .DX = Offset(FilePath.data())};
    Error = CallDos(R);
    // DOS answers a name that is taken with Access denied: only then is
    // another name tried.
    DosRegisters Taken{.AX = 0x4300, .DX = Offset(FilePath.data())};
    if (Error != 0 && CallDos(Taken) != 0) break;
  }
  if (Error != 0) return Error;
  FolderLength = std::strlen(FilePath.data());
  Made = true;
  char* End = FilePath.data() + FolderLength;
  *End++ = '\\';
  // The plain name: COMMAND.COM and the shells that read more characters
  // (^, &, !, % and the rest that DOS names may hold) read it as a name.
  End = std::transform(Name.begin(), Name.end(), End, [](char Ch) { return PlainCopyChar(Ch); });
  *End = '\0';
  Arm(FilePath.data(), {FilePath.data(), FolderLength});
  DosRegisters Create{.AX = 0x5B00, .CX = 0, .DX = Offset(FilePath.data())};
  if (const int CreateError = CallDos(Create); CreateError != 0) {
    Remove();
    return CreateError;
  }
  Writing = SystemFile(Create.AX);
  return 0;
}

void PrivateCopy::KeepEditOnSignal(std::string_view Original, std::string_view Text) {
  if (!Made) return;
  ArmedOriginal = nullptr;
  ArmedReportSize = Text.copy(ArmedReport.data(), ArmedReport.size());
  ArmedOriginalSize = Original.size();
  ArmedOriginal = Original.data();
}

void PrivateCopy::Remove() {
  if (!Made) return;
  Made = false;
  ArmedOriginal = nullptr;
  // Removed while still armed, so that a Ctrl-C on the way finds the rest.
  RemoveArmedCopy();
  Disarm();
}

void PrivateCopy::Keep() {
  if (!Made) return;
  Made = false;
  ArmedOriginal = nullptr;
  Disarm();
}

// This side reads the copy by its name, and its handler removes it.
int PrivateCopy::OpenToRead(SystemFile& File) const { return OpenForReading(Path(), File); }
