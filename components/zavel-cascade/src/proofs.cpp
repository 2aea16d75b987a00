/*
 * Decides whether a cascade rewrite may go ahead and records the answer as a proof. Each prover
 * lists its blocking conditions in a fixed order and passes them to `decide`, which settles on the
 * first that holds. Both merge overloads go through `prove_merge`, which gathers its flags in one
 * pass and builds its record with `shorthand_combination_proof`; the flatten provers fill theirs
 * directly. Scope flattening has a second entry in the outer namespace that normalizes the root
 * selector before the strict prover sees it.
 */
#include "zavel-cascade/src/proofs.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include "zavel-syntax/src/keyword.hpp"

#include <cassert>
#include <initializer_list>
#include <utility>

namespace zavel_cascade::proofs {
namespace {

// One condition that blocks a rewrite, with the reason recorded when it is
// the first that holds.
struct Check {
  // True means the rewrite must not happen, so conditions are written as the obstacle and not as
  // the requirement.
  bool blocks = false;
  std::string_view reason{};
};

// Outcome shared by the provers. It owns its texts, so a flatten prover can move them into its
// record.
struct Decision {
  bool accepted = false;
  std::optional<std::string> blocked_reason{};
  std::string witness{};
};

// Order matters when several checks hold, since only the first reason is reported. All conditions
// are evaluated while the list is built, before this runs, so a later check cannot rely on an
// earlier one to guard it.
Decision decide(std::initializer_list<Check> checks, std::string_view accepted_witness,
                std::string_view blocked_witness) {
  for (const Check& check : checks) {
    if (check.blocks) {
      return {.blocked_reason = std::string(check.reason), .witness = std::string(blocked_witness)};
    }
  }
  // The reason stays absent here, which keeps the rule that a proof has a reason exactly when it
  // is not accepted.
  return {.accepted = true, .witness = std::string(accepted_witness)};
}

constexpr std::string_view ROOT = ":root";

// `Text` is `std::string` or `std::string_view`; both compare directly with a declaration's
// property, so neither overload has to convert its list first.
template <class Text>
ShorthandCombinationProofV0 prove_merge(std::string_view shorthand_property,
                                        std::span<const Text> expected,
                                        std::span<const BoxLonghandInputV0> offered) {
  // Starting from the size comparison also protects the indexing below: with 4 expected and 5
  // offered it begins false, the `&&` short-circuits, and `expected[4]` is not read.
  bool in_canonical_order = expected.size() == offered.size();
  bool has_important = false;
  bool has_empty_value = false;
  bool is_adjacent = true;
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const BoxLonghandInputV0& declaration = offered[i];
    in_canonical_order = in_canonical_order && declaration.property == expected[i];
    has_important = has_important || declaration.important;
    has_empty_value = has_empty_value || declaration.value.empty();
    // Widened, so that the largest source order has no successor.
    is_adjacent = is_adjacent &&
                  (i == 0 || uint64_t{offered[i - 1].source_order} + 1 == declaration.source_order);
  }
  // The count check stands before the order check because a wrong count also clears
  // `in_canonical_order`. Two of four margins therefore report an incomplete set, not a wrong
  // order. Empty `expected` comes first, so an unknown shorthand blocks even when nothing is
  // offered.
  const Decision decision = decide(
      {
          {expected.empty(), "unsupported shorthand property"},
          {expected.size() != offered.size(), "incomplete longhand set"},
          {!in_canonical_order, "longhands are not in canonical merge order"},
          {has_important, "important longhands require explicit cascade equivalence proof"},
          {has_empty_value, "empty longhand value"},
          {!is_adjacent, "intervening declaration may change cascade outcome"},
      },
      "longhands are adjacent, non-important, and in canonical merge order", "");
  // The reason is passed as a view into `decision`, which outlives the call; the record takes its
  // own copy.
  return shorthand_combination_proof(shorthand_property, decision.accepted, decision.blocked_reason,
                                     offered, decision.witness);
}

}  // namespace

ShorthandCombinationProofV0
shorthand_combination_proof(std::string_view shorthand_property, bool accepted,
                            std::optional<std::string_view> blocked_reason,
                            std::span<const BoxLonghandInputV0> offered, std::string_view witness) {
  // Holds for accepted without a reason and for blocked with one. Where `NDEBUG` removes the
  // assertion, keeping the two consistent rests on the caller.
  assert(accepted != blocked_reason.has_value() &&
         "a proof carries a blocked reason exactly when it is not accepted");
  ShorthandCombinationProofV0 proof{.shorthand_property = std::string(shorthand_property),
                                    .accepted = accepted,
                                    .cascade_safe_witness = std::string(witness)};
  if (blocked_reason) proof.blocked_reason = std::string(*blocked_reason);
  proof.ordered_longhand_properties.reserve(offered.size());
  // Properties are recorded for blocked proofs as well, so the record shows what was offered.
  for (const BoxLonghandInputV0& declaration : offered) {
    proof.ordered_longhand_properties.push_back(declaration.property);
  }
  return proof;
}

ShorthandCombinationProofV0
prove_longhand_merge(std::string_view shorthand_property,
                     std::span<const std::string_view> expected_longhands,
                     std::span<const BoxLonghandInputV0> offered) {
  return prove_merge(shorthand_property, expected_longhands, offered);
}

ShorthandCombinationProofV0 prove_longhand_merge(std::string_view shorthand_property,
                                                 std::span<const std::string> expected_longhands,
                                                 std::span<const BoxLonghandInputV0> offered) {
  return prove_merge(shorthand_property, expected_longhands, offered);
}

LayerFlattenProofV0 prove_layer_flatten_candidate(const LayerFlattenInputV0& input) {
  // Not const, so that the reason and witness can be moved out below. Unlike a blocked merge, a
  // blocked flatten keeps a non-empty witness text saying why syntax alone is not enough.
  Decision decision = decide(
      {
          {!input.has_closed_bundle_witness, "layer flattening requires a closed bundle witness"},
          {input.peer_layer_count > 0, "peer layers may change layer-rank cascade ordering"},
          {input.unlayered_competing_rule_count > 0,
           "unlayered rules compete differently from layered normal rules"},
          {input.important_declaration_count > 0, "important declarations invert layer ordering"},
      },
      "closed bundle with a single non-important layer and no unlayered competitors",
      "layer rank cannot be erased by local syntax alone");
  return {.accepted = decision.accepted,
          .blocked_reason = std::move(decision.blocked_reason),
          .layer_name = input.layer_name,
          .cascade_safe_witness = std::move(decision.witness)};
}

ScopeFlattenProofV0 prove_scope_flatten_candidate(const ScopeFlattenInputV0& input) {
  // Trimming serves the comparison only: " :root " passes, yet the record keeps the selector with
  // its spaces. A scope with both a limit and a root of ".card" reports the limit, since that
  // check comes first.
  Decision decision = decide(
      {
          {input.scope_limit.has_value(),
           "scope limit selector cannot be encoded by the conservative flatten predicate"},
          {zavel_syntax::utf8::trim_white_space(input.root_selector) != ROOT,
           "non-root scope flattening requires selector/proximity equivalence proof"},
          {input.peer_scope_count > 0, "peer scopes may change scope-proximity cascade ordering"},
          {input.unscoped_competing_rule_count > 0,
           "unscoped competitors may observe changed scope-proximity ordering"},
          {input.has_layer_context, "layer plus scope composition requires product cascade proof"},
      },
      "root scope without limit, peer scopes, unscoped competition, or layer context",
      "scope proximity cannot be erased by local syntax alone");
  return {.accepted = decision.accepted,
          .blocked_reason = std::move(decision.blocked_reason),
          .root_selector = input.root_selector,
          .cascade_safe_witness = std::move(decision.witness)};
}

}  // namespace zavel_cascade::proofs

namespace zavel_cascade {

// Takes the input by value because it may rewrite the selector. " :ROOT " becomes ":root" and can
// pass the byte comparison, while " .card " goes on unchanged, spaces included, and blocks there
// unless a scope limit blocks first.
proofs::ScopeFlattenProofV0 prove_scope_flatten_candidate(proofs::ScopeFlattenInputV0 input) {
  if (zavel_syntax::keyword::CssKeywordText(
          zavel_syntax::utf8::trim_white_space(input.root_selector))
          .equals(proofs::ROOT)) {
    input.root_selector = std::string(proofs::ROOT);
  }
  return proofs::prove_scope_flatten_candidate(input);
}

}  // namespace zavel_cascade
