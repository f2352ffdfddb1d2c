// SPDX-License-Identifier: MIT
#ifndef TARQUEL_VIEWER_SHOW_FORMAT_H
#define TARQUEL_VIEWER_SHOW_FORMAT_H

// tarquel-show's --format: show_format.cpp gives it to the Linux and
// Windows programs, show_format_dos.cpp has none (the option is unknown
// there, and no JSON is linked). CMake chooses the one linked.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "schedule/schedule_codec.h"
#include "text/text_out.h"
#include "viewer/schedule_view.h"

/// What an argument asks of the form shown.
enum class ShowFormat : std::uint8_t { NotOne, Table, Events, Sorted, Json, Bad, Missing };

/// The help's lines on --format (none where there is none).
[[nodiscard]] std::string_view ShowFormatHelp();

/// What Argument asks when it is --format=FORMAT, or --format with Next as
/// FORMAT (Next is null after the last argument); Used is how many
/// arguments it takes (0 for NotOne).
[[nodiscard]] ShowFormat ReadShowFormat(std::string_view Argument, const char* Next, std::size_t& Used);

/// Puts the schedule Bytes of the file Path as Way says, or as one JSON
/// document with Json.
void PutShownAs(TextWriter& Out, std::string_view Path, const ScheduleBytes& Bytes, ShowWay Way, bool Json);

#endif  // TARQUEL_VIEWER_SHOW_FORMAT_H
