// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_SPAWN_H
#define TARQUEL_SYSTEM_SPAWN_H

// Running another program, the user's editor, and waiting for it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

/// Whether a backslash in the setting that names the editor quotes the byte
/// after it, as in a POSIX shell; where paths are written with backslashes
/// it stands for itself.
#if defined(_WIN32) || defined(TARQUEL_DOS)
inline constexpr bool BackslashQuotes = false;
#else
inline constexpr bool BackslashQuotes = true;
#endif

/// Whether a program that was made to end, not one that exited, was ended
/// by a numbered signal (POSIX, and Windows's exception codes); DOS ends
/// one for a Ctrl-C (1) or a critical error (2).
#if defined(TARQUEL_DOS)
inline constexpr bool SignalsAreNumbered = false;
#else
inline constexpr bool SignalsAreNumbered = true;
#endif

/// How a program that was run ended.
struct ProgramEnd {
  enum class Way : std::uint8_t { Exited, Killed, NotStarted };
  Way How = Way::NotStarted;
  /// The exit status, the number of the signal that killed it, or the error
  /// number of the failed start.
  int Code = 0;
};

/// Runs the program Words[0], found as the system's command interpreter
/// finds a command, with Words[1...] as its arguments, each passed as one
/// argument; none of them is read by a command interpreter as more than
/// text (where one runs a batch file, or is the program, each is quoted by
/// its rules or the start refused, see UnsafeArgumentOf); it shares this
/// program's console and standard handles. Waits until it ends. While it
/// runs the keyboard's interrupt and quit reach it alone, as with the C
/// library's system(); it starts with them as this program found them.
/// Words must not be empty.
[[nodiscard]] ProgramEnd RunAndWait(std::span<const char* const> Words);

/// An argument that a start refused because the command interpreter would
/// read it as more than text (Windows, DOS): who would read it, and which
/// of the Words it is (0: the batch file's own name).
struct UnsafeArgument {
  enum class Reader : std::uint8_t { None, BatchFile, CommandInterpreter };
  Reader By = Reader::None;  // None: no argument was refused
  std::size_t Word = 0;
};

/// What Error, the error of a start, says was refused; By is None for any
/// other error.
[[nodiscard]] UnsafeArgument UnsafeArgumentOf(int Error);

/// True when Error, the error of a start, says that there is no such
/// program.
[[nodiscard]] bool IsNoSuchProgram(int Error);

/// The value of the environment variable Name (UTF-8), or nullptr when it
/// is not set.
[[nodiscard]] const char* EnvironmentValue(const char* Name);

/// The system's own name for the signal Signal ("Killed" for SIGKILL), or
/// an empty text where it has none (Windows, DOS).
[[nodiscard]] std::string_view SignalName(int Signal);

#endif  // TARQUEL_SYSTEM_SPAWN_H
