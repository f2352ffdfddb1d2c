// SPDX-License-Identifier: MIT
#include "text/visible.h"

namespace {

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

}  // namespace

void PutVisible(TextWriter& Out, std::string_view Text, Visibility Rule) {
  std::size_t Plain = 0;  // where the run of bytes kept as they are starts
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const auto Byte = static_cast<unsigned char>(Text[I]);
    const bool Control = Byte < 0x20 || Byte == 0x7F;
    // A C1 control is two bytes in UTF-8; both are written out.
    const bool C1 = Rule == Visibility::Controls && Byte == 0xC2 && I + 1 < Text.size() &&
                    static_cast<unsigned char>(Text[I + 1]) >= 0x80 && static_cast<unsigned char>(Text[I + 1]) <= 0x9F;
    const bool Escaped = Control || C1 || (Rule == Visibility::Ascii && Byte > 0x7E);
    if (!Escaped) continue;
    Out.Put(Text.substr(Plain, I - Plain));
    if (const std::string_view Name = NamedEscape(Byte, Rule); !Name.empty()) {
      Out.Put(Name);
    } else {
      PutEscaped(Out, Byte);
    }
    if (C1) PutEscaped(Out, static_cast<unsigned char>(Text[++I]));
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
