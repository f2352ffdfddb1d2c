// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_ERROR_TEXT_H
#define TARQUEL_SYSTEM_ERROR_TEXT_H

// Internal to the system layer: the one text for an error number that the
// system has no text for.

#include <span>
#include <string_view>

/// "Unknown error N", built in Room.
[[nodiscard]] std::string_view UnknownErrorReason(int ErrorNumber, std::span<char> Room);

#endif  // TARQUEL_SYSTEM_ERROR_TEXT_H
