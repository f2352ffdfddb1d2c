// SPDX-License-Identifier: MIT
// TQCHECK's word on a name's case: DOS finds a name whatever its case, so
// there is none to say, and the segment keeps the room.
#include "checker/name_case.h"

void TellOtherCase(std::string_view /*Argument*/, const ShortText& /*File*/, NativeHandle /*ErrorOutput*/) {}
