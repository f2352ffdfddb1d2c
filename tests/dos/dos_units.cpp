// SPDX-License-Identifier: MIT
// The unit tests that run in DOSBox: the text routines, the line check and
// the 40-byte codec as the 16-bit build compiles them (64-bit arithmetic
// through the runtime's shifts and division), and the DOS side of the system layer on
// real DOS files. Run as
//   DOS_UNIT.COM one  two -eX
// in a folder holding the file FIVE.TXT ("12345") and the folder SUB, with
// as drive A: a FAT disk holding the read-only file R.SCD; it
// writes one line per failed check and a last line "N checks, M failed",
// and its errorlevel is 0 only when none failed.

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "schedule/line_check.h"
#include "schedule/schedule_codec.h"
#include "system/arguments.h"
#include "system/dos/dos_call.h"
#include "system/file.h"
#include "system/replace.h"
#include "text/visible.h"
#include "text/words.h"

namespace {

// Check raises both counters, and main prints them at the end and derives the errorlevel from
// Failures, so a test that bypasses Check is missing from the last line and from the result.
int Checks = 0;
int Failures = 0;

// WriteLines turns each LF into CR LF, as TestWriting checks, so the texts passed here end in a
// plain "\n".
void Say(std::string_view Text) { (void)WriteLines(StandardOutput(), Text); }

// to_chars writes no closing zero, so the length comes from the pointer it returns. The longest
// 32-bit value, -2147483648, takes 11 of the 16 characters.
void SayNumber(long Number) {
  std::array<char, 16> Digits{};
  const auto Result = std::to_chars(Digits.data(), Digits.data() + Digits.size(), Number);
  Say({Digits.data(), static_cast<std::size_t>(Result.ptr - Digits.data())});
}

// A failed check is reported and the test goes on, so code that depends on a checked condition has
// to test it again, as TestArguments does before it indexes.
void Check(bool Holds, std::string_view What) {
  ++Checks;
  if (Holds) return;
  ++Failures;
  Say("FAIL: ");
  Say(What);
  Say("\n");
}

// Check counts the comparison once; the second test only adds the two numbers below the FAIL line.
// Both values are passed as long, so unsigned sizes are cast by the caller.
void CheckEqual(long Got, long Expected, std::string_view What) {
  Check(Got == Expected, What);
  if (Got != Expected) {
    Say("  got ");
    SayNumber(Got);
    Say(", expected ");
    SayNumber(Expected);
    Say("\n");
  }
}

/// The whole content of the file Path (up to 128 bytes), or "?" + the error.
std::array<char, 128> ContentRoom;
// The view returned points into ContentRoom, which the next call overwrites, so a result must be
// compared before Content is called again.
std::string_view Content(const char* Path) {
  SystemFile File;
  if (OpenForReading(Path, File) != 0) return "?";
  std::size_t Got = 0;
  if (ReadBytes(File.Get(), ContentRoom, Got) != 0) return "?read";
  (void)File.Close();
  return {ContentRoom.data(), Got};
}

// Function 3Ch creates the file or cuts an existing one to no bytes; CX = 0 asks for no special
// attributes, and the handle comes back in AX. Each use adds three checks to the total.
void MakeFile(const char* Path, std::string_view Bytes) {
  DosRegisters Create{.AX = 0x3C00, .CX = 0, .DX = Offset(Path)};
  Check(CallDos(Create) == 0, "creating a fixture file");
  SystemFile File(Create.AX);
  Check(WriteBytes(File.Get(), Bytes.data(), Bytes.size()) == 0, "writing a fixture file");
  Check(File.Close() == 0, "closing a fixture file");
}

// Function 41h. The result is 0 when the file was there and is now gone, so callers can check the
// removal too.
int Delete(const char* Path) {
  DosRegisters R{.AX = 0x4100, .DX = Offset(Path)};
  return CallDos(R);
}

/// True when a file matching Pattern exists in the current folder.
bool AnyFile(const char* Pattern) {
  // Function 4Eh, find first. The mask 07h (read-only 1, hidden 2, system 4) lets such files match
  // too, while directories (10h) stay out. DOS writes what it finds to the disk transfer area, by
  // default the place of the command tail, which the last check in main depends on.
  DosRegisters R{.AX = 0x4E00, .CX = 0x07, .DX = Offset(Pattern)};
  return CallDos(R) == 0;
}

void TestNumbers() {
  struct Case {
    std::string_view Text;
    bool Valid;
    std::int32_t Value;
  };
  // The limits are those of 32 bits: 2147483648 is one too many in decimal, yet $FFFFFFFF is taken
  // as the bit pattern of -1. The 0 given for an invalid text is a filler and is not compared.
  constexpr std::array<Case, 8> Cases{{
      {"0", true, 0},
      {"  -17", true, -17},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"$FFFFFFFF", true, -1},
      {"-$10", true, -16},
      {"99999999999999999999", false, 0},
      {"12a", false, 0},
  }};
  for (const Case& C : Cases) {
    std::int32_t Value = 0;
    const bool Valid = ParseNumber(C.Text, Value);
    Check(Valid == C.Valid, C.Text);
    if (Valid && C.Valid) CheckEqual(Value, C.Value, C.Text);
  }
  // $12345 is 74565, and 74565 - 65536 = 9029 = $2345.
  CheckEqual(TextToNumber(ShortText("$12345")), 0x2345, "TextToNumber keeps the low 16 bits");
  // 40000 is above 32767, the largest signed 16-bit value, so it comes out as -25536.
  CheckEqual(TextToNumber(ShortText("40000")), 40000 - 65536, "TextToNumber reads them as signed");
}

void TestWords() {
  // Positions count from 1: two blanks put "7:30" at 3, and it ends at 6, so three more blanks put
  // "12" at 10. The semicolon counts as a word, which makes four words, and a fifth gives 0.
  const ShortText Line("  7:30   12 ; note");
  CheckEqual(WordPosition(1, 1, Line), 3, "first word");
  CheckEqual(WordPosition(1, 2, Line), 10, "second word");
  CheckEqual(WordPosition(1, 5, Line), 0, "no fifth word");
  Check(ExtractWords(Line, 2, 2) == "12 ;", "words two and three");
  // C2h 85h is the UTF-8 form of the control character U+0085, and both its bytes are escaped. The
  // z also ends the \x01 escape in the source, which would go on through any hexadecimal digit.
  Check(VisibleWord("a\t\x01z\xc2\x85").View() == "a\\t\\x01z\\xC2\\x85", "control bytes escaped");
}

void TestEventLines() {
  struct Case {
    std::string_view Line;
    LineFault Fault;
    std::uint16_t Minutes;
    std::uint8_t Level;
  };
  // The bad levels would pass if they were cut before the range check: 256 and 65536 have a low
  // byte of 0, and $100FF has one of 255.
  constexpr std::array<Case, 9> Cases{{
      {"7:30 12 morning", LineFault::None, 7 * 60 + 30, 12},
      {"23:59 $FF", LineFault::None, 23 * 60 + 59, 255},
      {"12:5 +3", LineFault::None, 12 * 60 + 5, 3},
      {"7:", LineFault::MissingLevel, 0, 0},
      {"7:30 256", LineFault::BadLevel, 0, 0},
      {"7:30 65536", LineFault::BadLevel, 0, 0},
      {"7:30 $100FF", LineFault::BadLevel, 0, 0},
      {"24:00 1", LineFault::BadTime, 0, 0},
      {"1:2:3 1", LineFault::BadTime, 0, 0},
  }};
  EventTable Table;
  ClearEventTable(Table);
  std::size_t Slot = 0;
  for (const Case& C : Cases) {
    const ShortText Line(C.Line);
    const LineCheck Found = CheckEventLine(Line);
    Check(Found.Fault == C.Fault, C.Line);
    // Only a line that is both expected and found to be good takes a slot, so the rejected ones
    // leave no gap in the table.
    if (C.Fault != LineFault::None || Found.Fault != LineFault::None) continue;
    CheckEqual(Found.Event.Minutes, C.Minutes, C.Line);
    CheckEqual(Found.Event.ErrorLevel, C.Level, C.Line);
    Table[Slot++] = Found.Event;
  }
  const ScheduleBytes Bytes = EncodeEventTable(Table);
  // 7:30 is 450 minutes, 01C2h, so byte 0 is C2h and byte 1 is 01h.
  CheckEqual(Bytes[0] | Bytes[1] << 8U, 7 * 60 + 30, "minutes little-endian first");
  // Three of the lines are good, and byte 12 lies in a slot that ClearEventTable left empty. More
  // good lines in Cases could fill that slot and change this byte.
  CheckEqual(Bytes[12], 0xFF, "an empty slot's minutes");
  Check(DecodeEventTable(Bytes) == Table, "the 40 bytes decode to the table encoded");
}

void TestArguments() {
  // With a count of 0 and no argument array, the words come from the DOS command tail, so this
  // test holds only when the program is run as "one  two -eX".
  const std::span<const char* const> Arguments = ProgramArguments(0, nullptr);
  CheckEqual(static_cast<long>(Arguments.size()), 3, "three arguments from the command tail");
  if (Arguments.size() == 3) {
    Check(std::string_view(Arguments[0]) == "one", "first argument");
    Check(std::string_view(Arguments[1]) == "two", "second argument, after two spaces");
    Check(std::string_view(Arguments[2]) == "-eX", "third argument");
  }
}

void TestReading() {
  SystemFile File;
  FileStatus Status;
  CheckEqual(OpenForReading("FIVE.TXT", File, &Status), 0, "an event file opens");
  CheckEqual(static_cast<long>(Status.Size), 5, "its size");
  Check(Status.Kind == FileKind::Regular, "a regular file");
  std::array<char, 8> Room{};
  std::size_t Got = 0;
  CheckEqual(ReadBytes(File.Get(), Room, Got), 0, "read");
  Check(std::string_view(Room.data(), Got) == "12345", "the bytes read");
  // The end of the file is no error: the call returns 0 and sets Got, still 5 from the first read,
  // to 0.
  CheckEqual(ReadBytes(File.Get(), Room, Got), 0, "read at the end");
  CheckEqual(static_cast<long>(Got), 0, "nothing at the end");
  CheckEqual(File.Close(), 0, "close");

  SystemFile Other;
  FileStatus Same;
  CheckEqual(OpenForReading(".\\five.txt", Other, &Same), 0, "the same file by another spelling");
  // TestReplacing relies on this: the identity is what lets the event file be recognized under
  // another spelling.
  Check(Same.Identity == Status.Identity, "one identity for both spellings");
  FileStatus Query;
  CheckEqual(QueryFile(Other.Get(), Query), 0, "QueryFile");
  Check(Query.Identity == Status.Identity && Query.Size == 5, "QueryFile knows the file");

  struct Refusal {
    const char* Path;
    int Error;
  };
  // Devices are refused although DOS can open them, and a missing folder (3, path not found) is
  // told apart from a missing file.
  const std::array<Refusal, 5> Refusals{{
      {"NUL", DosAccessDenied},
      {"CON", DosAccessDenied},
      {"SUB", DirectoryError()},
      {"MISSING.CFG", DosFileNotFound},
      {"NOFOLDER\\A.CFG", 3},
  }};
  for (const Refusal& R : Refusals) {
    SystemFile Refused;
    CheckEqual(OpenForReading(R.Path, Refused), R.Error, R.Path);
    Check(!Refused.IsOpen(), "a refused file is not open");
  }
}

void TestWriting() {
  MakeFile("W.TXT", "abc");
  // 3D02h opens for reading and writing with the position at 0. A DOS write with CX = 0 cuts the
  // file at its position, so if WriteBytes passed an empty write on to DOS, W.TXT would lose its
  // three bytes.
  DosRegisters Open{.AX = 0x3D02, .DX = Offset("W.TXT")};
  Check(CallDos(Open) == 0, "open for writing");
  SystemFile File(Open.AX);
  CheckEqual(WriteBytes(File.Get(), "", 0), 0, "a write of no bytes");
  CheckEqual(File.Close(), 0, "close");
  Check(Content("W.TXT") == "abc", "a write of no bytes leaves the file whole");

  DosRegisters Create{.AX = 0x3C00, .CX = 0, .DX = Offset("L.TXT")};
  Check(CallDos(Create) == 0, "create");
  SystemFile Lines(Create.AX);
  CheckEqual(WriteLines(Lines.Get(), "one\n\ntwo\n"), 0, "WriteLines");
  CheckEqual(Lines.Close(), 0, "close");
  Check(Content("L.TXT") == "one\r\n\r\ntwo\r\n", "line ends as CR LF");

  // 6 is the DOS code for an invalid handle.
  CheckEqual(CloseHandleOf(99), 6, "closing a handle that is not open");
}

// Every byte differs, so a lost or shifted one shows in the comparison. The values 10, 13 and 26
// (LF, CR and Ctrl-Z) would also reveal a write or read in text mode.
constexpr std::array<std::uint8_t, 40> NewBytes{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                                29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
std::string_view NewText() { return {reinterpret_cast<const char*>(NewBytes.data()), NewBytes.size()}; }

void TestReplacing() {
  // No schedule yet, a 40-byte one (written in place), one of another size.
  for (const std::string_view Old :
       {std::string_view(), std::string_view("0123456789012345678901234567890123456789"), std::string_view("old")}) {
    // An empty Old stands for no file at all, not for a file of no bytes. The Delete that ends
    // each round lets the next one start without S.SCD.
    if (!Old.empty()) MakeFile("S.SCD", Old);
    const ReplaceOutcome Outcome = ReplaceFileSafely("S.SCD", NewBytes, nullptr);
    CheckEqual(Outcome.Error, 0, "replacing a schedule");
    Check(Outcome.Replaced, "replaced");
    Check(Content("s.scd") == NewText(), "the new bytes stand");
    Check(!AnyFile("TQ*.TMP"), "no temporary file is left");
    CheckEqual(Delete("S.SCD"), 0, "remove the schedule");
  }

  // On drive A:, a FAT image whose R.SCD ("read-only") has the read-only
  // attribute.
  ReplaceOutcome Outcome = ReplaceFileSafely("A:\\R.SCD", NewBytes, nullptr);
  CheckEqual(Outcome.Error, DosAccessDenied, "a read-only schedule is refused");
  Check(Outcome.Step == ReplaceStep::Refusing, "by the refusing step");
  Check(Content("A:\\R.SCD") == "read-only", "and keeps its bytes");
  Check(!AnyFile("A:\\TQ*.TMP"), "no temporary file is left there");

  struct Refusal {
    const char* Path;
    int Error;
    ReplaceStep Step;
  };
  // An existing target of the wrong kind is turned down by the Refusing step, while a missing
  // folder already fails in Checking.
  const std::array<Refusal, 3> Refusals{{
      {"SUB", DirectoryError(), ReplaceStep::Refusing},
      {"NUL", DosAccessDenied, ReplaceStep::Refusing},
      {"NOFOLDER\\S.SCD", 3, ReplaceStep::Checking},
  }};
  for (const Refusal& R : Refusals) {
    Outcome = ReplaceFileSafely(R.Path, NewBytes, nullptr);
    CheckEqual(Outcome.Error, R.Error, R.Path);
    Check(Outcome.Step == R.Step && !Outcome.Replaced, R.Path);
  }

  // The event file itself, by any spelling, is never the schedule.
  SystemFile Event;
  FileStatus Status;
  CheckEqual(OpenForReading("FIVE.TXT", Event, &Status), 0, "open the event file");
  // The identity taken when the event file was opened goes in as the third argument; the calls
  // above pass nullptr and so name no file to protect. Event is still open here.
  Outcome = ReplaceFileSafely("five.txt", NewBytes, &Status.Identity);
  CheckEqual(Outcome.Error, DosAccessDenied, "the event file is refused as schedule");
  Check(Content("FIVE.TXT") == "12345", "and keeps its bytes");
  Check(!AnyFile("TQ*.TMP"), "no temporary file is left");
}

void TestReasons() {
  std::array<char, 64> Room{};
  // 2 and 5 are DOS codes, while ShortWriteError is the program's own; a code without a text is
  // shown by its number.
  Check(ErrorReason(2, Room) == "File not found", "reason 2");
  Check(ErrorReason(5, Room) == "Access denied", "reason 5");
  Check(ErrorReason(ShortWriteError, Room) == "short write", "short write");
  Check(ErrorReason(77, Room) == "Unknown error 77", "an unknown code");
}

/// The runtime's 64-bit shifts, which -Oz calls for a count known only at
/// run time: each half, and the move of a half from 32 on.
void TestShifts() {
  struct Case {
    unsigned Count;
    std::uint64_t Left;
    std::uint64_t Right;
  };
  constexpr std::uint64_t Value = 0xF123456789ABCDEFU;
  // A count of 0 must carry no bits between the halves, and 31 is the last count below the move of
  // a whole half. For 36 to the left, the low half 89ABCDEFh moves up and then shifts by 4, giving
  // 9ABCDEF0h. The top bit of Value is set, so 63 to the right gives 1 only if zeros are shifted
  // in.
  constexpr std::array<Case, 7> Cases{{
      {0, 0xF123456789ABCDEFU, 0xF123456789ABCDEFU},
      {1, 0xE2468ACF13579BDEU, 0x7891A2B3C4D5E6F7U},
      {4, 0x123456789ABCDEF0U, 0x0F123456789ABCDEU},
      {31, 0xC4D5E6F780000000U, 0x00000001E2468ACFU},
      {32, 0x89ABCDEF00000000U, 0x00000000F1234567U},
      {36, 0x9ABCDEF000000000U, 0x000000000F123456U},
      {63, 0x8000000000000000U, 0x0000000000000001U},
  }};
  for (const Case& C : Cases) {
    // Through a volatile, so that the compiler cannot fold the shift.
    volatile unsigned Count = C.Count;
    // Count is volatile, so each of the two shifts reads it anew at run time.
    Check((Value << Count) == C.Left, "a 64-bit shift left");
    Check((Value >> Count) == C.Right, "a 64-bit shift right");
  }
}

}  // namespace

// TestArguments has to run before TestReplacing, whose AnyFile calls overwrite the command tail;
// the last check then asks for the arguments once more.
int main() {
  TestNumbers();
  TestShifts();
  TestWords();
  TestEventLines();
  TestArguments();
  TestReading();
  TestWriting();
  TestReplacing();
  TestReasons();
  // The find-first calls above wrote their results over the command tail.
  const std::span<const char* const> Again = ProgramArguments(0, nullptr);
  // The size is tested first, so Again[2] is read only when there are three arguments.
  Check(Again.size() == 3 && std::string_view(Again[2]) == "-eX", "the arguments outlive a find-first call");
  // The totals are printed after the last check, so that they include it.
  SayNumber(Checks);
  Say(" checks, ");
  SayNumber(Failures);
  Say(" failed\n");
  return Failures == 0 ? 0 : 1;
}
