// SPDX-License-Identifier: MIT
// Runs the built tarquel-edit.exe with a scripted batch-file editor
// (scripted_editor.bat) in a fresh directory, as edit_test.cpp does on
// POSIX: what it printed, its exit status, the event file and the schedule;
// and in a console of its own, typed into as a person would.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace {

const std::string EditBinary = TARQUEL_EDIT_BINARY;
const std::string EditorBatch = [] {
  std::string Path = TARQUEL_EDITOR_SCRIPT;
  std::replace(Path.begin(), Path.end(), '/', '\\');
  return Path;
}();

/// Sets the environment variables in Values (std::nullopt unsets one) while
/// it lives, and puts back what was there.
class Environment {
 public:
  explicit Environment(const std::map<std::string, std::optional<std::string>>& Values) {
    for (const auto& [Name, Value] : Values) {
      char Old[32768];
      const DWORD Size = ::GetEnvironmentVariableA(Name.c_str(), Old, sizeof Old);
      Before[Name] = Size > 0 && Size < sizeof Old ? std::optional<std::string>(Old) : std::nullopt;
      ::SetEnvironmentVariableA(Name.c_str(), Value ? Value->c_str() : nullptr);
    }
  }
  ~Environment() {
    for (const auto& [Name, Value] : Before) ::SetEnvironmentVariableA(Name.c_str(), Value ? Value->c_str() : nullptr);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  std::map<std::string, std::optional<std::string>> Before;
};

const std::string OldEvents = "7:30 12\r\n";
const std::string NewEvents = "8:00 1\r\n9:15 2\r\n";

/// One run: the event files before, what the editor's calls do, and the
/// settings.
struct EditCase {
  std::string Name;
  std::vector<std::string> Arguments;
  std::map<std::string, std::string> Files;          // in the work folder before the run
  std::map<std::string, std::string> Script;         // the scripted editor's files: N.text, N.status, N.bat
  std::optional<std::string> Editor;                 // EDITOR; none: the scripted editor
  std::optional<std::string> Visual = std::nullopt;  // VISUAL
  int Status;
  std::string Out;
  std::string Err;
  std::map<std::string, std::string> After;  // files in the work folder after the run
  int Calls;                                 // how often the editor ran
  std::string Arguments1 = "";               // what its first call was given before the file, one a line
  std::optional<std::string> Kept = {};      // the copy left, named in Err as 'COPY', and what it holds
  bool CloseStdout = false;                  // started with no standard output
};

TEST(EditWindowsTest, EditsChecksSavesAndCompilesThroughABatchFileEditor) {
  const std::string Scripted = "\"" + EditorBatch + "\"";
  const std::string Summary = "qarl.cfg: 2 events, 0 errors, 0 warnings" + Nl;
  const std::string Saved = Schedule({Slot(480, 1), Slot(555, 2)});
  // Lines of a comment, exactly as many bytes as an edit may hold.
  std::string Largest;
  while (Largest.size() < 1024 * 1024) Largest += ";x" + Nl;
  const std::vector<EditCase> Cases = {
      {"a good edit",
       {},
       {{"qarl.cfg", OldEvents}},
       {{"1.text", NewEvents}},
       {},
       {},
       0,
       Summary + Complete,
       "",
       {{"qarl.cfg", NewEvents}, {"qarl.scd", Saved}},
       1},
      {"no change",
       {},
       {{"qarl.cfg", OldEvents}},
       {},
       {},
       {},
       0,
       "No changes made to qarl.cfg." + Nl,
       "",
       {{"qarl.cfg", OldEvents}},
       1},
      {"a faulty edit without a terminal",
       {},
       {{"qarl.cfg", OldEvents}},
       {{"1.text", "25:00 1\r\n"}},
       {},
       {},
       1,
       "qarl.cfg:1:1: error: Invalid time format '25:00': the hour is 0 to 23" + Nl +
           "qarl.cfg:1:1: note: tarquel stops at this line, the first fault, with this message" + Nl +
           "qarl.cfg: 0 events, 1 error, 0 warnings" + Nl,
       "tarquel-edit: 'qarl.cfg' not saved: tarquel would reject the edit. The edit is kept in 'COPY'" + Nl,
       {{"qarl.cfg", OldEvents}},
       1,
       "",
       "25:00 1\r\n"},
      {"an edit over 1 MiB",
       {},
       {{"qarl.cfg", OldEvents}},
       {{"1.text", Largest + ";"}},
       {},
       {},
       2,
       "",
       "tarquel-edit: 'COPY' holds more than 1 MiB, more than tarquel-edit edits; nothing saved. The edit is kept in "
       "'COPY'" +
           Nl,
       {{"qarl.cfg", OldEvents}},
       1,
       "",
       Largest + ";"},
      {"the largest edit, saved",
       {"-n"},
       {{"qarl.cfg", OldEvents}},
       {{"1.text", Largest}},
       {},
       {},
       0,
       "qarl.cfg:1:1: warning: no event line: tarquel writes a schedule of ten empty slots" + Nl +
           "qarl.cfg: 0 events, 0 errors, 1 warning" + Nl,
       "",
       {{"qarl.cfg", Largest}},
       1},
      {"no standard output for the report",
       {},
       {{"qarl.cfg", OldEvents}},
       {{"1.text", NewEvents}},
       {},
       {},
       2,
       "",
       "(cannot write)",
       {{"qarl.cfg", OldEvents}},
       1,
       "",
       NewEvents,
       true},
      {"a failing editor",
       {},
       {{"qarl.cfg", OldEvents}},
       {{"1.text", NewEvents}, {"1.status", "3\r\n"}},
       {},
       {},
       2,
       "",
       "tarquel-edit: the editor '" + EditorBatch + "' exited with status 3; nothing saved" + Nl,
       {{"qarl.cfg", OldEvents}},
       1},
      {"no such editor",
       {},
       {{"qarl.cfg", OldEvents}},
       {},
       "Z:\\nonexistent\\editor.exe",
       {},
       2,
       "",
       "tarquel-edit: the editor 'Z:\\nonexistent\\editor.exe' could not be started: File not found; nothing saved" +
           Nl,
       {{"qarl.cfg", OldEvents}},
       0},
      {"changed meanwhile",
       {},
       {{"qarl.cfg", OldEvents}},
       {{"1.text", NewEvents}, {"1.bat", ">>qarl.cfg echo 1:00 1\r\n"}},
       {},
       {},
       2,
       Summary,
       "(kept)",
       {{"qarl.cfg", OldEvents + "1:00 1\r\n"}},
       1},
      {"VISUAL before EDITOR",
       {},
       {{"qarl.cfg", OldEvents}},
       {{"1.text", NewEvents}},
       "Z:\\nonexistent\\editor.exe",
       Scripted + " --visual",
       0,
       Summary + Complete,
       "",
       {{"qarl.cfg", NewEvents}, {"qarl.scd", Saved}},
       1,
       "--visual\r\n"},
      {"EDITOR with arguments",
       {},
       {{"qarl.cfg", OldEvents}},
       {},
       Scripted + " -x \"two words\" C:\\back\\",
       {},
       0,
       "No changes made to qarl.cfg." + Nl,
       "",
       {{"qarl.cfg", OldEvents}},
       1,
       "-x\r\ntwo words\r\nC:\\back\\\r\n"},
      {"-ePREFIX",
       {"-enightly"},
       {{"NIGHTLY.cfg", OldEvents}},
       {{"1.text", NewEvents}},
       {},
       {},
       0,
       "NIGHTLY.cfg: 2 events, 0 errors, 0 warnings" + Nl + Complete,
       "",
       {{"NIGHTLY.cfg", NewEvents}, {"NIGHTLY.scd", Saved}},
       1},
      {"a new file",
       {"-enew"},
       {},
       {{"1.text", NewEvents}},
       {},
       {},
       0,
       "NEW.cfg: 2 events, 0 errors, 0 warnings" + Nl + Complete,
       "",
       {{"NEW.cfg", NewEvents}, {"NEW.scd", Saved}},
       1},
      {"the lock",
       {},
       {{"qarl.cfg", OldEvents}},
       {{"1.text", NewEvents},
        {"1.bat",
         "set EDITOR=Z:\\nonexistent\\editor.exe\r\n\"%TARQUEL_EDIT%\" >\"%TARQUEL_EDIT_SCRIPT%\\same.out\" "
         "2>&1\r\n>\"%TARQUEL_EDIT_SCRIPT%\\same.status\" echo %errorlevel%\r\n"}},
       {},
       {},
       0,
       Summary + Complete,
       "",
       {{"qarl.cfg", NewEvents}, {"qarl.scd", Saved}},
       1},
  };
  for (const EditCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempDir Work;
    TempDir Script;
    TempDir Temporary;
    for (const auto& [Name, Bytes] : C.Files) WriteFile(Work / Name, Bytes);
    for (const auto& [Name, Bytes] : C.Script) WriteFile(Script / Name, Bytes);
    Result R;
    {
      const Environment Settings({{"EDITOR", C.Editor.value_or(Scripted)},
                                  {"VISUAL", C.Visual},
                                  {"TMP", Temporary.Path()},
                                  {"TEMP", Temporary.Path()},
                                  {"TARQUEL_EDIT_SCRIPT", Script.Path()},
                                  {"TARQUEL_EDIT", EditBinary}});
      R = RunTarquelIn(Work, C.Arguments, {.Program = EditBinary, .CloseStdout = C.CloseStdout});
    }
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_EQ(R.Out, C.Out);
    const int Calls = std::filesystem::exists(Script / "calls") ? std::stoi(ReadFile(Script / "calls")) : 0;
    ASSERT_EQ(Calls, C.Calls);
    std::string Copy;
    if (Calls > 0) {
      std::string Args = ReadFile(Script / "1.args");
      EXPECT_EQ(Args.substr(0, C.Arguments1.size()), C.Arguments1);
      Args.erase(Args.size() - 2);
      Copy = Args.substr(Args.rfind('\n') + 1);
      EXPECT_EQ(std::filesystem::path(Copy).filename(), C.Files.empty() ? "NEW.cfg" : C.Files.begin()->first);
      EXPECT_EQ(ReadFile(Script / "1.given"), C.Files.empty() ? "" : C.Files.begin()->second);
    }
    if (C.Err == "(kept)") {
      // Their change stands, and the edit is kept, and named.
      EXPECT_EQ(R.Err, "tarquel-edit: 'qarl.cfg' changed while it was edited; nothing saved. The edit is kept in '" +
                           Copy + "'" + Nl);
      EXPECT_EQ(ReadFile(Copy), NewEvents);
    } else if (C.Kept) {
      // An edit that is not saved is kept, and named; nothing else is left.
      if (C.Err == "(cannot write)") {
        EXPECT_TRUE(R.Err.starts_with("tarquel-edit: cannot write the report: ")) << R.Err;
        EXPECT_TRUE(R.Err.ends_with(". The edit is kept in '" + Copy + "'" + Nl)) << R.Err;
      } else {
        std::string Err = C.Err;
        for (std::size_t At = 0; (At = Err.find("'COPY'", At)) != std::string::npos; At += Copy.size() + 2) {
          Err.replace(At, 6, "'" + Copy + "'");
        }
        EXPECT_EQ(R.Err, Err);
      }
      EXPECT_EQ(ReadFile(Copy), *C.Kept);
      const std::filesystem::path Folder = std::filesystem::path(Copy).parent_path();
      EXPECT_EQ(Temporary.Names(), std::vector<std::string>{Folder.filename().string()});
      std::error_code Missing;
      EXPECT_EQ(
          std::distance(std::filesystem::directory_iterator(Folder, Missing), std::filesystem::directory_iterator()),
          1);
    } else {
      EXPECT_EQ(R.Err, C.Err);
      EXPECT_EQ(Temporary.Names(), std::vector<std::string>{});
    }
    std::vector<std::string> Names;
    for (const auto& [Name, Bytes] : C.After) {
      Names.push_back(Name);
      EXPECT_EQ(ReadFile(Work / Name), Bytes) << Name;
    }
    EXPECT_EQ(Work.Names(), Names);
    if (C.Name == "the lock") {
      EXPECT_EQ(ReadFile(Script / "same.status"), "2\r\n");
      EXPECT_EQ(ReadFile(Script / "same.out"),
                "tarquel-edit: 'qarl.cfg' is being edited already, by another tarquel-edit" + Nl);
    }
  }
}

// A batch file runs through the command interpreter, which reads its
// command line by rules of its own, in which & ; , = and blanks part
// commands or arguments and % and ! expand variables. However the editor
// is named (a trailing dot or blank, which Windows drops; cmd itself, in
// any case; %COMSPEC%), every argument reaches it whole, and the copy's
// name holds none of those characters, nor does it need quotes: a batch
// file that reads its %1 without quotes is still given a name. What no
// quoting keeps is refused. The folders of TEMP carry the rest: the copy's
// path holds them, and a command run from it would make PWNED in the work
// folder.
TEST(EditWindowsTest, TheCommandInterpreterGetsEachArgumentWholeAndTheCopyAPlainName) {
  struct NameCase {
    std::string Name;
    std::string Editor;        // EDITOR
    std::string File;          // the event file, edited with -n
    std::string Temporary;     // TEMP's last folder
    std::string Copy;          // the copy's name as the editor got it; "" when it does not run
    std::string Arguments;     // the editor's words before the copy, one a line
    std::string Refusal = "";  // what follows "the editor 'NAME" in the complaint when it does not run
  };
  const std::string Quoted = "\"" + EditorBatch + "\"";
  const std::string Hostile = "x&md;PWNED&.cfg";
  const std::string CopyRefused =
      "' is a batch file, and its command interpreter would take the copy's name for more "
      "than a name";
  TempDir Shells;
  // The scripted editor again, in a folder whose name holds %.
  const std::string Percent = Shells.Path() + "\\100%";
  std::filesystem::create_directory(std::filesystem::path(Percent));
  std::filesystem::copy_file(EditorBatch, Percent + "\\ed.bat");
  std::array<char, MAX_PATH> System{};
  ASSERT_NE(::GetSystemDirectoryA(System.data(), MAX_PATH), 0U);
  const std::string Shell = Shells.Path() + "\\shell.exe";
  std::filesystem::copy_file(std::string(System.data()) + "\\cmd.exe", Shell);
  const std::vector<NameCase> Cases = {
      {"a trailing dot", EditorBatch + ".", Hostile, "t&md;PWNED&", "x_md_PWNED_.cfg", ""},
      {"a quoted name with a trailing blank", "\"" + EditorBatch + " \"", Hostile, "t&md;PWNED&", "x_md_PWNED_.cfg",
       ""},
      {"cmd /c", "cmd /c " + EditorBatch, Hostile, "t&md;PWNED&", "x_md_PWNED_.cfg", ""},
      {"CMD.EXE. /c", "CMD.EXE. /c " + EditorBatch, Hostile, "t&md;PWNED&", "x_md_PWNED_.cfg", ""},
      {"%COMSPEC% /c, under another name", "\"" + Shell + "\" /c " + EditorBatch, Hostile, "t&md;PWNED&",
       "x_md_PWNED_.cfg", ""},
      {", ; and = in the copy's path and name", Quoted, "a,b;c=d.cfg", "t,e;m=p", "a_b_c_d.cfg", ""},
      {"the editor's own words", Quoted + " a,b x=y (^&) \"two words\"", "qarl.cfg", "tmp", "qarl.cfg",
       "a,b\r\nx=y\r\n(^&)\r\ntwo words\r\n"},
      {"a name no quoting keeps", Quoted, "100% \xC3\xBCnd!.cfg", "tmp", "100___nd_.cfg", ""},
      {"% in the copy's path", Quoted, "qarl.cfg", "100%", "", "", EditorBatch + CopyRefused},
      {"! in the editor's words", Quoted + " a!b", "qarl.cfg", "tmp", "", "",
       EditorBatch +
           "' is a batch file, and its command interpreter would take the word 'a!b' of EDITOR for more than text"},
      {"% in the batch file's own name", "\"" + Percent + "\\ed.bat\"", "qarl.cfg", "tmp", "", "",
       Percent + "\\ed.bat' is a batch file whose full name its command interpreter would take for more than a name"},
      {"cmd, and % in a word of EDITOR", "cmd /c " + EditorBatch + " 100%", "qarl.cfg", "tmp", "", "",
       "cmd' is the command interpreter, which would take the word '100%' of EDITOR for more than text"},
      {"cmd, and % in the copy's path", "cmd /c " + EditorBatch, "qarl.cfg", "100%", "", "",
       "cmd' is the command interpreter, which would take the copy's name for more than a name"},
  };
  // One run; an assertion that fails ends that run alone.
  const auto Run = [&](const NameCase& C) {
    TempDir Work;
    TempDir Script;
    TempDir Temporary;
    const std::string Folder = Temporary.Path() + "\\" + C.Temporary;
    std::filesystem::create_directory(std::filesystem::path(Folder));
    WriteFile(Work / C.File, OldEvents);
    WriteFile(Script / "1.text", NewEvents);
    Result R;
    {
      const Environment Settings({{"EDITOR", C.Editor},
                                  {"VISUAL", std::nullopt},
                                  {"COMSPEC", Shell},
                                  {"TMP", Folder},
                                  {"TEMP", Folder},
                                  {"TARQUEL_EDIT_SCRIPT", Script.Path()}});
      R = RunTarquelIn(Work, {"-n", C.File}, {.Program = EditBinary});
    }
    EXPECT_EQ(Work.Names(), std::vector<std::string>{C.File});
    EXPECT_EQ(std::filesystem::is_empty(std::filesystem::path(Folder)), true);
    if (C.Copy.empty()) {
      EXPECT_EQ(R.Status, 2);
      EXPECT_EQ(R.Err, "tarquel-edit: the editor '" + C.Refusal + "; nothing saved" + Nl);
      EXPECT_EQ(std::filesystem::exists(Script / "calls"), false);
      EXPECT_EQ(ReadFile(Work / C.File), OldEvents);
      return;
    }
    EXPECT_EQ(R.Status, 0);
    EXPECT_TRUE(R.Out.ends_with(": 2 events, 0 errors, 0 warnings" + Nl)) << R.Out;
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(ReadFile(Work / C.File), NewEvents);
    ASSERT_EQ(ReadFile(Script / "calls"), "1\r\n");
    EXPECT_EQ(ReadFile(Script / "1.given"), OldEvents);
    const std::string Arguments = ReadFile(Script / "1.args");
    ASSERT_TRUE(Arguments.starts_with(C.Arguments)) << Arguments;
    const std::string Copy = Arguments.substr(C.Arguments.size());
    EXPECT_EQ(Copy.substr(0, Folder.size() + 14), Folder + "\\tarquel-edit.");
    EXPECT_EQ(Copy.substr(Copy.rfind('\\') + 1), C.Copy + "\r\n");
  };
  for (const NameCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Run(C);
  }
}

/// tarquel-edit.exe in a console of its own, which the test reads and types
/// into as a person at it would. CREATE_NO_WINDOW gives the program a new
/// console without a window (with CREATE_NEW_CONSOLE Wine's conhost.exe
/// needs a window, cannot make one without a display, and ends: the
/// console's handles are then invalid); the test leaves its own console and
/// attaches to that one.
class ConsoleRun {
 public:
  explicit ConsoleRun(const TempDir& Work) {
    std::wstring Line = CommandLineOf(EditBinary, {});
    const std::wstring Folder = std::filesystem::path(Work.Path()).wstring();
    STARTUPINFOW Startup{};
    Startup.cb = sizeof Startup;
    if (::CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, Folder.c_str(),
                         &Startup, &Process) == 0) {
      ADD_FAILURE() << "CreateProcessW: " << ::GetLastError();
      return;
    }
    (void)::FreeConsole();
    // The console is there once the program has started.
    const bool Attached = Until([&] { return ::AttachConsole(Process.dwProcessId) != 0; });
    if (!Attached) {
      ADD_FAILURE() << "AttachConsole: " << ::GetLastError();
      return;
    }
    // The console's events reach this process too.
    (void)::SetConsoleCtrlHandler(Ignore, TRUE);
    Input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    Output = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO Info{};
    if (::GetConsoleScreenBufferInfo(Output, &Info) == 0) {
      ADD_FAILURE() << "GetConsoleScreenBufferInfo: " << ::GetLastError();
      return;
    }
    Width = Info.dwSize.X;
    Height = Info.dwSize.Y;
  }
  ~ConsoleRun() {
    // Off the console before it can go: Wine ends a process that uses a
    // console whose server has gone.
    if (Input != INVALID_HANDLE_VALUE) ::CloseHandle(Input);
    if (Output != INVALID_HANDLE_VALUE) ::CloseHandle(Output);
    (void)::SetConsoleCtrlHandler(Ignore, FALSE);
    // Wine closes the standard handles with the console; those of the C
    // runtime, which the tests write to, are others, and are put back.
    (void)::FreeConsole();
    for (const auto& [Which, Handle] : Standard) ::SetStdHandle(Which, Handle);
    if (Process.hProcess == nullptr) return;
    if (::WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(Process.hProcess, 99);
    ::CloseHandle(Process.hThread);
    ::CloseHandle(Process.hProcess);
  }
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  /// The console's rows up to the last that holds anything, each without
  /// its trailing blanks and ended by "\n".
  [[nodiscard]] std::string Screen() const {
    std::wstring Cells(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), L' ');
    DWORD Got = 0;
    if (::ReadConsoleOutputCharacterW(Output, Cells.data(), static_cast<DWORD>(Cells.size()), {0, 0}, &Got) == 0) {
      return "(the screen cannot be read: " + std::to_string(::GetLastError()) + ")";
    }
    std::string Text;
    std::size_t Kept = 0;
    for (std::size_t Row = 0; Row * Width < Got; ++Row) {
      std::wstring Cut = Cells.substr(Row * Width, static_cast<std::size_t>(Width));
      Cut.erase(Cut.find_last_not_of(L' ') + 1);
      for (const wchar_t Ch : Cut) Text += Ch < 0x80 ? static_cast<char>(Ch) : '?';
      Text += '\n';
      if (!Cut.empty()) Kept = Text.size();
    }
    return Text.substr(0, Kept);
  }

  /// Console text (lines ended by CR LF) as Screen shows it: each line cut
  /// into rows of the console's width.
  [[nodiscard]] std::string Rows(const std::string& Text) const {
    std::string Shown;
    std::size_t Start = 0;
    while (Start < Text.size()) {
      std::size_t End = Text.find(Nl, Start);
      if (End == std::string::npos) End = Text.size();
      std::string Line = Text.substr(Start, End - Start);
      do {
        std::string Row = Line.substr(0, static_cast<std::size_t>(Width));
        Line.erase(0, Row.size());
        Row.erase(Row.find_last_not_of(' ') + 1);
        Shown += Row + "\n";
      } while (!Line.empty());
      Start = End + Nl.size();
    }
    while (Shown.ends_with("\n\n")) Shown.pop_back();
    return Shown == "\n" ? "" : Shown;
  }

  /// Types Keys: each character pressed and let go; '\x1a' is Ctrl-Z and
  /// '\r' the Enter key.
  void Type(std::wstring_view Keys) {
    std::vector<INPUT_RECORD> Events;
    for (const wchar_t Key : Keys) {
      for (const BOOL Down : {TRUE, FALSE}) {
        INPUT_RECORD Event{};
        Event.EventType = KEY_EVENT;
        KEY_EVENT_RECORD& Press = Event.Event.KeyEvent;
        Press.bKeyDown = Down;
        Press.wRepeatCount = 1;
        Press.uChar.UnicodeChar = Key;
        Press.wVirtualKeyCode = Key == L'\r' ? VK_RETURN : Key == L'\x1a' ? 'Z' : LOBYTE(::VkKeyScanW(Key));
        Press.dwControlKeyState = Key == L'\x1a' ? LEFT_CTRL_PRESSED : 0;
        Events.push_back(Event);
      }
    }
    DWORD Written = 0;
    EXPECT_NE(::WriteConsoleInputW(Input, Events.data(), static_cast<DWORD>(Events.size()), &Written), 0)
        << ::GetLastError();
    EXPECT_EQ(Written, Events.size());
  }

  /// Sends Ctrl-C to every process of the console.
  void Interrupt() { EXPECT_NE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), 0) << ::GetLastError(); }

  /// The exit status, once the program has ended; -1 if it does not end.
  int Status() {
    if (!Until([&] { return ::WaitForSingleObject(Process.hProcess, 0) == WAIT_OBJECT_0; })) return -1;
    DWORD Code = 0;
    return ::GetExitCodeProcess(Process.hProcess, &Code) != 0 ? static_cast<int>(Code) : -1;
  }

  /// Whether Condition comes true within a minute, looked at every 10 ms:
  /// a limit for a run that hangs, not a measure.
  static bool Until(const std::function<bool()>& Condition) {
    for (int Look = 0; Look < 6000; ++Look) {
      if (Condition()) return true;
      ::Sleep(10);
    }
    return Condition();
  }

 private:
  static BOOL WINAPI Ignore(DWORD /*Event*/) { return TRUE; }

  const std::array<std::pair<DWORD, HANDLE>, 3> Standard = {{{STD_INPUT_HANDLE, ::GetStdHandle(STD_INPUT_HANDLE)},
                                                             {STD_OUTPUT_HANDLE, ::GetStdHandle(STD_OUTPUT_HANDLE)},
                                                             {STD_ERROR_HANDLE, ::GetStdHandle(STD_ERROR_HANDLE)}}};
  PROCESS_INFORMATION Process{};
  HANDLE Input = INVALID_HANDLE_VALUE;
  HANDLE Output = INVALID_HANDLE_VALUE;
  SHORT Width = 80;
  SHORT Height = 25;
};

const std::string Faulty = "25:00 1\r\n";
const std::string Findings = "qarl.cfg:1:1: error: Invalid time format '25:00': the hour is 0 to 23" + Nl +
                             "qarl.cfg:1:1: note: tarquel stops at this line, the first fault, with this message" + Nl +
                             "qarl.cfg: 0 events, 1 error, 0 warnings" + Nl;
const std::string Asked = "What now? (e)dit again, (x) exit without saving: ";
const std::string NotSaved = "tarquel-edit: 'qarl.cfg' not saved: tarquel would reject the edit" + Nl;
const std::string NotSavedKept =
    "tarquel-edit: 'qarl.cfg' not saved: tarquel would reject the edit. The edit is kept in 'COPY'" + Nl;
constexpr int ControlCExit = static_cast<int>(STATUS_CONTROL_C_EXIT);

/// One run in a console: the editor's calls, the keys typed at the
/// question, and what is left.
struct ConsoleCase {
  std::string Name;
  std::map<std::string, std::string> Script;
  std::wstring Keys;
  int Status;
  std::string Screen;
  int Calls;
  std::map<std::string, std::string> After;
  std::optional<std::string> Kept = {};  // the copy left, named on the screen as 'COPY', and what it holds
};

/// The folders of a console run, and the settings that lead tarquel-edit
/// to them while it lives: qarl.cfg in Work, the scripted editor's Files in
/// Script, and a temporary folder of the run's own for the copy. The screens
/// compared are plain: Wine's console takes the virtual-terminal mode but
/// shows colour's escape sequences as text.
struct ConsoleFolders {
  explicit ConsoleFolders(const std::map<std::string, std::string>& Files)
      : Settings({{"EDITOR", "\"" + EditorBatch + "\""},
                  {"VISUAL", std::nullopt},
                  {"TMP", Temporary.Path()},
                  {"TEMP", Temporary.Path()},
                  {"TARQUEL_EDIT_SCRIPT", Script.Path()},
                  {"NO_COLOR", "1"}}) {
    WriteFile(Work / "qarl.cfg", OldEvents);
    for (const auto& [Name, Bytes] : Files) WriteFile(Script / Name, Bytes);
  }
  TempDir Work;
  TempDir Script;
  TempDir Temporary;
  Environment Settings;
};

/// The end of a console run as C has it; and the copy is gone, or kept
/// alone in its folder with the edit.
void ExpectEnd(const ConsoleCase& C, ConsoleRun& Run, const ConsoleFolders& In) {
  const TempDir& Work = In.Work;
  EXPECT_EQ(Run.Status(), C.Status);
  std::string Screen = C.Screen;
  if (C.Kept) {
    const std::vector<std::string> Folders = In.Temporary.Names();
    ASSERT_EQ(Folders.size(), 1U);
    const std::string Folder = In.Temporary.Path() + "\\" + Folders[0];
    const std::string Copy = Folder + "\\qarl.cfg";
    EXPECT_EQ(ReadFile(Copy), *C.Kept);
    std::error_code Missing;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(Folder), Missing),
                            std::filesystem::directory_iterator()),
              1);
    Screen.replace(Screen.find("COPY"), 4, Copy);
  } else {
    EXPECT_EQ(In.Temporary.Names(), std::vector<std::string>{});
  }
  EXPECT_EQ(Run.Screen(), Run.Rows(Screen));
  EXPECT_EQ(std::filesystem::exists(In.Script / "calls") ? std::stoi(ReadFile(In.Script / "calls")) : 0, C.Calls);
  std::vector<std::string> Names;
  for (const auto& [Name, Bytes] : C.After) {
    Names.push_back(Name);
    EXPECT_EQ(ReadFile(Work / Name), Bytes) << Name;
  }
  EXPECT_EQ(Work.Names(), Names);
}

// A rejected edit at a console: the question, and the answer read from the
// console's own input.
TEST(EditWindowsConsoleTest, ARejectedEditAsksAtTheConsoleAndEditsTheSameCopyAgain) {
  const std::string Saved = Schedule({Slot(480, 1), Slot(555, 2)});
  const std::vector<ConsoleCase> Cases = {
      {"e, then a good text",
       {{"1.text", Faulty}, {"2.text", NewEvents}},
       L"e\r",
       0,
       Findings + Asked + "e" + Nl + "qarl.cfg: 2 events, 0 errors, 0 warnings" + Nl + Complete,
       2,
       {{"qarl.cfg", NewEvents}, {"qarl.scd", Saved}}},
      {"x", {{"1.text", Faulty}}, L"x\r", 1, Findings + Asked + "x" + Nl + NotSaved, 1, {{"qarl.cfg", OldEvents}}},
      {"an unclear answer, asked again, then x",
       {{"1.text", Faulty}},
       L"y\rx\r",
       1,
       Findings + Asked + "y" + Nl + "Answer e or edit to edit the copy again, x or exit to exit without saving." + Nl +
           Asked + "x" + Nl + NotSaved,
       1,
       {{"qarl.cfg", OldEvents}}},
      {"the input ends: Ctrl-Z, Enter",
       {{"1.text", Faulty}},
       L"\x1a\r",
       1,
       Findings + Asked + "^Z" + Nl + NotSavedKept,
       1,
       {{"qarl.cfg", OldEvents}},
       Faulty},
  };
  for (const ConsoleCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const ConsoleFolders In(C.Script);
    ConsoleRun Run(In.Work);
    ASSERT_TRUE(ConsoleRun::Until([&] { return Run.Screen() == Run.Rows(Findings + Asked); })) << Run.Screen();
    Run.Type(C.Keys);
    ExpectEnd(C, Run, In);
  }
}

// The console's Ctrl-C. While the editor runs it is the editor's to take,
// and tarquel-edit goes on when the editor ends: here the editor waits for
// a file that never comes, and Wine's command interpreter ends on Ctrl-C
// with status 0, the copy as it was, often before tarquel-edit's handler
// for the same Ctrl-C has run. With no editor running (at the
// question) it ends tarquel-edit, which keeps the copy that holds the edit,
// names it, and ends as the system ends a program on Ctrl-C. Wine 8 sends no other console
// event: GenerateConsoleCtrlEvent fails for Ctrl-Break with
// ERROR_INVALID_HANDLE, and when the console's server (conhost.exe) ends, a
// program reading the console ends with status 0 and no handler runs.
TEST(EditWindowsConsoleTest, CtrlCGoesToTheEditorWhileItRunsAndAtTheQuestionEndsTheRunKeepingTheEdit) {
  struct EventCase {
    ConsoleCase End;
    bool AtQuestion;
  };
  const std::vector<EventCase> Cases = {
      {{"while the editor runs",
        {{"1.bat", ":wait\r\nif not exist \"%TARQUEL_EDIT_SCRIPT%\\go\" goto wait\r\n"}, {"1.text", NewEvents}},
        L"",
        0,
        "No changes made to qarl.cfg." + Nl,
        1,
        {{"qarl.cfg", OldEvents}}},
       false},
      {{"at the question",
        {{"1.text", Faulty}},
        L"",
        ControlCExit,
        Findings + Asked + "tarquel-edit: ended by a console event. The edit is kept in 'COPY'" + Nl,
        1,
        {{"qarl.cfg", OldEvents}},
        Faulty},
       true},
  };
  for (const EventCase& C : Cases) {
    SCOPED_TRACE(C.End.Name);
    const ConsoleFolders In(C.End.Script);
    ConsoleRun Run(In.Work);
    ASSERT_TRUE(ConsoleRun::Until([&] {
      return C.AtQuestion ? Run.Screen() == Run.Rows(Findings + Asked) : std::filesystem::exists(In.Script / "1.given");
    })) << Run.Screen();
    ASSERT_EQ(In.Temporary.Names().size(), 1U);
    Run.Interrupt();
    ExpectEnd(C.End, Run, In);
  }
}

}  // namespace
