// Fuzz target for the SCSS control-flow graph. The first input byte picks
// the dialect (byte modulo 4: Css, Scss, Sass, Less); the rest is the source,
// any bytes at all. Besides crashes, hangs and sanitizer reports, a finding
// is any break of what the graph's readers rely on:
//   - Less has no graph; CSS has one exactly when it has a block;
//   - block ids are positions, blocks follow document order, and each
//     block's span lies inside the source, with a key naming its span;
//   - edges are grouped by source block in block order, and each leads to
//     its own block (only a loop's body), to the next block, or out;
//   - the counts match the lists, and the successor lists hold one entry per
//     block, in id order, with targets that are blocks.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz scss-control-flow-fuzz
//   build-fuzz/fuzz/scss-control-flow-fuzz build-fuzz/fuzz/scss-control-flow-corpus \
//     fuzz/seeds/scss_control_flow -max_len=8192 -timeout=10 -max_total_time=600 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "base/src/enum_text.hpp"
#include "invariants.hpp"
#include "zavel-scss-eval/src/control_flow/blocks.hpp"
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace zavel_scss_eval::control_flow;
using zavel_syntax::StyleDialect;

constexpr const char* TARGET = "scss-control-flow-fuzz";

void check_blocks(std::string_view source, const model::ZavelScssEvalControlFlowGraphV0& graph) {
  uint64_t previous_start = 0;
  for (std::size_t index = 0; index < graph.blocks.size(); ++index) {
    const model::ZavelScssEvalControlFlowGraphBlockV0& block = graph.blocks[index];
    if (block.id != index) zavel_fuzz::fail(TARGET, "a block id is not its position");
    const model::ZavelScssEvalControlFlowBlockV0& record = block.block;
    if (record.source_span_start > record.source_span_end ||
        record.source_span_end > source.size()) {
      zavel_fuzz::fail(TARGET, "a block's span lies outside the source");
    }
    if (record.source_span_start < previous_start) {
      zavel_fuzz::fail(TARGET, "blocks are out of document order");
    }
    previous_start = record.source_span_start;
    const std::string_view family = record.at_rule_name == "if()" ? blocks::CSS_VALUE_CONTROL_FAMILY
                                                                  : blocks::SCSS_CONTROL_FAMILY;
    if (record.node_key != blocks::scss_eval_stable_node_key(family, base::enum_text(record.kind),
                                                             record.source_span_start,
                                                             record.source_span_end)) {
      zavel_fuzz::fail(TARGET, "a block's key does not name its span");
    }
    if (record.header_text.size() > record.source_span_end - record.source_span_start) {
      zavel_fuzz::fail(TARGET, "a header is longer than its construct");
    }
  }
}

void check_edges(const model::ZavelScssEvalControlFlowGraphV0& graph) {
  uint64_t targeted = 0;
  uint32_t previous_source = 0;
  for (const model::ZavelScssEvalControlFlowEdgeV0& edge : graph.edges) {
    if (edge.source_block_id >= graph.blocks.size())
      zavel_fuzz::fail(TARGET, "an edge's source is no block");
    if (edge.source_block_id < previous_source)
      zavel_fuzz::fail(TARGET, "edges are not grouped by source");
    previous_source = edge.source_block_id;
    if (!edge.target_block_id) continue;
    ++targeted;
    const uint32_t target = *edge.target_block_id;
    const bool is_body = edge.kind == model::ControlFlowEdgeKind::Body;
    if (is_body != (target == edge.source_block_id) || target >= graph.blocks.size() ||
        (!is_body && target != edge.source_block_id + 1)) {
      zavel_fuzz::fail(TARGET, "an edge leads neither to its own block, nor to the next, nor out");
    }
  }
  if (graph.block_count != graph.blocks.size() || graph.edge_count != graph.edges.size() ||
      graph.targeted_edge_count != targeted) {
    zavel_fuzz::fail(TARGET, "the counts do not match the lists");
  }
  const auto successors = graph.successor_block_ids_by_source();
  if (successors.size() != graph.blocks.size())
    zavel_fuzz::fail(TARGET, "not one successor list per block");
  for (std::size_t index = 0; index < successors.size(); ++index) {
    if (successors[index].first != index)
      zavel_fuzz::fail(TARGET, "successor lists out of id order");
    for (const uint32_t target : successors[index].second) {
      if (target >= graph.blocks.size()) zavel_fuzz::fail(TARGET, "a successor is no block");
    }
  }
  for (const uint32_t reached :
       zavel_abstract_value::flow::reachable_control_flow_block_ids(graph)) {
    if (reached >= graph.blocks.size()) zavel_fuzz::fail(TARGET, "the walk reached no block");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto dialect = static_cast<StyleDialect>(data[0] % 4);
  const std::string source(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::optional<model::ZavelScssEvalControlFlowGraphV0> graph =
      edge_ir::build_scss_control_flow_graph(source, dialect);
  if (dialect == StyleDialect::Less) {
    if (graph) zavel_fuzz::fail(TARGET, "a Less source has a graph");
    return 0;
  }
  if (!graph) {
    if (dialect != StyleDialect::Css)
      zavel_fuzz::fail(TARGET, "an SCSS or Sass source has no graph");
    return 0;
  }
  if (dialect == StyleDialect::Css && graph->blocks.empty()) {
    zavel_fuzz::fail(TARGET, "a CSS graph without blocks");
  }
  check_blocks(source, *graph);
  check_edges(*graph);
  return 0;
}
