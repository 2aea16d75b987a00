// Proofs asked for before a rewrite changes the shape of the cascade: merging
// a run of longhand declarations into their shorthand, and removing an
// @layer or @scope wrapper. Each answer is a record that accepts the rewrite
// or names the first reason it might change a cascade outcome.
//
// Invariants: the checks are syntactic and conservative, so a rewrite is
// accepted only where no competitor the record does not see could tell the
// difference; a proof record is accepted exactly when it keeps provenance,
// and carries a blocked reason exactly when it is not accepted. Every
// function is pure and may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_cascade::proofs {

/// One longhand declaration offered for merging.
struct BoxLonghandInputV0 {
  std::string property{};
  std::string value{};
  uint32_t source_order = 0;
  bool important = false;
  bool operator==(const BoxLonghandInputV0&) const = default;
};

/// Whether a run of longhands may become one shorthand declaration.
/// Product "zavel-cascade.shorthand-combination-proof"; "provenancePreserved"
/// is written from `accepted`.
struct ShorthandCombinationProofV0 {
  std::string shorthand_property{};
  bool accepted = false;
  std::optional<std::string> blocked_reason{};
  std::vector<std::string> ordered_longhand_properties{};  // the offered ones, in the order given
  std::string cascade_safe_witness{};                      // empty when blocked
  bool operator==(const ShorthandCombinationProofV0&) const = default;
};

/// Builds the record; the offered declarations' properties are copied in
/// order. `blocked_reason` must be absent exactly when `accepted`.
ShorthandCombinationProofV0
shorthand_combination_proof(std::string_view shorthand_property, bool accepted,
                            std::optional<std::string_view> blocked_reason,
                            std::span<const BoxLonghandInputV0> offered, std::string_view witness);

/// Whether `offered` may merge into `shorthand_property`, whose longhands in
/// canonical order are `expected_longhands` (empty for a property that is no
/// known shorthand). The first failing check blocks: no longhands known, a
/// different count, a property out of canonical order (compared byte for
/// byte), an important declaration, an empty value, and a source order that
/// is not one more than the previous declaration's.
ShorthandCombinationProofV0
prove_longhand_merge(std::string_view shorthand_property,
                     std::span<const std::string_view> expected_longhands,
                     std::span<const BoxLonghandInputV0> offered);

/// The same for owned longhand texts.
ShorthandCombinationProofV0 prove_longhand_merge(std::string_view shorthand_property,
                                                 std::span<const std::string> expected_longhands,
                                                 std::span<const BoxLonghandInputV0> offered);

/// What is known about an @layer block that a pass would unwrap.
struct LayerFlattenInputV0 {
  std::string layer_name{};
  std::size_t peer_layer_count = 0;
  std::size_t unlayered_competing_rule_count = 0;
  std::size_t important_declaration_count = 0;
  bool has_closed_bundle_witness = false;  // the whole bundle is known
  bool operator==(const LayerFlattenInputV0&) const = default;
};

/// Product "zavel-cascade.layer-flatten-proof".
struct LayerFlattenProofV0 {
  bool accepted = false;
  std::optional<std::string> blocked_reason{};
  std::string layer_name{};  // as passed in
  std::string cascade_safe_witness{};
  bool operator==(const LayerFlattenProofV0&) const = default;
};

/// What is known about an @scope block that a pass would unwrap.
struct ScopeFlattenInputV0 {
  std::string root_selector{};
  std::optional<std::string> scope_limit{};  // the selector bounding the scope from below
  std::size_t peer_scope_count = 0;
  std::size_t unscoped_competing_rule_count = 0;
  bool has_layer_context = false;  // the scope sits inside a cascade layer
  bool operator==(const ScopeFlattenInputV0&) const = default;
};

/// Product "zavel-cascade.scope-flatten-proof".
struct ScopeFlattenProofV0 {
  bool accepted = false;
  std::optional<std::string> blocked_reason{};
  std::string root_selector{};  // as passed in
  std::string cascade_safe_witness{};
  bool operator==(const ScopeFlattenProofV0&) const = default;
};

/// Accepts unwrapping only a layer of a closed bundle that has no peer
/// layers, no unlayered competitors and no important declarations; the
/// first of these that fails blocks.
LayerFlattenProofV0 prove_layer_flatten_candidate(const LayerFlattenInputV0& input);

/// Accepts unwrapping only a scope without limit whose root, trimmed, is
/// exactly ":root", with no peer scopes, no unscoped competitors and no
/// enclosing layer; the first of these that fails blocks. The root is
/// compared byte for byte: ":ROOT" blocks here.
ScopeFlattenProofV0 prove_scope_flatten_candidate(const ScopeFlattenInputV0& input);

void write_json(json_writer::JsonSink& sink, const ShorthandCombinationProofV0& proof);
void write_json(json_writer::JsonSink& sink, const LayerFlattenProofV0& proof);
void write_json(json_writer::JsonSink& sink, const ScopeFlattenProofV0& proof);

}  // namespace zavel_cascade::proofs

namespace zavel_cascade {

/// The entry passes call: a root selector that is ":root" in any ASCII case,
/// with white space around it, is first replaced by exactly ":root" (and so
/// recorded); then `proofs::prove_scope_flatten_candidate`.
proofs::ScopeFlattenProofV0 prove_scope_flatten_candidate(proofs::ScopeFlattenInputV0 input);

}  // namespace zavel_cascade
