// SPDX-License-Identifier: MIT
#include "checker/check.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "checker/check_files.h"
#include "system/file.h"
#include "tests/test_support.h"
#include "text/visible.h"

namespace {

/// One finding, kept.
struct Diagnostic {
  // Lines and columns count from 1, and a column counts bytes: in "12:00\t3 lunch" the tab stands
  // at column 6 and 'lunch' starts at column 9.
  std::uint64_t Line;
  std::uint64_t Column;
  Severity Level;
  // An owned copy of the finding's text, so a test can read it after Take has returned, whatever
  // becomes of the text the finding referred to.
  std::string Text;
};

/// The summary of a check and every finding it handed on, in order.
struct CheckReport : CheckSummary {
  // Copied from the sink, so the report stays usable after the Keeper that gathered the findings
  // is gone.
  std::vector<Diagnostic> Diagnostics;
  // Stays 0 when there is no error too, so check Errors before using it as an index; Diagnostics
  // may even be empty then.
  std::size_t FirstFaultIndex = 0;  // the first error in Diagnostics
};

/// Keeps the findings, and prints them as tarquel-check does for a file
/// named day.cfg.
class Keeper final : public FindingSink {
 public:
  // Records a finding twice, as fields for tests that look at one value and as printed text for
  // tests that compare whole outputs. Both grow in the order of the calls, so the order in which
  // the check hands findings on is itself under test.
  void Take(const Finding& Found) override {
    Kept.push_back({Found.Line, Found.Column, Found.Level, std::string(Found.Text)});
    PutFinding(Printed, "day.cfg", Found);
  }
  std::vector<Diagnostic> Kept;
  // Public because Findings appends the summary to the same writer after the last finding.
  StringWriter Printed;
};

/// Checks Bytes, fed in pieces of at most Piece bytes.
CheckReport CheckEventBytes(const std::string& Bytes, std::size_t Piece, Keeper& Sink) {
  // The check reports into Sink while it is fed and when it is finished, so Sink has to outlive
  // it.
  EventFileCheck Check(Sink);
  // Piece must be above 0, or At would not move. The last piece may be shorter: 13 bytes in pieces
  // of 5 are fed as 5, 5 and 3. For empty Bytes the loop does not run at all, and the check goes
  // straight to Finish without a single Feed.
  for (std::size_t At = 0; At < Bytes.size(); At += Piece) Check.Feed(std::string_view(Bytes).substr(At, Piece));
  CheckReport Report;
  // Assigns just the CheckSummary part of Report; the two members that CheckReport adds are filled
  // in below. Finish comes before the findings are copied because some can be told only at the
  // end, such as the warning that an empty file has no event line.
  static_cast<CheckSummary&>(Report) = Check.Finish();
  Report.Diagnostics = Sink.Kept;
  // Looks for the first finding of level Error and stops there. It need not be the first finding:
  // with a byte order mark, a warning comes before the error, so the index is 1.
  for (std::size_t I = 0; I < Report.Diagnostics.size(); ++I) {
    if (Report.Diagnostics[I].Level == Severity::Error) {
      Report.FirstFaultIndex = I;
      break;
    }
  }
  return Report;
}

// Feeds the whole text in one piece. The size plus 1 keeps Piece above 0 for empty Bytes too. The
// sink ends with this call, which is why the report carries its own copy of the findings.
CheckReport CheckEventBytes(const std::string& Bytes) {
  Keeper Sink;
  return CheckEventBytes(Bytes, Bytes.size() + 1, Sink);
}

/// The findings and the summary tarquel-check prints for Bytes, fed in
/// pieces of at most Piece bytes, as if the file were day.cfg.
std::string Findings(const std::string& Bytes, std::size_t Piece) {
  // A new sink for each call, so that the printed text holds the findings of this one check alone.
  Keeper Sink;
  const CheckReport Report = CheckEventBytes(Bytes, Piece, Sink);
  // Must come after the check: the summary is the last line of the expected output and goes into
  // the writer that already holds the findings.
  PutSummary(Sink.Printed, "day.cfg", Report);
  return Sink.Printed.Text;
}

// The tail of the note that follows the first error of a file. It has no place in front, so a case
// writes that itself ("day.cfg:1:9: " + FirstFault), and it ends the line, so the next finding can
// follow directly.
const std::string FirstFault = "note: tarquel stops at this line, the first fault, with this message\n";

// Compares the complete output for small files, so the wording, the places, the order of the
// findings and the counts in the summary are all fixed here. A changed message in the checker has
// to be changed in these cases too, and in the example tests below where they show it.
TEST(CheckTest, ShowsEachTrapWithItsPlaceAndCause) {
  struct Case {
    std::string Name;
    // A literal is split after a byte such as \xBF or \xA0 when a hexadecimal digit follows, as in
    // "\xEF\xBB\xBF" "7:30". Joined, the compiler would read the digit as part of the escape.
    // "\x1A!" needs no split, since '!' is no such digit.
    std::string Bytes;
    // The findings in the order they are handed on, then the summary line. Notes are not counted
    // in the summary; errors, warnings and accepted events are.
    std::string Expected;
  };
  // The numbers follow from the bytes. "7:30 1 " and 300 letters make 307 bytes, so the warning
  // stands at column 256, the first byte that does not count. "7:30", 251 blanks and "12" make
  // 257: the first 255 hold the time and the blanks, and the level is cut off. After the Ctrl-Z,
  // "8:00 x" with CR LF is 8 bytes. A fault past the tenth event line is a note and leaves the
  // error count at 0.
  const Case Cases[] = {
      {"a tab is part of a word", "12:00\t3 lunch\r\n",
       "day.cfg:1:9: error: Can't make sense of errorlevel 'lunch': 'l' is not a digit; the errorlevel is 0 to 255\n"
       "day.cfg:1:9: " +
           FirstFault +
           "day.cfg:1:1: note: the time '12:00\\t3' is faulty too: more than 5 characters; a time is H:MM or HH:MM\n"
           "day.cfg:1:1: note: a space is missing after '12:00': write '12:00\\t3' as '12:00 3'\n"
           "day.cfg:1:6: warning: a tab is no separator, only a space is; '12:00\\t3' is one word\n"
           "day.cfg: 0 events, 1 error, 1 warning\n"},
      {"a tab as the only separator", "7:30\t12\n",
       "day.cfg:1:1: error: Missing errorlevel speficification in one of your events: there is no errorlevel after "
       "'7:30\\t12'; an event line is a time, a space and an errorlevel\n"
       "day.cfg:1:1: " +
           FirstFault +
           "day.cfg:1:1: note: a space is missing after '7:30': write '7:30\\t12' as '7:30 12'\n"
           "day.cfg:1:5: warning: a tab is no separator, only a space is; '7:30\\t12' is one word\n"
           "day.cfg: 0 events, 1 error, 1 warning\n"},
      {"a ';' after blanks", "7:30 1\r\n  ; the morning jobs\r\n",
       "day.cfg:2:5: error: Can't make sense of errorlevel 'the': 't' is not a digit; the errorlevel is 0 to 255\n"
       "day.cfg:2:5: " +
           FirstFault +
           "day.cfg:2:3: note: the time ';' is faulty too: no ':' in the 2nd or 3rd place; a time is H:MM or HH:MM\n"
           "day.cfg:2:1: warning: only a ';' in the first column starts a comment; this line is an event line: write ' "
           " ;' as ';'\n"
           "day.cfg: 1 event, 1 error, 1 warning\n"},
      {"a line of blanks", "7:30 1\r\n   \r\n",
       "day.cfg:2:1: error: Missing errorlevel speficification in one of your events: the line holds only blanks, "
       "and only an empty line is passed over\n"
       "day.cfg:2:1: " +
           FirstFault + "day.cfg: 1 event, 1 error, 0 warnings\n"},
      {"a byte order mark",
       "\xEF\xBB\xBF"
       "7:30 12\r\n",
       "day.cfg:1:1: warning: the file starts with a UTF-8 byte order mark, '\\xEF\\xBB\\xBF', which tarquel reads "
       "as bytes of the first line\n"
       "day.cfg:1:1: error: Invalid time format '\\xEF\\xBB\\xBF7:30': more than 5 characters; a time is H:MM or "
       "HH:MM\n"
       "day.cfg:1:1: " +
           FirstFault + "day.cfg: 0 events, 1 error, 1 warning\n"},
      {"hour and minute out of range", "17:60 1\r\n24:00 1\r\n99:99 1\r\n",
       "day.cfg:1:1: error: Invalid time format '17:60': the minute is 0 to 59\n"
       "day.cfg:1:1: " +
           FirstFault +
           "day.cfg:2:1: error: Invalid time format '24:00': the hour is 0 to 23\n"
           "day.cfg:2:1: note: there is no hour 24; midnight is 0:00, the start of the day: write '24:00' as '0:00'\n"
           "day.cfg:3:1: error: Invalid time format '99:99': the hour is 0 to 23 and the minute 0 to 59\n"
           "day.cfg: 0 events, 3 errors, 0 warnings\n"},
      {"level out of range, and hexadecimal written as 0x", "8:00 300\r\n8:15 0x10\r\n8:30 -0x1f\r\n",
       "day.cfg:1:6: error: Can't make sense of errorlevel '300': the errorlevel is 0 to 255\n"
       "day.cfg:1:6: " +
           FirstFault +
           "day.cfg:2:6: error: Can't make sense of errorlevel '0x10': 'x' is not a digit; the errorlevel is 0 to 255\n"
           "day.cfg:2:6: note: hexadecimal is written with '$': write '0x10' as '$10'\n"
           "day.cfg:3:6: error: Can't make sense of errorlevel '-0x1f': 'x' is not a digit; the errorlevel is 0 to "
           "255\n"
           "day.cfg:3:6: note: hexadecimal is written with '$': write '-0x1f' as '-$1f'\n"
           "day.cfg: 0 events, 3 errors, 0 warnings\n"},
      {"the eleventh and twelfth events: one warning for the run", TenEvents() + "21:00 7\r\n; x\r\n  22:00 8\r\n",
       "day.cfg:11:1: warning: the file holds 12 event lines; tarquel takes the first ten and passes over the other "
       "2, lines 11 to 13, unchecked\n"
       "day.cfg: 10 events, 0 errors, 1 warning\n"},
      {"faults past the tenth event are notes, each at its own line's words",
       TenEvents() + "  21:00 256\r\n24:00 1\r\n",
       "day.cfg:11:9: note: if it were taken: Can't make sense of errorlevel '256': the errorlevel is 0 to 255\n"
       "day.cfg:12:1: note: if it were taken: Invalid time format '24:00': the hour is 0 to 23\n"
       "day.cfg:12:1: note: there is no hour 24; midnight is 0:00, the start of the day: write '24:00' as '0:00'\n"
       "day.cfg:11:3: warning: the file holds 12 event lines; tarquel takes the first ten and passes over the other "
       "2, lines 11 to 12, unchecked\n"
       "day.cfg: 10 events, 0 errors, 1 warning\n"},
      {"one line past the tenth", TenEvents() + "x\r\n",
       "day.cfg:11:1: note: if it were taken: Missing errorlevel speficification in one of your events: there is no "
       "errorlevel after 'x'; an event line is a time, a space and an errorlevel\n"
       "day.cfg:11:1: warning: the file holds 11 event lines; tarquel takes the first ten and passes over the other "
       "one, line 11, unchecked\n"
       "day.cfg: 10 events, 0 errors, 1 warning\n"},
      {"the same line twice, and the same time twice", "7:30 1 a\r\n8:00 2\r\n7:30 1 a\r\n8:00 3\r\n",
       "day.cfg:3:1: warning: the same event line as line 1: Kivo gets this event twice\n"
       "day.cfg:4:1: warning: the same time, 8:00, as line 2: two events are due at once\n"
       "day.cfg: 4 events, 0 errors, 2 warnings\n"},
      // A repeated line names the line it repeats, not the first of its time.
      {"a line repeated after another of its time", "7:30 1\r\n7:30 4 mail\r\n7:30 4 mail\r\n",
       "day.cfg:2:1: warning: the same time, 7:30, as line 1: two events are due at once\n"
       "day.cfg:3:1: warning: the same event line as line 2: Kivo gets this event twice\n"
       "day.cfg: 3 events, 0 errors, 2 warnings\n"},
      {"a byte that cannot be seen",
       "7:30 12\xC2\xA0"
       "backup\r\n",
       "day.cfg:1:6: error: Can't make sense of errorlevel '12\\xC2\\xA0backup': '\\xC2' is not a digit; the "
       "errorlevel is 0 to 255\n"
       "day.cfg:1:6: " +
           FirstFault +
           "day.cfg:1:6: note: a space is missing after '12': write '12\\xC2\\xA0backup' as '12 \\xC2\\xA0backup'\n"
           "day.cfg:1:8: warning: '12\\xC2\\xA0backup' holds '\\xC2', a byte that is not printable ASCII\n"
           "day.cfg: 0 events, 1 error, 1 warning\n"},
      {"a long line", "7:30 1 " + std::string(300, 'r') + "\r\n",
       "day.cfg:1:256: warning: the line is 307 bytes long; only the first 255 count\n"
       "day.cfg: 1 event, 0 errors, 1 warning\n"},
      {"a long line cuts the level off", "7:30" + std::string(251, ' ') + "12\r\n",
       "day.cfg:1:1: error: Missing errorlevel speficification in one of your events: there is no errorlevel after "
       "'7:30'; "
       "an event line is a time, a space and an errorlevel\n"
       "day.cfg:1:1: " +
           FirstFault +
           "day.cfg:1:256: warning: the line is 257 bytes long; only the first 255 count\n"
           "day.cfg: 0 events, 1 error, 1 warning\n"},
      {"a Ctrl-Z before the end",
       "7:30 1\r\n\x1A"
       "8:00 x\r\n",
       "day.cfg:2:1: warning: a Ctrl-Z ends the file here; the 8 bytes after it are not read\n"
       "day.cfg: 1 event, 0 errors, 1 warning\n"},
      {"a Ctrl-Z inside a line, one byte before the end", "7:30 1 \x1A!",
       "day.cfg:1:8: warning: a Ctrl-Z ends the file here; the 1 byte after it is not read\n"
       "day.cfg: 1 event, 0 errors, 1 warning\n"},
      {"a Ctrl-Z as the last byte is no trap", "7:30 1\r\n\x1A", "day.cfg: 1 event, 0 errors, 0 warnings\n"},
      {"comments only", "; nothing yet\r\n\r\n",
       "day.cfg:1:1: warning: no event line: tarquel writes a schedule of ten empty slots\n"
       "day.cfg: 0 events, 0 errors, 1 warning\n"},
      {"an empty file", "",
       "day.cfg: warning: no event line: tarquel writes a schedule of ten empty slots\n"
       "day.cfg: 0 events, 0 errors, 1 warning\n"},
      {"a good file", "; day\r\n7:30 12 backup\r\n12:05 3\r\n18:00 $FF\r\n",
       "day.cfg: 3 events, 0 errors, 0 warnings\n"},
  };
  for (const Case& C : Cases) {
    // Puts the case's name into a failure message; without it, a failure in this loop would not
    // tell which case it belongs to.
    SCOPED_TRACE(C.Name);
    // The output must not depend on how the bytes are cut. One byte at a time parts CR from LF and
    // cuts up the byte order mark; pieces of 5 cut "12:00\t3 lunch" into "12:00", "\t3 lu" and
    // "nch" with the line end, so both words cross a border. The first piece, size plus 1, is the
    // whole file at once. The braces give the three values one type, which the list needs.
    for (const std::size_t Piece : {C.Bytes.size() + 1, std::size_t{1}, std::size_t{5}}) {
      SCOPED_TRACE(Piece);
      EXPECT_EQ(Findings(C.Bytes, Piece), C.Expected);
    }
  }
}

// Looks at the error's text alone, one faulty line at a time, so that a case need not repeat the
// notes, the place and the summary that the test above covers.
TEST(CheckTest, GivesTheReasonForEachRejectedWord) {
  struct Case {
    // Has no line end, so these cases also show that a last line without one is checked.
    std::string Line;
    std::string Error;  // the error line without its place
  };
  // The large levels are chosen against arithmetic that wraps: 65536 is 0 in 16 bits, $100000000
  // is 0 in 32 bits, and -1 and $FFFF are 255 when cut to a byte. Each would pass as a valid level
  // then. The times part the rules from one another: '123:4' has five characters but its ':' in
  // the 4th place, '12:345' has its ':' in the 3rd place but six characters, and '-7:30' passes
  // both rules and fails on its digits.
  const Case Cases[] = {
      {"7:30 -1", "Can't make sense of errorlevel '-1': the errorlevel is 0 to 255"},
      {"7:30 $FFFF", "Can't make sense of errorlevel '$FFFF': the errorlevel is 0 to 255"},
      {"7:30 65536", "Can't make sense of errorlevel '65536': the errorlevel is 0 to 255"},
      {"7:30 99999999999", "Can't make sense of errorlevel '99999999999': the errorlevel is 0 to 255"},
      {"7:30 $100000000", "Can't make sense of errorlevel '$100000000': the errorlevel is 0 to 255"},
      {"7:30 +", "Can't make sense of errorlevel '+': a sign needs digits after it; the errorlevel is 0 to 255"},
      {"7:30 $",
       "Can't make sense of errorlevel '$': '$' needs hexadecimal digits after it; the errorlevel is 0 to "
       "255"},
      {"7:30 $1G", "Can't make sense of errorlevel '$1G': 'G' is not a hexadecimal digit; the errorlevel is 0 to 255"},
      {"7:30 0xZ", "Can't make sense of errorlevel '0xZ': 'x' is not a digit; the errorlevel is 0 to 255"},
      {"7:30 12,", "Can't make sense of errorlevel '12,': ',' is not a digit; the errorlevel is 0 to 255"},
      {"1230 1", "Invalid time format '1230': no ':' in the 2nd or 3rd place; a time is H:MM or HH:MM"},
      {"123:4 1", "Invalid time format '123:4': no ':' in the 2nd or 3rd place; a time is H:MM or HH:MM"},
      {":30 5", "Invalid time format ':30': no ':' in the 2nd or 3rd place; a time is H:MM or HH:MM"},
      {"12:345 1", "Invalid time format '12:345': more than 5 characters; a time is H:MM or HH:MM"},
      {"7.30 5", "Invalid time format '7.30': no ':' in the 2nd or 3rd place; a time is H:MM or HH:MM"},
      {"7:3a 5", "Invalid time format '7:3a': 'a' is not a digit; a time is H:MM or HH:MM"},
      {"-7:30 5", "Invalid time format '-7:30': '-' is not a digit; a time is H:MM or HH:MM"},
      {"1:2:3 9", "Invalid time format '1:2:3': more than one ':'; a time is H:MM or HH:MM"},
      {":: 9", "Invalid time format '::': more than one ':'; a time is H:MM or HH:MM"},
      {"7:30",
       "Missing errorlevel speficification in one of your events: there is no errorlevel after '7:30'; an event "
       "line is a time, a space and an errorlevel"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    const CheckReport Report = CheckEventBytes(C.Line);
    // An ASSERT, because the next line relies on it: without an error, FirstFaultIndex is 0 and
    // would point at some other finding or at none.
    ASSERT_EQ(Report.Errors, 1U);
    EXPECT_EQ(Report.Diagnostics.at(Report.FirstFaultIndex).Text, C.Error);
  }
}

TEST(CheckTest, CountsLinesAsTheReaderCutsThemAndMarksTheFaultTheCompilerStopsAt) {
  // CR LF, LF and CR each end one line; LF CR ends two.
  const CheckReport Report = CheckEventBytes("7:30 1\r\n8:00 2\n9:00 x\r\n\r10:00 y\r\n25:00 3");
  ASSERT_EQ(Report.Errors, 3U);
  EXPECT_EQ(Report.Events, 2U);
  EXPECT_EQ(Report.FirstFaultLine, 3U);
  EXPECT_EQ(Report.FirstFaultSlot, 3U);
  // The short message, without the reason that the finding's own text adds after it (": 'x' is not
  // a digit; ...").
  EXPECT_EQ(Report.FirstFaultMessage.View(), "Can't make sense of errorlevel 'x'");
  // Gathers the lines of the errors alone, since Diagnostics also holds the notes.
  std::vector<std::uint64_t> ErrorLines;
  for (const Diagnostic& Finding : Report.Diagnostics) {
    if (Finding.Level == Severity::Error) ErrorLines.push_back(Finding.Line);
  }
  EXPECT_EQ(ErrorLines, (std::vector<std::uint64_t>{3, 5, 6}));
  // The accepted events stand in their own slots; a faulty line leaves its
  // slot empty.
  EXPECT_EQ(Report.Table[0], (EventSlot{450, 1, 0}));
  // The time is kept in minutes since midnight: 8:00 is 8 * 60 = 480, and 7:30 in the slot before
  // is 7 * 60 + 30 = 450.
  EXPECT_EQ(Report.Table[1], (EventSlot{480, 2, 0}));
  EXPECT_EQ(Report.Table[2], EmptySlot);
}

TEST(CheckTest, MakesEveryByteThatCannotBeSeenVisible) {
  StringWriter Out;
  // The length 10 is needed because the text holds a NUL byte: built from the literal alone, the
  // string would end before it, after six bytes.
  PutVisible(Out, std::string("a\tb\x01\x7F\xFF\0 ~\\", 10), Visibility::Ascii);
  // A tab gets its short form and the other bytes that cannot be seen get \x with two digits. The
  // blank, '~' and the backslash stay as they are; as the backslash is not doubled, the shown text
  // cannot be turned back into the bytes without doubt.
  EXPECT_EQ(Out.Text, "a\\tb\\x01\\x7F\\xFF\\x00 ~\\");
}

struct Checked {
  // 0 when no file has an error, 1 when one has, 2 when a file cannot be read or the command line
  // is faulty.
  int Status;
  std::string Out;
  std::string Err;
};

/// Runs the checker in-process with its output captured in real files.
Checked Check(const std::vector<std::string>& Arguments) {
  // A directory of its own, apart from the one a test checks files in, so the captured files do
  // not show up when a test lists its directory. Being declared first it is destroyed last, after
  // Out and Err, the files that stand in it.
  TempDir Capture;
  SystemFile Out = CreateCaptureFile(Capture / "out");
  SystemFile Err = CreateCaptureFile(Capture / "err");
  std::vector<const char*> Argv;
  // The pointers borrow from Arguments, which lives until the call returns. The list holds the
  // arguments alone, with no program name in front.
  for (const std::string& Argument : Arguments) Argv.push_back(Argument.c_str());
  const int Status = RunCheck(Argv, Out.Get(), Err.Get());
  // The files are read back by name while Out and Err still exist, so what RunCheck printed must
  // have reached them by the time it returns.
  return {Status, FromConsole(ReadFile(Capture / "out")), FromConsole(ReadFile(Capture / "err"))};
}

TEST(CheckTest, PrintsEveryTrapOfTheBundledTrapsExample) {
  // The path is printed as it was given, so the expected lines below are built from this same
  // text.
  const std::string Path = std::string(TARQUEL_EXAMPLES) + "/traps.cfg";
  const Checked R = Check({Path});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Err, "");
  const std::string F = Path + ":";
  EXPECT_EQ(R.Out,
            F +
                "1:1: warning: the file starts with a UTF-8 byte order mark, '\\xEF\\xBB\\xBF', which tarquel reads as "
                "bytes of the first line\n" +
                F +
                "1:1: error: Invalid time format '\\xEF\\xBB\\xBF7:30': more than 5 characters; a time is H:MM or "
                "HH:MM\n" +
                F + "1:1: " + FirstFault + F +
                "3:5: error: Can't make sense of errorlevel 'the': 't' is not a digit; the errorlevel is 0 to 255\n" +
                F + "3:3: note: the time ';' is faulty too: no ':' in the 2nd or 3rd place; a time is H:MM or HH:MM\n" +
                F +
                "3:1: warning: only a ';' in the first column starts a comment; this line is an event line: write '  "
                ";' as ';'\n" +
                F + "4:256: warning: the line is 285 bytes long; only the first 255 count\n" + F +
                "5:9: error: Can't make sense of errorlevel 'lunch': 'l' is not a digit; the errorlevel is 0 to 255\n" +
                F + "5:1: note: the time '12:00\\t3' is faulty too: more than 5 characters; a time is H:MM or HH:MM\n" +
                F + "5:1: note: a space is missing after '12:00': write '12:00\\t3' as '12:00 3'\n" + F +
                "5:6: warning: a tab is no separator, only a space is; '12:00\\t3' is one word\n" + F +
                "6:1: error: Invalid time format '17:60': the minute is 0 to 59\n" + F +
                "7:1: error: Invalid time format '24:00': the hour is 0 to 23\n" + F +
                "7:1: note: there is no hour 24; midnight is 0:00, the start of the day: write '24:00' as '0:00'\n" +
                F + "8:7: error: Can't make sense of errorlevel '300': the errorlevel is 0 to 255\n" + F +
                "9:7: error: Can't make sense of errorlevel '0x10': 'x' is not a digit; the errorlevel is 0 to 255\n" +
                F + "9:7: note: hexadecimal is written with '$': write '0x10' as '$10'\n" + F +
                "10:7: error: Can't make sense of errorlevel '4\\xC2\\xA0report': '\\xC2' is not a digit; the "
                "errorlevel is 0 to 255\n" +
                F + "10:7: note: a space is missing after '4': write '4\\xC2\\xA0report' as '4 \\xC2\\xA0report'\n" +
                F + "10:8: warning: '4\\xC2\\xA0report' holds '\\xC2', a byte that is not printable ASCII\n" + F +
                "11:1: error: Missing errorlevel speficification in one of your events: the line holds only "
                "blanks, and only an empty line is passed over\n" +
                F +
                "12:1: warning: the file holds 12 event lines; tarquel takes the first ten and passes over the "
                "other 2, lines 12 to 13, unchecked\n" +
                F + "14:1: warning: a Ctrl-Z ends the file here; the 23 bytes after it are not read\n" + Path +
                ": 1 event, 9 errors, 7 warnings\n");
}

TEST(CheckTest, ChecksEveryFileAndExitsWithTheWorstStatus) {
  TempDir Dir;
  WriteFile(Dir / "good.cfg", "7:30 12\r\n");
  WriteFile(Dir / "bad.cfg", "7:30 x\r\n");
  // A control byte in a name is shown escaped; Windows allows none in names.
#if defined(_WIN32)
  const std::string Odd = "tab name.cfg";
  const std::string OddShown = "tab name.cfg";
#else
  const std::string Odd = "tab\tname.cfg";
  // The name as the report shows it, with the tab as a backslash and a 't'; the file on the disk
  // has the real tab.
  const std::string OddShown = "tab\\tname.cfg";
#endif
  WriteFile(Dir / Odd, "7:30 1\r\n");
  // A directory whose name looks like an event file's, for the message that tells it from a file
  // that is missing.
  std::filesystem::create_directory(Dir / "dir.cfg");
  // Taken once the files are set up and before the first check, so the comparison at the end shows
  // anything the checker added or removed.
  const std::vector<std::string> Before = Dir.Names();

  const Checked Good = Check({Dir / "good.cfg", Dir / Odd});
  EXPECT_EQ(Good.Status, 0);
  // The / binds tighter than the +, so the message text is joined to the file's path first and
  // gives one string, to which the rest is added. The expected lines below are built in the same
  // way.
  EXPECT_EQ(Good.Out, Dir / "good.cfg: 1 event, 0 errors, 0 warnings\n" + Dir.Path() + "/" + OddShown +
                          ": 1 event, 0 errors, 0 warnings\n");
  EXPECT_EQ(Good.Err, "");

  const Checked Bad = Check({Dir / "bad.cfg", Dir / "good.cfg"});
  EXPECT_EQ(Bad.Status, 1);
  EXPECT_EQ(Bad.Out, Dir / "bad.cfg:1:6: error: Can't make sense of errorlevel 'x': 'x' is not a digit; the " +
                         "errorlevel is 0 to 255\n" + Dir / "bad.cfg:1:6: " + FirstFault + Dir / "bad.cfg" +
                         ": 0 events, 1 error, 0 warnings\n" + Dir / "good.cfg: 1 event, 0 errors, 0 warnings\n");

  // A file that cannot be read is named on standard error; the others are
  // still checked.
  const Checked Unread = Check({Dir / "nope.cfg", Dir / "dir.cfg", Dir / "bad.cfg"});
  // bad.cfg alone gives 1, but a file that cannot be read outweighs a faulty one, even though the
  // faulty one comes last.
  EXPECT_EQ(Unread.Status, 2);
  const std::string& Missing = NoSuchFile;
  EXPECT_EQ(Unread.Err, "tarquel-check: cannot open '" + Dir / "nope.cfg" + "': " + Missing +
                            "\n"
                            "tarquel-check: '" +
                            Dir / "dir.cfg" + "' is a directory, not an event file\n");
  // The expected output is the part of Bad.Out before the line for good.cfg, that is, the lines
  // for bad.cfg: the two files that could not be read add nothing to standard output.
  EXPECT_EQ(Unread.Out, Bad.Out.substr(0, Bad.Out.find(Dir / "good.cfg:")));

  // "--" ends the options, so a file may start with "-".
  WriteFile(Dir / "-x.cfg", "7:30 1\r\n");
  {
    // The name must be given relative to the directory: with the directory in front, it would not
    // start with "-" and would test nothing. The inner block limits the changed working directory
    // to this one check.
    WorkingDirectory Here(Dir.Path());
    const Checked Dashed = Check({"--", "-x.cfg"});
    EXPECT_EQ(Dashed.Status, 0);
    EXPECT_EQ(Dashed.Out, "-x.cfg: 1 event, 0 errors, 0 warnings\n");
  }
  std::vector<std::string> After = Before;
  After.push_back("-x.cfg");
  // Names() gives the names in sorted order, and "-x.cfg" belongs in front of "bad.cfg", not at
  // the end where it was added.
  std::sort(After.begin(), After.end());
  EXPECT_EQ(Dir.Names(), After);  // nothing written or created
}

TEST(CheckTest, AnswersHelpAndVersionAndRejectsAFaultyCommandLine) {
  const Checked Help = Check({"--help"});
  EXPECT_EQ(Help.Status, 0);
  // Fixes the usage line alone and leaves the rest of the help free to change; the full text is
  // shown if the test fails.
  EXPECT_TRUE(Help.Out.starts_with("Usage: tarquel-check [--fix|--diff] [-ePREFIX]... [FILE]...\n")) << Help.Out;
  EXPECT_EQ(Check({"-h"}).Out, Help.Out);
  const Checked Version = Check({"--version"});
  EXPECT_EQ(Version.Status, 0);
  EXPECT_EQ(Version.Out, "tarquel-check " TARQUEL_VERSION "\n");
  struct Case {
    std::vector<std::string> Arguments;
    std::string Error;
  };
  // In none of these may a file be looked at: a.cfg does not get a message of its own, so the
  // options are judged before the first file is opened. A lone "-" is an unknown option here and
  // does not stand for standard input. The last case shows a control byte in an argument escaped,
  // as in a file name.
  const Case Cases[] = {
      {{"-x", "a.cfg"}, "unknown option '-x'"},
      {{"a.cfg", "-"}, "unknown option '-'"},
      {{"--verbose\t"}, "unknown option '--verbose\\t'"},
  };
  for (const Case& C : Cases) {
    const Checked R = Check(C.Arguments);
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, "tarquel-check: " + C.Error + " (try 'tarquel-check --help')\n");
  }
}

TEST(CheckTest, TheInstalledProgramRunsTheManualsExample) {
  TempDir Dir;
  WriteFile(Dir / "day.cfg", "7:30 12 backup\r\n  ; the morning jobs\r\n12:00\t3 lunch\r\n24:00 1\r\n18:00 $FF\r\n");
  // Runs the built program as its own process inside Dir, so the real start-up and exit status are
  // tested and the names are printed without a directory.
  const Result R = RunTarquelIn(Dir, {"day.cfg"}, {.Program = TARQUEL_CHECK_BINARY});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(FromConsole(R.Out),
            "day.cfg:2:5: error: Can't make sense of errorlevel 'the': 't' is not a digit; the errorlevel is 0 to 255\n"
            "day.cfg:2:5: note: tarquel stops at this line, the first fault, with this message\n"
            "day.cfg:2:3: note: the time ';' is faulty too: no ':' in the 2nd or 3rd place; a time is H:MM or HH:MM\n"
            "day.cfg:2:1: warning: only a ';' in the first column starts a comment; this line is an event line: write "
            "'  ;' as ';'\n"
            "day.cfg:3:9: error: Can't make sense of errorlevel 'lunch': 'l' is not a digit; the errorlevel is 0 to "
            "255\n"
            "day.cfg:3:1: note: the time '12:00\\t3' is faulty too: more than 5 characters; a time is H:MM or HH:MM\n"
            "day.cfg:3:1: note: a space is missing after '12:00': write '12:00\\t3' as '12:00 3'\n"
            "day.cfg:3:6: warning: a tab is no separator, only a space is; '12:00\\t3' is one word\n"
            "day.cfg:4:1: error: Invalid time format '24:00': the hour is 0 to 23\n"
            "day.cfg:4:1: note: there is no hour 24; midnight is 0:00, the start of the day: write '24:00' as '0:00'\n"
            "day.cfg: 2 events, 3 errors, 2 warnings\n");
  EXPECT_EQ(R.Err, "");
  // The statuses for a missing file and for an unknown option have to come through as the
  // process's exit status as well.
  EXPECT_EQ(RunTarquelIn(Dir, {"nope.cfg"}, {.Program = TARQUEL_CHECK_BINARY}).Status, 2);
  EXPECT_EQ(RunTarquelIn(Dir, {"--bad"}, {.Program = TARQUEL_CHECK_BINARY}).Status, 2);
  // The runs, failed ones included, left no file behind.
  EXPECT_EQ(Dir.Names(), std::vector<std::string>{"day.cfg"});
}

TEST(CheckTest, FindsEveryHabitOfTheHabitsExampleInOneRound) {
  const std::string Path = std::string(TARQUEL_EXAMPLES) + "/habits.cfg";
  const Checked R = Check({Path});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Err, "");
  const std::string F = Path + ":";
  const std::string Expected[] = {
      "1:1: warning: the file starts with a UTF-8 byte order mark, '\\xEF\\xBB\\xBF', which tarquel reads as bytes of "
      "the first line",
      "1:6: error: Can't make sense of errorlevel 'Kivo': 'K' is not a digit; the errorlevel is 0 to 255",
      "1:6: note: tarquel stops at this line, the first fault, with this message",
      "1:1: note: the time '\\xEF\\xBB\\xBF;' is faulty too: no ':' in the 2nd or 3rd place; a time is H:MM or HH:MM",
      "1:1: note: a comment starts with ';' in the first column, and here the byte order mark stands before it",
      "2:3: error: Can't make sense of errorlevel 'Kivo': 'K' is not a digit; the errorlevel is 0 to 255",
      "2:1: note: the time '#' is faulty too: no ':' in the 2nd or 3rd place; a time is H:MM or HH:MM",
      "2:1: note: a comment starts with ';' in the first column; a line that starts with '#' is an event line: write "
      "'#' as ';'",
      "3:4: error: Can't make sense of errorlevel 'mornings': 'm' is not a digit; the errorlevel is 0 to 255",
      "3:1: note: the time '//' is faulty too: no ':' in the 2nd or 3rd place; a time is H:MM or HH:MM",
      "3:1: note: a comment starts with ';' in the first column; a line that starts with '//' is an event line: write "
      "'//' as ';'",
      "4:5: error: Can't make sense of errorlevel '6:00': ':' is not a digit; the errorlevel is 0 to 255",
      "4:1: note: the time 'REM' is faulty too: no ':' in the 2nd or 3rd place; a time is H:MM or HH:MM",
      "4:1: note: a comment starts with ';' in the first column; a line that starts with 'REM' is an event line: write "
      "'REM' as ';'",
      "5:4: error: Can't make sense of errorlevel '6:05': ':' is not a digit; the errorlevel is 0 to 255",
      "5:1: note: the time '::' is faulty too: more than one ':'; a time is H:MM or HH:MM",
      "5:1: note: a comment starts with ';' in the first column; a line that starts with '::' is an event line: write "
      "'::' as ';'",
      "6:4: error: Can't make sense of errorlevel '6:10': ':' is not a digit; the errorlevel is 0 to 255",
      "6:1: note: the time '--' is faulty too: no ':' in the 2nd or 3rd place; a time is H:MM or HH:MM",
      "6:1: note: a comment starts with ';' in the first column; a line that starts with '--' is an event line: write "
      "'--' as ';'",
      "7:1: error: Invalid time format '6:15am': more than 5 characters; a time is H:MM or HH:MM",
      "7:1: note: times are on the 24-hour clock, with no am or pm: write '6:15am' as '6:15'",
      "9:1: warning: the same event line as line 8: Kivo gets this event twice",
      "10:1: warning: the same time, 7:30, as line 8: two events are due at once",
      "11:1: note: if it were taken: Invalid time format '12:15pm': more than 5 characters; a time is H:MM or HH:MM",
      "11:1: note: times are on the 24-hour clock, with no am or pm: write '12:15pm' as '12:15'",
      "12:1: note: if it were taken: Invalid time format '3pm': no ':' in the 2nd or 3rd place; a time is H:MM or "
      "HH:MM",
      "12:1: note: times are on the 24-hour clock, with no am or pm: write '3pm' as '15:00'",
      "13:1: note: if it were taken: Invalid time format '12.15': no ':' in the 2nd or 3rd place; a time is H:MM or "
      "HH:MM",
      "13:1: note: the separator of hours and minutes is ':': write '12.15' as '12:15'",
      "14:1: note: if it were taken: Invalid time format '12,15': no ':' in the 2nd or 3rd place; a time is H:MM or "
      "HH:MM",
      "14:1: note: the separator of hours and minutes is ':': write '12,15' as '12:15'",
      "15:1: note: if it were taken: Invalid time format '12h15': no ':' in the 2nd or 3rd place; a time is H:MM or "
      "HH:MM",
      "15:1: note: the separator of hours and minutes is ':': write '12h15' as '12:15'",
      "16:1: note: if it were taken: Invalid time format '24:00': the hour is 0 to 23",
      "16:1: note: there is no hour 24; midnight is 0:00, the start of the day: write '24:00' as '0:00'",
      "17:1: note: if it were taken: Invalid time format '13:15:00': more than 5 characters; a time is H:MM or HH:MM",
      "17:1: note: a time has hours and minutes, and no seconds: write '13:15:00' as '13:15'",
      "18:8: note: if it were taken: Can't make sense of errorlevel '0x1A': 'x' is not a digit; the errorlevel is 0 to "
      "255",
      "18:1: note: times are on the 24-hour clock, with no am or pm: write '3:30pm' as '15:30'",
      "18:8: note: hexadecimal is written with '$': write '0x1A' as '$1A'",
      "19:5: note: if it were taken: Can't make sense of errorlevel '21:00': ':' is not a digit; the errorlevel is 0 "
      "to 255",
      "19:1: note: two times stand where a time and an errorlevel belong, '9pm' and '21:00': the line reads two ways, "
      "and there is no fix to guess",
      "20:7: note: if it were taken: Can't make sense of errorlevel '256': the errorlevel is 0 to 255",
      "21:1: note: if it were taken: Invalid time format '24:00': the hour is 0 to 23",
      "21:1: note: there is no hour 24; midnight is 0:00, the start of the day: write '24:00' as '0:00'",
      "11:1: warning: the file holds 21 event lines; tarquel takes the first ten and passes over the other 11, lines "
      "11 to 21, unchecked",
  };
  std::string Lines;
  for (const std::string& Line : Expected) Lines += F + Line + "\n";
  EXPECT_EQ(R.Out, Lines + Path + ": 3 events, 7 errors, 4 warnings\n");
}

TEST(CheckTest, ChecksTheFileTarquelWouldReadWithTheSameArguments) {
  TempDir Dir;
  // The default name and the -e names are relative, so the working directory decides which files
  // are found.
  WorkingDirectory Here(Dir.Path());
  WriteFile(Dir / "qarl.cfg", "7:30 1\r\n");
  // Spelled as the checker will look for it, with the prefix in upper case and the extension in
  // lower case, so that it is found where names differ by case.
  WriteFile(Dir / "NIGHTLY.cfg", "7:30 x\r\n");
  const Checked Default = Check({});
  EXPECT_EQ(Default.Status, 0);
  EXPECT_EQ(Default.Out, "qarl.cfg: 1 event, 0 errors, 0 warnings\n");
  // "--" with nothing after it names no file, so the default one is still checked.
  EXPECT_EQ(Check({"--"}).Out, Default.Out);
  // -e upper-cases the whole argument, as tarquel does.
  const Checked Nightly = Check({"-enightly"});
  EXPECT_EQ(Nightly.Status, 1);
  EXPECT_TRUE(Nightly.Out.ends_with("NIGHTLY.cfg: 0 events, 1 error, 0 warnings\n")) << Nightly.Out;
  // -E works as -e does. A file named after it is checked too, in the order of the arguments, so
  // the two outputs simply follow each other.
  EXPECT_EQ(Check({"-Enightly", "qarl.cfg"}).Out, Nightly.Out + Default.Out);
  const Checked Missing = Check({"-emissing"});
  EXPECT_EQ(Missing.Status, 2);
  EXPECT_EQ(Missing.Err, "tarquel-check: cannot open 'MISSING.cfg': " + NoSuchFile + "\n");
}

#if !defined(_WIN32)
// Linux only: Windows and DOS find a name whatever its case.
TEST(CheckTest, SaysWhichSpellingOfTheFileIsThereWhenTheUpperCasedNameIsNot) {
  const std::string Says = "tarquel-check: cannot open '";
  const std::string Missing = "': " + NoSuchFile + "\n";
  // Ends just before the argument, because the message repeats that as the user typed it (-EKivo),
  // while the file name after it is the upper-cased one.
  const std::string Upper = ", but tarquel upper-cases what follows -e, so tarquel ";
  struct Case {
    // The files to create, with their folders; the first one's content is looked at again after
    // the run.
    std::vector<std::string> Files;
    std::vector<std::string> Arguments;
    std::string Err;  // after the line "cannot open"; empty: that line alone
    // The name in the "cannot open" line; cases with another prefix or with a folder set their
    // own.
    std::string Opened = "KIVO.cfg";
  };
  // In the case with two spellings, the message names 'Kivo.cfg' although 'kivo.cfg' is created
  // first; the other one is just counted. The last case names KIVO.cfg as a file without -e, so
  // nothing was upper-cased and no other spelling is suggested.
  const std::vector<Case> Cases = {
      {{"kivo.cfg"}, {"-ekivo"}, "'kivo.cfg' is there" + Upper + "-ekivo reads 'KIVO.cfg': rename it to 'KIVO.cfg'"},
      {{"Kivo.CFG"}, {"-EKivo"}, "'Kivo.CFG' is there" + Upper + "-EKivo reads 'KIVO.cfg': rename it to 'KIVO.cfg'"},
      {{"kivo.cfg"},
       {"--fix", "-ekivo"},
       "'kivo.cfg' is there" + Upper + "-ekivo reads 'KIVO.cfg': rename it to 'KIVO.cfg'"},
      {{"kivo.cfg"},
       {"--diff", "-ekivo"},
       "'kivo.cfg' is there" + Upper + "-ekivo reads 'KIVO.cfg': rename it to 'KIVO.cfg'"},
      // The default prefix is lower-case: no -e at all reads it.
      {{"qarl.cfg"},
       {"-eqarl"},
       "'qarl.cfg' is there" + Upper +
           "-eqarl reads 'QARL.cfg': rename it to 'QARL.cfg', or run tarquel with no -e, which reads it",
       "QARL.cfg"},
      // A directory's name is upper-cased too.
      {{"Sub/night.cfg"},
       {"-esub/night"},
       "'Sub/night.cfg' is there" + Upper + "-esub/night reads 'SUB/NIGHT.cfg': rename it to 'SUB/NIGHT.cfg'",
       "SUB/NIGHT.cfg"},
      {{"sub/NIGHT.cfg"},
       {"-e./sub//night"},
       "'./sub//NIGHT.cfg' is there" + Upper +
           "-e./sub//night reads './SUB//NIGHT.cfg': rename it to './SUB//NIGHT.cfg'",
       "./SUB//NIGHT.cfg"},
      {{"kivo.cfg", "Kivo.cfg"},
       {"-ekivo"},
       "'Kivo.cfg' and 1 more spelling of it are there" + Upper + "-ekivo reads 'KIVO.cfg': rename one to 'KIVO.cfg'"},
      // No near name, or one that is no case of it, or a file named as it is.
      {{"kivo.txt", "kivo1.cfg", "kiv.cfg"}, {"-ekivo"}, ""},
      {{"SUB/other.cfg", "sub/night.cfg"}, {"-esub/night"}, "", "SUB/NIGHT.cfg"},
      {{"kivo.cfg"}, {"KIVO.cfg"}, ""},
  };
  for (const Case& C : Cases) {
    // A new directory for each case, as a file left over from another case would count as one more
    // spelling.
    TempDir Dir;
    for (const std::string& File : C.Files) {
      // For a name without a folder the parent is Dir itself, which is there already, and the call
      // does nothing.
      std::filesystem::create_directories(std::filesystem::path(Dir / File).parent_path());
      WriteFile(Dir / File, "7:30 1\n");
    }
    const Result R = RunTarquelIn(Dir, C.Arguments, {.Program = TARQUEL_CHECK_BINARY});
    EXPECT_EQ(R.Status, 2) << C.Arguments.back();
    // The hint is a second line with the program's name in front; an empty Err means the "cannot
    // open" line must stand alone.
    EXPECT_EQ(R.Err, Says + C.Opened + Missing + (C.Err.empty() ? "" : "tarquel-check: " + C.Err + "\n"))
        << C.Arguments.back();
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(ReadFile(Dir / C.Files[0]), "7:30 1\n");  // --fix wrote nothing
  }

  // Where the upper-cased name is there too, it is the file read, and
  // nothing more is said.
  TempDir Dir;
  WriteFile(Dir / "kivo.cfg", "7:30 1\n");
  WriteFile(Dir / "KIVO.cfg", "7:30 2\n");
  const Result Both = RunTarquelIn(Dir, {"-ekivo"}, {.Program = TARQUEL_CHECK_BINARY});
  EXPECT_EQ(Both.Status, 0);
  EXPECT_EQ(Both.Err, "");
  // Both files hold one good event, so it is the name in the output that shows which of them was
  // read.
  EXPECT_EQ(Both.Out, "KIVO.cfg: 1 event, 0 errors, 0 warnings\n");
}
#endif

#if !defined(_WIN32)
// Linux only: a named pipe.
TEST(CheckTest, APipeIsReadUpToItsCtrlZEvenWhileItStaysOpen) {
  TempDir Dir;
  const std::string Fifo = Dir / "day.cfg";
  // An ASSERT may leave the test here, because the writer thread has not been started yet.
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  // The writer sends a file that a Ctrl-Z ends and keeps the pipe open
  // until the checker has finished: the checker must not wait for its end.
  std::atomic<bool> Done = false;
  // The thread uses Fifo and Done by reference, so it has to be joined before the test ends.
  std::thread Writer([&] {
    const int Pipe = ::open(Fifo.c_str(), O_WRONLY);  // waits for the checker to open it
    if (Pipe < 0) return;
    const std::string Bytes = "7:30 1\r\n\x1A";
    if (::write(Pipe, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size())) ADD_FAILURE() << "short write";
    while (!Done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::close(Pipe);
  });
  // The deadline bounds the run: a checker that waited for the end of the pipe would wait for the
  // writer, and the writer waits for Done, which is set after the run.
  const Result R = RunTarquelIn(Dir, {"day.cfg"}, {.Deadline = 10, .Program = TARQUEL_CHECK_BINARY});
  // Set after the run has ended and not before: the pipe has to stay open the whole time the
  // checker works, or its end would let a checker through that reads past the Ctrl-Z.
  Done = true;
  // An EXPECT and not an ASSERT: leaving the test here would destroy a thread that is not joined,
  // which ends the whole test program.
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out, "day.cfg: 1 event, 0 errors, 0 warnings\n");
  // A reader of the pipe's own lets the writer on, should the checker
  // have ended before it opened the pipe.
  const int Release = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK);
  // Comes after the pipe was opened for reading above: a writer still waiting in its open would
  // not return without a reader, and the join would hang.
  Writer.join();
  // Closed after the join, so that a writer let on by this reader does not write into a pipe
  // without one, which would raise SIGPIPE.
  if (Release >= 0) ::close(Release);
}
#endif

}  // namespace
