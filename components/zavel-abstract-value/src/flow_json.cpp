/*
 * Writes the class-value flow data as JSON, for two separate uses. The first is the incremental
 * digest of a flow node: compact text made from the solver revision, the caller's context key and
 * ordinal, and the node's inputs. The second is the output of finished analyses, where each
 * `write_json` overload hands its record and one constant table to `json_record::write_object`.
 * The tables pair key names with members and follow the nesting of the records, from a whole
 * analysis down to its nodes. Kind labels and some counts are computed while writing, not stored.
 * Nothing here holds mutable state.
 */
#include "zavel-abstract-value/src/flow.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"

#include <cstdint>

namespace zavel_abstract_value::flow {

using json_record::computed;
using json_record::field;
using json_record::omit_absent;
using json_record::table;
using json_writer::JsonSink;

// Names the solver in every digest, so that a change of the algorithm
// invalidates every stored node.
static constexpr std::string_view SOLVER_REVISION =
    "iterativeRpoLoopHeaderPrefixWideningNarrowingV1";

using Facts = ExternalStringTypeFactsV0;
// Key names are part of the digest text, so renaming, adding or dropping one changes the digest of
// each node whose transfer carries facts, just as a new solver revision would.
static constexpr auto FACTS_DIGEST =
    table<Facts>(field("kind", &Facts::kind), field("constraintKind", &Facts::constraint_kind),
                 field("values", &Facts::values), field("prefix", &Facts::prefix),
                 field("suffix", &Facts::suffix), field("minLen", &Facts::min_len),
                 field("maxLen", &Facts::max_len), field("charMust", &Facts::char_must),
                 field("charMay", &Facts::char_may),
                 field("mayIncludeOtherChars", &Facts::may_include_other_chars));

namespace {

// Digests take facts in canonical form, so that facts which differ only in
// the order of their values share a digest.
struct CanonicalFacts {
  static void write(JsonSink& sink, const Facts& facts) {
    // The canonical form is made at write time from the given facts, which stay as they are. Facts
    // that bypass this writer would digest by their stored order.
    json_record::write_object(sink, canonical_facts_digest_payload(facts), FACTS_DIGEST);
  }
};

}  // namespace

// A join carries no facts.
using Transfer = ClassValueFlowTransferV0;
// The condition leaves the `facts` key out for a join, so whatever that member holds has no effect
// on the digest. The other kinds write their facts through `CanonicalFacts`.
static constexpr auto TRANSFER_DIGEST = table<Transfer>(
    field("kind", &Transfer::kind),
    json_record::when(
        [](const Transfer& transfer) { return transfer.kind != FlowTransferKind::Join; },
        field("facts", &Transfer::facts, CanonicalFacts{})));

// Has internal linkage because it serves the digest alone. Finished results carry a `transferKind`
// instead of the transfer itself.
static void write_json(JsonSink& sink, const ClassValueFlowTransferV0& transfer) {
  json_record::write_object(sink, transfer, TRANSFER_DIGEST);
}

using Node = ClassValueFlowNodeV0;
// Covers the inputs that decide a node's result, not the result. Predecessor ids are written as
// listed, without the canonical ordering that facts get, so reordering them gives another digest.
static constexpr auto NODE_DIGEST = table<Node>(
    field("nodeId", &Node::id), field("dependencyIds", &Node::predecessor_ids),
    field("boundaryEffect", &Node::boundary_effect), field("transfer", &Node::transfer));

// The digest is the JSON text itself, not a hash of it. For ordinal 3 it starts with
// `solverRevision` and `contextKey`, goes on with `"outputOrdinal":3`, and then has `nodeId` and
// the other node keys in the same object.
std::string flow_node_incremental_digest(const std::optional<std::string>& context_key,
                                         uint64_t output_ordinal,
                                         const ClassValueFlowNodeV0& node) {
  // A digest is no record: the solver revision and what the caller passes
  // come first, then the node's own keys.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  // The object is opened by hand because its keys come from two sources: `write_members` adds the
  // node's keys to the object already open, where `write_object` would begin a new one.
  writer.begin_object();
  writer.key("solverRevision");
  writer.string(SOLVER_REVISION);
  // The key is written even when there is no context, unlike in the analysis tables below, which
  // omit it.
  writer.key("contextKey");
  json_record::write_value(writer, context_key);
  writer.key("outputOrdinal");
  writer.unsigned_integer(output_ordinal);
  json_record::write_members(writer, node, NODE_DIGEST);
  writer.end_object();
  return writer.take_text();
}

// The kind label of a value member, written beside the value.
template <class Record>
static constexpr auto value_kind(std::string_view key, AbstractClassValueV0 Record::*member) {
  // The label is derived from the value at the moment of writing, so label and value cannot
  // disagree. The lambda captures only the member pointer, which lets the field be part of a
  // constexpr table.
  return computed(key, [member](const Record& record) { return class_value_kind(record.*member); });
}

// The head of the analysis products.
template <class Record>
static constexpr auto PRODUCT_HEAD = json_record::group(field("schemaVersion",
                                                              &Record::schema_version),
                                                        field("product", &Record::product));

using NodeResult = ClassValueFlowNodeResultV0;
static constexpr auto NODE_RESULT = table<NodeResult>(
    field("id", &NodeResult::id), field("predecessorIds", &NodeResult::predecessor_ids),
    field("boundaryEffect", &NodeResult::boundary_effect),
    field("transferKind", &NodeResult::transfer_kind), value_kind("valueKind", &NodeResult::value),
    field("value", &NodeResult::value));

using Analysis = ClassValueFlowAnalysisV0;
// `contextKey` appears only when set. Analyses nested in call-site entries have it, because the
// k-limited pass labels each copy.
static constexpr auto ANALYSIS = table<Analysis>(
    PRODUCT_HEAD<Analysis>, field("contextSensitivity", &Analysis::context_sensitivity),
    omit_absent("contextKey", &Analysis::context_key), field("converged", &Analysis::converged),
    field("iterationCount", &Analysis::iteration_count), field("nodes", &Analysis::nodes));

using Incremental = ClassValueFlowIncrementalAnalysisV0;
static constexpr auto INCREMENTAL = table<Incremental>(
    PRODUCT_HEAD<Incremental>,
    field("reusedPreviousAnalysis", &Incremental::reused_previous_analysis),
    field("incrementalPlan", &Incremental::incremental_plan),
    field("nextSnapshot", &Incremental::next_snapshot), field("analysis", &Incremental::analysis));

using Entry = KLimitedCallSiteFlowEntryV0;
// `exitValue` is the join over all entries with the same `contextKey`, so it can be wider than the
// exit node's value inside the nested `analysis`.
static constexpr auto ENTRY = table<Entry>(
    field("calleeKey", &Entry::callee_key), field("callSiteStack", &Entry::call_site_stack),
    field("contextKey", &Entry::context_key), field("exitNodeId", &Entry::exit_node_id),
    value_kind("exitValueKind", &Entry::exit_value), field("exitValue", &Entry::exit_value),
    field("analysis", &Entry::analysis));

using CalleeSummary = OneCfaCalleeFlowSummaryV0;
static constexpr auto CALLEE_SUMMARY =
    table<CalleeSummary>(field("calleeKey", &CalleeSummary::callee_key),
                         field("callSiteCount", &CalleeSummary::call_site_count),
                         value_kind("joinedExitValueKind", &CalleeSummary::joined_exit_value),
                         field("joinedExitValue", &CalleeSummary::joined_exit_value));

using CallSites = KLimitedCallSiteFlowAnalysisV0;
// Both counts are taken from the vectors when writing, so they match the lengths of `entries` and
// `calleeSummaries`. Two call sites of one callee give a `callSiteCount` of 2 and a `calleeCount`
// of 1.
static constexpr auto CALL_SITES = table<CallSites>(
    PRODUCT_HEAD<CallSites>, field("contextSensitivity", &CallSites::context_sensitivity),
    field("maxContextDepth", &CallSites::max_context_depth),
    computed("callSiteCount",
             [](const CallSites& analysis) { return uint64_t{analysis.entries.size()}; }),
    computed("calleeCount",
             [](const CallSites& analysis) { return uint64_t{analysis.callee_summaries.size()}; }),
    field("entries", &CallSites::entries), field("calleeSummaries", &CallSites::callee_summaries));

using BlockResult = ClassValueControlFlowBlockResultV0;
// Unreachable blocks are written in the same shape: `nodeIds` still lists their nodes, while
// `exitValue` is the default value.
static constexpr auto BLOCK_RESULT = table<BlockResult>(
    field("blockId", &BlockResult::block_id), field("reachable", &BlockResult::reachable),
    field("nodeIds", &BlockResult::node_ids),
    field("successorBlockIds", &BlockResult::successor_block_ids),
    value_kind("exitValueKind", &BlockResult::exit_value),
    field("exitValue", &BlockResult::exit_value));

using ControlFlow = ClassValueControlFlowAnalysisV0;
// `blocks` covers the whole graph, but `flowAnalysis` has only the nodes of reachable blocks. A
// reader must therefore expect node ids under `blocks` that have no entry in `flowAnalysis`.
static constexpr auto CONTROL_FLOW = table<ControlFlow>(
    PRODUCT_HEAD<ControlFlow>, field("contextSensitivity", &ControlFlow::context_sensitivity),
    omit_absent("contextKey", &ControlFlow::context_key),
    field("blockCount", &ControlFlow::block_count), field("edgeCount", &ControlFlow::edge_count),
    field("reachableBlockCount", &ControlFlow::reachable_block_count),
    field("unreachableBlockIds", &ControlFlow::unreachable_block_ids),
    field("branchBlockIds", &ControlFlow::branch_block_ids),
    field("joinBlockIds", &ControlFlow::join_block_ids),
    field("flowAnalysis", &ControlFlow::flow_analysis), field("blocks", &ControlFlow::blocks));

void write_json(JsonSink& sink, const ClassValueFlowNodeResultV0& result) {
  json_record::write_object(sink, result, NODE_RESULT);
}

void write_json(JsonSink& sink, const ClassValueFlowAnalysisV0& analysis) {
  json_record::write_object(sink, analysis, ANALYSIS);
}

void write_json(JsonSink& sink, const ClassValueFlowIncrementalAnalysisV0& analysis) {
  json_record::write_object(sink, analysis, INCREMENTAL);
}

void write_json(JsonSink& sink, const KLimitedCallSiteFlowEntryV0& entry) {
  json_record::write_object(sink, entry, ENTRY);
}

void write_json(JsonSink& sink, const OneCfaCalleeFlowSummaryV0& summary) {
  json_record::write_object(sink, summary, CALLEE_SUMMARY);
}

// Call-site results nest three levels: this table holds entries, each entry holds an analysis, and
// each analysis holds node results, with an overload and a table for each level.
void write_json(JsonSink& sink, const KLimitedCallSiteFlowAnalysisV0& analysis) {
  json_record::write_object(sink, analysis, CALL_SITES);
}

void write_json(JsonSink& sink, const ClassValueControlFlowBlockResultV0& result) {
  json_record::write_object(sink, result, BLOCK_RESULT);
}

void write_json(JsonSink& sink, const ClassValueControlFlowAnalysisV0& analysis) {
  json_record::write_object(sink, analysis, CONTROL_FLOW);
}

}  // namespace zavel_abstract_value::flow
