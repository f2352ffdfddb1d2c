// SPDX-License-Identifier: MIT
#include "system/arguments.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace {

// The command line holds at most 32767 UTF-16 units, so at most 16384
// arguments, each kept to 255 bytes and a NUL. A unit gives at most three
// bytes of UTF-8, so all the texts fit in Texts one after another.
constexpr std::size_t CommandLineRoom = 32768;
constexpr std::size_t MaxArguments = CommandLineRoom / 2;
constexpr std::size_t ArgumentBytes = 255;

std::array<wchar_t, CommandLineRoom> Word;
std::array<char, 3 * CommandLineRoom + MaxArguments> Texts;
std::array<const char*, MaxArguments> Pointers;

/// Takes the next argument from Rest into Word, by the rules of the C
/// runtime: blanks separate arguments outside double quotes; 2N
/// backslashes and a quote give N backslashes and open or close a quoted
/// part, 2N+1 give N and a quote; inside a quoted part two quotes give one;
/// other backslashes are themselves. Returns the length, or -1 at the end.
std::ptrdiff_t NextWord(std::wstring_view& Rest) {
  while (!Rest.empty() && (Rest.front() == L' ' || Rest.front() == L'\t')) Rest.remove_prefix(1);
  if (Rest.empty()) return -1;
  std::size_t Size = 0;
  bool Quoted = false;
  while (!Rest.empty() && (Quoted || (Rest.front() != L' ' && Rest.front() != L'\t'))) {
    std::size_t Backslashes = 0;
    while (Backslashes < Rest.size() && Rest[Backslashes] == L'\\') ++Backslashes;
    if (Backslashes < Rest.size() && Rest[Backslashes] == L'"') {
      for (std::size_t I = 0; I < Backslashes / 2; ++I) Word[Size++] = L'\\';
      Rest.remove_prefix(Backslashes);
      if (Backslashes % 2 == 1) {
        Word[Size++] = L'"';
      } else if (Quoted && Rest.size() > 1 && Rest[1] == L'"') {
        Word[Size++] = L'"';
        Rest.remove_prefix(1);
      } else {
        Quoted = !Quoted;
      }
      Rest.remove_prefix(1);
    } else if (Backslashes > 0) {
      for (std::size_t I = 0; I < Backslashes; ++I) Word[Size++] = L'\\';
      Rest.remove_prefix(Backslashes);
    } else {
      Word[Size++] = Rest.front();
      Rest.remove_prefix(1);
    }
  }
  return static_cast<std::ptrdiff_t>(Size);
}

/// Passes over the program name: up to the closing quote when it starts
/// with one, else up to the first blank; no backslash escapes there.
void SkipProgramName(std::wstring_view& Rest) {
  if (Rest.starts_with(L'"')) {
    const std::size_t Close = Rest.find(L'"', 1);
    Rest.remove_prefix(Close == std::wstring_view::npos ? Rest.size() : Close + 1);
  }
  while (!Rest.empty() && Rest.front() != L' ' && Rest.front() != L'\t') Rest.remove_prefix(1);
}

/// Writes the UTF-8 form of the Size units in Word into Out, at most
/// ArgumentBytes bytes of it, and a NUL after them; returns the bytes used. The cut falls after the
/// last whole character: a character never loses some of its bytes. An
/// unpaired surrogate becomes U+FFFD, as the system turns it.
std::size_t ToUtf8(std::size_t Size, char* Out) {
  std::size_t Used = 0;
  std::size_t Unit = 0;
  while (Unit < Size) {
    const std::size_t Units =
        IS_HIGH_SURROGATE(Word[Unit]) && Unit + 1 < Size && IS_LOW_SURROGATE(Word[Unit + 1]) ? 2 : 1;
    std::array<char, 8> Bytes{};
    const int Got = ::WideCharToMultiByte(CP_UTF8, 0, Word.data() + Unit, static_cast<int>(Units), Bytes.data(),
                                          static_cast<int>(Bytes.size()), nullptr, nullptr);
    if (Got <= 0 || Used + static_cast<std::size_t>(Got) > ArgumentBytes) break;
    for (int I = 0; I < Got; ++I) Out[Used++] = Bytes[static_cast<std::size_t>(I)];
    Unit += Units;
  }
  Out[Used] = '\0';
  return Used + 1;
}

}  // namespace

std::span<const char* const> ProgramArguments(int /*argc*/, char** /*argv*/) {
  // The C runtime's argv holds the arguments in the ANSI code page, which
  // loses every character outside it: the command line is read again.
  std::wstring_view Rest = ::GetCommandLineW();
  // No process is started with a longer one; the cut keeps Word in bounds.
  Rest = Rest.substr(0, CommandLineRoom - 1);
  SkipProgramName(Rest);
  std::size_t Count = 0;
  std::size_t Used = 0;
  for (std::ptrdiff_t Size = NextWord(Rest); Size >= 0 && Count < MaxArguments; Size = NextWord(Rest)) {
    if (Used + ArgumentBytes + 1 > Texts.size()) break;
    Pointers[Count++] = Texts.data() + Used;
    Used += ToUtf8(static_cast<std::size_t>(Size), Texts.data() + Used);
  }
  return {Pointers.data(), Count};
}
