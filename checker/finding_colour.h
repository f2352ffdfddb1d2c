// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_FINDING_COLOUR_H
#define TARQUEL_CHECKER_FINDING_COLOUR_H

// The checker's report lines in colour, as GCC colours its diagnostics:
// for tarquel-check and tarquel-edit at a terminal.

#include <string_view>

#include "checker/check.h"
#include "text/text_out.h"

/// The escape sequences, each followed by "erase to the end of the line" as
/// GCC writes them, so that a line that wraps keeps no colour at its end.
namespace Sgr {
inline constexpr std::string_view Bold = "\x1b[01m\x1b[K";
inline constexpr std::string_view Error = "\x1b[01;31m\x1b[K";    // bold red
inline constexpr std::string_view Warning = "\x1b[01;35m\x1b[K";  // bold magenta
inline constexpr std::string_view Note = "\x1b[01;36m\x1b[K";     // bold cyan
inline constexpr std::string_view Reset = "\x1b[m\x1b[K";
}  // namespace Sgr

/// Puts the finding as PutFinding does, "FILE:LINE:COLUMN:" in bold and
/// "error:", "warning:" or "note:" in its colour.
void PutColouredFinding(TextWriter& Out, std::string_view FileName, const Finding& Found);

/// Prints each finding of the file FileName as FindingPrinter does, in
/// colour when Colour is set. Into and FileName must outlive it.
class ColouredFindingPrinter final : public FindingSink {
 public:
  ColouredFindingPrinter(TextWriter& Into, std::string_view FileName, bool Colour)
      : Out(&Into), Name(FileName), Coloured(Colour) {}
  void Take(const Finding& Found) override;

 private:
  TextWriter* Out;
  std::string_view Name;
  bool Coloured;
};

#endif  // TARQUEL_CHECKER_FINDING_COLOUR_H
