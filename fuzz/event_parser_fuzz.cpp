// SPDX-License-Identifier: MIT
// ParseEventLine on any line: an accepted line gives a whole event in its own
// slot; a rejected line gives exactly one of the three messages, with the
// word it is about, and changes no slot.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/fatal.h"
#include "fuzz/simple_number.h"
#include "schedule/event_parser.h"

namespace {

/// The words of Line, split at spaces only, as plainly as it can be done.
std::vector<std::string> Words(std::string_view Line) {
  std::vector<std::string> Result;
  std::string Word;
  for (const char Ch : Line) {
    if (Ch != ' ') {
      Word += Ch;
    } else if (!Word.empty()) {
      Result.push_back(Word);
      Word.clear();
    }
  }
  if (!Word.empty()) Result.push_back(Word);
  return Result;
}

std::string Cut(const std::string& Text) { return Text.substr(0, 255); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const ShortText Line = std::string_view(reinterpret_cast<const char*>(Data), Size);
  const std::vector<std::string> Word = Words(Line.View());
  const std::string TimeToken = Word.empty() ? "" : Word[0];
  const std::string LevelToken = Word.size() < 2 ? "" : Word[1];
  const std::size_t Slot = 1 + Size % MaxEvents;

  EventTable Table;
  ClearEventTable(Table);
  try {
    ParseEventLine(Line, Table, Slot);
    const EventSlot& Event = Table[Slot - 1];
    if (Event.State != 0 || Event.Minutes > 1439) std::abort();
    // The level is the whole value of the second word.
    if (SimpleNumber(LevelToken) != std::optional<std::int32_t>(Event.ErrorLevel)) std::abort();
    // The time is hours, ":" and minutes, each part empty or digits only.
    const std::size_t Colon = TimeToken.find(':');
    if (TimeToken.size() > 5 || Colon == std::string::npos || Colon == 0 || Colon > 2) std::abort();
    const std::string Hour = TimeToken.substr(0, Colon);
    const std::string Minute = TimeToken.substr(Colon + 1);
    if (Hour.find_first_not_of("0123456789") != std::string::npos) std::abort();
    if (Minute.find_first_not_of("0123456789") != std::string::npos) std::abort();
    const int Minutes = std::atoi(Hour.c_str()) * 60 + std::atoi(Minute.c_str());
    if (Event.Minutes != Minutes) std::abort();
  } catch (const FatalStop& Stop) {
    const std::string_view Message = Stop.Message.View();
    const bool Missing = LevelToken.empty() && Message == "Missing errorlevel speficification in one of your events.";
    const bool BadLevel = !LevelToken.empty() && Message == Cut("Can't make sense of errorlevel '" + LevelToken + "'");
    const bool BadTime = !LevelToken.empty() && Message == Cut("Invalid time format '" + TimeToken + "'");
    if (Missing + BadLevel + BadTime != 1) std::abort();
    // A level is bad exactly when it is no number from 0 to 255, and a bad
    // level is reported before the time.
    const std::optional<std::int32_t> Level = SimpleNumber(LevelToken);
    const bool LevelFits = Level && *Level >= 0 && *Level <= 255;
    if (BadLevel == LevelFits && !Missing) std::abort();
    if (Table[Slot - 1] != EmptySlot) std::abort();
  }
  for (std::size_t Other = 1; Other <= MaxEvents; ++Other) {
    if (Other != Slot && Table[Other - 1] != EmptySlot) std::abort();
  }
  return 0;
}
