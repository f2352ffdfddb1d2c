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

inline constexpr std::string_view DefaultFilePrefix = "qarl";
inline constexpr std::string_view EventSuffix = ".cfg";
inline constexpr std::string_view ScheduleSuffix = ".scd";

/// What one argument of tarquel's command line is.
enum class PrefixArgumentKind : std::uint8_t {
  Prefix,         // -e or -E: Text is the prefix it gives, maybe empty
  NoDash,         // it does not start with "-"
  UnknownOption,  // "-" alone or another letter: Text is the upper-cased argument
};

struct PrefixArgument {
  PrefixArgumentKind Kind;
  ShortText Text;
};

/// Reads Argument as tarquel does: its first 255 bytes, upper-cased (a to z
/// only), before anything looks at it.
[[nodiscard]] PrefixArgument ReadPrefixArgument(std::string_view Argument);

/// The event file, Prefix and ".cfg", and the schedule file, Prefix and
/// ".scd". The names are never cut below the 255 bytes a text holds: a
/// shorter cut could make both names one file. At 255 bytes the suffixes
/// still differ in their second byte.
[[nodiscard]] ShortText EventFileName(std::string_view Prefix);
[[nodiscard]] ShortText ScheduleFileName(std::string_view Prefix);

#endif  // TARQUEL_SCHEDULE_FILE_NAMES_H
