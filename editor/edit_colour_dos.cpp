// SPDX-License-Identifier: MIT
// TQEDIT prints its report plain.
#include "editor/edit_colour.h"
#include "editor/edit_usage.h"

std::string_view EditUsage() { return TARQUEL_EDIT_USAGE_START TARQUEL_EDIT_USAGE_END; }

FindingSink* ColourPrinter(TextWriter& /*Out*/, std::string_view /*Name*/, ColourChoice /*Choice*/,
                           NativeHandle /*Output*/) {
  return nullptr;
}
