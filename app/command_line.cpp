// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <string_view>

#include "app/fatal.h"
#include "text/visible.h"

namespace {

constexpr std::string_view EventSuffix = ".cfg";
constexpr std::string_view ScheduleSuffix = ".scd";
constexpr std::string_view NoDashMessage = "Command line parameters should be prefixed by '-'";
constexpr std::string_view UnknownOptionMessage = "Unknow option '";
constexpr std::string_view OpenTroubleMessage = "Trouble opening event file '";

}  // namespace

ShortText ReadCommandLine(std::span<const char* const> Arguments, CommandLine& Files) {
  Files.FilePrefix = DefaultFilePrefix;
  for (const char* Argument : Arguments) {
    // The working copy is cut to 255 bytes before anything looks at it.
    ShortText Copy = std::string_view(Argument);
    for (std::size_t I = 0; I < Copy.Length(); ++I) UpCaseChar(Copy[I]);
    if (Copy.Empty() || Copy[0] != '-') return NoDashMessage;
    if (Copy.Length() < 2 || Copy[1] != 'E') return ShortText(UnknownOptionMessage) + VisibleWord(Copy) + "'";
    Files.FilePrefix = Copy.View().substr(2);
  }
  // The names are never cut below the 255 bytes a text holds: a shorter cut
  // could make both names one file and let the schedule overwrite the event
  // file. At 255 bytes the suffixes still differ in their second byte.
  Files.EventFile = Files.FilePrefix + EventSuffix;
  Files.ScheduleFile = Files.FilePrefix + ScheduleSuffix;
  // Whatever refuses the event file (no such file, no access, a directory)
  // is an open failure.
  FileStatus Status;
  if (OpenForReading(Files.EventFile.CStr(), Files.EventInput, &Status) != 0) {
    return ShortText(OpenTroubleMessage) + VisibleWord(Files.FilePrefix) + EventSuffix + "'";
  }
  Files.EventIdentity = Status.Identity;
  return {};
}

CommandLine ParseCommandLine(std::span<const char* const> Arguments) {
  CommandLine Files;
  if (const ShortText Fault = ReadCommandLine(Arguments, Files); !Fault.Empty()) FatalError(Fault);
  return Files;
}
