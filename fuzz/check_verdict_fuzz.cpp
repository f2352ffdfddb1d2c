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
// fixed file must change nothing.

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
