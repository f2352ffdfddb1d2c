// SPDX-License-Identifier: MIT
#include "viewer/show_format.h"

#include "viewer/schedule_json.h"

// Reads the --format option and sends the schedule to the JSON writer or the text writer.
std::string_view ShowFormatHelp() {
  return "      --format=FORMAT  table (the default), events (--events), sorted\n"
         "                 (--sorted), or json: the ten slots as one JSON document\n";
}

ShowFormat ReadShowFormat(std::string_view Argument, const char* Next, std::size_t& Used) {
  Used = 0;
  // The format stands after '=' or, as the GNU tools take a long option's
  // required argument, in the next argument.
  const bool Apart = Argument == "--format";
  if (!Apart && !Argument.starts_with("--format=")) return ShowFormat::NotOne;
  if (Apart && Next == nullptr) return ShowFormat::Missing;
  // Set before the name is checked, so Bad reports the arguments taken too; RunShow steps over
  // Next when this is 2.
  Used = Apart ? 2 : 1;
  // In "--format=json" the '=' is at 8, so the name starts at 9; "--format=" leaves an empty name,
  // which ends as Bad.
  const std::string_view Format = Apart ? std::string_view(Next) : Argument.substr(Argument.find('=') + 1);
  if (Format == "table") return ShowFormat::Table;
  if (Format == "events") return ShowFormat::Events;
  if (Format == "sorted") return ShowFormat::Sorted;
  if (Format == "json") return ShowFormat::Json;
  return ShowFormat::Bad;
}

void PutShownAs(TextWriter& Out, std::string_view Path, const ScheduleBytes& Bytes, ShowWay Way, bool Json) {
  // Json overrides Way, which RunShow leaves at Table for it.
  if (Json) {
    PutScheduleJson(Out, Path, Bytes);
  } else {
    PutShown(Out, Path, Bytes, Way);
  }
}
