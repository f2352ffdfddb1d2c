// SPDX-License-Identifier: MIT
#include "viewer/show.h"

#include <array>
#include <string_view>

#include "system/output.h"
#include "text/visible.h"
#include "tool/tool_options.h"
#include "viewer/events.h"
#include "viewer/show_format.h"

namespace {

constexpr ToolProgram Shower = {ShowProgramName, Visibility::Controls, ToolStatus::Found};
constexpr std::string_view VersionText = "tarquel-show " TARQUEL_VERSION "\n";
constexpr std::string_view UsageText =
    "Usage: tarquel-show [--events | --sorted] FILE\n"
    "Prints the ten slots of the Tarquel schedule file FILE (such as qarl.scd):\n"
    "each slot's number, time, errorlevel and whether it is empty, then the\n"
    "number of events. The file is only read.\n"
    "\n"
    "      --events   print FILE as an event file that tarquel compiles back\n"
    "                 into the same 40 bytes\n"
    "      --sorted   list the events in time order, with the slot of each\n";
constexpr std::string_view UsageEnd =
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

using OutputText = WriterOnto<BufferedOutput>;

/// What keeps a file from being shown: it cannot be read, or it is no
/// schedule. Put writes the one-line reason.
struct Trouble {
  int Error = 0;  // the system's error number, or 0 when the file itself is at fault
  std::string_view What{};
  std::uint64_t Length = 0;
  bool TooLong = false;
};

/// Reads the schedule at Path into Bytes: its whole content, which must be
/// exactly 40 bytes. Returns the trouble, or What empty.
Trouble ReadSchedule(const char* Path, ScheduleBytes& Bytes) {
  SystemFile File;
  FileStatus Status;
  if (const int Error = OpenForReading(Path, File, &Status); Error != 0) {
    if (Error == DirectoryError()) return {0, "is a directory, not a schedule file"};
    return {Error, "open"};
  }
  // A stated size of 0 is not trusted: files such as those in /proc state 0
  // and still have bytes.
  if (Status.Kind == FileKind::Regular && Status.Size != 0 && Status.Size != ScheduleSize) {
    return {0, "is", Status.Size};
  }
  // A pipe, a device or a file of stated size 0 has no size to trust: its
  // bytes are read, keeping the first 40, until its end or until there are
  // too many.
  std::uint64_t Length = 0;
  std::array<char, 4096> Block{};
  const int Error = ReadBlocks(File.Get(), Block, [&](std::string_view Got) {
    for (std::size_t I = 0; I < Got.size() && Length + I < ScheduleSize; ++I) {
      Bytes[static_cast<std::size_t>(Length + I)] = static_cast<std::uint8_t>(Got[I]);
    }
    Length += Got.size();
    return Length <= ScheduleSize;
  });
  if (Error != 0) return {Error, "read"};
  if (Length > ScheduleSize) return {0, "is", Length, true};
  if (Length != ScheduleSize) return {0, "is", Length};
  return {};
}

void PutTrouble(TextWriter& Out, std::string_view Path, const Trouble& Found) {
  if (Found.Error != 0) {
    PutCannot(Out, Shower, Found.What, Path, Found.Error);
    return;
  }
  if (Found.What == "is") {
    PutLengthTrouble(Out, Path, Found.Length, Found.TooLong);
    return;
  }
  PutQuoted(Out, Path, Visibility::Controls);
  Out.Put(" ");
  Out.Put(Found.What);
}

int UsageTrouble(NativeHandle ErrorOutput, const char* Unknown) {
  if (Unknown != nullptr) return UnknownOption(Shower, ErrorOutput, Unknown);
  return UsageProblem(Shower, ErrorOutput, "expected one schedule file");
}

/// Writes the help, with --format where there is one, to Output.
int Help(NativeHandle Output, NativeHandle ErrorOutput) {
  BufferedOutput Out(Output);
  Out.Put(UsageText);
  Out.Put(ShowFormatHelp());
  Out.Put(UsageEnd);
  if (const int Error = Out.Flush(); Error != 0) return CannotWrite(Shower, ErrorOutput, "the help", Error);
  return StatusOf(ToolStatus::Good);
}

/// Shows the schedule File holds, the way Way says, or as JSON.
int ShowFile(const char* File, ShowWay Way, bool Json, NativeHandle Output, NativeHandle ErrorOutput) {
  ScheduleBytes Bytes{};
  if (const Trouble Found = ReadSchedule(File, Bytes); !Found.What.empty()) {
    return Complain(Shower, ErrorOutput, ToolStatus::Found, [&](TextWriter& Out) { PutTrouble(Out, File, Found); });
  }
  if (const ShowFault Fault = FindShowFault(Bytes, Way); Fault.Any()) {
    return Complain(Shower, ErrorOutput, ToolStatus::Found, [&](TextWriter& Out) { PutShowFault(Out, File, Fault); });
  }
  BufferedOutput Shown(Output);
  OutputText Out(Shown);
  PutShownAs(Out, File, Bytes, Way, Json);
  if (const int Error = Shown.Flush(); Error != 0) {
    return CannotWrite(Shower, ErrorOutput, Way == ShowWay::Table ? "the table" : "the events", Error);
  }
  return StatusOf(ToolStatus::Good);
}

}  // namespace

int RunShow(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput) {
  // The options may stand before or after the file, as other tools take
  // them; the first help, version or unknown option settles the answer.
  ShowWay Way = ShowWay::Table;
  bool Json = false;
  bool Chosen = false;    // --events, --sorted or --format has chosen the way
  bool ByFormat = false;  // --format has
  const char* File = nullptr;
  std::size_t Files = 0;
  bool OptionsEnded = false;
  for (std::size_t At = 0; At < Arguments.size(); ++At) {
    const char* Argument = Arguments[At];
    const std::string_view Option = OptionsEnded ? "" : Argument;
    std::size_t Used = 0;
    ShowFormat Asked = ReadShowFormat(Option, At + 1 < Arguments.size() ? Arguments[At + 1] : nullptr, Used);
    if (Asked == ShowFormat::Bad)
      return UsageProblem(Shower, ErrorOutput, "--format takes table, events, sorted or json");
    if (Asked == ShowFormat::Missing) {
      return UsageProblem(Shower, ErrorOutput, "--format needs a FORMAT: table, events, sorted or json");
    }
    if (Option == "--events") Asked = ShowFormat::Events;
    if (Option == "--sorted") Asked = ShowFormat::Sorted;
    if (Asked != ShowFormat::NotOne) {
      const ShowWay AskedWay = Asked == ShowFormat::Events   ? ShowWay::Events
                               : Asked == ShowFormat::Sorted ? ShowWay::Sorted
                                                             : ShowWay::Table;
      const bool AskedJson = Asked == ShowFormat::Json;
      if (Chosen && (Way != AskedWay || Json != AskedJson)) {
        return UsageProblem(Shower, ErrorOutput,
                            Used == 0 && !ByFormat
                                ? "--events and --sorted do not go together"
                                : "--format and --events or --sorted, or two formats, do not go together");
      }
      ByFormat = ByFormat || Used != 0;
      Way = AskedWay;
      Json = AskedJson;
      Chosen = true;
      if (Used == 2) ++At;
      continue;
    }
    switch (KindOfArgument(Argument, OptionsEnded)) {
      case ArgumentKind::Help:
        return Help(Output, ErrorOutput);
      case ArgumentKind::Version:
        return Answer(Shower, Output, ErrorOutput, VersionText, "the version");
      case ArgumentKind::Unknown:
        return UsageTrouble(ErrorOutput, Argument);
      case ArgumentKind::Operand:
        File = Argument;
        ++Files;
        break;
      case ArgumentKind::EndOfOptions:
        break;
    }
  }
  if (Files != 1) return UsageTrouble(ErrorOutput, nullptr);
  return ShowFile(File, Way, Json, Output, ErrorOutput);
}
