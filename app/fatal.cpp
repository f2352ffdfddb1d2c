#include "app/fatal.h"

#include <array>
#include <cstring>

#include "schedule/file_descriptor.h"

namespace {

constexpr std::string_view BannerText = "Tarquel v1.10 - External Event Compiler for Kivo";
constexpr std::string_view ErrorPrefix = "Error: ";
constexpr std::string_view UsageLine1 = "Usage: kivo [ -eEvent_fname_prefix ]";
constexpr std::string_view UsageLine2 = "      -e ,Specifies which event file to use. filename suffix is always '.cfg'";
constexpr std::string_view UsageLine3 = "          Default to -cQarl";
constexpr std::string_view ConsoleOperation = "writing to console";

// Long enough for the longest line the program writes: the error line is
// "Error: " and a 255-byte message; the runtime-error line adds a fixed
// operation text to a 255-byte name.
constexpr std::size_t LineCapacity = 512;

/// Copies Pieces one after another into Line and returns the length used.
/// REQUIRES: the pieces fit in LineCapacity.
template <typename... Texts>
std::size_t JoinInto(std::array<char, LineCapacity>& Line, const Texts&... Pieces) {
  std::size_t Used = 0;
  for (const std::string_view Piece : {std::string_view(Pieces)...}) {
    std::memcpy(Line.data() + Used, Piece.data(), Piece.size());
    Used += Piece.size();
  }
  return Used;
}

}  // namespace

void FatalError(const ShortText& Message) { throw FatalStop{Message}; }

void RuntimeError(int ErrorNumber, std::string_view Operation, const ShortText& Name) {
  throw RuntimeStop{ErrorNumber, Operation, Name};
}

void WriteConsoleLine(int ConsoleFd, std::string_view Text) {
  std::array<char, LineCapacity> Line;
  const std::size_t Size = JoinInto(Line, Text, "\n");
  if (const int Failure = WriteBytes(ConsoleFd, Line.data(), Size); Failure != 0) {
    RuntimeError(Failure, ConsoleOperation);
  }
}

void ShowBanner(int ConsoleFd) {
  WriteConsoleLine(ConsoleFd, "");
  WriteConsoleLine(ConsoleFd, BannerText);
  WriteConsoleLine(ConsoleFd, "");
}

void ShowFatalError(int ConsoleFd, const ShortText& Message) {
  std::array<char, LineCapacity> Line;
  const std::size_t Size = JoinInto(Line, ErrorPrefix, Message);
  WriteConsoleLine(ConsoleFd, {Line.data(), Size});
  WriteConsoleLine(ConsoleFd, "");
  WriteConsoleLine(ConsoleFd, UsageLine1);
  WriteConsoleLine(ConsoleFd, "");
  WriteConsoleLine(ConsoleFd, UsageLine2);
  WriteConsoleLine(ConsoleFd, UsageLine3);
  WriteConsoleLine(ConsoleFd, "");
}

void ShowRuntimeError(int ErrorFd, const RuntimeStop& Stop) {
  // Error numbers are at most three digits; the modulo keeps the field
  // three digits wide even for a number that is not.
  const int Number = Stop.ErrorNumber % 1000;
  const std::array<char, 3> Digits = {static_cast<char>('0' + Number / 100), static_cast<char>('0' + Number / 10 % 10),
                                      static_cast<char>('0' + Number % 10)};
  const std::string_view NumberText(Digits.data(), Digits.size());
  std::array<char, LineCapacity> Line;
  const std::size_t Size =
      Stop.Name.Empty() ? JoinInto(Line, "Runtime error ", NumberText, " at ", Stop.Operation, ".\n")
                        : JoinInto(Line, "Runtime error ", NumberText, " at ", Stop.Operation, " '", Stop.Name, "'.\n");
  (void)WriteBytes(ErrorFd, Line.data(), Size);
}
