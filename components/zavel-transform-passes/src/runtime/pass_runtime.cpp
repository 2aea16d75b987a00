#include "zavel-transform-passes/src/runtime/pass_runtime.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-transform-passes/src/model.hpp"
#include "zavel-transform-passes/src/runtime/executor.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/planner.hpp"
#include "zavel-transform-passes/src/runtime/text_local.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zavel_transform_passes::runtime::pass_runtime {
using zavel_transform_cst::pass_runtime::TransformPassProvenanceV0;
using zavel_transform_cst::pass_runtime::TransformProvenanceSpanV0;

namespace {

// One planned pass of a continuation that reads only the text: a text-local
// pass whose one window is the whole text, with its operation steps, or the
// print boundary (no row), which leaves the text as it is.
struct TextOnlyPass {
  std::string_view pass_id{};
  const text_local::TransformTextLocalDispatchRowV0* row = nullptr;
  std::vector<text_local::TextLocalOperation> operations{};
};

// The planned passes of `ordered_pass_ids` (which their ids view) when each
// of them reads only the text, with what the executor would dispatch them
// to; none when one needs more (the IR's windows, an IR edit, an evaluator)
// or would be refused. The executor refuses a text-local or print pass only
// when it has no lane: its other refusals concern structural and
// flattening passes, or need a policy or a bundle, which a continuation
// has not.
std::optional<std::vector<TextOnlyPass>>
text_only_passes(std::span<const std::string> ordered_pass_ids) {
  const std::span<const text_local::TextLocalOperationBindingV0> bindings =
      text_local::default_text_local_operation_bindings();
  std::vector<TextOnlyPass> passes;
  for (const std::string& pass_id : ordered_pass_ids) {
    // Every pass kind is registered, in the lane its catalogue row names.
    const std::optional<TransformPassKind> kind = planner::transform_pass_kind_from_id(pass_id);
    if (!kind) return std::nullopt;
    TextOnlyPass& pass = passes.emplace_back(TextOnlyPass{.pass_id = pass_id});
    const zavel_transform_cst::TransformPassLane lane =
        zavel_transform_cst::transform_pass_lane(*kind);
    if (lane == zavel_transform_cst::TransformPassLane::Print &&
        *kind == TransformPassKind::PrintCss) {
      continue;
    }
    pass.row = text_local::text_local_dispatch_row(*kind);
    if (lane != zavel_transform_cst::TransformPassLane::Token || !pass.row ||
        pass.row->window_class >= 2) {
      return std::nullopt;
    }
    pass.operations = text_local::text_local_operations_of(*kind, bindings);
    if (pass.operations.empty()) return std::nullopt;
  }
  return passes;
}

}  // namespace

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

TransformExecutionOutputV0 TransformPassRuntimeV0::continue_transform_execution_on_output(
    std::string_view output, zavel_syntax::StyleDialect dialect,
    const std::vector<TransformPassKind>& passes,
    const std::vector<zavel_parser::parse::SyntaxTokenView>* parsed_tokens) const {
  const TransformPassPlanV0 plan = planner::plan_transform_passes(passes);
  const std::optional<std::vector<TextOnlyPass>> text_only =
      text_only_passes(plan.ordered_pass_ids);
  if (!text_only) return execute_transform_passes_on_source_with_dialect(output, dialect, passes);
  // Each pass runs on the text as the executor's whole-text window would
  // run it, and records what the executor's summary would: its edits, or
  // one span over both whole texts when it made none. Every outcome of
  // these lanes preserves provenance.
  const model::TransformExecutionContextV0 context{};
  return lex_cache::with_transform_lex_cache([&] {
    // The first pass that lexes `output` reads the caller's parse instead.
    if (parsed_tokens != nullptr)
      lex_cache::adopt_parsed_lex_tokens(output, dialect, *parsed_tokens);
    TransformExecutionOutputV0 continued{.provenance_preserved = true};
    continued.pass_provenance.reserve(text_only->size());
    // The first pass reads `output` itself: each pass hands over a text of
    // its own, so the given one is copied only when no pass runs.
    bool has_run = false;
    for (const TextOnlyPass& pass : *text_only) {
      const std::string_view input = has_run ? std::string_view(continued.output_css) : output;
      TransformPassProvenanceV0& provenance = continued.pass_provenance.emplace_back();
      provenance.pass_id = std::string(pass.pass_id);
      const uint64_t input_byte_len = input.size();
      if (pass.row) {
        const text_local::TransformTextLocalWindowV0 whole[] = {{0, input_byte_len}};
        text_local::TransformTextLocalRunOutputV0 run = text_local::run_text_local_pass(
            *pass.row, pass.operations, whole, input, context, dialect);
        for (const model::TransformProvenanceMutationSpanV0& span : run.mutation_spans) {
          provenance.spans.push_back({span.source_span_start, span.source_span_end,
                                      span.generated_span_start, span.generated_span_end});
        }
        continued.output_css = std::move(run.output);
        has_run = true;
      }
      if (provenance.spans.empty()) {
        const uint64_t output_byte_len = has_run ? continued.output_css.size() : output.size();
        provenance.spans.push_back({0, input_byte_len, 0, output_byte_len});
      }
    }
    if (!has_run) continued.output_css = std::string(output);
    return continued;
  });
}

std::vector<std::string> TransformPassRuntimeV0::implemented_mutation_pass_ids() const {
  return planner::implemented_mutation_pass_ids();
}

}  // namespace zavel_transform_passes::runtime::pass_runtime
