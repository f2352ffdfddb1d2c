// SPDX-License-Identifier: MIT
#include "checker/check_files.h"

#include <array>

#include "checker/check.h"
#include "system/output.h"
#include "text/tool_options.h"
#include "text/words.h"

namespace {

constexpr std::string_view ProgramName = "tarquel-check";
constexpr std::string_view VersionText = "tarquel-check " TARQUEL_VERSION "\n";
constexpr std::string_view UsageText =
    "Usage: tarquel-check [-ePREFIX]... [FILE]...\n"
    "Reads each Tarquel event file FILE (such as qarl.cfg) as tarquel does and\n"
    "reports every fault and trap in it at once, one per line, as\n"
    "FILE:LINE:COLUMN: error|warning|note: TEXT, then a count for each file.\n"
    "-ePREFIX checks the file that tarquel -ePREFIX compiles (PREFIX upper-cased,\n"
    "then .cfg); with no FILE and no -e, qarl.cfg, as tarquel with no argument.\n"
    "Exits with 0 when tarquel would compile every FILE, 1 when it would reject\n"
    "one, and 2 when a FILE cannot be read. The files are only read.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

using OutputText = WriterOnto<BufferedOutput>;

/// Prints each finding of the file Name as it comes.
class Printer final : public FindingSink {
 public:
  Printer(TextWriter& Into, std::string_view Name) : Out(&Into), FileName(Name) {}
  void Take(const Finding& Found) override { PutFinding(*Out, FileName, Found); }

 private:
  TextWriter* Out;
  std::string_view FileName;
};

/// Writes "tarquel-check: ", the problem Write puts, and a line end.
template <typename Writer>
void Complain(NativeHandle ErrorOutput, Writer Write) {
  BufferedOutput Errors(ErrorOutput);
  Complain(Errors, ProgramName, Write);
}

void PutSystemReason(TextWriter& Out, int Error) {
  std::array<char, 256> Room{};
  Out.Put(ErrorReason(Error, Room));
}

/// "cannot VERB 'PATH': REASON".
void PutCannot(TextWriter& Out, std::string_view Verb, std::string_view Path, int Error) {
  Out.Put("cannot ");
  Out.Put(Verb);
  Out.Put(" ");
  PutQuoted(Out, Path, Visibility::Ascii);
  Out.Put(": ");
  PutSystemReason(Out, Error);
}

std::array<char, ReadBlockSize> Block;

/// Checks the file Path, printing its findings and its summary to Report.
/// Returns the file's status: Good, Found (tarquel would reject it) or
/// Trouble (it cannot be read; the reason has gone to ErrorOutput).
ToolStatus CheckFile(const char* Path, BufferedOutput& Report, NativeHandle ErrorOutput) {
  SystemFile File;
  FileStatus Status;
  if (const int Error = OpenForReading(Path, File, &Status); Error != 0) {
    Complain(ErrorOutput, [&](TextWriter& Out) {
      if (Error == DirectoryError()) {
        PutQuoted(Out, Path, Visibility::Ascii);
        Out.Put(" is a directory, not an event file");
      } else {
        PutCannot(Out, "open", Path, Error);
      }
    });
    return ToolStatus::Trouble;
  }
  OutputText Out(Report);
  Printer Print(Out, Path);
  EventFileCheck Check(Print);
  // A regular file is read to its end, so that the bytes after a Ctrl-Z can
  // be counted; a pipe or a terminal may never end, and is read no further.
  const bool ToTheEnd = Status.Kind == FileKind::Regular;
  const int ReadError = ReadBlocks(File.Get(), Block, [&](std::string_view Bytes) {
    Check.Feed(Bytes);
    return ToTheEnd || !Check.Ended();
  });
  if (ReadError != 0) {
    Complain(ErrorOutput, [&](TextWriter& Complaint) { PutCannot(Complaint, "read", Path, ReadError); });
    return ToolStatus::Trouble;
  }
  if (const int Error = File.Close(); Error != 0) {
    Complain(ErrorOutput, [&](TextWriter& Complaint) { PutCannot(Complaint, "close", Path, Error); });
    return ToolStatus::Trouble;
  }
  const CheckSummary Summary = Check.Finish();
  PutSummary(Out, Path, Summary);
  return Summary.Errors != 0 ? ToolStatus::Found : ToolStatus::Good;
}

/// Writes the help or the version, and More; 0, or 2 when it cannot be
/// written.
int Answer(NativeHandle Output, std::string_view Text, std::string_view More = {}) {
  BufferedOutput Out(Output);
  Out.Put(Text);
  Out.Put(More);
  return Out.Flush() == 0 ? StatusOf(ToolStatus::Good) : StatusOf(ToolStatus::Trouble);
}

/// The event file "tarquel ARGUMENT" reads when Argument is -e or -E and a
/// prefix: the whole argument upper-cased, without its first two bytes,
/// then ".cfg". An empty text for any other argument.
ShortText PrefixFile(std::string_view Argument, bool OptionsEnded) {
  if (OptionsEnded || Argument.size() < 2 || Argument[0] != '-' || (Argument[1] != 'e' && Argument[1] != 'E'))
    return {};
  ShortText Copy = Argument;
  for (std::size_t I = 0; I < Copy.Length(); ++I) UpCaseChar(Copy[I]);
  return ShortText(Copy.View().substr(2)) + ".cfg";
}

}  // namespace

int RunCheck(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput,
             std::string_view MoreHelp) {
  bool OptionsEnded = false;
  std::size_t Files = 0;
  for (const char* Argument : Arguments) {
    if (!PrefixFile(Argument, OptionsEnded).Empty()) {
      ++Files;
      continue;
    }
    switch (KindOfArgument(Argument, OptionsEnded)) {
      case ArgumentKind::Help:
        return Answer(Output, UsageText, MoreHelp);
      case ArgumentKind::Version:
        return Answer(Output, VersionText);
      case ArgumentKind::Unknown: {
        BufferedOutput Errors(ErrorOutput);
        OutputText Out(Errors);
        PutUnknownOption(Out, ProgramName, Argument, Visibility::Ascii);
        (void)Errors.Flush();
        return StatusOf(ToolStatus::Trouble);
      }
      case ArgumentKind::Operand:
        ++Files;
        break;
      case ArgumentKind::EndOfOptions:
        break;
    }
  }
  ToolStatus Worst = ToolStatus::Good;
  BufferedOutput Report(Output);
  OptionsEnded = false;
  // With no file named, the one tarquel reads with no argument.
  const std::array<const char*, 1> Default = {"qarl.cfg"};
  for (const char* Argument : Files == 0 ? std::span<const char* const>(Default) : Arguments) {
    const ShortText Prefixed = PrefixFile(Argument, OptionsEnded);
    if (Prefixed.Empty() && KindOfArgument(Argument, OptionsEnded) != ArgumentKind::Operand) continue;
    const ToolStatus Status = CheckFile(Prefixed.Empty() ? Argument : Prefixed.CStr(), Report, ErrorOutput);
    if (const int Error = Report.Flush(); Error != 0) {
      Complain(ErrorOutput, [&](TextWriter& Out) {
        Out.Put("cannot write the report: ");
        PutSystemReason(Out, Error);
      });
      return StatusOf(ToolStatus::Trouble);
    }
    // A file that cannot be read weighs more than one tarquel would reject.
    if (Status == ToolStatus::Trouble || (Status == ToolStatus::Found && Worst == ToolStatus::Good)) Worst = Status;
  }
  return StatusOf(Worst);
}
