// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_TRANSCRIPT_H
#define TARQUEL_SCHEDULE_TRANSCRIPT_H

// The console transcript of a run of tarquel, written here once: the
// banner, the two progress lines and "Done!" of a complete run, and the
// error block a reported error prints, each a whole line. Every text stands
// exactly as Kivo's users have always seen it, misspellings, odd spacing and
// the option letter c included. The routines that write the lines, and the
// page that shows the error line, take them from here.

#include <string_view>

inline constexpr std::string_view BannerLine = "Tarquel v" TARQUEL_BANNER_VERSION " - External Event Compiler for Kivo";
inline constexpr std::string_view ReadingLine = "Reading your event file....";
inline constexpr std::string_view ConvertingLine = "Converting to Kivo readable form.....";
inline constexpr std::string_view DoneLine = "Done!";

/// The error line is ErrorPrefix and the message; the usage lines follow.
inline constexpr std::string_view ErrorPrefix = "Error: ";
inline constexpr std::string_view UsageLine1 = "Usage: kivo [ -eEvent_fname_prefix ]";
inline constexpr std::string_view UsageLine2 =
    "      -e ,Specifies which event file to use. filename suffix is always '.cfg'";
inline constexpr std::string_view UsageLine3 = "          Default to -cQarl";

#endif  // TARQUEL_SCHEDULE_TRANSCRIPT_H
