// SPDX-License-Identifier: MIT
#include "system/spawn.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>

#include "system/windows/console_keys.h"
#include "system/windows/wide.h"

namespace {

constexpr std::array<const char*, 2> Variables = {"VISUAL", "EDITOR"};
constexpr std::array<const char*, 1> Defaults = {"notepad"};

ProgramEnd NotStarted(int Error) { return {ProgramEnd::Way::NotStarted, Error}; }

// The command line being built, a word in UTF-16, and an environment
// variable's name and value.
constexpr std::size_t CommandLineRoom = 32768;
std::array<wchar_t, CommandLineRoom> CommandLine;
WideName Word;
WideName VariableName;
std::array<wchar_t, CommandLineRoom> VariableValue;
std::array<char, 3 * CommandLineRoom> VariableUtf8;  // a UTF-16 unit gives at most three bytes

/// Appends Text to the command line at Used; false when it does not fit.
bool Append(std::size_t& Used, std::wstring_view Text) {
  if (Used + Text.size() >= CommandLine.size()) return false;
  Text.copy(CommandLine.data() + Used, Text.size());
  Used += Text.size();
  CommandLine[Used] = L'\0';
  return true;
}

/// Appends Text as one argument that the C runtime reads back as it is:
/// in quotes when it holds a blank or a quote (or nothing), with each quote
/// and the backslashes before it, and those before the closing quote,
/// escaped.
bool AppendArgument(std::size_t& Used, std::wstring_view Text) {
  if (!Text.empty() && Text.find_first_of(L" \t\"") == std::wstring_view::npos) return Append(Used, Text);
  bool Fits = Append(Used, L"\"");
  std::size_t Backslashes = 0;
  for (const wchar_t Ch : Text) {
    if (Ch == L'\\') {
      ++Backslashes;
      continue;
    }
    const std::size_t Count = Ch == L'"' ? 2 * Backslashes + 1 : Backslashes;
    for (std::size_t I = 0; Fits && I < Count; ++I) Fits = Append(Used, L"\\");
    Fits = Fits && Append(Used, std::wstring_view(&Ch, 1));
    Backslashes = 0;
  }
  for (std::size_t I = 0; Fits && I < 2 * Backslashes; ++I) Fits = Append(Used, L"\\");
  return Fits && Append(Used, L"\"");
}

/// True for a program name that ends in .bat or .cmd, which the system runs
/// through the command interpreter.
bool IsBatchFile(std::wstring_view Name) {
  if (Name.size() < 4) return false;
  std::array<wchar_t, 4> Tail{};
  for (std::size_t I = 0; I < 4; ++I) {
    const wchar_t Ch = Name[Name.size() - 4 + I];
    Tail[I] = Ch >= L'A' && Ch <= L'Z' ? static_cast<wchar_t>(Ch - L'A' + L'a') : Ch;
  }
  const std::wstring_view End(Tail.data(), Tail.size());
  return End == L".bat" || End == L".cmd";
}

// While the editor runs, the console's Ctrl-C and Ctrl-Break go to it (it
// shares the console) and are ignored here. The console runs each program's
// handler on a thread of its own, with no order between the programs: an
// editor that Ctrl-C ends may be gone before the handler here runs. So the
// handler stays once the editor has run, and lets such an event end the
// program only while it waits for an answer, after the editor.
std::atomic<bool> Answering = false;

BOOL WINAPI IgnoreKeyboard(DWORD Event) {
  return (Event == CTRL_C_EVENT || Event == CTRL_BREAK_EVENT) && !Answering ? TRUE : FALSE;
}

}  // namespace

ProgramEnd RunAndWait(std::span<const char* const> Words) {
  if (Words.empty()) return NotStarted(ERROR_BAD_ARGUMENTS);
  std::size_t Used = 0;
  bool Batch = false;
  for (std::size_t I = 0; I < Words.size(); ++I) {
    if (const int Error = WideFromUtf8(Words[I], Word); Error != 0) return NotStarted(Error);
    if (I == 0) Batch = IsBatchFile(Word.View());
    // The command interpreter reads a batch file's arguments by rules of
    // its own, in which these characters run commands or expand variables:
    // such an argument is refused, never passed.
    if (Batch && I > 0 &&
        (Word.Size == 0 || Word.View().find_first_of(L"%^&|<>()!\"\r\n") != std::wstring_view::npos)) {
      return NotStarted(ERROR_BAD_ARGUMENTS);
    }
    if ((I > 0 && !Append(Used, L" ")) || !AppendArgument(Used, Word.View())) {
      return NotStarted(ERROR_FILENAME_EXCED_RANGE);
    }
  }
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  static bool Installed = false;
  if (!Installed) {
    if (::SetConsoleCtrlHandler(IgnoreKeyboard, TRUE) == 0) return NotStarted(static_cast<int>(::GetLastError()));
    Installed = true;
  }
  const BOOL Started =
      ::CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup, &Process);
  ProgramEnd End = NotStarted(static_cast<int>(::GetLastError()));
  if (Started != 0) {
    ::CloseHandle(Process.hThread);
    DWORD Code = 0;
    if (::WaitForSingleObject(Process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        ::GetExitCodeProcess(Process.hProcess, &Code) == 0) {
      End = NotStarted(static_cast<int>(::GetLastError()));
    } else {
      End = {ProgramEnd::Way::Exited, static_cast<int>(Code)};
    }
    ::CloseHandle(Process.hProcess);
  }
  return End;
}

void AwaitingAnswer(bool Awaiting) { Answering = Awaiting; }

bool IsUnsafeArgument(int Error) { return Error == ERROR_BAD_ARGUMENTS; }

bool IsNoSuchProgram(int Error) { return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND; }

const char* EnvironmentValue(const char* Name) {
  if (WideFromUtf8(Name, VariableName) != 0) return nullptr;
  const DWORD Units =
      ::GetEnvironmentVariableW(VariableName.CStr(), VariableValue.data(), static_cast<DWORD>(VariableValue.size()));
  if (Units == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
  if (Units >= VariableValue.size()) return nullptr;
  const int Bytes =
      Units == 0 ? 0
                 : ::WideCharToMultiByte(CP_UTF8, 0, VariableValue.data(), static_cast<int>(Units), VariableUtf8.data(),
                                         static_cast<int>(VariableUtf8.size() - 1), nullptr, nullptr);
  if (Units != 0 && Bytes <= 0) return nullptr;
  VariableUtf8[static_cast<std::size_t>(Bytes)] = '\0';
  return VariableUtf8.data();
}

std::span<const char* const> EditorVariables() { return Variables; }
std::span<const char* const> DefaultEditors() { return Defaults; }

std::string_view SignalText(int /*Signal*/) { return ""; }
