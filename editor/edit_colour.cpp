// SPDX-License-Identifier: MIT
// The edit's report in colour, as tarquel-check colours it.
#include "editor/edit_colour.h"

#include <optional>

#include "checker/finding_colour.h"
#include "editor/edit_usage.h"

namespace {

// Supplies the help text and hands out a colour printer kept in this one static slot, so each call
// destroys the printer that an earlier call returned.
std::optional<ColouredFindingPrinter> Printer;

}  // namespace

std::string_view EditUsage() {
  return TARQUEL_EDIT_USAGE_START
      "      --color[=WHEN]  colour the report as tarquel-check does: auto (the\n"
      "                    default), always or never\n" TARQUEL_EDIT_USAGE_END;
}

FindingSink* ColourPrinter(TextWriter& Out, std::string_view Name, ColourChoice Choice, NativeHandle Output) {
  // Done even when the answer is null.
  Printer.reset();
  if (!UseColour(Choice, Output)) return nullptr;
  return &Printer.emplace(Out, Name, true);
}
