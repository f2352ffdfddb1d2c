// SPDX-License-Identifier: MIT
#include "schedule/file_names.h"

#include "text/words.h"

PrefixArgument ReadPrefixArgument(std::string_view Argument) {
  ShortText Copy = Argument;
  // Upper-casing before the checks lets -e and -E both pass and also changes the prefix: "-eab"
  // gives "AB".
  for (std::size_t I = 0; I < Copy.Length(); ++I) UpCaseChar(Copy[I]);
  if (Copy.Empty() || Copy[0] != '-') return {PrefixArgumentKind::NoDash, {}};
  if (Copy.Length() < 2 || Copy[1] != 'E') return {PrefixArgumentKind::UnknownOption, Copy};
  // "-E" alone has length 2, so substr(2) is still valid and the prefix is empty.
  return {PrefixArgumentKind::Prefix, Copy.View().substr(2)};
}

ShortText EventFileName(std::string_view Prefix) { return ShortText(Prefix) + EventSuffix; }

ShortText ScheduleFileName(std::string_view Prefix) { return ShortText(Prefix) + ScheduleSuffix; }
