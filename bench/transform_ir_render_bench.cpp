// What a structural pass adds around its own edits: lower the sheet, commit a
// transaction, print the IR and rebase it onto the printed text. The
// transaction changes nothing, so this times the untouched path, on the
// real-world sheet at one, two and four copies; MB/s that holds steady across
// them shows rendering and rebasing stay linear.
#include "real_world_css.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

namespace transform_ir = zavel_transform_cst::transform_ir;

void BM_MaterializeTransformIr(benchmark::State& state) {
  const auto copies = static_cast<std::size_t>(state.range(0));
  const std::optional<std::string> sheet = zavel_bench::read_real_world_css(copies);
  if (!sheet || sheet->size() != copies * zavel_bench::REAL_WORLD_CSS_BYTES) {
    state.SkipWithError("the real-world sheet is missing under node_modules/ (scripts/setup "
                        "installs it) or is not the one these figures are for");
    return;
  }
  for (auto _ : state) {
    transform_ir::TransformIrV0 ir = transform_ir::lowering::lower_transform_ir_from_source(
        *sheet, zavel_syntax::StyleDialect::Css, "bench");
    if (!transform_ir::IrTransactionV0(ir, "bench", 0, 0).commit()) {
      state.SkipWithError("an empty transaction was refused");
      return;
    }
    const transform_ir::IrRenderResultV0<std::string> printed =
        transform_ir::materialize_transform_ir_printed_source(ir);
    if (!printed || *printed != *sheet) {
      state.SkipWithError("materialisation did not print the sheet as it was");
      return;
    }
    benchmark::DoNotOptimize(ir.nodes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
}

BENCHMARK(BM_MaterializeTransformIr)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
