// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_WINDOWS_CONSOLE_KEYS_H
#define TARQUEL_SYSTEM_WINDOWS_CONSOLE_KEYS_H
// The console's Ctrl-C and Ctrl-Break once an editor has run: they are the
// editor's, and ignored here, except while the program waits for an answer
// at the console, when they end it.

/// Marks the wait for an answer at the console as begun (true) or over.
void AwaitingAnswer(bool Awaiting);

#endif  // TARQUEL_SYSTEM_WINDOWS_CONSOLE_KEYS_H
