// SPDX-License-Identifier: MIT
// tarquel-check against the compiler on any bytes; the first byte picks the
// sizes of the blocks the rest is fed in, one for the checker and another
// for the compiler. Both must give the same verdict: the same first message
// on the same event line for a rejected file, the same ten slots for an
// accepted one. Every place the checker names must be a byte of the input,
// counted by a plain reading of the line rules; every finding must print as
// one line of printable ASCII; and the findings must not depend on where
// blocks end. A file the checker takes for UTF-16 gets one finding at 1:1,
// an error just when the compiler rejects the file. Fixing the file must
// not change what the compiler makes of a file it accepts, and fixing the
// fixed file must change nothing. The fixer makes on each line exactly the
// fixes the checker names there, "write 'A' as 'B'", at the same columns,
// each A the bytes of the file at its column.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checker/check.h"
#include "checker/fix.h"
#include "fuzz/compile_in_pieces.h"
#include "fuzz/require.h"
#include "schedule/event_compile.h"

namespace {

/// One finding, kept.
struct Diagnostic {
  std::uint64_t Line;
  std::uint64_t Column;
  Severity Level;
  std::string Text;
  bool operator==(const Diagnostic&) const = default;
};

class StringOut final : public TextWriter {
 public:
  void Put(std::string_view Piece) override { Text += Piece; }
  std::string Text;
};

/// Keeps every finding, and holds each, as tarquel-check prints it, to one
/// line of printable ASCII.
class Keeper final : public FindingSink {
 public:
  void Take(const Finding& Found) override {
    Kept.push_back({Found.Line, Found.Column, Found.Level, std::string(Found.Text)});
    Printed.Text.clear();
    PutFinding(Printed, "day.cfg", Found);
    const std::string_view Shown = Printed.Text;
    Require(Shown.ends_with('\n'));
    for (const char Ch : Shown.substr(0, Shown.size() - 1)) Require(Ch >= ' ' && Ch <= '~');
  }
  std::vector<Diagnostic> Kept;

 private:
  StringOut Printed;
};

struct CheckReport {
  CheckSummary Summary;
  std::vector<Diagnostic> Diagnostics;
};

CheckReport Check(std::string_view Bytes, std::size_t Piece) {
  Keeper Sink;
  EventFileCheck Checking(Sink);
  for (std::size_t At = 0; At < Bytes.size(); At += Piece) Checking.Feed(Bytes.substr(At, Piece));
  CheckReport Report;
  Report.Summary = Checking.Finish();
  Report.Diagnostics = std::move(Sink.Kept);
  return Report;
}

bool SameFindings(const CheckReport& A, const CheckReport& B) {
  const CheckSummary& X = A.Summary;
  const CheckSummary& Y = B.Summary;
  return A.Diagnostics == B.Diagnostics && X.Table == Y.Table && X.Events == Y.Events && X.Errors == Y.Errors &&
         X.Warnings == Y.Warnings && X.FirstFaultSlot == Y.FirstFaultSlot && X.FirstFaultLine == Y.FirstFaultLine &&
         X.FirstFaultMessage == Y.FirstFaultMessage;
}

/// A line as the plain reading cuts it: CR LF, LF and CR each end one line,
/// a Ctrl-Z ends the file, and an empty last line at the physical end is no
/// line.
struct PlainLine {
  std::size_t Start;
  std::size_t Length;
  bool IsEvent;  // neither empty nor starting with ";"
};

std::vector<PlainLine> PlainLines(std::string_view Bytes) {
  std::vector<PlainLine> Lines;
  const std::size_t CtrlZ = Bytes.find('\x1A');
  const std::string_view Text = Bytes.substr(0, CtrlZ);
  std::size_t Start = 0;
  for (;;) {
    std::size_t End = Text.find_first_of("\r\n", Start);
    const bool Last = End == std::string_view::npos;
    if (Last) End = Text.size();
    const std::string_view Line = Text.substr(Start, End - Start);
    if (!Last || !Line.empty() || CtrlZ != std::string_view::npos) {
      Lines.push_back({Start, Line.size(), !Line.empty() && Line[0] != ';'});
    }
    if (Last) break;
    Start = End + (Text.substr(End, 2) == "\r\n" ? 2 : 1);
  }
  return Lines;
}

/// A fix as a line names it: its line and column, and "A' as 'B" for the
/// checker's "write 'A' as 'B'" or "A' -> 'B" for the fixer's "fixed: 'A' ->
/// 'B'"; the separators are of one length, so that the two can be matched
/// whatever bytes A and B hold.
struct NamedFix {
  std::uint64_t Line;
  std::uint64_t Column;
  std::string Pair;
};

std::vector<NamedFix> CheckersFixes(const std::vector<Diagnostic>& Findings) {
  constexpr std::string_view Write = ": write '";
  constexpr std::string_view Though = "' is not a hexadecimal digit";
  std::vector<NamedFix> Fixes;
  for (const Diagnostic& Finding : Findings) {
    // An error, and a note or warning that quotes a word of the line before
    // its own text, may hold the bytes of a fix's words.
    const std::string_view Text = Finding.Text;
    if (Finding.Level == Severity::Error || Text.starts_with("the time '") || Text.starts_with("if it were taken: ") ||
        Text.starts_with("'") || Text.starts_with("a tab is no separator")) {
      continue;
    }
    const std::size_t At = Finding.Text.find(Write);
    if (At == std::string::npos) continue;
    std::string_view Rest = std::string_view(Finding.Text).substr(At + Write.size());
    // ", though 'X' is not a hexadecimal digit" may follow.
    if (Rest.ends_with(Though) && Rest.size() >= Though.size() + 11) Rest.remove_suffix(Though.size() + 11);
    Require(Rest.ends_with('\''));
    Fixes.push_back({Finding.Line, Finding.Column, std::string(Rest.substr(0, Rest.size() - 1))});
  }
  return Fixes;
}

std::vector<NamedFix> FixersFixes(const std::vector<Diagnostic>& Notes) {
  constexpr std::string_view Fixed = "fixed: '";
  std::vector<NamedFix> Fixes;
  for (const Diagnostic& Note : Notes) {
    if (!Note.Text.starts_with(Fixed)) continue;  // a byte order mark removed, UTF-16 made 8-bit
    Require(Note.Text.ends_with('\''));
    Fixes.push_back({Note.Line, Note.Column, Note.Text.substr(Fixed.size(), Note.Text.size() - Fixed.size() - 1)});
  }
  return Fixes;
}

/// The A of Checker's "A' as 'B" that is also the A of Fixer's "A' -> 'B"
/// with the same B; false when there is none.
bool SameFix(const std::string& Checker, const std::string& Fixer, std::string& A) {
  if (Checker.size() != Fixer.size()) return false;
  for (std::size_t At = Checker.find("' as '"); At != std::string::npos; At = Checker.find("' as '", At + 1)) {
    if (Fixer.compare(At, 6, "' -> '") == 0 && Checker.compare(0, At, Fixer, 0, At) == 0 &&
        Checker.compare(At + 6, std::string::npos, Fixer, At + 6, std::string::npos) == 0) {
      A = Checker.substr(0, At);
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::size_t Piece = 1 + Data[0] % 97;
  const std::size_t CompilerPiece = 1 + (255U - Data[0]) % 89;
  const std::string_view Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const CompiledEvents Compiler = CompileInPieces(Bytes, CompilerPiece);
  const bool Accepted = !Compiler.Faulty;
  const CheckReport Report = Check(Bytes, Bytes.size() + 1);
  Require(SameFindings(Report, Check(Bytes, Piece)));
  const CheckSummary& Summary = Report.Summary;

  Require(Accepted == (Summary.Errors == 0));

  // The fixer, on the same bytes.
  Keeper Changes;
  StringOut Fixed;
  (void)FixEventFile(Bytes, Fixed, Changes);
  Keeper ChangesAgain;
  StringOut FixedAgain;
  Require(FixEventFile(Fixed.Text, FixedAgain, ChangesAgain) == 0 && ChangesAgain.Kept.empty());
  Require(FixedAgain.Text == Fixed.Text);
  if (Accepted) {
    const CompiledEvents AfterFix = CompileInPieces(Fixed.Text, CompilerPiece);
    Require(!AfterFix.Faulty && AfterFix.Table == Compiler.Table && AfterFix.Events == Compiler.Events);
  }

  if (Utf16FormOf(Bytes) != Utf16Form::None) {
    Require(Report.Diagnostics.size() == 1 && Report.Diagnostics[0].Line == 1 && Report.Diagnostics[0].Column == 1);
    Require(Report.Diagnostics[0].Level == (Accepted ? Severity::Warning : Severity::Error));
    if (!Accepted) {
      Require(Summary.FirstFaultMessage == Compiler.Message && Summary.FirstFaultSlot == Compiler.Events + 1);
    }
    return 0;
  }
  if (Accepted) {
    Require(Summary.Table == Compiler.Table && Summary.Events == Compiler.Events);
  } else {
    Require(Summary.FirstFaultMessage == Compiler.Message);
    Require(Summary.FirstFaultSlot == Compiler.Events + 1);
    // The slots before the fault hold what the compiler stored in them.
    for (std::size_t Slot = 1; Slot <= Compiler.Events; ++Slot) {
      Require(Summary.Table[Slot - 1] == Compiler.Table[Slot - 1]);
    }
    const Diagnostic* First = nullptr;
    for (const Diagnostic& Finding : Report.Diagnostics) {
      if (First == nullptr && Finding.Level == Severity::Error) First = &Finding;
    }
    Require(First != nullptr && First->Line == Summary.FirstFaultLine);
    // The message goes on into the reason, its full stop giving way to ": ".
    std::string_view Message = Compiler.Message.View();
    if (Message.ends_with('.')) Message.remove_suffix(1);
    Require(First->Text.starts_with(std::string(Message) + ": "));
  }

  const std::vector<PlainLine> Lines = PlainLines(Bytes);
  // The fixes the checker names are those the fixer makes, at the bytes
  // they name.
  const std::vector<NamedFix> Named = CheckersFixes(Report.Diagnostics);
  const std::vector<NamedFix> Made = FixersFixes(Changes.Kept);
  Require(Named.size() == Made.size());
  for (std::size_t I = 0; I < Named.size(); ++I) {
    std::string A;
    Require(Named[I].Line == Made[I].Line && Named[I].Column == Made[I].Column);
    Require(SameFix(Named[I].Pair, Made[I].Pair, A));
    Require(Named[I].Line <= Lines.size());
    const PlainLine& Line = Lines[Named[I].Line - 1];
    Require(Bytes.substr(Line.Start + Named[I].Column - 1, A.size()) == A);
  }
  std::size_t EventLines = 0;
  for (std::size_t Number = 1; Number <= Lines.size(); ++Number) {
    if (!Lines[Number - 1].IsEvent) continue;
    ++EventLines;
    if (!Accepted && EventLines == Summary.FirstFaultSlot) Require(Summary.FirstFaultLine == Number);
  }
  for (const Diagnostic& Finding : Report.Diagnostics) {
    // Every error names its reason after the compiler's message.
    Require(!Finding.Text.empty() && !Finding.Text.ends_with(": "));
    if (Finding.Line == 0) {
      Require(Bytes.empty() && Finding.Column == 0);
      continue;
    }
    Require(Finding.Line <= Lines.size() && Finding.Column >= 1);
    const PlainLine& Line = Lines[Finding.Line - 1];
    Require(Finding.Column <= Line.Length + 1 && Line.Start + Finding.Column - 1 < Bytes.size());
  }
  return 0;
}
