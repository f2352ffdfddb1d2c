// SPDX-License-Identifier: MIT
#include "system/spawn.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "system/windows/console_keys.h"
#include "system/windows/wide.h"

namespace {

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

/// Name without the dots and blanks at its end, which Windows drops from a
/// file's name ("ed.bat." and "ed.bat " name ed.bat).
std::wstring_view WithoutTrailingDotsAndBlanks(std::wstring_view Name) {
  const std::size_t Kept = Name.find_last_not_of(L". ");
  return Name.substr(0, Kept == std::wstring_view::npos ? 0 : Kept + 1);
}

wchar_t Folded(wchar_t Ch) { return Ch >= L'A' && Ch <= L'Z' ? static_cast<wchar_t>(Ch - L'A' + L'a') : Ch; }

/// True when Text ends in Tail (lower case), in any case.
bool EndsInFolded(std::wstring_view Text, std::wstring_view Tail) {
  return Text.size() >= Tail.size() &&
         std::equal(Tail.begin(), Tail.end(), Text.end() - static_cast<std::ptrdiff_t>(Tail.size()),
                    [](wchar_t Want, wchar_t Ch) { return Want == Folded(Ch); });
}

/// The file that CreateProcess would run for the command name Name: a name
/// with a folder or a drive where it says, any other searched for as the
/// system searches (the program's folder, the current one, the system's,
/// PATH); ".exe" added to a name without an extension. Found gets its full
/// name without trailing dots and blanks. Returns 0 or the error number.
int FindProgram(std::wstring_view Name, WideName& Found) {
  static WideName Wanted;
  const std::size_t Cut = Name.find_last_of(L"\\/:");
  const std::wstring_view Leaf = Cut == std::wstring_view::npos ? Name : Name.substr(Cut + 1);
  Wanted.Size = 0;
  if (!Wanted.Append(Name)) return ERROR_FILENAME_EXCED_RANGE;
  if (WithoutTrailingDotsAndBlanks(Leaf).find(L'.') == std::wstring_view::npos && !Name.ends_with(L'.') &&
      !Wanted.Append(L".exe")) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  const auto Room = static_cast<DWORD>(Found.Chars.size());
  const DWORD Units = Cut == std::wstring_view::npos
                          ? ::SearchPathW(nullptr, Wanted.CStr(), nullptr, Room, Found.Chars.data(), nullptr)
                          : ::GetFullPathNameW(Wanted.CStr(), Room, Found.Chars.data(), nullptr);
  if (Units == 0) return static_cast<int>(::GetLastError());
  if (Units >= Room) return ERROR_FILENAME_EXCED_RANGE;
  Found.Size = WithoutTrailingDotsAndBlanks({Found.Chars.data(), Units}).size();
  Found.Chars[Found.Size] = L'\0';
  if (Cut != std::wstring_view::npos && ::GetFileAttributesW(Found.CStr()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD Error = ::GetLastError();
    return Error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : static_cast<int>(Error);
  }
  return 0;
}

/// Who reads the command line of a program: its own C runtime, or the
/// command interpreter, which reads it by rules of its own.
enum class Reader : std::uint8_t { Program, BatchFile, CommandInterpreter };

/// Who reads the command line of the program at the full name Path, judged
/// as CreateProcess judges it: from the file's name without a stream's name
/// and without trailing dots and blanks, a batch file by its extension
/// (.bat or .cmd, in any case); cmd.exe and %COMSPEC% are the command
/// interpreter itself.
Reader ReaderOf(std::wstring_view Path) {
  std::wstring_view Leaf = Path.substr(Path.find_last_of(L"\\/") + 1);
  Leaf = WithoutTrailingDotsAndBlanks(Leaf.substr(0, Leaf.find(L':')));
  if (EndsInFolded(Leaf, L".bat") || EndsInFolded(Leaf, L".cmd")) return Reader::BatchFile;
  if (Leaf.size() == 7 && EndsInFolded(Leaf, L"cmd.exe")) return Reader::CommandInterpreter;
  static WideName Comspec;
  static WideName Full;
  const DWORD Units =
      ::GetEnvironmentVariableW(L"COMSPEC", Comspec.Chars.data(), static_cast<DWORD>(Comspec.Chars.size()));
  if (Units == 0 || Units >= Comspec.Chars.size()) return Reader::Program;
  const DWORD FullUnits =
      ::GetFullPathNameW(Comspec.CStr(), static_cast<DWORD>(Full.Chars.size()), Full.Chars.data(), nullptr);
  if (FullUnits == 0 || FullUnits >= Full.Chars.size()) return Reader::Program;
  const std::wstring_view Named = WithoutTrailingDotsAndBlanks({Full.Chars.data(), FullUnits});
  return ::CompareStringOrdinal(Path.data(), static_cast<int>(Path.size()), Named.data(),
                                static_cast<int>(Named.size()), TRUE) == CSTR_EQUAL
             ? Reader::CommandInterpreter
             : Reader::Program;
}

/// True for a character that the command interpreter reads as itself
/// outside quotes, in a command and in a batch file's arguments.
bool IsPlainForCommand(wchar_t Ch) {
  return (Ch >= L'a' && Ch <= L'z') || (Ch >= L'A' && Ch <= L'Z') || (Ch >= L'0' && Ch <= L'9') ||
         std::wstring_view(L"\\/:._-~").find(Ch) != std::wstring_view::npos;
}

/// Appends Text as one argument that the command interpreter reads back
/// whole, and a batch file gets whole as %N: as it is when every character
/// is plain, else in quotes, inside which & | < > ^ ( ) , ; = and blanks
/// stand for themselves. Returns 0; ERROR_BAD_ARGUMENTS for text that no
/// quoting keeps from it: % and ! (variables are expanded inside quotes
/// too), a quote, or a control character other than a tab (a line end ends
/// the command); or ERROR_FILENAME_EXCED_RANGE.
int AppendForCommand(std::size_t& Used, std::wstring_view Text) {
  if (std::any_of(Text.begin(), Text.end(),
                  [](wchar_t Ch) { return Ch == L'%' || Ch == L'!' || Ch == L'"' || (Ch < L' ' && Ch != L'\t'); })) {
    return ERROR_BAD_ARGUMENTS;
  }
  const bool Plain = !Text.empty() && std::all_of(Text.begin(), Text.end(), IsPlainForCommand);
  const bool Fits = Plain ? Append(Used, Text) : Append(Used, L"\"") && Append(Used, Text) && Append(Used, L"\"");
  return Fits ? 0 : ERROR_FILENAME_EXCED_RANGE;
}

/// Sets Found to the system's command interpreter, cmd.exe in the system
/// folder. Returns 0 or the error number.
int SystemInterpreter(WideName& Found) {
  const UINT Units = ::GetSystemDirectoryW(Found.Chars.data(), static_cast<UINT>(Found.Chars.size()));
  if (Units == 0) return static_cast<int>(::GetLastError());
  if (Units >= Found.Chars.size()) return ERROR_FILENAME_EXCED_RANGE;
  Found.Size = Units;
  return Found.Append(L"\\cmd.exe") ? 0 : ERROR_FILENAME_EXCED_RANGE;
}

/// The errors of a refused argument: this bit, with the reader's number
/// times 256 and the word's index (at most 255) below it, in the range that
/// the system leaves to programs.
constexpr int UnsafeArgumentBit = 0x20000000;

int UnsafeArgumentError(Reader By, std::size_t Index) {
  return UnsafeArgumentBit | (static_cast<int>(By) << 8U) | static_cast<int>(std::min<std::size_t>(Index, 255));
}

/// AppendForCommand's result, with a refusal told as that of word Index, read by By.
int ForCommand(std::size_t& Used, std::wstring_view Text, Reader By, std::size_t Index) {
  const int Error = AppendForCommand(Used, Text);
  return Error == ERROR_BAD_ARGUMENTS ? UnsafeArgumentError(By, Index) : Error;
}

/// Builds the command line that runs Words (Words[0] found at Program) and
/// sets Application to the file to start. A batch file runs through the
/// system's command interpreter, started here as CreateProcess would start
/// it but with /d (no AutoRun commands), /v:off (no ! expansion) and /s
/// (the outer quotes alone are taken off), every word quoted by its rules.
/// The command interpreter itself, named as the editor, gets the words after
/// its name so too. Returns 0 or the error number.
int BuildCommandLine(std::span<const char* const> Words, const WideName& Program, const wchar_t*& Application) {
  static WideName Interpreter;
  const Reader By = ReaderOf(Program.View());
  std::size_t Used = 0;
  CommandLine[0] = L'\0';
  Application = Program.CStr();
  if (By == Reader::BatchFile) {
    if (const int Error = SystemInterpreter(Interpreter); Error != 0) return Error;
    Application = Interpreter.CStr();
    if (!AppendArgument(Used, Interpreter.View()) || !Append(Used, L" /d /e:on /v:off /s /c \"")) {
      return ERROR_FILENAME_EXCED_RANGE;
    }
    if (const int Error = ForCommand(Used, Program.View(), By, 0); Error != 0) return Error;
  } else if (const int Error = WideFromUtf8(Words[0], Word); Error != 0) {
    return Error;
  } else if (!AppendArgument(Used, Word.View())) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  for (std::size_t I = 1; I < Words.size(); ++I) {
    if (const int Error = WideFromUtf8(Words[I], Word); Error != 0) return Error;
    if (!Append(Used, L" ")) return ERROR_FILENAME_EXCED_RANGE;
    if (By == Reader::Program) {
      if (!AppendArgument(Used, Word.View())) return ERROR_FILENAME_EXCED_RANGE;
    } else if (const int Error = ForCommand(Used, Word.View(), By, I); Error != 0) {
      return Error;
    }
  }
  return By != Reader::BatchFile || Append(Used, L"\"") ? 0 : ERROR_FILENAME_EXCED_RANGE;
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
  static WideName Program;
  if (const int Error = WideFromUtf8(Words[0], Word); Error != 0) return NotStarted(Error);
  if (const int Error = FindProgram(Word.View(), Program); Error != 0) return NotStarted(Error);
  const wchar_t* Application = nullptr;
  if (const int Error = BuildCommandLine(Words, Program, Application); Error != 0) return NotStarted(Error);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  static bool Installed = false;
  if (!Installed) {
    if (::SetConsoleCtrlHandler(IgnoreKeyboard, TRUE) == 0) return NotStarted(static_cast<int>(::GetLastError()));
    Installed = true;
  }
  const BOOL Started = ::CreateProcessW(Application, CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &Startup, &Process);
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

UnsafeArgument UnsafeArgumentOf(int Error) {
  if ((Error & ~0xFFFF) != UnsafeArgumentBit) return {};
  const auto By = static_cast<unsigned>(Error) >> 8U & 0xFFU;
  return {By == static_cast<unsigned>(Reader::BatchFile) ? UnsafeArgument::Reader::BatchFile
                                                         : UnsafeArgument::Reader::CommandInterpreter,
          static_cast<std::size_t>(Error & 0xFF)};
}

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

std::string_view SignalName(int /*Signal*/) { return {}; }
