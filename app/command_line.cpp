#include "app/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>

#include "app/fatal.h"

namespace {

constexpr std::string_view EventSuffix = ".cfg";
constexpr std::string_view ScheduleSuffix = ".scd";
constexpr std::string_view NoDashMessage = "Command line parameters should be prefixed by '-'";
constexpr std::string_view UnknownOptionMessage = "Unknow option '";
constexpr std::string_view OpenTroubleMessage = "Trouble opening event file '";

/// Opens the event file for reading. A directory opens without error here
/// but cannot be read as text, so it counts as an open failure as well.
FileDescriptor OpenEventFile(const ShortText& FilePrefix, const ShortText& EventFile) {
  FileDescriptor Input(::open(EventFile.CStr(), O_RDONLY | O_CLOEXEC));
  struct stat Status {};
  if (!Input.IsOpen() || ::fstat(Input.Get(), &Status) != 0 || S_ISDIR(Status.st_mode)) {
    FatalError(ShortText(OpenTroubleMessage) + FilePrefix + EventSuffix + "'");
  }
  return Input;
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
  Result.EventInput = OpenEventFile(Result.FilePrefix, Result.EventFile);
  return Result;
}
