// The semantic observation of a style sheet held as transform IR, and the
// check that a rewrite preserved it. The observation maps each (selector,
// property, context) key to the value and importance the sheet asserts for
// it: a later declaration of a key replaces an earlier one, an important
// one is not replaced by a normal one. A rewrite that only changes white
// space, comments between declarations, the order of rules with different
// keys, the nesting form of a rule or the split of one rule into several
// observes the same; one that changes a value, drops or adds a key, flips
// importance or lets another declaration of a key come last does not.
//
// Declarations are ordered by the byte offset at which their text starts in
// the sheet, whichever reader found them (a rule's block text, the text
// between its nested blocks, its declaration nodes, the parser's facts), so
// that "later" always means later in the sheet.
//
// Invariant: pure; every function builds its answer afresh and nothing is
// kept between calls. Text that cannot be read is not observed, never an
// error. No walk recurses: the IR tree is walked with an explicit stack, so
// nesting of any depth is fine.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/helpers/byte_ranges.hpp"
#include "zavel-transform-passes/src/runtime/pass_collectors.hpp"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_transform_passes::model {
struct TransformSemanticObservationSurfaceV0;
}  // namespace zavel_transform_passes::model

namespace zavel_transform_passes::runtime::semantic_preservation {

using pass_collectors::TransformPassCollectorsV0;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// One parsed declaration. The property is ASCII-lower-cased unless it is a
/// custom property; the value is white-space normalised and keeps its
/// "!important" as written.
struct SemanticDeclarationV0 {
  std::string property{};
  std::string value{};
  uint64_t source_order = 0;
  bool important = false;
  bool operator==(const SemanticDeclarationV0&) const = default;
};

/// The key of one observation entry; compared field by field, byte-wise.
struct SemanticObservationKeyV0 {
  std::string selector{};
  std::string property{};
  std::string context{};
  auto operator<=>(const SemanticObservationKeyV0&) const = default;
};

struct SemanticObservationValueV0 {
  std::string value{};
  bool important = false;
  bool operator==(const SemanticObservationValueV0&) const = default;
};

/// One entry before the map is built, with where it came from: the order
/// decides which of a key's entries is observed, the span (of its IR node or
/// fact) tells winner equality which rewrite touched it.
struct SemanticDeclarationCandidateV0 {
  SemanticObservationKeyV0 key{};
  SemanticObservationValueV0 value{};
  uint64_t source_order = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const SemanticDeclarationCandidateV0&) const = default;
};

using SemanticObservationV0 = std::map<SemanticObservationKeyV0, SemanticObservationValueV0>;

/// A byte range of a source, end exclusive.
using SourceRangeV0 = helpers::byte_ranges::ByteRangeV0;

/// What the observer of one side of a rewrite is told about the run.
struct SemanticObservationScopeV0 {
  /// When present, only selectors reachable from these classes are observed.
  std::optional<std::vector<std::string>> closed_class_names{};
  /// When present, an @keyframes rule is observed only when named here.
  std::optional<std::vector<std::string>> observed_keyframe_names{};
  /// Nodes, declarations and facts inside these ranges are not observed.
  std::vector<SourceRangeV0> excluded_ranges{};
  StyleDialect dialect = StyleDialect::Css;
  /// Take a rule's declarations from the parser's declaration facts rather
  /// than from its block text.
  bool use_declaration_facts = false;
  bool operator==(const SemanticObservationScopeV0&) const = default;
};

/// The four reachable-name lists of a closed world.
struct SemanticClosedWorldNamesV0 {
  std::vector<std::string> class_names{};
  std::vector<std::string> keyframe_names{};
  std::vector<std::string> value_names{};
  std::vector<std::string> custom_property_names{};
  bool operator==(const SemanticClosedWorldNamesV0&) const = default;
};

/// What a pass is allowed to remove, computed on its input.
struct SemanticObservationProjectionV0 {
  std::vector<SourceRangeV0> excluded_ranges{};
  std::optional<std::vector<std::string>> observed_keyframe_names{};

  /// The projection of `kind` on `input`: empty without `closed_world`;
  /// otherwise what the tree-shaking pass of that kind would remove or
  /// replace, the keyframe pass's keyframe names included. Each name list is
  /// read from `overriding` when given, else from `closed_world`;
  /// `class_names`, when given, replaces the class names of both.
  static SemanticObservationProjectionV0
  for_pass_input(TransformPassKind kind, const TransformIrV0& input, StyleDialect dialect,
                 const SemanticClosedWorldNamesV0* closed_world,
                 const SemanticClosedWorldNamesV0* overriding,
                 const std::vector<std::string>* class_names,
                 const TransformPassCollectorsV0& collectors =
                     pass_collectors::default_transform_pass_collectors());

  bool operator==(const SemanticObservationProjectionV0&) const = default;
};

/// The result of one comparison. "preserved" exactly when no entry differs.
struct TransformSemanticPreservationDecisionV0 {
  /// The pass id (static storage), or "external-css-lowering".
  std::string_view pass_id{};
  bool preserved = true;
  uint64_t input_entry_count = 0;
  uint64_t output_entry_count = 0;
  /// Input entries whose key is missing from the output or whose value or
  /// importance differs, plus output keys missing from the input.
  uint64_t mismatch_count = 0;
  bool operator==(const TransformSemanticPreservationDecisionV0&) const = default;
};

/// Writes "passId", "preserved", "inputEntryCount", "outputEntryCount",
/// "mismatchCount", in this order.
void write_json(json_writer::JsonSink& sink,
                const TransformSemanticPreservationDecisionV0& decision);

/// The pass id of `compare_transform_css_semantics_v0`.
inline constexpr std::string_view EXTERNAL_CSS_LOWERING = "external-css-lowering";

// -- Texts --------------------------------------------------------------------------

/// The pieces of `text` between runs of Unicode white space, joined by one
/// space.
std::string normalize_space(std::string_view text);

/// The top-level pieces of `text` split at ";" (outside quotes, parentheses
/// and brackets), trimmed, empty ones dropped.
std::vector<std::string> split_declaration_list(std::string_view text);

/// The same split at ",", each piece white-space normalised.
std::vector<std::string> selector_keys_from_selector_text(std::string_view text);

/// `text` read as one declaration, with `source_order`; none for a text
/// holding "{", "}" or "/*" outside quotes, without a top-level ":", or with
/// an empty property or value.
std::optional<SemanticDeclarationV0> semantic_declaration_from_source(std::string_view text,
                                                                      uint64_t source_order);

/// The declarations of `text[start, end)`, each ordered by `base_order` (the
/// order of `text[0]`) plus the offset in `text` at which it starts
/// (saturating); none for bounds off
/// character boundaries, a slice holding "{", "}" or "/*" outside quotes, or
/// no declaration at all.
std::optional<std::vector<SemanticDeclarationV0>>
semantic_declarations_from_block(std::string_view text, uint64_t start, uint64_t end,
                                 uint64_t base_order);

/// The prelude's context component: none for an empty prelude, a
/// ":root"-only @scope, an @nest, and an @layer block of one layer name;
/// otherwise the normalised prelude, letter case kept.
std::optional<std::string> at_rule_context_component_from_prelude(std::string_view prelude);

/// `key` and `component` joined by "|" (either alone when the other is
/// absent or empty).
std::string join_context_components(std::string_view key,
                                    const std::optional<std::string>& component);

/// Whether a selector has an owner class among `class_names` (entries
/// trimmed, one leading "." dropped, compared as decoded class names); a
/// selector whose owners cannot be read is reachable.
bool selector_is_reachable_in_closed_class_scope(std::string_view selector,
                                                 const std::vector<std::string>& class_names);

// -- Observation --------------------------------------------------------------------

/// Every entry of `ir` under `scope`, sorted stably by source order.
std::vector<SemanticDeclarationCandidateV0>
semantic_declaration_candidates(const TransformIrV0& ir, const SemanticObservationScopeV0& scope,
                                const TransformPassCollectorsV0& collectors =
                                    pass_collectors::default_transform_pass_collectors());

/// The observation built from `candidates` in their order.
SemanticObservationV0
semantic_observation_from_candidates(const std::vector<SemanticDeclarationCandidateV0>& candidates);

/// The observation of `ir` under `scope`.
SemanticObservationV0
semantic_observation(const TransformIrV0& ir, const SemanticObservationScopeV0& scope,
                     const TransformPassCollectorsV0& collectors =
                         pass_collectors::default_transform_pass_collectors());

/// Compares the two observations entry by entry.
TransformSemanticPreservationDecisionV0
compare_semantic_observations(std::string_view pass_id, const SemanticObservationV0& input,
                              const SemanticObservationV0& output);

/// Observes `input` under `input_scope` and `output` under `output_scope`
/// and compares them for the pass `pass_id` (static storage).
TransformSemanticPreservationDecisionV0 compare_semantic_observation_for_pass_with_scopes(
    std::string_view pass_id, const TransformIrV0& input, const TransformIrV0& output,
    const SemanticObservationScopeV0& input_scope, const SemanticObservationScopeV0& output_scope,
    const TransformPassCollectorsV0& collectors =
        pass_collectors::default_transform_pass_collectors());

/// Compares two CSS texts read in `dialect`, with nothing excluded, under
/// the pass id "external-css-lowering": the minification differential.
TransformSemanticPreservationDecisionV0
compare_transform_css_semantics_v0(std::string_view input_css, std::string_view output_css,
                                   StyleDialect dialect);

/// The surface the observation covers and what it leaves out.
model::TransformSemanticObservationSurfaceV0 semantic_observation_surface_descriptor();

}  // namespace zavel_transform_passes::runtime::semantic_preservation
