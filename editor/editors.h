// SPDX-License-Identifier: MIT
#ifndef TARQUEL_EDITOR_EDITORS_H
#define TARQUEL_EDITOR_EDITORS_H

// Which editors tarquel-edit runs, and how it tells the way one ended: the
// settings it reads and the editors it falls back on, on each system
// (editors_posix.cpp, editors_windows.cpp, editors_dos.cpp, chosen in
// editor/CMakeLists.txt). The system layer only runs a program and reports
// how it ended.

#include <span>
#include <string_view>

#include "system/spawn.h"

/// The environment variables that name the user's editor, first asked
/// first: VISUAL, then EDITOR (on DOS EDITOR alone).
[[nodiscard]] std::span<const char* const> EditorVariables();

/// The editors tried, in order, when no variable names one: the next is
/// tried only when there is no such program as the one before.
/// sensible-editor, editor, vi on POSIX; notepad on Windows; EDIT on DOS.
[[nodiscard]] std::span<const char* const> DefaultEditors();

/// What ended a program that was made to end: the system's name for the
/// signal Signal ("Killed" for SIGKILL), or an empty text where it has
/// none; on DOS, where endings are not numbered, the Ctrl-C or the
/// critical error.
[[nodiscard]] std::string_view SignalText(int Signal);

#endif  // TARQUEL_EDITOR_EDITORS_H
