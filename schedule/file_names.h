// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_FILE_NAMES_H
#define TARQUEL_SCHEDULE_FILE_NAMES_H

// The rule by which tarquel's command line names its two files: the prefix
// is "qarl", or what the last -e gives, the whole argument upper-cased
// without its first two bytes; the event file is the prefix and ".cfg", the
// schedule file the prefix and ".scd". The compiler, the checker and any
// other program that finds tarquel's files take it from here.

#include <cstdint>
#include <string_view>

#include "text/short_text.h"
#include "text/words.h"

inline constexpr std::string_view DefaultFilePrefix = "qarl";
inline constexpr std::string_view EventSuffix = ".cfg";
inline constexpr std::string_view ScheduleSuffix = ".scd";

/// What one argument of tarquel's command line is.
enum class PrefixArgument : std::uint8_t {
  Prefix,         // -e or -E and the prefix, maybe empty
  NoDash,         // it does not start with "-"
  UnknownOption,  // "-" alone or another letter
};

// Inline, as each program takes the rule in one place.

/// Reads Argument as tarquel does: its first 255 bytes, upper-cased (a to z
/// only), before anything looks at it. Text becomes the prefix of a Prefix
/// argument, and the upper-cased argument for any other.
[[nodiscard]] inline PrefixArgument ReadPrefixArgument(std::string_view Argument, ShortText& Text) {
  Text.Clear();
  Text.Append(Argument);
  for (std::size_t I = 0; I < Text.Length(); ++I) UpCaseChar(Text[I]);
  if (Text.Empty() || Text[0] != '-') return PrefixArgument::NoDash;
  if (Text.Length() < 2 || Text[1] != 'E') return PrefixArgument::UnknownOption;
  Text = Text.View().substr(2);
  return PrefixArgument::Prefix;
}

/// The event file, Prefix and ".cfg", and the schedule file, Prefix and
/// ".scd". The names are never cut below the 255 bytes a text holds: a
/// shorter cut could make both names one file. At 255 bytes the suffixes
/// still differ in their second byte.
[[nodiscard]] inline ShortText EventFileName(const ShortText& Prefix) { return Prefix + EventSuffix; }
[[nodiscard]] inline ShortText ScheduleFileName(const ShortText& Prefix) { return Prefix + ScheduleSuffix; }

#endif  // TARQUEL_SCHEDULE_FILE_NAMES_H
