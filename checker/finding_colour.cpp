// SPDX-License-Identifier: MIT
#include "checker/finding_colour.h"

#include <array>

#include "text/visible.h"

// Prints findings with terminal colours: the printer's Take picks this form or the plain
// PutFinding by its Coloured flag, set once at construction.
void PutColouredFinding(TextWriter& Out, std::string_view FileName, const Finding& Found) {
  constexpr std::array<std::string_view, 3> Names = {"error:", "warning:", "note:"};
  constexpr std::array<std::string_view, 3> Colours = {Sgr::Error, Sgr::Warning, Sgr::Note};
  // The enumerator's value indexes both arrays, so they must keep Severity's order: Warning is 1,
  // which gives "warning:" in Sgr::Warning.
  const auto Level = static_cast<std::size_t>(Found.Level);
  Out.Put(Sgr::Bold);
  PutVisible(Out, FileName, Visibility::Ascii);
  if (Found.Line != 0) {
    Out.Put(":");
    PutNumber(Out, Found.Line);
    Out.Put(":");
    PutNumber(Out, Found.Column);
  }
  Out.Put(":");
  Out.Put(Sgr::Reset);
  Out.Put(" ");
  Out.Put(Colours[Level]);
  Out.Put(Names[Level]);
  Out.Put(Sgr::Reset);
  Out.Put(" ");
  PutVisible(Out, Found.Text, Visibility::Ascii);
  Out.Put("\n");
}

void ColouredFindingPrinter::Take(const Finding& Found) {
  if (Coloured) {
    PutColouredFinding(*Out, Name, Found);
  } else {
    PutFinding(*Out, Name, Found);
  }
}
