// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <string_view>

#include "schedule/fatal.h"
#include "schedule/file_names.h"
#include "text/visible.h"

namespace {

constexpr std::string_view NoDashMessage = "Command line parameters should be prefixed by '-'";
constexpr std::string_view UnknownOptionMessage = "Unknow option '";
constexpr std::string_view OpenTroubleMessage = "Trouble opening event file '";

}  // namespace

ShortText ReadCommandLine(std::span<const char* const> Arguments, CommandLine& Files) {
  Files.FilePrefix = DefaultFilePrefix;
  for (const char* Argument : Arguments) {
    // A faulty argument ends the run, so the prefix may hold it meanwhile.
    const PrefixArgument Read = ReadPrefixArgument(Argument, Files.FilePrefix);
    if (Read == PrefixArgument::NoDash) return NoDashMessage;
    if (Read == PrefixArgument::UnknownOption)
      return ShortText(UnknownOptionMessage) + VisibleWord(Files.FilePrefix) + "'";
  }
  Files.EventFile = EventFileName(Files.FilePrefix);
  Files.ScheduleFile = ScheduleFileName(Files.FilePrefix);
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
