// SPDX-License-Identifier: MIT
// TESTEDIT.COM, a stand-in for the user's editor in the DOS tests, driven
// by the files in the folder ED of the current folder as
// tests/scripted_editor.sh is on POSIX:
//
//   TESTEDIT [ARGUMENTS...] FILE
//
// On its Nth call (counted in ED\CALLS) it records its arguments, one a
// line, in ED\N.ARG, what FILE holds in ED\N.GIV, and the paragraphs of
// memory DOS gave it (its PSP's top of memory less its segment) in
// ED\N.MEM; writes the bytes of ED\N.ORG, if there is one, over the file
// of FILE's name in the current folder (the event file whose copy it
// edits: someone else's edit meanwhile); records in ED\N.VEC where the
// Ctrl-C and critical error handlers (int 23h, 24h) pointed when DOS
// started it (its PSP keeps them: its own start-up points int 24h at a
// handler of its own); copies ED\N.TXT over FILE if there is one;
// types the bytes of ED\N.KEY into the BIOS keyboard buffer (int 16h 05h),
// for the program that ran it to read from the keyboard; and exits with the
// errorlevel in ED\N.LVL, or 0. Any step that fails ends it
// with errorlevel 99.

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "system/arguments.h"
#include "system/dos/dos_call.h"
#include "system/file.h"
#include "system/process.h"

namespace {

constexpr int Failed = 99;
// Room for more than TQEDIT edits (8 KiB), so that it can be given that.
std::array<char, 8448> Room;

[[noreturn]] void Stop() { EndProgram(Failed); }

/// ED\ and the call's number and Extension, or Name.
struct Name {
  std::array<char, 32> Chars{};
  Name(unsigned Call, std::string_view Extension) {
    std::string_view Folder = "ED\\";
    char* End = std::copy(Folder.begin(), Folder.end(), Chars.data());
    End = std::to_chars(End, Chars.data() + 8, Call).ptr;
    *std::copy(Extension.begin(), Extension.end(), End) = '\0';
  }
  explicit Name(std::string_view Whole) { *std::copy(Whole.begin(), Whole.end(), Chars.data()) = '\0'; }
  [[nodiscard]] const char* CStr() const { return Chars.data(); }
};

/// The bytes of the file Path, or false when there is none.
bool ReadAll(const char* Path, std::string_view& Bytes) {
  SystemFile File;
  if (OpenForReading(Path, File) != 0) return false;
  std::size_t Used = 0;
  for (std::size_t Got = 1; Got != 0; Used += Got) {
    if (Used == Room.size() || ReadBytes(File.Get(), std::span(Room).subspan(Used), Got) != 0) Stop();
  }
  Bytes = {Room.data(), Used};
  return true;
}

void WriteAll(const char* Path, std::string_view Bytes) {
  DosRegisters Create{.AX = 0x3C00, .CX = 0, .DX = Offset(Path)};
  if (CallDos(Create) != 0) Stop();
  SystemFile File(Create.AX);
  if (WriteBytes(File.Get(), Bytes.data(), Bytes.size()) != 0 || File.Close() != 0) Stop();
}

void WriteNumber(const char* Path, unsigned Number) {
  std::array<char, 8> Digits{};
  const char* End = std::to_chars(Digits.data(), Digits.data() + Digits.size(), Number).ptr;
  WriteAll(Path, {Digits.data(), static_cast<std::size_t>(End - Digits.data())});
}

unsigned ReadNumber(const char* Path, unsigned Otherwise) {
  std::string_view Text;
  if (!ReadAll(Path, Text)) return Otherwise;
  while (!Text.empty() && (Text.back() == '\r' || Text.back() == '\n')) Text.remove_suffix(1);
  unsigned Number = 0;
  if (std::from_chars(Text.data(), Text.data() + Text.size(), Number).ec != std::errc()) Stop();
  return Number;
}

/// Paragraphs from the program's segment up to the top of the memory DOS
/// gave it (PSP offset 2).
unsigned MemoryGiven() { return static_cast<unsigned>(PspWord(2) - CodeSegment()); }

}  // namespace

int main() {
  const std::span<const char* const> Arguments = ProgramArguments(0, nullptr);
  if (Arguments.empty()) Stop();
  const unsigned Call = ReadNumber("ED\\CALLS", 0) + 1;
  WriteNumber("ED\\CALLS", Call);
  WriteNumber(Name(Call, ".MEM").CStr(), MemoryGiven());

  // The arguments one a line: the room is free until the next read.
  std::size_t Used = 0;
  for (const std::string_view Word : Arguments) {
    if (Used + Word.size() + 2 > Room.size()) Stop();
    Used += Word.copy(Room.data() + Used, Word.size());
    Room[Used++] = '\r';
    Room[Used++] = '\n';
  }
  WriteAll(Name(Call, ".ARG").CStr(), {Room.data(), Used});

  const char* File = Arguments.back();
  std::string_view Bytes;
  if (!ReadAll(File, Bytes)) Stop();
  WriteAll(Name(Call, ".GIV").CStr(), Bytes);

  if (ReadAll(Name(Call, ".ORG").CStr(), Bytes)) {
    const std::string_view Path = File;
    const std::size_t Cut = Path.find_last_of("\\/:");
    WriteAll(Name(Cut == std::string_view::npos ? Path : Path.substr(Cut + 1)).CStr(), Bytes);
  }
  Used = 0;
  for (const std::uint16_t Kept : {std::uint16_t{0x0E}, std::uint16_t{0x12}}) {
    const FarAddress Handler = PspVector(Kept);
    for (const std::uint16_t Word : {Handler.Segment, Handler.Offset}) {
      for (unsigned Shift = 16; Shift != 0; Shift -= 4) Room[Used++] = "0123456789ABCDEF"[(Word >> (Shift - 4)) & 0xFU];
      Room[Used++] = Word == Handler.Segment ? ':' : ' ';
    }
  }
  WriteAll(Name(Call, ".VEC").CStr(), {Room.data(), Used});
  if (ReadAll(Name(Call, ".TXT").CStr(), Bytes)) WriteAll(File, Bytes);
  if (ReadAll(Name(Call, ".KEY").CStr(), Bytes)) {
    for (const char Key : Bytes) {
      std::uint16_t Full = 0x0500;
      asm volatile("int $0x16" : "+a"(Full) : "c"(static_cast<std::uint16_t>(static_cast<unsigned char>(Key))) : "cc");
      if ((Full & 0xFFU) != 0) Stop();
    }
  }
  return static_cast<int>(ReadNumber(Name(Call, ".LVL").CStr(), 0));
}
