#include "zavel-evidence-graph/src/lib.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_evidence_graph {

void write_json(json_writer::JsonSink& sink, const EvidenceNodeKeyV0& key) {
  sink.begin_object();
  json_writer::write_member(sink, "queryIdentity", key.query_identity);
  json_writer::write_member(sink, "inputIdentity", key.input_identity);
  sink.end_object();
}

}  // namespace zavel_evidence_graph
