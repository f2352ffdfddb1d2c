// SPDX-License-Identifier: MIT
#include "schedule/event_reader.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <ostream>
#include <string>
#include <vector>

#include "schedule/event_compile.h"
#include "tests/test_support.h"

namespace {

// Drives the event compiler, the line cutter and ReadEventFile with literal bytes and compares the
// slots, messages and line records with literal expectations. The table cases are fed whole, one
// byte at a time and in sevens, so a result that depends on where a piece ends shows up. Compile
// goes through Feed, Ended and Finish, while Observe records the cut lines through CutLines and
// FinishLines. Outside Windows the same bytes also go through a real file, where a fault ends the
// run instead of being handed back.
struct Outcome {
  std::vector<EventSlot> Events;  // slots 1 to EventCount
  std::string Message;            // the FatalError message, if any
};

/// Compiles Bytes fed in pieces of at most Piece bytes, on the path tarquel
/// takes, with the fault handed back.
Outcome Compile(const std::string& Bytes, std::size_t Piece) {
  EventCompiler Compiler;
  // No further piece is fed once Ended() is true, and empty input goes straight to Finish. At
  // stays below Bytes.size(), so substr cannot throw and cuts the last piece short.
  for (std::size_t At = 0; At < Bytes.size() && !Compiler.Ended(); At += Piece) {
    Compiler.Feed(std::string_view(Bytes).substr(At, Piece));
  }
  const CompiledEvents Compiled = Compiler.Finish();
  Outcome Result;
  if (Compiled.Faulty) Result.Message = Compiled.Message.View();
  // Events compiled before a fault are kept beside the message, so a case can expect both: one
  // good line and then a bad one give one slot and a text.
  for (std::size_t Slot = 0; Slot < Compiled.Events; ++Slot) Result.Events.push_back(Compiled.Table[Slot]);
  // Outcome drops the slots past the count, so they are checked here, for every case and piece
  // size.
  for (std::size_t Slot = Compiled.Events; Slot < MaxEvents; ++Slot) EXPECT_EQ(Compiled.Table[Slot], EmptySlot);
  return Result;
}

// Minutes count from midnight: 7:30 is 7 * 60 + 30 = 450 and 23:59 is 1439. The last field is 0 in
// a filled slot.
constexpr EventSlot At(std::uint16_t Minutes, std::uint8_t Level) { return {Minutes, Level, 0}; }

std::vector<EventSlot> TenSlots() {
  std::vector<EventSlot> Slots;
  for (std::uint8_t I = 0; I < 10; ++I) Slots.push_back(At(I, I));
  return Slots;
}

// Compared byte for byte with the compiler's message, so the spelling is part of the expectation.
const std::string MissingLevel = "Missing errorlevel speficification in one of your events.";

TEST(EventCompilerTest, CutsLinesPassesOverCommentsAndTakesAtMostTenEvents) {
  struct Case {
    std::string Name;
    std::string Bytes;
    std::vector<EventSlot> Events;
    std::string Message;
  };
  const std::string Long(300, 'x');
  // The 255-byte limit is tested from both sides: "7:30" and 251 blanks fill 255 bytes, so the
  // "12" after them is lost and the level is missing, while 249 blanks leave room for it (4 + 249
  // + 2 = 255). "\x1A" stands in a literal of its own because a hex escape would also take in a
  // following digit such as the 8 of "8:00". The NUL case passes its length, 9, since a plain C
  // string would end at the NUL.
  const Case Cases[] = {
      {"empty file", "", {}, ""},
      {"comments and empty lines", ";a\r\n\r\n;7:30 1\n\n\r;\r", {}, ""},
      {"CR LF", "7:30 12\r\n8:00 1\r\n", {At(450, 12), At(480, 1)}, ""},
      {"LF", "7:30 12\n8:00 1\n", {At(450, 12), At(480, 1)}, ""},
      {"CR", "7:30 12\r8:00 1\r", {At(450, 12), At(480, 1)}, ""},
      {"LF CR is two line ends", "7:30 12\n\r8:00 1", {At(450, 12), At(480, 1)}, ""},
      {"last line without line end", "; x\r\n23:59 255", {At(1439, 255)}, ""},
      {"Ctrl-Z ends the file",
       "7:30 12\r\n\x1A"
       "8:00 bad\r\n",
       {At(450, 12)},
       ""},
      {"Ctrl-Z ends the line it stands in", "7:30 12\x1A junk", {At(450, 12)}, ""},
      {"Ctrl-Z first",
       "\x1A"
       "7:30 12",
       {},
       ""},
      {"Ctrl-Z in the skipped tail of a long line",
       "7:30 12 " + Long +
           "\x1A"
           "\r\nbad line\r\n",
       {At(450, 12)},
       ""},
      {"a long line is skipped to its line end", "7:30 12 " + Long + "\r\n8:00 1\n", {At(450, 12), At(480, 1)}, ""},
      {"only the first 255 bytes are judged", "7:30" + std::string(251, ' ') + "12\r\n", {}, MissingLevel},
      {"a 255-byte line is kept whole", "7:30" + std::string(249, ' ') + "12\r\n", {At(450, 12)}, ""},
      {"blanks before ; make an event line", "  ;\r\n", {}, MissingLevel},
      {"a line of blanks is an event line", "7:30 1\r\n   \r\n", {At(450, 1)}, MissingLevel},
      {"eleventh line passed over unchecked", TenEvents("\r\n") + "bad\r\n", TenSlots(), ""},
      {"eleventh line after LF", TenEvents("\n") + "99:99 999\n", TenSlots(), ""},
      {"a bad line stops the reading",
       "7:30 1\r\n7:30 x\r\n8:00 2\r\n",
       {At(450, 1)},
       "Can't make sense of errorlevel 'x'"},
      {"NUL and high bytes are bytes of the line",
       std::string("7:30 1\0\r\n", 9),
       {},
       "Can't make sense of errorlevel '1\\x00'"},
      {"high bytes in a remark", "7:30 1 \xE9t\xE9\r\n", {At(450, 1)}, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Whole, and a byte at a time, which puts every line end and Ctrl-Z at
    // the edge of a block somewhere.
    for (const std::size_t Piece : {C.Bytes.size() + 1, std::size_t{1}, std::size_t{7}}) {
      SCOPED_TRACE(Piece);
      const Outcome Result = Compile(C.Bytes, Piece);
      EXPECT_EQ(Result.Events, C.Events);
      EXPECT_EQ(Result.Message, C.Message);
    }
#if !defined(_WIN32)
    // tarquel's own routine, over a real file: the same table, or the same
    // message through FatalError.
    TempDir Dir;
    WriteFile(Dir / "day.cfg", C.Bytes);
    SystemFile Input(::open((Dir / "day.cfg").c_str(), O_RDONLY));
    ASSERT_TRUE(Input.IsOpen());
    // A fault ends the run inside ReadEventFile, so no table comes back to compare. Good input is
    // therefore run under Captured and faulty input under StopOf, which gives the exit status and
    // the console text, the progress line included.
    if (C.Message.empty()) {
      CompiledEvents Read;
      EXPECT_EQ(Captured([&] { Read = ReadEventFile(Input, "day.cfg"); }), Reading);
      EXPECT_EQ(std::vector<EventSlot>(Read.Table.begin(), Read.Table.begin() + Read.Events), C.Events);
    } else {
      const Stopped Stop = StopOf([&] { (void)ReadEventFile(Input, "day.cfg"); });
      EXPECT_EQ(Stop.Status, 255);
      EXPECT_EQ(Stop.Console, Reading + ErrorBlock(C.Message));
    }
#endif
  }
}

/// A line as an observer was told of it, with its kept bytes copied.
struct Seen {
  std::uint64_t Number;
  std::uint64_t Offset;
  std::uint64_t Length;
  std::string Head;
  LineEnd End;
  LineKind Kind;
  std::size_t Slot;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// Lets a failed EXPECT_EQ print the lines in readable form; the two enums appear as their numbers.
std::ostream& operator<<(std::ostream& Out, const Seen& S) {
  return Out << "{" << S.Number << ", @" << S.Offset << ", " << S.Length << " bytes, '" << S.Head << "', end "
             << static_cast<int>(S.End) << ", kind " << static_cast<int>(S.Kind) << ", slot " << S.Slot << "}";
}

/// A receiver that sees every line and keeps what it was told.
struct Recorder {
  static constexpr bool SeesEveryLine = true;
  std::vector<Seen> Lines;
  bool TakeLine(const CutLine& Line) {
    Lines.push_back(
        {Line.Number, Line.Offset, Line.Length, std::string(Line.Head.View()), Line.End, Line.Kind, Line.Slot});
    // Every line is accepted, even one like "a" that is no valid event: these tests judge how
    // lines are cut and classed, not whether they parse.
    return true;
  }
};

/// Feeds Bytes in pieces of at most Piece bytes to the line cutter with a
/// receiver that sees every line, and returns what it was told.
std::vector<Seen> Observe(const std::string& Bytes, std::size_t Piece) {
  Recorder Observer;
  LineCutter Cutter;
  // Piece must be above 0 or the loop would not end. Unlike Compile, this goes on feeding after a
  // Ctrl-Z, so the cutter itself has to ignore what follows it.
  for (std::size_t At = 0; At < Bytes.size(); At += Piece) {
    CutLines(Cutter, std::string_view(Bytes).substr(At, Piece), Observer);
  }
  // Hands over a last line that has no line end, such as the "c" expected with EndOfFile. After
  // "a\n" nothing is pending and no line is added.
  FinishLines(Cutter, Observer);
  return Observer.Lines;
}

TEST(LineCutterTest, TellsAnObserverOfEveryLineWithItsNumberPlaceLengthEndAndKind) {
  using enum LineEnd;
  using enum LineKind;
  struct Case {
    std::string Name;
    std::string Bytes;
    std::vector<Seen> Lines;
  };
  const std::string Long = "7:30 1 " + std::string(300, 'r');
  std::vector<Seen> Eleven;
  std::string ElevenBytes;
  for (std::size_t I = 0; I < 10; ++I) {
    const std::string Line = "0:0" + std::to_string(I) + " 1";
    Eleven.push_back({I + 1, I * 8, 6, Line, CarriageReturn, Event, I + 1});
    ElevenBytes += Line + "\r\n";
  }
  ElevenBytes += "bad\r\n;c\r\n\r\n  \x1A";
  Eleven.push_back({11, 80, 3, "bad", CarriageReturn, PassedOver, 0});
  Eleven.push_back({12, 85, 2, ";c", CarriageReturn, Comment, 0});
  Eleven.push_back({13, 89, 0, "", CarriageReturn, Empty, 0});
  Eleven.push_back({14, 91, 2, "  ", CtrlZ, PassedOver, 0});
  // Length leaves out the line end but counts bytes that Head dropped: the long line has 7 + 300 =
  // 307 bytes, and the next starts at 307 + 2 = 309. A CR LF pair is reported as CarriageReturn.
  const Case Cases[] = {
      {"empty file", "", {}},
      {"CR LF is one line end, LF CR two",
       "a\r\n;b\n\rc",
       {{1, 0, 1, "a", CarriageReturn, Event, 1},
        {2, 3, 2, ";b", LineFeed, Comment, 0},
        {3, 6, 0, "", CarriageReturn, Empty, 0},
        {4, 7, 1, "c", EndOfFile, Event, 2}}},
      {"CR CR LF", "a\r\r\n", {{1, 0, 1, "a", CarriageReturn, Event, 1}, {2, 2, 0, "", CarriageReturn, Empty, 0}}},
      {"a line end at the end makes no further line", "a\n", {{1, 0, 1, "a", LineFeed, Event, 1}}},
      {"Ctrl-Z ends the file and its line",
       "a\r\n\x1A b\r\n",
       {{1, 0, 1, "a", CarriageReturn, Event, 1}, {2, 3, 0, "", CtrlZ, Empty, 0}}},
      {"a long line keeps 255 bytes and tells its length",
       Long + "\r\n;" + std::string(300, 'c'),
       {{1, 0, 307, Long.substr(0, 255), CarriageReturn, Event, 1},
        {2, 309, 301, ";" + std::string(254, 'c'), EndOfFile, Comment, 0}}},
      {"lines after the tenth are still cut", ElevenBytes, Eleven},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // One more than the size passes the whole input as a single piece.
    for (const std::size_t Piece : {C.Bytes.size() + 1, std::size_t{1}, std::size_t{7}}) {
      SCOPED_TRACE(Piece);
      EXPECT_EQ(Observe(C.Bytes, Piece), C.Lines);
    }
  }
}

#if !defined(_WIN32)
// Linux only: the files are opened with open(2). Under Wine the reader reads
// every end-to-end run's event file.

TEST(EventReaderTest, ReadsAFileLargerThanOneBlockAndClosesIt) {
  TempDir Dir;
  // A 1 MiB line passed over, then events split across block edges.
  std::string Text = ";" + std::string(1 << 20, 'c') + "\n";
  for (int I = 0; I < 9; ++I) Text += ";" + std::string(70000, 'x') + "\r\n1:0" + std::to_string(I) + " 7\r\n";
  WriteFile(Dir / "big.cfg", Text + "2:00 8");
  SystemFile Input(::open((Dir / "big.cfg").c_str(), O_RDONLY));
  ASSERT_TRUE(Input.IsOpen());
  CompiledEvents Read;
  EXPECT_EQ(Captured([&] { Read = ReadEventFile(Input, "big.cfg"); }), "Reading your event file....\n");
  EXPECT_EQ(Read.Events, 10U);
  // ReadEventFile closes the file it was given, so the caller is left with a closed SystemFile.
  EXPECT_FALSE(Input.IsOpen());
  // 1:00 to 1:08 are minutes 60 to 68; the tenth event, 2:00, is minute 120 and comes from a last
  // line without a line end.
  for (std::uint8_t I = 0; I < 9; ++I) EXPECT_EQ(Read.Table[I], At(static_cast<std::uint16_t>(60 + I), 7));
  EXPECT_EQ(Read.Table[9], At(120, 8));
}

TEST(EventReaderTest, AReadFailureIsARuntimeErrorNamingTheFile) {
  TempDir Dir;
  SystemFile Input(::open(Dir.Path().c_str(), O_RDONLY | O_DIRECTORY));  // read(2) gives EISDIR
  // Takes the console output of the run, so that only the read can fail.
  SystemFile Console(::open("/dev/null", O_WRONLY));
  const RuntimeStop Stop = RuntimeStopOf([&] { (void)ReadEventFile(Input, "dir.cfg"); }, Console.Get());
  EXPECT_EQ(Stop.ErrorNumber, EISDIR);
  // The line names the file by the text passed in, "dir.cfg", not by the path that was opened, and
  // pads the number to three digits.
  EXPECT_EQ(Stop.Line, "Runtime error 021 at reading event file 'dir.cfg' (Is a directory).\n");
}

#endif  // !defined(_WIN32)

}  // namespace
