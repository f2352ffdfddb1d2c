// SPDX-License-Identifier: MIT
#include "checker/finding_rules.h"

#include <array>

namespace {

// The kinds in the order of the checks, each told by the fixed words its
// text starts (or ends) with. A kind that gains a new text joins its row
// here; tests/report_test.cpp holds a file of each kind.
constexpr std::array Rules = {
    FindingRule{"missing-level", "An event line has no errorlevel after its time.", "Missing errorlevel", ""},
    FindingRule{"bad-level", "An event line's errorlevel is no number from 0 to 255.", "Can't make sense of errorlevel",
                ""},
    FindingRule{"bad-time", "An event line's time is no H:MM or HH:MM time of day.", "Invalid time format", ""},
    FindingRule{"first-fault", "The first fault, where tarquel stops.", "tarquel stops at this line", ""},
    FindingRule{"time-faulty-too", "The time of a line with a faulty errorlevel is faulty too.", "the time '", ""},
    FindingRule{"unread-line-fault", "A line tarquel passes over would be refused if it were read.",
                "if it were taken: ", ""},
    FindingRule{"comment-habit", "A line starts as another system's comment, and tarquel reads it as an event line.",
                "a comment starts with ';' in the first column; a line that starts with", ""},
    FindingRule{"comment-after-mark", "A comment line stands after a byte order mark, which keeps it an event line.",
                "a comment starts with ';' in the first column, and here", ""},
    FindingRule{"space-missing", "A space is missing after a time or errorlevel.", "a space is missing after", ""},
    FindingRule{"stray-separator", "A stray separator stands beside a time or errorlevel.", "a stray '", ""},
    FindingRule{"letter-for-digit", "A letter O or l stands for a digit.", "the letter '", ""},
    FindingRule{"time-separator", "Hours and minutes are parted by another mark than ':'.",
                "the separator of hours and minutes", ""},
    FindingRule{"twelve-hour-clock", "A time is written with am or pm.", "times are on the 24-hour clock", ""},
    FindingRule{"hexadecimal-form", "A hexadecimal errorlevel is written another way than with '$'.",
                "hexadecimal is written with", ""},
    FindingRule{"leading-zeros", "Leading zeros make a time longer than 5 characters.", "leading zeros make", ""},
    FindingRule{"seconds", "A time is written with seconds.", "a time has hours and minutes, and no seconds", ""},
    FindingRule{"two-times", "Two times stand where a time and an errorlevel belong: the line reads two ways.",
                "two times stand where a time and an errorlevel belong", ""},
    FindingRule{"hour-24", "A time has the hour 24.", "there is no hour 24", ""},
    FindingRule{"negative-level", "An errorlevel is negative.", "an errorlevel cannot be negative", ""},
    FindingRule{"fixed", "A fix --fix made.", "fixed: ", ""},
    FindingRule{"passed-over", "The file holds more than ten event lines; tarquel takes the first ten.",
                "the file holds ", " unchecked"},
    FindingRule{"ctrl-z", "A Ctrl-Z ends the file before its last bytes.", "a Ctrl-Z ends the file", ""},
    FindingRule{"no-event", "The file holds no event line.", "no event line", ""},
    FindingRule{"utf-16", "The file is UTF-16, which tarquel reads as bytes.", "the file is UTF-16", ""},
    FindingRule{"byte-order-mark", "The file starts with a UTF-8 byte order mark.",
                "the file starts with a UTF-8 byte order mark", ""},
    FindingRule{"same-line", "An event line repeats an earlier one.", "the same event line as line", ""},
    FindingRule{"same-time", "Two event lines have the same time.", "the same time, ", ""},
    FindingRule{"indented-comment", "A ';' after blanks, which starts no comment.", "only a ';' in the first column",
                ""},
    FindingRule{"tab-separator", "A tab stands between words, where only a space parts them.", "a tab is no separator",
                ""},
    FindingRule{"unprintable-byte", "A time or errorlevel holds a byte that is not printable ASCII.", "'",
                ", a byte that is not printable ASCII"},
    FindingRule{"long-line", "A line is longer than the 255 bytes tarquel reads of it.", "the line is ", " count"},
    FindingRule{"other", "Any other finding.", "", ""},
};

}  // namespace

// The span views the constant table itself, which lasts as long as the program, so a caller may
// keep it. Positions in it are the indexes RuleOf returns. Adding a row shifts the indexes after
// it, so what is kept outside the program should be a rule's Name and not its index.
std::span<const FindingRule> FindingRules() { return Rules; }

// Sorts a finding by its wording alone, so changing the start or end of a message elsewhere can
// move it to another kind without any compile error. The words must stand at the very start:
// "fixed: UTF-16 -> 8-bit text" is a "fixed" finding and not "utf-16", and a fault quoted after
// "if it were taken: " stays "unread-line-fault" whatever it quotes.
std::size_t RuleOf(std::string_view Text) {
  // The bound leaves out the last row, which is the answer when no other fits. Rows are tried from
  // the top, so a new row whose Start is the beginning of a later row's Start would take that
  // row's findings unless its End tells them apart.
  for (std::size_t I = 0; I + 1 < Rules.size(); ++I) {
    // Both ends must fit. A text that starts with "the line is " but does not end with " count" is
    // passed by, and the search goes on; a row with an empty End is decided by its Start alone,
    // since every text ends with the empty string.
    if (Text.starts_with(Rules[I].Start) && Text.ends_with(Rules[I].End)) return I;
  }
  // The result is a valid index for any text, so callers need no "not found" case. This relies on
  // "other" staying the last row.
  return Rules.size() - 1;
}
