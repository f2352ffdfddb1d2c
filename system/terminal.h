// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_TERMINAL_H
#define TARQUEL_SYSTEM_TERMINAL_H

// Asking the person at the terminal.

#include <cstddef>
#include <span>
#include <string_view>

/// True when the standard input is a terminal (a console on Windows).
[[nodiscard]] bool InputIsTerminal();

/// Writes Question to the standard output and reads one line of the answer
/// from the standard input into Room, without its line end; a longer line
/// is cut, and the rest of it read and dropped. Got is how many bytes were
/// kept; Ended is true when the input ended before a line end. Returns 0 or
/// the error number.
[[nodiscard]] int AskLine(std::string_view Question, std::span<char> Room, std::size_t& Got, bool& Ended);

#endif  // TARQUEL_SYSTEM_TERMINAL_H
