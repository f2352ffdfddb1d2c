// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_DOS_PAGER_H
#define TARQUEL_SYSTEM_DOS_PAGER_H

// A screen at a time, as DIR /P shows a folder: once PageConsole() is
// called, and where standard output is the console device (int 21h 4400h),
// what the program writes to it, and to standard error where that is the
// console too, stops after each screen's height but one with "Press any key
// to continue . . .", and goes on after a key. Where standard output is
// redirected to a file or another device, nothing is paged.

#include <cstddef>
#include <cstdint>

/// Pages the console from now on.
void PageConsole();

/// A write of Size bytes to Handle 1 or 2 in place of WriteBytes's own,
/// returning as WriteBytes does.
using ConsoleWriter = int (*)(std::uint16_t Handle, const char* Bytes, std::size_t Size);

/// Makes WriteBytes hand the writes to handles 1 and 2 to Writer: the
/// pager, set by PageConsole(), so that a program that never pages carries
/// no pager.
void WriteConsoleThrough(ConsoleWriter Writer);

/// WriteBytes without the pager: one int 21h 40h call.
[[nodiscard]] int WriteUnpaged(std::uint16_t Handle, const char* Bytes, std::size_t Size);

#endif  // TARQUEL_SYSTEM_DOS_PAGER_H
