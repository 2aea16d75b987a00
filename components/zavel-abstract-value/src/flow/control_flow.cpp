// Call-site contexts, control-flow graphs of blocks and block reachability
// over the class-value flow analysis.
#include "zavel-abstract-value/src/algebra.hpp"
#include "zavel-abstract-value/src/flow.hpp"
#include "zavel-abstract-value/src/property_value.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace zavel_abstract_value::flow {

// Builds the key from the innermost `k` frames, which are the last entries of the stack. With
// callee `c`, stack [x, y, z] and k = 2, `first` is 1 and the key is "c@y > z". With k = 0 or an
// empty stack it is "c@<root>".
std::string k_limited_context_key(const KLimitedCallSiteFlowInputV0& input, uint64_t k) {
  const auto& stack = input.call_site_stack;
  // Clamping `k` to the stack size keeps the subtraction on the next line from wrapping when the
  // stack is shorter than the bound.
  const std::size_t kept = static_cast<std::size_t>(std::min<uint64_t>(k, stack.size()));
  const std::size_t first = stack.size() - kept;
  std::string context = kept == 0 ? "<root>" : "";
  for (std::size_t at = first; at < stack.size(); ++at) {
    if (at > first) context += " > ";
    context += stack[at];
  }
  return input.callee_key + "@" + context;
}

namespace {

// The call-site analysis at bound `k` over the flow analysis of each input's
// graph (`analyses`, by input): a graph's context key only labels its
// analysis, so one analysis serves every bound.
KLimitedCallSiteFlowAnalysisV0
call_site_flows_at_depth(std::span<const KLimitedCallSiteFlowInputV0> inputs,
                         std::span<const ClassValueFlowAnalysisV0> analyses, uint64_t k) {
  KLimitedCallSiteFlowAnalysisV0 result{.context_sensitivity = std::to_string(k) + "-cfa",
                                        .max_context_depth = k};
  result.entries.reserve(inputs.size());
  std::map<std::string, AbstractClassValueV0> by_context;
  for (std::size_t at = 0; at < inputs.size(); ++at) {
    const KLimitedCallSiteFlowInputV0& input = inputs[at];
    // Copied, not moved: the same solved analysis is read again for each further bound, and only
    // the copy gets the label for this one.
    ClassValueFlowAnalysisV0 analysis = analyses[at];
    analysis.context_key = k_limited_context_key(input, k);
    const std::string& context_key = *analysis.context_key;
    const auto exit =
        std::ranges::find(analysis.nodes, input.exit_node_id, &ClassValueFlowNodeResultV0::id);
    // An exit node id that is not in the graph gives a default value instead of an error.
    AbstractClassValueV0 exit_value =
        exit == analysis.nodes.end() ? AbstractClassValueV0{} : exit->value;
    // Inputs whose stacks differ only beyond the bound meet under one key. At k = 1, stacks [x, z]
    // and [y, z] of callee `c` both give "c@z", so their exit values are joined.
    const auto [joined, inserted] = by_context.try_emplace(context_key, exit_value);
    if (!inserted) joined->second = algebra::join_abstract_class_values(joined->second, exit_value);
    // `context_key` refers to a string inside `analysis`. Initialisers run in the order written,
    // so the key is copied before the last one moves `analysis` away.
    result.entries.push_back({.callee_key = input.callee_key,
                              .call_site_stack = input.call_site_stack,
                              .context_key = context_key,
                              .exit_node_id = input.exit_node_id,
                              .exit_value = std::move(exit_value),
                              .analysis = std::move(analysis)});
  }
  std::map<std::string, OneCfaCalleeFlowSummaryV0> by_callee;
  // A second pass is needed because a context's join is complete only after the last input has
  // been seen. Each entry's own exit value is then replaced by the joined value of its context,
  // and the callee summary is built from these joined values.
  for (KLimitedCallSiteFlowEntryV0& entry : result.entries) {
    entry.exit_value = by_context.at(entry.context_key);
    auto [summary, inserted] = by_callee.try_emplace(
        entry.callee_key, OneCfaCalleeFlowSummaryV0{.callee_key = entry.callee_key,
                                                    .joined_exit_value = entry.exit_value});
    if (!inserted) {
      summary->second.joined_exit_value =
          algebra::join_abstract_class_values(summary->second.joined_exit_value, entry.exit_value);
    }
    // Counts entries, not distinct contexts: two call sites that share a context key count as two.
    ++summary->second.call_site_count;
  }
  // The map is walked in key order, so summaries come out sorted by callee key, whatever the order
  // of the inputs.
  for (auto& [key, summary] : by_callee) result.callee_summaries.push_back(std::move(summary));
  return result;
}

}  // namespace

// Solves each input's graph once and then derives one result per bound, in the order of `ks`. The
// first graph that fails ends the whole call with its error, so no partial results are returned.
base::Result<std::vector<KLimitedCallSiteFlowAnalysisV0>>
analyze_k_limited_call_site_flows_at_depths(std::span<const KLimitedCallSiteFlowInputV0> inputs,
                                            std::span<const uint64_t> ks) {
  std::vector<ClassValueFlowAnalysisV0> analyses;
  analyses.reserve(inputs.size());
  for (const KLimitedCallSiteFlowInputV0& input : inputs) {
    auto analysis = analyze_class_value_flow(input.graph);
    if (!analysis) return tl::unexpected(std::move(analysis.error()));
    analyses.push_back(std::move(*analysis));
  }
  std::vector<KLimitedCallSiteFlowAnalysisV0> results;
  results.reserve(ks.size());
  for (const uint64_t k : ks) results.push_back(call_site_flows_at_depth(inputs, analyses, k));
  return results;
}

base::Result<KLimitedCallSiteFlowAnalysisV0>
analyze_k_limited_call_site_flows(std::span<const KLimitedCallSiteFlowInputV0> inputs, uint64_t k) {
  auto results = analyze_k_limited_call_site_flows_at_depths(inputs, std::span(&k, 1));
  if (!results) return tl::unexpected(std::move(results.error()));
  // One bound was passed, so a successful call holds exactly one result and `front` is valid.
  return std::move(results->front());
}

// Finds the blocks reachable from the entry, runs the flow analysis over their nodes alone, and
// maps the node values back to block exits. Unreachable blocks still appear in the result, but
// contribute no values.
base::Result<ClassValueControlFlowAnalysisV0>
analyze_class_value_control_flow_graph(const ClassValueControlFlowGraphV0& graph) {
  // Keys and pointers refer into `graph`, which outlives them. When two blocks share an id, the
  // later one's successors are used.
  std::unordered_map<std::string_view, const std::vector<std::string>*> successors;
  for (const auto& block : graph.blocks) successors[block.id] = &block.successor_block_ids;
  std::set<std::string> reachable;
  std::vector<std::string_view> stack{graph.entry_block_id};
  while (!stack.empty()) {
    const std::string_view id = stack.back();
    stack.pop_back();
    // Only the first visit to an id goes on, which is what ends the walk on loops. An id may sit
    // on the stack several times before that.
    if (!reachable.emplace(id).second) continue;
    const auto found = successors.find(id);
    if (found == successors.end()) continue;
    for (const std::string& successor : *found->second) stack.push_back(successor);
  }

  ClassValueFlowGraphV0 flow_graph{.context_key = graph.context_key};
  std::unordered_set<std::string_view> reachable_node_ids;
  // All reachable node ids are gathered before any edge is filtered, because a predecessor may
  // stand in a later block, as with the back edge of a loop.
  for (const auto& block : graph.blocks)
    if (reachable.contains(block.id))
      for (const auto& node : block.nodes) reachable_node_ids.insert(node.id);
  for (const auto& block : graph.blocks) {
    if (!reachable.contains(block.id)) continue;
    for (ClassValueFlowNodeV0 node : block.nodes) {
      // Edges from nodes outside the reachable blocks are cut, so the solver gets no predecessor
      // id without a node in `flow_graph`. The node is a copy, so the caller's graph keeps its
      // edges.
      std::erase_if(node.predecessor_ids,
                    [&](const std::string& id) { return !reachable_node_ids.contains(id); });
      flow_graph.nodes.push_back(std::move(node));
    }
  }
  auto flow_analysis = analyze_class_value_flow(flow_graph);
  if (!flow_analysis) return tl::unexpected(std::move(flow_analysis.error()));

  ClassValueControlFlowAnalysisV0 result{.context_key = graph.context_key,
                                         .block_count = graph.blocks.size(),
                                         .reachable_block_count = reachable.size()};
  std::map<std::string_view, uint64_t> target_counts;
  for (const auto& block : graph.blocks) {
    result.edge_count += block.successor_block_ids.size();
    // Counts listed edges, those of unreachable blocks included. A block that names the same
    // target twice therefore gives it a count of 2 and makes it a join.
    for (const std::string& target : block.successor_block_ids) ++target_counts[target];
  }
  // Holds pointers into `flow_analysis->nodes`, so the analysis may be moved into the result only
  // after the block loop is done.
  std::unordered_map<std::string_view, const AbstractClassValueV0*> value_by_node;
  for (const auto& node : flow_analysis->nodes) value_by_node.emplace(node.id, &node.value);
  for (const auto& block : graph.blocks) {
    const bool is_reachable = reachable.contains(block.id);
    if (!is_reachable) result.unreachable_block_ids.push_back(block.id);
    if (block.successor_block_ids.size() > 1) result.branch_block_ids.push_back(block.id);
    if (const auto count = target_counts.find(block.id);
        count != target_counts.end() && count->second > 1)
      result.join_block_ids.push_back(block.id);
    ClassValueControlFlowBlockResultV0 block_result{.block_id = block.id,
                                                    .reachable = is_reachable,
                                                    .successor_block_ids =
                                                        block.successor_block_ids};
    for (const auto& node : block.nodes) block_result.node_ids.push_back(node.id);
    if (is_reachable) {
      // The exit value is that of the last node with a result, found by walking backwards. A block
      // without nodes keeps the default exit value.
      for (auto node = block.nodes.rbegin(); node != block.nodes.rend(); ++node) {
        if (const auto found = value_by_node.find(node->id); found != value_by_node.end()) {
          block_result.exit_value = *found->second;
          break;
        }
      }
    }
    result.blocks.push_back(std::move(block_result));
  }
  result.flow_analysis = std::move(*flow_analysis);
  return result;
}

// The same depth-first walk as above, over numeric ids and without values. A graph without an
// entry block has no reachable blocks, so the set is empty.
std::set<uint32_t> reachable_control_flow_block_ids(const ControlFlowEdgeGraphV0& graph) {
  std::map<uint32_t, std::vector<uint32_t>> successors;
  for (auto& [source, targets] : graph.successor_block_ids_by_source())
    successors[source] = std::move(targets);
  std::set<uint32_t> reachable;
  const std::optional<uint32_t> entry = graph.entry_block_id();
  if (!entry) return reachable;
  std::vector<uint32_t> stack{*entry};
  while (!stack.empty()) {
    const uint32_t id = stack.back();
    stack.pop_back();
    if (!reachable.insert(id).second) continue;
    if (const auto found = successors.find(id); found != successors.end())
      stack.insert(stack.end(), found->second.begin(), found->second.end());
  }
  return reachable;
}

// A transfer that is not a pass-through joins its own value with the incoming one instead of
// replacing it, so earlier possibilities survive.
AbstractCssValueV0 ScssControlFlowTransfer::operator()(const AbstractCssValueV0& incoming) const {
  if (kind == Kind::PassThrough) return incoming;
  return property_value::join_abstract_css_values(incoming, value);
}

}  // namespace zavel_abstract_value::flow
