// SPDX-License-Identifier: MIT
#include "system/path_form.h"

// Fixes the POSIX path form: slash alone separates names.
std::string_view PathSeparators() { return "/"; }

// Even "C:x" gives 0, being a plain name here.
std::size_t DriveSize(std::string_view /*Path*/) { return 0; }
