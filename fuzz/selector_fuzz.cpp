// Fuzz target for the selector model: the input, any bytes, is two selector
// texts separated by the first NUL byte (the second is empty when there is
// none). Both are parsed, matched, co-matched, ranked as declaration and
// context and used as scope roots. Besides crashes, hangs, stack exhaustion
// and sanitizer reports, a finding is any break of what callers rely on:
//   - a signature's text is its input trimmed, and reads back to the same
//     signature; its counts cover the parts it keeps;
//   - a signature matches the element built from its own parts, exactly known:
//     `Match`, or `Possible` when it carries lossy constraints;
//   - an element of which nothing is known never gives `NoMatch`;
//   - co-match verdicts are symmetric, and a selector never is disjoint from
//     itself;
//   - a list witness names the whole text and one of its branches;
//   - a context witness is resolved exactly when it has a kind, its strength
//     is at most 3, and a declaration that is one of the contexts is 3 strong.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz selector-fuzz
//   build-fuzz/fuzz/selector-fuzz build-fuzz/fuzz/selector-corpus fuzz/seeds/selector \
//     -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "zavel-cascade/src/selector.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace selector = zavel_cascade::selector;
using selector::SelectorMatchStatus;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "selector-fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

void check_signature(std::string_view text) {
  const std::optional<selector::SelectorSignature> signature =
      selector::parse_simple_selector_signature(text);
  if (!signature) return;
  if (signature->text.empty() || text.find(signature->text) == std::string_view::npos) {
    fail("the signature's text is not the trimmed input", text);
  }
  if (selector::parse_simple_selector_signature(signature->text) != signature) {
    fail("the signature's text reads back differently", text);
  }
  const auto& counts = signature->specificity;
  if (counts.ids < (signature->id ? 1U : 0U) || counts.elements < (signature->tag ? 1U : 0U) ||
      counts.classes < signature->classes.size() + signature->attributes.size() +
                           signature->pseudo_classes.size()) {
    fail("the specificity does not cover the parts kept", text);
  }

  const selector::SelectorMatchWitness own =
      selector::selector_match_branch_witness(text, selector::exact_element_of(*signature));
  const bool is_lossy = selector::selector_signature_has_lossy_co_match_constraints(*signature);
  if (own.status != (is_lossy ? SelectorMatchStatus::Possible : SelectorMatchStatus::Match)) {
    fail("a selector does not match the element made of its own parts", text);
  }
  if (selector::selector_signature_co_match_verdict(*signature, *signature) ==
      selector::SelectorCoMatchVerdict::Disjoint) {
    fail("a selector is disjoint from itself", text);
  }
}

void check_list_witness(std::string_view text) {
  const selector::SelectorMatchWitness unknown =
      selector::selector_match_witness(text, selector::ElementSignature{});
  if (unknown.status == SelectorMatchStatus::NoMatch) {
    fail("an element of which nothing is known cannot match", text);
  }
  if (unknown.selector != text) fail("the witness does not name the whole text", text);
  const std::vector<std::string> branches = selector::split_selector_list(text);
  const bool names_branch = branches.empty() ? unknown.branch == text
                                             : std::find(branches.begin(), branches.end(),
                                                         unknown.branch) != branches.end();
  if (!names_branch) fail("the chosen branch is not a branch of the list", text);
}

void check_context(std::string_view declaration, std::string_view other) {
  const std::vector<std::string> contexts = {std::string(other), std::string(declaration)};
  const selector::SelectorContextWitness witness =
      selector::selector_context_witness_for_declaration(declaration, contexts);
  if (witness.resolved != (witness.kind != selector::SelectorContextKind::None) ||
      witness.strength > 3) {
    fail("a context witness is out of shape", declaration);
  }
  if (declaration != ":root" && witness.strength != 3) {
    fail("a declaration that is one of the contexts is not exact", declaration);
  }
  const std::vector<std::string> declarations = {std::string(declaration), std::string(other)};
  if (selector::selector_context_witness(declarations, contexts).strength < witness.strength) {
    fail("a declaration's best selector is weaker than one of them", declaration);
  }
}

void check_scope(std::string_view root, std::string_view other) {
  const std::vector<std::pair<selector::ElementIdentityV0, selector::ElementSignature>> chain = {
      {{.text = "unknown"}, selector::ElementSignature{}},
      {{.text = "other"}, selector::ElementSignature{.tag = std::string(other)}},
  };
  const selector::AncestorScopeProximity proximity =
      selector::scope_proximity_from_ancestor_signatures(root, chain, true);
  if (proximity.examined > chain.size() ||
      proximity.root.has_value() != proximity.distance.has_value()) {
    fail("a scope proximity is out of shape", root);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t separator = std::min(input.find('\0'), input.size());
  const std::string_view first = input.substr(0, separator);
  const std::string_view second = input.substr(std::min(separator + 1, input.size()));

  for (const std::string_view text : {first, second}) {
    check_signature(text);
    check_list_witness(text);
    for (const std::string& component : selector::split_complex_selector_components(text)) {
      check_signature(component);
    }
  }
  const auto forward = selector::selector_co_match_verdict(first, second);
  if (forward != selector::selector_co_match_verdict(second, first)) {
    fail("co-match verdicts are not symmetric", input);
  }
  check_context(first, second);
  check_scope(first, second);
  return 0;
}
