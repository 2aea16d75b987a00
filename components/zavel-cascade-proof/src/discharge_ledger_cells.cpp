// Enumerating the solved cells through the obligation builders.
#include "zavel-cascade-proof/src/discharge_ledger_cells.hpp"

#include "blake3/src/blake3.hpp"
#include "zavel-cascade/src/properties.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace zavel_cascade_proof::discharge_ledger {
namespace {

namespace proofs = zavel_cascade::proofs;
namespace supports = zavel_cascade::supports;

// Bit `bit` of `bits`, as a requirement's truth.
bool holds(unsigned bits, unsigned bit) { return ((bits >> bit) & 1u) != 0; }

DischargeLedgerVerdictV0 from_stub(SmtVerdictV0 verdict) {
  switch (verdict) {
  case SmtVerdictV0::Accepted:
    return DischargeLedgerVerdictV0::Accepted;
  case SmtVerdictV0::Rejected:
    return DischargeLedgerVerdictV0::Rejected;
  case SmtVerdictV0::Unknown:
    return DischargeLedgerVerdictV0::Unknown;
  }
  // Reached only by a value outside the three enumerators; it maps to Unknown, which never
  // discharges an obligation.
  return DischargeLedgerVerdictV0::Unknown;
}

// A cell decided by its requirements alone, as the stub backend reads them.
DischargeLedgerCellV0 requirement_cell(std::string_view obligation_family,
                                       std::string_view cell_family, CanonicalSmtInputV0 input) {
  // The verdict is taken before the return because the braced list is evaluated left to right:
  // `input` is moved into the cell before the verdict's place is reached, so a call written there
  // would read a moved-from input.
  const DischargeLedgerVerdictV0 verdict = from_stub(stub_backend_verdict_v0(input));
  return {obligation_family, cell_family, std::move(input), verdict, EXACT_BOUNDEDNESS};
}

// Each bit stands for one requirement, and a set bit picks the value that meets it, which for the
// two counts is zero. With bits = 5 (binary 101) the witness is present and there are no important
// declarations, but one unlayered rule competes. Only bits = 7 meets all three.
void add_layer_flatten_candidates(std::vector<DischargeLedgerCellV0>& cells) {
  for (unsigned bits = 0; bits < 8; ++bits) {
    const proofs::LayerFlattenInputV0 input{
        .layer_name = "cell",
        .peer_layer_count = 0,
        .unlayered_competing_rule_count = holds(bits, 1) ? 0u : 1u,
        .important_declaration_count = holds(bits, 2) ? 0u : 1u,
        .has_closed_bundle_witness = holds(bits, 0),
    };
    cells.push_back(requirement_cell("layerOrderComparison", "layerFlattenCandidate",
                                     canonical_layer_flatten_candidate_input_v0(input)));
  }
}

// Every sequence of `length` values in 0.. that uses each value below its
// largest: the canonical rank (or source) patterns, 1, 1, 3 and 13 of them
// for lengths 0 to 3.
std::vector<std::vector<int64_t>> weak_orders(std::size_t length) {
  std::vector<std::vector<int64_t>> orders;
  std::vector<int64_t> order(length, 0);
  // This computes length to the power length. For length 0 it stays 1, so the loop below runs once
  // and yields the single empty order; the remainder by zero is never evaluated, as the inner loop
  // has no steps.
  std::size_t combinations = 1;
  for (std::size_t i = 0; i < length; ++i) combinations *= length;
  for (std::size_t code = 0; code < combinations; ++code) {
    // `code` is read as a number in base `length`, lowest digit first. For length 3, code 5 gives
    // 2, 1, 0, which is kept, while code 2 gives 2, 0, 0, which is dropped because 2 is used
    // without 1.
    std::size_t rest = code;
    // Three flags are enough only while `length` is at most 3; raising MAX_DECLARATIONS in the
    // inversion cells means enlarging this array too.
    std::array<bool, 3> used{};
    for (std::size_t i = 0; i < length; ++i) {
      order[i] = static_cast<int64_t>(rest % length);
      used[rest % length] = true;
      rest /= length;
    }
    bool gapless = true;
    // Comparing neighbours is sufficient: a used value requires the one below it, and so on down
    // to 0.
    for (std::size_t value = 1; value < length; ++value) {
      gapless = gapless && (!used[value] || used[value - 1]);
    }
    if (gapless) orders.push_back(order);
  }
  return orders;
}

// The bounded reference procedure: some declaration outranks a later one by
// layer.
bool inversion_exists(std::span<const LayerInversionDeclarationV0> declarations) {
  // Both comparisons are strict, so equal ranks or equal source orders never make an inversion,
  // nor does a declaration paired with itself. Ranks 1, 0 with sources 0, 1 are an inversion;
  // ranks 0, 1 with the same sources are not.
  for (const LayerInversionDeclarationV0& j : declarations) {
    for (const LayerInversionDeclarationV0& k : declarations) {
      if (j.layer_rank > k.layer_rank && k.source_order > j.source_order) return true;
    }
  }
  return false;
}

// Every rank pattern is paired with every source pattern of the same length, which gives 1 + 1 + 9
// + 169 = 180 cells for lengths 0 to 3.
void add_layer_flatten_inversions(std::vector<DischargeLedgerCellV0>& cells) {
  constexpr std::size_t MAX_DECLARATIONS = 3;
  for (std::size_t length = 0; length <= MAX_DECLARATIONS; ++length) {
    const std::vector<std::vector<int64_t>> orders = weak_orders(length);
    for (const std::vector<int64_t>& ranks : orders) {
      for (const std::vector<int64_t>& sources : orders) {
        std::vector<LayerInversionDeclarationV0> declarations;
        for (std::size_t i = 0; i < length; ++i) {
          declarations.push_back({"d" + std::to_string(i), ranks[i], sources[i]});
        }
        const std::vector<LayerInversionDeclarationV0> canonical =
            canonicalize_layer_inversion_declarations_v0(declarations);
        // These cells do not go through `requirement_cell`: their verdict comes from the direct
        // search over the canonical list, and they are marked as bounded because that search
        // covers no list longer than MAX_DECLARATIONS.
        cells.push_back({"layerOrderComparison", "layerFlattenCascadeInversion",
                         canonical_layer_flatten_inversion_input_v0(declarations),
                         inversion_exists(canonical) ? DischargeLedgerVerdictV0::Rejected
                                                     : DischargeLedgerVerdictV0::Accepted,
                         BOUNDED_BOUNDEDNESS});
      }
    }
  }
}

void add_box_shorthand_combinations(std::vector<DischargeLedgerCellV0>& cells) {
  // (supported shorthand property, canonical longhand quartet): a quartet is
  // canonical only for a supported shorthand.
  constexpr std::array<std::pair<bool, bool>, 3> SHORTHAND_AND_QUARTET{
      {{false, false}, {true, false}, {true, true}}};
  // Three pairs times eight bit patterns give 24 cells. Only the pair (true, true) with bits = 7
  // has every requirement true.
  for (const auto& [supported, quartet] : SHORTHAND_AND_QUARTET) {
    for (unsigned bits = 0; bits < 8; ++bits) {
      cells.push_back(requirement_cell(
          "longhandShorthandCascadeOutcome", "boxShorthandCombination",
          canonical_smt_input_v0(
              "box-shorthand-combination", "prove_box_shorthand_combination",
              {smt_ir_computed_requirement_v0("supported-shorthand-property", supported),
               smt_ir_computed_requirement_v0("canonical-longhand-quartet", quartet),
               smt_ir_computed_requirement_v0("no-important-longhand", holds(bits, 0)),
               smt_ir_computed_requirement_v0("no-empty-longhand-value", holds(bits, 1)),
               smt_ir_computed_requirement_v0("adjacent-source-order", holds(bits, 2))})));
    }
  }
}

// Seven families times sixteen bit patterns give 112 cells, one per family with all four
// requirements met (bits = 15).
void add_longhand_merges(std::vector<DischargeLedgerCellV0>& cells) {
  constexpr std::array<std::string_view, 7> FAMILIES{
      "margin",       "padding",       "border-color",  "border-style",
      "border-width", "scroll-margin", "scroll-padding"};
  for (const std::string_view family : FAMILIES) {
    // The result is dereferenced directly, so each name in FAMILIES must be a shorthand this
    // function knows, and it must have at least two longhands for the swap below.
    const auto names = zavel_cascade::properties::box_shorthand_longhands_v0(family);
    const std::vector<std::string> expected(names->begin(), names->end());
    for (unsigned bits = 0; bits < 16; ++bits) {
      // Each failing requirement is broken by one declaration: the first two
      // swapped, the last important or empty, every other source order.
      std::vector<proofs::BoxLonghandInputV0> longhands;
      // With bit 3 set the source orders run 0, 1, 2 and so on; with it clear they run 0, 2, 4, so
      // neighbours are no longer adjacent.
      for (std::size_t i = 0; i < expected.size(); ++i) {
        longhands.push_back({.property = expected[i],
                             .value = "0",
                             .source_order = static_cast<uint32_t>(holds(bits, 3) ? i : 2 * i),
                             .important = false});
      }
      // Only the property names change places; the source orders stay where they are, so this
      // breaks the expected sequence without touching adjacency. The importance and the empty
      // value are separate fields of the last declaration, so all four failures combine freely.
      if (!holds(bits, 0)) std::swap(longhands[0].property, longhands[1].property);
      longhands.back().important = !holds(bits, 1);
      if (!holds(bits, 2)) longhands.back().value.clear();
      cells.push_back(
          requirement_cell("longhandShorthandCascadeOutcome", "longhandMerge",
                           canonical_longhand_merge_input_v0(family, expected, longhands)));
    }
  }
}

// All 32 patterns of five requirements. Bits = 31 is the one that meets them all: a ":root" scope
// with no limit, no peer scopes, no unscoped competitors and no layer context.
void add_scope_flatten_candidates(std::vector<DischargeLedgerCellV0>& cells) {
  for (unsigned bits = 0; bits < 32; ++bits) {
    proofs::ScopeFlattenInputV0 input{
        .root_selector = holds(bits, 1) ? ":root" : ".card",
        .scope_limit = std::nullopt,
        .peer_scope_count = holds(bits, 2) ? 0u : 1u,
        .unscoped_competing_rule_count = holds(bits, 3) ? 0u : 1u,
        .has_layer_context = !holds(bits, 4),
    };
    if (!holds(bits, 0)) input.scope_limit = ".limit";
    cells.push_back(requirement_cell("scopedMatching", "scopeFlattenCandidate",
                                     canonical_scope_flatten_candidate_input_v0(input)));
  }
}

// The builder receives the evaluated verdict, not the condition's text, so conditions that
// evaluate alike share one cell.
void add_static_supports_conditions(std::vector<DischargeLedgerCellV0>& cells) {
  for (const supports::StaticSupportsEvalVerdictV0 verdict :
       {supports::StaticSupportsEvalVerdictV0::AlwaysTrue,
        supports::StaticSupportsEvalVerdictV0::AlwaysFalse,
        supports::StaticSupportsEvalVerdictV0::Unknown}) {
    cells.push_back(requirement_cell("targetFeaturePredicate", "staticSupportsCondition",
                                     canonical_static_supports_condition_input_v0(verdict)));
  }
}

std::string hex_digest_of(std::string_view text) { return blake3::to_hex(blake3::hash(text)); }

}  // namespace

// Any change to the script's bytes, even in spacing, gives another key, and a ledger solved before
// the change then has no entry for it.
std::string discharge_ledger_cell_key_v0(const CanonicalSmtInputV0& input) {
  return hex_digest_of(input.smtlib2_script);
}

// The digests are computed once, on the first call, and the returned reference stays valid for
// later callers. The solver version is compared as plain text, not as a digest.
const DischargeLedgerPinsV1& discharge_ledger_runtime_pins_v0() {
  // The theory and encoder are named by their versioned identities; bumping
  // either identity, or changing the specification text, stales every ledger
  // solved before.
  static const DischargeLedgerPinsV1 pins{
      .theory_signature_hash =
          hex_digest_of("cascade-smt-theory-v0:QF_UF requirement assertions;QF_LIA layer "
                        "inversion over canonical ranks and source orders"),
      .spec_digest = blake3::to_hex(cascade_spec_digest_v0()),
      .encoder_content_hash = hex_digest_of("canonical-smt-input-v0"),
      .solver_version = "zavel-bounded-reference-1",
  };
  return pins;
}

// The calls add 8 + 180 + 24 + 112 + 32 + 3 = 359 cells, and their order is the order of the
// result. A new family of cells has to be added here, or it will not be part of the enumeration.
std::vector<DischargeLedgerCellV0> discharge_ledger_cells_v0() {
  std::vector<DischargeLedgerCellV0> cells;
  add_layer_flatten_candidates(cells);
  add_layer_flatten_inversions(cells);
  add_box_shorthand_combinations(cells);
  add_longhand_merges(cells);
  add_scope_flatten_candidates(cells);
  add_static_supports_conditions(cells);
  return cells;
}

}  // namespace zavel_cascade_proof::discharge_ledger
