// SPDX-License-Identifier: MIT
// Runs the built tarquel-edit with a scripted editor (scripted_editor.sh) in
// a fresh directory, and compares what it printed, its exit status, the
// event file and the schedule; a pseudo-terminal answers its question.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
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

  /// Runs tarquel-edit in Work as EditIn does, but with its output in
  /// files and a deadline: SIGTERM reaches it after Signal, when given, and
  /// a run still going after a few seconds is killed and fails the test.
  Result EditBounded(const TempDir& Work, const EditScript& Calls,
                     std::optional<std::chrono::microseconds> Signal = std::nullopt, const std::string& Temp = {}) {
    const TempDir Output;
    const Environment Settings({{"EDITOR", ScriptedEditor()},
                                {"VISUAL", std::nullopt},
                                {"TMPDIR", Temp.empty() ? Temporary.Path() : Temp},
                                {"TARQUEL_EDIT_SCRIPT", Calls.Path()}});
    const pid_t Child = ::fork();
    if (Child == 0) {
      const int In = ::open("/dev/null", O_RDONLY);
      const int Out = ::open((Output / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int Err = ::open((Output / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (In < 0 || Out < 0 || Err < 0 || ::dup2(In, 0) < 0 || ::dup2(Out, 1) < 0 || ::dup2(Err, 2) < 0 ||
          ::chdir(Work.Path().c_str()) != 0 || ::close_range(3, ~0U, 0) != 0) {
        _exit(120);
      }
      for (int Number = 1; Number < 32; ++Number) (void)::signal(Number, SIG_DFL);
      ExecProgram(EditBinary);
      _exit(122);
    }
    Result Outcome;
    if (Child < 0) return Outcome;
    if (Signal) {
      std::this_thread::sleep_for(*Signal);
      ::kill(Child, SIGTERM);
    }
    int Status = 0;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(Child, &Status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > Deadline) {
        ::kill(Child, SIGKILL);
        ::waitpid(Child, &Status, 0);
        ADD_FAILURE() << "tarquel-edit still ran after 10 s";
        return Outcome;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Outcome.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : KilledBy + WTERMSIG(Status);
    Outcome.Out = ReadFile(Output / "out");
    Outcome.Err = ReadFile(Output / "err");
    return Outcome;
  }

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

TEST_F(EditTest, AFaultyEditWithoutATerminalIsNotSavedButKept) {
  WriteFile(Dir / "qarl.cfg", std::string(OldEvents));
  Script.Writes(1, FaultyEvents);
  const Result R = Edit();
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, CheckerOutput("qarl.cfg", FaultyEvents));
  EXPECT_NE(R.Out.find("qarl.cfg:2:1: error: "), std::string::npos) << R.Out;
  const std::string Kept = Script.EditedFile(1);
  EXPECT_EQ(R.Err,
            "tarquel-edit: 'qarl.cfg' not saved: tarquel would reject the edit. The edit is kept in '" + Kept + "'\n");
  EXPECT_EQ(Script.Calls(), 1);
  EXPECT_EQ(ReadFile(Dir / "qarl.cfg"), OldEvents);
  EXPECT_EQ(Dir.Names(), std::vector<std::string>{"qarl.cfg"});
  EXPECT_EQ(ReadFile(Kept), FaultyEvents);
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

TEST_F(EditTest, ASignalKeepsACopyThatHoldsAnEdit) {
  WriteFile(Dir / "qarl.cfg", std::string(OldEvents));
  Script.Runs(1,
              "printf '8:00 1\\r\\n' >\"$file\"; kill -TERM $PPID; n=0; while [ $n -lt 200 ]; do sleep 0.01; "
              "n=$((n + 1)); done; exit 0");
  const Result R = EditBounded(Dir, Script);
  EXPECT_EQ(R.Status, KilledBy + SIGTERM);
  const std::string Kept = Script.EditedFile(1);
  EXPECT_EQ(R.Err, "tarquel-edit: ended by a signal. The edit is kept in '" + Kept + "'\n");
  EXPECT_EQ(ReadFile(Kept), "8:00 1\r\n");
  EXPECT_EQ(ReadFile(Dir / "qarl.cfg"), OldEvents);
}

TEST_F(EditTest, ATerminationSoonAfterTheStartLeavesNoFolder) {
  // The editor makes the copy anew, with the bytes it was given, for as long
  // as its folder stands: a name may reappear after the handler's unlink.
  WriteFile(Dir / "qarl.cfg", std::string(OldEvents));
  Script.Runs(1,
              "i=0; while [ -d \"${file%/*}\" ] && [ $i -lt 2000 ]; do printf '7:30 12\\r\\n' >\"$file.new\" "
              "2>/dev/null && mv \"$file.new\" \"$file\" 2>/dev/null; i=$((i + 1)); done; exit 0");
  std::random_device Seed;
  const unsigned First = Seed();
  SCOPED_TRACE("seed " + std::to_string(First));
  std::mt19937 Random(First);
  std::uniform_int_distribution<int> Delay(0, 5000);
  const auto Budget = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int Runs = 0;
  for (; Runs < 400 && std::chrono::steady_clock::now() < Budget; ++Runs) {
    const int Microseconds = Delay(Random);
    const Result R = EditBounded(Dir, Script, std::chrono::microseconds(Microseconds));
    ASSERT_EQ(Temporary.Names(), std::vector<std::string>{}) << "after SIGTERM at " << Microseconds << " us";
    ASSERT_TRUE(R.Status == KilledBy + SIGTERM || R.Status == 0) << R.Status << " " << R.Err;
    ASSERT_EQ(ReadFile(Dir / "qarl.cfg"), OldEvents);
  }
  std::cout << Runs << " runs signalled\n";
}

TEST_F(EditTest, ReadsTheCopyOnlyAsARegularFileOfItsOwnFolder) {
  const TempDir Elsewhere;
  WriteFile(Elsewhere / "secret", "0:01 66 secret\r\n");
  ASSERT_EQ(::chmod((Elsewhere / "secret").c_str(), 0600), 0);
  WriteFile(Elsewhere / "other.cfg", std::string(NewEvents));
  struct Case {
    std::string Name;
    std::string Commands;   // what the editor does to the copy, $file
    std::string Complaint;  // COPY stands for the copy's path; empty: No changes made
  };
  const Case Cases[] = {
      {"a link to a file only root may read", "rm \"$file\"; ln -s '" + Elsewhere / "secret" + "' \"$file\"",
       "'COPY' is not a regular file; nothing saved"},
      {"a link to a file of other content", "rm \"$file\"; ln -s '" + Elsewhere / "other.cfg" + "' \"$file\"",
       "'COPY' is not a regular file; nothing saved"},
      {"a FIFO", "rm \"$file\"; mkfifo \"$file\"", "'COPY' is not a regular file; nothing saved"},
      // The folder renamed aside and another made under its name, as another
      // user could where the folder around it let him: the copy is read
      // through the folder the run made.
      {"another folder under its name",
       "d=${file%/*}; mv \"$d\" \"$d.aside\"; mkdir \"$d\"; printf '0:01 66 planted\\r\\n' >\"$file\"", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempDir Work;
    EditScript Calls;
    WriteFile(Work / "qarl.cfg", std::string(OldEvents));
    Calls.Runs(1, C.Commands);
    const Result R = EditBounded(Work, Calls);
    const std::string Copy = Calls.EditedFile(1);
    std::string Complaint = C.Complaint;
    for (std::size_t At = Complaint.find("COPY"); At != std::string::npos; At = Complaint.find("COPY")) {
      Complaint.replace(At, 4, Copy);
    }
    EXPECT_EQ(R.Status, Complaint.empty() ? 0 : 2);
    EXPECT_EQ(R.Out, Complaint.empty() ? "No changes made to qarl.cfg.\n" : "");
    EXPECT_EQ(R.Err, Complaint.empty() ? "" : "tarquel-edit: " + Complaint + "\n");
    EXPECT_EQ(ReadFile(Work / "qarl.cfg"), OldEvents);
    EXPECT_EQ(ReadFile(Elsewhere / "secret"), "0:01 66 secret\r\n");
    std::filesystem::remove_all(std::filesystem::path(Copy).parent_path());
    std::filesystem::remove_all(std::filesystem::path(Copy).parent_path().string() + ".aside");
    EXPECT_EQ(Temporary.Names(), std::vector<std::string>{});
  }
}

TEST_F(EditTest, RefusesAnEventFileThatIsNoRegularFileWithoutWaitingOnIt) {
  struct Case {
    std::string Name;
    std::string Make;  // shell commands that make qarl.cfg
  };
  const Case Cases[] = {
      {"a FIFO", "mkfifo qarl.cfg"},
      {"a link to a FIFO", "mkfifo pipe && ln -s pipe qarl.cfg"},
      {"a link to a device", "ln -s /dev/zero qarl.cfg"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempDir Work;
    EditScript Calls;
    ASSERT_EQ(std::system(("cd '" + Work.Path() + "' && " + C.Make).c_str()), 0);
    const Result R = EditBounded(Work, Calls);
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Err, "tarquel-edit: 'qarl.cfg' is not a regular file\n");
    EXPECT_EQ(Calls.Calls(), 0);
    EXPECT_EQ(Temporary.Names(), std::vector<std::string>{});
  }
}

TEST_F(EditTest, MakesTheCopysFolderOnlyWhereNobodyElseMayChangeIt) {
  struct Case {
    std::string Name;
    mode_t Mode;
    int Owner;  // -1: the runner
    bool Used;  // the copy's folder is made there, else in /tmp
  };
  const Case Cases[] = {
      {"the runner's, closed to others", 0755, -1, true}, {"the runner's, sticky and open to all", 01777, -1, true},
      {"writable by its group", 0775, -1, false},         {"writable by others", 0757, -1, false},
      {"another user's", 0700, OtherUser, false},         {"another user's, sticky", 01777, OtherUser, false},
      {"root's, closed to others", 0755, 0, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Owner > 0 && !RunningAsRoot()) {
      std::cout << "passed over without root: '" << C.Name << "', which needs a folder of another user\n";
      continue;
    }
    if (C.Owner == 0 && !RunningAsRoot()) continue;
    TempDir Work;
    EditScript Calls;
    const TempDir Around;
    const std::string Folder = Around / "tmp";
    ASSERT_EQ(::mkdir(Folder.c_str(), 0700), 0);
    if (C.Owner >= 0) {
      ASSERT_EQ(::chown(Folder.c_str(), static_cast<uid_t>(C.Owner), OtherGroup), 0);
    }
    ASSERT_EQ(::chmod(Folder.c_str(), C.Mode), 0);
    WriteFile(Work / "qarl.cfg", std::string(OldEvents));
    Calls.Writes(1, std::string(NewEvents));
    const Result R = EditBounded(Work, Calls, std::nullopt, Folder);
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(std::filesystem::path(Calls.EditedFile(1)).parent_path().parent_path(),
              C.Used ? std::filesystem::path(Folder) : std::filesystem::path("/tmp"));
    EXPECT_EQ(ReadFile(Work / "qarl.cfg"), NewEvents);
    EXPECT_TRUE(std::filesystem::is_empty(Folder));
  }
  // A folder reached through a symbolic link is not used either.
  TempDir Work;
  const TempDir Around;
  ASSERT_EQ(::symlink(Temporary.Path().c_str(), (Around / "link").c_str()), 0);
  WriteFile(Work / "qarl.cfg", std::string(OldEvents));
  const Result R = EditBounded(Work, Script, std::nullopt, Around / "link");
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(std::filesystem::path(Script.EditedFile(1)).parent_path().parent_path(), "/tmp");
}

TEST_F(EditTest, RefusesToMakeTheCopyWhereNoTemporaryFolderIsSafe) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root, to put another /tmp in a mount namespace";
  struct Case {
    std::string Mode;  // of the /tmp the run sees
    int Status;
    std::string Out;
    std::string Err;
  };
  const Case Cases[] = {
      {"0777", 2, "",
       "tarquel-edit: cannot make the private copy to edit: '/tmp' is not a folder that only the user or root may "
       "change\n"},
      {"1777", 0, "No changes made to qarl.cfg.\n", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Mode);
    TempDir Work;
    WriteFile(Work / "qarl.cfg", std::string(OldEvents));
    // The run keeps its working folder, under the /tmp it no longer sees.
    // The build may lie under /tmp too: the old /tmp stays at /mnt, and an
    // argument under /tmp (the program, or the emulator's program) is named
    // there.
    const std::string Mount = "mount --bind /tmp /mnt && mount -t tmpfs -o mode=" + C.Mode +
                              " tmpfs /tmp 2>/dev/null || exit 77; n=$#; for a; do case $a in /tmp/*) "
                              "a=/mnt/${a#/tmp/};; esac; set -- \"$@\" \"$a\"; done; shift $n; exec \"$@\"";
    const Environment Settings({{"EDITOR", "true"}, {"VISUAL", std::nullopt}, {"TMPDIR", std::nullopt}});
    const Result R = RunTarquelIn(
        Work, {},
        {.Program = EditBinary, .Wrapper = {"unshare", "-m", "--propagation", "private", "sh", "-c", Mount, "sh"}});
    if (R.Status == 77 || (R.Status == 1 && R.Err.starts_with("unshare"))) {
      GTEST_SKIP() << "cannot make a mount namespace here";
    }
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_EQ(R.Out, C.Out);
    EXPECT_EQ(R.Err, C.Err);
    EXPECT_EQ(ReadFile(Work / "qarl.cfg"), OldEvents);
  }
}

TEST_F(EditTest, ALockOfSomeoneWhoMayOnlyReadDoesNotBlockTheEdit) {
  for (const bool ReadLock : {false, true}) {
    SCOPED_TRACE(ReadLock ? "a read lock of the open file" : "flock of a descriptor open for reading");
    TempDir Work;
    EditScript Calls;
    WriteFile(Work / "qarl.cfg", std::string(OldEvents));
    const int Reader = ::open((Work / "qarl.cfg").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Reader, 0);
    if (ReadLock) {
      struct flock Lock {};
      Lock.l_type = F_RDLCK;
      Lock.l_whence = SEEK_SET;
      ASSERT_EQ(::fcntl(Reader, F_OFD_SETLK, &Lock), 0);
    } else {
      ASSERT_EQ(::flock(Reader, LOCK_EX | LOCK_NB), 0);
    }
    Calls.Writes(1, std::string(NewEvents));
    const Result R = EditBounded(Work, Calls);
    ::close(Reader);
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(ReadFile(Work / "qarl.cfg"), NewEvents);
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
    bool Kept = false;  // the edit is kept, in COPY
  };
  const Case Cases[] = {
      {"e, then a good edit", {"e"}, 0, Faults + Question + "e\n" + Good + Complete, std::string(NewEvents), 2},
      // Only x throws the edit away.
      {"the end of the input",
       {"\x04"},
       1,
       // The line end typed after the end-of-file byte is echoed as it is typed.
       Faults + Question + "\n" +
           "tarquel-edit: 'qarl.cfg' not saved: tarquel would reject the edit. The edit is kept in 'COPY'\n",
       std::string(OldEvents),
       1,
       true},
      {"x",
       {"x"},
       1,
       Faults + Question + "x\n" + "tarquel-edit: 'qarl.cfg' not saved: tarquel would reject the edit\n",
       std::string(OldEvents),
       1},
      {"an unclear answer asks again",
       {"yes", "E"},
       0,
       Faults + Question + "yes\nAnswer e or edit to edit the copy again, x or exit to exit without saving.\n" +
           Question + "E\n" + Good + Complete,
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
    ASSERT_EQ(Calls.Calls(), C.Calls);
    std::string Shown = C.Shown;
    if (const std::size_t At = Shown.find("COPY"); At != std::string::npos) Shown.replace(At, 4, Calls.EditedFile(1));
    EXPECT_EQ(R.Out, Shown);
    EXPECT_EQ(ReadFile(Work / "qarl.cfg"), C.Saved);
    // The second round edits the same copy, as the first left it.
    if (C.Calls == 2) {
      EXPECT_EQ(Calls.EditedFile(2), Calls.EditedFile(1));
      EXPECT_EQ(Calls.Given(2), FaultyEvents);
    }
    if (C.Kept) {
      EXPECT_EQ(ReadFile(Calls.EditedFile(1)), FaultyEvents);
      std::filesystem::remove_all(std::filesystem::path(Calls.EditedFile(1)).parent_path());
    }
    EXPECT_EQ(Temporary.Names(), std::vector<std::string>{});
  }
}

TEST_F(EditTest, AnEditThatCannotBeSavedIsKeptAndNamedAndNoEditIsRemoved) {
  // Lines of a comment, exactly as many bytes as an edit may hold.
  std::string Largest;
  while (Largest.size() < EditLimit) Largest += ";xx\n";
  ASSERT_EQ(Largest.size(), EditLimit);
  struct Case {
    std::string Name;
    std::string Written;  // what the editor leaves in the copy; empty: nothing
    Options With;
    int Status;
    std::string Complaint;  // COPY stands for the copy's path; empty: the edit is saved
    bool Kept;
  };
  const Options Full = {.Program = EditBinary, .StdoutPath = "/dev/full"};
  const Options Closed = {.Program = EditBinary, .CloseStdout = true};
  const Case Cases[] = {
      {"the largest edit is taken", Largest, {.Program = EditBinary}, 0, "", false},
      {"one byte more",
       Largest + ";",
       {.Program = EditBinary},
       2,
       "'COPY' holds more than 1 MiB, more than tarquel-edit edits; nothing saved. The edit is kept in 'COPY'",
       true},
      {"a report that cannot be written", std::string(NewEvents), Full, 2,
       "cannot write the report: No space left on device. The edit is kept in 'COPY'", true},
      {"standard output closed", std::string(NewEvents), Closed, 2,
       "cannot write the report: Bad file descriptor. The edit is kept in 'COPY'", true},
      {"no edit, and a report that cannot be written", "", Full, 2, "cannot write the report: No space left on device",
       false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempDir Work;
    TempDir Copies;
    EditScript Calls;
    WriteFile(Work / "qarl.cfg", std::string(OldEvents));
    if (!C.Written.empty()) Calls.Writes(1, C.Written);
    Result R;
    {
      const Environment Settings({{"EDITOR", ScriptedEditor()},
                                  {"VISUAL", std::nullopt},
                                  {"TMPDIR", Copies.Path()},
                                  {"TARQUEL_EDIT_SCRIPT", Calls.Path()}});
      R = RunTarquelIn(Work, {"-n"}, C.With);
    }
    EXPECT_EQ(R.Status, C.Status);
    const std::string Copy = Calls.EditedFile(1);
    std::string Complaint = C.Complaint;
    for (std::size_t At = Complaint.find("COPY"); At != std::string::npos; At = Complaint.find("COPY")) {
      Complaint.replace(At, 4, Copy);
    }
    EXPECT_EQ(R.Err, Complaint.empty() ? "" : "tarquel-edit: " + Complaint + "\n");
    EXPECT_EQ(ReadFile(Work / "qarl.cfg"), C.Complaint.empty() ? C.Written : std::string(OldEvents));
    if (C.Kept) {
      EXPECT_EQ(ReadFile(Copy), C.Written);
    } else {
      EXPECT_EQ(Copies.Names(), std::vector<std::string>{});
    }
  }
}

TEST_F(EditTest, ASaveThatFailsNamesTheStepAsTheCompilerDoesAndKeepsTheEdit) {
  // The folder may be read but not written, so the temporary file beside
  // the event file cannot be made. Root may write anywhere: as root the edit
  // runs as another user, who owns the copies' folder and the script's.
  TempDir Work;
  TempDir Copies;
  EditScript Calls;
  WriteFile(Work / "qarl.cfg", std::string(OldEvents));
  Calls.Writes(1, std::string(NewEvents));
  Options With = {.Program = EditBinary};
  if (RunningAsRoot()) {
    for (const std::string& Folder : {Copies.Path(), Calls.Path()}) {
      ASSERT_EQ(::chown(Folder.c_str(), OtherUser, OtherGroup), 0);
    }
    With.RunAsUser = OtherUser;
    With.RunAsGroup = OtherGroup;
  }
  ASSERT_EQ(::chmod(Work.Path().c_str(), 0555), 0);
  Result R;
  {
    const Environment Settings({{"EDITOR", ScriptedEditor()},
                                {"VISUAL", std::nullopt},
                                {"TMPDIR", Copies.Path()},
                                {"TARQUEL_EDIT_SCRIPT", Calls.Path()}});
    R = RunTarquelIn(Work, {"-n"}, With);
  }
  ASSERT_EQ(::chmod(Work.Path().c_str(), 0700), 0);
  const std::string Copy = Calls.EditedFile(1);
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Err,
            "tarquel-edit: cannot save 'qarl.cfg' (creating temporary file for event file): Permission "
            "denied. The edit is kept in '" +
                Copy + "'\n");
  EXPECT_EQ(ReadFile(Work / "qarl.cfg"), OldEvents);
  EXPECT_EQ(ReadFile(Copy), NewEvents);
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
