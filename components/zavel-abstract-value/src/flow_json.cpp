#include "zavel-abstract-value/src/flow.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_abstract_value::flow {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_member_or_null;
using json_writer::write_record_member;

namespace {

// Names the solver in every digest, so that a change of the algorithm
// invalidates every stored node.
constexpr std::string_view SOLVER_REVISION = "iterativeRpoLoopHeaderPrefixWideningNarrowingV1";

void write_facts_payload(JsonSink& sink, const ExternalStringTypeFactsV0& facts) {
  const ExternalStringTypeFactsV0 canonical = canonical_facts_digest_payload(facts);
  sink.begin_object();
  write_member(sink, "kind", canonical.kind);
  write_member_or_null(sink, "constraintKind", canonical.constraint_kind);
  write_member_or_null(sink, "values", canonical.values);
  write_member_or_null(sink, "prefix", canonical.prefix);
  write_member_or_null(sink, "suffix", canonical.suffix);
  write_member_or_null(sink, "minLen", canonical.min_len);
  write_member_or_null(sink, "maxLen", canonical.max_len);
  write_member_or_null(sink, "charMust", canonical.char_must);
  write_member_or_null(sink, "charMay", canonical.char_may);
  write_member_or_null(sink, "mayIncludeOtherChars", canonical.may_include_other_chars);
  sink.end_object();
}

void write_transfer_payload(JsonSink& sink, const ClassValueFlowTransferV0& transfer) {
  sink.begin_object();
  write_member(sink, "kind", transfer_kind_name(transfer.kind));
  if (transfer.kind != FlowTransferKind::Join) {
    sink.key("facts");
    write_facts_payload(sink, transfer.facts);
  }
  sink.end_object();
}

}  // namespace

std::string flow_node_incremental_digest(const std::optional<std::string>& context_key,
                                         uint64_t output_ordinal,
                                         const ClassValueFlowNodeV0& node) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  writer.begin_object();
  write_member(writer, "solverRevision", SOLVER_REVISION);
  write_member_or_null(writer, "contextKey", context_key);
  write_member(writer, "outputOrdinal", output_ordinal);
  write_member(writer, "nodeId", node.id);
  write_member(writer, "dependencyIds", node.predecessor_ids);
  write_member(writer, "boundaryEffect", boundary_effect_name(node.boundary_effect));
  writer.key("transfer");
  write_transfer_payload(writer, node.transfer);
  writer.end_object();
  return writer.take_text();
}

void write_json(JsonSink& sink, const ClassValueFlowNodeResultV0& result) {
  sink.begin_object();
  write_member(sink, "id", result.id);
  write_member(sink, "predecessorIds", result.predecessor_ids);
  write_member(sink, "boundaryEffect", boundary_effect_name(result.boundary_effect));
  write_member(sink, "transferKind", transfer_kind_name(result.transfer_kind));
  write_member(sink, "valueKind", class_value_kind_label(result.value));
  write_record_member(sink, "value", result.value);
  sink.end_object();
}

void write_json(JsonSink& sink, const ClassValueFlowAnalysisV0& analysis) {
  sink.begin_object();
  write_member(sink, "schemaVersion", analysis.schema_version);
  write_member(sink, "product", analysis.product);
  write_member(sink, "contextSensitivity", analysis.context_sensitivity);
  if (analysis.context_key) write_member(sink, "contextKey", *analysis.context_key);
  write_member(sink, "converged", analysis.converged);
  write_member(sink, "iterationCount", analysis.iteration_count);
  write_record_member(sink, "nodes", analysis.nodes);
  sink.end_object();
}

void write_json(JsonSink& sink, const ClassValueFlowIncrementalAnalysisV0& analysis) {
  sink.begin_object();
  write_member(sink, "schemaVersion", analysis.schema_version);
  write_member(sink, "product", analysis.product);
  write_member(sink, "reusedPreviousAnalysis", analysis.reused_previous_analysis);
  write_record_member(sink, "incrementalPlan", analysis.incremental_plan);
  write_record_member(sink, "nextSnapshot", analysis.next_snapshot);
  write_record_member(sink, "analysis", analysis.analysis);
  sink.end_object();
}

void write_json(JsonSink& sink, const KLimitedCallSiteFlowEntryV0& entry) {
  sink.begin_object();
  write_member(sink, "calleeKey", entry.callee_key);
  write_member(sink, "callSiteStack", entry.call_site_stack);
  write_member(sink, "contextKey", entry.context_key);
  write_member(sink, "exitNodeId", entry.exit_node_id);
  write_member(sink, "exitValueKind", class_value_kind_label(entry.exit_value));
  write_record_member(sink, "exitValue", entry.exit_value);
  write_record_member(sink, "analysis", entry.analysis);
  sink.end_object();
}

void write_json(JsonSink& sink, const OneCfaCalleeFlowSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "calleeKey", summary.callee_key);
  write_member(sink, "callSiteCount", summary.call_site_count);
  write_member(sink, "joinedExitValueKind", class_value_kind_label(summary.joined_exit_value));
  write_record_member(sink, "joinedExitValue", summary.joined_exit_value);
  sink.end_object();
}

void write_json(JsonSink& sink, const KLimitedCallSiteFlowAnalysisV0& analysis) {
  sink.begin_object();
  write_member(sink, "schemaVersion", analysis.schema_version);
  write_member(sink, "product", analysis.product);
  write_member(sink, "contextSensitivity", analysis.context_sensitivity);
  write_member(sink, "maxContextDepth", analysis.max_context_depth);
  write_member(sink, "callSiteCount", static_cast<uint64_t>(analysis.entries.size()));
  write_member(sink, "calleeCount", static_cast<uint64_t>(analysis.callee_summaries.size()));
  write_record_member(sink, "entries", analysis.entries);
  write_record_member(sink, "calleeSummaries", analysis.callee_summaries);
  sink.end_object();
}

void write_json(JsonSink& sink, const ClassValueControlFlowBlockResultV0& result) {
  sink.begin_object();
  write_member(sink, "blockId", result.block_id);
  write_member(sink, "reachable", result.reachable);
  write_member(sink, "nodeIds", result.node_ids);
  write_member(sink, "successorBlockIds", result.successor_block_ids);
  write_member(sink, "exitValueKind", class_value_kind_label(result.exit_value));
  write_record_member(sink, "exitValue", result.exit_value);
  sink.end_object();
}

void write_json(JsonSink& sink, const ClassValueControlFlowAnalysisV0& analysis) {
  sink.begin_object();
  write_member(sink, "schemaVersion", analysis.schema_version);
  write_member(sink, "product", analysis.product);
  write_member(sink, "contextSensitivity", analysis.context_sensitivity);
  if (analysis.context_key) write_member(sink, "contextKey", *analysis.context_key);
  write_member(sink, "blockCount", analysis.block_count);
  write_member(sink, "edgeCount", analysis.edge_count);
  write_member(sink, "reachableBlockCount", analysis.reachable_block_count);
  write_member(sink, "unreachableBlockIds", analysis.unreachable_block_ids);
  write_member(sink, "branchBlockIds", analysis.branch_block_ids);
  write_member(sink, "joinBlockIds", analysis.join_block_ids);
  write_record_member(sink, "flowAnalysis", analysis.flow_analysis);
  write_record_member(sink, "blocks", analysis.blocks);
  sink.end_object();
}

}  // namespace zavel_abstract_value::flow
