// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TOOL_COMPLAINT_H
#define TARQUEL_TOOL_COMPLAINT_H

// The exit statuses of the helper programs and the form of their one-line
// complaint. Nothing here touches the system, so a program's core (and the
// page) can take it too.

#include <string_view>

#include "text/text_out.h"

/// The exit statuses of the helper programs: what each means is in their
/// manual pages.
enum class ToolStatus : int { Good = 0, Found = 1, Trouble = 2 };

[[nodiscard]] constexpr int StatusOf(ToolStatus Status) { return static_cast<int>(Status); }

/// Puts "PROGRAM: ", what Write puts onto Out, and a line end: the one-line
/// complaint of a helper program.
template <typename Writer>
void PutComplaint(TextWriter& Out, std::string_view Program, Writer Write) {
  Out.Put(Program);
  Out.Put(": ");
  Write(Out);
  Out.Put("\n");
}

#endif  // TARQUEL_TOOL_COMPLAINT_H
