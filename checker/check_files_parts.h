// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_CHECK_FILES_PARTS_H
#define TARQUEL_CHECKER_CHECK_FILES_PARTS_H

// What tarquel-check's run is made of. RunCheck is run_check.cpp's, with the
// report's other forms (report.h), on Linux and Windows, and
// run_check_dos.cpp's, RunPlainCheck alone, on DOS: CMake chooses.

#include <span>
#include <string_view>

#include "system/file.h"
#include "system/output.h"
#include "text/short_text.h"
#include "tool/complaint.h"

inline constexpr std::string_view CheckVersionText = "tarquel-check " TARQUEL_VERSION "\n";

/// The read block, which --fix and --diff also hold a file and its fixed
/// form in.
[[nodiscard]] std::span<char> CheckBlock();

/// Checks the file Path, printing its findings and its summary to Report.
/// Returns the file's status: Good, Found (tarquel would reject it) or
/// Trouble (it cannot be read; the reason has gone to ErrorOutput).
[[nodiscard]] ToolStatus CheckFile(const char* Path, BufferedOutput& Report, NativeHandle ErrorOutput);

/// The event file "tarquel ARGUMENT" reads when Argument is -e or -E and a
/// prefix (see ReadPrefixArgument). An empty text for any other argument.
[[nodiscard]] ShortText PrefixFile(std::string_view Argument, bool OptionsEnded);

/// RunCheck with the plain text report alone, and no report options.
[[nodiscard]] int RunPlainCheck(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput,
                                std::string_view MoreHelp);

#endif  // TARQUEL_CHECKER_CHECK_FILES_PARTS_H
