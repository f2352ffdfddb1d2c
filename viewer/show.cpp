// SPDX-License-Identifier: MIT
#include "viewer/show.h"

#include <cstdio>
#include <string_view>

#include "system/file.h"
#include "text/visible.h"

namespace {

constexpr std::string_view ProgramName = "tarquel-show";
constexpr std::string_view VersionText = "tarquel-show " TARQUEL_VERSION "\n";
constexpr std::string_view UsageText =
    "Usage: tarquel-show FILE\n"
    "Prints the ten slots of the Tarquel schedule file FILE (such as qarl.scd):\n"
    "each slot's number, time, errorlevel and whether it is empty, then the\n"
    "number of events. The file is only read.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

constexpr std::uint16_t LastMinute = 23 * 60 + 59;
constexpr std::uint8_t EmptyState = EmptySlot.State;

/// printf into a std::string, for the few formatted lines of the table.
template <typename... Values>
std::string Format(const char* Pattern, Values... Items) {
  std::array<char, 160> Line{};
  const int Size = std::snprintf(Line.data(), Line.size(), Pattern, Items...);
  return {Line.data(), static_cast<std::size_t>(Size)};
}

/// Writes Text whole, its line ends as the console's own; returns 0, the
/// error number of the failed write, or ShortWriteError.
int Put(NativeHandle Output, std::string_view Text) { return WriteLines(Output, Text); }

std::string ErrorText(int ErrorNumber) {
  std::array<char, 256> Room{};
  return std::string(ErrorReason(ErrorNumber, Room));
}

std::string LengthText(unsigned long long Length) {
  return std::to_string(Length) + (Length == 1 ? " byte" : " bytes") + " long; a schedule file is exactly 40";
}

/// Text with every control byte shown as an escape (see ShowControlBytes),
/// so that a name or argument cannot break the one-line message it is
/// quoted in.
std::string Printable(std::string_view Text) {
  std::string Room(LongestEscape * Text.size(), '\0');
  return std::string(ShowControlBytes(Text, Room));
}

/// Name between single quotes, escaped as Printable does.
std::string Quote(std::string_view Name) {
  std::string Quoted(1, '\'');
  Quoted += Printable(Name);
  Quoted += '\'';
  return Quoted;
}

int Fail(NativeHandle ErrorOutput, const std::string& Message) {
  (void)Put(ErrorOutput, std::string(ProgramName) + ": " + Message + "\n");
  return 1;
}

/// Writes Text (the help or the version, called What) to Output; returns 0,
/// or 1 after a one-line error when the write fails.
int Answer(NativeHandle Output, NativeHandle ErrorOutput, std::string_view Text, std::string_view What) {
  if (const int Failure = Put(Output, Text); Failure != 0) {
    return Fail(ErrorOutput, "cannot write " + std::string(What) + ": " + ErrorText(Failure));
  }
  return 0;
}

/// Reads the schedule at Path into Bytes, or returns why it cannot: it does
/// not open, is not exactly 40 bytes long, or a read fails.
std::optional<std::string> ReadSchedule(const char* Path, ScheduleBytes& Bytes) {
  const std::string Quoted = Quote(Path);
  SystemFile File;
  if (const int Error = OpenForReading(Path, File); Error != 0) {
    if (Error == DirectoryError()) return Quoted + " is a directory, not a schedule file";
    return "cannot open " + Quoted + ": " + ErrorText(Error);
  }
  FileStatus Status;
  if (const int Error = QueryFile(File.Get(), Status); Error != 0)
    return "cannot read " + Quoted + ": " + ErrorText(Error);
  // A stated size of 0 is not trusted: files such as those in /proc state 0
  // and still have bytes.
  if (Status.Kind == FileKind::Regular && Status.Size != 0 && Status.Size != ScheduleSize) {
    return Quoted + " is " + LengthText(Status.Size);
  }
  // A pipe, a device or a file of stated size 0 has no size to trust: its
  // bytes are read, keeping the first 40, until its end or until there are
  // too many.
  std::size_t Length = 0;
  std::array<char, 4096> Block{};
  for (;;) {
    std::size_t Got = 0;
    if (const int Error = ReadBytes(File.Get(), Block, Got); Error != 0) {
      return "cannot read " + Quoted + ": " + ErrorText(Error);
    }
    if (Got == 0) break;
    for (std::size_t I = 0; I < Got && Length + I < ScheduleSize; ++I) {
      Bytes[Length + I] = static_cast<std::uint8_t>(Block[I]);
    }
    Length += Got;
    if (Length > ScheduleSize) return Quoted + " is more than 40 bytes long; a schedule file is exactly 40";
  }
  if (Length != ScheduleSize) return Quoted + " is " + LengthText(Length);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ScheduleFault(const ScheduleBytes& Bytes) {
  for (std::size_t Slot = 0; Slot < MaxEvents; ++Slot) {
    const EventSlot Event = DecodeEventSlot(&Bytes[Slot * SlotSize]);
    const auto Number = static_cast<unsigned>(Slot + 1);
    if (Event.State != FilledState && Event.State != EmptyState) {
      return Format("slot %u has state %02X, neither 00 (an event) nor FF (empty)", Number, Event.State);
    }
    if (Event.State == FilledState && Event.Minutes > LastMinute) {
      return Format("slot %u has minutes %u, past 23:59 (1439)", Number, Event.Minutes);
    }
    if (Event.State == EmptyState && Event.Minutes != EmptySlot.Minutes) {
      return Format("empty slot %u has minutes %04X, not FFFF", Number, Event.Minutes);
    }
  }
  return std::nullopt;
}

std::string ShowSchedule(const ScheduleBytes& Bytes) {
  std::string Text = "slot  time   level\n";
  unsigned Events = 0;
  for (std::size_t Slot = 0; Slot < MaxEvents; ++Slot) {
    const EventSlot Event = DecodeEventSlot(&Bytes[Slot * SlotSize]);
    const auto Number = static_cast<unsigned>(Slot + 1);
    if (Event.State == FilledState) {
      ++Events;
      Text += Format("%4u  %02u:%02u  %5u\n", Number, Event.Minutes / 60U, Event.Minutes % 60U, Event.ErrorLevel);
    } else {
      Text += Format("%4u  --:--      -  empty\n", Number);
    }
  }
  return Text + Format("%u %s\n", Events, Events == 1 ? "event" : "events");
}

int RunShow(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput) {
  if (Arguments.size() == 1) {
    const std::string_view Option = Arguments[0];
    if (Option == "-h" || Option == "--help") return Answer(Output, ErrorOutput, UsageText, "the help");
    if (Option == "--version") return Answer(Output, ErrorOutput, VersionText, "the version");
  }
  if (Arguments.size() != 1 || Arguments[0][0] == '-') {
    const std::string Problem =
        Arguments.size() == 1 ? "unknown option " + Quote(Arguments[0]) : "expected one schedule file";
    (void)Put(ErrorOutput, std::string(ProgramName) + ": " + Problem + " (try 'tarquel-show --help')\n");
    return 2;
  }
  ScheduleBytes Bytes{};
  if (const auto Problem = ReadSchedule(Arguments[0], Bytes)) return Fail(ErrorOutput, *Problem);
  if (const auto Fault = ScheduleFault(Bytes)) return Fail(ErrorOutput, Quote(Arguments[0]) + ": " + *Fault);
  if (const int Failure = Put(Output, ShowSchedule(Bytes)); Failure != 0) {
    return Fail(ErrorOutput, "cannot write the table: " + ErrorText(Failure));
  }
  return 0;
}
