#include "zavel-transform-passes/src/runtime/pass_runtime.hpp"

#include "zavel-transform-passes/src/runtime/executor.hpp"
#include "zavel-transform-passes/src/runtime/planner.hpp"

namespace zavel_transform_passes::runtime::pass_runtime {
using zavel_transform_cst::pass_runtime::TransformPassProvenanceV0;
using zavel_transform_cst::pass_runtime::TransformProvenanceSpanV0;

TransformExecutionOutputV0 execution_output_of(const model::TransformExecutionSummaryV0& summary) {
  TransformExecutionOutputV0 output{.output_css = summary.output_css,
                                    .provenance_preserved = summary.provenance_preserved};
  output.pass_provenance.reserve(summary.provenance_derivation_forest.nodes.size());
  for (const model::TransformProvenanceDerivationNodeV0& node :
       summary.provenance_derivation_forest.nodes) {
    TransformPassProvenanceV0& pass = output.pass_provenance.emplace_back();
    pass.pass_id = node.pass_id;
    if (node.mutation_spans.empty()) {
      pass.spans.push_back({node.source_span_start, node.source_span_end, node.generated_span_start,
                            node.generated_span_end});
    }
    for (const model::TransformProvenanceMutationSpanV0& span : node.mutation_spans) {
      pass.spans.push_back(TransformProvenanceSpanV0{span.source_span_start, span.source_span_end,
                                                     span.generated_span_start,
                                                     span.generated_span_end});
    }
  }
  return output;
}

TransformPassPlanV0
TransformPassRuntimeV0::plan_transform_passes(const std::vector<TransformPassKind>& passes) const {
  return planner::plan_transform_passes(passes);
}

TransformExecutionOutputV0 TransformPassRuntimeV0::execute_transform_passes_on_source_with_dialect(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    const std::vector<TransformPassKind>& passes) const {
  return execution_output_of(
      executor::execute_transform_passes_on_source_with_dialect(source, dialect, passes));
}

std::vector<std::string> TransformPassRuntimeV0::implemented_mutation_pass_ids() const {
  return planner::implemented_mutation_pass_ids();
}

}  // namespace zavel_transform_passes::runtime::pass_runtime
