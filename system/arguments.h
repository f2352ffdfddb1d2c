// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_ARGUMENTS_H
#define TARQUEL_SYSTEM_ARGUMENTS_H

#include <span>
#include <string_view>

/// The arguments after the program name, as UTF-8 texts. On POSIX they are
/// argv as given; on Windows they are the command line as the user typed it
/// (in UTF-16), each turned into UTF-8 and cut, at 255 bytes, after its last
/// whole character. The texts live until the program ends.
[[nodiscard]] std::span<const char* const> ProgramArguments(int argc, char** argv);

/// Whether Argument is the platform's own way to ask a program for its help,
/// besides -h and --help: "/?" on Windows and DOS; none elsewhere.
[[nodiscard]] constexpr bool IsPlatformHelpSwitch(std::string_view Argument) {
#if defined(_WIN32) || defined(TARQUEL_DOS)
  return Argument == "/?";
#else
  static_cast<void>(Argument);
  return false;
#endif
}

#endif  // TARQUEL_SYSTEM_ARGUMENTS_H
