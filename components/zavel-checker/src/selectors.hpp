// Selectors as the checker's rules name them in their findings.
//
// Invariant: a selector is held as its canonical text and shown as that text,
// unchanged; nothing here parses or rewrites it.
#pragma once

#include <string>
#include <string_view>

namespace zavel_checker::selectors {

/// A selector held as canonical text.
struct CanonicalSelector {
  std::string text{};
  bool operator==(const CanonicalSelector&) const = default;
};

/// The form a finding shows: the canonical text itself. The view lives in
/// `selector`.
constexpr std::string_view display_form(const CanonicalSelector& selector) { return selector.text; }
std::string_view display_form(CanonicalSelector&&) = delete;

}  // namespace zavel_checker::selectors
