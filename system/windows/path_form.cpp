// SPDX-License-Identifier: MIT
#include "system/path_form.h"

// Windows parts a path with '\' as well.
std::string_view PathSeparators() { return "/\\"; }

std::size_t DriveSize(std::string_view Path) {
  return Path.size() >= 3 && Path[1] == ':' && (Path[2] == '\\' || Path[2] == '/') ? 2 : 0;
}
