// SPDX-License-Identifier: MIT
#include "editor/editor_choice.h"

#include <array>
#include <cstdint>

#include "text/visible.h"
#include "tool/tool_options.h"

namespace {

#if defined(TARQUEL_DOS)
constexpr std::array<const char*, 1> Variables = {"EDITOR"};
constexpr std::array<const char*, 1> Defaults = {"EDIT"};
#elif defined(_WIN32)
constexpr std::array<const char*, 2> Variables = {"VISUAL", "EDITOR"};
constexpr std::array<const char*, 1> Defaults = {"notepad"};
#else
constexpr std::array<const char*, 2> Variables = {"VISUAL", "EDITOR"};
// Debian's way to the user's chosen editor, then the system's default
// editor, then the one every POSIX system has.
constexpr std::array<const char*, 3> Defaults = {"sensible-editor", "editor", "vi"};
#endif

void PutName(TextWriter& Out, std::string_view Name) { PutQuoted(Out, Name, Visibility::Controls); }

// Code 0 stands for a start that failed without a system reason, as when RunEditor can't add the
// file's name to the words; the text then ends after "could not be started".
void PutNotStarted(TextWriter& Out, int Code) {
  if (IsUnsafeArgument(Code)) {
    Out.Put(" is a batch file, and its command interpreter would take the copy's name for more than a name");
    return;
  }
  Out.Put(" could not be started");
  if (Code != 0) {
    Out.Put(": ");
    PutSystemReason(Out, Code);
  }
}

void PutKilled(TextWriter& Out, int Code) {
  if (!SignalsAreNumbered) {
    Out.Put(" was ended by ");
    Out.Put(SignalText(Code));
    return;
  }
  Out.Put(" was killed by signal ");
  PutNumber(Out, static_cast<std::uint64_t>(Code));
  // A signal without a name is told by its number alone, with no empty parentheses after it.
  if (const std::string_view Text = SignalText(Code); !Text.empty()) {
    Out.Put(" (");
    Out.Put(Text);
    Out.Put(")");
  }
}

}  // namespace

std::span<const char* const> EditorVariables() { return Variables; }

std::span<const char* const> DefaultEditors() { return Defaults; }

std::string_view SignalText(int Signal) {
  if constexpr (SignalsAreNumbered) return SignalName(Signal);
  // DOS's ways for a program to be ended (int 21h 4Dh).
  if (Signal == 1) return "Ctrl-C or Ctrl-Break";
  if (Signal == 2) return "a critical error";
  return {};
}

// A variable that is unset or blank passes the choice on: with VISUAL set to two spaces and EDITOR
// to "vi", the words are those of EDITOR. Any other split fault ends the search and is returned
// with its variable, so a later variable doesn't hide it.
ChosenEditor ChooseEditor() {
  ChosenEditor Chosen;
  for (const char* Variable : EditorVariables()) {
    const char* Value = EnvironmentValue(Variable);
    if (Value == nullptr) continue;
    const SplitFault Fault = SplitCommand(Value, BackslashQuotes, Chosen.Words);
    if (Fault == SplitFault::Blank) continue;
    Chosen.Variable = Variable;
    Chosen.Fault = Fault;
    return Chosen;
  }
  // RunEditor takes any words for a named editor, so none may be left from a blank value.
  Chosen.Words = CommandWords{};
  return Chosen;
}

// Chosen.Fault isn't read here, so the caller must deal with it first.
ProgramEnd RunEditor(const ChosenEditor& Chosen, const char* File, std::string_view& Name) {
  if (Chosen.Words.Size() != 0) {
    CommandWords Words = Chosen.Words;
    // Name is taken from Chosen because the local copy ends with this call.
    Name = Chosen.Words.View()[0];
    if (!Words.Add(File)) return {ProgramEnd::Way::NotStarted, 0};
    return RunAndWait(Words.View());
  }
  ProgramEnd End;
  for (const char* Default : DefaultEditors()) {
    Name = Default;
    const std::array<const char*, 2> Words = {Default, File};
    End = RunAndWait(Words);
    // Only a missing program leads to the next default. Without sensible-editor, editor is tried;
    // if that starts and exits with 1, vi isn't run. When all are missing, End and Name tell of
    // the last.
    if (End.How != ProgramEnd::Way::NotStarted || !IsNoSuchProgram(End.Code)) return End;
  }
  return End;
}

void PutEditorEnd(TextWriter& Out, std::string_view Name, const ProgramEnd& End) {
  Out.Put("the editor ");
  PutName(Out, Name);
  switch (End.How) {
    case ProgramEnd::Way::NotStarted:
      PutNotStarted(Out, End.Code);
      break;
    case ProgramEnd::Way::Exited:
      Out.Put(" exited with status ");
      PutNumber(Out, static_cast<std::uint64_t>(End.Code));
      break;
    case ProgramEnd::Way::Killed:
      PutKilled(Out, End.Code);
      break;
  }
  // This follows every ending, even exit status 0, so call this only when the edit is given up.
  Out.Put("; nothing saved");
}
