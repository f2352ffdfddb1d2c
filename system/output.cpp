// SPDX-License-Identifier: MIT
#include "system/output.h"

void BufferedOutput::Put(std::string_view Text) {
  while (!Text.empty() && Error == 0) {
    if (Used == Room.size()) (void)Flush();
    const std::size_t Taken = Text.size() < Room.size() - Used ? Text.size() : Room.size() - Used;
    Text.copy(Room.data() + Used, Taken);
    Used += Taken;
    Text.remove_prefix(Taken);
  }
}

int BufferedOutput::Flush() {
  if (Error == 0 && Used != 0) Error = WriteLines(Target, {Room.data(), Used});
  Used = 0;
  return Error;
}
