// SPDX-License-Identifier: MIT
#ifndef TARQUEL_EDITOR_EDITOR_CHOICE_H
#define TARQUEL_EDITOR_EDITOR_CHOICE_H

// Which editor tarquel-edit runs, and how it tells the way the editor
// ended: the settings it reads and the editors it falls back on, on each
// system. The system layer only runs a program and reports how it ended.

#include <span>
#include <string_view>

#include "editor/edit_core.h"
#include "system/spawn.h"
#include "text/text_out.h"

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

/// The editor the user named: the first editor variable set to more than
/// blanks, split into words; or none (Words empty) for the defaults.
struct ChosenEditor {
  CommandWords Words;
  const char* Variable = nullptr;
  SplitFault Fault = SplitFault::None;
};

[[nodiscard]] ChosenEditor ChooseEditor();

/// Runs the chosen editor on File, or the first default editor there is;
/// Name is set to the editor that ran (or was tried last).
[[nodiscard]] ProgramEnd RunEditor(const ChosenEditor& Chosen, const char* File, std::string_view& Name);

/// Puts "the editor NAME ..." and how End says it ended, then "; nothing
/// saved".
void PutEditorEnd(TextWriter& Out, std::string_view Name, const ProgramEnd& End);

#endif  // TARQUEL_EDITOR_EDITOR_CHOICE_H
