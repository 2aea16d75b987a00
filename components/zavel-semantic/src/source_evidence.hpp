// How much of the source-side input (the script and markup files that use
// style modules, as the engine input carries them) is ready to feed promoted
// semantic products: whether selector reference sites are identified, whether
// class-expression certainty is explained, where class names come from, which
// style modules the sources point at, and how well value domains are
// explained. One section per question, each with a readiness status.
//
// Invariant: a pure function of the engine input and the rows its producers
// give for it; nothing fails. An input without sources, styles or rows gives
// "gap" sections, never an error.
// Invariant: every count map is ordered by key bytes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_resolver::engine_input {
struct EngineInputV2;
class EngineInputProducersV0;
}  // namespace zavel_resolver::engine_input

namespace zavel_semantic::source_evidence {

inline constexpr std::string_view SOURCE_INPUT_EVIDENCE_PRODUCT =
    "zavel-semantic.source-input-evidence";

/// How far one kind of evidence is ready for promotion.
enum class EvidenceStatusV0 : uint8_t { Ready, Partial, Gap };

constexpr std::array<std::string_view, 3> enum_texts(EvidenceStatusV0) {
  return {"ready", "partial", "gap"};
}

/// The text of `status`, as `enum_texts` lists it.
std::string_view evidence_status_name(EvidenceStatusV0 status);

/// How many times each text occurred.
using CountsV0 = std::map<std::string, uint64_t>;

struct ReferenceSiteIdentityEvidenceV0 {
  EvidenceStatusV0 status = EvidenceStatusV0::Gap;
  uint64_t selector_count = 0;  // selector-usage rows
  uint64_t reference_site_count = 0;
  uint64_t direct_reference_site_count = 0;    // "expansion" exactly "direct"
  uint64_t expanded_reference_site_count = 0;  // every other site
  uint64_t style_dependency_reference_site_count = 0;
  uint64_t editable_direct_site_count = 0;
  CountsV0 reference_kind_counts{};
  bool operator==(const ReferenceSiteIdentityEvidenceV0&) const = default;
};

struct CertaintyReasonEvidenceV0 {
  EvidenceStatusV0 status = EvidenceStatusV0::Gap;
  uint64_t expression_count = 0;  // expression-semantics rows
  uint64_t exact_count = 0;
  uint64_t inferred_count = 0;
  uint64_t possible_count = 0;
  uint64_t missing_reason_count = 0;  // rows with any other certainty
  CountsV0 reason_counts{};
  CountsV0 shape_kind_counts{};
  CountsV0 shape_label_counts{};
  bool operator==(const CertaintyReasonEvidenceV0&) const = default;
};

struct BindingOriginEvidenceV0 {
  EvidenceStatusV0 status = EvidenceStatusV0::Gap;
  uint64_t expression_count = 0;  // class expressions of all sources
  uint64_t direct_class_name_count = 0;
  uint64_t root_binding_count = 0;
  uint64_t access_path_count = 0;
  uint64_t access_path_segment_count = 0;
  CountsV0 expression_kind_counts{};
  bool operator==(const BindingOriginEvidenceV0&) const = default;
};

struct StyleModuleEdgeEvidenceV0 {
  EvidenceStatusV0 status = EvidenceStatusV0::Gap;
  uint64_t source_style_edge_count = 0;  // one per class expression
  uint64_t distinct_style_module_count = 0;
  /// Edges whose style path is no style input's path, byte for byte.
  uint64_t missing_style_document_edge_count = 0;
  uint64_t composed_edge_count = 0;  // every "composes" entry
  uint64_t imported_composed_edge_count = 0;
  uint64_t global_composed_edge_count = 0;
  bool operator==(const StyleModuleEdgeEvidenceV0&) const = default;
};

struct ValueDomainExplanationEvidenceV0 {
  EvidenceStatusV0 status = EvidenceStatusV0::Gap;
  uint64_t expression_count = 0;  // expression-semantics rows
  uint64_t exact_expression_count = 0;
  uint64_t finite_value_expression_count = 0;
  uint64_t constrained_expression_count = 0;
  uint64_t unknown_expression_count = 0;  // "top", "none" or "unknown"
  uint64_t finite_value_count = 0;
  uint64_t derivation_count = 0;  // one per row
  uint64_t derivation_step_count = 0;
  CountsV0 value_domain_kind_counts{};
  CountsV0 constraint_kind_counts{};
  CountsV0 derivation_product_counts{};
  CountsV0 derivation_reduced_kind_counts{};
  CountsV0 derivation_operation_counts{};
  bool operator==(const ValueDomainExplanationEvidenceV0&) const = default;
};

struct SourceInputPromotionEvidenceSummaryV0 {
  std::string input_version{};
  ReferenceSiteIdentityEvidenceV0 reference_site_identity{};
  CertaintyReasonEvidenceV0 certainty_reason{};
  BindingOriginEvidenceV0 binding_origin{};
  StyleModuleEdgeEvidenceV0 style_module_edge{};
  ValueDomainExplanationEvidenceV0 value_domain_explanation{};
  /// Section names, in section order, of those that block promotion.
  std::vector<std::string> blocking_gaps{};
  std::vector<std::string> next_priorities{};  // always empty
  bool operator==(const SourceInputPromotionEvidenceSummaryV0&) const = default;
};

/// Measures the engine input and the selector-usage and expression-semantics
/// rows that `producers` give for it (each family asked once). Pure; never
/// fails; thread-safe when the producers are.
SourceInputPromotionEvidenceSummaryV0 summarize_source_input_evidence(
    const zavel_resolver::engine_input::EngineInputV2& input,
    const zavel_resolver::engine_input::EngineInputProducersV0& producers);

/// Writers of the JSON forms, keys in field order, "schemaVersion" "0" and
/// the product first in the summary; count maps as objects.
void write_json(json_writer::JsonSink& sink, const ReferenceSiteIdentityEvidenceV0& evidence);
void write_json(json_writer::JsonSink& sink, const CertaintyReasonEvidenceV0& evidence);
void write_json(json_writer::JsonSink& sink, const BindingOriginEvidenceV0& evidence);
void write_json(json_writer::JsonSink& sink, const StyleModuleEdgeEvidenceV0& evidence);
void write_json(json_writer::JsonSink& sink, const ValueDomainExplanationEvidenceV0& evidence);
void write_json(json_writer::JsonSink& sink, const SourceInputPromotionEvidenceSummaryV0& summary);

}  // namespace zavel_semantic::source_evidence
