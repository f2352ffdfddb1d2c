// SPDX-License-Identifier: MIT
// The editors of DOS, and the two ways DOS ends a program.
#include <array>

#include "editor/editors.h"

namespace {

constexpr std::array<const char*, 1> Variables = {"EDITOR"};
constexpr std::array<const char*, 1> Defaults = {"EDIT"};

}  // namespace

std::span<const char* const> EditorVariables() { return Variables; }

std::span<const char* const> DefaultEditors() { return Defaults; }

// DOS ends a program for a Ctrl-C (1) or a critical error (2).
std::string_view SignalText(int Signal) {
  if (Signal == 1) return "Ctrl-C or Ctrl-Break";
  if (Signal == 2) return "a critical error";
  return {};
}
