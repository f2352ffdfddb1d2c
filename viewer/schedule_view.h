// SPDX-License-Identifier: MIT
#ifndef TARQUEL_VIEWER_SCHEDULE_VIEW_H
#define TARQUEL_VIEWER_SCHEDULE_VIEW_H

// What tarquel-show makes of a schedule's bytes, without files or console:
// the program and the page both take it.

#include <cstdint>
#include <string_view>

#include "schedule/schedule_codec.h"
#include "text/text_out.h"
#include "viewer/events.h"

inline constexpr std::string_view ShowProgramName = "tarquel-show";

/// How the schedule is shown: as the table of the ten slots, as an event
/// file that compiles back into it, or as its events in time order.
enum class ShowWay : unsigned char { Table, Events, Sorted };

/// Puts why Fault makes the bytes no schedule: "slot 3 has state 12, ...".
/// REQUIRES: Fault.Kind is not None.
void PutScheduleFault(TextWriter& Out, const ScheduleFault& Fault);

/// Puts the table of the ten slots (number, HH:MM, errorlevel, filled or
/// empty) and a last line with the number of events.
/// REQUIRES: FindScheduleFault(Bytes) finds none.
void PutSchedule(TextWriter& Out, const ScheduleBytes& Bytes);

/// Puts "'PATH' is N bytes long; a schedule file is exactly 40", or "'PATH'
/// is more than 40 bytes long; ..." when TooLong, PATH with its control
/// bytes escaped.
void PutLengthTrouble(TextWriter& Out, std::string_view Path, std::uint64_t Length, bool TooLong);

/// Why 40 bytes cannot be shown the way asked: they are no schedule, or
/// (shown as an event file) no event file gives them.
struct ShowFault {
  ScheduleFault Schedule{};
  EventFileFault EventFile{};
  [[nodiscard]] bool Any() const {
    return Schedule.Kind != ScheduleFaultKind::None || EventFile.Kind != EventFileFaultKind::None;
  }
};

/// The first fault that keeps Bytes from being shown the way Way says.
[[nodiscard]] ShowFault FindShowFault(const ScheduleBytes& Bytes, ShowWay Way);

/// Puts "'PATH': " and why Fault keeps the schedule file Path from being
/// shown. REQUIRES: Fault.Any().
void PutShowFault(TextWriter& Out, std::string_view Path, const ShowFault& Fault);

/// Puts what tarquel-show prints for the schedule file Path holding Bytes,
/// the way Way says. REQUIRES: FindShowFault(Bytes, Way) finds none.
void PutShown(TextWriter& Out, std::string_view Path, const ScheduleBytes& Bytes, ShowWay Way);

/// What tarquel-show prints for the schedule file Path when Bytes are all
/// its bytes: puts the table into Table and returns 0, or puts its one-line
/// error ("tarquel-show: ", the reason and a line end) into Errors and
/// returns 1.
[[nodiscard]] int ShowScheduleBytes(TextWriter& Table, TextWriter& Errors, std::string_view Path,
                                    std::string_view Bytes);

#endif  // TARQUEL_VIEWER_SCHEDULE_VIEW_H
