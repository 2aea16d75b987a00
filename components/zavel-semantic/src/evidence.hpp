// Promotion evidence: item by item, which facts the parser-backed semantic
// boundary of one style file already exposes and which are still missing
// before its products can be promoted. A second entry point folds in the
// source-side evidence of the engine input, replacing the items that only
// the sources can answer.
//
// Invariant: always the same nine items in the same order; only their
// status, provider, count and reason change. Pure functions; nothing fails.
#pragma once

#include "zavel-semantic/src/source_evidence.hpp"

#include <cstdint>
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

namespace zavel_semantic {
struct StyleSemanticFactsV0;
}  // namespace zavel_semantic

namespace zavel_semantic::parser_contract_facts {
struct ParserBoundarySyntaxFactsV0;
}  // namespace zavel_semantic::parser_contract_facts

namespace zavel_semantic::evidence {

inline constexpr std::string_view PROMOTION_EVIDENCE_PRODUCT = "zavel-semantic.promotion-evidence";

/// One kind of evidence and how far it is exposed.
struct SemanticPromotionEvidenceItemV0 {
  std::string evidence{};  // the evidence name
  source_evidence::EvidenceStatusV0 status = source_evidence::EvidenceStatusV0::Gap;
  std::string provider{};  // the record and field the evidence comes from
  uint64_t observed_count = 0;
  std::string reason{};
  bool operator==(const SemanticPromotionEvidenceItemV0&) const = default;
};

struct SemanticPromotionEvidenceSummaryV0 {
  std::vector<SemanticPromotionEvidenceItemV0> items{};
  std::vector<std::string> blocking_gaps{};
  std::vector<std::string> next_priorities{};
  bool operator==(const SemanticPromotionEvidenceSummaryV0&) const = default;
};

/// The nine items as the style file alone can tell them: selector canonical
/// ids, source spans, binding origin, style module edges, value-domain
/// explanation, design-token seeds, rewrite-safety blockers, and the two
/// source-side items (reference sites, certainty reasons), which stay gaps
/// and are the fixed blocking gaps. Pure; never fails.
SemanticPromotionEvidenceSummaryV0 summarize_semantic_promotion_evidence(
    const parser_contract_facts::ParserBoundarySyntaxFactsV0& parser_facts,
    const StyleSemanticFactsV0& semantic_facts);

/// The items above with binding origin, style module edges, certainty
/// reasons, reference sites and value-domain explanation taken from the
/// source input evidence of `input` (each keeps its place and takes its
/// section's status). The blocking gaps are the items still at "gap", in
/// item order; the next priorities are the source evidence's blocking gaps.
/// Pure; never fails; thread-safe when the producers are.
SemanticPromotionEvidenceSummaryV0 summarize_semantic_promotion_evidence_with_source_input(
    const parser_contract_facts::ParserBoundarySyntaxFactsV0& parser_facts,
    const StyleSemanticFactsV0& semantic_facts,
    const zavel_resolver::engine_input::EngineInputV2& input,
    const zavel_resolver::engine_input::EngineInputProducersV0& producers);

/// Writers of the JSON forms, keys in field order; the summary starts with
/// "schemaVersion" "0" and its product.
void write_json(json_writer::JsonSink& sink, const SemanticPromotionEvidenceItemV0& item);
void write_json(json_writer::JsonSink& sink, const SemanticPromotionEvidenceSummaryV0& summary);

}  // namespace zavel_semantic::evidence
