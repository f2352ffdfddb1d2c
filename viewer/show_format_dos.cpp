// SPDX-License-Identifier: MIT
// The DOS program has no --format: it is an unknown option there, and the
// schedule is shown as text alone.
#include "viewer/show_format.h"

std::string_view ShowFormatHelp() { return {}; }

ShowFormat ReadShowFormat(std::string_view /*Argument*/, const char* /*Next*/, std::size_t& Used) {
  Used = 0;
  return ShowFormat::NotOne;
}

void PutShownAs(TextWriter& Out, std::string_view Path, const ScheduleBytes& Bytes, ShowWay Way, bool /*Json*/) {
  PutShown(Out, Path, Bytes, Way);
}
