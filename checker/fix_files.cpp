// SPDX-License-Identifier: MIT
#include "checker/fix_files.h"

#include <algorithm>
#include <array>

#include "checker/check.h"
#include "checker/fix.h"
#include "system/edit_lock.h"
#include "system/replace.h"

namespace {

/// Takes findings and keeps none.
class NoFindings final : public FindingSink {
 public:
  void Take(const Finding& /*Found*/) override {}
};

/// Takes text and keeps none.
class NoText final : public TextWriter {
 public:
  void Put(std::string_view /*Text*/) override {}
};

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

/// Writes what is put to a handle as it stands, with no change of its line
/// ends, in pieces; the first failed write is kept, and ends the writing.
class RawOutput final : public TextWriter {
 public:
  explicit RawOutput(NativeHandle Into) : Target(Into) {}
  void Put(std::string_view Text) override {
    while (!Text.empty() && Error == 0) {
      const std::size_t Taken = Text.copy(Room.data() + Used, Room.size() - Used);
      Used += Taken;
      Text.remove_prefix(Taken);
      if (Used == Room.size()) (void)Flush();
    }
  }
  /// Writes what is held; returns 0 or the error of the first failed write.
  [[nodiscard]] int Flush() {
    if (Error == 0 && Used != 0) Error = WriteBytes(Target, Room.data(), Used);
    Used = 0;
    return Error;
  }

 private:
  NativeHandle Target;
  std::array<char, 512> Room{};
  std::size_t Used = 0;
  int Error = 0;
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

/// Puts Mark and Line as it stands, its own line end included, as patch
/// reads it; a line with no line end is followed by patch's word for that.
void PutDiffLine(TextWriter& Out, char Mark, std::string_view Line) {
  Out.Put({&Mark, 1});
  Out.Put(Line);
  if (!Line.ends_with('\n')) Out.Put("\n\\ No newline at end of file\n");
}

/// Puts each line of Old, UTF-16 text of Form, after Mark as the 8-bit
/// text the fixer makes of it, each character its low byte; with no Out,
/// only counts them. Returns the number of lines.
std::size_t PutUtf16Lines(TextWriter* Out, char Mark, std::string_view Old, Utf16Form Form) {
  const std::size_t Low = Form == Utf16Form::Little ? 0 : 1;
  const bool Marked = Old.size() >= 2 && Old[Low] == '\xFF' && Old[1 - Low] == '\xFE';
  std::size_t Count = 0;
  bool AtStart = true;
  for (std::size_t I = Marked ? 2 : 0; I + 1 < Old.size(); I += 2) {
    const char Ch = Old[I + Low];
    if (Out != nullptr) {
      if (AtStart) Out->Put({&Mark, 1});
      Out->Put({&Ch, 1});
    }
    AtStart = Ch == '\n';
    Count += AtStart ? 1 : 0;
  }
  if (!AtStart) {
    ++Count;
    if (Out != nullptr) Out->Put("\n\\ No newline at end of file\n");
  }
  return Count;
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

/// Where the fixed bytes of a file that changed meanwhile are kept.
std::array<char, KeptPathRoom> KeptPath;

/// Tells that another program changed Path while it was fixed, and where
/// the fixed bytes are kept; returns Trouble.
ToolStatus ChangedMeanwhile(const char* Path, NativeHandle ErrorOutput, std::string_view Kept) {
  (void)Complain(Checker, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Complaint) {
    PutQuoted(Complaint, Path, Checker.Quoting);
    Complaint.Put(" changed while it was fixed; nothing replaced");
    if (Kept.empty()) return;
    Complaint.Put(". The fixed file is kept in ");
    PutQuoted(Complaint, Kept, Checker.Quoting);
  });
  return ToolStatus::Trouble;
}

}  // namespace

void PutDiff(TextWriter& Out, std::string_view Path, std::string_view Old, std::string_view New) {
  if (Old == New) return;
  for (const std::string_view Head : {"--- ", "+++ "}) {
    Out.Put(Head);
    Out.Put(Path);
    Out.Put("\n");
  }
  // UTF-16 made 8-bit shows its old lines as the text they hold.
  const Utf16Form Form = Utf16FormOf(Old);
  const bool Wide = Form != Utf16Form::None && Utf16FormOf(New) == Utf16Form::None;
  const std::size_t Count = Wide ? PutUtf16Lines(nullptr, '-', Old, Form) : CountDiffLines(Old);
  if (Wide || Count != CountDiffLines(New)) {
    PutHunkHead(Out, 1, Count, 1, CountDiffLines(New));
    if (Wide) {
      (void)PutUtf16Lines(&Out, '-', Old, Form);
    } else {
      for (DiffLines Lines{Old}; Lines.At < Old.size();) PutDiffLine(Out, '-', Lines.Next());
    }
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

namespace {

/// Complains that Path, Most bytes at most for --fix, is too large to fix.
ToolStatus TooLargeToFix(const char* Path, NativeHandle ErrorOutput, std::size_t Most) {
  (void)Complain(Checker, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Complaint) {
    PutQuoted(Complaint, Path, Checker.Quoting);
    Complaint.Put(" is too large to fix: more than ");
    PutNumber(Complaint, Most);
    Complaint.Put(" bytes, or as many once fixed");
  });
  return ToolStatus::Trouble;
}

/// Complains that Path stands for no regular file, which --fix does not
/// replace.
ToolStatus NotRegularFile(const char* Path, NativeHandle ErrorOutput) {
  (void)Complain(Checker, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Complaint) {
    PutQuoted(Complaint, Path, Checker.Quoting);
    Complaint.Put(" is not a regular file, and is not replaced");
  });
  return ToolStatus::Trouble;
}

/// Complains that Path cannot be done Verb to, for the reason Error.
ToolStatus CannotFix(const char* Path, NativeHandle ErrorOutput, std::string_view Verb, int Error) {
  (void)Complain(Checker, ErrorOutput, ToolStatus::Trouble,
                 [&](TextWriter& Complaint) { PutCannot(Complaint, Checker, Verb, Path, Error); });
  return ToolStatus::Trouble;
}

/// Stamps Path (a change after it is told at the replacement) and reads it
/// into Room, up to one byte more than FixRoom, which tells a file too large;
/// Used is how much it holds. Trouble when it cannot be read (the reason has
/// gone to ErrorOutput), else Good.
ToolStatus ReadToFix(const char* Path, NativeHandle ErrorOutput, std::span<char> Room, std::size_t FixRoom,
                     FileStamp& Read, std::size_t& Used) {
  SystemFile File;
  if (const int Error = StampOf(Path, Read); Error != 0) return CannotOpen(Path, ErrorOutput, Error);
  if (const int Error = OpenForReading(Path, File); Error != 0) return CannotOpen(Path, ErrorOutput, Error);
  Used = 0;
  for (std::size_t Got = 1; Got != 0 && Used <= FixRoom;) {
    if (const int Error = ReadBytes(File.Get(), Room.subspan(Used, FixRoom + 1 - Used), Got); Error != 0) {
      return CannotFix(Path, ErrorOutput, "read", Error);
    }
    Used += Got;
  }
  if (const int Error = File.Close(); Error != 0) return CannotFix(Path, ErrorOutput, "close", Error);
  return ToolStatus::Good;
}

/// With Diff, writes the change from Old to New to DiffOutput as a unified
/// diff; without, replaces Path, read as Read held Old, with New where they
/// differ. Unsynced is the error of syncing the folder after a replacement
/// that stands. Trouble when nothing was written (the reason has gone to
/// ErrorOutput), else Good.
ToolStatus WriteFix(const char* Path, NativeHandle DiffOutput, NativeHandle ErrorOutput, bool Diff,
                    const FileStamp& Read, std::string_view Old, std::string_view New, int& Unsynced) {
  Unsynced = 0;
  if (Diff) {
    RawOutput Patch(DiffOutput);
    PutDiff(Patch, Path, Old, New);
    if (const int Error = Patch.Flush(); Error != 0) {
      (void)CannotWrite(Checker, ErrorOutput, "the diff", Error);
      return ToolStatus::Trouble;
    }
    return ToolStatus::Good;
  }
  if (New == Old) return ToolStatus::Good;
  const std::span<const std::uint8_t> Bytes(reinterpret_cast<const std::uint8_t*>(New.data()), New.size());
  ReplaceExpectation Expected{Read, {reinterpret_cast<const std::uint8_t*>(Old.data()), Old.size()}, KeptPath};
  const ReplaceOutcome Outcome = ReplaceFileSafely(Path, Bytes, Expected);
  if (Outcome.Changed) return ChangedMeanwhile(Path, ErrorOutput, {KeptPath.data(), Expected.KeptSize});
  if (Outcome.Error != 0 && Outcome.Step == ReplaceStep::Refusing) return NotRegularFile(Path, ErrorOutput);
  if (Outcome.Error != 0 && !Outcome.Replaced) return CannotFix(Path, ErrorOutput, "replace", Outcome.Error);
  Unsynced = Outcome.Error;
  return ToolStatus::Good;
}

/// FixFile, the findings and the summary going to Into when Formatted. The
/// plain form, the one the DOS program links, is made apart so that it
/// carries none of the other's code.
template <bool Formatted>
ToolStatus FixFileAs(const char* Path, BufferedOutput& Report, NativeHandle DiffOutput, NativeHandle ErrorOutput,
                     bool Diff, std::span<char> Room, FileReportSink* Into) {
  // The most bytes --fix and --diff take: the file and its fixed form share
  // the room.
  const std::size_t FixRoom = Room.size() / 2 - 1;
  FileStamp Read;
  std::size_t Used = 0;
  if (ReadToFix(Path, ErrorOutput, Room, FixRoom, Read, Used) != ToolStatus::Good) return ToolStatus::Trouble;
  const std::string_view Old(Room.data(), Used);
  // The fixed form takes at most as many bytes as the file may have.
  RoomWriter Fixed(Room.subspan(FixRoom + 1, FixRoom));
  // The notes are printed only once the fixed form is known to fit and is
  // written, so that none speaks of a fix that is then not made.
  NoFindings Unprinted;
  if (Used <= FixRoom) (void)FixEventFile(Old, Fixed, Unprinted);
  if (Used > FixRoom || Fixed.Full) return TooLargeToFix(Path, ErrorOutput, FixRoom);
  const std::string_view New = Fixed.View();
  int Unsynced = 0;
  if (WriteFix(Path, DiffOutput, ErrorOutput, Diff, Read, Old, New, Unsynced) != ToolStatus::Good) {
    return ToolStatus::Trouble;
  }
  OutputText Out(Report);
  FindingPrinter Printer(Out, Path);
  FindingSink& Print = *(Formatted ? static_cast<FindingSink*>(Into) : &Printer);
  NoText Refixed;
  (void)FixEventFile(Old, Refixed, Print);
  if (Unsynced != 0) return CannotFix(Path, ErrorOutput, "sync the folder of", Unsynced);
  EventFileCheck Check(Print);
  Check.Feed(New);
  const CheckSummary Summary = Check.Finish();
  if constexpr (Formatted) {
    Into->Summary(Summary);
  } else {
    PutSummary(Out, Path, Summary);
  }
  return Summary.Errors != 0 ? ToolStatus::Found : ToolStatus::Good;
}

}  // namespace

ToolStatus FixFile(const char* Path, BufferedOutput& Report, NativeHandle DiffOutput, NativeHandle ErrorOutput,
                   bool Diff, std::span<char> Room) {
  return FixFileAs<false>(Path, Report, DiffOutput, ErrorOutput, Diff, Room, nullptr);
}

ToolStatus FixFile(const char* Path, BufferedOutput& Report, NativeHandle DiffOutput, NativeHandle ErrorOutput,
                   bool Diff, std::span<char> Room, FileReportSink& Into) {
  return FixFileAs<true>(Path, Report, DiffOutput, ErrorOutput, Diff, Room, &Into);
}
