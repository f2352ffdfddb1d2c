// SPDX-License-Identifier: MIT
#ifndef TARQUEL_EDITOR_EDIT_CORE_H
#define TARQUEL_EDITOR_EDIT_CORE_H

// tarquel-edit's core: what its command line asks, how the setting that
// names the editor splits into words, and what follows a run of the editor.
// It touches no file and no console.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "checker/check.h"
#include "tool/colour.h"

// The DOS build sets smaller rooms (editor/CMakeLists.txt): TQEDIT holds
// them all in its one data segment, beside the stack.
#ifndef TARQUEL_EDIT_LIMIT
#define TARQUEL_EDIT_LIMIT (std::size_t{1} << 20U)
#endif
#ifndef TARQUEL_COMMAND_ROOM
#define TARQUEL_COMMAND_ROOM 8192
#endif
#ifndef TARQUEL_COMMAND_WORDS
#define TARQUEL_COMMAND_WORDS 64
#endif

/// The most bytes an event file and its edited copy may hold: far more
/// than any event file needs, and both are held whole while they are edited.
inline constexpr std::size_t EditLimit = TARQUEL_EDIT_LIMIT;

/// What the command line asks.
struct EditRequest {
  enum class Ask : std::uint8_t { Edit, Help, Version, UnknownOption, TooManyFiles };
  Ask What = Ask::Edit;
  const char* Prefix = nullptr;              // the -ePREFIX argument, whole, when one was given
  const char* File = nullptr;                // the FILE, when one was given
  const char* Unknown = nullptr;             // the unknown option
  bool NoCompile = false;                    // -n, --no-compile
  ColourChoice Colour = ColourChoice::Auto;  // --color[=WHEN], for the report (not on DOS)
};

/// Reads Text when it is --color[=WHEN] into Choice: never one for TQEDIT,
/// which has no colour (edit_colour_option.cpp or edit_colour_option_dos.cpp,
/// as CMake chooses).
[[nodiscard]] ColourOption ReadEditColour(std::string_view Text, ColourChoice& Choice);

/// Reads the arguments after the program name: [-n] [-ePREFIX | FILE], with
/// --help, --version and "--" as the other helpers take them. The first
/// help, version or unknown option settles the answer; a second file or
/// prefix makes TooManyFiles.
[[nodiscard]] EditRequest ReadEditArguments(std::span<const char* const> Arguments);

/// The words of a command, each NUL-terminated, in a fixed room.
class CommandWords {
 public:
  static constexpr std::size_t Room = TARQUEL_COMMAND_ROOM;
  static constexpr std::size_t MaxWords = TARQUEL_COMMAND_WORDS;

  /// Appends Word; false when it does not fit.
  [[nodiscard]] bool Add(std::string_view Word);
  /// The words, valid until the words change or move.
  [[nodiscard]] std::span<const char* const> View() const;
  [[nodiscard]] std::size_t Size() const { return Count; }

 private:
  friend class WordBuilder;
  std::array<char, Room> Chars{};
  std::array<std::size_t, MaxWords> Starts{};  // offsets, so that a copy holds its own words
  mutable std::array<const char*, MaxWords> Pointers{};
  std::size_t Used = 0;
  std::size_t Count = 0;
};

enum class SplitFault : std::uint8_t { None, Blank, OpenQuote, TooLong };

/// Splits Setting into Words as a POSIX shell splits a simple command, and
/// no further: blanks (space, tab, line feed) part the words, '...' keeps
/// what it holds as it stands, "..." too but for a backslash before $, `,
/// ", \ or a line end, and a backslash outside quotes keeps the byte after
/// it (and removes a line end). Nothing is expanded and no byte is an
/// operator: $, *, ~, ;, | and the rest stand for themselves. Where
/// Backslashes is false (on systems whose paths are written with them),
/// only "..." groups, as in a command line there: a backslash and a single
/// quote are ordinary bytes everywhere. Words is emptied first.
[[nodiscard]] SplitFault SplitCommand(std::string_view Setting, bool Backslashes, CommandWords& Words);

/// What follows a run of the editor on the copy.
enum class AfterEdit : std::uint8_t {
  EditorFailed,  // it could not be started, failed or was killed: nothing is saved
  NoChange,      // the copy holds the bytes it was given
  Rejected,      // tarquel would stop at a line of the copy
  Save,          // the copy is to replace the event file (it may have warnings)
};

/// Judges a run of the editor: Before is what the copy held when the editor
/// started and After what it holds now. A changed copy is checked as
/// tarquel-check checks a file, its findings going to Findings as they are
/// found and its summary into Summary.
[[nodiscard]] AfterEdit JudgeEdit(bool EditorSucceeded, std::string_view Before, std::string_view After,
                                  FindingSink& Findings, CheckSummary& Summary);

enum class Reply : std::uint8_t { EditAgain, Exit, Unclear };

/// The answer to the question after a rejected edit: Line is what was typed
/// (without its line end), Ended whether the input ended. "e" or "edit"
/// edits again and "x" or "exit" exits, in any case and with blanks around
/// them; an ended input exits.
[[nodiscard]] Reply ReadReply(std::string_view Line, bool Ended);

/// What the question takes, told before it is asked again after a reply
/// it does not take.
inline constexpr std::string_view ReplyChoices =
    "Answer e or edit to edit the copy again, x or exit to exit without saving.\n";

/// The PREFIX of "tarquel -ePREFIX" that reads File: File without its
/// ".cfg" (in any case), or false when it does not end so.
[[nodiscard]] bool CompilePrefixOf(std::string_view File, std::string_view& Prefix);

#endif  // TARQUEL_EDITOR_EDIT_CORE_H
