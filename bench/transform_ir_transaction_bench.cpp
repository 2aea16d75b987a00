// Splicing fragments before many anchors in one transaction, each anchor in
// the block of its own at-rule, as moving nested rules out of a sheet of
// many `@layer` blocks does: every block's list is rebuilt. The working copy
// made for each transaction is timed too.
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace transform_ir = zavel_transform_cst::transform_ir;

void BM_SpliceIntoManyBlocks(benchmark::State& state) {
  const auto blocks = static_cast<int>(state.range(0));
  std::string sheet;
  for (int i = 0; i < blocks; ++i) {
    const std::string n = std::to_string(i);
    sheet += "@layer l" + n + " { .a" + n + " { color: red; .b { color: blue } } }\n";
  }
  const transform_ir::TransformIrV0 ir = transform_ir::lowering::lower_transform_ir_from_source(
      sheet, zavel_syntax::StyleDialect::Css, "bench");
  const transform_ir::TransformIrV0 fragment =
      transform_ir::lowering::lower_transform_ir_from_source(
          ".b { color: blue }", zavel_syntax::StyleDialect::Css, "fragment");
  std::vector<transform_ir::IrRootSpliceV0> splices;
  for (const transform_ir::IrNodeV0& node : ir.nodes) {
    const bool is_layer_rule = node.kind == transform_ir::IrNodeKindV0::Rule && node.parent &&
                               ir.nodes[*node.parent].kind == transform_ir::IrNodeKindV0::AtRule;
    if (is_layer_rule) splices.push_back({node.id, &fragment});
  }
  if (splices.size() != static_cast<std::size_t>(blocks)) {
    state.SkipWithError("the sheet did not lower to one rule in each block");
    return;
  }
  for (auto _ : state) {
    transform_ir::TransformIrV0 base = ir;
    transform_ir::IrTransactionV0 transaction =
        transform_ir::IrTransactionV0::taking_over(base, "bench", 0, sheet.size(), splices.size());
    const auto inserted = transaction.insert_ir_roots_before_each(splices);
    if (!inserted) {
      state.SkipWithError("the splices were refused");
      return;
    }
    benchmark::DoNotOptimize(transaction.working().nodes.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * blocks);
}
// Items (blocks) per second that holds steady from 1k to 16k blocks shows the
// splice grows linearly.
BENCHMARK(BM_SpliceIntoManyBlocks)
    ->ArgsProduct({{1'000, 4'000, 16'000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
