// The JSON forms of the lossless-CST contract, each written once through a
// sink.

#include "zavel-semantic/src/semantic_boundary.hpp"

#include "json_writer/src/members.hpp"

namespace zavel_semantic {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_record_member;

void write_json(JsonSink& sink, const LosslessCstSpanInvariantsV0& invariants) {
  sink.begin_object();
  write_member(sink, "tokenSpansWithinSource", invariants.token_spans_within_source);
  write_member(sink, "nodeSpansWithinSource", invariants.node_spans_within_source);
  write_member(sink, "byteSpanContractReady", invariants.byte_span_contract_ready);
  sink.end_object();
}

void write_json(JsonSink& sink, const LosslessCstConsumerReadinessV0& readiness) {
  sink.begin_object();
  write_member(sink, "preciseRenameBaseReady", readiness.precise_rename_base_ready);
  write_member(sink, "formatterBaseReady", readiness.formatter_base_ready);
  write_member(sink, "recoveryDiagnosticsObserved", readiness.recovery_diagnostics_observed);
  sink.end_object();
}

void write_json(JsonSink& sink, const LosslessCstContractV0& contract) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", LOSSLESS_CST_CONTRACT_PRODUCT);
  write_member(sink, "sourceByteLen", contract.source_byte_len);
  write_member(sink, "tokenCount", contract.token_count);
  write_member(sink, "rootNodeCount", contract.root_node_count);
  write_member(sink, "diagnosticCount", contract.diagnostic_count);
  write_record_member(sink, "spanInvariants", contract.span_invariants);
  write_record_member(sink, "consumerReadiness", contract.consumer_readiness);
  sink.end_object();
}

}  // namespace zavel_semantic
