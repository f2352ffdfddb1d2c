// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_FINDING_RULES_H
#define TARQUEL_CHECKER_FINDING_RULES_H

// The stable names of the kinds of finding, which the JSON and SARIF
// reports give each finding, and what each kind is.

#include <cstddef>
#include <span>
#include <string_view>

struct FindingRule {
  std::string_view Name;         // "bad-time": lower case and '-', never changed once shipped
  std::string_view Description;  // one sentence, for SARIF's shortDescription
  std::string_view Start;        // how the text of a finding of this kind starts ...
  std::string_view End;          // ... and ends (either may be empty)
};

/// Every kind, the catch-all "other" last.
[[nodiscard]] std::span<const FindingRule> FindingRules();

/// The index in FindingRules() of the kind of the finding whose text is
/// Text: the first whose start and end it has.
[[nodiscard]] std::size_t RuleOf(std::string_view Text);

#endif  // TARQUEL_CHECKER_FINDING_RULES_H
