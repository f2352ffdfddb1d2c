// SPDX-License-Identifier: MIT
#include "viewer/show.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "system/file.h"
#include "tests/test_support.h"

namespace {

// Runs the schedule viewer and compares its status, output and error text with exact expectations,
// mostly in-process through RunShow and in some tests as a separate program. Schedules come from
// runs of the compiler or from bytes patched by hand. The patches follow the format: ten slots of
// four bytes, each with the minutes low byte first, then the errorlevel, then a state of 00 for an
// event or FF for empty. The status is 0 on success, 1 for a file that cannot be shown or output
// that cannot be written, and 2 for wrong arguments.
struct Shown {
  int Status;
  std::string Out;
  std::string Err;
};

/// Runs the viewer in-process with its output captured in real files, or
/// with standard output going to OutPath when that is given.
Shown Show(const std::vector<std::string>& Arguments, const char* OutPath = nullptr) {
  TempDir Capture;
  SystemFile Out = CreateCaptureFile(OutPath != nullptr ? std::string(OutPath) : Capture / "out");
  SystemFile Err = CreateCaptureFile(Capture / "err");
  std::vector<const char*> Argv;
  for (const std::string& Argument : Arguments) Argv.push_back(Argument.c_str());
  const int Status = RunShow(Argv, Out.Get(), Err.Get());
  return {Status, OutPath != nullptr ? "" : FromConsole(ReadFile(Capture / "out")),
          FromConsole(ReadFile(Capture / "err"))};
}

// Follows a slot number padded to four columns, which the caller puts in front.
const std::string EmptyRow = "  --:--      -  empty\n";

TEST(ShowTest, PrintsTheSlotsOfSchedulesTheCompilerWrote) {
  TempDir Dir;
  WriteFile(Dir / "qarl.cfg", ReadFile(std::string(TARQUEL_EXAMPLES) + "/qarl.cfg"));
  ASSERT_EQ(RunTarquelIn(Dir, {}).Status, 0);
  std::string Expected =
      "slot  time   level\n   1  07:30     12\n   2  12:05      3\n   3  18:00    255\n   4  23:59    255\n";
  // The numbers 5 to 9 take three spaces and 10 takes two, so both fill four columns.
  for (int Slot = 5; Slot <= 9; ++Slot) Expected += "   " + std::to_string(Slot) + EmptyRow;
  Expected += "  10" + EmptyRow + "4 events\n";
  EXPECT_EQ(Show({Dir / "qarl.scd"}).Out, Expected);

  // Ten events, and none.
  const std::string Ten = TenEvents();
  WriteFile(Dir / "qarl.cfg", Ten);
  ASSERT_EQ(RunTarquelIn(Dir, {}).Status, 0);
  const Shown Full = Show({Dir / "qarl.scd"});
  EXPECT_EQ(Full.Status, 0);
  // The count comes right after slot 10, so a full schedule has no empty row.
  EXPECT_NE(Full.Out.find("  10  00:09      9\n10 events\n"), std::string::npos) << Full.Out;

  // An event file with nothing but a comment compiles into ten empty slots. The viewer takes this
  // for a valid schedule, not for an error.
  WriteFile(Dir / "qarl.cfg", "; nothing\r\n");
  ASSERT_EQ(RunTarquelIn(Dir, {}).Status, 0);
  const Shown None = Show({Dir / "qarl.scd"});
  EXPECT_EQ(None.Status, 0);
  EXPECT_TRUE(None.Out.ends_with("  10" + EmptyRow + "0 events\n")) << None.Out;
  EXPECT_EQ(None.Err, "");
}

// Each case breaks one rule of the format, or gives a file that cannot be read as one. The error
// must be a single line that names the file, with nothing printed before it, so the whole file has
// to be checked before the first row goes out.
TEST(ShowTest, RejectsEachKindOfBadFileWithOneLine) {
  TempDir Dir;
  std::filesystem::create_directory(Dir / "dir.scd");
  const std::string Good = Schedule({Slot(450, 12)});
  struct Case {
    std::string Name;
    std::string Bytes;  // written unless the file must not exist
    std::string Error;
  };
  std::string BadState = Good;
  // Offset 4 * 2 + 3 = 11 is the state byte of the third slot, which the message calls slot 3
  // because it counts from 1.
  BadState[4 * 2 + 3] = '\x12';
  std::string LateEvent = Good;
  // Low byte first, A0 05 is 0x05A0 = 1440, one more than 23:59, which is 23 * 60 + 59 = 1439.
  LateEvent.replace(0, 2, "\xA0\x05");  // 1440 minutes
  std::string EmptyWithTime = Good;
  // Offset 36 is where slot 10 starts. The length 2 is needed because a plain literal would end at
  // its first zero byte, and the file would come out two bytes short and fail for its size
  // instead.
  EmptyWithTime.replace(4 * 9, 2, std::string("\x00\x00", 2));
  const Case Cases[] = {
    {"short.scd", Good.substr(0, 39), "'" + Dir / "short.scd" + "' is 39 bytes long; a schedule file is exactly 40"},
    {"long.scd", Good + "x", "'" + Dir / "long.scd" + "' is 41 bytes long; a schedule file is exactly 40"},
    {"empty.scd", "", "'" + Dir / "empty.scd" + "' is 0 bytes long; a schedule file is exactly 40"},
    {"state.scd", BadState, "'" + Dir / "state.scd" + "': slot 3 has state 12, neither 00 (an event) nor FF (empty)"},
    {"late.scd", LateEvent, "'" + Dir / "late.scd" + "': slot 1 has minutes 1440, past 23:59 (1439)"},
    {"hole.scd", EmptyWithTime, "'" + Dir / "hole.scd" + "': empty slot 10 has minutes 0000, not FFFF"},
#if defined(_WIN32)
    {"missing.scd", "", "cannot open '" + Dir / "missing.scd" + "': File not found"},
#else
    {"missing.scd", "", "cannot open '" + Dir / "missing.scd" + "': No such file or directory"},
#endif
    {"dir.scd", "", "'" + Dir / "dir.scd" + "' is a directory, not a schedule file"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // dir.scd already exists as a directory, and missing.scd must not exist at all.
    if (C.Name != "missing.scd" && C.Name != "dir.scd") WriteFile(Dir / C.Name, C.Bytes);
    const Shown R = Show({Dir / C.Name});
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, "tarquel-show: " + C.Error + "\n");
  }
#if defined(_WIN32)
  // Windows reads schedules from disk files only.
  EXPECT_EQ(Show({"NUL"}).Err, "tarquel-show: cannot open 'NUL': Invalid parameter\n");
#else
  // A device has no size: its bytes are counted as they come, and an
  // endless one is not read to its end.
  EXPECT_EQ(Show({"/dev/zero"}).Err,
            "tarquel-show: '/dev/zero' is more than 40 bytes long; a schedule file is exactly 40\n");
  EXPECT_EQ(Show({"/dev/null"}).Err, "tarquel-show: '/dev/null' is 0 bytes long; a schedule file is exactly 40\n");
#endif
}

#if !defined(_WIN32)
// Linux only: /proc, and control bytes, which no Windows name may hold.
TEST(ShowTest, ReadsAFileThatStatesASizeOfZero) {
  // Files in /proc state a size of 0 and still have bytes ("Linux\n" here).
  struct stat Status {};
  ASSERT_EQ(::stat("/proc/sys/kernel/ostype", &Status), 0);
  // If the file stated its real size, the test would pass without covering anything, so this is
  // checked first.
  ASSERT_EQ(Status.st_size, 0);
  // The count has to come from the bytes read: Linux and its line end make 6. Trusting the stated
  // size would report 0 bytes.
  EXPECT_EQ(Show({"/proc/sys/kernel/ostype"}).Err,
            "tarquel-show: '/proc/sys/kernel/ostype' is 6 bytes long; a schedule file is exactly 40\n");
  // (Not /proc/self/stat: qemu-user makes that a file of its own, with a size.)
  EXPECT_EQ(Show({"/proc/version"}).Err,
            "tarquel-show: '/proc/version' is more than 40 bytes long; a schedule file is exactly 40\n");
}

// A raw line end or escape sequence in a name could split the message or control the terminal.
// Line end, tab and return become \n, \t and \r, and other control bytes become \x with two
// digits, so 0x1B is shown as \x1B. The same has to hold in each message that quotes a name or an
// argument.
TEST(ShowTest, ControlBytesInNamesAndArgumentsAreShownEscaped) {
  TempDir Dir;
  const std::string Name = Dir / "a\nb\tc\rd\x1B[31me\x7F.scd";
  // From here on Shown is this text and hides the struct of the same name.
  const std::string Shown = Dir / "a\\nb\\tc\\rd\\x1B[31me\\x7F.scd";
  WriteFile(Name, Schedule({}).substr(0, 39));
  EXPECT_EQ(Show({Name}).Err, "tarquel-show: '" + Shown + "' is 39 bytes long; a schedule file is exactly 40\n");
  std::string BadState = Schedule({});
  // Reaches the message about a slot, which is worded differently from the one about the size.
  BadState[3] = '\x12';
  WriteFile(Name, BadState);
  EXPECT_EQ(Show({Name}).Err,
            "tarquel-show: '" + Shown + "': slot 1 has state 12, neither 00 (an event) nor FF (empty)\n");
  EXPECT_EQ(Show({Dir / "no\nsuch.scd"}).Err,
            "tarquel-show: cannot open '" + Dir / "no\\nsuch.scd" + "': No such file or directory\n");
  EXPECT_EQ(Show({"-x\n\x01"}).Err, "tarquel-show: unknown option '-x\\n\\x01' (try 'tarquel-show --help')\n");
  // Bytes from 0x80 up are kept: they are how UTF-8 spells names.
  const std::string Accented = Dir / "\xC3\xA9t\xC3\xA9.scd";
  // An empty file is enough, since the error quotes the name. It must appear with its bytes
  // unchanged.
  WriteFile(Accented, "");
  EXPECT_EQ(Show({Accented}).Err, "tarquel-show: '" + Accented + "' is 0 bytes long; a schedule file is exactly 40\n");
}

#endif  // !defined(_WIN32)

// The byte at offset 2 is the errorlevel of slot 1, which has no meaning while the slot is empty.
// The table accepts it, while --events refuses a schedule with such a byte.
TEST(ShowTest, AnEmptySlotMayCarryAnyErrorlevelByte) {
  TempDir Dir;
  std::string Bytes = Schedule({});
  Bytes[2] = '\x07';
  WriteFile(Dir / "s.scd", Bytes);
  EXPECT_EQ(Show({Dir / "s.scd"}).Status, 0);
}

#if !defined(_WIN32)
// Linux only: the permission bits and the time stamps in nanoseconds.
TEST(ShowTest, NeverChangesTheFile) {
  TempDir Dir;
  WriteFile(Dir / "s.scd", Schedule({Slot(1, 2)}));
  // Without write permission, an attempt to open the schedule for writing would fail for an
  // ordinary user and show in the status.
  ASSERT_EQ(::chmod((Dir / "s.scd").c_str(), 0444), 0);
  struct stat Before {};
  ASSERT_EQ(::stat((Dir / "s.scd").c_str(), &Before), 0);
  EXPECT_EQ(Show({Dir / "s.scd"}).Status, 0);
  struct stat After {};
  ASSERT_EQ(::stat((Dir / "s.scd").c_str(), &After), 0);
  EXPECT_EQ(ReadFile(Dir / "s.scd"), Schedule({Slot(1, 2)}));
  // Nanoseconds are compared too, because a rewrite within the same second would leave the seconds
  // equal.
  EXPECT_EQ(Before.st_mtim.tv_nsec, After.st_mtim.tv_nsec);
  EXPECT_EQ(Before.st_mtim.tv_sec, After.st_mtim.tv_sec);
  EXPECT_EQ(Dir.Names(), std::vector<std::string>{"s.scd"});
}

#endif  // !defined(_WIN32)

// Covers where options may stand, which of several mistakes is reported, and how -- ends the
// options.
TEST(ShowTest, HandlesItsOptionsAsUsersExpect) {
  const Shown Help = Show({"--help"});
  EXPECT_EQ(Help.Status, 0);
  EXPECT_TRUE(Help.Out.starts_with("Usage: tarquel-show [--events | --sorted] FILE\n"));
  EXPECT_EQ(Show({"-h"}).Out, Help.Out);
  // Help is given even after a file name, and a.scd does not have to exist for it.
  EXPECT_EQ(Show({"a.scd", "--help"}).Out, Help.Out);
  EXPECT_EQ(Show({"--version"}).Out, "tarquel-show " TARQUEL_VERSION "\n");
  struct Case {
    std::vector<std::string> Arguments;
    std::string Error;
  };
  // None of these files exists, so the status 2 also shows that the arguments are judged before a
  // file is opened. An unknown option is reported ahead of a wrong number of files or a missing
  // one. After --, the word --sorted counts as a second file.
  const Case Cases[] = {
      {{}, "expected one schedule file"},
      {{"a.scd", "b.scd"}, "expected one schedule file"},
      {{"-x"}, "unknown option '-x'"},
      {{"--"}, "expected one schedule file"},
      {{"--", "a.scd", "b.scd"}, "expected one schedule file"},
      {{"--events"}, "expected one schedule file"},
      {{"--sorted", "a.scd", "b.scd"}, "expected one schedule file"},
      {{"--events", "--sorted", "a.scd"}, "--events and --sorted do not go together"},
      {{"a.scd", "--sorted", "--events"}, "--events and --sorted do not go together"},
      {{"--sorted", "-x"}, "unknown option '-x'"},
      // An option after the file is an option still, and an unknown one is named.
      {{"a.scd", "--json"}, "unknown option '--json'"},
      {{"--json", "a.scd"}, "unknown option '--json'"},
      {{"a.scd", "b.scd", "--sort"}, "unknown option '--sort'"},
      {{"--", "a.scd", "--sorted"}, "expected one schedule file"},
  };
  for (const Case& C : Cases) {
    const Shown R = Show(C.Arguments);
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Err, "tarquel-show: " + C.Error + " (try 'tarquel-show --help')\n");
  }
  // "--" ends the options, so the file may start with "-", as in other tools.
  TempDir Dir;
  WriteFile(Dir / "-x.scd", Schedule({}));
  // The name must be relative, since a full path would not start with a dash. Here is declared
  // after Dir, so it is destroyed first, before the directory is removed.
  WorkingDirectory Here(Dir.Path());
  const Shown Dashed = Show({"--", "-x.scd"});
  EXPECT_EQ(Dashed.Status, 0);
  EXPECT_TRUE(Dashed.Out.ends_with("0 events\n")) << Dashed.Out;
  // After --, even --help is a file name, so the complaint is about opening it and no help is
  // printed.
  EXPECT_EQ(Show({"--", "--help"}).Err, "tarquel-show: cannot open '--help': " + NoSuchFile + "\n");
}

#if !defined(_WIN32)
// Linux only: /dev/full.
TEST(ShowTest, AFailedWriteOfTheHelpOrVersionIsReported) {
  for (const std::string Option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(Option);
    // Writes to /dev/full fail for lack of space. The failure may surface only when buffered
    // output is flushed, so the viewer has to check that as well before it reports success.
    const Shown R = Show({Option}, "/dev/full");
    EXPECT_EQ(R.Status, 1);
    const std::string What = Option == "--version" ? "the version" : "the help";
    EXPECT_EQ(R.Err, "tarquel-show: cannot write " + What + ": No space left on device\n");
  }
}

// Runs the built programs instead of RunShow, so that their real standard output is the one that
// fails.
TEST(HelperProgramsTest, AHelpOrVersionThatCannotBeWrittenIsReportedWithTheReason) {
  // Both helpers say why, each with the status its manual gives for output
  // it cannot write.
  struct Case {
    std::string Program;
    std::string Name;
    int Status;
  };
  const Case Cases[] = {{TARQUEL_SHOW_BINARY, "tarquel-show", 1}, {TARQUEL_CHECK_BINARY, "tarquel-check", 2}};
  TempDir Dir;
  for (const Case& C : Cases) {
    for (const std::string Option : {"--help", "--version"}) {
      SCOPED_TRACE(C.Name + " " + Option);
      const Result R = RunTarquelIn(Dir, {Option}, {.Program = C.Program, .StdoutPath = "/dev/full"});
      EXPECT_EQ(R.Status, C.Status);
      const std::string What = Option == "--version" ? "the version" : "the help";
      EXPECT_EQ(R.Err, C.Name + ": cannot write " + What + ": No space left on device\n");
    }
  }
}

#endif  // !defined(_WIN32)

TEST(ShowTest, SlashQuestionMarkAsksForHelpOnWindowsOnly) {
  const Shown R = Show({"/?"});
#if defined(_WIN32)
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out, Show({"--help"}).Out);
#else
  // On Linux it names the file ? in the root folder.
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Err, "tarquel-show: cannot open '/?': No such file or directory\n");
#endif
}

// A round trip: the events printed from a compiled schedule are compiled again, and both schedules
// must match byte for byte.
TEST(ShowTest, EventsPrintsAnEventFileThatCompilesIntoTheSameSchedule) {
  TempDir Dir;
  WriteFile(Dir / "qarl.cfg", ReadFile(std::string(TARQUEL_EXAMPLES) + "/qarl.cfg"));
  ASSERT_EQ(RunTarquelIn(Dir, {}).Status, 0);
  const std::string Before = ReadFile(Dir / "qarl.scd");
  // Started inside Dir with a bare name, so the comment line of the output says qarl.scd and not
  // the path of a temporary directory.
  const Result Events = RunTarquelIn(Dir, {"--events", "qarl.scd"}, {.Program = TARQUEL_SHOW_BINARY});
  EXPECT_EQ(Events.Status, 0);
  EXPECT_EQ(FromConsole(Events.Out), "; Events of qarl.scd, slot by slot\n7:30 12\n12:05 3\n18:00 255\n23:59 255\n");
  // The output is written back as it was printed, with no conversion, so the compiler has to
  // accept exactly what a user would redirect into a file.
  WriteFile(Dir / "BACK.cfg", Events.Out);
  // The name given in small letters is taken as BACK, which is why the files are BACK.cfg and
  // BACK.scd, a difference that matters where file names are case-sensitive.
  ASSERT_EQ(RunTarquelIn(Dir, {"-eback"}).Status, 0);
  EXPECT_EQ(ReadFile(Dir / "BACK.scd"), Before);

  const Result Sorted = RunTarquelIn(Dir, {"--sorted", "qarl.scd"}, {.Program = TARQUEL_SHOW_BINARY});
  EXPECT_EQ(Sorted.Status, 0);
  EXPECT_EQ(FromConsole(Sorted.Out),
            "time   level  slot\n07:30     12     1\n12:05      3     2\n18:00    255     3\n23:59    255     4\n"
            "4 events\n");
  // The option may follow the file.
  const Result After = RunTarquelIn(Dir, {"qarl.scd", "--sorted"}, {.Program = TARQUEL_SHOW_BINARY});
  EXPECT_EQ(After.Status, 0);
  // Both orders of option and file must give the same output.
  EXPECT_EQ(After.Out, Sorted.Out);
  EXPECT_EQ(RunTarquelIn(Dir, {"qarl.scd", "--events"}, {.Program = TARQUEL_SHOW_BINARY}).Out, Events.Out);
}

// Some valid schedules cannot come from the compiler, so printing events for them would break the
// round trip: compiling that text would give other bytes. They are refused with the reason, and no
// part of the event file is printed.
TEST(ShowTest, EventsRefusesAScheduleThatNoEventFileGives) {
  TempDir Dir;
  struct Case {
    std::string Bytes;
    std::string Error;
  };
  std::string BadState = Schedule({});
  BadState[3] = '\x12';
  // The first two cases put a four-byte slot in front of the first 36 bytes of a schedule, which
  // keeps the size at 40. In the first case the event thereby moves to slot 2. The explicit length
  // 4 keeps the zero byte from cutting the first literal short.
  const Case Cases[] = {
      {std::string("\xFF\xFF\x00\xFF", 4) + Schedule({Slot(450, 12)}).substr(0, 36),
       "slot 2 holds an event after the empty slot 1; tarquel fills slots from the first"},
      {std::string("\xFF\xFF\x2A\xFF", 4) + Schedule({}).substr(0, 36),
       "slot 1 is empty with errorlevel byte 2A; tarquel writes 00 there"},
      // What is no schedule at all is said as the table says it.
      {BadState, "slot 1 has state 12, neither 00 (an event) nor FF (empty)"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Error);
    WriteFile(Dir / "s.scd", C.Bytes);
    const Shown R = Show({"--events", Dir / "s.scd"});
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, "tarquel-show: '" + Dir / "s.scd" + "': " + C.Error + "\n");
  }
  // The sorted list needs no event file: a gap is shown as it stands.
  WriteFile(Dir / "s.scd", Cases[0].Bytes);
  // The slot column says 2, so the gap remains visible although the empty slot has no row. A
  // single event is counted without the plural s.
  EXPECT_EQ(Show({"--sorted", Dir / "s.scd"}).Out, "time   level  slot\n07:30     12     2\n1 event\n");
}

// Compares the program with RunShow on the same schedule. One gets a bare name and the other a
// full path, which makes no difference because the table does not contain the name.
TEST(ShowTest, TheInstalledProgramRunsTheSame) {
  TempDir Dir;
  WriteFile(Dir / "qarl.cfg", "7:30 12\r\n");
  ASSERT_EQ(RunTarquelIn(Dir, {}).Status, 0);
  const Result R = RunTarquelIn(Dir, {"qarl.scd"}, {.Program = TARQUEL_SHOW_BINARY});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(FromConsole(R.Out), Show({Dir / "qarl.scd"}).Out);
  // A failure inside the viewer has to come out as the exit status of the process.
  EXPECT_EQ(RunTarquelIn(Dir, {"nope.scd"}, {.Program = TARQUEL_SHOW_BINARY}).Status, 1);
}

}  // namespace
