// SPDX-License-Identifier: MIT
// Runs the built tarquel-edit with a scripted editor (scripted_editor.sh) in
// a fresh directory, and compares what it printed, its exit status, the
// event file and the schedule; a pseudo-terminal answers its question.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/edit_core.h"
#include "tests/test_support.h"

namespace {

const std::string EditBinary = TARQUEL_EDIT_BINARY;
const std::string EditorScript = TARQUEL_EDITOR_SCRIPT;

/// Sets the environment variables in Values (std::nullopt unsets one) while
/// it lives, and puts back what was there.
class Environment {
 public:
  explicit Environment(const std::map<std::string, std::optional<std::string>>& Values) {
    for (const auto& [Name, Value] : Values) {
      const char* Old = std::getenv(Name.c_str());
      Before[Name] = Old != nullptr ? std::optional<std::string>(Old) : std::nullopt;
      Set(Name, Value);
    }
  }
  ~Environment() {
    for (const auto& [Name, Value] : Before) Set(Name, Value);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  static void Set(const std::string& Name, const std::optional<std::string>& Value) {
    if (Value) {
      ::setenv(Name.c_str(), Value->c_str(), 1);
    } else {
      ::unsetenv(Name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> Before;
};

/// The scripted editor's calls: what each is to do, and what each saw.
class EditScript {
 public:
  /// On call N, write Text over the file.
  void Writes(int N, const std::string& Text) { WriteFile(Folder / Name(N, "text"), Text); }
  /// On call N, exit with Status.
  void ExitsWith(int N, int Status) { WriteFile(Folder / Name(N, "status"), std::to_string(Status) + "\n"); }
  /// On call N, run the shell commands Commands first (the file is $file).
  void Runs(int N, const std::string& Commands) { WriteFile(Folder / Name(N, "sh"), Commands + "\n"); }

  [[nodiscard]] int Calls() const {
    const std::string Text = std::filesystem::exists(Folder / "calls") ? ReadFile(Folder / "calls") : "0";
    return std::stoi(Text);
  }
  /// The arguments call N was given, one a line.
  [[nodiscard]] std::string Arguments(int N) const { return ReadFile(Folder / Name(N, "args")); }
  /// The file call N edited.
  [[nodiscard]] std::string EditedFile(int N) const {
    std::string Args = Arguments(N);
    Args.pop_back();
    return Args.substr(Args.rfind('\n') + 1);
  }
  [[nodiscard]] std::string Given(int N) const { return ReadFile(Folder / Name(N, "given")); }
  [[nodiscard]] std::string FolderMode(int N) const { return ReadFile(Folder / Name(N, "folder")); }
  [[nodiscard]] std::string Read(const std::string& File) const { return ReadFile(Folder / File); }
  [[nodiscard]] const std::string& Path() const { return Folder.Path(); }

 private:
  static std::string Name(int N, const std::string& What) { return std::to_string(N) + "." + What; }
  TempDir Folder;
};

/// A work directory with the event file, a scripted editor as $EDITOR and
/// a temporary folder of the test's own for the private copies.
class EditTest : public ::testing::Test {
 protected:
  /// The editor setting that runs the scripted editor, with Extra words.
  static std::string ScriptedEditor(const std::string& Extra = "") { return "/bin/sh '" + EditorScript + "'" + Extra; }

  /// Runs tarquel-edit in Work with Arguments, the editor Calls scripts as
  /// EDITOR (or Editor) and VISUAL as given, and the private copy in the
  /// test's temporary folder.
  Result EditIn(const TempDir& Work, const EditScript& Calls, const std::vector<std::string>& Arguments = {},
                const std::optional<std::string>& Editor = {},
                const std::optional<std::string>& Visual = std::nullopt) {
    const Environment Settings({{"EDITOR", Editor ? Editor : ScriptedEditor()},
                                {"VISUAL", Visual},
                                {"TMPDIR", Temporary.Path()},
                                {"TARQUEL_EDIT_SCRIPT", Calls.Path()},
                                {"TARQUEL_EDIT", EditBinary},
                                // The words that run a built program (the emulator's, in a
                                // cross build), for a script that starts one.
                                {"TARQUEL_RUN", std::string(TARQUEL_EMULATOR)}});
    return RunTarquelIn(Work, Arguments, {.Program = EditBinary});
  }
  Result Edit(const std::vector<std::string>& Arguments = {}) { return EditIn(Dir, Script, Arguments); }

  /// What tarquel-check prints for an event file named Name holding Bytes.
  static std::string CheckerOutput(const std::string& Name, const std::string& Bytes) {
    TempDir Other;
    WriteFile(Other / Name, Bytes);
    return RunTarquelIn(Other, {Name}, {.Program = TARQUEL_CHECK_BINARY}).Out;
  }

  TempDir Dir;
  TempDir Temporary;
  EditScript Script;
};

constexpr std::string_view OldEvents = "7:30 12\r\n";
constexpr std::string_view NewEvents = "8:00 1\r\n9:15 2\r\n";
const std::string FaultyEvents = "8:00 1\r\n25:00 2\r\n";

TEST_F(EditTest, SavesAndCompilesAGoodEditOfACopyUnderTheFilesName) {
  WriteFile(Dir / "qarl.cfg", std::string(OldEvents));
  Script.Writes(1, std::string(NewEvents));
  const Result R = Edit();
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out, "qarl.cfg: 2 events, 0 errors, 0 warnings\n" + Complete);
  EXPECT_EQ(R.Err, "");
  EXPECT_EQ(ReadFile(Dir / "qarl.cfg"), NewEvents);
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), Schedule({Slot(480, 1), Slot(555, 2)}));
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
  // The editor had a copy of the old bytes, named as the event file, in a
  // folder of its own that only the user may enter; both are gone.
  ASSERT_EQ(Script.Calls(), 1);
  EXPECT_EQ(Script.Given(1), OldEvents);
  const std::filesystem::path Copy = Script.EditedFile(1);
  EXPECT_EQ(Copy.filename(), "qarl.cfg");
  EXPECT_EQ(Copy.parent_path().parent_path(), Temporary.Path());
  EXPECT_EQ(Script.FolderMode(1), "700\n");
  EXPECT_EQ(Temporary.Names(), std::vector<std::string>{});
}

TEST_F(EditTest, WarningsAloneDoNotStopTheSave) {
  WriteFile(Dir / "qarl.cfg", std::string(OldEvents));
  const std::string Twice = "7:30 12\r\n7:30 13\r\n";
  Script.Writes(1, Twice);
  const Result R = Edit();
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out, CheckerOutput("qarl.cfg", Twice) + Complete);
  EXPECT_EQ(ReadFile(Dir / "qarl.cfg"), Twice);
}

TEST_F(EditTest, WritesAndCompilesNothingWithoutAChange) {
  struct Case {
    std::string Name;
    std::optional<std::string> Events;  // none: there is no event file
    std::string Written;                // what the editor writes over the copy, if anything
  };
  const Case Cases[] = {
      {"untouched", std::string(OldEvents), ""},
      {"the same bytes written again", std::string(OldEvents), std::string(OldEvents)},
      {"a file that does not exist, left empty", std::nullopt, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempDir Work;
    EditScript Calls;
    if (C.Events) WriteFile(Work / "qarl.cfg", *C.Events);
    if (!C.Written.empty()) Calls.Writes(1, C.Written);
    struct stat Before {};
    const bool Existed = ::stat((Work / "qarl.cfg").c_str(), &Before) == 0;
    const Result R = EditIn(Work, Calls);
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out, "No changes made to qarl.cfg.\n");
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(Calls.Given(1), C.Events.value_or(""));
    if (Existed) {
      struct stat After {};
      ASSERT_EQ(::stat((Work / "qarl.cfg").c_str(), &After), 0);
      EXPECT_EQ(After.st_ino, Before.st_ino) << "the event file was replaced";
      EXPECT_EQ(Work.Names(), std::vector<std::string>{"qarl.cfg"});
    } else {
      EXPECT_EQ(Work.Names(), std::vector<std::string>{});
    }
    EXPECT_EQ(Temporary.Names(), std::vector<std::string>{});
  }
}

TEST_F(EditTest, AFaultyEditWithoutATerminalIsNotSaved) {
  WriteFile(Dir / "qarl.cfg", std::string(OldEvents));
  Script.Writes(1, FaultyEvents);
  const Result R = Edit();
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, CheckerOutput("qarl.cfg", FaultyEvents));
  EXPECT_NE(R.Out.find("qarl.cfg:2:1: error: "), std::string::npos) << R.Out;
  EXPECT_EQ(R.Err, "tarquel-edit: 'qarl.cfg' not saved: tarquel would reject the edit\n");
  EXPECT_EQ(Script.Calls(), 1);
  EXPECT_EQ(ReadFile(Dir / "qarl.cfg"), OldEvents);
  EXPECT_EQ(Dir.Names(), std::vector<std::string>{"qarl.cfg"});
  EXPECT_EQ(Temporary.Names(), std::vector<std::string>{});
}

TEST_F(EditTest, AFailedEditorSavesNothing) {
  struct Case {
    std::string Name;
    std::string Editor;
    std::string Commands;  // run by the scripted editor
    int Status;            // its exit status
    std::string Complaint;
  };
  const Case Cases[] = {
      {"non-zero exit", ScriptedEditor(), "", 3, "the editor '/bin/sh' exited with status 3; nothing saved"},
      {"killed", ScriptedEditor(), "printf 'x' >\"$file\"; kill -KILL $$", 0,
       "the editor '/bin/sh' was killed by signal 9 (Killed); nothing saved"},
      // The keyboard's interrupt reaches the editor with its default action.
      {"interrupted", ScriptedEditor(), "printf 'x' >\"$file\"; kill -INT $$", 0,
       "the editor '/bin/sh' was killed by signal 2 (Interrupt); nothing saved"},
      {"no such program", "/nonexistent/editor -x", "", 0,
       "the editor '/nonexistent/editor' could not be started: No such file or directory; nothing saved"},
      {"a quote not closed", "vi 'open", "", 0, "EDITOR has a quote that is not closed; nothing saved"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // qemu-user starts a spawned program as a fork of its own, so an exec
    // that fails reaches the parent as an exit with 127, not as the error.
    if (UnderEmulator() && C.Name == "no such program") {
      std::cout << "passed over under qemu-user: '" << C.Name
                << "', whose failed exec the emulator reports as exit 127\n";
      continue;
    }
    TempDir Work;
    EditScript Calls;
    WriteFile(Work / "qarl.cfg", std::string(OldEvents));
    Calls.Writes(1, std::string(NewEvents));
    if (!C.Commands.empty()) Calls.Runs(1, C.Commands);
    if (C.Status != 0) Calls.ExitsWith(1, C.Status);
    const Result R = EditIn(Work, Calls, {}, C.Editor);
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, "tarquel-edit: " + C.Complaint + "\n");
    EXPECT_EQ(ReadFile(Work / "qarl.cfg"), OldEvents);
    EXPECT_EQ(Work.Names(), std::vector<std::string>{"qarl.cfg"});
    EXPECT_EQ(Temporary.Names(), std::vector<std::string>{});
  }
}

TEST_F(EditTest, RefusesToSaveOverAFileChangedMeanwhileAndKeepsTheEdit) {
  struct Case {
    std::string Name;
    std::string Commands;  // what someone else does to qarl.cfg while it is edited
  };
  const Case Cases[] = {
      {"appended to", "printf '1:00 1\\r\\n' >>qarl.cfg"},
      {"replaced by the same bytes", "cp qarl.cfg other && mv other qarl.cfg"},
      {"rewritten in place", "printf '7:30 13\\r\\n' >qarl.cfg"},
      {"removed", "rm qarl.cfg"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempDir Work;
    EditScript Calls;
    WriteFile(Work / "qarl.cfg", std::string(OldEvents));
    Calls.Runs(1, C.Commands);
    Calls.Writes(1, std::string(NewEvents));
    const std::string Theirs = [&] {
      TempDir Probe;
      WriteFile(Probe / "qarl.cfg", std::string(OldEvents));
      EXPECT_EQ(std::system(("cd '" + Probe.Path() + "' && " + C.Commands).c_str()), 0);
      return std::filesystem::exists(Probe / "qarl.cfg") ? ReadFile(Probe / "qarl.cfg") : "(none)";
    }();
    const Result R = EditIn(Work, Calls);
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "qarl.cfg: 2 events, 0 errors, 0 warnings\n");
    const std::string Kept = Calls.EditedFile(1);
    EXPECT_EQ(R.Err, "tarquel-edit: 'qarl.cfg' changed while it was edited; nothing saved. The edit is kept in '" +
                         Kept + "'\n");
    EXPECT_EQ(ReadFile(Kept), NewEvents);
    EXPECT_EQ(std::filesystem::exists(Work / "qarl.cfg") ? ReadFile(Work / "qarl.cfg") : "(none)", Theirs);
    EXPECT_FALSE(std::filesystem::exists(Work / "qarl.scd"));
    std::filesystem::remove_all(std::filesystem::path(Kept).parent_path());
  }
}

TEST_F(EditTest, KeepsTheOwnerAndModeOfTheEventFile) {
  WriteFile(Dir / "qarl.cfg", std::string(OldEvents));
  ASSERT_EQ(::chmod((Dir / "qarl.cfg").c_str(), 0640), 0);
  const bool AsRoot = RunningAsRoot();
  if (AsRoot) {
    ASSERT_EQ(::chown((Dir / "qarl.cfg").c_str(), OtherUser, OtherGroup), 0);
  }
  Script.Writes(1, std::string(NewEvents));
  const Result R = Edit({"-n"});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out, "qarl.cfg: 2 events, 0 errors, 0 warnings\n");
  struct stat After {};
  ASSERT_EQ(::stat((Dir / "qarl.cfg").c_str(), &After), 0);
  EXPECT_EQ(After.st_mode & 07777, 0640U);
  EXPECT_EQ(ReadFile(Dir / "qarl.cfg"), NewEvents);
  // -n saves and compiles nothing.
  EXPECT_EQ(Dir.Names(), std::vector<std::string>{"qarl.cfg"});
  if (!AsRoot) GTEST_SKIP() << "the owner needs root, to make a file of another user";
  EXPECT_EQ(After.st_uid, static_cast<uid_t>(OtherUser));
  EXPECT_EQ(After.st_gid, static_cast<gid_t>(OtherGroup));
}

TEST_F(EditTest, TakesVisualBeforeEditorAndSplitsTheSettingWithoutAShell) {
  struct Case {
    std::string Name;
    std::optional<std::string> Visual;
    std::string Editor;
    std::string Arguments;  // the arguments the scripted editor is given, before the file
  };
  const std::string Ran = ScriptedEditor(" --ran");
  const Case Cases[] = {
      {"VISUAL first", Ran, "/nonexistent/editor", "--ran\n"},
      {"a blank VISUAL does not count", " ", Ran, "--ran\n"},
      {"quotes and backslashes, nothing expanded", std::nullopt,
       ScriptedEditor(" -x 'two words' back\\ slash \"\\$HOME\" $HOME '*' ;true"),
       "-x\ntwo words\nback slash\n$HOME\n$HOME\n*\n;true\n"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempDir Work;
    EditScript Calls;
    WriteFile(Work / "qarl.cfg", std::string(OldEvents));
    const Result R = EditIn(Work, Calls, {}, C.Editor, C.Visual);
    EXPECT_EQ(R.Status, 0) << R.Err;
    ASSERT_EQ(Calls.Calls(), 1);
    EXPECT_EQ(Calls.Arguments(1), C.Arguments + Calls.EditedFile(1) + "\n");
  }
}

TEST_F(EditTest, EditsTheFileThatTarquelReadsOrTheFileNamed) {
  struct Case {
    std::string Name;
    std::vector<std::string> Arguments;
    std::string Existing;  // an event file there before, or none
    std::string Edited;    // the file saved
    std::string Schedule;  // the schedule written, or none
    std::string Complaint;
  };
  const Case Cases[] = {
      {"-e upper-cases the prefix", {"-enightly"}, "NIGHTLY.cfg", "NIGHTLY.cfg", "NIGHTLY.scd", ""},
      {"a new file with -e", {"-Enew"}, "", "NEW.cfg", "NEW.scd", ""},
      {"a file that tarquel -ePREFIX reads", {"NIGHTLY.cfg"}, "NIGHTLY.cfg", "NIGHTLY.cfg", "NIGHTLY.scd", ""},
      {"a file no prefix names",
       {"notes.cfg"},
       "notes.cfg",
       "notes.cfg",
       "",
       "tarquel-edit: 'notes.cfg' saved, not compiled: tarquel -ePREFIX reads no file of that name\n"},
      {"in a folder", {"-esub/day"}, "SUB/DAY.cfg", "SUB/DAY.cfg", "SUB/DAY.scd", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempDir Work;
    EditScript Calls;
    std::filesystem::create_directory(Work / "SUB");
    if (!C.Existing.empty()) WriteFile(Work / C.Existing, std::string(OldEvents));
    Calls.Writes(1, std::string(NewEvents));
    const Result R = EditIn(Work, Calls, C.Arguments);
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(std::filesystem::path(Calls.EditedFile(1)).filename(), std::filesystem::path(C.Edited).filename());
    EXPECT_EQ(Calls.Given(1), C.Existing.empty() ? "" : std::string(OldEvents));
    EXPECT_EQ(ReadFile(Work / C.Edited), NewEvents);
    const std::string Summary = C.Edited + ": 2 events, 0 errors, 0 warnings\n";
    if (C.Schedule.empty()) {
      EXPECT_EQ(R.Out, Summary);
    } else {
      EXPECT_EQ(R.Out, Summary + Complete);
      EXPECT_EQ(ReadFile(Work / C.Schedule), Schedule({Slot(480, 1), Slot(555, 2)}));
    }
    EXPECT_EQ(R.Err, C.Complaint);
  }
}

TEST_F(EditTest, ASecondEditOfTheSameFileIsRefused) {
  for (const bool Exists : {true, false}) {
    SCOPED_TRACE(Exists ? "an event file" : "no event file yet");
    TempDir Work;
    EditScript Calls;
    if (Exists) WriteFile(Work / "qarl.cfg", std::string(OldEvents));
    WriteFile(Work / "OTHER.cfg", std::string(OldEvents));
    // While the first run's editor runs, a second run on the same file, and
    // one on another file. (While there is no event file, the lock is on its
    // folder.)
    Calls.Runs(1,
               "EDITOR=false $TARQUEL_RUN \"$TARQUEL_EDIT\" >\"$TARQUEL_EDIT_SCRIPT/same.out\" 2>&1 || "
               "echo $? >\"$TARQUEL_EDIT_SCRIPT/same.status\"\n"
               "EDITOR=true $TARQUEL_RUN \"$TARQUEL_EDIT\" -eother >\"$TARQUEL_EDIT_SCRIPT/other.out\" 2>&1; "
               "echo $? >\"$TARQUEL_EDIT_SCRIPT/other.status\"");
    Calls.Writes(1, std::string(NewEvents));
    const Result R = EditIn(Work, Calls);
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(Calls.Read("same.status"), "2\n");
    EXPECT_EQ(Calls.Read("same.out"), "tarquel-edit: 'qarl.cfg' is being edited already, by another tarquel-edit\n");
    EXPECT_EQ(Calls.Read("other.status"), "0\n");
    EXPECT_EQ(Calls.Read("other.out"), "No changes made to OTHER.cfg.\n");
    EXPECT_EQ(ReadFile(Work / "qarl.cfg"), NewEvents);
    // Once it has ended, the file can be edited again.
    EXPECT_EQ(EditIn(Work, Calls, {}, "true").Out, "No changes made to qarl.cfg.\n");
  }
}

TEST_F(EditTest, KeyboardSignalsSentWhileTheEditorRunsDoNotEndTheEdit) {
  for (const char* Signal : {"INT", "QUIT"}) {
    SCOPED_TRACE(Signal);
    TempDir Work;
    EditScript Calls;
    WriteFile(Work / "qarl.cfg", std::string(OldEvents));
    Calls.Runs(1, std::string("kill -") + Signal + " $PPID; sleep 0.1");
    Calls.Writes(1, std::string(NewEvents));
    const Result R = EditIn(Work, Calls, {"-n"});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(ReadFile(Work / "qarl.cfg"), NewEvents);
  }
}

TEST_F(EditTest, ATerminationOfTheEditRemovesTheCopy) {
  for (const char* Signal : {"TERM", "HUP"}) {
    SCOPED_TRACE(Signal);
    TempDir Work;
    EditScript Calls;
    WriteFile(Work / "qarl.cfg", std::string(OldEvents));
    // The editor leaves a file of its own beside the copy, as many do.
    Calls.Runs(
        1,
        std::string("touch \"$file~\"; kill -") + Signal +
            " $PPID; n=0; while [ -d \"${file%/*}\" ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n + 1)); done; exit 0");
    const Result R = EditIn(Work, Calls);
    EXPECT_EQ(R.Status, KilledBy + (std::string(Signal) == "TERM" ? SIGTERM : SIGHUP));
    EXPECT_EQ(Temporary.Names(), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(Work / "qarl.cfg"), OldEvents);
  }
}

/// Runs tarquel-edit in Dir on a pseudo-terminal, typing each of Answers
/// (and a line end) once the question has been asked again; returns the
/// exit status and all that the terminal showed, with its line ends made
/// "\n".
Result EditAtTerminal(const TempDir& Dir, const std::vector<std::string>& Answers) {
  int Terminal = -1;
  const pid_t Child = ::forkpty(&Terminal, nullptr, nullptr, nullptr);
  if (Child == 0) {
    if (::chdir(Dir.Path().c_str()) != 0) _exit(120);
    ExecProgram(EditBinary);
    _exit(122);
  }
  Result Outcome;
  if (Child < 0) return Outcome;
  const std::string Question = "What now? (e)dit again, (x) exit without saving: ";
  std::size_t Typed = 0;
  for (;;) {
    pollfd Wait{Terminal, POLLIN, 0};
    if (::poll(&Wait, 1, 30000) <= 0) break;
    char Room[4096];
    const ssize_t Got = ::read(Terminal, Room, sizeof Room);
    if (Got <= 0) break;  // EIO once the program and its editor have ended
    Outcome.Out.append(Room, static_cast<std::size_t>(Got));
    std::size_t Asked = 0;
    for (std::size_t At = Outcome.Out.find(Question); At != std::string::npos;
         At = Outcome.Out.find(Question, At + 1)) {
      ++Asked;
    }
    for (; Typed < Asked && Typed < Answers.size(); ++Typed) {
      const std::string Line = Answers[Typed] + "\n";
      if (::write(Terminal, Line.data(), Line.size()) != static_cast<ssize_t>(Line.size())) break;
    }
  }
  ::close(Terminal);
  Outcome.Status = WaitForChild(Child);
  std::string Shown;
  for (std::size_t I = 0; I < Outcome.Out.size(); ++I) {
    if (Outcome.Out[I] != '\r' || I + 1 == Outcome.Out.size() || Outcome.Out[I + 1] != '\n') Shown += Outcome.Out[I];
  }
  Outcome.Out = Shown;
  return Outcome;
}

TEST_F(EditTest, AtATerminalAsksWhatNowAndEditsTheSameCopyAgain) {
  const std::string Question = "What now? (e)dit again, (x) exit without saving: ";
  const std::string Faults = CheckerOutput("qarl.cfg", FaultyEvents);
  const std::string Good = "qarl.cfg: 2 events, 0 errors, 0 warnings\n";
  struct Case {
    std::string Name;
    std::vector<std::string> Answers;
    int Status;
    std::string Shown;
    std::string Saved;
    int Calls;
  };
  const Case Cases[] = {
      {"e, then a good edit", {"e"}, 0, Faults + Question + "e\n" + Good + Complete, std::string(NewEvents), 2},
      {"x",
       {"x"},
       1,
       Faults + Question + "x\n" + "tarquel-edit: 'qarl.cfg' not saved: tarquel would reject the edit\n",
       std::string(OldEvents),
       1},
      {"an unclear answer asks again",
       {"yes", "E"},
       0,
       Faults + Question + "yes\n" + Question + "E\n" + Good + Complete,
       std::string(NewEvents),
       2},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempDir Work;
    EditScript Calls;
    WriteFile(Work / "qarl.cfg", std::string(OldEvents));
    Calls.Writes(1, FaultyEvents);
    Calls.Writes(2, std::string(NewEvents));
    Result R;
    {
      const Environment Settings({{"EDITOR", ScriptedEditor()},
                                  {"VISUAL", std::nullopt},
                                  {"TMPDIR", Temporary.Path()},
                                  {"TARQUEL_EDIT_SCRIPT", Calls.Path()},
                                  {"NO_COLOR", "1"}});
      R = EditAtTerminal(Work, C.Answers);
    }
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_EQ(R.Out, C.Shown);
    EXPECT_EQ(ReadFile(Work / "qarl.cfg"), C.Saved);
    ASSERT_EQ(Calls.Calls(), C.Calls);
    // The second round edits the same copy, as the first left it.
    if (C.Calls == 2) {
      EXPECT_EQ(Calls.EditedFile(2), Calls.EditedFile(1));
      EXPECT_EQ(Calls.Given(2), FaultyEvents);
    }
    EXPECT_EQ(Temporary.Names(), std::vector<std::string>{});
  }
}

TEST_F(EditTest, SavesNothingWhenTheCheckCannotBeShown) {
  WriteFile(Dir / "qarl.cfg", std::string(OldEvents));
  Script.Writes(1, std::string(NewEvents));
  const Environment Settings({{"EDITOR", ScriptedEditor()},
                              {"VISUAL", std::nullopt},
                              {"TMPDIR", Temporary.Path()},
                              {"TARQUEL_EDIT_SCRIPT", Script.Path()}});
  const Result R = RunTarquelIn(Dir, {}, {.Program = EditBinary, .StdoutPath = "/dev/full"});
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Err, "tarquel-edit: cannot write the report: No space left on device\n");
  EXPECT_EQ(ReadFile(Dir / "qarl.cfg"), OldEvents);
  EXPECT_EQ(Dir.Names(), std::vector<std::string>{"qarl.cfg"});
}

TEST_F(EditTest, AnswersHelpVersionAndAFaultyCommandLine) {
  const Result Help = Edit({"--help"});
  EXPECT_EQ(Help.Status, 0);
  EXPECT_EQ(Help.Out.substr(0, 44), "Usage: tarquel-edit [-n] [-ePREFIX | FILE]\nE");
  EXPECT_EQ(Script.Calls(), 0);
  const Result Version = Edit({"--version"});
  EXPECT_EQ(Version.Out, "tarquel-edit " TARQUEL_VERSION "\n");
  const Result Unknown = Edit({"-x"});
  EXPECT_EQ(Unknown.Status, 2);
  EXPECT_EQ(Unknown.Err, "tarquel-edit: unknown option '-x' (try 'tarquel-edit --help')\n");
  const Result Two = Edit({"a.cfg", "b.cfg"});
  EXPECT_EQ(Two.Status, 2);
  EXPECT_EQ(Two.Err, "tarquel-edit: expected one event file (try 'tarquel-edit --help')\n");
  WriteFile(Dir / "big.cfg", std::string(EditLimit + 1, ';'));
  const Result Big = Edit({"big.cfg"});
  EXPECT_EQ(Big.Status, 2);
  EXPECT_EQ(Big.Err, "tarquel-edit: 'big.cfg' holds more than 1 MiB, more than tarquel-edit edits\n");
  std::filesystem::create_directory(Dir / "DIR.cfg");
  EXPECT_EQ(Edit({"-edir"}).Err, "tarquel-edit: 'DIR.cfg' is a directory, not an event file\n");
  EXPECT_EQ(Script.Calls(), 0);
}

}  // namespace
