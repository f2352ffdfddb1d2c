// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_EVENT_TABLE_H
#define TARQUEL_SCHEDULE_EVENT_TABLE_H

#include "schedule/schedule_codec.h"
#include "system/file.h"
#include "text/short_text.h"

/// Writes the progress line on the console, then replaces ScheduleFile with
/// the 40 bytes of Table (see ReplaceScheduleFile).
void WriteScheduleFile(const ShortText& ScheduleFile, const EventTable& Table, const FileIdentity* EventFile = nullptr);

/// Replaces the file named ScheduleFile, or the file that symbolic links
/// there lead to, with Bytes so that it holds either its old bytes or all
/// the new ones at every moment, keeping its owner and permissions (see
/// ReplaceFileSafely). A name that stands for something other than a regular
/// file, or for the event file EventFile identifies, is never replaced. Any
/// failure ends the run with a runtime error.
void ReplaceScheduleFile(const ShortText& ScheduleFile, const ScheduleBytes& Bytes,
                         const FileIdentity* EventFile = nullptr);

#endif  // TARQUEL_SCHEDULE_EVENT_TABLE_H
