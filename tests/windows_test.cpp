// SPDX-License-Identifier: MIT
// The Windows build's own behaviour, run under Wine: CR LF console lines,
// Windows error codes in the runtime-error line and as the exit status
// (codes past 255 too: this test program is the Windows parent that reads
// them), read-only and held schedules, device names, Unicode arguments and
// long paths. The error texts are the system's; under Wine some read
// differently from Windows ("Access denied" where Windows says "Access is
// denied").

#include <windows.h>
// After windows.h, which they need.
#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "schedule/event_reader.h"
#include "schedule/event_table.h"
#include "schedule/fatal.h"
#include "system/file.h"
#include "system/replace.h"
#include "tests/test_support.h"

namespace {

const std::string Events = "7:30 12\r\n";

std::wstring WideOf(const std::string& Utf8) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(Utf8.data()), Utf8.size())).wstring();
}

/// A folder with qarl.cfg and the old 40 bytes in qarl.scd.
struct Folder {
  TempDir Dir;
  Folder() {
    WriteFile(Dir / "qarl.cfg", Events);
    WriteFile(Dir / "qarl.scd", OldSchedule());
  }
};

/// Runs hold_file.exe on Path, which keeps it open, without sharing delete,
/// until the guard ends.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& Path) {
    SECURITY_ATTRIBUTES Inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE InRead = nullptr;
    HANDLE OutWrite = nullptr;
    if (::CreatePipe(&InRead, &InWrite, &Inherit, 0) == 0 || ::CreatePipe(&OutRead, &OutWrite, &Inherit, 0) == 0) {
      return;
    }
    ::SetHandleInformation(InWrite, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(OutRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW Startup{};
    Startup.cb = sizeof(Startup);
    Startup.dwFlags = STARTF_USESTDHANDLES;
    Startup.hStdInput = InRead;
    Startup.hStdOutput = OutWrite;
    Startup.hStdError = OutWrite;
    std::wstring Line = CommandLineOf(TARQUEL_HOLD_BINARY, {Path});
    const BOOL Started = ::CreateProcessW(WideOf(TARQUEL_HOLD_BINARY).c_str(), Line.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &Startup, &Process);
    ::CloseHandle(InRead);
    ::CloseHandle(OutWrite);
    if (Started == 0) return;
    // It says "held" once the file is open.
    std::array<char, 6> Said{};
    DWORD Got = 0;
    Held = ::ReadFile(OutRead, Said.data(), static_cast<DWORD>(Said.size()), &Got, nullptr) != 0 &&
           std::string(Said.data(), Got) == "held\r\n";
  }
  ~HeldOpen() {
    ::CloseHandle(InWrite);
    ::CloseHandle(OutRead);
    if (Process.hProcess != nullptr) {
      ::WaitForSingleObject(Process.hProcess, INFINITE);
      ::CloseHandle(Process.hProcess);
      ::CloseHandle(Process.hThread);
    }
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

  [[nodiscard]] bool IsHeld() const { return Held; }

 private:
  HANDLE InWrite = nullptr;
  HANDLE OutRead = nullptr;
  PROCESS_INFORMATION Process{};
  bool Held = false;
};

TEST(WindowsEndToEndTest, ConsoleLinesEndInCarriageReturnLineFeed) {
  Folder F;
  const Result R = RunTarquelIn(F.Dir, {});
  EXPECT_EQ(R.Status, 0);
  // Complete is the transcript with the console's own line end, CR LF here.
  EXPECT_EQ(Nl, "\r\n");
  EXPECT_EQ(R.Out, Complete);
  EXPECT_EQ(R.Err, "");
  EXPECT_EQ(ReadFile(F.Dir / "qarl.scd"), Schedule({Slot(450, 12)}));
  EXPECT_EQ(F.Dir.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
}

// The diff's lines are console lines: a CR LF line of the file comes out
// CR LF, not CR CR LF, and so does one of LF or none.
// The diff is no console text: it holds the file's own bytes, its line
// ends as they are, so that patch applies it; the notes are console lines.
TEST(WindowsEndToEndTest, TheCheckersDiffHoldsTheFilesOwnLineEnds) {
  TempDir Dir;
  WriteFile(Dir / "day.cfg", "05h45 1\r\n7:30 2\n3pm 5");
  const Result R = RunTarquelIn(Dir, {"--diff", "day.cfg"}, {.Program = TARQUEL_CHECK_BINARY});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out,
            "--- day.cfg\n+++ day.cfg\n@@ -1,3 +1,3 @@\n-05h45 1\r\n+05:45 1\r\n 7:30 2\n-3pm 5\n"
            "\\ No newline at end of file\n+15:00 5\n\\ No newline at end of file\n");
  EXPECT_EQ(FromConsole(R.Err),
            "day.cfg:1:1: note: fixed: '05h45' -> '05:45'\nday.cfg:3:1: note: fixed: '3pm' -> '15:00'\n"
            "day.cfg: 3 events, 0 errors, 0 warnings\n");
  EXPECT_EQ(ReadFile(Dir / "day.cfg"), "05h45 1\r\n7:30 2\n3pm 5");
}

TEST(WindowsEndToEndTest, SlashQuestionMarkAsksTheHelpersForTheirHelp) {
  TempDir Dir;
  for (const std::string Program : {TARQUEL_SHOW_BINARY, TARQUEL_CHECK_BINARY}) {
    SCOPED_TRACE(Program);
    const Result Help = RunTarquelIn(Dir, {"/?"}, {.Program = Program});
    EXPECT_EQ(Help.Status, 0);
    EXPECT_TRUE(FromConsole(Help.Out).starts_with("Usage: tarquel-")) << Help.Out;
    EXPECT_EQ(Help.Out, RunTarquelIn(Dir, {"--help"}, {.Program = Program}).Out);
    EXPECT_EQ(Help.Err, "");
  }
  // The compiler's answer to every argument is fixed.
  const Result Compiler = RunTarquelIn(Dir, {"/?"});
  EXPECT_EQ(Compiler.Status, 255);
  EXPECT_EQ(Compiler.Out, Banner + ErrorBlock("Command line parameters should be prefixed by '-'"));
}

TEST(WindowsEndToEndTest, AScheduleThatCannotBeReplacedKeepsItsBytesAndNoTemporaryFileIsLeft) {
  struct Case {
    std::string Name;
    int Status;
    std::string Err;
  };
  const Case Cases[] = {
      {"read-only", 5, "Runtime error 005 at replacing schedule file 'qarl.scd' (Access denied).\r\n"},
      {"held open", 32,
       "Runtime error 032 at renaming temporary file to schedule file 'qarl.scd' (Sharing violation).\r\n"},
      {"the event file", 87, "Runtime error 087 at replacing schedule file 'qarl.scd' (Invalid parameter).\r\n"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Folder F;
    const std::wstring Schedule = WideOf(F.Dir / "qarl.scd");
    std::optional<HeldOpen> Holder;
    if (C.Name == "read-only") {
      ASSERT_NE(::SetFileAttributesW(Schedule.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    } else if (C.Name == "held open") {
      Holder.emplace(F.Dir / "qarl.scd");
      ASSERT_TRUE(Holder->IsHeld());
    } else {
      // A hard link makes the schedule's name the event file's.
      ASSERT_NE(::DeleteFileW(Schedule.c_str()), 0);
      ASSERT_NE(::CreateHardLinkW(Schedule.c_str(), WideOf(F.Dir / "qarl.cfg").c_str(), nullptr), 0);
    }
    const Result R = RunTarquelIn(F.Dir, {});
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_EQ(R.Out, Banner + Reading + Converting);
    EXPECT_EQ(R.Err, C.Err);
    Holder.reset();
    EXPECT_EQ(ReadFile(F.Dir / "qarl.scd"), C.Name == "the event file" ? Events : OldSchedule());
    EXPECT_EQ(ReadFile(F.Dir / "qarl.cfg"), Events);
    EXPECT_EQ(F.Dir.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
    (void)::SetFileAttributesW(Schedule.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

/// The owner, group and access list of the file Path in the security
/// descriptor string form, or "" when they cannot be read.
std::wstring SecurityOf(const std::wstring& Path) {
  constexpr SECURITY_INFORMATION Parts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD Size = 0;
  (void)::GetFileSecurityW(Path.c_str(), Parts, nullptr, 0, &Size);
  std::vector<unsigned char> Descriptor(Size);
  if (Size == 0 || ::GetFileSecurityW(Path.c_str(), Parts, Descriptor.data(), Size, &Size) == 0) return {};
  LPWSTR Text = nullptr;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(Descriptor.data(), SDDL_REVISION_1, Parts, &Text,
                                                             nullptr) == 0) {
    return {};
  }
  std::wstring Result(Text);
  ::LocalFree(Text);
  return Result;
}

TEST(WindowsEndToEndTest, TheNewScheduleKeepsTheOldOnesAttributesAndAccessList) {
  Folder F;
  const std::wstring ScheduleName = WideOf(F.Dir / "qarl.scd");
  // Full access for the system and the owner, none for anyone else (Wine
  // keeps an access list as the file's mode, so it holds only what a mode
  // can say).
  const std::wstring Owner = SecurityOf(ScheduleName).substr(0, SecurityOf(ScheduleName).find(L"G:"));
  ASSERT_TRUE(Owner.starts_with(L"O:"));
  const std::wstring Wanted = L"D:P(A;;FA;;;SY)(A;;FA;;;" + Owner.substr(2) + L")";
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  ASSERT_NE(
      ::ConvertStringSecurityDescriptorToSecurityDescriptorW(Wanted.c_str(), SDDL_REVISION_1, &Descriptor, nullptr), 0);
  ASSERT_NE(::SetFileSecurityW(ScheduleName.c_str(), DACL_SECURITY_INFORMATION, Descriptor), 0);
  ::LocalFree(Descriptor);
  constexpr DWORD Attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_NE(::SetFileAttributesW(ScheduleName.c_str(), Attributes), 0);
  const std::wstring Before = SecurityOf(ScheduleName);
  ASSERT_NE(Before, L"");
  // A new file in the folder gets more than that: the test shows a copy.
  WriteFile(F.Dir / "fresh", "");
  ASSERT_NE(SecurityOf(WideOf(F.Dir / "fresh")), Before);
  std::filesystem::remove(std::filesystem::path(WideOf(F.Dir / "fresh")));

  const Result R = RunTarquelIn(F.Dir, {});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Err, "");
  EXPECT_EQ(ReadFile(F.Dir / "qarl.scd"), Schedule({Slot(450, 12)}));
  EXPECT_EQ(::GetFileAttributesW(ScheduleName.c_str()), Attributes);
  EXPECT_EQ(SecurityOf(ScheduleName), Before);
  EXPECT_EQ(F.Dir.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
  (void)::SetFileAttributesW(ScheduleName.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsEndToEndTest, AReaderPollingTheScheduleAlwaysFindsItWhileItIsReplaced) {
  Folder F;
  const std::wstring ScheduleName = WideOf(F.Dir / "qarl.scd");
  // The poller asks by name, with no handle, as a handle open on the
  // target would make the swap wait for it.
  // (No std::latch here: the cross compiler's can miss its wake-up.)
  std::atomic<bool> Stop = false;
  std::atomic<long> Polls = 0;
  long Missing = 0;
  long OtherSize = 0;
  std::thread Poller([&] {
    while (!Stop) {
      WIN32_FILE_ATTRIBUTE_DATA Facts{};
      if (::GetFileAttributesExW(ScheduleName.c_str(), GetFileExInfoStandard, &Facts) == 0) {
        ++Missing;
      } else if (Facts.nFileSizeHigh != 0 || Facts.nFileSizeLow != 40) {
        ++OtherSize;
      }
      ++Polls;
    }
  });
  while (Polls == 0) std::this_thread::yield();
  int Failed = 0;
  for (int Run = 0; Run < 30; ++Run) {
    // Each run writes other bytes, so that each replaces the file.
    WriteFile(F.Dir / "qarl.cfg", "0:" + std::to_string(10 + Run) + " " + std::to_string(Run) + "\r\n");
    const Result R = RunTarquelIn(F.Dir, {});
    if (R.Status != 0) ++Failed;
    EXPECT_EQ(ReadFile(F.Dir / "qarl.scd"),
              Schedule({Slot(static_cast<std::uint16_t>(10 + Run), static_cast<std::uint8_t>(Run))}));
  }
  Stop = true;
  Poller.join();
  const long Polled = Polls;
  RecordProperty("polls", static_cast<int>(Polled));
  EXPECT_EQ(Failed, 0);
  EXPECT_GT(Polled, 30);
  EXPECT_EQ(Missing, 0) << "of " << Polled << " polls";
  EXPECT_EQ(OtherSize, 0) << "of " << Polled << " polls";
  EXPECT_EQ(F.Dir.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
}

/// Starts Runs runs of the compiler in Dir at once and gives their results.
std::vector<Result> RunAtOnce(const TempDir& Dir, int Runs) {
  std::vector<Result> Results(static_cast<std::size_t>(Runs));
  std::atomic<bool> Go = false;
  std::vector<std::thread> Threads;
  for (Result& Into : Results) {
    Threads.emplace_back([&] {
      while (!Go) std::this_thread::yield();
      Into = RunTarquelIn(Dir, {});
    });
  }
  Go = true;
  for (std::thread& Thread : Threads) Thread.join();
  return Results;
}

TEST(WindowsEndToEndTest, TwentySimultaneousRunsAllSucceedAndLeaveOnlyTheSchedule) {
  Folder F;
  for (const Result& R : RunAtOnce(F.Dir, 20)) {
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Err, "");
  }
  EXPECT_EQ(ReadFile(F.Dir / "qarl.scd"), Schedule({Slot(450, 12)}));
  EXPECT_EQ(F.Dir.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
}

// Readers that open the schedule, read it and close it again as fast as
// they can, as a host program that polls it would, while 50 runs replace it
// at once: every run succeeds, and every open finds the whole file. Under
// Wine a rename onto a file that any handle holds open answers access
// denied, and the runs wait such a handle out whatever its sharing. A run
// holds no handle on the schedule that a reader's open clashes with but the
// rename's own, which must have delete access: a reader that does not share
// delete can meet it at the instant of the swap, as a sharing violation.
TEST(WindowsEndToEndTest, FiftyRunsBesideAPollingReaderAllSucceedAndItAlwaysFindsTheWholeSchedule) {
  struct Case {
    const char* Name;
    DWORD Sharing;
    bool MayMeetTheSwap;
  };
  const Case Cases[] = {
      {"sharing delete", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
      {"not sharing delete", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Folder F;
    const std::wstring ScheduleName = WideOf(F.Dir / "qarl.scd");
    std::atomic<bool> Stop = false;
    std::atomic<long> Opens = 0;
    long FailedOpens = 0;
    long SwapsMet = 0;
    long ShortReads = 0;
    DWORD LastOpenError = 0;
    std::thread Reader([&] {
      while (!Stop) {
        const HANDLE File = ::CreateFileW(ScheduleName.c_str(), GENERIC_READ, C.Sharing, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ++Opens;
        if (File == INVALID_HANDLE_VALUE) {
          LastOpenError = ::GetLastError();
          ++(C.MayMeetTheSwap && LastOpenError == ERROR_SHARING_VIOLATION ? SwapsMet : FailedOpens);
          continue;
        }
        std::array<char, 64> Room{};
        DWORD Got = 0;
        if (::ReadFile(File, Room.data(), static_cast<DWORD>(Room.size()), &Got, nullptr) == 0 || Got != 40) {
          ++ShortReads;
        }
        ::CloseHandle(File);
      }
    });
    while (Opens == 0) std::this_thread::yield();
    constexpr int Runs = 50;
    const std::vector<Result> Results = RunAtOnce(F.Dir, Runs);
    Stop = true;
    Reader.join();
    int FailedRuns = 0;
    std::string FirstError;
    for (const Result& R : Results) {
      if (R.Status == 0 && R.Err.empty()) continue;
      if (FailedRuns++ == 0) FirstError = R.Err;
    }
    const long Opened = Opens;
    RecordProperty(std::string(C.Name) + " opens", static_cast<int>(Opened));
    RecordProperty(std::string(C.Name) + " swaps met", static_cast<int>(SwapsMet));
    EXPECT_EQ(FailedRuns, 0) << "of " << Runs << " runs; the first said " << FirstError;
    EXPECT_EQ(FailedOpens, 0) << "of " << Opened << " opens; the last error was " << LastOpenError;
    EXPECT_EQ(ShortReads, 0) << "of " << Opened << " opens";
    EXPECT_GT(Opened, Runs);
    EXPECT_EQ(ReadFile(F.Dir / "qarl.scd"), Schedule({Slot(450, 12)}));
    EXPECT_EQ(F.Dir.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
  }
}

TEST(WindowsEndToEndTest, ADirectoryAtTheScheduleNameGivesACodePast255AsTheExitStatus) {
  TempDir Dir;
  WriteFile(Dir / "qarl.cfg", Events);
  std::filesystem::create_directory(Dir / "qarl.scd");
  const Result R = RunTarquelIn(Dir, {});
  EXPECT_EQ(R.Status, 336);
  EXPECT_EQ(R.Out, Banner + Reading + Converting);
  EXPECT_EQ(R.Err,
            "Runtime error 336 at replacing schedule file 'qarl.scd' (An operation is not supported on a "
            "directory).\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(WideOf(Dir / "qarl.scd"))));
}

TEST(WindowsEndToEndTest, AClosedConsoleIsAnInvalidHandle) {
  Folder F;
  const Result R = RunTarquelIn(F.Dir, {}, {.CloseStdout = true});
  EXPECT_EQ(R.Status, 6);
  EXPECT_EQ(R.Err, "Runtime error 006 at writing to console (Invalid handle).\r\n");
  EXPECT_EQ(ReadFile(F.Dir / "qarl.scd"), OldSchedule());
}

TEST(WindowsEndToEndTest, ADeviceIsNoEventFile) {
  for (const std::string Prefix : {"nul", "con", "com1"}) {
    SCOPED_TRACE(Prefix);
    TempDir Dir;
    std::string Upper = Prefix;
    for (char& Ch : Upper) UpCaseChar(Ch);
    const Result R = RunTarquelIn(Dir, {"-e" + Prefix});
    EXPECT_EQ(R.Status, 255);
    EXPECT_EQ(R.Out, Banner + ErrorBlock("Trouble opening event file '" + Upper + ".cfg'"));
    EXPECT_TRUE(Dir.Names().empty());
  }
}

TEST(WindowsEndToEndTest, ArgumentsAreTakenInUnicodeAndCutAfterTheirLastWholeCharacter) {
  TempDir Dir;
  WriteFile(Dir / "\xC3\xA4PFEL.cfg", "0:01 1\r\n");
  Result R = RunTarquelIn(Dir, {"-e\xC3\xA4pfel"});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out, Complete);
  EXPECT_EQ(ReadFile(Dir / "\xC3\xA4PFEL.scd"), Schedule({Slot(1, 1)}));

  // "-e", 252 letters and a two-byte character make 256 bytes: the cut
  // leaves out the whole character, so the names are the 252 letters with
  // ".cf" and with ".sc".
  const std::string Letters(252, 'A');
  WriteFile(Dir / (Letters + ".cf"), "0:02 2\r\n");
  R = RunTarquelIn(Dir, {"-e" + std::string(252, 'a') + "\xC3\xA4"});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(ReadFile(Dir / (Letters + ".sc")), Schedule({Slot(2, 2)}));
  EXPECT_EQ(Dir.Names(),
            (std::vector<std::string>{Letters + ".cf", Letters + ".sc", "\xC3\xA4PFEL.cfg", "\xC3\xA4PFEL.scd"}));

  // Quotes and blanks as the C runtime reads them: one argument here.
  WriteFile(Dir / "TWO WORDS.cfg", "0:03 3\r\n");
  R = RunCommandLineIn(Dir.Path(), TARQUEL_BINARY, L"tarquel -e\"two words\"");
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(ReadFile(Dir / "TWO WORDS.scd"), Schedule({Slot(3, 3)}));
}

TEST(WindowsEndToEndTest, AMessageCutTo255BytesEndsAfterItsLastWholeCharacter) {
  // "Unknow option '", "-X" and 237 letters make 254 bytes: the message's
  // 255th byte would be the first of the two of the character after them.
  TempDir Dir;
  const std::string Letters(237, 'A');
  const Result R = RunTarquelIn(Dir, {"-X" + std::string(237, 'a') + "\xC3\xA4"});
  EXPECT_EQ(R.Status, 255);
  EXPECT_EQ(R.Out, Banner + ErrorBlock("Unknow option '-X" + Letters));
  // A message that fits keeps its characters.
  const Result Short = RunTarquelIn(Dir, {"-x\xC3\xA4"});
  EXPECT_EQ(Short.Out, Banner + ErrorBlock("Unknow option '-X\xC3\xA4'"));
}

TEST(WindowsEndToEndTest, APathPast260CharactersWorks) {
  // Wine does not enforce the 260-character limit, so this shows that the
  // long form of the path is taken, not that it lifts the limit.
  TempDir Dir;
  const std::string Name = std::string(240, 'L');
  std::filesystem::create_directory(std::filesystem::path(WideOf(Dir / "SUB")));
  WriteFile(Dir / ("SUB/" + Name + ".cfg"), Events);
  ASSERT_GT(WideOf(Dir / ("SUB/" + Name + ".cfg")).size(), 260U);
  const Result R = RunTarquelIn(Dir, {"-esub/" + std::string(240, 'l')});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out, Complete);
  EXPECT_EQ(ReadFile(Dir / ("SUB/" + Name + ".scd")), Schedule({Slot(450, 12)}));
}

ScheduleBytes NewBytes() {
  EventTable Table;
  ClearEventTable(Table);
  Table[0] = {450, 12, 0};
  return EncodeEventTable(Table);
}

TEST(WindowsReplaceTest, RefusesADeviceNameWithOrWithoutAnExtension) {
  TempDir Dir;
  WorkingDirectory Here(Dir.Path());
  for (const std::string Name :
       {"NUL.scd", "con", "COM1.scd", "com0", "lpt9.x.scd", "AUX .scd", "CONOUT$", "sub\\prn.scd"}) {
    SCOPED_TRACE(Name);
    const ScheduleBytes New = NewBytes();
    const ReplaceOutcome Outcome = ReplaceFileSafely(Name.c_str(), New, nullptr);
    EXPECT_EQ(Outcome.Error, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Outcome.Step, ReplaceStep::Refusing);  // "replacing schedule file"
  }
  EXPECT_TRUE(Dir.Names().empty());
  // Names that only look like devices are files.
  for (const std::string Name : {"COMA.scd", "CONX.scd", "NULL.scd", "LPT10.scd"}) {
    SCOPED_TRACE(Name);
    ReplaceScheduleFile(Name, NewBytes());
    EXPECT_EQ(ReadFile(Dir / Name), Bytes(NewBytes()));
  }
  EXPECT_EQ(Dir.Names().size(), 4U);
}

// A \\.\ path reaches a disk file past the rules that Win32 names follow
// (device names, trailing dots and blanks), so it is refused as the event
// file as it is as the schedule; the \\?\ form stays a file name and is
// taken for both.
TEST(WindowsEndToEndTest, ADeviceNamespacePathIsNoEventFileAndAFileNamespacePathIsOne) {
  TempDir Dir;
  WriteFile(Dir / "q.cfg", Events);
  std::string Folder = Dir.Path();
  std::replace(Folder.begin(), Folder.end(), '/', '\\');
  const std::string Device = R"(\\.\)" + Folder + R"(\q)";
  std::string Upper = Device;
  for (char& Ch : Upper) UpCaseChar(Ch);
  const Result Refused = RunTarquelIn(Dir, {"-e" + Device});
  EXPECT_EQ(Refused.Status, 255);
  EXPECT_EQ(Refused.Out, Banner + ErrorBlock("Trouble opening event file '" + Upper + ".cfg'"));
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"q.cfg"}));
  // The schedule alone, by the same path, is refused as a device is.
  const ScheduleBytes New = NewBytes();
  const ReplaceOutcome Outcome = ReplaceFileSafely((Device + ".scd").c_str(), New, nullptr);
  EXPECT_EQ(Outcome.Error, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Outcome.Step, ReplaceStep::Refusing);  // "replacing schedule file"
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"q.cfg"}));

  const Result Taken = RunTarquelIn(Dir, {"-e" + std::string(R"(\\?\)") + Folder + R"(\q)"});
  EXPECT_EQ(Taken.Status, 0);
  EXPECT_EQ(Taken.Err, "");
  EXPECT_EQ(ReadFile(Dir / "Q.scd"), Schedule({Slot(450, 12)}));
}

TEST(WindowsReaderTest, ReadsAFileOfManyBlocksThroughReadFile) {
  TempDir Dir;
  std::string Text = ";";
  Text.append(1 << 20, 'c').append("\r\n");
  for (int I = 0; I < 9; ++I) Text += ";" + std::string(70000, 'x') + "\r\n1:0" + std::to_string(I) + " 7\r\n";
  WriteFile(Dir / "big.cfg", Text + "2:00 8");
  SystemFile Input;
  ASSERT_EQ(OpenForReading((Dir / "big.cfg").c_str(), Input), 0);
  CompiledEvents Compiled;
  EXPECT_EQ(Captured([&] { Compiled = ReadEventFile(Input, "big.cfg"); }), "Reading your event file....\r\n");
  EXPECT_EQ(Compiled.Events, 10U);
  EXPECT_FALSE(Input.IsOpen());
  EXPECT_EQ(Compiled.Table[9].Minutes, 120U);
}

TEST(WindowsFileTest, ErrorReasonsAreTheSystemsOneLineTexts) {
  struct Case {
    int Number;
    std::string_view Reason;
  };
  const Case Cases[] = {
      {ERROR_ACCESS_DENIED, "Access denied"},
      {ERROR_SHARING_VIOLATION, "Sharing violation"},
      {ERROR_DISK_FULL, "Disk full"},
      {ShortWriteError, "short write"},
      {DirectoryError(), "An operation is not supported on a directory"},
  };
  for (const Case& C : Cases) {
    std::array<char, 256> Room{};
    EXPECT_EQ(ErrorReason(C.Number, Room), C.Reason);
  }
}

TEST(WindowsFileTest, OpenForReadingTakesOnlyDiskFiles) {
  TempDir Dir;
  WriteFile(Dir / "f.cfg", "x");
  std::filesystem::create_directory(std::filesystem::path(WideOf(Dir / "d.cfg")));
  SystemFile File;
  EXPECT_EQ(OpenForReading((Dir / "f.cfg").c_str(), File), 0);
  EXPECT_TRUE(File.IsOpen());
  SystemFile Other;
  EXPECT_EQ(OpenForReading((Dir / "d.cfg").c_str(), Other), DirectoryError());
  EXPECT_EQ(OpenForReading("NUL", Other), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(OpenForReading((Dir / "missing.cfg").c_str(), Other), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(Other.IsOpen());
}

}  // namespace
