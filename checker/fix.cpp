// SPDX-License-Identifier: MIT
#include "checker/fix.h"

#include <array>

#include "checker/near.h"
#include "schedule/line_cutter.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

namespace {

/// The text of an event file as the fixer reads it: the bytes from Start,
/// or the low bytes of UTF-16 characters.
class Source {
 public:
  Source(std::string_view Bytes, std::size_t From, std::size_t Step, std::size_t Low)
      : Raw(Bytes), Start(From), Stride(Step), Offset(Low) {}
  [[nodiscard]] std::size_t Size() const { return (Raw.size() - Start) / Stride; }
  [[nodiscard]] char operator[](std::size_t I) const { return Raw[Start + I * Stride + Offset]; }
  /// Puts the text from From to To.
  void Copy(TextWriter& Out, std::size_t From, std::size_t To) const {
    if (Stride == 1) {
      Out.Put(Raw.substr(Start + From, To - From));
      return;
    }
    std::array<char, 64> Piece{};
    while (From < To) {
      std::size_t Used = 0;
      while (Used < Piece.size() && From < To) Piece[Used++] = (*this)[From++];
      Out.Put({Piece.data(), Used});
    }
  }

 private:
  std::string_view Raw;
  std::size_t Start;
  std::size_t Stride;
  std::size_t Offset;
};

/// Whether the UTF-16 text Bytes of Form becomes 8-bit text that the fixer
/// leaves as it is: every character 1 to 255, and no byte order mark at the
/// start of what it becomes. Sets Skip to the length of its own mark.
bool Convertible(std::string_view Bytes, Utf16Form Form, std::size_t& Skip) {
  const std::size_t Low = Form == Utf16Form::Little ? 0 : 1;
  Skip = Bytes.size() >= 2 && Bytes[Low] == '\xFF' && Bytes[1 - Low] == '\xFE' ? 2 : 0;
  if (Bytes.size() % 2 != 0) return false;
  std::array<char, 3> Head{};
  for (std::size_t I = Skip; I < Bytes.size(); I += 2) {
    if (Bytes[I + Low] == '\0' || Bytes[I + 1 - Low] != '\0') return false;
    if ((I - Skip) / 2 < Head.size()) Head[(I - Skip) / 2] = Bytes[I + Low];
  }
  const std::string_view Start(Head.data(), Head.size());
  return !Start.starts_with("\xFF\xFE") && !Start.starts_with("\xFE\xFF") && Start != ByteOrderMark;
}

/// One line being fixed, with room to grow.
class LineFixer {
 public:
  LineFixer(FindingSink& Into, std::uint64_t Number, std::size_t Before)
      : Changes(&Into), LineNumber(Number), Skipped(Before) {}

  void Load(const Source& Text, std::size_t From, std::size_t To) {
    for (Size = 0; From < To; ++From) Room[Size++] = Text[From];
  }
  /// Puts the line with its fixes made, each told; returns the number made.
  std::size_t PutFixedLine(TextWriter& Out);

 private:
  /// Tells that Before, at At of the line, becomes After.
  void Tell(std::size_t At, std::string_view Before, std::string_view After);

  FindingSink* Changes;
  std::uint64_t LineNumber;
  std::size_t Skipped;  // the bytes of the file's line before Room's first
  std::array<char, LongestFixedLine> Room{};
  std::size_t Size = 0;
};

void LineFixer::Tell(std::size_t At, std::string_view Before, std::string_view After) {
  FixedText<2 * ShortText::MaxLength + 32> Note;
  Note.Put("fixed: '");
  Note.Put(Before);
  Note.Put("' -> '");
  Note.Put(After);
  Note.Put("'");
  Changes->Take({LineNumber, Skipped + At + 1, Severity::Note, Note.View()});
}

std::size_t LineFixer::PutFixedLine(TextWriter& Out) {
  const std::string_view Line(Room.data(), Size);
  const ShortText Head(Line);
  const LineReadings Found = ReadNearAll(Head, Size);
  std::size_t At = 0;
  std::size_t Made = 0;
  for (std::size_t I = 0; I < Found.Count; ++I) {
    const NearReading& Near = Found.Near[I];
    if (Near.EditCount == 0) continue;
    const std::string_view Before = Line.substr(Near.At, Near.Length);
    FixedText<ShortText::MaxLength + 16> After;
    PutFixed(After, Before, Near);
    Tell(Near.At, Before, After.View());
    Out.Put(Line.substr(At, Near.At - At));
    Out.Put(After.View());
    At = Near.At + Near.Length;
    ++Made;
  }
  Out.Put(Line.substr(At));
  return Made;
}

/// Takes each line the compiler's line cutter cuts from the text being
/// fixed, and puts it, fixed, after the bytes between it and the line before
/// (its line end), as they are.
class FixedLines final : public LineSink {
 public:
  FixedLines(const Source& Of, TextWriter& Into, FindingSink& Told, std::size_t Before)
      : Text(&Of), Fixed(&Into), Changes(&Told), Skipped(Before) {}

  bool TakeLine(const CutLine& Line) override;

  std::size_t Copied = 0;  // the text put so far
  std::size_t Made = 0;    // the fixes made so far

 private:
  const Source* Text;
  TextWriter* Fixed;
  FindingSink* Changes;
  std::size_t Skipped;  // the marks removed before the first line
};

bool FixedLines::TakeLine(const CutLine& Line) {
  const auto From = static_cast<std::size_t>(Line.Offset);
  const auto To = From + static_cast<std::size_t>(Line.Length);
  Text->Copy(*Fixed, Copied, From);
  if (Line.Length <= LongestFixedLine) {
    LineFixer Fixer(*Changes, Line.Number, Line.Number == 1 ? Skipped : 0);
    Fixer.Load(*Text, From, To);
    Made += Fixer.PutFixedLine(*Fixed);
  } else {
    Text->Copy(*Fixed, From, To);
  }
  Copied = To;
  return true;
}

/// Cuts Text into lines for Take, as the compiler cuts a file, a block at a
/// time, up to a Ctrl-Z or the end.
void CutText(const Source& Text, FixedLines& Take) {
  LineCutter Cutter;
  std::array<char, 64> Block;  // NOLINT(cppcoreguidelines-pro-type-member-init): each block is written before it is cut
  for (std::size_t At = 0; At < Text.Size() && !Cutter.AtEnd;) {
    std::size_t Used = 0;
    while (Used < Block.size() && At < Text.Size()) Block[Used++] = Text[At++];
    CutLines<LineSink>(Cutter, {Block.data(), Used}, Take);
  }
  FinishLines<LineSink>(Cutter, Take);
}

}  // namespace

std::size_t FixEventFile(std::string_view Bytes, TextWriter& Fixed, FindingSink& Changes) {
  std::size_t Made = 0;
  std::size_t Start = 0;
  while (Bytes.substr(Start).starts_with(ByteOrderMark)) Start += ByteOrderMark.size();
  if (Start != 0) {
    Changes.Take({1, 1, Severity::Note, "fixed: the byte order mark '\xEF\xBB\xBF' removed"});
    ++Made;
  }
  Source Text(Bytes, Start, 1, 0);
  // The columns of the first line count the marks removed before it.
  std::size_t Skipped = Start;
  const Utf16Form Form = Utf16FormOf(Bytes.substr(Start));
  if (std::size_t Skip = 0; Form != Utf16Form::None && Convertible(Bytes.substr(Start), Form, Skip)) {
    Text = Source(Bytes, Start + Skip, 2, Form == Utf16Form::Little ? 0 : 1);
    Changes.Take({1, 1, Severity::Note, "fixed: UTF-16 -> 8-bit text"});
    Skipped = 0;  // the columns count characters
    ++Made;
  }
  FixedLines Lines(Text, Fixed, Changes, Skipped);
  CutText(Text, Lines);
  // The last line end, and all after a Ctrl-Z, as they are.
  Text.Copy(Fixed, Lines.Copied, Text.Size());
  return Made + Lines.Made;
}
