#include "zavel-transform-passes/src/runtime/executor.hpp"

#include "zavel-transform-cst/src/stable_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/runtime/coordinate_map.hpp"
#include "zavel-transform-passes/src/runtime/dispatch.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/module_evaluation.hpp"
#include "zavel-transform-passes/src/runtime/planner.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zavel_transform_passes::runtime::executor {
namespace {

using coordinate_map::TransformSpanCoordinateMapV0;
using dispatch::TransformDecisionDraftV0;
using dispatch::TransformPassDispatchResultV0;
using model::TransformDecision;
using model::TransformPassExecutionOutcomeV0;
using planner::TransformPassLane;
using zavel_transform_cst::pass_runtime::TransformPassPlanV0;
using zavel_transform_cst::stable_ir::StableTransformIrNodeV0;
using zavel_transform_cst::transform_ir::TransformIrV0;
using Kind = TransformPassKind;
using Span = TransformProvenanceMutationSpanV0;

constexpr std::string_view CURRENT_IR_LABEL = "zavel-transform-passes.execution.current";

TransformIrV0 lower(std::string_view text, StyleDialect dialect) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      text, dialect, CURRENT_IR_LABEL);
}

// The passes whose rewrites the semantic observation covers; an applied one
// says so in its guarantee tier.
bool is_observed(Kind kind) {
  switch (kind) {
  case Kind::RuleDeduplication:
  case Kind::RuleMerging:
  case Kind::SelectorMerging:
  case Kind::EmptyRuleRemoval:
  case Kind::NestingUnwrap:
  case Kind::ScopeFlatten:
  case Kind::LayerFlatten:
  case Kind::TreeShakeClass:
  case Kind::TreeShakeKeyframes:
  case Kind::TreeShakeValue:
  case Kind::TreeShakeCustomProperty:
    return true;
  default:
    return false;
  }
}

// How the executor reaches one pass; `kind` absent: no lane.
struct Lane {
  std::optional<Kind> kind{};
  TransformPassLane lane = TransformPassLane::TextLocal;
  const text_local::TransformTextLocalDispatchRowV0* text_row = nullptr;
  std::vector<text_local::TextLocalOperation> text_operations{};
  const structural::TransformStructuralDispatchRowV0* structural_row = nullptr;
  structural::StructuralEntryPoint structural_entry = nullptr;
};

class Execution {
public:
  Execution(const TransformPassOperationsV0& operations, std::string_view source,
            StyleDialect dialect, const TransformExecutionContextV0& context,
            const ClosedWorldBundleV0* bundle, std::optional<FactPrecision> requested_precision)
      : operations_(operations), dialect_(dialect), context_(context), bundle_(bundle),
        requested_precision_(requested_precision),
        input_nodes_(zavel_transform_cst::stable_ir::build_stable_transform_ir_from_source(
                         source, dialect, "")
                         .nodes),
        map_{{{0, source.size(), 0}}}, ir_(lower(source, dialect)) {
    summary_.input_byte_len = source.size();
  }

  TransformExecutionSummaryV0 run(std::span<const TransformPassKind> requested,
                                  const TransformStrictVerificationPolicy* policy) && {
    summary_.pass_plan = planner::plan_transform_passes(requested);
    registry_ = planner::default_transform_pass_registry();
    if (policy) summary_.strict_policy.profile_id = policy->profile_id;
    const std::vector<std::string>& ordered = summary_.pass_plan.ordered_pass_ids;
    for (std::size_t at = 0; at < ordered.size(); ++at) {
      run_pass(ordered[at], transform_splice_look_ahead(ordered, at));
    }
    return std::move(*this).finish();
  }

private:
  Lane lane_of(std::string_view pass_id) const {
    Lane lane;
    const std::optional<Kind> kind = planner::transform_pass_kind_from_id(pass_id);
    if (!kind) return lane;
    const auto entry = std::ranges::find_if(
        registry_.entries, [&](const auto& e) { return e.descriptor.pass_id == pass_id; });
    if (entry == registry_.entries.end()) return lane;
    lane.lane = entry->lane;
    switch (lane.lane) {
    case TransformPassLane::TextLocal:
      lane.text_row = text_local::text_local_dispatch_row(*kind);
      for (const auto& binding : operations_.text_local) {
        if (binding.kind == *kind && binding.operation) {
          lane.text_operations.push_back(binding.operation);
        }
      }
      if (!lane.text_row || lane.text_operations.empty()) return lane;
      break;
    case TransformPassLane::Structural:
      lane.structural_row = structural::structural_dispatch_row(*kind);
      lane.structural_entry = operations_.structural.entry_for(*kind);
      if (!lane.structural_row || !lane.structural_entry) return lane;
      break;
    case TransformPassLane::ModuleEvaluation:
      if (*kind != Kind::ScssModuleEvaluate && *kind != Kind::LessModuleEvaluate) return lane;
      break;
    case TransformPassLane::Print:
      if (*kind != Kind::PrintCss) return lane;
      break;
    }
    lane.kind = kind;
    return lane;
  }

  void run_pass(const std::string& pass_id, bool look_ahead) {
    const std::string input_signature = provenance::transform_content_signature(ir_.source);
    const Lane lane = lane_of(pass_id);
    TransformPassDispatchResultV0 result;
    if (!lane.kind) {
      result.draft =
          dispatch::blocked_draft(pass_id, "unknown pass id in execution plan", ir_.source.size(),
                                  {model::TransformBlockedReasonV0::PassImplementation{}});
    } else {
      result = dispatch_lane(lane, pass_id);
    }
    summary_.decisions.push_back(decide(result.draft, lane.kind, input_signature));
    carry_over_transform_pass_result(summary_, result);
    commit(result, look_ahead);
    summary_.outcomes.push_back(result.draft.outcome());
  }

  TransformPassDispatchResultV0 dispatch_lane(const Lane& lane, std::string_view pass_id) {
    switch (lane.lane) {
    case TransformPassLane::TextLocal:
      return run_text_local(lane, pass_id);
    case TransformPassLane::Structural:
      return run_structural(lane, pass_id);
    case TransformPassLane::ModuleEvaluation:
      return module_evaluation::run_module_evaluation_lane(*lane.kind, pass_id, ir_.source,
                                                           context_, dialect_);
    case TransformPassLane::Print: {
      TransformPassDispatchResultV0 result;
      result.draft =
          dispatch::unchanged_draft(pass_id, "observed final emission boundary", ir_.source.size(),
                                    {model::TransformNoChangeReasonV0::EmissionBoundary{}});
      return result;
    }
    }
    return {};
  }

  TransformPassDispatchResultV0 run_text_local(const Lane& lane, std::string_view pass_id) {
    const std::vector<text_local::TransformTextLocalWindowV0> windows =
        text_local::text_local_windows(ir_, lane.text_row->window_class);
    text_local::TransformTextLocalRunOutputV0 run = text_local::run_text_local_pass(
        *lane.text_row, lane.text_operations, windows, ir_.source, context_, dialect_);
    TransformPassDispatchResultV0 result;
    result.draft = dispatch::counted_draft(pass_id, lane.text_row->message, run.input_byte_len,
                                           run.output.size(), run.mutation_count);
    if (!run.mutation_spans.empty()) result.mutation_spans = std::move(run.mutation_spans);
    result.text = std::move(run.output);
    return result;
  }

  TransformPassDispatchResultV0 run_structural(const Lane& lane, std::string_view pass_id) {
    helpers::ir_transaction::take_structural_ir_transaction_mutation_span_batches();
    // A pass that commits and then fails, or whose edit is not kept, must
    // leave the IR as it found it: the copy is put back then.
    // Copy-assigning into the kept copy reuses its storage from pass to pass.
    input_ir_ = ir_;
    const structural::TransformStructuralRunInputV0 input{
        .pass_id = pass_id,
        .input_byte_len = ir_.source.size(),
        .closed_world = bundle_,
        .guarantee = lane.structural_row->guarantee,
        .ir = &ir_,
        .context = &context_,
        .precision = structural::classify_transform_reachability_precision(
            context_, bundle_ != nullptr, requested_precision_),
        .dialect = dialect_};
    TransformPassDispatchResultV0 result =
        structural::run_structural_pass(*lane.structural_row, lane.structural_entry,
                                        operations_.structural.composes_resolutions, input);
    const auto batches =
        helpers::ir_transaction::take_structural_ir_transaction_mutation_span_batches();
    if (!result.ir_kept) {
      std::swap(ir_, input_ir_);
      TransformPassDispatchResultV0 dropped;
      dropped.draft = std::move(result.draft);
      return dropped;
    }
    if (!batches.empty()) {
      result.mutation_spans =
          compose_structural_mutation_spans(batches, input_ir_.source.size(), ir_.source.size());
    }
    // Without composed spans the text diff says what changed, so that an
    // edit that changed nothing leaves no span and the map keeps its pieces.
    if (!result.mutation_spans) {
      result.mutation_spans =
          provenance::derive_transform_mutation_spans(input_ir_.source, ir_.source);
    }
    return result;
  }

  TransformDecision decide(const TransformDecisionDraftV0& draft, std::optional<Kind> kind,
                           const std::string& input_signature) const {
    using Draft = TransformDecisionDraftV0;
    return std::visit(
        [&](const auto& d) -> TransformDecision {
          using D = std::decay_t<decltype(d)>;
          if constexpr (std::is_same_v<D, Draft::Applied>) {
            TransformDecision::Applied applied{
                .outcome = d.outcome,
                .rollback_receipt = {.pass_id = d.outcome.pass_id,
                                     .attempted_mutation_count = d.outcome.mutation_count,
                                     .input_content_signature = input_signature,
                                     .restorable = model::RollbackScopeV0::CommittedIrrecoverable}};
            if (kind && is_observed(*kind)) {
              applied.semantic_guarantee_tier = model::TransformSemanticGuaranteeTierV0{
                  model::TransformSemanticGuaranteeTierV0::L0Observed{}};
            }
            return {std::move(applied)};
          } else if constexpr (std::is_same_v<D, Draft::NoChange> ||
                               std::is_same_v<D, Draft::Blocked>) {
            return {d};
          } else {
            // The pass left its input in place (a refused commit changes
            // nothing, and a pass that did not keep its edit was restored).
            return {TransformDecision::Rejected{
                d.reason,
                d.outcome,
                {.pass_id = d.outcome.pass_id,
                 .input_content_signature = input_signature,
                 .output_preserved_content_signature =
                     provenance::transform_content_signature(ir_.source),
                 .restorable = model::RollbackScopeV0::RejectPreservedInput}}};
          }
        },
        draft.shape);
  }

  void commit(TransformPassDispatchResultV0& result, bool look_ahead) {
    std::vector<Span> spans;
    // The pass input: kept beside the IR by a structural pass, else the
    // source of the IR about to be replaced.
    std::string_view old_text;
    std::string replaced_text;
    if (result.ir_kept) {
      spans = std::move(*result.mutation_spans);
      old_text = input_ir_.source;
    } else if (result.text) {
      spans = result.mutation_spans
                  ? std::move(*result.mutation_spans)
                  : provenance::derive_transform_mutation_spans(ir_.source, *result.text);
      // The old IR goes before the new one is built, so that two IRs of the
      // sheet are never held at once.
      replaced_text = std::move(ir_.source);
      ir_ = TransformIrV0{};
      ir_ = lower(*result.text, dialect_);
      old_text = replaced_text;
    } else {
      span_lists_.emplace_back();
      return;
    }
    coordinate_map::stamp_mutation_span_node_keys(spans, map_.segments, input_nodes_);
    if (look_ahead && old_text != ir_.source && !spans.empty()) {
      lex_cache::splice_active_lex_cache(dialect_, old_text, ir_.source, spans);
    }
    map_.apply_mutation_spans(spans);
    span_lists_.push_back(std::move(spans));
  }

  TransformExecutionSummaryV0 finish() && {
    summary_.requested_pass_ids = summary_.pass_plan.requested_pass_ids;
    summary_.ordered_pass_ids = summary_.pass_plan.ordered_pass_ids;
    model::derive_summary_from_outcomes(summary_, span_lists_);
    summary_.output_byte_len = ir_.source.size();
    summary_.output_css = std::move(ir_.source);
    const auto ir_telemetry =
        zavel_transform_cst::transform_ir::transform_ir_metadata_telemetry_snapshot();
    summary_.structural_ir_transaction_telemetry = {
        .transaction_commit_count =
            helpers::ir_transaction::structural_ir_transaction_telemetry().transaction_commit_count,
        .ir_metadata_refresh_count = ir_telemetry.metadata_refreshes,
        .ir_transaction_commit_count = ir_telemetry.transaction_commits,
        .ir_materialization_count = ir_telemetry.materializations,
        .ir_mutation_count = ir_telemetry.mutations};
    return std::move(summary_);
  }

  const TransformPassOperationsV0& operations_;
  StyleDialect dialect_;
  const TransformExecutionContextV0& context_;
  const ClosedWorldBundleV0* bundle_;
  std::optional<FactPrecision> requested_precision_;
  // The names of the input, never changed: spans are stamped with their keys.
  std::vector<StableTransformIrNodeV0> input_nodes_;
  TransformSpanCoordinateMapV0 map_;
  TransformIrV0 ir_;
  planner::TransformPassRegistryV0 registry_{};
  // The IR as the current structural pass found it, put back when the pass
  // does not keep its edit.
  TransformIrV0 input_ir_{};
  std::vector<std::vector<Span>> span_lists_{};
  TransformExecutionSummaryV0 summary_{};
};

// The counters an execution reports are its own: the thread's are reset
// before anything is lowered.
TransformExecutionSummaryV0 execute_with_active_lex_cache(
    const TransformPassOperationsV0& operations, std::string_view source, StyleDialect dialect,
    std::span<const TransformPassKind> requested, const TransformExecutionContextV0& context,
    const ClosedWorldBundleV0* bundle, std::optional<FactPrecision> requested_precision,
    const TransformStrictVerificationPolicy* policy) {
  helpers::ir_transaction::reset_structural_ir_transaction_telemetry();
  zavel_transform_cst::transform_ir::reset_transform_ir_metadata_telemetry();
  return Execution(operations, source, dialect, context, bundle, requested_precision)
      .run(requested, policy);
}

}  // namespace

TransformPassOperationsV0 default_transform_pass_operations() {
  return {.text_local = text_local::default_text_local_operation_bindings(),
          .structural = structural::default_structural_operations()};
}

TransformExecutionSummaryV0 execute_transform_passes_with_operations(
    const TransformPassOperationsV0& operations, std::string_view source, StyleDialect dialect,
    std::span<const TransformPassKind> requested, const TransformExecutionContextV0& context,
    const ClosedWorldBundleV0* bundle, std::optional<FactPrecision> requested_precision,
    const TransformStrictVerificationPolicy* policy) {
  return lex_cache::with_transform_lex_cache([&] {
    return execute_with_active_lex_cache(operations, source, dialect, requested, context, bundle,
                                         requested_precision, policy);
  });
}

TransformExecutionSummaryV0
execute_transform_passes_on_source_with_dialect_context_closed_world_bundle_precision_and_policy(
    std::string_view source, StyleDialect dialect, std::span<const TransformPassKind> requested,
    const TransformExecutionContextV0& context, const ClosedWorldBundleV0* bundle,
    std::optional<FactPrecision> requested_precision,
    const TransformStrictVerificationPolicy* policy) {
  return execute_transform_passes_with_operations(default_transform_pass_operations(), source,
                                                  dialect, requested, context, bundle,
                                                  requested_precision, policy);
}

TransformExecutionSummaryV0 execute_transform_passes_on_source_with_dialect_context_and_policy(
    std::string_view source, StyleDialect dialect, std::span<const TransformPassKind> requested,
    const TransformExecutionContextV0& context, const TransformStrictVerificationPolicy* policy) {
  return execute_transform_passes_on_source_with_dialect_context_closed_world_bundle_precision_and_policy(
      source, dialect, requested, context, nullptr, std::nullopt, policy);
}

TransformExecutionSummaryV0 execute_transform_passes_on_source_with_dialect_and_context(
    std::string_view source, StyleDialect dialect, std::span<const TransformPassKind> requested,
    const TransformExecutionContextV0& context) {
  return execute_transform_passes_on_source_with_dialect_context_and_policy(
      source, dialect, requested, context, nullptr);
}

TransformExecutionSummaryV0
execute_transform_passes_on_source_with_dialect(std::string_view source, StyleDialect dialect,
                                                std::span<const TransformPassKind> requested) {
  return execute_transform_passes_on_source_with_dialect_and_context(source, dialect, requested,
                                                                     {});
}

bool transform_splice_look_ahead(std::span<const std::string> ordered_pass_ids, std::size_t at) {
  for (std::size_t next = at + 1; next < ordered_pass_ids.size(); ++next) {
    const std::optional<Kind> kind = planner::transform_pass_kind_from_id(ordered_pass_ids[next]);
    const auto* row = kind ? text_local::text_local_dispatch_row(*kind) : nullptr;
    if (row) return row->rewrite_mode == text_local::TextLocalRewriteMode::WholeSource;
  }
  return false;
}

void carry_over_transform_pass_result(TransformExecutionSummaryV0& summary,
                                      TransformPassDispatchResultV0& result) {
  if (result.module_evaluation) summary.css_module_evaluation = std::move(result.module_evaluation);
  if (!result.import_inlines.empty()) summary.css_import_inlines = std::move(result.import_inlines);
  if (!result.composes_exports.empty()) {
    summary.css_module_composes_exports = std::move(result.composes_exports);
  }
  if (!result.design_token_routes.empty()) {
    summary.design_token_routes = std::move(result.design_token_routes);
  }
  std::ranges::move(result.semantic_removals, std::back_inserter(summary.semantic_removals));
}

std::optional<std::vector<Span>>
compose_structural_mutation_spans(std::span<const std::vector<Span>> batches,
                                  uint64_t input_byte_len, uint64_t output_byte_len) {
  TransformSpanCoordinateMapV0 local{{{0, input_byte_len, 0}}};
  std::vector<Span> composed;
  for (const std::vector<Span>& batch : batches) {
    if (batch.empty()) return std::nullopt;
    std::vector<Span> sorted = batch;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Span& l, const Span& r) {
      return std::pair(l.source_span_start, l.source_span_end) <
             std::pair(r.source_span_start, r.source_span_end);
    });
    for (Span& earlier : composed) {
      const auto start = coordinate_map::map_position_through_mutation_spans(
          sorted, earlier.generated_span_start, true);
      const auto end = coordinate_map::map_position_through_mutation_spans(
          sorted, earlier.generated_span_end, false);
      if (!start || !end || *end < *start) return std::nullopt;
      earlier.generated_span_start = *start;
      earlier.generated_span_end = *end;
    }
    for (const Span& span : batch) {
      const auto segment = std::ranges::find_if(local.segments, [&](const auto& s) {
        return s.current_start <= span.source_span_start && span.source_span_end <= s.current_end;
      });
      if (segment == local.segments.end()) return std::nullopt;
      const uint64_t start =
          segment->initial_start + (span.source_span_start - segment->current_start);
      const uint64_t length = span.source_span_end > span.source_span_start
                                  ? span.source_span_end - span.source_span_start
                                  : 0;
      composed.push_back({.source_span_start = start,
                          .source_span_end = start + length,
                          .generated_span_start = span.generated_span_start,
                          .generated_span_end = span.generated_span_end});
    }
    local.apply_mutation_spans(batch);
  }
  if (std::ranges::any_of(composed,
                          [&](const Span& s) { return s.generated_span_end > output_byte_len; })) {
    return std::nullopt;
  }
  return composed;
}

}  // namespace zavel_transform_passes::runtime::executor
