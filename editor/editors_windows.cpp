// SPDX-License-Identifier: MIT
// The editors of Windows; an exception code has no name of its own there.
#include <array>

#include "editor/editors.h"

namespace {

constexpr std::array<const char*, 2> Variables = {"VISUAL", "EDITOR"};
constexpr std::array<const char*, 1> Defaults = {"notepad"};

}  // namespace

std::span<const char* const> EditorVariables() { return Variables; }

std::span<const char* const> DefaultEditors() { return Defaults; }

std::string_view SignalText(int Signal) { return SignalName(Signal); }
