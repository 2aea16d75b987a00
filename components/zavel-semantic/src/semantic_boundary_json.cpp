// The JSON forms of the lossless-CST contract, each written through its field
// table.

#include "zavel-semantic/src/semantic_boundary.hpp"

#include "json_record/src/record.hpp"

#include <string_view>

namespace zavel_semantic {

using json_record::constant;
using json_record::field;
using json_record::table;
using json_writer::JsonSink;

namespace {

using SpanInvariants = LosslessCstSpanInvariantsV0;
// Each entry ties a JSON key to a member pointer. The compiler checks the member but not the key
// text, so renaming a member leaves the output as it was, while editing a string changes what
// readers of the JSON see.
constexpr auto SPAN_INVARIANTS = table<SpanInvariants>(
    field("tokenSpansWithinSource", &SpanInvariants::token_spans_within_source),
    field("nodeSpansWithinSource", &SpanInvariants::node_spans_within_source),
    field("byteSpanContractReady", &SpanInvariants::byte_span_contract_ready));

using ConsumerReadiness = LosslessCstConsumerReadinessV0;
constexpr auto CONSUMER_READINESS = table<ConsumerReadiness>(
    field("preciseRenameBaseReady", &ConsumerReadiness::precise_rename_base_ready),
    field("formatterBaseReady", &ConsumerReadiness::formatter_base_ready),
    field("recoveryDiagnosticsObserved", &ConsumerReadiness::recovery_diagnostics_observed));

using Contract = LosslessCstContractV0;
// Schema version and product id are given as constants instead of being read through a member
// pointer, and they stand first. The last two entries are records themselves, with their keys
// listed in the two tables above.
constexpr auto CONTRACT = table<Contract>(
    json_record::product_header("0", LOSSLESS_CST_CONTRACT_PRODUCT),
    field("sourceByteLen", &Contract::source_byte_len), field("tokenCount", &Contract::token_count),
    field("rootNodeCount", &Contract::root_node_count),
    field("diagnosticCount", &Contract::diagnostic_count),
    field("spanInvariants", &Contract::span_invariants),
    field("consumerReadiness", &Contract::consumer_readiness));

}  // namespace

// The record type selects the overload, and the table passed on has to be built for that same
// type, since its member pointers belong to it.
void write_json(JsonSink& sink, const LosslessCstSpanInvariantsV0& invariants) {
  json_record::write_object(sink, invariants, SPAN_INVARIANTS);
}

void write_json(JsonSink& sink, const LosslessCstConsumerReadinessV0& readiness) {
  json_record::write_object(sink, readiness, CONSUMER_READINESS);
}

void write_json(JsonSink& sink, const LosslessCstContractV0& contract) {
  json_record::write_object(sink, contract, CONTRACT);
}

}  // namespace zavel_semantic
