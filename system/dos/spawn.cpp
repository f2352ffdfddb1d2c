// SPDX-License-Identifier: MIT
#include "system/spawn.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "system/dos/dos_call.h"
#include "system/dos/names.h"

// A program is found as COMMAND.COM finds a command: a name with a folder
// or a drive where it says, any other in the current folder and then in
// each folder of PATH; a name without an extension as NAME.COM, NAME.EXE
// or NAME.BAT, in that order. A batch file runs through %COMSPEC% /C. The
// program runs with int 21h 4B00h, after this program has given DOS back
// every paragraph it does not use (int 21h 4Ah), and with the Ctrl-C and
// critical error handlers this program was started with, so that the
// editor's Ctrl-C ends the editor and a drive that is not ready asks its
// user; this program's own handlers are put back when it ends.

extern "C" {
// The paragraphs the program keeps from its PSP up, from the linker script.
extern const char __kept_paragraphs[];  // NOLINT(bugprone-reserved-identifier): the linker's name
}

// Kept in the code's segment across int 21h 4B00h, which may change every
// register, the stack's too; read and written through CS alone, as the
// data may have a segment of its own.

asm(R"(
  .section .text.ExecSaved,"ax",@progbits
  .globl ExecStack, ExecStackSegment, ExecResult, ExecCarry
ExecStack: .long 0
ExecStackSegment: .word 0
ExecResult: .word 0
ExecCarry: .byte 0
)");

namespace {

constexpr std::uint16_t EnvironmentSegmentAt = 0x2C;  // in the PSP
constexpr std::uint16_t BreakVectorAt = 0x0E;         // the int 23h handler the program was started with
constexpr std::uint16_t CriticalVectorAt = 0x12;      // and its int 24h handler
constexpr std::size_t LongestTail = 126;
constexpr std::uint16_t DirectoryAttribute = 0x10;

// A value of the environment, copied into the program's segment. DOS's SET
// takes a command line's 127 bytes at most; a longer value, which only a
// program can set, is taken for none.
std::array<char, 512> Value;

/// A path being put together, NUL-terminated.
struct PathText {
  std::array<char, 128> Chars{};
  std::size_t Used = 0;
  [[nodiscard]] bool Add(std::string_view Text) {
    if (Text.size() >= Chars.size() - Used) return false;
    std::memcpy(Chars.data() + Used, Text.data(), Text.size());
    Used += Text.size();
    Chars[Used] = '\0';
    return true;
  }
  [[nodiscard]] std::string_view View() const { return {Chars.data(), Used}; }
};

bool IsSeparator(char Ch) { return Ch == '\\' || Ch == '/' || Ch == ':'; }

bool SameLetters(std::string_view Left, std::string_view Right) {
  return Left.size() == Right.size() && std::equal(Left.begin(), Left.end(), Right.begin(), [](char A, char B) {
           return (A >= 'a' && A <= 'z' ? A - 32 : A) == (B >= 'a' && B <= 'z' ? B - 32 : B);
         });
}

/// True when Path names a file that is not a folder.
bool IsFile(const char* Path) {
  DosRegisters R{.AX = 0x4300, .DX = Offset(Path)};
  return CallDos(R) == 0 && (R.CX & DirectoryAttribute) == 0;
}

/// Tries Name, with each extension it may have, in Folder ("" for the
/// current one).
bool FindIn(std::string_view Folder, std::string_view Name, bool HasExtension, PathText& Found) {
  constexpr std::array<std::string_view, 3> Extensions = {".COM", ".EXE", ".BAT"};
  for (const std::string_view Extension : Extensions) {
    Found = PathText{};
    const bool Put = Found.Add(Folder) && (Folder.empty() || IsSeparator(Folder.back()) || Found.Add("\\")) &&
                     Found.Add(Name) && (HasExtension || Found.Add(Extension));
    if (Put && IsFile(Found.Chars.data())) return true;
    if (HasExtension) return false;
  }
  return false;
}

/// Finds the program Name as COMMAND.COM does. Returns 0 or the DOS error
/// code.
int FindProgram(std::string_view Name, PathText& Found) {
  const std::size_t Cut = Name.find_last_of("\\/:");
  const std::string_view Base = Cut == std::string_view::npos ? Name : Name.substr(Cut + 1);
  const bool HasExtension = Base.find('.') != std::string_view::npos;
  if (Name.empty() || Base.empty()) return DosFileNotFound;
  if (Cut != std::string_view::npos) return FindIn({}, Name, HasExtension, Found) ? 0 : DosFileNotFound;
  if (FindIn({}, Name, HasExtension, Found)) return 0;
  const char* Path = EnvironmentValue("PATH");
  if (Path == nullptr) return DosFileNotFound;
  // The value is copied once: each folder of it is tried in turn.
  std::array<char, Value.size()> Folders{};
  const std::string_view All(Folders.data(), std::strlen(Path));
  std::memcpy(Folders.data(), Path, All.size());
  for (std::size_t Start = 0; Start <= All.size();) {
    const std::size_t End = std::min(All.find(';', Start), All.size());
    const std::string_view Folder = All.substr(Start, End - Start);
    if (!Folder.empty() && FindIn(Folder, Name, HasExtension, Found)) return 0;
    Start = End + 1;
  }
  return DosFileNotFound;
}

/// The command tail: its length, the text from a space on, a CR.
struct CommandTail {
  std::array<char, LongestTail + 2> Chars{};
  std::size_t Used = 0;
  [[nodiscard]] bool Add(std::string_view Word) {
    if (Used + 1 + Word.size() > LongestTail) return false;
    Chars[1 + Used++] = ' ';
    std::memcpy(Chars.data() + 1 + Used, Word.data(), Word.size());
    Used += Word.size();
    return true;
  }
  void Close() {
    Chars[0] = static_cast<char>(Used);
    Chars[1 + Used] = '\r';
  }
};

// A blank FCB, the default drive and a name of spaces, for both of the
// child's: DOS copies them into its PSP.
constexpr std::array<char, 16> BlankFcb = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0};

/// Runs Program with the tail Tail through int 21h 4B00h. Returns 0 or the
/// DOS error code.
int Exec(const char* Program, const CommandTail& Tail) {
  std::uint16_t Data = 0;
  asm("movw %%ds, %0" : "=r"(Data));
  const std::uint16_t Fcb = Offset(BlankFcb.data());
  const ExecBlock Block = {0, Offset(Tail.Chars.data()), Data, Fcb, Data, Fcb, Data};
  std::uint16_t Result = 0;
  std::uint8_t Carry = 0;
  asm volatile(
      "pushal\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movl %%esp, %%cs:ExecStack\n\t"
      "movw %%ss, %%cs:ExecStackSegment\n\t"
      "movw $0x4b00, %%ax\n\t"
      "int $0x21\n\t"
      "cli\n\t"
      "movw %%cs:ExecStackSegment, %%ss\n\t"
      "movl %%cs:ExecStack, %%esp\n\t"
      "sti\n\t"
      "movw %%ax, %%cs:ExecResult\n\t"
      "setc %%cs:ExecCarry\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popal\n\t"
      "movw %%cs:ExecResult, %w0\n\t"
      "movb %%cs:ExecCarry, %b1"
      : "=&r"(Result), "=&q"(Carry)
      : "d"(Offset(Program)), "b"(Offset(&Block))
      : "memory", "cc");
  // The asm sets both, which cppcheck cannot see.
  // cppcheck-suppress knownConditionTrueFalse
  return Carry != 0 ? (Result == 0 ? 1 : Result) : 0;
}

/// Gives DOS back every paragraph above the ones the program uses.
int GiveBackMemory() {
  std::uint16_t Error = 0;
  bool Carry = false;
  asm volatile("pushw %%es\n\tmovw %%cs, %%ax\n\tmovw %%ax, %%es\n\tmovb $0x4a, %%ah\n\tint $0x21\n\tpopw %%es"
               : "=@ccc"(Carry), "=a"(Error)
               : "b"(Offset(__kept_paragraphs))
               : "memory");
  // cppcheck-suppress duplicateExpressionTernary ; the asm sets Error
  return Carry ? Error : 0;
}

/// True when Word holds what COMMAND.COM reads as more than text.
bool IsUnsafeForCommand(std::string_view Word) { return Word.find_first_of("<>|%\"") != std::string_view::npos; }

/// Who reads a program's command tail.
enum class Reader : std::uint8_t { Program, BatchFile, CommandInterpreter };

/// Sets Full to the name DOS gives Path (int 21h 60h): a full path, in
/// 8.3 form, which drops what does not fit ("ED.BATCH" and "ED.BAT " name
/// ED.BAT). Returns 0 or the DOS error code.
int FullName(const char* Path, PathText& Full) {
  Full = PathText{};
  DosRegisters R{.AX = 0x6000, .SI = Offset(Path), .DI = Offset(Full.Chars.data())};
  if (const int Error = CallDos(R); Error != 0) return Error;
  Full.Used = std::strlen(Full.Chars.data());
  return 0;
}

/// Who reads the tail of the program whose full name is Full, judged by its
/// extension as COMMAND.COM judges it: a .BAT file is run by %COMSPEC% /C,
/// COMMAND.COM and %COMSPEC% are the interpreter itself, and a name that is
/// neither .COM nor .EXE is no program (DOS would run any file as a .COM).
/// Returns 0 or the DOS error code.
int ReaderOf(const PathText& Full, Reader& By) {
  const std::string_view Name = Full.View();
  const std::string_view Leaf = Name.substr(Name.find_last_of('\\') + 1);
  const std::string_view Extension = Leaf.substr(std::min(Leaf.find('.'), Leaf.size()));
  By = Reader::Program;
  if (SameLetters(Extension, ".BAT")) {
    By = Reader::BatchFile;
  } else if (!SameLetters(Extension, ".COM") && !SameLetters(Extension, ".EXE")) {
    return 11;  // invalid format
  } else if (SameLetters(Leaf, "COMMAND.COM")) {
    By = Reader::CommandInterpreter;
  } else if (const char* Comspec = EnvironmentValue("COMSPEC"); Comspec != nullptr) {
    PathText Interpreter;
    if (FullName(Comspec, Interpreter) == 0 && SameLetters(Interpreter.View(), Name)) By = Reader::CommandInterpreter;
  }
  return 0;
}

}  // namespace

const char* EnvironmentValue(const char* Name) {
  const std::string_view Wanted = Name;
  const std::uint16_t Segment = PspWord(EnvironmentSegmentAt);
  if (Segment == 0) return nullptr;
  // NAME=VALUE strings, each ended by a NUL, and an empty one after the
  // last; the environment holds at most 32 KiB.
  for (std::uint16_t At = 0; At < 0x8000U && FarByte(Segment, At) != 0;) {
    bool Matches = true;
    std::uint16_t Here = At;
    for (; Here < 0x8000U; ++Here) {
      const auto Ch = static_cast<char>(FarByte(Segment, Here));
      if (Ch == '\0') break;
      const std::size_t Length = Here - At;
      if (Length <= Wanted.size()) Matches = Matches && Ch == (Length < Wanted.size() ? Wanted[Length] : '=');
    }
    const std::size_t Length = Here - At;
    if (Matches && Length > Wanted.size()) {
      const std::size_t ValueLength = Length - Wanted.size() - 1;
      if (ValueLength >= Value.size()) return nullptr;
      for (std::size_t I = 0; I < ValueLength; ++I) {
        Value[I] = static_cast<char>(FarByte(Segment, static_cast<std::uint16_t>(At + Wanted.size() + 1 + I)));
      }
      Value[ValueLength] = '\0';
      return Value.data();
    }
    At = static_cast<std::uint16_t>(Here + 1);
  }
  return nullptr;
}

ProgramEnd RunAndWait(std::span<const char* const> Words) {
  PathText Found;
  if (const int Error = FindProgram(Words[0], Found); Error != 0) return {ProgramEnd::Way::NotStarted, Error};
  // The program is judged, and run, by the name DOS gives it.
  PathText Program;
  Reader By = Reader::Program;
  if (int Error = FullName(Found.Chars.data(), Program); Error != 0 || (Error = ReaderOf(Program, By)) != 0) {
    return {ProgramEnd::Way::NotStarted, Error};
  }
  CommandTail Tail;
  PathText Interpreter;
  const bool Batch = By == Reader::BatchFile;
  if (Batch) {
    const char* Comspec = EnvironmentValue("COMSPEC");
    if (Comspec == nullptr || !Interpreter.Add(Comspec)) return {ProgramEnd::Way::NotStarted, DosFileNotFound};
    if (!Tail.Add("/C") || !Tail.Add(Program.View())) return {ProgramEnd::Way::NotStarted, LongCommandError};
  }
  for (std::size_t I = 1; I < Words.size(); ++I) {
    const std::string_view Word = Words[I];
    if (Word.empty() || Word.find_first_of(" \t") != std::string_view::npos) {
      return {ProgramEnd::Way::NotStarted, BlankArgumentError};
    }
    if (By != Reader::Program && IsUnsafeForCommand(Word)) {
      // The reader's number times 256 and the word's index above the code.
      const int Refused =
          UnsafeArgumentError + (static_cast<int>(By) << 8U) + static_cast<int>(std::min<std::size_t>(I, 255));
      return {ProgramEnd::Way::NotStarted, Refused};
    }
    if (!Tail.Add(Word)) return {ProgramEnd::Way::NotStarted, LongCommandError};
  }
  Tail.Close();
  if (const int Error = GiveBackMemory(); Error != 0) return {ProgramEnd::Way::NotStarted, Error};
  const FarAddress Break = InterruptVector(0x23);
  const FarAddress Critical = InterruptVector(0x24);
  SetInterruptVector(0x23, PspVector(BreakVectorAt));
  SetInterruptVector(0x24, PspVector(CriticalVectorAt));
  const int Error = Exec(Batch ? Interpreter.Chars.data() : Program.Chars.data(), Tail);
  SetInterruptVector(0x24, Critical);
  SetInterruptVector(0x23, Break);
  if (Error != 0) return {ProgramEnd::Way::NotStarted, Error};
  DosRegisters Ended{.AX = 0x4D00};
  (void)CallDos(Ended);
  const unsigned How = Ended.AX >> 8U;
  const auto Code = static_cast<int>(Ended.AX & 0xFFU);
  // 0: it ended itself; 3: it stayed resident, which ends it as well.
  if (How == 0 || How == 3) return {ProgramEnd::Way::Exited, Code};
  return {ProgramEnd::Way::Killed, static_cast<int>(How)};
}

UnsafeArgument UnsafeArgumentOf(int Error) {
  const int Refused = Error - UnsafeArgumentError;
  if (Refused < 0x100 || Refused >= 0x300) return {};
  return {Refused >> 8U == static_cast<int>(Reader::BatchFile) ? UnsafeArgument::Reader::BatchFile
                                                               : UnsafeArgument::Reader::CommandInterpreter,
          static_cast<std::size_t>(Refused & 0xFF)};
}

bool IsNoSuchProgram(int Error) { return Error == DosFileNotFound || Error == 3; }

std::string_view SignalName(int /*Signal*/) { return {}; }
