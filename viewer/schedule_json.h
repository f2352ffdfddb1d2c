// SPDX-License-Identifier: MIT
#ifndef TARQUEL_VIEWER_SCHEDULE_JSON_H
#define TARQUEL_VIEWER_SCHEDULE_JSON_H

// tarquel-show --format=json: the table of the ten slots as one JSON
// document.

#include <string_view>

#include "schedule/schedule_codec.h"
#include "text/text_out.h"

/// Puts {"file":PATH,"slots":[{"slot":1,"time":"07:30","level":3,
/// "empty":false},...],"events":N} and a line end: each of the ten slots,
/// an empty one with time and level null. PATH is written as PutJsonString
/// writes it. REQUIRES: FindScheduleFault(Bytes) finds none.
void PutScheduleJson(TextWriter& Out, std::string_view Path, const ScheduleBytes& Bytes);

#endif  // TARQUEL_VIEWER_SCHEDULE_JSON_H
