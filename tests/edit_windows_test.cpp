// SPDX-License-Identifier: MIT
// Runs the built tarquel-edit.exe with a scripted batch-file editor
// (scripted_editor.bat) in a fresh directory, as edit_test.cpp does on
// POSIX: what it printed, its exit status, the event file and the schedule.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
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
};

TEST(EditWindowsTest, EditsChecksSavesAndCompilesThroughABatchFileEditor) {
  const std::string Scripted = "\"" + EditorBatch + "\"";
  const std::string Summary = "qarl.cfg: 2 events, 0 errors, 0 warnings" + Nl;
  const std::string Saved = Schedule({Slot(480, 1), Slot(555, 2)});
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
       "tarquel-edit: 'qarl.cfg' not saved: tarquel would reject the edit" + Nl,
       {{"qarl.cfg", OldEvents}},
       1},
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
      // The command interpreter would read '&' as the end of a command: a
      // batch file never gets such an argument.
      {"a name a batch file cannot take",
       {"-ea&b"},
       {{"A&B.cfg", OldEvents}},
       {},
       {},
       {},
       2,
       "",
       "tarquel-edit: the editor '" + EditorBatch +
           "' is a batch file, and its command interpreter would take the copy's name for more than a name; "
           "nothing saved" +
           Nl,
       {{"A&B.cfg", OldEvents}},
       0},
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
      R = RunTarquelIn(Work, C.Arguments, {.Program = EditBinary});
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

}  // namespace
