// SPDX-License-Identifier: MIT
#include "tool/colour.h"

#include "system/colour_terminal.h"
#include "system/spawn.h"

// Turns an argument into a colour choice, then that choice and an output handle into a yes or no.
// ReadColourOption writes Choice only when it returns Taken, so a caller's default survives any
// other argument. UseColour weighs the choice against the environment and the terminal.
ColourOption ReadColourOption(std::string_view Argument, ColourChoice& Choice) {
  std::string_view Value;
  bool Named = false;
  for (const std::string_view Name : {"--color", "--colour"}) {
    if (Argument == Name) {
      Choice = ColourChoice::Always;
      return ColourOption::Taken;
    }
    if (Argument.starts_with(Name) && Argument.substr(Name.size()).starts_with('=')) {
      Value = Argument.substr(Name.size() + 1);
      // Tells "--color=", whose empty value ends as BadValue, from an argument that is NotOne.
      Named = true;
    }
  }
  if (!Named) return ColourOption::NotOne;
  if (Value == "auto") {
    Choice = ColourChoice::Auto;
  } else if (Value == "always") {
    Choice = ColourChoice::Always;
  } else if (Value == "never") {
    Choice = ColourChoice::Never;
  } else {
    return ColourOption::BadValue;
  }
  return ColourOption::Taken;
}

bool UseColour(ColourChoice Choice, NativeHandle Handle) {
  if (Choice == ColourChoice::Never) return false;
  if (Choice == ColourChoice::Auto) {
    const char* Term = EnvironmentValue("TERM");
    const char* NoColour = EnvironmentValue("NO_COLOR");
    if (!IsTerminal(Handle) || (Term == nullptr && ColourNeedsTerm) ||
        (Term != nullptr && std::string_view(Term) == "dumb") || (NoColour != nullptr && *NoColour != '\0')) {
      return false;
    }
  }
  // Always comes here without the checks above, so TurnOnColour alone decides.
  return TurnOnColour(Handle);
}
