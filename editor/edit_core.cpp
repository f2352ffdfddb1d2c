// SPDX-License-Identifier: MIT
#include "editor/edit_core.h"

#include <array>

#include "tool/tool_options.h"

// Turns text into decisions without touching a file or a console: arguments into a request, the
// editor setting into words, an edited copy into a verdict, a typed line into a reply and a file
// name into a prefix. SplitCommand drives WordBuilder, which writes bytes straight into the free
// tail of CommandWords and commits each finished word through Add. Results point into the caller's
// text or into the CommandWords, so these must outlive them.
EditRequest ReadEditArguments(std::span<const char* const> Arguments) {
  EditRequest Request;
  bool OptionsEnded = false;
  const auto Take = [&](const char*& Slot, const char* Argument) {
    // Marks the request but lets reading go on, so a later --help or unknown option still settles
    // the answer.
    if (Request.Prefix != nullptr || Request.File != nullptr) Request.What = EditRequest::Ask::TooManyFiles;
    Slot = Argument;
  };
  for (const char* Argument : Arguments) {
    const std::string_view Text(Argument);
    if (!OptionsEnded && Text.size() >= 2 && Text[0] == '-' && (Text[1] == 'e' || Text[1] == 'E')) {
      Take(Request.Prefix, Argument);
      continue;
    }
    if (!OptionsEnded && (Text == "-n" || Text == "--no-compile")) {
      Request.NoCompile = true;
      continue;
    }
    if (const ColourOption Read = OptionsEnded ? ColourOption::NotOne : ReadEditColour(Text, Request.Colour);
        Read != ColourOption::NotOne) {
      // A fresh request drops whatever was gathered so far; only the offending argument is passed
      // back.
      if (Read == ColourOption::BadValue) return {EditRequest::Ask::UnknownOption, nullptr, nullptr, Argument};
      continue;
    }
    switch (KindOfArgument(Text, OptionsEnded)) {
      case ArgumentKind::Help:
        return {EditRequest::Ask::Help};
      case ArgumentKind::Version:
        return {EditRequest::Ask::Version};
      case ArgumentKind::Unknown:
        return {EditRequest::Ask::UnknownOption, nullptr, nullptr, Argument};
      case ArgumentKind::Operand:
        Take(Request.File, Argument);
        break;
      case ArgumentKind::EndOfOptions:
        break;
    }
  }
  return Request;
}

bool CommandWords::Add(std::string_view Word) {
  // The extra byte is the NUL. Used never exceeds Room, so the subtraction cannot wrap.
  if (Count == MaxWords || Word.size() + 1 > Room - Used) return false;
  char* Start = Chars.data() + Used;
  Word.copy(Start, Word.size());
  Start[Word.size()] = '\0';
  Starts[Count++] = Used;
  Used += Word.size() + 1;
  return true;
}

std::span<const char* const> CommandWords::View() const {
  // Pointers are rebuilt from the offsets at each call, so a copied object never hands out
  // addresses inside its source.
  for (std::size_t I = 0; I < Count; ++I) Pointers[I] = Chars.data() + Starts[I];
  return {Pointers.data(), Count};
}

/// Builds one word byte by byte at the end of the words' room.
class WordBuilder {
 public:
  explicit WordBuilder(CommandWords& Into) : Words(&Into) {}
  [[nodiscard]] bool Put(char Byte) {
    // Keeps a byte free for the NUL that Add writes: with a Room of 8192 and nothing used, a word
    // holds at most 8191 bytes.
    if (Words->Used + Length + 1 >= CommandWords::Room) return false;
    Words->Chars[Words->Used + Length++] = Byte;
    Open = true;
    return true;
  }
  /// Starts a word even if no byte follows: '' is an empty word.
  void Begin() { Open = true; }
  [[nodiscard]] bool End() {
    // No word is open after a blank, so a run of blanks adds no empty words.
    if (!Open) return true;
    Open = false;
    const bool Fits = Words->Add(std::string_view(Words->Chars.data() + Words->Used, Length));
    Length = 0;
    return Fits;
  }

 private:
  CommandWords* Words;
  std::size_t Length = 0;
  bool Open = false;
};

SplitFault SplitCommand(std::string_view Setting, bool Backslashes, CommandWords& Words) {
  Words = CommandWords{};
  WordBuilder Word(Words);
  const auto IsBlank = [](char Ch) { return Ch == ' ' || Ch == '\t' || Ch == '\n'; };
  for (std::size_t I = 0; I < Setting.size(); ++I) {
    const char Ch = Setting[I];
    bool Fits = true;
    if (IsBlank(Ch)) {
      Fits = Word.End();
    } else if (Ch == '\\' && Backslashes) {
      if (I + 1 == Setting.size()) {
        Fits = Word.Put('\\');  // a backslash that ends the text stands for itself
      } else if (Setting[++I] != '\n') {
        // Backslash and space keep the space inside the word; backslash and line feed put nothing
        // and leave the word open.
        Fits = Word.Put(Setting[I]);
      }
    } else if (Ch == '\'' && Backslashes) {
      const std::size_t Close = Setting.find('\'', I + 1);
      if (Close == std::string_view::npos) return SplitFault::OpenQuote;
      Word.Begin();
      // Stops on the closing quote, which the outer loop then steps past. The word stays open, so
      // 'a'b gives ab.
      for (++I; Fits && I < Close; ++I) Fits = Word.Put(Setting[I]);
    } else if (Ch == '"') {
      Word.Begin();
      for (++I;; ++I) {
        if (I == Setting.size()) return SplitFault::OpenQuote;
        const char Inner = Setting[I];
        if (Inner == '"') break;
        // Before any other byte the backslash is kept: "a\b" gives all three bytes.
        if (Inner == '\\' && Backslashes && I + 1 < Setting.size() &&
            std::string_view("$`\"\\\n").find(Setting[I + 1]) != std::string_view::npos) {
          if (Setting[++I] == '\n') continue;
          Fits = Word.Put(Setting[I]);
        } else {
          Fits = Word.Put(Inner);
        }
        if (!Fits) break;
      }
    } else {
      Fits = Word.Put(Ch);
    }
    if (!Fits) return SplitFault::TooLong;
  }
  // The last word may have no blank after it to end it.
  if (!Word.End()) return SplitFault::TooLong;
  return Words.Size() == 0 ? SplitFault::Blank : SplitFault::None;
}

AfterEdit JudgeEdit(bool EditorSucceeded, std::string_view Before, std::string_view After, FindingSink& Findings,
                    CheckSummary& Summary) {
  // Tested first, so a changed copy is not even checked after a failed run. Summary is written
  // only when the check runs.
  if (!EditorSucceeded) return AfterEdit::EditorFailed;
  if (Before == After) return AfterEdit::NoChange;
  EventFileCheck Check(Findings);
  Check.Feed(After);
  Summary = Check.Finish();
  return Summary.Errors != 0 ? AfterEdit::Rejected : AfterEdit::Save;
}

Reply ReadReply(std::string_view Line, bool Ended) {
  const std::size_t First = Line.find_first_not_of(" \t\r");
  const std::size_t Last = Line.find_last_not_of(" \t\r");
  const std::string_view Word = First == std::string_view::npos ? "" : Line.substr(First, Last - First + 1);
  // The word in lower case; one of more than four bytes is none of them.
  std::array<char, 4> Lower{};
  if (Word.size() > Lower.size()) return Ended ? Reply::Exit : Reply::Unclear;
  for (std::size_t I = 0; I < Word.size(); ++I)
    Lower[I] = Word[I] >= 'A' && Word[I] <= 'Z' ? static_cast<char>(Word[I] - 'A' + 'a') : Word[I];
  // Limited to the typed length, so the unused zero bytes do not spoil the comparison.
  const std::string_view Said(Lower.data(), Word.size());
  if (Said == "e" || Said == "edit") return Reply::EditAgain;
  if (Said == "x" || Said == "exit") return Reply::Exit;
  // Reached only when no answer matched: a final "e" without a line end still edits again.
  return Ended ? Reply::Exit : Reply::Unclear;
}

bool CompilePrefixOf(std::string_view File, std::string_view& Prefix) {
  constexpr std::string_view Suffix = ".cfg";
  // Guards the subtraction below, which would wrap for a shorter name.
  if (File.size() < Suffix.size()) return false;
  const std::string_view Tail = File.substr(File.size() - Suffix.size());
  for (std::size_t I = 0; I < Suffix.size(); ++I) {
    const char Ch = Tail[I] >= 'A' && Tail[I] <= 'Z' ? static_cast<char>(Tail[I] - 'A' + 'a') : Tail[I];
    if (Ch != Suffix[I]) return false;
  }
  // "maps/A.CFG" gives "maps/A", and ".cfg" alone gives an empty prefix.
  Prefix = File.substr(0, File.size() - Suffix.size());
  return true;
}
