// SPDX-License-Identifier: MIT
#include "checker/fix.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "checker/check.h"
#include "checker/fix_files.h"
#include "checker/near.h"
#include "schedule/event_compile.h"
#include "schedule/line_check.h"
#include "tests/test_support.h"

namespace {

// Checks the advice the checker gives on event files, the edits the fixer makes, and how both
// agree with the event compiler. Most tests pass bytes in memory through small helpers that check,
// fix or compile them; each helper builds its objects anew, so no state passes from one call to
// the next. The compiler serves as the judge: a fix must not alter what it makes of a file it
// takes, and the checker must call a file faulty just when it does. Tables of cases cover single
// lines and whole files, a seeded generator covers mixtures of them, and the last test runs the
// built program on real files in a temporary folder.
struct Found {
  std::uint64_t Line;
  std::uint64_t Column;
  Severity Level;
  std::string Text;
};

class Keeper final : public FindingSink {
 public:
  // The text is copied into a string of its own, so a kept finding does not depend on what F
  // refers to once this call is over.
  void Take(const Finding& F) override { Kept.push_back({F.Line, F.Column, F.Level, std::string(F.Text)}); }
  std::vector<Found> Kept;
};

class Collected final : public TextWriter {
 public:
  // Output may come in any number of pieces; they are joined in the order they arrive, so tests
  // compare the whole text and not how it was cut.
  void Put(std::string_view Piece) override { Text += Piece; }
  std::string Text;
};

// Feeds all the bytes as one piece and reads the sink only after Finish, so findings made at the
// end of the input are included. Summary may be null when a test needs the findings alone.
std::vector<Found> CheckBytes(const std::string& Bytes, CheckSummary* Summary = nullptr) {
  Keeper Sink;
  EventFileCheck Check(Sink);
  Check.Feed(Bytes);
  const CheckSummary Got = Check.Finish();
  if (Summary != nullptr) *Summary = Got;
  return Sink.Kept;
}

struct FixedFile {
  std::string Bytes;
  // The texts of the reported changes in the order they were reported; their lines, columns and
  // severities are dropped here and are checked through the program's output in the last test.
  std::vector<std::string> Changes;
};

// Whatever the fixer sends to the sink counts as a change, and the number it returns must match. A
// finding that told of no change would therefore show up in Changes and fail the tests that
// compare that list.
FixedFile Fix(const std::string& Bytes) {
  Keeper Sink;
  Collected Out;
  const std::size_t Made = FixEventFile(Bytes, Out, Sink);
  FixedFile Result{Out.Text, {}};
  for (const Found& F : Sink.Kept) Result.Changes.push_back(F.Text);
  EXPECT_EQ(Made, Sink.Kept.size());
  return Result;
}

// Gives the verdict the other helpers are measured against: whether the bytes are faulty, with
// which message, and which table and events come of them.
CompiledEvents Compile(const std::string& Bytes) {
  EventCompiler Compiler;
  Compiler.Feed(Bytes);
  return Compiler.Finish();
}

// Each rule of near reading, several times: the line, the column and text
// of the note the checker gives, and the line as --fix writes it.
TEST(FixTest, NamesEachNearReadingAtItsWordAndFixesIt) {
  struct Case {
    std::string Line;
    std::uint64_t Column;
    std::string Note;
    std::string Fixed;
  };
  const Case Cases[] = {
      // A good time or level, then more bytes in the same word.
      {"20:00 20(news)", 7, "a space is missing after '20': write '20(news)' as '20 (news)'", "20:00 20 (news)"},
      {"7:00 7;wake", 6, "a space is missing after '7': write '7;wake' as '7 ;wake'", "7:00 7 ;wake"},
      {"8:00,12", 1, "a space is missing after '8:00': write '8:00,12' as '8:00 12'", "8:00 12"},
      {"  9:15;4 x", 3, "a space is missing after '9:15': write '9:15;4' as '9:15 4'", "  9:15 4 x"},
      {"7:00 20(", 6, "a space is missing after '20': write '20(' as '20 ('", "7:00 20 ("},
      {"7:00 $1F(x)", 6, "a space is missing after '$1F': write '$1F(x)' as '$1F (x)'", "7:00 $1F (x)"},
      // A stray separator before or after it.
      {"7:00 12,", 6, "a stray ',' stands beside '12': write '12,' as '12'", "7:00 12"},
      {"7:00 ,12", 6, "a stray ',' stands beside '12': write ',12' as '12'", "7:00 12"},
      {"8:00, 5", 1, "a stray ',' stands beside '8:00': write '8:00,' as '8:00'", "8:00 5"},
      {".7:30 1", 1, "a stray '.' stands beside '7:30': write '.7:30' as '7:30'", "7:30 1"},
      // A letter where a digit is meant.
      {"21:3O 4", 1, "the letter 'O' stands for the digit 0: write '21:3O' as '21:30'", "21:30 4"},
      {"l2:00 1", 1, "the letter 'l' stands for the digit 1: write 'l2:00' as '12:00'", "12:00 1"},
      {"o7:15 2", 1, "the letter 'o' stands for the digit 0: write 'o7:15' as '07:15'", "07:15 2"},
      {"7:00 1O", 6, "the letter 'O' stands for the digit 0: write '1O' as '10'", "7:00 10"},
      {"7:00 2I x", 6, "the letter 'I' stands for the digit 1: write '2I' as '21'", "7:00 21 x"},
      // Other separators of hours and minutes.
      {"5.45 1", 1, "the separator of hours and minutes is ':': write '5.45' as '5:45'", "5:45 1"},
      {"12,15 7", 1, "the separator of hours and minutes is ':': write '12,15' as '12:15'", "12:15 7"},
      {"05h45 1", 1, "the separator of hours and minutes is ':': write '05h45' as '05:45'", "05:45 1"},
      {"12H15 8", 1, "the separator of hours and minutes is ':': write '12H15' as '12:15'", "12:15 8"},
      {"7;30 2", 1, "the separator of hours and minutes is ':': write '7;30' as '7:30'", "7:30 2"},
      {"5 45 3 tea", 1, "the separator of hours and minutes is ':': write '5 45' as '5:45'", "5:45 3 tea"},
      // Every am and pm.
      {"12am 2", 1, "times are on the 24-hour clock, with no am or pm: write '12am' as '0:00'", "0:00 2"},
      {"3pm 5", 1, "times are on the 24-hour clock, with no am or pm: write '3pm' as '15:00'", "15:00 5"},
      {"5:45a 6", 1, "times are on the 24-hour clock, with no am or pm: write '5:45a' as '5:45'", "5:45 6"},
      {"6:15P.M. 1", 1, "times are on the 24-hour clock, with no am or pm: write '6:15P.M.' as '18:15'", "18:15 1"},
      {"12:15pm 3", 1, "times are on the 24-hour clock, with no am or pm: write '12:15pm' as '12:15'", "12:15 3"},
      {"6:15 pm 1", 1, "times are on the 24-hour clock, with no am or pm: write '6:15 pm' as '18:15'", "18:15 1"},
      {"11 a.m. 4", 1, "times are on the 24-hour clock, with no am or pm: write '11 a.m.' as '11:00'", "11:00 4"},
      {"12 p 4", 1, "times are on the 24-hour clock, with no am or pm: write '12 p' as '12:00'", "12:00 4"},
      // Hexadecimal in other notations, also with a digit that is none.
      {"7:00 0x1F", 6, "hexadecimal is written with '$': write '0x1F' as '$1F'", "7:00 $1F"},
      {"7:00 1Fh", 6, "hexadecimal is written with '$': write '1Fh' as '$1F'", "7:00 $1F"},
      {"7:00 #1F x", 6, "hexadecimal is written with '$': write '#1F' as '$1F'", "7:00 $1F x"},
      {"7:00 &H1F", 6, "hexadecimal is written with '$': write '&H1F' as '$1F'", "7:00 $1F"},
      {"7:00 16#1F#", 6, "hexadecimal is written with '$': write '16#1F#' as '$1F'", "7:00 $1F"},
      {"7:00 -0x1f", 6, "hexadecimal is written with '$': write '-0x1f' as '-$1f'", "7:00 -$1f"},
      {"7:00 0x1G", 6, "hexadecimal is written with '$': write '0x1G' as '$1G', though 'G' is not a hexadecimal digit",
       "7:00 $1G"},
      {"7:00 #Z", 6, "hexadecimal is written with '$': write '#Z' as '$Z', though 'Z' is not a hexadecimal digit",
       "7:00 $Z"},
      // Leading zeros that make the time too long; 24:00.
      {"007:30 1", 1, "leading zeros make the time longer than 5 characters: write '007:30' as '07:30'", "07:30 1"},
      {"0005:45 2", 1, "leading zeros make the time longer than 5 characters: write '0005:45' as '05:45'", "05:45 2"},
      {"24:00 9", 1, "there is no hour 24; midnight is 0:00, the start of the day: write '24:00' as '0:00'", "0:00 9"},
      {"24:30 1", 1, "there is no hour 24; midnight is 0:00, the start of the day: write '24:30' as '0:30'", "0:30 1"},
      // A sign the level cannot take: named, with no fix.
      {"7:00 -5", 6, "an errorlevel cannot be negative: '-5' is below 0, and there is no fix to guess", "7:00 -5"},
      {"7:00 -200 x", 6, "an errorlevel cannot be negative: '-200' is below 0, and there is no fix to guess",
       "7:00 -200 x"},
      // Seconds: only ':00' has one meaning.
      {"13:15:00 1", 1, "a time has hours and minutes, and no seconds: write '13:15:00' as '13:15'", "13:15 1"},
      {"1:15:00 1", 1, "a time has hours and minutes, and no seconds: write '1:15:00' as '1:15'", "1:15 1"},
      {"13:15:01 1", 1,
       "a time has hours and minutes, and no seconds: '13:15:01' is not on a whole minute, and there is no fix to "
       "guess",
       "13:15:01 1"},
      {"23:59:59 1", 1,
       "a time has hours and minutes, and no seconds: '23:59:59' is not on a whole minute, and there is no fix to "
       "guess",
       "23:59:59 1"},
      // The comments of other systems, whose words are never read.
      {"REM 6:45 3 open", 1,
       "a comment starts with ';' in the first column; a line that starts with 'REM' is an event line: write 'REM' as "
       "';'",
       "; 6:45 3 open"},
      {"rem", 1,
       "a comment starts with ';' in the first column; a line that starts with 'rem' is an event line: write 'rem' as "
       "';'",
       ";"},
      {":: 12.15 1", 1,
       "a comment starts with ';' in the first column; a line that starts with '::' is an event line: write '::' as "
       "';'",
       "; 12.15 1"},
      {"-- 3pm 0x1F", 1,
       "a comment starts with ';' in the first column; a line that starts with '--' is an event line: write '--' as "
       "';'",
       "; 3pm 0x1F"},
      // A line that reads two ways is named, and never fixed.
      {"9pm 21:00 close", 1,
       "two times stand where a time and an errorlevel belong, '9pm' and '21:00': the line reads two ways, and there "
       "is no fix to guess",
       "9pm 21:00 close"},
      {"1A 15:30", 1,
       "two times stand where a time and an errorlevel belong, '1A' and '15:30': the line reads two ways, and there "
       "is no fix to guess",
       "1A 15:30"},
      {"12.15 12:15", 1,
       "two times stand where a time and an errorlevel belong, '12.15' and '12:15': the line reads two ways, and "
       "there is no fix to guess",
       "12.15 12:15"},
      {"7:30 8:00 backup", 1,
       "two times stand where a time and an errorlevel belong, '7:30' and '8:00': the line reads two ways, and there "
       "is no fix to guess",
       "7:30 8:00 backup"},
      {"6:45 7:00pm 3", 1,
       "two times stand where a time and an errorlevel belong, '6:45' and '7:00pm': the line reads two ways, and "
       "there is no fix to guess",
       "6:45 7:00pm 3"},
      {"7:00 3pm", 1,
       "two times stand where a time and an errorlevel belong, '7:00' and '3pm': the line reads two ways, and there "
       "is no fix to guess",
       "7:00 3pm"},
      {"6:15 pm 8:00", 1,
       "two times stand where a time and an errorlevel belong, '6:15 pm' and '8:00': the line reads two ways, and "
       "there is no fix to guess",
       "6:15 pm 8:00"},
      {"1A 0", 1,
       "'1A' reads as the time 1:00 and as the hexadecimal errorlevel $1A: the line reads two ways, and there is no "
       "fix to guess",
       "1A 0"},
      {"9a 0x1F", 1,
       "'9a' reads as the time 9:00 and as the hexadecimal errorlevel $9a: the line reads two ways, and there is no "
       "fix to guess",
       "9a 0x1F"},
      {"7:00 1a", 6,
       "'1a' reads as the time 1:00 and as the hexadecimal errorlevel $1a: the line reads two ways, and there is no "
       "fix to guess",
       "7:00 1a"},
      // $10A and $12A are past 255: a time alone.
      {"10a 1", 1, "times are on the 24-hour clock, with no am or pm: write '10a' as '10:00'", "10:00 1"},
      {"12A 1", 1, "times are on the 24-hour clock, with no am or pm: write '12A' as '0:00'", "0:00 1"},
      // A time word that holds the level is split only where no other level stands.
      {"8:00,12 x", 1, "a space is missing after '8:00': write '8:00,12' as '8:00 12'", "8:00 12 x"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    std::vector<std::string> Notes;
    for (const Found& F : CheckBytes(C.Line + "\r\n")) {
      if (F.Level == Severity::Note && F.Text != "tarquel stops at this line, the first fault, with this message" &&
          !F.Text.starts_with("the time ")) {
        Notes.push_back(std::to_string(F.Column) + ": " + F.Text);
      }
    }
    EXPECT_EQ(Notes, std::vector<std::string>{std::to_string(C.Column) + ": " + C.Note});
    const FixedFile Fixed = Fix(C.Line + "\r\n");
    EXPECT_EQ(Fixed.Bytes, C.Fixed + "\r\n");
    // The fixed line is one tarquel takes, unless the fix cannot be guessed.
    if (C.Fixed != C.Line && C.Fixed.find("$1G") == std::string::npos && C.Fixed.find("$Z") == std::string::npos &&
        C.Fixed.find('-') == std::string::npos) {
      EXPECT_FALSE(Compile(Fixed.Bytes).Faulty);
    }
  }
}

TEST(FixTest, GivesNoNearReadingWhereNoneIsMeant) {
  for (const std::string Line : {"7:00 $1G", "7:00 12abc", "99:99 1", "7:00 x", "25:00 1", "13pm 1", "7:00 0x",
                                 "lO:OO 1", "8:00,12 5", "7:00(x) 5", "8:00,0x1F", "24:00:00 1", "13:15:60 1",
                                 "13:15:0 1", "remark 1", "REM6:45 1", "; 7:00 0x1F", ";.7:30 1"}) {
    SCOPED_TRACE(Line);
    for (const Found& F : CheckBytes(Line + "\r\n")) {
      EXPECT_FALSE(F.Text.find("write '") != std::string::npos) << F.Text;
    }
    EXPECT_EQ(Fix(Line + "\r\n").Bytes, Line + "\r\n");
  }
}

// Two fixes of one meaning on one line are both named by the plain check,
// at the columns of the words as they stand, and --fix makes both in one
// round, at the same columns; the check of the fixed file names none.
TEST(FixTest, NamesAndMakesEveryFixOfALineInOneRoundAtItsColumn) {
  struct Case {
    std::string Line;
    std::vector<std::string> Named;  // "COLUMN: write 'A' as 'B'", as the plain check says
    std::vector<std::string> Made;   // "COLUMN: fixed: 'A' -> 'B'"
    std::string Fixed;
  };
  const Case Cases[] = {
      {"3:30pm 0x1A",
       {"1: times are on the 24-hour clock, with no am or pm: write '3:30pm' as '15:30'",
        "8: hexadecimal is written with '$': write '0x1A' as '$1A'"},
       {"1: fixed: '3:30pm' -> '15:30'", "8: fixed: '0x1A' -> '$1A'"},
       "15:30 $1A"},
      {"  12.15  1O x",
       {"3: the separator of hours and minutes is ':': write '12.15' as '12:15'",
        "10: the letter 'O' stands for the digit 0: write '1O' as '10'"},
       {"3: fixed: '12.15' -> '12:15'", "10: fixed: '1O' -> '10'"},
       "  12:15  10 x"},
      {"6:15 pm 0x1F",
       {"1: times are on the 24-hour clock, with no am or pm: write '6:15 pm' as '18:15'",
        "9: hexadecimal is written with '$': write '0x1F' as '$1F'"},
       {"1: fixed: '6:15 pm' -> '18:15'", "9: fixed: '0x1F' -> '$1F'"},
       "18:15 $1F"},
      {"24:00 -5",
       {"1: there is no hour 24; midnight is 0:00, the start of the day: write '24:00' as '0:00'",
        "7: an errorlevel cannot be negative: '-5' is below 0, and there is no fix to guess"},
       {"1: fixed: '24:00' -> '0:00'"},
       "0:00 -5"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    std::vector<std::string> Named;
    for (const Found& F : CheckBytes(C.Line + "\n")) {
      if (F.Text.find("write '") != std::string::npos || F.Text.find("no fix") != std::string::npos) {
        Named.push_back(std::to_string(F.Column) + ": " + F.Text);
      }
    }
    EXPECT_EQ(Named, C.Named);
    Keeper Sink;
    Collected Out;
    EXPECT_EQ(FixEventFile(C.Line + "\n", Out, Sink), C.Made.size());
    std::vector<std::string> Made;
    for (const Found& F : Sink.Kept) Made.push_back(std::to_string(F.Column) + ": " + F.Text);
    EXPECT_EQ(Made, C.Made);
    EXPECT_EQ(Out.Text, C.Fixed + "\n");
    for (const Found& F : CheckBytes(Out.Text)) EXPECT_EQ(F.Text.find("write '"), std::string::npos) << F.Text;
  }
  // The columns count the bytes of the file as it was read, a byte order
  // mark included.
  Keeper Sink;
  Collected Out;
  (void)FixEventFile(
      "\xEF\xBB\xBF"
      "3pm 0x1A\n",
      Out, Sink);
  ASSERT_EQ(Sink.Kept.size(), 3U);
  EXPECT_EQ(Sink.Kept[1].Column, 4U);
  EXPECT_EQ(Sink.Kept[2].Column, 8U);
  const std::vector<Found> Checked = CheckBytes(
      "\xEF\xBB\xBF"
      "3pm 0x1A\n");
  std::vector<std::uint64_t> Columns;
  for (const Found& F : Checked) {
    if (F.Text.find("write '") != std::string::npos) Columns.push_back(F.Column);
  }
  EXPECT_EQ(Columns, (std::vector<std::uint64_t>{4, 8}));
}

/// A random line of the near readings people write: a comment mark of
/// another system or none, then times and levels near and far from good,
/// parted by a space, a tab, a comma or nothing.
std::string RandomNearLine(std::mt19937& Random) {
  static const std::vector<std::string> Marks = {"",    "",   "",   "",   "",    "REM ", "rem\t",
                                                 ":: ", "--", "# ", "//", "  ;", "\t;"};
  static const std::vector<std::string> Times = {
      "7:30",     "12:05",    "0:00",  "23:59",  "3pm",   "3:30pm", "12am",    "6:15P.M.", "11 a.m.",
      "12.15",    "5,45",     "7h05",  "7;30",   "24:00", "24:30",  "007:30",  "21:3O",    "l2:00",
      "13:15:00", "13:15:30", "1A",    "9a",     "11a",   "12a",    "6:15",    "25:00",    "99:99",
      "5 45",     ".7:30",    "8:00,", "6:45pm", "1",     "\t7:30", "8:00,12", "12:00\t3", "24:00:00"};
  static const std::vector<std::string> Levels = {
      "1",        "12",  "255", "$FF",  "0x1A",   "1Ah", "#1F", "&H1F", "16#1F#", "0x1G", "1O",    "2I",  "-5", "256",
      "20(news)", "12,", ",12", "8:00", "7:00pm", "1A",  "x",   "pm",   "a.m.",   "45",   "21:00", "3pm", "0",  ""};
  static const std::vector<std::string> Gaps = {" ", " ", " ", "  ", "\t", ",", ""};
  static const std::vector<std::string> Tails = {"", "", " backup", " 3", " 0x1F", " 8:00", "\tx"};
  const auto Pick = [&](const std::vector<std::string>& From) { return From[Random() % From.size()]; };
  return Pick(Marks) + Pick(Times) + Pick(Gaps) + Pick(Levels) + Pick(Tails);
}

/// The text between the first "'" after Key in Text and the "'" before
/// Between, and what follows Between up to the next "'".
bool QuotedPair(const std::string& Text, const std::string& Key, const std::string& Between, std::string& A,
                std::string& B) {
  const std::size_t At = Text.find(Key);
  if (At == std::string::npos) return false;
  const std::size_t From = At + Key.size();
  const std::size_t Middle = Text.find(Between, From);
  const std::size_t To = Text.find('\'', Middle + Between.size());
  A = Text.substr(From, Middle - From);
  B = Text.substr(Middle + Between.size(), To - Middle - Between.size());
  return true;
}

// Over random files of near readings: --fix makes on each line exactly the
// fixes that the plain check names for it, at the columns it names, each
// on the line as it was read; a line that then passes is the one the
// notes said it would be, and every other line is left as it was, or is
// still refused.
TEST(FixTest, MakesExactlyTheFixesThePlainCheckNamesAndNoOther) {
  std::mt19937 Random(20270104);
  std::size_t Mended = 0;
  std::size_t TwoWays = 0;
  for (int Round = 0; Round < 3000; ++Round) {
    std::vector<std::string> Lines;
    std::string File;
    for (std::size_t I = Random() % 14 + 1; I > 0; --I) {
      Lines.push_back(RandomNearLine(Random));
      File += Lines.back() + (Random() % 2 == 0 ? "\n" : "\r\n");
    }
    SCOPED_TRACE(::testing::PrintToString(File));
    // What the plain check names, line by line: "COLUMN 'A' 'B'".
    std::vector<std::vector<std::string>> Named(Lines.size() + 1);
    std::vector<bool> NoFix(Lines.size() + 1, false);
    for (const Found& F : CheckBytes(File)) {
      std::string A;
      std::string B;
      if (QuotedPair(F.Text, ": write '", "' as '", A, B)) {
        Named.at(static_cast<std::size_t>(F.Line)).push_back(std::to_string(F.Column) + " '" + A + "' '" + B + "'");
      }
      if (F.Text.find("reads two ways") != std::string::npos) NoFix.at(static_cast<std::size_t>(F.Line)) = true;
    }
    const FixedFile Fixed = Fix(File);
    Keeper Sink;
    Collected Out;
    (void)FixEventFile(File, Out, Sink);
    std::vector<std::vector<std::string>> Made(Lines.size() + 1);
    for (const Found& F : Sink.Kept) {
      std::string A;
      std::string B;
      ASSERT_TRUE(QuotedPair(F.Text, "fixed: '", "' -> '", A, B)) << F.Text;
      Made.at(static_cast<std::size_t>(F.Line)).push_back(std::to_string(F.Column) + " '" + A + "' '" + B + "'");
    }
    std::vector<std::string> FixedLines;
    for (std::size_t At = 0; At < Fixed.Bytes.size();) {
      const std::size_t End = Fixed.Bytes.find('\n', At);
      std::string Line = Fixed.Bytes.substr(At, End - At);
      if (Line.ends_with('\r')) Line.pop_back();
      FixedLines.push_back(Line);
      At = End + 1;
    }
    ASSERT_EQ(FixedLines.size(), Lines.size());
    for (std::size_t I = 0; I < Lines.size(); ++I) {
      SCOPED_TRACE(Lines[I]);
      ASSERT_EQ(Made[I + 1], Named[I + 1]);
      // The notes, made on the line as it was read from the last to the
      // first, give the fixed line.
      std::string Expected = Lines[I];
      for (auto Note = Named[I + 1].rbegin(); Note != Named[I + 1].rend(); ++Note) {
        const std::size_t Column = std::stoul(*Note);
        std::string A;
        std::string B;
        ASSERT_TRUE(QuotedPair(*Note, " '", "' '", A, B));
        ASSERT_EQ(Lines[I].substr(Column - 1, A.size()), A);
        Expected.replace(Column - 1, A.size(), B);
      }
      ASSERT_EQ(FixedLines[I], Expected);
      const ShortText Was(Lines[I]);
      const ShortText Is(FixedLines[I]);
      const bool Taken = CheckEventLine(Was).Fault == LineFault::None;
      // A line tarquel takes is never changed; one that reads two ways is
      // left as it is, and is refused still.
      if (Taken || NoFix[I + 1]) {
        ASSERT_EQ(FixedLines[I], Lines[I]);
      }
      if (NoFix[I + 1]) {
        ASSERT_NE(CheckEventLine(Is).Fault, LineFault::None);
      }
      if (!Taken && FixedLines[I][0] != ';' && CheckEventLine(Is).Fault == LineFault::None) ++Mended;
      TwoWays += NoFix[I + 1] ? 1 : 0;
    }
    // Nothing is left that a second round would fix.
    ASSERT_EQ(Fix(Fixed.Bytes).Bytes, Fixed.Bytes);
  }
  // The lines drawn hold both kinds indeed.
  EXPECT_GT(Mended, 1000U);
  EXPECT_GT(TwoWays, 1000U);
}

TEST(FixTest, MakesTheLineAndFileFixesAndKeepsEveryOtherByte) {
  struct Case {
    std::string Name;
    std::string Bytes;
    std::string Fixed;
    std::vector<std::string> Changes;
  };
  const Case Cases[] = {
      {"comment lines",
       "# Kivo daily events\r\n// mornings\r\n  ; the morning jobs\r\n\t; tabbed\r\n7:30 1\r\n",
       "; Kivo daily events\r\n; mornings\r\n; the morning jobs\r\n; tabbed\r\n7:30 1\r\n",
       {"fixed: '#' -> ';'", "fixed: '//' -> ';'", "fixed: '  ;' -> ';'", "fixed: '\t;' -> ';'"}},
      // A tab in a remark harms nothing, and stays.
      {"tabs between words",
       "12:00\t3 lunch\r\n7:30 1 a\tb\t\r\n\t7:30 2\r\n",
       "12:00 3 lunch\r\n7:30 1 a\tb\t\r\n7:30 2\r\n",
       {"fixed: '12:00\t3' -> '12:00 3'", "fixed: '\t7:30' -> '7:30'"}},
      {"a byte order mark, twice",
       "\xEF\xBB\xBF\xEF\xBB\xBF; day\r\n7:30 1\r\n",
       "; day\r\n7:30 1\r\n",
       {"fixed: the byte order mark '\xEF\xBB\xBF' removed"}},
      {"a byte order mark before an event",
       "\xEF\xBB\xBF"
       "12.15 1\n",
       "12:15 1\n",
       {"fixed: the byte order mark '\xEF\xBB\xBF' removed", "fixed: '12.15' -> '12:15'"}},
      {"every line end kept, and no line end at the end",
       "12.15 1\r\n12.16 2\n12.17 3\r12.18 4\n\r12.19 5",
       "12:15 1\r\n12:16 2\n12:17 3\r12:18 4\n\r12:19 5",
       {"fixed: '12.15' -> '12:15'", "fixed: '12.16' -> '12:16'", "fixed: '12.17' -> '12:17'",
        "fixed: '12.18' -> '12:18'", "fixed: '12.19' -> '12:19'"}},
      {"nothing after a Ctrl-Z",
       "12.15 1\r\n\x1A"
       "12.15 1\r\n# x\r\n",
       "12:15 1\r\n\x1A"
       "12.15 1\r\n# x\r\n",
       {"fixed: '12.15' -> '12:15'"}},
      {"a Ctrl-Z inside a line",
       "12.15 1\x1A"
       "12.15",
       "12:15 1\x1A"
       "12.15",
       {"fixed: '12.15' -> '12:15'"}},
      {"UTF-16, little-endian with its mark",
       std::string("\xFF\xFE;\0 \0d\0\r\0\n\0"
                   "1\0"
                   "2\0.\0"
                   "1\0"
                   "5\0 \0"
                   "1\0\r\0\n\0",
                   30),
       "; d\r\n12:15 1\r\n",
       {"fixed: UTF-16 -> 8-bit text", "fixed: '12.15' -> '12:15'"}},
      {"UTF-16, big-endian without a mark",
       std::string("\0"
                   "7\0:\0"
                   "3\0"
                   "0\0 \0"
                   "1",
                   12),
       "7:30 1",
       {"fixed: UTF-16 -> 8-bit text"}},
      {"UTF-16 with a character past 255 stays",
       std::string("\xFF\xFE"
                   "7\0:\0"
                   "3\0"
                   "0\0 \0\x01\x01",
                   14),
       std::string("\xFF\xFE"
                   "7\0:\0"
                   "3\0"
                   "0\0 \0\x01\x01",
                   14),
       {}},
      {"a good file stays",
       "; day\r\n7:30 12 backup\r\n\r\n18:00 $FF\r\n",
       "; day\r\n7:30 12 backup\r\n\r\n18:00 $FF\r\n",
       {}},
      {"what cannot be guessed stays", "7:00 $1G\r\n99:99 1\r\n   \r\n", "7:00 $1G\r\n99:99 1\r\n   \r\n", {}},
      {"a line too long to fix stays",
       "12.15 1 " + std::string(LongestFixedLine, 'r') + "\r\n12.16 1\r\n",
       "12.15 1 " + std::string(LongestFixedLine, 'r') + "\r\n12:16 1\r\n",
       {"fixed: '12.16' -> '12:16'"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const FixedFile Fixed = Fix(C.Bytes);
    EXPECT_EQ(Fixed.Bytes, C.Fixed);
    EXPECT_EQ(Fixed.Changes, C.Changes);
    EXPECT_EQ(Fix(Fixed.Bytes).Bytes, Fixed.Bytes);
  }
}

// The checker sees UTF-16 from a mark or from NULs at every other place,
// says so once at 1:1 and nothing of the lines its bytes make, and keeps
// the compiler's verdict.
TEST(FixTest, TellsUtf16AsOneFindingWithTheCompilersVerdict) {
  const std::string Said =
      "the file is UTF-16 (what Notepad calls \"Unicode\"), and tarquel reads it as bytes: save it as plain text, in "
      "the encoding called ANSI or ASCII";
  struct Case {
    std::string Name;
    std::string Bytes;
    // An error where the compiler rejects the raw bytes, and a warning where it takes them in
    // spite of the encoding.
    Severity Level;
  };
  const Case Cases[] = {
      {"little-endian with its mark",
       std::string("\xFF\xFE"
                   "7\0:\0"
                   "3\0"
                   "0\0 \0"
                   "1\0\r\0\n\0",
                   18),
       Severity::Error},
      {"big-endian with its mark",
       std::string("\xFE\xFF\0"
                   "7\0:\0"
                   "3\0"
                   "0\0 \0"
                   "1",
                   14),
       Severity::Error},
      {"little-endian without a mark",
       std::string(";\0 \0K\0i\0v\0o\0\r\0\n\0"
                   "7\0:\0"
                   "3\0"
                   "0\0",
                   24),
       Severity::Error},
      {"big-endian without a mark, shorter than the window",
       std::string("\0"
                   "7\0:",
                   4),
       Severity::Error},
      // tarquel reads one comment line here, and compiles it.
      {"one comment line", std::string(";\0x\0", 4), Severity::Warning},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    CheckSummary Summary;
    const std::vector<Found> Findings = CheckBytes(C.Bytes, &Summary);
    // Stops this test if the count is off, because the lines below index the first finding. It
    // also shows that no findings about single lines come along with the one about the encoding.
    ASSERT_EQ(Findings.size(), 1U);
    EXPECT_EQ(Findings[0].Line, 1U);
    EXPECT_EQ(Findings[0].Column, 1U);
    EXPECT_EQ(Findings[0].Level, C.Level);
    EXPECT_EQ(Findings[0].Text, Said);
    // The compiler gets the same undecoded bytes as the checker, so the verdicts compared below
    // are about one and the same input.
    const CompiledEvents Compiled = Compile(C.Bytes);
    EXPECT_EQ(Summary.Errors != 0, Compiled.Faulty);
    if (Compiled.Faulty) {
      // The finding's text speaks of the encoding, but the summary still carries the compiler's
      // own message for the first fault. The two are compared separately, so neither may take the
      // other's place.
      EXPECT_EQ(Summary.FirstFaultMessage, Compiled.Message);
    }
    // One finding must count once, as an error or as a warning; together with the check above,
    // this means a file that compiles has exactly one warning.
    EXPECT_EQ(Summary.Errors + Summary.Warnings, 1U);
  }
  // Bytes that only start like it are read as they are.
  EXPECT_GT(CheckBytes(std::string("7\0:30 x\r\n", 9)).size(), 1U);
  // The opposite case: plain 8-bit text with nothing wrong gives no finding at all, so the
  // encoding check does not fire on ordinary files.
  EXPECT_EQ(CheckBytes("7:30 1\r\n").size(), 0U);
}

/// A random event file of the kinds people write: good lines, comments,
/// blank lines, remarks with tabs, faulty lines past the tenth event, any
/// line end. Accepted marks a file tarquel is meant to take; otherwise its
/// lines come from the habits too.
std::string RandomEventFile(std::mt19937& Random, bool Accepted) {
  // Lines for files that are meant to compile, in less common spellings too: a plus sign,
  // one-digit or absent minutes, and tabs inside or after the remark. A line added here must be
  // one the compiler takes, or the even rounds of the test below lose their purpose.
  const std::vector<std::string> Good = {"7:30 1",       "12:05 3 lunch", "18:00 $FF", "0:00 0",   "23:59 255 late",
                                         "9:00 +5 a\tb", "6:15 12 x,y",   "1:2 7",     "7: 1 (x)", "8:00 2\t"};
  // A mixture of harmless lines, lines with a known habit and lines with no fix. Files meant to be
  // taken draw from it only after they hold MaxEvents events.
  const std::vector<std::string> Other = {"; a comment", "",         "# not a comment", "  ; the jobs",   "// x",
                                          "12.15 6",     "3pm 5",    "7:00 0x1F",       "20:00 20(news)", "8:00,12",
                                          "21:3O 4",     "24:00 1",  "7:00 -5",         "7:00 $1G",       "5 45 3",
                                          "\t7:30 1",    "7:00 ,12", "007:30 1",        "6:15 pm 1",      "12:00\t3 x"};
  const std::vector<std::string> Ends = {"\r\n", "\n", "\r"};
  std::string File;
  if (!Accepted && Random() % 4 == 0) File += "\xEF\xBB\xBF";
  std::size_t Events = 0;
  const std::size_t Lines = Random() % 16;
  for (std::size_t I = 0; I < Lines; ++I) {
    std::string Line;
    // From here on even a file meant to be taken may get faulty lines, which tests that the fixer
    // does not disturb the events that came before them.
    const bool Past = Events >= MaxEvents;
    if (!Accepted || Past || Random() % 3 == 0) {
      // Before the limit, a file meant to be taken gets only a comment with a tab in it or an
      // empty line here. The tab gives the fixer something to change in a file that compiles.
      Line = (Accepted && !Past) ? (Random() % 2 == 0 ? "; x\tcomment" : "") : Other[Random() % Other.size()];
      if (Accepted && !Past && !Line.empty() && Line[0] != ';') Line = "";
    } else {
      Line = Good[Random() % Good.size()];
    }
    // Until the limit is reached, the only lines counted in a file meant to be taken are those
    // from Good, so the count is exact there. In other files it may include faulty lines, but
    // there the limit changes nothing.
    if (!Line.empty() && Line[0] != ';') ++Events;
    File += Line;
    // Each line but the last always gets an end, or two lines would run together; the last gets
    // one about half the time. Ends are drawn line by line, so one file may mix all three kinds.
    if (I + 1 < Lines || Random() % 2 == 0) File += Ends[Random() % Ends.size()];
  }
  if (Random() % 5 == 0)
    File +=
        "\x1A"
        "12.15 1\r\n";
  return File;
}

TEST(FixTest, NeverChangesWhatTarquelCompilesFromAFileItTakesAndFixesOnce) {
  // The seed is fixed and the generator's sequence is set by the C++ standard. The numbers are
  // reduced with a plain remainder instead of a library distribution, whose results may differ
  // between libraries, so a failing round can be repeated.
  std::mt19937 Random(20261225);
  std::size_t Taken = 0;
  for (int Round = 0; Round < 3000; ++Round) {
    // Even rounds ask for a file that compiles and odd rounds for one with habits and faults,
    // which makes 1500 of each.
    const bool Accepted = Round % 2 == 0;
    const std::string File = RandomEventFile(Random, Accepted);
    // Prints the file with its control bytes escaped, so that a failure shows which line ends,
    // tabs and marks it had.
    SCOPED_TRACE(::testing::PrintToString(File));
    const FixedFile Once = Fix(File);
    const FixedFile Twice = Fix(Once.Bytes);
    // These are assertions and not expectations, so the first bad file ends the test instead of
    // being followed by thousands of similar failures.
    ASSERT_EQ(Twice.Bytes, Once.Bytes);
    ASSERT_TRUE(Twice.Changes.empty());
    const CompiledEvents Before = Compile(File);
    // Only files that compiled before the fix are held to the same result. A faulty file is
    // allowed to come out different, since making it compile is what many of the fixes are for.
    if (!Before.Faulty) {
      ++Taken;
      const CompiledEvents After = Compile(Once.Bytes);
      ASSERT_FALSE(After.Faulty);
      // Both the compiled table and the events must match, so a fix that alters a time, a level or
      // the number of events in a good file is caught here.
      ASSERT_EQ(After.Table, Before.Table);
      ASSERT_EQ(After.Events, Before.Events);
    }
    // The checker's verdict on the fixed file is the compiler's.
    CheckSummary Summary;
    (void)CheckBytes(Once.Bytes, &Summary);
    ASSERT_EQ(Summary.Errors != 0, Compile(Once.Bytes).Faulty);
  }
  // Without this the comparison above could be skipped in nearly every round, for instance after a
  // bad change to the Good lines, and the test would still pass.
  EXPECT_GT(Taken, 1000U);  // the accepted half is accepted indeed
}

// The diff holds each line as it stands, its own line end included, so
// that patch takes it; UTF-16 made 8-bit shows its old lines as text.
TEST(FixTest, TheDiffHoldsEachLineWithItsOwnEnd) {
  struct Case {
    std::string Old;
    std::string New;
    std::string Diff;  // after "--- f\n+++ f\n"; empty: no diff at all
  };
  const std::vector<Case> Cases = {
      {"a\r\nb\r\n", "a\r\nc\r\n", "@@ -1,2 +1,2 @@\n a\r\n-b\r\n+c\r\n"},
      {"a\nb\n", "a\nc\n", "@@ -1,2 +1,2 @@\n a\n-b\n+c\n"},
      {"a\r\nb", "a\r\nc",
       "@@ -1,2 +1,2 @@\n a\r\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n"},
      {"a\r\nb\r\n", "a\r\nb\n", "@@ -1,2 +1,2 @@\n a\r\n-b\r\n+b\n"},
      {"a\r\n", "a\r\n", ""},
      {std::string("\xFF\xFE;\0x\0\r\0\n\0"
                   "1\0.\0"
                   "5\0 \0"
                   "1\0",
                   20),
       "; x\r\n1:5 1",
       "@@ -1,2 +1,2 @@\n-;x\r\n-1.5 1\n\\ No newline at end of file\n+; x\r\n+1:5 1\n\\ No newline at end of file\n"},
  };
  for (const Case& C : Cases) {
    StringWriter Out;
    PutDiff(Out, "f", C.Old, C.New);
    EXPECT_EQ(Out.Text, C.Diff.empty() ? "" : "--- f\n+++ f\n" + C.Diff) << C.Old;
  }
}

// Through the real program, in a folder of its own.
TEST(FixTest, TheProgramFixesAndDiffsFilesInPlace) {
  TempDir Dir;
  const std::string Habits = "# Kivo\r\n05h45 1 wake\r\n7:30 12\r\n3pm 5 tea\r\n7:00 0x1G x\r\n";
  const std::string Fixed = "; Kivo\r\n05:45 1 wake\r\n7:30 12\r\n15:00 5 tea\r\n7:00 $1G x\r\n";
  const std::string Good = "7:30 1\n8:00 2\n";
  WriteFile(Dir / "day.cfg", Habits);
  WriteFile(Dir / "GOOD.cfg", Good);
#if !defined(_WIN32)
  ASSERT_EQ(::chmod((Dir / "day.cfg").c_str(), 0640), 0);
  struct stat GoodBefore {};
  ASSERT_EQ(::stat((Dir / "GOOD.cfg").c_str(), &GoodBefore), 0);
#endif
  const std::string Notes =
      "day.cfg:1:1: note: fixed: '#' -> ';'\n"
      "day.cfg:2:1: note: fixed: '05h45' -> '05:45'\n"
      "day.cfg:4:1: note: fixed: '3pm' -> '15:00'\n"
      "day.cfg:5:6: note: fixed: '0x1G' -> '$1G'\n";
  const std::string Findings =
      "day.cfg:5:6: error: Can't make sense of errorlevel '$1G': 'G' is not a hexadecimal digit; the errorlevel is 0 "
      "to 255\n"
      "day.cfg:5:6: note: tarquel stops at this line, the first fault, with this message\n"
      "day.cfg: 3 events, 1 error, 0 warnings\n";

  // The diff alone goes to standard output, with the file's own line ends;
  // the notes and the findings to standard error.
  const Result Diff = RunTarquelIn(Dir, {"--diff", "day.cfg"}, {.Program = TARQUEL_CHECK_BINARY});
  EXPECT_EQ(Diff.Status, 1);
  EXPECT_EQ(FromConsole(Diff.Err), Notes + Findings);
  EXPECT_EQ(Diff.Out,
            "--- day.cfg\n+++ day.cfg\n@@ -1,5 +1,5 @@\n"
            "-# Kivo\r\n+; Kivo\r\n-05h45 1 wake\r\n+05:45 1 wake\r\n 7:30 12\r\n"
            "-3pm 5 tea\r\n+15:00 5 tea\r\n-7:00 0x1G x\r\n+7:00 $1G x\r\n");
  EXPECT_EQ(ReadFile(Dir / "day.cfg"), Habits);  // --diff writes nothing

  const Result Fix = RunTarquelIn(Dir, {"--fix", "day.cfg", "-egood"}, {.Program = TARQUEL_CHECK_BINARY});
  EXPECT_EQ(Fix.Status, 1);
  EXPECT_EQ(Fix.Err, "");
  EXPECT_EQ(FromConsole(Fix.Out), Notes + Findings + "GOOD.cfg: 2 events, 0 errors, 0 warnings\n");
  EXPECT_EQ(ReadFile(Dir / "day.cfg"), Fixed);  // CR LF kept
  EXPECT_EQ(ReadFile(Dir / "GOOD.cfg"), Good);
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"GOOD.cfg", "day.cfg"}));  // nothing left beside them
#if !defined(_WIN32)
  struct stat After {};
  ASSERT_EQ(::stat((Dir / "day.cfg").c_str(), &After), 0);
  EXPECT_EQ(After.st_mode & 07777, 0640U);
  struct stat GoodAfter {};
  ASSERT_EQ(::stat((Dir / "GOOD.cfg").c_str(), &GoodAfter), 0);
  EXPECT_EQ(GoodAfter.st_ino, GoodBefore.st_ino);  // a file that would not change is not written
  EXPECT_EQ(GoodAfter.st_mtim.tv_nsec, GoodBefore.st_mtim.tv_nsec);
#endif

  // Fixed once, the file has nothing left to fix; the status is the fixed file's.
  const Result Again = RunTarquelIn(Dir, {"--fix", "day.cfg"}, {.Program = TARQUEL_CHECK_BINARY});
  EXPECT_EQ(FromConsole(Again.Out), Findings);
  const Result NoDiff = RunTarquelIn(Dir, {"--diff", "-egood"}, {.Program = TARQUEL_CHECK_BINARY});
  EXPECT_EQ(NoDiff.Status, 0);
  EXPECT_EQ(NoDiff.Out, "");
  EXPECT_EQ(FromConsole(NoDiff.Err), "GOOD.cfg: 2 events, 0 errors, 0 warnings\n");
  const Result Both = RunTarquelIn(Dir, {"--fix", "--diff", "day.cfg"}, {.Program = TARQUEL_CHECK_BINARY});
  EXPECT_EQ(Both.Status, 2);
  EXPECT_EQ(FromConsole(Both.Err), "tarquel-check: --fix and --diff do not go together (try 'tarquel-check --help')\n");
  EXPECT_EQ(RunTarquelIn(Dir, {"--fix", "nope.cfg"}, {.Program = TARQUEL_CHECK_BINARY}).Status, 2);
  std::filesystem::create_directory(Dir / "sub");
  const Result Folder = RunTarquelIn(Dir, {"--fix", "sub"}, {.Program = TARQUEL_CHECK_BINARY});
  EXPECT_EQ(Folder.Status, 2);
  EXPECT_EQ(FromConsole(Folder.Err), "tarquel-check: 'sub' is a directory, not an event file\n");
  // A file of the most bytes --fix takes is fixed while its fixed form has
  // as many; one more byte once fixed, and nothing is fixed, nor said to be.
  const auto Padded = [](const std::string& Line) {
    return Line + ";" + std::string(65535 - Line.size() - 3, 'x') + "\r\n";
  };
  for (const auto& [Line, Fixes] : {std::pair<std::string, bool>{"12.15 1\r\n", true}, {"7:00 20(x)\r\n", false}}) {
    SCOPED_TRACE(Line);
    WriteFile(Dir / "big.cfg", Padded(Line));
    const Result Big = RunTarquelIn(Dir, {"--fix", "big.cfg"}, {.Program = TARQUEL_CHECK_BINARY});
    EXPECT_EQ(Big.Status, Fixes ? 0 : 2);
    EXPECT_EQ(Big.Out.find("fixed:") != std::string::npos, Fixes);
    EXPECT_EQ(
        FromConsole(Big.Err),
        Fixes ? "" : "tarquel-check: 'big.cfg' is too large to fix: more than 65535 bytes, or as many once fixed\n");
    EXPECT_EQ(ReadFile(Dir / "big.cfg"), Fixes ? Padded("12:15 1\r\n") : Padded(Line));
  }
#if !defined(_WIN32)
  // A symbolic link: the file it leads to is fixed, and the link stays.
  WriteFile(Dir / "sub/REAL.cfg", "12.15 1\n");
  std::filesystem::create_symlink("sub/REAL.cfg", Dir / "link.cfg");
  EXPECT_EQ(RunTarquelIn(Dir, {"--fix", "link.cfg"}, {.Program = TARQUEL_CHECK_BINARY}).Status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / "link.cfg"));
  EXPECT_EQ(ReadFile(Dir / "sub/REAL.cfg"), "12:15 1\n");
#endif
}

#if !defined(_WIN32)
// The real patch applies the diff, by the name in it (-p0) and to a file
// named on its command line, to a CR LF file, a file that starts with a
// byte order mark and one whose last line has no line end: what it makes
// is what --fix writes.
TEST(FixTest, PatchAppliesTheDiffAsFixWouldWrite) {
  if (std::system("patch --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no patch on this machine";
  struct Case {
    std::string Name;
    std::string Bytes;
  };
  const Case Cases[] = {
      {"CR LF", "# Kivo\r\n05h45 1 wake\r\n7:30 12\r\n\r\n; a\r\n; b\r\n; c\r\n; d\r\n3pm 0x1A tea\r\n7:00 1\r\n"},
      {"a byte order mark and no line end at the end",
       "\xEF\xBB\xBF"
       "12.15 1\nREM 7:30 1\n24:00 2"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempDir Dir;
    std::filesystem::create_directory(Dir / "sub");
    WriteFile(Dir / "sub/day.cfg", C.Bytes);
    WriteFile(Dir / "fix.patch", "");
    const Result Diff = RunTarquelIn(Dir, {"--diff", "sub/day.cfg"},
                                     {.Program = TARQUEL_CHECK_BINARY, .StdoutPath = Dir / "fix.patch"});
    ASSERT_LE(Diff.Status, 1);
    EXPECT_EQ(Diff.Err.find("--- "), std::string::npos);
    WriteFile(Dir / "other.cfg", C.Bytes);
    const std::string In = "cd '" + Dir.Path() + "' && timeout 10 patch -s --no-backup-if-mismatch ";
    ASSERT_EQ(std::system((In + "-p0 < fix.patch").c_str()), 0);
    ASSERT_EQ(std::system((In + "other.cfg < fix.patch").c_str()), 0);
    WriteFile(Dir / "fixed.cfg", C.Bytes);
    ASSERT_LE(RunTarquelIn(Dir, {"--fix", "fixed.cfg"}, {.Program = TARQUEL_CHECK_BINARY}).Status, 1);
    const std::string Fixed = ReadFile(Dir / "fixed.cfg");
    EXPECT_NE(Fixed, C.Bytes);
    EXPECT_EQ(ReadFile(Dir / "sub/day.cfg"), Fixed);
    EXPECT_EQ(ReadFile(Dir / "other.cfg"), Fixed);
  }
}

// A fix that cannot be written is not told as made: with every file write
// refused, --fix names no fix, says why, and leaves the file as it was.
TEST(FixTest, TellsNoFixThatIsNotWritten) {
  TempDir Dir;
  WriteFile(Dir / "day.cfg", "12.15 1\r\n");
  const Result Fix = RunTarquelIn(Dir, {"--fix", "day.cfg"}, {.Program = TARQUEL_CHECK_BINARY, .NoFileSize = true});
  EXPECT_EQ(Fix.Status, 2);
  EXPECT_EQ(Fix.Out, "");
  EXPECT_EQ(Fix.Err, "tarquel-check: cannot replace 'day.cfg': " + std::string(std::strerror(EFBIG)) + "\n");
  EXPECT_EQ(ReadFile(Dir / "day.cfg"), "12.15 1\r\n");
}
#endif

}  // namespace
