// The recorded engine output: the answers to one engine input, as the runner
// reads them to compare or count them beside that input. One query result per
// class-name expression or canonical selector, the planned text rewrites and
// the checker's report.
//
// The records are read, never written, by this system. Values the output
// holds as any JSON (a plan's target, a provenance tree's value, the report's
// findings and summary) are kept as their text, so that whoever knows their
// shape reads them later with failures placed in the whole document.
//
// Invariant: records are plain values; reading is strict: every required key
// present, no key given twice, every value of its record's shape, unknown
// keys passed over.
#pragma once

#include "json_reader/src/json_reader.hpp"
#include "json_record/src/json_text.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace engine_input_producers::engine_contract_v2_idl_generated {

/// How a selector is used across the input.
struct SelectorUsagePayloadV2Json {
  std::string canonical_name{};
  uint64_t total_references = 0;
  /// By a direct class-name expression or a composes declaration.
  uint64_t direct_reference_count = 0;
  /// By direct class-name expressions alone; composes references cannot be
  /// edited in place.
  uint64_t editable_direct_reference_count = 0;
  uint64_t exact_reference_count = 0;
  uint64_t inferred_or_better_reference_count = 0;
  bool has_expanded_references = false;
  bool has_style_dependency_references = false;
  bool has_any_references = false;
  bool operator==(const SelectorUsagePayloadV2Json&) const = default;
};

enum class ValueDomainKindV2Json : uint8_t { None, Exact, FiniteSet, Constrained, Top };
constexpr std::array<std::string_view, 5> enum_texts(ValueDomainKindV2Json) {
  return {"none", "exact", "finiteSet", "constrained", "top"};
}

enum class CertaintyShapeKindV2Json : uint8_t { Exact, BoundedFinite, Constrained, Unknown };
constexpr std::array<std::string_view, 4> enum_texts(CertaintyShapeKindV2Json) {
  return {"exact", "boundedFinite", "constrained", "unknown"};
}

enum class StringConstraintKindV2Json : uint8_t {
  Prefix,
  Suffix,
  PrefixSuffix,
  CharInclusion,
  Composite,
};
constexpr std::array<std::string_view, 5> enum_texts(StringConstraintKindV2Json) {
  return {"prefix", "suffix", "prefixSuffix", "charInclusion", "composite"};
}

/// One step that reduced a value's domain.
struct ValueDomainDerivationStepV2Json {
  std::string operation{};
  std::optional<std::string> input_kind{};
  std::optional<std::string> refinement_kind{};
  std::string result_kind{};
  std::optional<std::string> result_provenance{};
  std::string reason{};
  bool operator==(const ValueDomainDerivationStepV2Json&) const = default;
};

/// How a value's domain was reduced from the facts it started from.
struct ValueDomainDerivationV2Json {
  std::string schema_version{};
  std::string product{};
  std::string input_fact_kind{};
  std::optional<std::string> input_constraint_kind{};
  uint64_t input_value_count = 0;
  std::string reduced_kind{};
  std::vector<ValueDomainDerivationStepV2Json> steps{};  // in order
  bool operator==(const ValueDomainDerivationV2Json&) const = default;
};

struct ValueDomainProvenanceNodeV2Json {
  std::string operation{};
  std::string result_kind{};
  std::optional<std::string> result_provenance{};
  std::optional<std::string> detail{};
  std::string reason{};
  std::vector<ValueDomainProvenanceNodeV2Json> children{};  // in order
  bool operator==(const ValueDomainProvenanceNodeV2Json&) const = default;
};

/// Where a value came from, as a tree of the operations that made it.
struct ValueDomainProvenanceTreeV2Json {
  std::string schema_version{};
  std::string product{};
  std::string value_kind{};
  json_record::JsonText value{};  // as the producer wrote it
  std::optional<std::string> value_provenance{};
  ValueDomainProvenanceNodeV2Json root{};
  bool operator==(const ValueDomainProvenanceTreeV2Json&) const = default;
};

/// What a class-name expression evaluates to and which selectors it names.
struct ExpressionSemanticsPayloadV2Json {
  std::string expression_id{};
  std::string expression_kind{};
  std::optional<std::string> style_file_path{};
  std::vector<std::string> selector_names{};
  /// The finite values when they are known, otherwise the selector names.
  std::vector<std::string> candidate_names{};
  std::optional<std::vector<std::string>> finite_values{};
  ValueDomainKindV2Json value_domain_kind = ValueDomainKindV2Json::None;
  std::optional<StringConstraintKindV2Json> value_constraint_kind{};
  std::optional<std::string> value_prefix{};
  std::optional<std::string> value_suffix{};
  std::optional<uint64_t> value_min_len{};
  std::optional<uint64_t> value_max_len{};
  std::optional<std::string> value_char_must{};
  std::optional<std::string> value_char_may{};
  std::optional<bool> value_may_include_other_chars{};
  std::optional<std::string> value_domain_reason{};
  std::optional<ValueDomainDerivationV2Json> value_domain_derivation{};
  std::optional<ValueDomainProvenanceTreeV2Json> value_domain_provenance_tree{};
  std::string selector_certainty{};  // "exact", "inferred" or "possible"
  std::optional<CertaintyShapeKindV2Json> selector_certainty_shape_kind{};
  std::optional<StringConstraintKindV2Json> selector_constraint_kind{};
  std::optional<std::string> selector_certainty_shape_label{};
  std::optional<std::string> selector_certainty_reason{};
  std::optional<std::string> value_certainty{};
  std::optional<CertaintyShapeKindV2Json> value_certainty_shape_kind{};
  std::optional<StringConstraintKindV2Json> value_certainty_constraint_kind{};
  std::optional<std::string> value_certainty_shape_label{};
  std::optional<std::string> value_certainty_reason{};
  std::optional<std::string> reason{};
  bool operator==(const ExpressionSemanticsPayloadV2Json&) const = default;
};

/// Which selectors a class-name expression resolves to; members mean what
/// those of the same name in `ExpressionSemanticsPayloadV2Json` do.
struct SourceExpressionResolutionPayloadV2Json {
  std::string expression_id{};
  std::optional<std::string> style_file_path{};
  std::vector<std::string> selector_names{};
  std::optional<std::vector<std::string>> finite_values{};
  std::string selector_certainty{};
  std::optional<CertaintyShapeKindV2Json> selector_certainty_shape_kind{};
  std::optional<StringConstraintKindV2Json> selector_constraint_kind{};
  std::optional<std::string> selector_certainty_shape_label{};
  std::optional<std::string> selector_certainty_reason{};
  std::optional<std::string> value_certainty{};
  std::optional<CertaintyShapeKindV2Json> value_certainty_shape_kind{};
  std::optional<StringConstraintKindV2Json> value_certainty_constraint_kind{};
  std::optional<std::string> value_prefix{};
  std::optional<std::string> value_suffix{};
  std::optional<uint64_t> value_min_len{};
  std::optional<uint64_t> value_max_len{};
  std::optional<std::string> value_char_must{};
  std::optional<std::string> value_char_may{};
  std::optional<bool> value_may_include_other_chars{};
  std::optional<std::string> value_certainty_shape_label{};
  std::optional<std::string> value_certainty_reason{};
  std::optional<std::string> reason{};
  bool operator==(const SourceExpressionResolutionPayloadV2Json&) const = default;
};

/// A query result of the family whose answer is a `Payload`; every family
/// names its file and query alike.
template <class Payload> struct FamilyQueryResultV2Json {
  /// The source for the two expression families, the style for selector usage.
  std::string file_path{};
  std::string query_id{};
  Payload payload{};
  bool operator==(const FamilyQueryResultV2Json&) const = default;
};

using ExpressionSemanticsResultV2Json = FamilyQueryResultV2Json<ExpressionSemanticsPayloadV2Json>;
using SourceExpressionResolutionResultV2Json =
    FamilyQueryResultV2Json<SourceExpressionResolutionPayloadV2Json>;
using SelectorUsageResultV2Json = FamilyQueryResultV2Json<SelectorUsagePayloadV2Json>;

/// One query result, its family named on the wire by "kind":
/// "expression-semantics", "source-expression-resolution" or "selector-usage",
/// in the order of the alternatives.
using QueryResultV2Json =
    std::variant<ExpressionSemanticsResultV2Json, SourceExpressionResolutionResultV2Json,
                 SelectorUsageResultV2Json>;

/// A position as the editor protocol counts it.
struct TextPositionJsonV2Json {
  int32_t line = 0;
  int32_t character = 0;
  bool operator==(const TextPositionJsonV2Json&) const = default;
};

struct TextRangeJsonV2Json {
  TextPositionJsonV2Json start{};
  TextPositionJsonV2Json end{};
  bool operator==(const TextRangeJsonV2Json&) const = default;
};

struct PlannedTextEditJsonV2Json {
  std::string uri{};
  TextRangeJsonV2Json range{};  // the text it replaces
  std::string new_text{};
  bool operator==(const PlannedTextEditJsonV2Json&) const = default;
};

struct TextRewritePlanJsonV2Json {
  json_record::JsonText target{};                  // what the plan rewrites
  std::vector<PlannedTextEditJsonV2Json> edits{};  // in order
  bool operator==(const TextRewritePlanJsonV2Json&) const = default;
};

struct CheckerReportJsonV1Json {
  std::string version{};
  std::vector<json_record::JsonText> findings{};
  json_record::JsonText summary{};  // null is a summary too
  bool operator==(const CheckerReportJsonV1Json&) const = default;
};

struct EngineOutputV2Json {
  std::string version{};
  std::vector<QueryResultV2Json> query_results{};
  std::vector<TextRewritePlanJsonV2Json> rewrite_plans{};
  CheckerReportJsonV1Json checker_report{};
  bool operator==(const EngineOutputV2Json&) const = default;
};

/// Reads `text` as exactly one engine output; only white space may surround
/// it. A query result without "kind", with a "kind" of no family, or whose
/// members do not fit its family fails the whole reading, as does a
/// position's "line" or "character" outside the signed 32-bit range.
tl::expected<EngineOutputV2Json, json_reader::JsonReadError>
read_engine_output_json(std::string_view text);

}  // namespace engine_input_producers::engine_contract_v2_idl_generated
