// SPDX-License-Identifier: MIT
#include "schedule/fatal.h"

#include <array>
#include <cstdint>

#include "schedule/transcript.h"
#include "system/process.h"
#include "text/text_out.h"
#include "text/visible.h"

namespace {

constexpr std::string_view ConsoleOperation = "writing to console";

// Long enough for the longest line the program writes: the error line is
// "Error: " and a 255-byte message; the runtime-error line adds a fixed
// operation text and the system's reason to a 255-byte name whose every
// byte may take four when made visible.
constexpr std::size_t LineCapacity = 1536;
constexpr std::size_t LongestReason = 256;
using Line = FixedText<LineCapacity>;

struct RunOutputs {
  NativeHandle Console = NoHandle;  // NoHandle: the standard output
  NativeHandle Errors = NoHandle;   // NoHandle: the standard error
};
RunOutputs Outputs;

NativeHandle RunConsole() { return Outputs.Console == NoHandle ? StandardOutput() : Outputs.Console; }
NativeHandle RunErrors() { return Outputs.Errors == NoHandle ? StandardError() : Outputs.Errors; }

/// Puts Number in decimal, at least three digits wide.
void PutErrorNumber(TextWriter& Out, int Number) {
  if (Number < 0) Out.Put("-");
  const auto Magnitude = static_cast<std::uint64_t>(Number < 0 ? -static_cast<std::int64_t>(Number) : Number);
  PutNumber(Out, Magnitude, 3, '0');
}

}  // namespace

void DirectConsole(NativeHandle Console, NativeHandle ErrorOutput) { Outputs = {Console, ErrorOutput}; }

void WriteConsoleLine(std::string_view Text) {
  Line Whole;
  Whole.Put(Text);
  Whole.Put(ConsoleLineEnd);
  if (const int Failure = WriteBytes(RunConsole(), Whole.View().data(), Whole.View().size()); Failure != 0) {
    RuntimeError(Failure, ConsoleOperation);
  }
}

void ShowBanner() {
  WriteConsoleLine("");
  WriteConsoleLine(BannerLine);
  WriteConsoleLine("");
}

void FatalError(const ShortText& Message) {
  Line ErrorLine;
  ErrorLine.Put(ErrorPrefix);
  // A message cut to 255 bytes keeps only whole characters where the
  // console takes UTF-8, as the arguments it quotes do.
  ErrorLine.Put(ConsoleTextIsUtf8 && Message.Length() == ShortText::MaxLength ? WithoutSplitCharacter(Message)
                                                                              : Message.View());
  // Printing the error block can itself fail on a broken console; that
  // ends the run with a runtime error.
  WriteConsoleLine(ErrorLine.View());
  WriteConsoleLine("");
  WriteConsoleLine(UsageLine1);
  WriteConsoleLine("");
  WriteConsoleLine(UsageLine2);
  WriteConsoleLine(UsageLine3);
  WriteConsoleLine("");
  EndProgram(FatalExitStatus);
}

void RuntimeError(int ErrorNumber, std::string_view Operation, const ShortText& Name) {
  std::array<char, LongestReason> ReasonRoom;
  Line Report;
  Report.Put("Runtime error ");
  PutErrorNumber(Report, ErrorNumber);
  Report.Put(" at ");
  Report.Put(Operation);
  if (!Name.Empty()) {
    Report.Put(" ");
    PutQuoted(Report, Name, Visibility::Controls);
  }
  Report.Put(" (");
  Report.Put(ErrorReason(ErrorNumber, ReasonRoom));
  Report.Put(").");
  Report.Put(ConsoleLineEnd);
  // A failure to write the report is not reported: there is nowhere left.
  (void)WriteBytes(RunErrors(), Report.View().data(), Report.View().size());
  EndProgram(ErrorNumber);
}
