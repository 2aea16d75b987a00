// Fuzz target for the control-flow IR and call-return IR summaries. The first
// input byte picks the dialect (byte modulo 4: Css, Scss, Sass, Less); the
// rest is the source, any bytes at all. Besides crashes, hangs and sanitizer
// reports, a finding is any break of what the summaries' readers rely on:
//   - Less has neither summary, CSS no call-return summary and a control-flow
//     one exactly when it has blocks, SCSS and Sass both;
//   - every count matches its list, branch and loop blocks add up to the
//     blocks, declarations, calls and returns to the nodes, and the value
//     counts of each group add up to its total;
//   - nodes are sorted by span, each span inside the source with a key
//     naming it; a containing declaration and every edge end name nodes;
//   - the deepest call stack stays within the recursion cap, and reaches it
//     whenever an edge is recursive.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz scss-call-return-fuzz
//   build-fuzz/fuzz/scss-call-return-fuzz build-fuzz/fuzz/scss-call-return-corpus \
//     fuzz/seeds/scss_call_return fuzz/seeds/scss_control_flow -max_len=8192 -timeout=10 \
//     -max_total_time=600 -artifact_prefix=build-fuzz/fuzz/
#include "base/src/enum_text.hpp"
#include "invariants.hpp"
#include "zavel-scss-eval/src/control_flow/blocks.hpp"
#include "zavel-scss-eval/src/control_flow/summaries.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

namespace {

using namespace zavel_scss_eval::control_flow;
using zavel_syntax::StyleDialect;

constexpr const char* TARGET = "scss-call-return-fuzz";

void check_group(const summaries::ScssValueKindCounts& counts) {
  if (counts.exact + counts.finite_set + counts.raw + counts.top + counts.bottom != counts.total) {
    zavel_fuzz::fail(TARGET, "the value counts of a group do not add up to its total");
  }
}

void check_control_flow(const summaries::ZavelScssEvalControlFlowIrSummaryV0& summary) {
  uint64_t edges = 0;
  for (const model::ZavelScssEvalControlFlowBlockV0& block : summary.blocks) {
    edges += block.successor_count;
  }
  if (summary.block_count != summary.blocks.size() ||
      summary.branch_block_count + summary.loop_block_count != summary.block_count ||
      summary.back_edge_count > summary.loop_block_count || summary.edge_count != edges) {
    zavel_fuzz::fail(TARGET, "the control-flow counts do not match the blocks");
  }
}

void check_call_return(std::string_view source,
                       const summaries::ZavelScssEvalCallReturnIrSummaryV0& summary) {
  using call_return_nodes::ZavelScssEvalCallReturnNodeV0;
  if (summary.node_count != summary.nodes.size() ||
      summary.declaration_node_count + summary.call_node_count + summary.return_node_count !=
          summary.node_count ||
      summary.edge_count != summary.edges.size() ||
      summary.recursive_edge_count > summary.edge_count ||
      summary.capped_recursive_call_count > summary.edge_count) {
    zavel_fuzz::fail(TARGET, "the call-return counts do not match the lists");
  }
  check_group(summary.return_values);
  check_group(summary.call_resolved_return_values);
  check_group(summary.call_argument_values);

  std::set<std::string_view> keys;
  std::set<std::string_view> declarations;
  const ZavelScssEvalCallReturnNodeV0* previous = nullptr;
  for (const ZavelScssEvalCallReturnNodeV0& node : summary.nodes) {
    if (node.source_span_start > node.source_span_end || node.source_span_end > source.size()) {
      zavel_fuzz::fail(TARGET, "a node's span lies outside the source");
    }
    if (node.node_key != blocks::scss_eval_stable_node_key(
                             call_return_nodes::CALL_RETURN_FAMILY, base::enum_text(node.kind),
                             node.source_span_start, node.source_span_end)) {
      zavel_fuzz::fail(TARGET, "a node's key does not name its span");
    }
    if (previous != nullptr && std::tuple(previous->source_span_start, previous->source_span_end) >
                                   std::tuple(node.source_span_start, node.source_span_end)) {
      zavel_fuzz::fail(TARGET, "nodes are out of span order");
    }
    previous = &node;
    keys.insert(node.node_key);
    if (call_return_nodes::is_declaration_kind(node.kind)) declarations.insert(node.node_key);
  }
  for (const ZavelScssEvalCallReturnNodeV0& node : summary.nodes) {
    if (node.containing_declaration_node_key &&
        !declarations.contains(*node.containing_declaration_node_key)) {
      zavel_fuzz::fail(TARGET, "a containing declaration is no declaration node");
    }
  }
  for (const call_return_nodes::ZavelScssEvalCallReturnEdgeV0& edge : summary.edges) {
    if (!keys.contains(edge.source_node_key) || !keys.contains(edge.target_node_key)) {
      zavel_fuzz::fail(TARGET, "an edge names no node");
    }
  }
  if (summary.max_stack_depth_observed > call_resolution::RECURSION_CAP ||
      (summary.recursive_edge_count > 0 &&
       summary.max_stack_depth_observed != call_resolution::RECURSION_CAP)) {
    zavel_fuzz::fail(TARGET, "the deepest call stack disagrees with the recursion cap");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto dialect = static_cast<StyleDialect>(data[0] % 4);
  const std::string source(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto control_flow = summaries::summarize_scss_control_flow_ir(source, dialect);
  const auto call_return = summaries::summarize_scss_call_return_ir(source, dialect);
  const bool is_scss_or_sass = dialect == StyleDialect::Scss || dialect == StyleDialect::Sass;
  if (call_return.has_value() != is_scss_or_sass) {
    zavel_fuzz::fail(TARGET, "a call-return summary for the wrong dialect");
  }
  if (dialect == StyleDialect::Less ? control_flow.has_value()
                                    : !control_flow && dialect != StyleDialect::Css) {
    zavel_fuzz::fail(TARGET, "a control-flow summary for the wrong dialect");
  }
  if (control_flow) {
    if (dialect == StyleDialect::Css && control_flow->blocks.empty()) {
      zavel_fuzz::fail(TARGET, "a CSS control-flow summary without blocks");
    }
    check_control_flow(*control_flow);
  }
  if (call_return) check_call_return(source, *call_return);
  return 0;
}
