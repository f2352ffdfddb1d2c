// SPDX-License-Identifier: MIT
#include "app/fatal.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/visible.h"

namespace {

constexpr std::string_view BannerText = "Tarquel v1.10 - External Event Compiler for Kivo";
constexpr std::string_view ErrorPrefix = "Error: ";
constexpr std::string_view UsageLine1 = "Usage: kivo [ -eEvent_fname_prefix ]";
constexpr std::string_view UsageLine2 = "      -e ,Specifies which event file to use. filename suffix is always '.cfg'";
constexpr std::string_view UsageLine3 = "          Default to -cQarl";
constexpr std::string_view ConsoleOperation = "writing to console";

// Long enough for the longest line the program writes: the error line is
// "Error: " and a 255-byte message; the runtime-error line adds a fixed
// operation text and the system's reason to a 255-byte name whose every
// byte may take four when made visible.
constexpr std::size_t LineCapacity = 1536;
constexpr std::size_t LongestReason = 256;

/// Copies Pieces one after another into Line and returns the length used;
/// a piece that does not fit whole is cut.
template <typename... Texts>
std::size_t JoinInto(std::array<char, LineCapacity>& Line, const Texts&... Pieces) {
  std::size_t Used = 0;
  for (const std::string_view Piece : {std::string_view(Pieces)...}) {
    const std::size_t Taken = std::min(Piece.size(), Line.size() - Used);
    std::memcpy(Line.data() + Used, Piece.data(), Taken);
    Used += Taken;
  }
  return Used;
}

/// Writes Number in decimal, at least three digits wide, into Out.
std::string_view ErrorNumberText(int Number, std::array<char, 16>& Out) {
  auto Value = static_cast<unsigned>(Number < 0 ? -Number : Number);
  std::size_t Start = Out.size();
  do {
    Out[--Start] = static_cast<char>('0' + Value % 10);
    Value /= 10;
  } while (Value != 0 || Out.size() - Start < 3);
  if (Number < 0) Out[--Start] = '-';
  return {Out.data() + Start, Out.size() - Start};
}

}  // namespace

void FatalError(const ShortText& Message) { throw FatalStop{Message}; }

void RuntimeError(int ErrorNumber, std::string_view Operation, const ShortText& Name) {
  throw RuntimeStop{ErrorNumber, Operation, Name};
}

void WriteConsoleLine(NativeHandle Console, std::string_view Text) {
  std::array<char, LineCapacity> Line;
  const std::size_t Size = JoinInto(Line, Text, ConsoleLineEnd);
  if (const int Failure = WriteBytes(Console, Line.data(), Size); Failure != 0) {
    RuntimeError(Failure, ConsoleOperation);
  }
}

void ShowBanner(NativeHandle Console) {
  WriteConsoleLine(Console, "");
  WriteConsoleLine(Console, BannerText);
  WriteConsoleLine(Console, "");
}

void ShowFatalError(NativeHandle Console, const ShortText& Message) {
  std::array<char, LineCapacity> Line;
  const std::size_t Size = JoinInto(Line, ErrorPrefix, Message);
  WriteConsoleLine(Console, {Line.data(), Size});
  WriteConsoleLine(Console, "");
  WriteConsoleLine(Console, UsageLine1);
  WriteConsoleLine(Console, "");
  WriteConsoleLine(Console, UsageLine2);
  WriteConsoleLine(Console, UsageLine3);
  WriteConsoleLine(Console, "");
}

void ShowRuntimeError(NativeHandle ErrorOutput, const RuntimeStop& Stop) {
  std::array<char, 16> Digits;
  const std::string_view NumberText = ErrorNumberText(Stop.ErrorNumber, Digits);
  std::array<char, LongestReason> ReasonRoom;
  const std::string_view Reason = ErrorReason(Stop.ErrorNumber, ReasonRoom);
  std::array<char, LongestEscape * ShortText::MaxLength> NameRoom;
  const std::string_view Name = ShowControlBytes(Stop.Name, NameRoom);
  std::array<char, LineCapacity> Line;
  const std::size_t Size = Stop.Name.Empty() ? JoinInto(Line, "Runtime error ", NumberText, " at ", Stop.Operation,
                                                        " (", Reason, ").", ConsoleLineEnd)
                                             : JoinInto(Line, "Runtime error ", NumberText, " at ", Stop.Operation,
                                                        " '", Name, "' (", Reason, ").", ConsoleLineEnd);
  (void)WriteBytes(ErrorOutput, Line.data(), Size);
}
