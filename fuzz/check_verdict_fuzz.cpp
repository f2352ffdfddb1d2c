// SPDX-License-Identifier: MIT
// tarquel-check against the compiler on any bytes; the first byte picks the
// size of the blocks the rest is fed in. Both must give the same verdict:
// the same first message on the same event line for a rejected file, the
// same ten slots for an accepted one. Every place the checker names must be
// a byte of the input, counted by a plain reading of the line rules, and the
// findings must not depend on where blocks end.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/fatal.h"
#include "checker/check.h"
#include "fuzz/compile_in_pieces.h"
#include "schedule/event_reader.h"

namespace {

CheckReport Check(std::string_view Bytes, std::size_t Piece) {
  EventFileCheck Checking;
  for (std::size_t At = 0; At < Bytes.size(); At += Piece) Checking.Feed(Bytes.substr(At, Piece));
  return Checking.Finish();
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

bool SameFindings(const CheckReport& A, const CheckReport& B) {
  if (A.Diagnostics.size() != B.Diagnostics.size()) return false;
  for (std::size_t I = 0; I < A.Diagnostics.size(); ++I) {
    const Diagnostic& X = A.Diagnostics[I];
    const Diagnostic& Y = B.Diagnostics[I];
    if (X.Line != Y.Line || X.Column != Y.Column || X.Level != Y.Level || X.Text != Y.Text) return false;
  }
  return A.Table == B.Table && A.Events == B.Events && A.Errors == B.Errors && A.Warnings == B.Warnings;
}

void Require(bool Condition) {
  if (!Condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::size_t Piece = 1 + Data[0] % 97;
  const std::string_view Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const Compiled Compiler = CompileInPieces(Bytes, Bytes.size() + 1);
  const bool Accepted = Compiler.Message.empty();
  const CheckReport Report = Check(Bytes, Bytes.size() + 1);
  Require(SameFindings(Report, Check(Bytes, Piece)));

  Require(Accepted == (Report.Errors == 0));
  if (Accepted) {
    Require(Report.Table == Compiler.Table);
  } else {
    Require(Report.FirstFaultMessage == Compiler.Message);
    Require(Report.FirstFaultSlot == Compiler.Count);
    const Diagnostic& First = Report.Diagnostics.at(Report.FirstFaultIndex);
    Require(First.Level == Severity::Error && First.Line == Report.FirstFaultLine);
    Require(First.Text.starts_with(Compiler.Message + ": "));
  }

  const std::vector<PlainLine> Lines = PlainLines(Bytes);
  std::size_t EventLines = 0;
  for (std::size_t Number = 1; Number <= Lines.size(); ++Number) {
    if (!Lines[Number - 1].IsEvent) continue;
    ++EventLines;
    if (!Accepted && EventLines == Compiler.Count) Require(Report.FirstFaultLine == Number);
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
