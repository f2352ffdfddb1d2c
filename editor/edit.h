// SPDX-License-Identifier: MIT
#ifndef TARQUEL_EDITOR_EDIT_H
#define TARQUEL_EDITOR_EDIT_H

#include <span>
#include <string_view>

#include "system/file.h"

/// Runs tarquel-edit with Arguments (after the program name): edits a
/// private copy of the event file with the user's editor, checks it, and
/// saves and compiles it when tarquel would take it. The findings, the
/// question and the compiler's transcript go to Output, complaints to
/// ErrorOutput. Returns the exit status: 0 when nothing changed or the edit
/// was saved (with -n), 1 when tarquel would reject the edit and it was not
/// saved, 2 for any other trouble (nothing saved then, or the edit saved but
/// not made durable); once the edit is saved and compiled, tarquel's own
/// status, ending the process there on a stop. MoreHelp follows the help.
[[nodiscard]] int RunEdit(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput,
                          std::string_view MoreHelp = {});

#endif  // TARQUEL_EDITOR_EDIT_H
