// SPDX-License-Identifier: MIT
#include "editor/edit.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "app/run.h"
#include "checker/check.h"
#include "editor/edit_colour.h"
#include "editor/edit_core.h"
#include "editor/editors.h"
#include "schedule/file_names.h"
#include "schedule/replace_report.h"
#include "system/edit_lock.h"
#include "system/output.h"
#include "system/private_copy.h"
#include "system/replace.h"
#include "system/spawn.h"
#include "system/terminal.h"
#include "text/text_out.h"
#include "tool/complaint.h"
#include "tool/tool_options.h"

namespace {

constexpr ToolProgram Editor = {"tarquel-edit", Visibility::Controls, ToolStatus::Trouble};
constexpr std::string_view VersionText = "tarquel-edit " TARQUEL_VERSION "\n";
constexpr std::string_view ChangedWhileEdited = " changed while it was edited; nothing saved. The edit is kept in ";
constexpr std::string_view Question = "What now? (e)dit again, (x) exit without saving: ";
constexpr std::string_view EventFileWords = "event file";  // what the complaint calls the file a failed save names

using OutputText = WriterOnto<BufferedOutput>;

// The event file as it was when the copy was made, the copy as the editor
// left it, and the event file again before the save.
std::array<char, EditLimit + 1> Original;
// The extra byte in each room tells a file of exactly EditLimit bytes, which is taken, from a
// longer one. After points in here, so each round of the edit loop replaces the text of the round
// before.
std::array<char, EditLimit + 1> Edited;
std::array<char, EditLimit + 1> Current;

void PutName(TextWriter& Out, std::string_view Name) { PutQuoted(Out, Name, Visibility::Controls); }

/// What keeps a file from being read whole.
struct ReadTrouble {
  int Error = 0;
  bool Directory = false;
  bool TooLarge = false;
  bool NotRegular = false;
  [[nodiscard]] bool Any() const { return Error != 0 || Directory || TooLarge || NotRegular; }
};

/// Puts Bytes, a whole number of KiB, as "N MiB" or "N KiB".
void PutSize(TextWriter& Out, std::size_t Bytes) {
  constexpr std::size_t KiB = 1024;
  // A size that is not a whole number of MiB stays in KiB, so nothing is rounded: 1048576 gives "1
  // MiB" and 1572864 gives "1536 KiB".
  const bool Mebi = Bytes % (KiB * KiB) == 0;
  PutNumber(Out, Bytes / (Mebi ? KiB * KiB : KiB));
  Out.Put(Mebi ? " MiB" : " KiB");
}

/// Reads the whole event file Path, or with Copy given the copy, into Room
/// (at most EditLimit bytes).
ReadTrouble ReadWhole(const char* Path, const PrivateCopy* Copy, std::array<char, EditLimit + 1>& Room,
                      std::size_t& Size) {
  SystemFile File;
  const int Opened = Copy != nullptr ? Copy->OpenToRead(File) : OpenEventFile(Path, File);
  Size = 0;
  if (Opened == DirectoryError()) return {0, true};
  if (Opened == NotRegularError) return {0, false, false, true};
  if (Opened != 0) return {Opened};
  for (;;) {
    std::size_t Got = 0;
    if (const int Error = ReadBytes(File.Get(), std::span(Room).subspan(Size), Got); Error != 0) return {Error};
    if (Got == 0) break;
    Size += Got;
    if (Size > EditLimit) return {0, false, true};
  }
  if (const int Error = File.Close(); Error != 0) return {Error};
  return {};
}

void PutReadTrouble(TextWriter& Out, std::string_view Name, const ReadTrouble& Trouble) {
  PutName(Out, Name);
  if (Trouble.Directory) {
    Out.Put(" is a directory, not an event file");
  } else if (Trouble.NotRegular) {
    Out.Put(" is not a regular file");
  } else if (Trouble.TooLarge) {
    Out.Put(" holds more than ");
    PutSize(Out, EditLimit);
    Out.Put(", more than tarquel-edit edits");
  } else {
    Out.Put(": cannot read it: ");
    PutSystemReason(Out, Trouble.Error);
  }
}

void PutKilled(TextWriter& Out, int Code) {
  if (!SignalsAreNumbered) {
    Out.Put(" was ended by ");
    Out.Put(SignalText(Code));
    return;
  }
  Out.Put(" was killed by signal ");
  PutNumber(Out, static_cast<std::uint64_t>(Code));
  if (const std::string_view Text = SignalText(Code); !Text.empty()) {
    Out.Put(" (");
    Out.Put(Text);
    Out.Put(")");
  }
}

/// The editor the user named: the first editor variable set to more than
/// blanks, split into words; or none (Words empty) for the defaults.
struct ChosenEditor {
  CommandWords Words;
  // The name of the variable, not its value, for the complaint about a bad quote or length; null
  // when the defaults are used.
  const char* Variable = nullptr;
  SplitFault Fault = SplitFault::None;
};

// A variable that is unset or blank passes the choice on to the next one. One with any other fault
// ends the search and is returned with its fault, so the user hears of the mistake instead of
// getting a different editor.
ChosenEditor ChooseEditor() {
  ChosenEditor Chosen;
  for (const char* Variable : EditorVariables()) {
    const char* Value = EnvironmentValue(Variable);
    if (Value == nullptr) continue;
    const SplitFault Fault = SplitCommand(Value, BackslashQuotes, Chosen.Words);
    if (Fault == SplitFault::Blank) continue;
    Chosen.Variable = Variable;
    Chosen.Fault = Fault;
    return Chosen;
  }
  // Words is emptied here whatever the last SplitCommand left in it, since RunEditor takes any
  // word at all for an editor the user chose.
  Chosen.Words = CommandWords{};
  return Chosen;
}

/// Runs the chosen editor on File, or the first default editor there is;
/// Name is set to the editor that ran (or was tried last).
ProgramEnd RunEditor(const ChosenEditor& Chosen, const char* File, std::string_view& Name) {
  if (Chosen.Words.Size() != 0) {
    // The file's name is added to a copy because Chosen serves every round of the edit loop; added
    // to Chosen itself, the name would pile up with each round.
    CommandWords Words = Chosen.Words;
    // Taken from Chosen, which outlives this call, and not from the local Words, because the
    // caller still prints Name after the return.
    Name = Chosen.Words.View()[0];
    // Code 0 marks a command with no room left for the file's name: the system gave no reason, and
    // PutEditorEnd then prints none.
    if (!Words.Add(File)) return {ProgramEnd::Way::NotStarted, 0};
    return RunAndWait(Words.View());
  }
  ProgramEnd End;
  for (const char* Default : DefaultEditors()) {
    Name = Default;
    const std::array<const char*, 2> Words = {Default, File};
    End = RunAndWait(Words);
    // Only a program that does not exist leads on to the next default. An editor that ran and
    // failed, or that could not be started for another reason, is the answer, so no second editor
    // opens after the first.
    if (End.How != ProgramEnd::Way::NotStarted || !IsNoSuchProgram(End.Code)) return End;
  }
  return End;
}

/// Puts why the start of the editor was refused for Refused, a word of
/// Chosen's (which the copy's name follows) that the command interpreter
/// would read as more than text.
void PutRefusal(TextWriter& Out, const ChosenEditor& Chosen, const UnsafeArgument& Refused) {
  const bool Batch = Refused.By == UnsafeArgument::Reader::BatchFile;
  if (Refused.Word == 0) {
    // Only a batch file's own name is read by the command interpreter.
    Out.Put(" is a batch file whose full name its command interpreter would take for more than a name");
    return;
  }
  Out.Put(Batch ? " is a batch file, and its command interpreter would take "
                : " is the command interpreter, which would take ");
  if (Refused.Word >= Chosen.Words.Size()) {
    Out.Put("the copy's name for more than a name");
    return;
  }
  Out.Put("the word ");
  PutName(Out, Chosen.Words.View()[Refused.Word]);
  if (Chosen.Variable != nullptr) {
    Out.Put(" of ");
    Out.Put(Chosen.Variable);
  }
  Out.Put(" for more than text");
}

void PutNotStarted(TextWriter& Out, const ChosenEditor& Chosen, int Code) {
  if (const UnsafeArgument Refused = UnsafeArgumentOf(Code); Refused.By != UnsafeArgument::Reader::None) {
    PutRefusal(Out, Chosen, Refused);
    return;
  }
  Out.Put(" could not be started");
  if (Code != 0) {
    Out.Put(": ");
    PutSystemReason(Out, Code);
  }
}

/// Puts "the editor NAME ..." and how End says it ended, then "; nothing
/// saved".
void PutEditorEnd(TextWriter& Out, const ChosenEditor& Chosen, std::string_view Name, const ProgramEnd& End) {
  Out.Put("the editor ");
  PutName(Out, Name);
  switch (End.How) {
    case ProgramEnd::Way::NotStarted:
      PutNotStarted(Out, Chosen, End.Code);
      break;
    case ProgramEnd::Way::Exited:
      Out.Put(" exited with status ");
      PutNumber(Out, static_cast<std::uint64_t>(End.Code));
      break;
    case ProgramEnd::Way::Killed:
      PutKilled(Out, End.Code);
      break;
  }
  Out.Put("; nothing saved");
}

/// Puts where an edit that was not saved is kept.
void PutKept(TextWriter& Out, const PrivateCopy& Copy) {
  Out.Put(". The edit is kept in ");
  PutName(Out, Copy.Path());
}

/// Writes Bytes to the new copy, open in Writing, and closes it.
int FillCopy(SystemFile& Writing, std::string_view Bytes) {
  // After a failed write the file is left open in Writing, for the caller's object to deal with.
  // Otherwise the result of Close counts too, as some systems report a failed write only then.
  if (const int Error = WriteBytes(Writing.Get(), Bytes.data(), Bytes.size()); Error != 0) return Error;
  return Writing.Close();
}

/// The event file's name and the arguments of the tarquel run that
/// compiles it.
struct EventFileNames {
  // Path may point at this text, so it must stay unchanged for as long as Path is in use.
  ShortText Formed;  // the name tarquel forms, for the default and -ePREFIX
  const char* Path = nullptr;
  std::array<const char*, 1> Argument{};
  // 0 or 1. It stays 0 for the default file, which tarquel reads without an argument, and for a
  // FILE, whose argument RunEdit works out after the save.
  std::size_t Arguments = 0;
};

/// Names the file to edit by tarquel's own rule, whether or not it exists:
/// one that is not there yet is started empty.
void NameEventFile(const EditRequest& Request, EventFileNames& Names) {
  // A FILE is taken exactly as typed; upper-casing applies to a prefix alone.
  if (Request.File != nullptr) {
    Names.Path = Request.File;
    return;
  }
  if (Request.Prefix != nullptr) {
    Names.Argument[Names.Arguments++] = Request.Prefix;
    ShortText Prefix;
    (void)ReadPrefixArgument(Request.Prefix, Prefix);
    Names.Formed = EventFileName(Prefix);
  } else {
    Names.Formed = EventFileName(ShortText(DefaultFilePrefix));
  }
  Names.Path = Names.Formed.CStr();
}

/// Whether tarquel -ePREFIX reads the saved FILE, for a FILE named on the
/// command line: its name ends in .cfg and the name tarquel forms from what
/// comes before leads to the same file.
bool TarquelReads(const char* File, ShortText& Argument) {
  std::string_view Prefix;
  // The 2 is for the "-e" put before the prefix: a prefix of MaxLength - 2 bytes just fits, and
  // one byte more is refused here.
  if (!CompilePrefixOf(File, Prefix) || Prefix.size() + 2 > ShortText::MaxLength) return false;
  Argument = ShortText("-e") + Prefix;
  ShortText Upper;
  (void)ReadPrefixArgument(Argument.View(), Upper);
  const ShortText Formed = EventFileName(Upper);
  FileStamp Saved;
  FileStamp Read;
  if (StampOf(File, Saved) != 0 || StampOf(Formed.CStr(), Read) != 0) return false;
  // The files are compared, not their names. For night.cfg tarquel forms a name with NIGHT: where
  // case matters that file may be missing or be another one, and the answer is false; where case
  // is ignored both names lead to one file, and it is true.
  return Saved.Exists && Read.Exists && Saved.Identity == Read.Identity;
}

/// A run's outcome so far: Done once it has ended, with the exit status.
struct Ending {
  bool Done = false;
  int Status = 0;
};

Ending EndWith(int Status) { return {true, Status}; }

/// Complains of an editor setting that cannot be split into words.
Ending RefuseSetting(const ChosenEditor& Chosen, NativeHandle ErrorOutput) {
  return EndWith(Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
    Out.Put(Chosen.Variable);
    Out.Put(Chosen.Fault == SplitFault::OpenQuote ? " has a quote that is not closed" : " is too long");
    Out.Put("; nothing saved");
  }));
}

/// Runs the editor on the copy and reads the copy back into Edited, as
/// After. An edit that is too large, or cannot be read, is kept.
Ending RunAndRead(const ChosenEditor& Chosen, PrivateCopy& Copy, std::string_view& After, NativeHandle ErrorOutput) {
  std::string_view EditorName;
  const ProgramEnd End = RunEditor(Chosen, Copy.Path(), EditorName);
  if (End.How != ProgramEnd::Way::Exited || End.Code != 0) {
    return EndWith(Complain(Editor, ErrorOutput, ToolStatus::Trouble,
                            [&](TextWriter& Out) { PutEditorEnd(Out, Chosen, EditorName, End); }));
  }
  std::size_t Size = 0;
  if (const ReadTrouble Trouble = ReadWhole(nullptr, &Copy, Edited, Size); Trouble.Any()) {
    // What is too large, or cannot be read, may hold an edit.
    const bool Kept = UnsavedEditsAreKept && !Trouble.Directory && !Trouble.NotRegular;
    if (Kept) Copy.Keep();
    return EndWith(Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
      PutReadTrouble(Out, Copy.Path(), Trouble);
      Out.Put("; nothing saved");
      if (Kept) PutKept(Out, Copy);
    }));
  }
  After = std::string_view(Edited.data(), Size);
  return {};
}

/// Prints what the check found in the edit, or that nothing changed, to
/// Output, coloured as Colour says, and says in Next what follows. Ends
/// the run when nothing
/// changed or the report cannot be written (keeping the edit then).
Ending ReportEdit(const char* Name, PrivateCopy& Copy, std::string_view Before, std::string_view After,
                  NativeHandle Output, NativeHandle ErrorOutput, ColourChoice Colour, AfterEdit& Next) {
  BufferedOutput Report(Output);
  OutputText Out(Report);
  FindingPrinter Plain(Out, Name);
  FindingSink* const Coloured = ColourPrinter(Out, Name, Colour, Output);
  CheckSummary Summary;
  Next = JudgeEdit(true, Before, After, Coloured != nullptr ? *Coloured : static_cast<FindingSink&>(Plain), Summary);
  if (Next == AfterEdit::NoChange) {
    Out.Put("No changes made to ");
    PutVisible(Out, Name, Visibility::Controls);
    Out.Put(".\n");
    const int Error = Report.Flush();
    return EndWith(Error == 0 ? StatusOf(ToolStatus::Good) : CannotWrite(Editor, ErrorOutput, "the report", Error));
  }
  PutSummary(Out, Name, Summary);
  const int Error = Report.Flush();
  if (Error == 0) return {};
  if (!UnsavedEditsAreKept) return EndWith(CannotWrite(Editor, ErrorOutput, "the report", Error));
  Copy.Keep();
  return EndWith(Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Complaint) {
    Complaint.Put("cannot write the report: ");
    PutSystemReason(Complaint, Error);
    PutKept(Complaint, Copy);
  }));
}

/// Asks at a terminal whether to edit a rejected edit again, telling the
/// choices in Output after an unclear reply; ends the run when the answer
/// is to exit, or no one can answer. Only an x typed at the
/// question throws the edit away.
Ending AskAboutRejected(const char* Name, PrivateCopy& Copy, NativeHandle Output, NativeHandle ErrorOutput) {
  Reply Answered = Reply::Exit;
  bool Discarded = !UnsavedEditsAreKept;
  if (InputIsTerminal()) {
    do {
      std::array<char, 64> Line{};
      std::size_t Got = 0;
      bool Ended = false;
      if (Answered == Reply::Unclear && WriteLines(Output, ReplyChoices) != 0) Ended = true;
      if (!Ended && AskLine(Question, Line, Got, Ended) != 0) Ended = true;
      Answered = ReadReply({Line.data(), Got}, Ended);
      if (UnsavedEditsAreKept) Discarded = ReadReply({Line.data(), Got}, false) == Reply::Exit;
    } while (Answered == Reply::Unclear);
  }
  if (Answered != Reply::Exit) return {};
  if (!Discarded) Copy.Keep();
  return EndWith(Complain(Editor, ErrorOutput, ToolStatus::Found, [&](TextWriter& Complaint) {
    PutName(Complaint, Name);
    Complaint.Put(" not saved: tarquel would reject the edit");
    if (UnsavedEditsAreKept && !Discarded) PutKept(Complaint, Copy);
  }));
}

/// The edit loop: runs the editor on the copy until the copy is to be
/// saved (not Done), or ends the run. An edit that is not saved is kept,
/// and named, unless the editor failed or the user said to exit; a copy
/// that holds no edit is removed.
Ending EditUntilGood(const char* Name, PrivateCopy& Copy, std::string_view Before, std::string_view& After,
                     NativeHandle Output, NativeHandle ErrorOutput, ColourChoice Colour) {
  const ChosenEditor Chosen = ChooseEditor();
  if (Chosen.Fault != SplitFault::None) return RefuseSetting(Chosen, ErrorOutput);
  for (;;) {
    if (const Ending Ended = RunAndRead(Chosen, Copy, After, ErrorOutput); Ended.Done) return Ended;
    AfterEdit Next = AfterEdit::Save;
    if (const Ending Ended = ReportEdit(Name, Copy, Before, After, Output, ErrorOutput, Colour, Next); Ended.Done)
      return Ended;
    if (Next == AfterEdit::Save) return {};
    if (const Ending Ended = AskAboutRejected(Name, Copy, Output, ErrorOutput); Ended.Done) return Ended;
  }
}

/// Answers a command line that asks for no edit: the help, the version, or
/// a usage problem.
Ending AnswerRequest(const EditRequest& Request, NativeHandle Output, NativeHandle ErrorOutput,
                     std::string_view MoreHelp) {
  switch (Request.What) {
    case EditRequest::Ask::Help:
      return EndWith(Answer(Editor, Output, ErrorOutput, EditUsage(), "the help", MoreHelp));
    case EditRequest::Ask::Version:
      return EndWith(Answer(Editor, Output, ErrorOutput, VersionText, "the version"));
    case EditRequest::Ask::UnknownOption:
      return EndWith(UnknownOption(Editor, ErrorOutput, Request.Unknown));
    case EditRequest::Ask::TooManyFiles:
      return EndWith(UsageProblem(Editor, ErrorOutput, "expected one event file"));
    case EditRequest::Ask::Edit:
      break;
  }
  return {};
}

/// Locks the event file Path for editing, into Lock, and reads it, when it
/// exists, into Original, as Before; Opened is what stood at Path then.
Ending LockAndRead(const char* Path, SystemFile& Lock, FileStamp& Opened, std::string_view& Before,
                   NativeHandle ErrorOutput) {
  if (const int Error = LockForEditing(Path, Lock); Error != 0) {
    return EndWith(Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
      PutName(Out, Path);
      if (Error == LockTakenError()) {
        Out.Put(" is being edited already, by another tarquel-edit");
      } else {
        Out.Put(": cannot lock it: ");
        PutSystemReason(Out, Error);
      }
    }));
  }
  if (const int Error = StampOf(Path, Opened); Error != 0) {
    return EndWith(Complain(Editor, ErrorOutput, ToolStatus::Trouble,
                            [&](TextWriter& Out) { PutReadTrouble(Out, Path, {Error}); }));
  }
  std::size_t OriginalSize = 0;
  if (Opened.Exists) {
    if (const ReadTrouble Trouble = ReadWhole(Path, nullptr, Original, OriginalSize); Trouble.Any()) {
      return EndWith(Complain(Editor, ErrorOutput, ToolStatus::Trouble,
                              [&](TextWriter& Out) { PutReadTrouble(Out, Path, Trouble); }));
    }
  }
  Before = std::string_view(Original.data(), OriginalSize);
  return {};
}

/// Makes the private copy of Path holding Before, and tells it what a
/// signal that ends the run is to report.
Ending MakeCopy(const char* Path, PrivateCopy& Copy, std::string_view Before, NativeHandle ErrorOutput) {
  SystemFile Writing;
  int Made = Copy.Create(LastComponent(Path), Writing);
  if (Made == 0) Made = FillCopy(Writing, Before);
  if (Made != 0) {
    return EndWith(Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
      Out.Put("cannot make the private copy to edit: ");
      if (CopyFolderIsJudged && Made == UnsafeFolderError) {
        PutName(Out, Copy.Path());
        Out.Put(" is not a folder that only the user or root may change");
      } else {
        PutSystemReason(Out, Made);
      }
    }));
  }
  {
    // A complaint, written by the handler as it stands: its line ends as
    // the console's.
    FixedText<KeptReportRoom> Report;
    Report.Put(Editor.Name);
    Report.Put(": ");
    Report.Put(EndedByText);
    PutKept(Report, Copy);
    Report.Put(ConsoleLineEnd);
    Copy.KeepEditOnSignal(Before, Report.View());
  }
  return {};
}

/// Complains that Path changed while it was edited, keeping the edit.
Ending RefuseChanged(const char* Path, PrivateCopy& Copy, NativeHandle ErrorOutput) {
  Copy.Keep();
  return EndWith(Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
    PutName(Out, Path);
    Out.Put(ChangedWhileEdited);
    PutName(Out, Copy.Path());
  }));
}

/// Whether the name Path leads elsewhere than to the file Opened, unchanged,
/// with the bytes Before.
bool ChangedSince(const char* Path, const FileStamp& Opened, std::string_view Before) {
  FileStamp Now;
  if (StampOf(Path, Now) != 0 || !(Now == Opened)) return true;
  if (!Now.Exists) return false;
  std::size_t CurrentSize = 0;
  return ReadWhole(Path, nullptr, Current, CurrentSize).Any() ||
         std::string_view(Current.data(), CurrentSize) != Before;
}

/// Saves After over Path, never over someone else's change since the copy
/// was made; removes the copy once the edit stands, and keeps it otherwise.
Ending SaveEdit(const char* Path, PrivateCopy& Copy, const FileStamp& Opened, std::string_view Before,
                std::string_view After, NativeHandle ErrorOutput) {
  if (ChangedSince(Path, Opened, Before)) return RefuseChanged(Path, Copy, ErrorOutput);
  const auto* Bytes = reinterpret_cast<const std::uint8_t*>(After.data());  // NOLINT: bytes as bytes
  // The same again up to the moment the edit lands (see ReplaceExpectation).
  const auto* Read = reinterpret_cast<const std::uint8_t*>(Before.data());  // NOLINT: bytes as bytes
  ReplaceExpectation Expected{Opened, {Read, Before.size()}, {}};
  const ReplaceOutcome Saved = ReplaceFileSafely(Path, {Bytes, After.size()}, Expected);
  if (Saved.Changed) return RefuseChanged(Path, Copy, ErrorOutput);
  if (!Saved.Replaced) {
    Copy.Keep();
    return EndWith(Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
      Out.Put("cannot save ");
      PutName(Out, Path);
      Out.Put(" (");
      PutReplaceStep(Out, Saved.Step, EventFileWords);
      Out.Put("): ");
      PutSystemReason(Out, Saved.Error);
      PutKept(Out, Copy);
    }));
  }
  Copy.Remove();
  if (Saved.Error == 0) return {};
  return EndWith(Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
    PutName(Out, Path);
    Out.Put(" saved, but ");
    PutReplaceStep(Out, Saved.Step, EventFileWords);
    Out.Put(" failed: ");
    PutSystemReason(Out, Saved.Error);
  }));
}

/// Compiles the saved event file with tarquel, as Names says, unless -n.
int CompileSaved(const EditRequest& Request, const EventFileNames& Names, NativeHandle Output,
                 NativeHandle ErrorOutput) {
  if (Request.NoCompile) return StatusOf(ToolStatus::Good);
  if (Request.File != nullptr) {
    ShortText Argument;
    if (!TarquelReads(Request.File, Argument)) {
      return Complain(Editor, ErrorOutput, ToolStatus::Good, [&](TextWriter& Out) {
        PutName(Out, Names.Path);
        Out.Put(" saved, not compiled: tarquel -ePREFIX reads no file of that name");
      });
    }
    const std::array<const char*, 1> Compile = {Argument.CStr()};
    return RunTarquel(Compile, Output, ErrorOutput);
  }
  return RunTarquel(std::span(Names.Argument.data(), Names.Arguments), Output, ErrorOutput);
}

}  // namespace

int RunEdit(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput,
            std::string_view MoreHelp) {
  const EditRequest Request = ReadEditArguments(Arguments);
  if (const Ending Answered = AnswerRequest(Request, Output, ErrorOutput, MoreHelp); Answered.Done) {
    return Answered.Status;
  }
  EventFileNames Names;
  NameEventFile(Request, Names);
  const char* Path = Names.Path;
  SystemFile Lock;
  FileStamp Opened;
  std::string_view Before;
  if (const Ending Ended = LockAndRead(Path, Lock, Opened, Before, ErrorOutput); Ended.Done) return Ended.Status;
  PrivateCopy Copy;
  if (const Ending Ended = MakeCopy(Path, Copy, Before, ErrorOutput); Ended.Done) return Ended.Status;
  std::string_view After;
  if (const Ending Ended = EditUntilGood(Path, Copy, Before, After, Output, ErrorOutput, Request.Colour); Ended.Done) {
    return Ended.Status;
  }
  if (const Ending Ended = SaveEdit(Path, Copy, Opened, Before, After, ErrorOutput); Ended.Done) return Ended.Status;
  return CompileSaved(Request, Names, Output, ErrorOutput);
}
