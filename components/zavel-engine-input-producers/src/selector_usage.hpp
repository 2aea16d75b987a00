// The selector-usage family: for every canonical selector of every style,
// where it is used. Class-name expressions refer to selectors through the
// type facts of their values; composes declarations of other selectors refer
// to them too, followed transitively. Each canonical selector gets its
// reference counts by kind and certainty and the list of its reference sites,
// with the sites whose class name could be edited in place.
//
// Invariants: every function is a pure function of one validated input and
// keeps no state; no file is ever opened (a "from" only names a style already
// in the input); composes entries of any shape are read without failing; the
// transitive walk over composes uses no stack depth per link, so a chain of
// any length is walked.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace engine_input_producers::selector_usage {

// -- Rows ---------------------------------------------------------------------------

/// One row per canonical selector, sorted by query id.
struct SelectorUsageQueryFragmentV0 {
  std::string query_id{};  // the canonical name
  std::string canonical_name{};
  std::optional<std::string> nested_safety{};
  uint64_t composes_count = 0;  // entries of "composes", 0 without one
  bool operator==(const SelectorUsageQueryFragmentV0&) const = default;
};

/// One row per selector of every style, in input order.
struct SelectorUsageFragmentV0 {
  uint64_t ordinal = 0;  // position in its style's selector list
  std::string view_kind{};
  std::optional<std::string> canonical_name{};
  std::optional<std::string> nested_safety{};
  uint64_t composes_count = 0;
  bool operator==(const SelectorUsageFragmentV0&) const = default;
};

/// One place that refers to a selector.
struct SelectorUsageReferenceSiteV0 {
  std::string file_path{};
  RangeV2 range{};
  std::string expansion{};       // "direct" or "expanded"
  std::string reference_kind{};  // "source" or "styleDependency"
  bool operator==(const SelectorUsageReferenceSiteV0&) const = default;
};

/// A direct class expression that names the class literally.
struct SelectorUsageEditableDirectSiteV0 {
  std::string file_path{};  // the type fact's
  RangeV2 range{};          // the class expression's
  std::string class_name{};
  bool operator==(const SelectorUsageEditableDirectSiteV0&) const = default;
};

/// The counts every answer for one selector gives, shared as a base by the
/// candidate and the evaluator candidate's payload.
struct SelectorUsageCountsV0 {
  uint64_t total_references = 0;
  /// Direct source references and style-dependency references.
  uint64_t direct_reference_count = 0;
  /// Direct source references alone: a composes reference is no class name
  /// a script spells out.
  uint64_t editable_direct_reference_count = 0;
  uint64_t exact_reference_count = 0;  // style dependencies count as exact
  uint64_t inferred_or_better_reference_count = 0;
  bool has_expanded_references = false;
  bool has_style_dependency_references = false;
  bool has_any_references = false;  // total_references != 0
  bool operator==(const SelectorUsageCountsV0&) const = default;
};

struct SelectorUsageCandidateV0 : SelectorUsageCountsV0 {
  std::string query_id{};
  std::string canonical_name{};
  std::string file_path{};  // the style's
  bool operator==(const SelectorUsageCandidateV0&) const = default;
};

/// Source sites in the order first seen, then style-dependency sites in
/// their sorted order.
struct SelectorUsageEvaluatorCandidatePayloadV0 : SelectorUsageCountsV0 {
  std::string canonical_name{};
  std::vector<SelectorUsageReferenceSiteV0> all_sites{};
  std::vector<SelectorUsageEditableDirectSiteV0> editable_direct_sites{};
  bool operator==(const SelectorUsageEvaluatorCandidatePayloadV0&) const = default;
};

/// In the shape of an engine-output query result of kind "selector-usage".
struct SelectorUsageEvaluatorCandidateV0 {
  std::string file_path{};  // the style's
  std::string query_id{};
  SelectorUsageEvaluatorCandidatePayloadV0 payload{};
  bool operator==(const SelectorUsageEvaluatorCandidateV0&) const = default;
};

/// Candidates and evaluator candidates share one order: by file path, then
/// query id.
struct SelectorUsageInputRows {
  std::vector<SelectorUsageQueryFragmentV0> query_fragments{};
  std::vector<SelectorUsageFragmentV0> fragments{};
  std::vector<SelectorUsageCandidateV0> candidates{};
  std::vector<SelectorUsageEvaluatorCandidateV0> evaluator_candidates{};
  bool operator==(const SelectorUsageInputRows&) const = default;
};

// -- Working state of one collection --------------------------------------------------
//
// Everything here borrows the input it was built from: the texts are views
// into that input's styles, which must outlive it.

/// (style file path, canonical name).
using SelectorKey = std::pair<std::string_view, std::string_view>;

/// Per composes target (path, class name), the selectors that compose it,
/// in byte order.
using ComposesMap = std::map<SelectorKey, std::set<SelectorKey>>;

/// The styles by file path, a later style replacing an earlier one with its
/// path; and in each indexed style, its first canonical selector of each
/// canonical name.
struct SelectorUsageStyleIndex {
  std::unordered_map<std::string_view, const StyleAnalysisInputV2*> by_path{};
  std::map<SelectorKey, const StyleSelectorV2*> first_canonical{};
};

/// A composes declaration as far as it has the shape the family reads: the
/// string items of a "classNames" array (none when it is missing or no
/// array), whether "fromGlobal" is exactly true, and "from" when it is a
/// string.
struct SelectorUsageComposesEntry {
  std::vector<std::string> class_names{};
  bool from_global = false;
  std::optional<std::string> from{};
  bool operator==(const SelectorUsageComposesEntry&) const = default;
};

// -- Collection ---------------------------------------------------------------------

/// Reads one composes entry; a value of any other shape (no object, keys of
/// the wrong type) gives what it has of the shape, never a failure. A key
/// given twice counts with its last value.
SelectorUsageComposesEntry read_composes_entry(const json_record::JsonText& entry);

/// `relative` joined onto the directory of `file_path` (everything before its
/// last "/", "/" itself for a file at the root, nothing for a bare name), or
/// replacing it when `relative` starts at the root; then normalised: empty
/// and "." components dropped, ".." removing the last component kept (nothing
/// when none is left, so a path never climbs above its root or its start), a
/// leading "/" kept, the rest joined by "/".
std::string join_lexical_path(std::string_view file_path, std::string_view relative);

SelectorUsageStyleIndex index_selector_usage_styles(const EngineInputV2& input);

/// Appends to `sites` one "styleDependency" site for every selector that
/// composes `start`, directly or through a chain of composes, not yet in
/// `visited`: the composing selectors in byte order, each followed at once by
/// those that compose it, depth first. A site stands at the composing
/// selector's BEM suffix token, or at the selector when it has none, and is
/// left out when its style is not indexed; the walk goes on through it
/// either way. `start` itself is not marked visited, so a cycle back to it
/// gives it a site.
void collect_incoming_style_dependencies(const ComposesMap& composes,
                                         const SelectorUsageStyleIndex& styles, SelectorKey start,
                                         std::set<SelectorKey>& visited,
                                         std::vector<SelectorUsageReferenceSiteV0>& sites);

/// Every row of the family. Type facts that join nothing, composes entries
/// of the wrong shape and composes targets outside the input count nothing.
SelectorUsageInputRows collect_selector_usage_input_rows(const EngineInputV2& input);

// -- Records ------------------------------------------------------------------------

/// Maps are keyed by their texts in byte order.
struct SelectorUsagePlanSummaryV0 {
  std::string input_version{};
  std::vector<std::string> canonical_selector_names{};  // once per canonical selector
  std::map<std::string, uint64_t> view_kind_counts{};
  std::map<std::string, uint64_t> nested_safety_counts{};
  uint64_t composed_selector_count = 0;  // selectors with a non-empty "composes"
  uint64_t total_composes_refs = 0;
  bool operator==(const SelectorUsagePlanSummaryV0&) const = default;
};

struct SelectorUsageFragmentsV0 {
  std::string input_version{};
  std::vector<SelectorUsageFragmentV0> fragments{};
  bool operator==(const SelectorUsageFragmentsV0&) const = default;
};

struct SelectorUsageQueryFragmentsV0 {
  std::string input_version{};
  std::vector<SelectorUsageQueryFragmentV0> fragments{};
  bool operator==(const SelectorUsageQueryFragmentsV0&) const = default;
};

struct SelectorUsageCandidatesV0 {
  std::string input_version{};
  std::vector<SelectorUsageCandidateV0> candidates{};
  bool operator==(const SelectorUsageCandidatesV0&) const = default;
};

struct SelectorUsageEvaluatorCandidatesV0 {
  std::string input_version{};
  std::vector<SelectorUsageEvaluatorCandidateV0> results{};
  bool operator==(const SelectorUsageEvaluatorCandidatesV0&) const = default;
};

struct SelectorUsageCanonicalCandidateBundleV0 {
  std::string input_version{};
  std::vector<SelectorUsageQueryFragmentV0> query_fragments{};
  std::vector<SelectorUsageFragmentV0> fragments{};
  std::vector<SelectorUsageCandidateV0> candidates{};
  bool operator==(const SelectorUsageCanonicalCandidateBundleV0&) const = default;
};

struct SelectorUsageCanonicalProducerSignalV0 {
  std::string input_version{};
  SelectorUsageCanonicalCandidateBundleV0 canonical_bundle{};
  SelectorUsageEvaluatorCandidatesV0 evaluator_candidates{};
  bool operator==(const SelectorUsageCanonicalProducerSignalV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const SelectorUsageQueryFragmentV0& fragment);
void write_json(json_writer::JsonSink& sink, const SelectorUsageFragmentV0& fragment);
void write_json(json_writer::JsonSink& sink, const SelectorUsageReferenceSiteV0& site);
void write_json(json_writer::JsonSink& sink, const SelectorUsageEditableDirectSiteV0& site);
void write_json(json_writer::JsonSink& sink, const SelectorUsageCandidateV0& candidate);
void write_json(json_writer::JsonSink& sink,
                const SelectorUsageEvaluatorCandidatePayloadV0& payload);
void write_json(json_writer::JsonSink& sink, const SelectorUsageEvaluatorCandidateV0& candidate);
void write_json(json_writer::JsonSink& sink, const SelectorUsagePlanSummaryV0& summary);
void write_json(json_writer::JsonSink& sink, const SelectorUsageFragmentsV0& record);
void write_json(json_writer::JsonSink& sink, const SelectorUsageQueryFragmentsV0& record);
void write_json(json_writer::JsonSink& sink, const SelectorUsageCandidatesV0& record);
void write_json(json_writer::JsonSink& sink, const SelectorUsageEvaluatorCandidatesV0& record);
void write_json(json_writer::JsonSink& sink, const SelectorUsageCanonicalCandidateBundleV0& record);
void write_json(json_writer::JsonSink& sink, const SelectorUsageCanonicalProducerSignalV0& record);

// -- Entry points ---------------------------------------------------------------------
//
// The plan, fragments and query fragments read the styles alone; the other
// four run one collection each. Every head carries the input's version.

SelectorUsagePlanSummaryV0 summarize_selector_usage_plan_input(const EngineInputV2& input);
SelectorUsageFragmentsV0 summarize_selector_usage_fragments_input(const EngineInputV2& input);
SelectorUsageQueryFragmentsV0
summarize_selector_usage_query_fragments_input(const EngineInputV2& input);
SelectorUsageCandidatesV0 summarize_selector_usage_candidates_input(const EngineInputV2& input);
SelectorUsageEvaluatorCandidatesV0
summarize_selector_usage_evaluator_candidates_input(const EngineInputV2& input);
SelectorUsageCanonicalCandidateBundleV0
summarize_selector_usage_canonical_candidate_bundle_input(const EngineInputV2& input);
SelectorUsageCanonicalProducerSignalV0
summarize_selector_usage_canonical_producer_signal_input(const EngineInputV2& input);

}  // namespace engine_input_producers::selector_usage
