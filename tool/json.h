// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TOOL_JSON_H
#define TARQUEL_TOOL_JSON_H

// Writing JSON documents piece by piece, with no tree in memory.

#include <cstdint>
#include <string_view>

#include "text/text_out.h"

/// Puts Text as a JSON string, quotes included. Valid UTF-8 stays as it is;
/// '"', '\' and the controls take JSON's escapes (\n, \t, \u001b...). Each
/// byte that is no part of valid UTF-8 is written as the four characters
/// \xHH (HH its value in upper-case hex, the escape the text report uses),
/// so that the document is valid UTF-8 whatever bytes a name holds.
void PutJsonString(TextWriter& Out, std::string_view Text);

/// Puts "KEY": as a member name, after a comma unless First.
void PutJsonKey(TextWriter& Out, std::string_view Key, bool First = false);

/// Puts the member "KEY":NUMBER, after a comma unless First.
void PutJsonNumber(TextWriter& Out, std::string_view Key, std::uint64_t Number, bool First = false);

/// The length of the valid UTF-8 character at the start of Text (1 to 4),
/// or 0 when its first byte starts none.
[[nodiscard]] std::size_t Utf8Length(std::string_view Text);

#endif  // TARQUEL_TOOL_JSON_H
