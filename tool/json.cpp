// SPDX-License-Identifier: MIT
#include "tool/json.h"

#include <array>

namespace {

// Writes JSON strings, keys and numbers piece by piece onto a TextWriter. Strings and keys share
// one escaping path, which asks Utf8Length whether the bytes from 80 up form a whole character.
// Braces and the choice of First are left to the caller.
constexpr std::string_view HexDigits = "0123456789ABCDEF";

bool Continues(char Ch) { return (static_cast<unsigned char>(Ch) & 0xC0U) == 0x80U; }

}  // namespace

std::size_t Utf8Length(std::string_view Text) {
  if (Text.empty()) return 0;
  const auto Lead = static_cast<unsigned char>(Text[0]);
  if (Lead < 0x80U) return 1;
  // The second byte's range excludes overlong forms, surrogates and code
  // points past U+10FFFF.
  std::size_t Length = 0;
  unsigned char Low = 0x80U;
  unsigned char High = 0xBFU;
  if (Lead >= 0xC2U && Lead <= 0xDFU) {
    Length = 2;
  } else if (Lead >= 0xE0U && Lead <= 0xEFU) {
    Length = 3;
    if (Lead == 0xE0U) Low = 0xA0U;
    if (Lead == 0xEDU) High = 0x9FU;
  } else if (Lead >= 0xF0U && Lead <= 0xF4U) {
    Length = 4;
    if (Lead == 0xF0U) Low = 0x90U;
    if (Lead == 0xF4U) High = 0x8FU;
  } else {
    return 0;
  }
  // Must come before Text[1] is read: a lone C3 at the end gives 0 here.
  if (Text.size() < Length) return 0;
  const auto Second = static_cast<unsigned char>(Text[1]);
  // E0 80 80 fails here, as 80 is below the Low of A0.
  if (Second < Low || Second > High) return 0;
  for (std::size_t I = 2; I < Length; ++I) {
    if (!Continues(Text[I])) return 0;
  }
  return Length;
}

void PutJsonString(TextWriter& Out, std::string_view Text) {
  Out.Put("\"");
  std::size_t Plain = 0;  // the start of the bytes not yet put
  for (std::size_t I = 0; I < Text.size();) {
    const auto Ch = static_cast<unsigned char>(Text[I]);
    // Written points into Escape, so it has to be put before this pass of the loop ends.
    std::array<char, 6> Escape{};
    std::string_view Written;
    std::size_t Length = 1;
    if (Ch == '"' || Ch == '\\') {
      Escape = {'\\', static_cast<char>(Ch)};
      Written = {Escape.data(), 2};
    } else if (Ch == '\n' || Ch == '\r' || Ch == '\t') {
      Escape = {'\\', Ch == '\n' ? 'n' : (Ch == '\r' ? 'r' : 't')};
      Written = {Escape.data(), 2};
    } else if (Ch < 0x20U) {
      Escape = {'\\', 'u', '0', '0', HexDigits[Ch >> 4U], HexDigits[Ch & 0xFU]};
      Written = {Escape.data(), 6};
    } else if (Ch >= 0x80U) {
      Length = Utf8Length(Text.substr(I));
      if (Length == 0) {
        // Steps over the bad byte alone, so the next one is judged afresh: a lone 9B becomes
        // \\x9B, which a JSON reader turns into \x9B.
        Length = 1;
        // The JSON for a backslash, then x and the two digits.
        Escape = {'\\', '\\', 'x', HexDigits[Ch >> 4U], HexDigits[Ch & 0xFU]};
        Written = {Escape.data(), 5};
      }
    }
    // Bytes that need no escape wait and go out in one piece. For a, line feed, b, the a is put at
    // I = 1, then \n, and Plain becomes 2; the b follows after the loop.
    if (!Written.empty()) {
      Out.Put(Text.substr(Plain, I - Plain));
      Out.Put(Written);
      Plain = I + Length;
    }
    I += Length;
  }
  Out.Put(Text.substr(Plain));
  Out.Put("\"");
}

void PutJsonKey(TextWriter& Out, std::string_view Key, bool First) {
  // The comma goes before each member but the first, so none trails after the last.
  if (!First) Out.Put(",");
  PutJsonString(Out, Key);
  Out.Put(":");
}

void PutJsonNumber(TextWriter& Out, std::string_view Key, std::uint64_t Number, bool First) {
  PutJsonKey(Out, Key, First);
  PutNumber(Out, Number);
}
