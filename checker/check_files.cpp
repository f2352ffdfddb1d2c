// SPDX-License-Identifier: MIT
#include "checker/check_files.h"

#include <algorithm>
#include <array>

#include "checker/check.h"
#include "checker/fix.h"
#include "system/output.h"
#include "system/replace.h"
#include "text/tool_options.h"
#include "text/words.h"

namespace {

constexpr std::string_view ProgramName = "tarquel-check";
constexpr std::string_view VersionText = "tarquel-check " TARQUEL_VERSION "\n";
constexpr std::string_view UsageText =
    "Usage: tarquel-check [--fix|--diff] [-ePREFIX]... [FILE]...\n"
    "Reads each Tarquel event file FILE (such as qarl.cfg) as tarquel does and\n"
    "reports every fault and trap in it at once, one per line, as\n"
    "FILE:LINE:COLUMN: error|warning|note: TEXT, then a count for each file.\n"
    "-ePREFIX checks the file that tarquel -ePREFIX compiles (PREFIX upper-cased,\n"
    "then .cfg); with no FILE and no -e, qarl.cfg, as tarquel with no argument.\n"
    "Exits with 0 when tarquel would compile every FILE, 1 when it would reject\n"
    "one, and 2 when a FILE cannot be read. Without --fix the files are only read.\n"
    "\n"
    "      --fix      rewrite each FILE with every fix that has one meaning, tell\n"
    "                 each, then check the fixed file\n"
    "      --diff     as --fix, but print the fixes as a unified diff and write nothing\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

using OutputText = WriterOnto<BufferedOutput>;

/// Prints each finding of the file Name as it comes.
class Printer final : public FindingSink {
 public:
  Printer(TextWriter& Into, std::string_view Name) : Out(&Into), FileName(Name) {}
  void Take(const Finding& Found) override { PutFinding(*Out, FileName, Found); }

 private:
  TextWriter* Out;
  std::string_view FileName;
};

/// Writes "tarquel-check: ", the problem Write puts, and a line end.
template <typename Writer>
void Complain(NativeHandle ErrorOutput, Writer Write) {
  BufferedOutput Errors(ErrorOutput);
  Complain(Errors, ProgramName, Write);
}

void PutSystemReason(TextWriter& Out, int Error) {
  std::array<char, 256> Room{};
  Out.Put(ErrorReason(Error, Room));
}

/// "cannot VERB 'PATH': REASON".
void PutCannot(TextWriter& Out, std::string_view Verb, std::string_view Path, int Error) {
  Out.Put("cannot ");
  Out.Put(Verb);
  Out.Put(" ");
  PutQuoted(Out, Path, Visibility::Ascii);
  Out.Put(": ");
  PutSystemReason(Out, Error);
}

std::array<char, ReadBlockSize> Block;

/// Checks the file Path, printing its findings and its summary to Report.
/// Returns the file's status: Good, Found (tarquel would reject it) or
/// Trouble (it cannot be read; the reason has gone to ErrorOutput).
ToolStatus CheckFile(const char* Path, BufferedOutput& Report, NativeHandle ErrorOutput) {
  SystemFile File;
  FileStatus Status;
  if (const int Error = OpenForReading(Path, File, &Status); Error != 0) {
    Complain(ErrorOutput, [&](TextWriter& Out) {
      if (Error == DirectoryError()) {
        PutQuoted(Out, Path, Visibility::Ascii);
        Out.Put(" is a directory, not an event file");
      } else {
        PutCannot(Out, "open", Path, Error);
      }
    });
    return ToolStatus::Trouble;
  }
  OutputText Out(Report);
  Printer Print(Out, Path);
  EventFileCheck Check(Print);
  // A regular file is read to its end, so that the bytes after a Ctrl-Z can
  // be counted; a pipe or a terminal may never end, and is read no further.
  const bool ToTheEnd = Status.Kind == FileKind::Regular;
  const int ReadError = ReadBlocks(File.Get(), Block, [&](std::string_view Bytes) {
    Check.Feed(Bytes);
    return ToTheEnd || !Check.Ended();
  });
  if (ReadError != 0) {
    Complain(ErrorOutput, [&](TextWriter& Complaint) { PutCannot(Complaint, "read", Path, ReadError); });
    return ToolStatus::Trouble;
  }
  if (const int Error = File.Close(); Error != 0) {
    Complain(ErrorOutput, [&](TextWriter& Complaint) { PutCannot(Complaint, "close", Path, Error); });
    return ToolStatus::Trouble;
  }
  const CheckSummary Summary = Check.Finish();
  PutSummary(Out, Path, Summary);
  return Summary.Errors != 0 ? ToolStatus::Found : ToolStatus::Good;
}

/// What tarquel-check does with each file.
enum class Mode : unsigned char { Check, Fix, Diff };

/// The most bytes --fix and --diff take: the file and its fixed form share
/// the read block.
constexpr std::size_t FixRoom = ReadBlockSize / 2 - 1;

/// Collects what is put into a room of its own, and notes when it is full.
class RoomWriter final : public TextWriter {
 public:
  explicit RoomWriter(std::span<char> Into) : Room(Into) {}
  void Put(std::string_view Text) override {
    Full = Full || Text.size() > Room.size() - Used;
    if (!Full) Used += Text.copy(Room.data() + Used, Text.size());
  }
  [[nodiscard]] std::string_view View() const { return {Room.data(), Used}; }
  bool Full = false;

 private:
  std::span<char> Room;
  std::size_t Used = 0;
};

/// The lines of a text, each with its line feed, as a diff cuts them.
struct DiffLines {
  std::string_view Text;
  std::size_t At = 0;
  std::string_view Next() {
    const std::size_t End = std::min(Text.find('\n', At), Text.size() - 1) + 1;
    const std::string_view Line = Text.substr(At, End - At);
    At = End;
    return Line;
  }
};

std::size_t CountDiffLines(std::string_view Text) {
  std::size_t Count = 0;
  for (DiffLines Lines{Text}; Lines.At < Text.size(); Lines.Next()) ++Count;
  return Count;
}

void PutDiffLine(TextWriter& Out, char Mark, std::string_view Line) {
  Out.Put({&Mark, 1});
  Out.Put(Line);
  if (!Line.ends_with('\n')) Out.Put("\n\\ No newline at end of file\n");
}

/// Puts "@@ -FROM,COUNT +FROM,COUNT @@" and a line end.
void PutHunkHead(TextWriter& Out, std::size_t OldFrom, std::size_t OldCount, std::size_t NewFrom,
                 std::size_t NewCount) {
  Out.Put("@@ -");
  PutNumber(Out, OldCount == 0 ? OldFrom - 1 : OldFrom);
  Out.Put(",");
  PutNumber(Out, OldCount);
  Out.Put(" +");
  PutNumber(Out, NewCount == 0 ? NewFrom - 1 : NewFrom);
  Out.Put(",");
  PutNumber(Out, NewCount);
  Out.Put(" @@\n");
}

/// Puts the unified diff from Old to New, both named Path, with three
/// lines of context. The fixer keeps the lines; where their number changes
/// (UTF-16 made 8-bit), the whole file is one hunk.
void PutDiff(TextWriter& Out, std::string_view Path, std::string_view Old, std::string_view New) {
  if (Old == New) return;
  for (const std::string_view Head : {"--- ", "+++ "}) {
    Out.Put(Head);
    Out.Put(Path);
    Out.Put("\n");
  }
  const std::size_t Count = CountDiffLines(Old);
  if (Count != CountDiffLines(New)) {
    PutHunkHead(Out, 1, Count, 1, CountDiffLines(New));
    for (DiffLines Lines{Old}; Lines.At < Old.size();) PutDiffLine(Out, '-', Lines.Next());
    for (DiffLines Lines{New}; Lines.At < New.size();) PutDiffLine(Out, '+', Lines.Next());
    return;
  }
  constexpr std::size_t Context = 3;
  DiffLines OldLines{Old};
  DiffLines NewLines{New};
  for (std::size_t Line = 0; Line < Count;) {
    // The next changed line, and the one after the hunk that holds it.
    std::size_t Changed = Line;
    DiffLines A = OldLines;
    DiffLines B = NewLines;
    while (Changed < Count && A.Next() == B.Next()) ++Changed;
    if (Changed == Count) return;
    const std::size_t First = Changed > Line + Context ? Changed - Context : Line;
    while (Line < First) {
      (void)OldLines.Next();
      (void)NewLines.Next();
      ++Line;
    }
    std::size_t Last = Changed;
    A = OldLines;
    B = NewLines;
    for (std::size_t I = First; I < Count && I <= Last + 2 * Context; ++I) {
      if (A.Next() != B.Next()) Last = I;
    }
    const std::size_t End = std::min(Last + Context + 1, Count);
    PutHunkHead(Out, First + 1, End - First, First + 1, End - First);
    for (; Line < End; ++Line) {
      const std::string_view Was = OldLines.Next();
      const std::string_view Is = NewLines.Next();
      if (Was == Is) {
        PutDiffLine(Out, ' ', Was);
      } else {
        PutDiffLine(Out, '-', Was);
        PutDiffLine(Out, '+', Is);
      }
    }
  }
}

/// Fixes the file Path (see FixEventFile), printing each change and then
/// the findings of the fixed bytes to Report, and with Diff the changes as
/// a unified diff. Without Diff a file that changes is replaced as the
/// schedule is; one that would not change is not written. Returns the fixed
/// file's status, or Trouble.
ToolStatus FixFile(const char* Path, BufferedOutput& Report, NativeHandle ErrorOutput, bool Diff) {
  SystemFile File;
  if (const int Error = OpenForReading(Path, File); Error != 0) {
    Complain(ErrorOutput, [&](TextWriter& Out) { PutCannot(Out, "open", Path, Error); });
    return ToolStatus::Trouble;
  }
  std::size_t Used = 0;
  for (std::size_t Got = 1; Got != 0 && Used <= FixRoom;) {
    if (const int Error = ReadBytes(File.Get(), std::span<char>(Block).subspan(Used, FixRoom + 1 - Used), Got);
        Error != 0) {
      Complain(ErrorOutput, [&](TextWriter& Out) { PutCannot(Out, "read", Path, Error); });
      return ToolStatus::Trouble;
    }
    Used += Got;
  }
  if (const int Error = File.Close(); Error != 0) {
    Complain(ErrorOutput, [&](TextWriter& Out) { PutCannot(Out, "close", Path, Error); });
    return ToolStatus::Trouble;
  }
  const std::string_view Old(Block.data(), Used);
  RoomWriter Fixed(std::span<char>(Block).subspan(FixRoom + 1));
  OutputText Out(Report);
  Printer Print(Out, Path);
  if (Used <= FixRoom) (void)FixEventFile(Old, Fixed, Print);
  if (Used > FixRoom || Fixed.Full) {
    Complain(ErrorOutput, [&](TextWriter& Complaint) {
      PutQuoted(Complaint, Path, Visibility::Ascii);
      Complaint.Put(" is too large to fix: more than ");
      PutNumber(Complaint, FixRoom);
      Complaint.Put(" bytes, or as many once fixed");
    });
    return ToolStatus::Trouble;
  }
  const std::string_view New = Fixed.View();
  if (Diff) {
    PutDiff(Out, Path, Old, New);
  } else if (New != Old) {
    const std::span<const std::uint8_t> Bytes(reinterpret_cast<const std::uint8_t*>(New.data()), New.size());
    if (const ReplaceOutcome Outcome = ReplaceFileSafely(Path, Bytes, nullptr); Outcome.Error != 0) {
      Complain(ErrorOutput, [&](TextWriter& Complaint) {
        PutCannot(Complaint, Outcome.Replaced ? "sync the folder of" : "replace", Path, Outcome.Error);
      });
      return ToolStatus::Trouble;
    }
  }
  EventFileCheck Check(Print);
  Check.Feed(New);
  const CheckSummary Summary = Check.Finish();
  PutSummary(Out, Path, Summary);
  return Summary.Errors != 0 ? ToolStatus::Found : ToolStatus::Good;
}

/// Writes the help or the version; 0, or 2 when it cannot be written.
int Answer(NativeHandle Output, std::string_view Text) {
  BufferedOutput Out(Output);
  Out.Put(Text);
  return Out.Flush() == 0 ? StatusOf(ToolStatus::Good) : StatusOf(ToolStatus::Trouble);
}

/// The event file "tarquel ARGUMENT" reads when Argument is -e or -E and a
/// prefix: the whole argument upper-cased, without its first two bytes,
/// then ".cfg". An empty text for any other argument.
ShortText PrefixFile(std::string_view Argument, bool OptionsEnded) {
  if (OptionsEnded || Argument.size() < 2 || Argument[0] != '-' || (Argument[1] != 'e' && Argument[1] != 'E'))
    return {};
  ShortText Copy = Argument;
  for (std::size_t I = 0; I < Copy.Length(); ++I) UpCaseChar(Copy[I]);
  return ShortText(Copy.View().substr(2)) + ".cfg";
}

}  // namespace

int RunCheck(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput) {
  bool OptionsEnded = false;
  std::size_t Files = 0;
  Mode Doing = Mode::Check;
  for (const char* Argument : Arguments) {
    const std::string_view Option = OptionsEnded ? "" : Argument;
    if (Option == "--fix" || Option == "--diff") {
      const Mode Asked = Option == "--fix" ? Mode::Fix : Mode::Diff;
      if (Doing != Mode::Check && Doing != Asked) {
        BufferedOutput Errors(ErrorOutput);
        OutputText Out(Errors);
        PutUsageProblem(Out, ProgramName, "--fix and --diff do not go together");
        (void)Errors.Flush();
        return StatusOf(ToolStatus::Trouble);
      }
      Doing = Asked;
      continue;
    }
    if (!PrefixFile(Argument, OptionsEnded).Empty()) {
      ++Files;
      continue;
    }
    switch (KindOfArgument(Argument, OptionsEnded)) {
      case ArgumentKind::Help:
        return Answer(Output, UsageText);
      case ArgumentKind::Version:
        return Answer(Output, VersionText);
      case ArgumentKind::Unknown: {
        BufferedOutput Errors(ErrorOutput);
        OutputText Out(Errors);
        PutUnknownOption(Out, ProgramName, Argument, Visibility::Ascii);
        (void)Errors.Flush();
        return StatusOf(ToolStatus::Trouble);
      }
      case ArgumentKind::Operand:
        ++Files;
        break;
      case ArgumentKind::EndOfOptions:
        break;
    }
  }
  ToolStatus Worst = ToolStatus::Good;
  BufferedOutput Report(Output);
  OptionsEnded = false;
  // With no file named, the one tarquel reads with no argument.
  const std::array<const char*, 1> Default = {"qarl.cfg"};
  for (const char* Argument : Files == 0 ? std::span<const char* const>(Default) : Arguments) {
    const ShortText Prefixed = PrefixFile(Argument, OptionsEnded);
    if (Prefixed.Empty() && KindOfArgument(Argument, OptionsEnded) != ArgumentKind::Operand) continue;
    const char* Path = Prefixed.Empty() ? Argument : Prefixed.CStr();
    const ToolStatus Status = Doing == Mode::Check ? CheckFile(Path, Report, ErrorOutput)
                                                   : FixFile(Path, Report, ErrorOutput, Doing == Mode::Diff);
    if (const int Error = Report.Flush(); Error != 0) {
      Complain(ErrorOutput, [&](TextWriter& Out) {
        Out.Put("cannot write the report: ");
        PutSystemReason(Out, Error);
      });
      return StatusOf(ToolStatus::Trouble);
    }
    // A file that cannot be read weighs more than one tarquel would reject.
    if (Status == ToolStatus::Trouble || (Status == ToolStatus::Found && Worst == ToolStatus::Good)) Worst = Status;
  }
  return StatusOf(Worst);
}
