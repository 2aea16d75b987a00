// The pass runtime the layers below this component call: the printer, target
// planning, the e-graph passes and the bundler hold the abstract
// `TransformPassRuntime` of `zavel-transform-cst`, and whoever sits above
// both (a program, a test) hands them this one, which answers with the
// registry's planner and the executor.
//
// Invariant: immutable and stateless; every call is a pure function of its
// arguments (and of the sort ordinals in force on the calling thread).
#pragma once

#include "zavel-transform-cst/src/pass_runtime.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::model {
struct TransformExecutionSummaryV0;
}  // namespace zavel_transform_passes::model

namespace zavel_transform_passes::runtime::pass_runtime {

using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::pass_runtime::TransformExecutionOutputV0;
using zavel_transform_cst::pass_runtime::TransformPassPlanV0;

/// What the layers below read of `summary`: its output text, whether
/// provenance was preserved, and per derivation node the spans of its edits
/// (its whole span when it has none).
TransformExecutionOutputV0 execution_output_of(const model::TransformExecutionSummaryV0& summary);

class TransformPassRuntimeV0 final
    : public zavel_transform_cst::pass_runtime::TransformPassRuntime {
public:
  TransformPassPlanV0
  plan_transform_passes(const std::vector<TransformPassKind>& passes) const override;

  /// The executor's run with an empty context, cut to its output.
  TransformExecutionOutputV0 execute_transform_passes_on_source_with_dialect(
      std::string_view source, zavel_syntax::StyleDialect dialect,
      const std::vector<TransformPassKind>& passes) const override;

  /// Without the executor when every planned pass is a text-local pass over
  /// the whole text (white space, comments, :is/:where selectors) or the
  /// print boundary: the passes run on the text through a lex cache of the
  /// continuation's own, which starts with `parsed_tokens` when given, and
  /// nothing is lowered or collected; otherwise the executor's run, which
  /// parses the text itself.
  TransformExecutionOutputV0 continue_transform_execution_on_output(
      std::string_view output, zavel_syntax::StyleDialect dialect,
      const std::vector<TransformPassKind>& passes,
      const std::vector<zavel_parser::parse::SyntaxTokenView>* parsed_tokens) const override;

  std::vector<std::string> implemented_mutation_pass_ids() const override;
};

}  // namespace zavel_transform_passes::runtime::pass_runtime
