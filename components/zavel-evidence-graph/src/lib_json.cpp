/*
 * Writes a node key as JSON through a constant field table that pairs each output name with a key
 * member, listed in the order the output follows.
 */
#include "zavel-evidence-graph/src/lib.hpp"

#include "json_record/src/record.hpp"

namespace zavel_evidence_graph {

static constexpr auto EVIDENCE_NODE_KEY = json_record::table<EvidenceNodeKeyV0>(
    json_record::field("queryIdentity", &EvidenceNodeKeyV0::query_identity),
    json_record::field("inputIdentity", &EvidenceNodeKeyV0::input_identity));

void write_json(json_writer::JsonSink& sink, const EvidenceNodeKeyV0& key) {
  json_record::write_object(sink, key, EVIDENCE_NODE_KEY);
}

}  // namespace zavel_evidence_graph
