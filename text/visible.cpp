// SPDX-License-Identifier: MIT
#include "text/visible.h"

namespace {

// Where the bytes 80 to 9F are letters of the code page (DOS), not controls:
// set by the build for the platform.
constexpr bool CodePageLetters = TARQUEL_CODE_PAGE_LETTERS != 0;

void PutEscaped(TextWriter& Out, unsigned char Byte) {
  Out.Put("\\x");
  PutHex(Out, Byte, 2);
}

/// The named escape of Byte, or an empty text when it has none under Rule.
std::string_view NamedEscape(unsigned char Byte, Visibility Rule) {
  if (Byte == '\t') return "\\t";
  if (Rule == Visibility::Ascii) return {};
  if (Byte == '\n') return "\\n";
  if (Byte == '\r') return "\\r";
  return {};
}

/// The length of the UTF-8 character that starts at Text[At], or 0 when no
/// whole one does (a lone continuation byte, a character cut short, an
/// overlong form, a surrogate, a code point past 10FFFF).
std::size_t Utf8Length(std::string_view Text, std::size_t At) {
  const auto Lead = static_cast<unsigned char>(Text[At]);
  std::size_t Length = 0;
  unsigned char Low = 0x80;  // the range of the second byte
  unsigned char High = 0xBF;
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;
    if (Lead == 0xED) High = 0x9F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;
  } else {
    return 0;
  }
  if (Text.size() - At < Length) return 0;
  for (std::size_t K = 1; K < Length; ++K) {
    const auto Next = static_cast<unsigned char>(Text[At + K]);
    if (Next < (K == 1 ? Low : 0x80) || Next > (K == 1 ? High : 0xBF)) return 0;
  }
  return Length;
}

}  // namespace

void PutVisible(TextWriter& Out, std::string_view Text, Visibility Rule) {
  std::size_t Plain = 0;  // where the run of bytes kept as they are starts
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const auto Byte = static_cast<unsigned char>(Text[I]);
    std::size_t Escaped = 0;  // how many bytes from I are written out
    if (Byte < 0x20 || Byte == 0x7F || (Rule == Visibility::Ascii && Byte > 0x7E)) {
      Escaped = 1;
    } else if (Rule == Visibility::Controls && Byte >= 0x80) {
      const std::size_t Length = Utf8Length(Text, I);
      if (Length == 2 && Byte == 0xC2 && static_cast<unsigned char>(Text[I + 1]) <= 0x9F) {
        Escaped = 2;  // a C1 control in UTF-8
      } else if (Length == 0 && Byte <= 0x9F && !CodePageLetters) {
        Escaped = 1;  // a C1 control on its own
      } else if (Length > 1) {
        I += Length - 1;  // a letter, kept whole
      }
    }
    if (Escaped == 0) continue;
    Out.Put(Text.substr(Plain, I - Plain));
    if (const std::string_view Name = NamedEscape(Byte, Rule); !Name.empty()) {
      Out.Put(Name);
    } else {
      PutEscaped(Out, Byte);
    }
    if (Escaped == 2) PutEscaped(Out, static_cast<unsigned char>(Text[++I]));
    Plain = I + 1;
  }
  Out.Put(Text.substr(Plain));
}

void PutQuoted(TextWriter& Out, std::string_view Text, Visibility Rule) {
  Out.Put("'");
  PutVisible(Out, Text, Rule);
  Out.Put("'");
}

ShortText VisibleWord(std::string_view Text) {
  ShortText Visible;
  ShortTextWriter Out(Visible);
  PutVisible(Out, Text, Visibility::Controls);
  return Visible;
}
