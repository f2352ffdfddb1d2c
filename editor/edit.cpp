// SPDX-License-Identifier: MIT
#include "editor/edit.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "app/run.h"
#include "checker/check.h"
#include "editor/edit_colour.h"
#include "editor/edit_core.h"
#include "schedule/file_names.h"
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

using OutputText = WriterOnto<BufferedOutput>;

// The event file as it was when the copy was made, the copy as the editor
// left it, and the event file again before the save.
std::array<char, EditLimit + 1> Original;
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

/// The step of saving the event file that failed, for the complaint.
std::string_view SaveStepText(ReplaceStep Step) {
  switch (Step) {
    case ReplaceStep::Checking:
    case ReplaceStep::Refusing:
      return "following its name";
    case ReplaceStep::CreatingTemporary:
      return "creating the temporary file beside it";
    case ReplaceStep::Owner:
      return "keeping its owner";
    case ReplaceStep::Permissions:
      return "keeping its permissions";
    case ReplaceStep::AccessList:
      return "keeping its access list";
    case ReplaceStep::Attributes:
      return "keeping its attributes";
    case ReplaceStep::Writing:
      return "writing";
    case ReplaceStep::Syncing:
      return "syncing";
    case ReplaceStep::Closing:
      return "closing";
    case ReplaceStep::Renaming:
      return "renaming the temporary file over it";
    case ReplaceStep::SyncingDirectory:
      return "syncing its directory";
  }
  return "replacing it";
}

/// The editor the user named: the first editor variable set to more than
/// blanks, split into words; or none (Words empty) for the defaults.
struct ChosenEditor {
  CommandWords Words;
  const char* Variable = nullptr;
  SplitFault Fault = SplitFault::None;
};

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
  Chosen.Words = CommandWords{};
  return Chosen;
}

/// Runs the chosen editor on File, or the first default editor there is;
/// Name is set to the editor that ran (or was tried last).
ProgramEnd RunEditor(const ChosenEditor& Chosen, const char* File, std::string_view& Name) {
  if (Chosen.Words.Size() != 0) {
    CommandWords Words = Chosen.Words;
    Name = Chosen.Words.View()[0];
    if (!Words.Add(File)) return {ProgramEnd::Way::NotStarted, 0};
    return RunAndWait(Words.View());
  }
  ProgramEnd End;
  for (const char* Default : DefaultEditors()) {
    Name = Default;
    const std::array<const char*, 2> Words = {Default, File};
    End = RunAndWait(Words);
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

void PutEditorEnd(TextWriter& Out, const ChosenEditor& Chosen, std::string_view Name, const ProgramEnd& End) {
  Out.Put("the editor ");
  PutName(Out, Name);
  switch (End.How) {
    case ProgramEnd::Way::NotStarted:
      if (const UnsafeArgument Refused = UnsafeArgumentOf(End.Code); Refused.By != UnsafeArgument::Reader::None) {
        PutRefusal(Out, Chosen, Refused);
        break;
      }
      Out.Put(" could not be started");
      if (End.Code != 0) {
        Out.Put(": ");
        PutSystemReason(Out, End.Code);
      }
      break;
    case ProgramEnd::Way::Exited:
      Out.Put(" exited with status ");
      PutNumber(Out, static_cast<std::uint64_t>(End.Code));
      break;
    case ProgramEnd::Way::Killed: {
      if (!SignalsAreNumbered) {
        Out.Put(" was ended by ");
        Out.Put(SignalText(End.Code));
        break;
      }
      Out.Put(" was killed by signal ");
      PutNumber(Out, static_cast<std::uint64_t>(End.Code));
      if (const std::string_view Text = SignalText(End.Code); !Text.empty()) {
        Out.Put(" (");
        Out.Put(Text);
        Out.Put(")");
      }
      break;
    }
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
  if (const int Error = WriteBytes(Writing.Get(), Bytes.data(), Bytes.size()); Error != 0) return Error;
  return Writing.Close();
}

/// The event file's name and the arguments of the tarquel run that
/// compiles it.
struct EventFileNames {
  ShortText Formed;  // the name tarquel forms, for the default and -ePREFIX
  const char* Path = nullptr;
  std::array<const char*, 1> Argument{};
  std::size_t Arguments = 0;
};

/// Names the file to edit by tarquel's own rule, whether or not it exists:
/// one that is not there yet is started empty.
void NameEventFile(const EditRequest& Request, EventFileNames& Names) {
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
  if (!CompilePrefixOf(File, Prefix) || Prefix.size() + 2 > ShortText::MaxLength) return false;
  Argument = ShortText("-e") + Prefix;
  ShortText Upper;
  (void)ReadPrefixArgument(Argument.View(), Upper);
  const ShortText Formed = EventFileName(Upper);
  FileStamp Saved;
  FileStamp Read;
  if (StampOf(File, Saved) != 0 || StampOf(Formed.CStr(), Read) != 0) return false;
  return Saved.Exists && Read.Exists && Saved.Identity == Read.Identity;
}

/// The edit loop: runs the editor on the copy until the copy is to be
/// saved (true), or returns false with Status set. An edit that is not
/// saved is kept, and named, unless the editor failed or the user said to
/// exit; a copy that holds no edit is removed.
bool EditUntilGood(const char* Name, PrivateCopy& Copy, std::string_view Before, std::string_view& After,
                   NativeHandle Output, NativeHandle ErrorOutput, int& Status, ColourChoice Colour) {
  const ChosenEditor Chosen = ChooseEditor();
  if (Chosen.Fault != SplitFault::None) {
    Status = Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
      Out.Put(Chosen.Variable);
      Out.Put(Chosen.Fault == SplitFault::OpenQuote ? " has a quote that is not closed" : " is too long");
      Out.Put("; nothing saved");
    });
    return false;
  }
  for (;;) {
    std::string_view EditorName;
    const ProgramEnd End = RunEditor(Chosen, Copy.Path(), EditorName);
    const bool Succeeded = End.How == ProgramEnd::Way::Exited && End.Code == 0;
    if (!Succeeded) {
      Status = Complain(Editor, ErrorOutput, ToolStatus::Trouble,
                        [&](TextWriter& Out) { PutEditorEnd(Out, Chosen, EditorName, End); });
      return false;
    }
    std::size_t Size = 0;
    if (const ReadTrouble Trouble = ReadWhole(nullptr, &Copy, Edited, Size); Trouble.Any()) {
      // What is too large, or cannot be read, may hold an edit.
      const bool Kept = !Trouble.Directory && !Trouble.NotRegular;
      if (UnsavedEditsAreKept && Kept) Copy.Keep();
      Status = Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
        PutReadTrouble(Out, Copy.Path(), Trouble);
        Out.Put("; nothing saved");
        if (UnsavedEditsAreKept && Kept) PutKept(Out, Copy);
      });
      return false;
    }
    After = std::string_view(Edited.data(), Size);
    BufferedOutput Report(Output);
    OutputText Out(Report);
    FindingPrinter Plain(Out, Name);
    FindingSink* const Coloured = ColourPrinter(Out, Name, Colour, Output);
    CheckSummary Summary;
    const AfterEdit Next = JudgeEdit(Succeeded, Before, After,
                                     Coloured != nullptr ? *Coloured : static_cast<FindingSink&>(Plain), Summary);
    if (Next == AfterEdit::NoChange) {
      Out.Put("No changes made to ");
      PutVisible(Out, Name, Visibility::Controls);
      Out.Put(".\n");
      const int Error = Report.Flush();
      Status = Error == 0 ? StatusOf(ToolStatus::Good) : CannotWrite(Editor, ErrorOutput, "the report", Error);
      return false;
    }
    PutSummary(Out, Name, Summary);
    if (const int Error = Report.Flush(); Error != 0) {
      if (!UnsavedEditsAreKept) {
        Status = CannotWrite(Editor, ErrorOutput, "the report", Error);
        return false;
      }
      Copy.Keep();
      Status = Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Complaint) {
        Complaint.Put("cannot write the report: ");
        PutSystemReason(Complaint, Error);
        PutKept(Complaint, Copy);
      });
      return false;
    }
    if (Next == AfterEdit::Save) return true;
    Reply Answered = Reply::Exit;
    // Only an x typed at the question throws the edit away.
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
    if (Answered == Reply::Exit) {
      if (!Discarded) Copy.Keep();
      Status = Complain(Editor, ErrorOutput, ToolStatus::Found, [&](TextWriter& Complaint) {
        PutName(Complaint, Name);
        Complaint.Put(" not saved: tarquel would reject the edit");
        if (UnsavedEditsAreKept && !Discarded) PutKept(Complaint, Copy);
      });
      return false;
    }
  }
}

}  // namespace

int RunEdit(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput,
            std::string_view MoreHelp) {
  const EditRequest Request = ReadEditArguments(Arguments);
  switch (Request.What) {
    case EditRequest::Ask::Help:
      return Answer(Editor, Output, ErrorOutput, EditUsage(), "the help", MoreHelp);
    case EditRequest::Ask::Version:
      return Answer(Editor, Output, ErrorOutput, VersionText, "the version");
    case EditRequest::Ask::UnknownOption:
      return UnknownOption(Editor, ErrorOutput, Request.Unknown);
    case EditRequest::Ask::TooManyFiles:
      return UsageProblem(Editor, ErrorOutput, "expected one event file");
    case EditRequest::Ask::Edit:
      break;
  }
  EventFileNames Names;
  NameEventFile(Request, Names);
  const char* Path = Names.Path;

  SystemFile Lock;
  if (const int Error = LockForEditing(Path, Lock); Error != 0) {
    return Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
      PutName(Out, Path);
      if (Error == LockTakenError()) {
        Out.Put(" is being edited already, by another tarquel-edit");
      } else {
        Out.Put(": cannot lock it: ");
        PutSystemReason(Out, Error);
      }
    });
  }
  FileStamp Opened;
  if (const int Error = StampOf(Path, Opened); Error != 0) {
    return Complain(Editor, ErrorOutput, ToolStatus::Trouble,
                    [&](TextWriter& Out) { PutReadTrouble(Out, Path, {Error}); });
  }
  std::size_t OriginalSize = 0;
  if (Opened.Exists) {
    if (const ReadTrouble Trouble = ReadWhole(Path, nullptr, Original, OriginalSize); Trouble.Any()) {
      return Complain(Editor, ErrorOutput, ToolStatus::Trouble,
                      [&](TextWriter& Out) { PutReadTrouble(Out, Path, Trouble); });
    }
  }
  const std::string_view Before(Original.data(), OriginalSize);

  PrivateCopy Copy;
  SystemFile Writing;
  int Made = Copy.Create(LastComponent(Path), Writing);
  if (Made == 0) Made = FillCopy(Writing, Before);
  if (Made != 0) {
    return Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
      Out.Put("cannot make the private copy to edit: ");
      if (CopyFolderIsJudged && Made == UnsafeFolderError) {
        PutName(Out, Copy.Path());
        Out.Put(" is not a folder that only the user or root may change");
      } else {
        PutSystemReason(Out, Made);
      }
    });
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
  std::string_view After;
  int Status = 0;
  if (!EditUntilGood(Path, Copy, Before, After, Output, ErrorOutput, Status, Request.Colour)) return Status;

  // Someone else's change since the copy was made is never written over:
  // the name must lead to the same file, unchanged, with the same bytes.
  FileStamp Now;
  bool Changed = StampOf(Path, Now) != 0 || !(Now == Opened);
  if (!Changed && Now.Exists) {
    std::size_t CurrentSize = 0;
    Changed =
        ReadWhole(Path, nullptr, Current, CurrentSize).Any() || std::string_view(Current.data(), CurrentSize) != Before;
  }
  if (Changed) {
    Copy.Keep();
    return Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
      PutName(Out, Path);
      Out.Put(ChangedWhileEdited);
      PutName(Out, Copy.Path());
    });
  }
  const auto* Bytes = reinterpret_cast<const std::uint8_t*>(After.data());  // NOLINT: bytes as bytes
  // The same again up to the moment the edit lands (see ReplaceExpectation).
  const auto* Read = reinterpret_cast<const std::uint8_t*>(Before.data());  // NOLINT: bytes as bytes
  ReplaceExpectation Expected{Opened, {Read, Before.size()}, {}};
  const ReplaceOutcome Saved = ReplaceFileSafely(Path, {Bytes, After.size()}, Expected);
  if (Saved.Changed) {
    Copy.Keep();
    return Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
      PutName(Out, Path);
      Out.Put(ChangedWhileEdited);
      PutName(Out, Copy.Path());
    });
  }
  if (!Saved.Replaced) {
    Copy.Keep();
    return Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
      Out.Put("cannot save ");
      PutName(Out, Path);
      Out.Put(" (");
      Out.Put(SaveStepText(Saved.Step));
      Out.Put("): ");
      PutSystemReason(Out, Saved.Error);
      Out.Put(". The edit is kept in ");
      PutName(Out, Copy.Path());
    });
  }
  Copy.Remove();
  if (Saved.Error != 0) {
    return Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
      PutName(Out, Path);
      Out.Put(" saved, but ");
      Out.Put(SaveStepText(Saved.Step));
      Out.Put(" failed: ");
      PutSystemReason(Out, Saved.Error);
    });
  }
  if (Request.NoCompile) return StatusOf(ToolStatus::Good);
  if (Request.File != nullptr) {
    ShortText Argument;
    if (!TarquelReads(Request.File, Argument)) {
      return Complain(Editor, ErrorOutput, ToolStatus::Good, [&](TextWriter& Out) {
        PutName(Out, Path);
        Out.Put(" saved, not compiled: tarquel -ePREFIX reads no file of that name");
      });
    }
    const std::array<const char*, 1> Compile = {Argument.CStr()};
    return RunTarquel(Compile, Output, ErrorOutput);
  }
  return RunTarquel(std::span(Names.Argument.data(), Names.Arguments), Output, ErrorOutput);
}
