// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_CHECK_H
#define TARQUEL_CHECKER_CHECK_H

// tarquel-check's core: reads an event file with the compiler's own line
// cutter and line check and finds every fault and trap in it, handing each
// finding on as soon as it is found. It touches no file and no console, and
// holds no more than one line and one finding at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "schedule/line_check.h"
#include "schedule/line_cutter.h"
#include "schedule/schedule_codec.h"
#include "text/short_text.h"
#include "text/text_out.h"

enum class Severity : std::uint8_t { Error, Warning, Note };

/// One finding. Line counts lines as the reader cuts them, Column is the
/// byte column of the word concerned, both from 1; both are 0 for a finding
/// about a file that holds no byte at all.
struct Finding {
  std::uint64_t Line;
  std::uint64_t Column;
  Severity Level;
  std::string_view Text;  // raw bytes, valid during the call; PutFinding makes them visible
};

/// Told of each finding as it is found.
class FindingSink {
 public:
  virtual void Take(const Finding& Found) = 0;

 protected:
  FindingSink() = default;
  ~FindingSink() = default;
  FindingSink(const FindingSink&) = default;
  FindingSink& operator=(const FindingSink&) = default;
};

/// Takes every line the compiler's line cutter cuts (see CutLines), as
/// CutLines<LineSink> and FinishLines<LineSink> hand them on: the check and
/// the fixer share the one cutting loop, which a DOS program has room for
/// once.
class LineSink {
 public:
  static constexpr bool SeesEveryLine = true;
  /// Takes Line; false ends the file.
  virtual bool TakeLine(const CutLine& Line) = 0;

 protected:
  LineSink() = default;
  ~LineSink() = default;
  LineSink(const LineSink&) = default;
  LineSink& operator=(const LineSink&) = default;
};

/// What checking one event file found, besides the findings.
struct CheckSummary {
  EventTable Table{};      // the accepted events in their slots
  std::size_t Events = 0;  // event lines accepted
  std::size_t Errors = 0;  // event lines the compiler rejects
  std::size_t Warnings = 0;
  // The fault the compiler stops at, when Errors > 0:
  std::size_t FirstFaultSlot = 0;    // the slot its line takes, 1 to 10
  std::uint64_t FirstFaultLine = 0;  // its line number
  ShortText FirstFaultMessage{};     // the compiler's message, as it prints it after "Error: "
};

/// How a file's first bytes tell that it is UTF-16: a byte order mark,
/// FF FE or FE FF, or NUL at every other place of its first bytes.
enum class Utf16Form : std::uint8_t { None, Little, Big };

/// Reads a file's first bytes, one at a time, until it can tell its form.
class Utf16Sniff {
 public:
  static constexpr std::uint8_t Window = 16;  // the bytes that settle it
  void Take(char Ch);
  /// Settles the form of a file that ended before it was decided.
  void End();
  [[nodiscard]] bool Decided() const { return Settled; }
  [[nodiscard]] Utf16Form Form() const { return Found; }

 private:
  std::uint8_t Seen = 0;
  char First = 0;
  bool Little = true;  // NUL at every odd place and nowhere else, so far
  bool Big = true;     // NUL at every even place and nowhere else, so far
  bool Settled = false;
  Utf16Form Found = Utf16Form::None;
};

/// The form of the whole file Bytes.
[[nodiscard]] Utf16Form Utf16FormOf(std::string_view Bytes);

/// Checks one event file fed to it block by block, in blocks of any size.
class EventFileCheck final : private LineSink {
 public:
  explicit EventFileCheck(FindingSink& Findings);

  /// Takes the next Block of the file. The bytes after a Ctrl-Z are only
  /// counted. A file found to be UTF-16 gets one finding, at its end, in
  /// place of those of the lines its bytes make; the summary stays the
  /// compiler's verdict.
  void Feed(std::string_view Block);

  /// True once a Ctrl-Z has ended the file: later bytes are only counted.
  [[nodiscard]] bool Ended() const { return Cutter.AtEnd; }

  /// Ends the file and returns the summary; the check is spent then.
  [[nodiscard]] CheckSummary Finish();

 private:
  /// Each line the cutter cuts: SeeLine.
  bool TakeLine(const CutLine& Line) override {
    SeeLine(Line);
    return true;
  }
  /// The text of the finding being built, and its place.
  struct Draft {
    std::uint64_t Line;
    std::uint64_t Column;
    Severity Level;
  };

  /// An event line taken, kept to find the same line or time twice.
  struct TakenLine {
    std::uint64_t Number;
    ShortText Head;
    EventSlot Event;
  };

  void SeeLine(const CutLine& Line);
  void JudgeEvent(const CutLine& Line);
  void JudgePassedOver(const CutLine& Line);
  void PutFault(TextWriter& Out, const LineCheck& Check);
  void GiveHints(const CutLine& Line);
  void CompareWithTaken(const CutLine& Line, const EventSlot& Event, std::uint64_t TimeColumn);
  void JudgeWords(const CutLine& Line, std::string_view TimeWord, std::uint64_t TimeColumn, std::string_view LevelWord,
                  std::uint64_t LevelColumn);
  /// Starts a finding; its text is put into Text, and Send hands it on.
  TextWriter& Begin(std::uint64_t Line, std::uint64_t Column, Severity Level);
  void Send();
  /// Cuts the bytes held while the form of the file was unknown.
  void Release();

  FindingSink* Sink;
  CheckSummary Summary;
  LineCutter Cutter;
  Draft Current{};
  FixedText<1024> Text;  // a finding quotes at most three words of 255 bytes
  Utf16Sniff Sniff;
  std::array<char, Utf16Sniff::Window> Held{};  // the first bytes, until Sniff has decided
  std::size_t HeldCount = 0;
  bool Muted = false;  // the file is UTF-16: the findings of its bytes are not handed on
  std::uint64_t BytesFed = 0;
  std::uint64_t CtrlZOffset = 0;  // where the Ctrl-Z that ended the file stands
  std::uint64_t CtrlZLine = 0;    // its line, or 0 when no Ctrl-Z ended the file
  std::uint64_t CtrlZColumn = 0;
  bool AnyEventLine = false;
  std::uint64_t EventLines = 0;       // every event line, the passed-over ones included
  std::uint64_t FirstPassedOver = 0;  // the line number of the first passed over, or 0
  std::uint64_t FirstPassedColumn = 0;
  std::uint64_t LastPassedOver = 0;
  std::array<TakenLine, MaxEvents> Taken;  // the first TakenCount are set
  std::size_t TakenCount = 0;
};

/// Puts "FILE:LINE:COLUMN: error: TEXT" and a line end, or "FILE: warning:
/// TEXT" for a finding without a place, with FileName and Text made visible
/// (see Visibility::Ascii).
void PutFinding(TextWriter& Out, std::string_view FileName, const Finding& Found);

/// Prints each finding of the file FileName as it comes, as tarquel-check
/// prints it (PutFinding). Into and FileName must outlive it.
class FindingPrinter final : public FindingSink {
 public:
  FindingPrinter(TextWriter& Into, std::string_view FileName) : Out(&Into), Name(FileName) {}
  void Take(const Finding& Found) override { PutFinding(*Out, Name, Found); }

 private:
  TextWriter* Out;
  std::string_view Name;
};

/// Puts "FILE: 4 events, 1 error, 2 warnings" and a line end.
void PutSummary(TextWriter& Out, std::string_view FileName, const CheckSummary& Summary);

#endif  // TARQUEL_CHECKER_CHECK_H
