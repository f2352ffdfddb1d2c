// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <string_view>

#include "app/fatal.h"

namespace {

constexpr std::string_view EventSuffix = ".cfg";
constexpr std::string_view ScheduleSuffix = ".scd";
constexpr std::string_view NoDashMessage = "Command line parameters should be prefixed by '-'";
constexpr std::string_view UnknownOptionMessage = "Unknow option '";
constexpr std::string_view OpenTroubleMessage = "Trouble opening event file '";

/// Opens the event file for reading and learns its identity. Whatever
/// refuses it (no such file, no access, a directory) is an open failure.
void OpenEventFile(CommandLine& Files) {
  FileStatus Status;
  if (OpenForReading(Files.EventFile.CStr(), Files.EventInput, &Status) != 0) {
    FatalError(ShortText(OpenTroubleMessage) + Files.FilePrefix + EventSuffix + "'");
  }
  Files.EventIdentity = Status.Identity;
}

}  // namespace

void UpCaseChar(char& Ch) {
  if (Ch >= 'a' && Ch <= 'z') Ch = static_cast<char>(Ch - 32);
}

CommandLine ParseCommandLine(std::span<const char* const> Arguments) {
  CommandLine Result;
  Result.FilePrefix = DefaultFilePrefix;
  for (const char* Argument : Arguments) {
    // The working copy is cut to 255 bytes before anything looks at it.
    ShortText Copy = std::string_view(Argument);
    for (std::size_t I = 0; I < Copy.Length(); ++I) UpCaseChar(Copy[I]);
    if (Copy.Empty() || Copy[0] != '-') FatalError(NoDashMessage);
    if (Copy.Length() < 2 || Copy[1] != 'E') FatalError(ShortText(UnknownOptionMessage) + Copy + "'");
    Result.FilePrefix = Copy.View().substr(2);
  }
  // The names are never cut below the 255 bytes a text holds: a shorter cut
  // could make both names one file and let the schedule overwrite the event
  // file. At 255 bytes the suffixes still differ in their second byte.
  Result.EventFile = Result.FilePrefix + EventSuffix;
  Result.ScheduleFile = Result.FilePrefix + ScheduleSuffix;
  OpenEventFile(Result);
  return Result;
}
