// Design-token semantics of one style file. Design tokens are CSS custom
// properties: which ones the file declares and references, whether each
// `var()` reference is resolved by a declaration that applies in its context
// (in the file itself or among the declarations of other workspace files),
// which declaration wins each reference under the cascade and why, and how far
// the analysis could go (product "zavel-semantic.design-token-semantics").
//
// Candidates compete with the cascade's open-world selection: the layer rank
// comes from the file's layer tree, the scope proximity from the selector
// context witness of the declaration against the reference, and ties across
// files fall to import distance, import order and path.
//
// Invariant: a pure function of its arguments; nothing fails. References
// without candidates are unranked, layers that cannot be placed get rank 0
// and say so, missing analysis shows in the gaps and capability flags.
// Invariant: declarations are indexed by name once per call, so a file with
// n distinct tokens costs n log n however they are spread.
#pragma once

#include "zavel-cascade/src/ranking.hpp"
#include "zavel-cascade/src/selector.hpp"
#include "zavel-semantic/src/parser_contract_facts.hpp"
#include "zavel-semantic/src/semantic_boundary_facts.hpp"
#include "zavel-semantic/src/types.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_semantic {
struct StyleSemanticBoundarySummaryV0;
}  // namespace zavel_semantic

namespace zavel_semantic::design_tokens {

using parser_contract_facts::ParserIndexCustomPropertyDeclFactV0;
using parser_contract_facts::ParserIndexCustomPropertyRefFactV0;

/// Whether a declaration written inside the rules `declaration_selectors`
/// can apply where a reference inside `reference_selectors` stands, and how
/// closely: the strength of the selector context witness (1 for a
/// declaration outside any rule) when it has no selector or one of its
/// selectors is witnessed in the reference's; none otherwise.
std::optional<std::size_t>
admitted_selector_context_strength(std::span<const std::string> declaration_selectors,
                                   std::span<const std::string> reference_selectors,
                                   zavel_cascade::selector::SelectorReadability& readability);

/// One custom-property declaration of another style file. The query layer
/// fills the import-graph fields for the files the target file imports.
struct DesignTokenWorkspaceDeclarationFactV0 {
  std::optional<uint64_t> import_graph_distance{};
  std::optional<uint64_t> import_graph_order{};
  std::string file_path{};
  std::string name{};
  std::string value{};
  std::vector<std::string> selector_contexts{};
  std::vector<std::string> condition_context{};
  std::vector<std::string> layer_names{};
  uint64_t source_order = 0;
  types::ParserByteSpanV0 byte_span{};
  types::ParserRangeV0 range{};
  bool under_media = false;
  bool under_supports = false;
  bool under_layer = false;
  bool operator==(const DesignTokenWorkspaceDeclarationFactV0&) const = default;
};

/// The layer ordinal of a layered winner: its cascade rank, and the name
/// that gave it when one did.
struct DesignTokenLayerPlacement {
  std::optional<int32_t> ordinal{};
  std::optional<std::string> name{};
  bool operator==(const DesignTokenLayerPlacement&) const = default;
};

/// The layer ranks of one file, read from the layer part of its context
/// index. Immutable after construction; thread-safe.
class DesignTokenCascadeContext {
public:
  /// Every order node's canonical name, and every local name that belongs
  /// to exactly one node, maps to the node's rank (clamped to the largest
  /// signed 32-bit value) and depth; every selector of a layer block maps
  /// to the deepest binding around it (the greater rank on equal depth).
  explicit DesignTokenCascadeContext(const types::StyleLayerIndexV0& layers);

  /// The ordinal of a declaration under `layer_names` inside rules of
  /// `selector_contexts`: the joined dotted name when it is a known layer;
  /// else the deepest known listed name (the later on equal depth); else the
  /// greatest rank among the layer blocks around the selectors (trimmed,
  /// leading dots dropped: ".card" is looked up as card). None when nothing
  /// is found or the rank was clamped.
  std::optional<int32_t> layer_ordinal_for(std::span<const std::string> layer_names,
                                           std::span<const std::string> selector_contexts) const;

  /// The ordinal as `layer_ordinal_for` finds it, with the name of the layer
  /// that gave it; for the selector fallback, the canonical layer name of
  /// the first selector found in a layer block.
  DesignTokenLayerPlacement
  layer_placement_for(std::span<const std::string> layer_names,
                      std::span<const std::string> selector_contexts) const;

private:
  struct LayerRank {
    int32_t rank = 0;
    uint64_t depth = 0;
  };
  struct SelectorLayer {
    int32_t rank = 0;
    uint64_t depth = 0;
    std::string canonical_name{};
  };

  std::map<std::string, LayerRank, std::less<>> rank_by_name_;
  std::map<std::string, SelectorLayer, std::less<>> layer_by_selector_;
};

/// The position of each distinct workspace file path of one reference's
/// candidates, in byte order from 0.
using DesignTokenFileOrder = std::map<std::string, uint64_t, std::less<>>;

/// A candidate for a reference: a declaration of the file itself or of
/// another workspace file. Points into the caller's facts.
struct DesignTokenCandidateDeclaration {
  std::variant<const ParserIndexCustomPropertyDeclFactV0*,
               const DesignTokenWorkspaceDeclarationFactV0*>
      declaration{};

  /// Whether the candidate comes from the file itself.
  bool is_same_file() const { return declaration.index() == 0; }

  /// The open-world key of the candidate against `reference`: author level,
  /// no specificity, its layer rank (largest for an unlayered one, else its
  /// ordinal, else 0), its scope proximity from the selector context
  /// witness (0 close, 1 root, 2 unrelated) and its source order; module
  /// ranks all largest for the file itself, else counted down from the
  /// largest by import distance, import order and position in `file_order`.
  zavel_cascade::ranking::OpenWorldCascadeKey
  cascade_key(const ParserIndexCustomPropertyRefFactV0& reference,
              const DesignTokenFileOrder& file_order,
              const DesignTokenCascadeContext& context) const;

  bool operator==(const DesignTokenCandidateDeclaration&) const = default;
};

/// The counts of the contexts around declarations and references.
struct DesignTokenContextSignalV0 {
  uint64_t declaration_context_selector_count = 0;
  uint64_t declaration_wrapper_context_count = 0;
  uint64_t media_context_selector_count = 0;
  uint64_t supports_context_selector_count = 0;
  uint64_t layer_context_selector_count = 0;
  uint64_t wrapper_context_count = 0;  // the last three together
  bool operator==(const DesignTokenContextSignalV0&) const = default;
};

struct DesignTokenResolutionSignalV0 {
  uint64_t declaration_fact_count = 0;
  uint64_t reference_fact_count = 0;
  uint64_t source_ordered_declaration_count = 0;
  uint64_t source_ordered_reference_count = 0;
  uint64_t occurrence_resolved_reference_count = 0;
  uint64_t occurrence_unresolved_reference_count = 0;
  uint64_t workspace_declaration_fact_count = 0;
  uint64_t cross_file_declaration_fact_count = 0;
  uint64_t workspace_occurrence_resolved_reference_count = 0;
  uint64_t workspace_occurrence_unresolved_reference_count = 0;
  uint64_t context_matched_reference_count = 0;
  uint64_t context_unmatched_reference_count = 0;
  uint64_t root_declaration_count = 0;
  uint64_t selector_scoped_declaration_count = 0;
  uint64_t wrapper_scoped_declaration_count = 0;
  bool operator==(const DesignTokenResolutionSignalV0&) const = default;
};

/// The winner of one reference and why it won.
struct DesignTokenRankedReferenceV0 {
  std::string reference_name{};
  uint64_t reference_source_order = 0;
  uint64_t winner_declaration_source_order = 0;
  std::optional<std::string> winner_declaration_file_path{};  // none for the file itself
  std::optional<types::ParserRangeV0> winner_declaration_range{};
  std::optional<uint64_t> winner_import_graph_distance{};
  std::optional<uint64_t> winner_import_graph_order{};
  int32_t winner_declaration_layer_rank = 0;
  std::string winner_scope_proximity_status = "legacySelectorContextFallback";
  std::string winner_importance_status = "importanceUnmodeled";
  std::string
      winner_source_order_status{};  // "singleFileOrdinal" or "crossFileOrdinalUncalibrated"
  /// "unlayered", "resolvedLayer" or "layerTopologyUnavailable".
  std::string winner_layer_resolution_status{};
  std::optional<std::string> winner_declaration_layer_name{};
  std::vector<uint64_t> shadowed_declaration_source_orders{};  // ascending
  uint64_t candidate_declaration_count = 0;
  std::string winner_context_kind{};  // "selector", "root" or "global"
  uint64_t cross_file_candidate_declaration_count = 0;
  uint64_t cross_file_shadowed_declaration_count = 0;
  bool operator==(const DesignTokenRankedReferenceV0&) const = default;
};

struct DesignTokenCascadeRankingSignalV0 {
  uint64_t ranked_reference_count = 0;
  uint64_t unranked_reference_count = 0;
  uint64_t source_order_winner_declaration_count = 0;
  uint64_t source_order_shadowed_declaration_count = 0;
  uint64_t repeated_name_declaration_count = 0;
  uint64_t theme_context_winner_reference_count = 0;
  uint64_t cross_file_candidate_declaration_count = 0;
  uint64_t cross_file_winner_declaration_count = 0;
  uint64_t cross_file_shadowed_declaration_count = 0;
  std::vector<DesignTokenRankedReferenceV0> ranked_references{};
  bool operator==(const DesignTokenCascadeRankingSignalV0&) const = default;
};

/// One declaration that may compete for references.
struct DesignTokenDeclarationCandidateV0 {
  std::string name{};
  std::string value{};
  uint64_t source_order = 0;
  std::string file_path{};
  types::ParserRangeV0 range{};
  std::vector<std::string> selector_contexts{};
  std::vector<std::string> condition_context{};
  std::vector<std::string> layer_names{};
  bool under_media = false;
  bool under_supports = false;
  bool under_layer = false;
  /// "same-file", "workspace-candidate" or "cross-file-import-candidate".
  std::string candidate_scope{};
  std::optional<uint64_t> import_graph_distance{};
  std::optional<uint64_t> import_graph_order{};
  bool operator==(const DesignTokenDeclarationCandidateV0&) const = default;
};

struct DesignTokenSemanticCapabilitiesV0 {
  bool same_file_resolution_ready = false;
  bool wrapper_context_signal_ready = false;
  bool source_order_signal_ready = false;
  bool source_order_cascade_ranking_ready = false;
  bool workspace_cascade_candidate_signal_ready = false;
  bool occurrence_resolution_signal_ready = false;
  bool selector_context_resolution_ready = false;
  bool theme_override_context_signal_ready = false;
  bool cross_file_import_graph_ready = false;
  bool cross_package_cascade_ranking_ready = false;  // never derived
  bool theme_override_context_ready = false;
  bool operator==(const DesignTokenSemanticCapabilitiesV0&) const = default;
};

inline constexpr std::string_view DESIGN_TOKEN_SEMANTICS_PRODUCT =
    "zavel-semantic.design-token-semantics";

/// The product record. Schema version and product id are constants the
/// writer adds.
struct DesignTokenSemanticSummaryV0 {
  std::string status{};
  std::string resolution_scope{};
  uint64_t declaration_count = 0;
  uint64_t reference_count = 0;
  uint64_t resolved_reference_count = 0;
  uint64_t unresolved_reference_count = 0;
  uint64_t selectors_with_references_count = 0;
  DesignTokenContextSignalV0 context_signal{};
  DesignTokenResolutionSignalV0 resolution_signal{};
  DesignTokenCascadeRankingSignalV0 cascade_ranking_signal{};
  std::vector<DesignTokenDeclarationCandidateV0> declaration_candidates{};
  DesignTokenSemanticCapabilitiesV0 capabilities{};
  std::vector<std::string> blocking_gaps{};
  std::vector<std::string> next_priorities{};
  bool operator==(const DesignTokenSemanticSummaryV0&) const = default;
};

/// The design-token semantics of one file from its parser facts and
/// semantic facts. `file_path` is the file's own path (none when unknown:
/// then no same-file declaration is listed as a candidate and every
/// workspace declaration counts as another file's); a workspace declaration
/// of that same path never competes. `workspace` holds the declarations of
/// other files in the caller's order; `import_graph` says the caller kept
/// only the files the target reaches through its imports. Never fails;
/// thread-safe.
DesignTokenSemanticSummaryV0 summarize_design_token_semantics_with_scoped_workspace_declarations(
    const parser_contract_facts::ParserBoundarySyntaxFactsV0& parser_facts,
    const StyleSemanticFactsV0& semantic_facts, std::optional<std::string_view> file_path,
    std::span<const DesignTokenWorkspaceDeclarationFactV0> workspace, bool import_graph);

/// One workspace declaration per custom-property declaration fact of the
/// boundary `summary` of the file at `file_path`, in fact order, with the
/// import-graph fields absent.
std::vector<DesignTokenWorkspaceDeclarationFactV0>
collect_design_token_workspace_declarations(std::string_view file_path,
                                            const StyleSemanticBoundarySummaryV0& summary);

/// Writers of the JSON forms, keys in field order in camel case; absent
/// optional values are null. The summary adds "schemaVersion" "0" and
/// "product" first.
void write_json(json_writer::JsonSink& sink, const DesignTokenWorkspaceDeclarationFactV0& fact);
void write_json(json_writer::JsonSink& sink, const DesignTokenContextSignalV0& signal);
void write_json(json_writer::JsonSink& sink, const DesignTokenResolutionSignalV0& signal);
void write_json(json_writer::JsonSink& sink, const DesignTokenRankedReferenceV0& reference);
void write_json(json_writer::JsonSink& sink, const DesignTokenCascadeRankingSignalV0& signal);
void write_json(json_writer::JsonSink& sink, const DesignTokenDeclarationCandidateV0& candidate);
void write_json(json_writer::JsonSink& sink, const DesignTokenSemanticCapabilitiesV0& capabilities);
void write_json(json_writer::JsonSink& sink, const DesignTokenSemanticSummaryV0& summary);

}  // namespace zavel_semantic::design_tokens
