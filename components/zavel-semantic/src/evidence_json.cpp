// The JSON forms of the promotion evidence, each written once through a
// sink.

#include "zavel-semantic/src/evidence.hpp"

#include "json_writer/src/members.hpp"

namespace zavel_semantic::evidence {

using json_writer::JsonSink;
using json_writer::write_member;

void write_json(JsonSink& sink, const SemanticPromotionEvidenceItemV0& item) {
  sink.begin_object();
  write_member(sink, "evidence", item.evidence);
  write_member(sink, "status", source_evidence::evidence_status_name(item.status));
  write_member(sink, "provider", item.provider);
  write_member(sink, "observedCount", item.observed_count);
  write_member(sink, "reason", item.reason);
  sink.end_object();
}

void write_json(JsonSink& sink, const SemanticPromotionEvidenceSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", PROMOTION_EVIDENCE_PRODUCT);
  json_writer::write_record_member(sink, "items", summary.items);
  write_member(sink, "blockingGaps", summary.blocking_gaps);
  write_member(sink, "nextPriorities", summary.next_priorities);
  sink.end_object();
}

}  // namespace zavel_semantic::evidence
