// Fuzz target for the truthiness maps behind the native CSS folds of "@when",
// "@if" and if(). The input is a CSS source, any bytes at all. The maps read
// each block's own header and skip the control-flow graph's edges and the
// value fixpoint, on the grounds that no CSS block's truthiness depends on
// what flows into it. Besides crashes, hangs and sanitizer reports, a
// finding is any input where that shortcut is wrong: every map must hold
// exactly what the whole value analysis of the same parse reports for the
// blocks of its construct, keyed by where the block starts.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz native-css-truthiness-fuzz
//   build-fuzz/fuzz/native-css-truthiness-fuzz build-fuzz/fuzz/native-css-truthiness-corpus \
//     fuzz/seeds/native_css -max_len=8192 -timeout=10 -max_total_time=60 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"
#include "zavel-scss-eval/src/native_css/if_decisions.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

using namespace zavel_scss_eval;
using native_css::if_decisions::BranchTruthiness;
using native_css::if_decisions::NativeCssBranchTruthinessMaps;

constexpr const char* TARGET = "native-css-truthiness-fuzz";

// The maps as the whole analysis gives them: the graph with its edges, the
// fixpoint over it, and each analysed block's truthiness put in the map of
// its construct at the start of the graph block with the same node key.
NativeCssBranchTruthinessMaps
maps_from_the_value_analysis(std::string_view text, const zavel_parser::parse::ParseResult& parse) {
  NativeCssBranchTruthinessMaps maps;
  const auto graph = control_flow::edge_ir::build_scss_control_flow_graph(text, parse);
  if (!graph) return maps;
  std::unordered_map<std::string_view, std::pair<BranchTruthiness*, uint32_t>> constructs;
  for (const auto& [id, block] : graph->blocks) {
    const zavel_syntax::keyword::CssKeywordText name(block.at_rule_name);
    BranchTruthiness* map = name.equals("@when")  ? &maps.when_rules
                            : name.equals("@if")  ? &maps.if_rules
                            : name.equals("if()") ? &maps.if_functions
                                                  : nullptr;
    if (map != nullptr)
      constructs[block.node_key] = {map, static_cast<uint32_t>(block.source_span_start)};
  }
  if (constructs.empty()) return maps;
  const auto analysis = control_flow::value_analysis::analyze_scss_control_flow_graph_values(
      text, parse, *graph, {}, true);
  for (const auto& block : analysis.blocks) {
    const auto construct = constructs.find(block.node_key);
    if (construct == constructs.end() || !block.transfer_truthiness) continue;
    const auto& [map, start] = construct->second;
    if (*block.transfer_truthiness == "truthy") map->insert_or_assign(start, true);
    if (*block.transfer_truthiness == "falsey") map->insert_or_assign(start, false);
  }
  return maps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto parse = zavel_parser::parse::parse(text, zavel_syntax::StyleDialect::Css);
  const NativeCssBranchTruthinessMaps expected = maps_from_the_value_analysis(text, parse);
  const NativeCssBranchTruthinessMaps maps =
      native_css::if_decisions::native_css_branch_truthiness_maps(text, parse);
  if (maps.when_rules != expected.when_rules)
    zavel_fuzz::fail(TARGET, "the \"@when\" map differs from the value analysis");
  if (maps.if_rules != expected.if_rules)
    zavel_fuzz::fail(TARGET, "the \"@if\" map differs from the value analysis");
  if (maps.if_functions != expected.if_functions)
    zavel_fuzz::fail(TARGET, "the if() map differs from the value analysis");
  return 0;
}
