// The validated engine input as the resolver and the semantic evidence read
// it, and the producer families they ask for rows. Both sit below every
// consumer so that the semantic layer and the resolver read one shape.
//
// Only the members those consumers read are kept: the input's version, each
// source's class expressions, each style's path and selectors, each type
// fact's expression id. A "composes" entry keeps what is asked of it (whether
// its "fromGlobal" is the JSON value true, and its "from" when that is a
// string), so that any JSON value there reads without keeping a copy of it.
//
// Invariant: records are plain values; nothing here changes an input once it
// is read. The producers are pure: the same input gives the same rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace zavel_resolver::engine_input {

/// One class-name expression of a script or markup source.
struct ClassExpressionInputV2 {
  std::string id{};
  std::string kind{};
  std::string scss_module_path{};  // the style module it refers to
  std::optional<std::string> class_name{};
  std::optional<std::string> root_binding_decl_id{};
  std::optional<std::vector<std::string>> access_path{};
  bool operator==(const ClassExpressionInputV2&) const = default;
};

/// One source: only its document's class expressions, in source order.
struct SourceAnalysisInputV2 {
  std::vector<ClassExpressionInputV2> class_expressions{};
  bool operator==(const SourceAnalysisInputV2&) const = default;
};

/// One entry of a selector's "composes" list, reduced to what is read of it.
/// An entry that is not an object has neither.
struct ComposesEntryV2 {
  bool is_from_global = false;        // "fromGlobal" is exactly the JSON value true
  std::optional<std::string> from{};  // "from" when it is a JSON string
  bool operator==(const ComposesEntryV2&) const = default;
};

struct StyleSelectorV2 {
  std::string name{};
  std::optional<std::string> canonical_name{};
  std::optional<std::vector<ComposesEntryV2>> composes{};
  bool operator==(const StyleSelectorV2&) const = default;
};

/// One style file: its path and its document's selectors, in source order.
struct StyleAnalysisInputV2 {
  std::string file_path{};
  std::vector<StyleSelectorV2> selectors{};
  bool operator==(const StyleAnalysisInputV2&) const = default;
};

struct TypeFactEntryV2 {
  std::string expression_id{};
  bool operator==(const TypeFactEntryV2&) const = default;
};

/// The engine input; every list in input order.
struct EngineInputV2 {
  std::string version{};
  std::vector<SourceAnalysisInputV2> sources{};
  std::vector<StyleAnalysisInputV2> styles{};
  std::vector<TypeFactEntryV2> type_facts{};
  bool operator==(const EngineInputV2&) const = default;
};

/// Reads an engine input document: "version", "sources" (each with a
/// "document" holding "classExpressions"), "styles" (each with "filePath"
/// and a "document" holding "selectors") and "typeFacts" (each with
/// "expressionId") are required; optional members may be absent or null;
/// unknown keys are ignored at every level. Fails with "path: reason at line
/// L column C" on malformed JSON, nesting deeper than the JSON reader allows,
/// a missing or repeated key or a value of the wrong type. Never throws.
tl::expected<EngineInputV2, std::string> read_engine_input(std::string_view json_text);

/// A position in a source, as the producers write it.
struct PositionV2 {
  uint64_t line = 0;
  uint64_t character = 0;
  bool operator==(const PositionV2&) const = default;
};

struct RangeV2 {
  PositionV2 start{};
  PositionV2 end{};
  bool operator==(const RangeV2&) const = default;
};

/// Where a selector is used.
struct SelectorUsageReferenceSiteV0 {
  std::string file_path{};
  RangeV2 range{};
  std::string expansion{};       // "direct" for a direct site
  std::string reference_kind{};  // "styleDependency" for a site reached through a style
  bool operator==(const SelectorUsageReferenceSiteV0&) const = default;
};

struct SelectorUsageEvaluatorCandidatePayloadV0 {
  std::vector<SelectorUsageReferenceSiteV0> all_sites{};
  std::vector<SelectorUsageReferenceSiteV0> editable_direct_sites{};
  bool operator==(const SelectorUsageEvaluatorCandidatePayloadV0&) const = default;
};

/// One row per selector.
struct SelectorUsageEvaluatorCandidateV0 {
  std::string file_path{};
  std::string query_id{};
  SelectorUsageEvaluatorCandidatePayloadV0 payload{};
  bool operator==(const SelectorUsageEvaluatorCandidateV0&) const = default;
};

struct ValueDomainDerivationStepV0 {
  std::optional<std::string> operation{};
  bool operator==(const ValueDomainDerivationStepV0&) const = default;
};

struct ValueDomainDerivationV0 {
  std::string product{};
  std::string reduced_kind{};
  std::vector<ValueDomainDerivationStepV0> steps{};
  bool operator==(const ValueDomainDerivationV0&) const = default;
};

struct ExpressionSemanticsEvaluatorCandidatePayloadV0 {
  std::vector<std::string> selector_names{};
  std::string selector_certainty{};  // "exact", "inferred", "possible" or another text
  std::string selector_certainty_shape_kind{};
  std::string selector_certainty_shape_label{};
  std::optional<std::string> selector_constraint_kind{};
  std::string value_domain_kind{};
  std::optional<std::vector<std::string>> finite_values{};
  std::optional<std::string> value_constraint_kind{};
  ValueDomainDerivationV0 value_domain_derivation{};
  bool operator==(const ExpressionSemanticsEvaluatorCandidatePayloadV0&) const = default;
};

/// One row per class expression.
struct ExpressionSemanticsEvaluatorCandidateV0 {
  std::string file_path{};
  std::string query_id{};
  ExpressionSemanticsEvaluatorCandidatePayloadV0 payload{};
  bool operator==(const ExpressionSemanticsEvaluatorCandidateV0&) const = default;
};

/// One class-expression query of the source-resolution producers.
struct SourceResolutionQueryFragmentV0 {
  std::string query_id{};
  std::string expression_id{};
  std::string expression_kind{};
  std::string style_file_path{};
  bool operator==(const SourceResolutionQueryFragmentV0&) const = default;
};

/// What the producers could resolve for one expression.
struct SourceResolutionCandidateV0 {
  std::string expression_id{};
  std::vector<std::string> selector_names{};
  std::optional<std::vector<std::string>> finite_values{};
  std::string selector_certainty{};
  std::optional<std::string> value_certainty{};
  std::string selector_certainty_shape_kind{};
  std::string value_certainty_shape_kind{};
  bool operator==(const SourceResolutionCandidateV0&) const = default;
};

struct SourceResolutionCanonicalCandidateBundleV0 {
  std::string schema_version{};
  std::string input_version{};
  std::vector<SourceResolutionQueryFragmentV0> query_fragments{};  // producer order
  std::vector<SourceResolutionCandidateV0> candidates{};
  bool operator==(const SourceResolutionCanonicalCandidateBundleV0&) const = default;
};

/// Only the number of evaluator results is read here.
struct SourceResolutionEvaluatorCandidatesV0 {
  uint64_t result_count = 0;
  bool operator==(const SourceResolutionEvaluatorCandidatesV0&) const = default;
};

struct SourceResolutionCanonicalProducerSignalV0 {
  std::string schema_version{};
  std::string input_version{};
  SourceResolutionCanonicalCandidateBundleV0 canonical_bundle{};
  SourceResolutionEvaluatorCandidatesV0 evaluator_candidates{};
  bool operator==(const SourceResolutionCanonicalProducerSignalV0&) const = default;
};

struct SourceResolutionQueryFragmentsV0 {
  std::string schema_version{};
  std::string input_version{};
  std::vector<SourceResolutionQueryFragmentV0> fragments{};
  bool operator==(const SourceResolutionQueryFragmentsV0&) const = default;
};

/// The producer families that derive rows from an engine input. Implemented
/// by the query core; every member is pure, never fails and may be called
/// from any thread.
class EngineInputProducersV0 {
public:
  virtual ~EngineInputProducersV0() = default;

  /// One row per selector of the input's styles.
  virtual std::vector<SelectorUsageEvaluatorCandidateV0>
  summarize_selector_usage_evaluator_candidates_input(const EngineInputV2& input) const = 0;

  /// One row per class expression of the input's sources.
  virtual std::vector<ExpressionSemanticsEvaluatorCandidateV0>
  summarize_expression_semantics_evaluator_candidates_input(const EngineInputV2& input) const = 0;

  virtual SourceResolutionCanonicalProducerSignalV0
  summarize_source_resolution_canonical_producer_signal_input(const EngineInputV2& input) const = 0;

  virtual SourceResolutionQueryFragmentsV0
  summarize_source_resolution_query_fragments_input(const EngineInputV2& input) const = 0;
};

}  // namespace zavel_resolver::engine_input
