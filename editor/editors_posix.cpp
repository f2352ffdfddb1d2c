// SPDX-License-Identifier: MIT
// The editors of a POSIX system, and the system's names of its signals.
#include <array>

#include "editor/editors.h"

namespace {

constexpr std::array<const char*, 2> Variables = {"VISUAL", "EDITOR"};
// Debian's way to the user's chosen editor, then the system's default
// editor, then the one every POSIX system has.
constexpr std::array<const char*, 3> Defaults = {"sensible-editor", "editor", "vi"};

}  // namespace

std::span<const char* const> EditorVariables() { return Variables; }

std::span<const char* const> DefaultEditors() { return Defaults; }

std::string_view SignalText(int Signal) { return SignalName(Signal); }
