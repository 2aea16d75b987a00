// The JSON forms of the promotion evidence, each written through its field
// table.

#include "zavel-semantic/src/evidence.hpp"

#include "json_record/src/record.hpp"

#include <string_view>

namespace zavel_semantic::evidence {

using json_record::constant;
using json_record::field;
using json_record::table;
using json_writer::JsonSink;

namespace {

using Item = SemanticPromotionEvidenceItemV0;
// "observedCount" has no unit of its own; what was counted depends on the item named in
// "evidence".
constexpr auto ITEM =
    table<Item>(field("evidence", &Item::evidence), field("status", &Item::status),
                field("provider", &Item::provider), field("observedCount", &Item::observed_count),
                field("reason", &Item::reason));

using Summary = SemanticPromotionEvidenceSummaryV0;
// The product header takes its values from constants, not from the record, so two equal summaries
// share the same header.
constexpr auto SUMMARY =
    table<Summary>(json_record::product_header("0", PROMOTION_EVIDENCE_PRODUCT),
                   field("items", &Summary::items), field("blockingGaps", &Summary::blocking_gaps),
                   field("nextPriorities", &Summary::next_priorities));

}  // namespace

// Writes a single item without the product header, the form it has inside a summary.
void write_json(JsonSink& sink, const SemanticPromotionEvidenceItemV0& item) {
  json_record::write_object(sink, item, ITEM);
}

// Writes the empty lists of a default-constructed summary through the same table.
void write_json(JsonSink& sink, const SemanticPromotionEvidenceSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

}  // namespace zavel_semantic::evidence
