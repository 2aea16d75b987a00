#include "zavel-transform-passes/src/runtime/executor.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-transform-cst/src/pass_descriptor.hpp"
#include "zavel-transform-cst/src/stable_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/runtime/admission.hpp"
#include "zavel-transform-passes/src/runtime/cascade_proof.hpp"
#include "zavel-transform-passes/src/runtime/coordinate_map.hpp"
#include "zavel-transform-passes/src/runtime/dispatch.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/module_evaluation.hpp"
#include "zavel-transform-passes/src/runtime/planner.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"
#include "zavel-transform-passes/src/runtime/root_windows.hpp"
#include "zavel-transform-passes/src/runtime/semantic_preservation.hpp"
#include "zavel-transform-passes/src/runtime/winner_equality.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>
#include <string>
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
using zavel_transform_cst::transform_ir::TransformIrV0;
using Kind = TransformPassKind;
using Span = TransformProvenanceMutationSpanV0;

// The text-local row of the first pass after `at` of `ordered` that has
// one; null when none does.
const text_local::TransformTextLocalDispatchRowV0*
next_text_local_row(std::span<const std::string> ordered, std::size_t at) {
  for (std::size_t next = at + 1; next < ordered.size(); ++next) {
    const std::optional<Kind> kind = planner::transform_pass_kind_from_id(ordered[next]);
    if (const auto* row = kind ? text_local::text_local_dispatch_row(*kind) : nullptr) return row;
  }
  return nullptr;
}

constexpr std::string_view CURRENT_IR_LABEL = "zavel-transform-passes.execution.current";
constexpr std::string_view PRESERVATION_OUTPUT_LABEL =
    "zavel-transform-passes.semantic-preservation.output";

// The IR of `text`, which it takes as its own: a text the caller is done
// with is not held twice while its parse stands beside it. A text a pass
// has lexed tells its parse how many tokens to make room for.
TransformIrV0 lower(std::string text, StyleDialect dialect,
                    std::string_view label = CURRENT_IR_LABEL) {
  const lex_cache::SharedLexTokens lexed = lex_cache::cached_lex_tokens(text, dialect);
  const std::size_t expected_tokens = lexed ? lexed->size() : 0;
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_owned_source(
      std::move(text), dialect, label, expected_tokens);
}

// How the executor reaches one pass: its kind and lane when the registry
// knows it, and whether a row and an operation are bound for it there.
struct Lane {
  std::optional<Kind> kind{};
  TransformPassLane lane = TransformPassLane::TextLocal;
  bool dispatchable = false;
  const text_local::TransformTextLocalDispatchRowV0* text_row = nullptr;
  std::vector<text_local::TextLocalOperation> text_operations{};
  // The step of a pass whose obligations are made of the candidates it
  // reads, bound with the collectors' reader of them: the pass hands them on
  // with its output, and its input is read again only where they might not
  // be what that reader finds (see `run_text_local`).
  text_local::TextLocalCandidateOperation text_candidate_operation = nullptr;
  const structural::TransformStructuralDispatchRowV0* structural_row = nullptr;
  structural::StructuralEntryPoint structural_entry = nullptr;
  structural::StructuralNoEditScreen structural_screen = nullptr;
};

// What the verification of one observed pass carries from before the pass
// to after it.
struct ObservedInput {
  semantic_preservation::SemanticObservationProjectionV0 projection{};
};

// The registry's lane of each pass kind, built once: a pass kind without a
// registry entry has none.
const std::array<std::optional<TransformPassLane>, zavel_transform_cst::TRANSFORM_PASS_KIND_COUNT>&
registry_lanes() {
  static const auto lanes = [] {
    std::array<std::optional<TransformPassLane>, zavel_transform_cst::TRANSFORM_PASS_KIND_COUNT>
        by_kind{};
    for (const auto& entry : planner::default_transform_pass_registry().entries) {
      by_kind[static_cast<std::size_t>(entry.descriptor.kind)] = entry.lane;
    }
    return by_kind;
  }();
  return lanes;
}

// The text the last pass left and, once something has read it, the IR of
// that text: lowered from it, or the IR a structural pass committed, whose
// source is the text. A text-local pass hands on only its text, so a run of
// them lowers nothing until a reader comes. Eager mode lowers every new text
// at once instead, as a check that the lazy IR reads the same.
//
// Before a pass edits the IR in place it takes a checkpoint, which puts the
// IR back should the edit not be kept. While the IR is still the lowering of
// its text, lowering that text again gives it exactly, so the checkpoint
// keeps only the text and pays for a lowering only when the IR is read back;
// an IR a pass has edited is copied whole.
//
// Until it is lowered or replaced, the text is the execution's input, which
// its caller holds through the run: the sheet reads it there rather than
// holding a copy beside it.
class CurrentSheet {
public:
  CurrentSheet(std::string_view input, StyleDialect dialect, bool eager)
      : dialect_(dialect), eager_(eager), input_(input) {
    if (eager_) lower_now();
  }

  std::string_view text() const {
    if (ir_) return ir_->source;
    return reads_input_ ? input_ : std::string_view(text_);
  }
  bool is_lowered() const { return ir_.has_value(); }

  /// The IR of the text, lowered on the first read.
  TransformIrV0& ir() {
    if (!ir_) lower_now();
    return *ir_;
  }

  /// Makes `ir`, lowered from the text, the current IR.
  void adopt_lowered(TransformIrV0 ir) {
    assert(ir.source == text() && "an IR lowered from another text");
    text_ = std::string();  // the IR holds the text now; `clear()` would keep the buffer
    reads_input_ = false;
    ir_ = std::move(ir);
    ir_is_lowering_ = true;
  }

  /// Keeps what puts the IR as it is now back; requires the IR to be
  /// lowered and replaces any earlier checkpoint.
  void checkpoint() {
    assert(ir_ && "a checkpoint of an IR that was never lowered");
    checkpoint_ir_.reset();
    checkpoint_text_.clear();
    checkpoint_is_lowering_ = ir_is_lowering_;
    if (ir_is_lowering_) {
      checkpoint_text_ = ir_->source;
    } else {
      checkpoint_ir_ = *ir_;
    }
  }

  /// The text at the checkpoint.
  std::string_view checkpoint_text() const {
    return checkpoint_ir_ ? std::string_view(checkpoint_ir_->source) : checkpoint_text_;
  }

  /// The IR at the checkpoint, lowered again on the first read when only
  /// its text was kept.
  const TransformIrV0& checkpoint_ir() { return held_checkpoint_ir(); }

  /// Puts the IR at the checkpoint back, which the checkpoint then no
  /// longer holds.
  void roll_back() {
    ir_ = std::move(held_checkpoint_ir());
    ir_is_lowering_ = checkpoint_is_lowering_;
    release_checkpoint();
  }

  /// Keeps the IR a pass left: one it edited is no lowering of its text.
  void keep_ir(bool edited) { ir_is_lowering_ = ir_is_lowering_ && !edited; }

  /// Lets go of an IR that is still the lowering of its text, keeping the
  /// text: the next read lowers that text again and gets the same IR, and a
  /// pass that reads only the text does not hold the IR beside its own
  /// output. An IR a pass edited stays. Eager mode keeps every IR.
  void release_lowering() {
    if (eager_ || !ir_ || !ir_is_lowering_) return;
    text_ = std::move(ir_->source);
    ir_.reset();
  }

  void release_checkpoint() {
    checkpoint_ir_.reset();
    checkpoint_text_ = std::string();  // not `{}`, which keeps the buffer
  }

  /// Makes `text` the current text and returns the one it replaces, none
  /// when that was the input, which the caller holds; the old IR goes first,
  /// so that two IRs of the sheet are never held at once.
  std::optional<std::string> replace_text(std::string text) {
    std::optional<std::string> old;
    if (ir_) {
      old = std::move(ir_->source);
    } else if (!reads_input_) {
      old = std::move(text_);
    }
    ir_.reset();
    reads_input_ = false;
    text_ = std::move(text);
    if (eager_) lower_now();
    return old;
  }

  std::string take_text() && {
    if (ir_) return std::move(ir_->source);
    return reads_input_ ? std::string(input_) : std::move(text_);
  }

private:
  TransformIrV0& held_checkpoint_ir() {
    if (!checkpoint_ir_) {
      checkpoint_ir_ = lower(std::exchange(checkpoint_text_, {}), dialect_);
    }
    return *checkpoint_ir_;
  }

  void lower_now() {
    assert(!ir_ && "the text is lowered already");
    ir_ = lower(reads_input_ ? std::string(input_) : std::exchange(text_, {}), dialect_);
    ir_is_lowering_ = true;
    reads_input_ = false;
  }

  StyleDialect dialect_;
  bool eager_ = false;
  std::string_view input_;
  bool reads_input_ = true;  // the text is still `input_`
  std::string text_;         // the text once replaced; empty while lowered: the IR holds it
  std::optional<TransformIrV0> ir_;
  // No pass has kept an edit of `ir_` since it was lowered from its text.
  bool ir_is_lowering_ = false;
  // The checkpoint: the IR, or while that is a lowering only its text.
  std::optional<TransformIrV0> checkpoint_ir_;
  std::string checkpoint_text_;
  bool checkpoint_is_lowering_ = false;
};

class Execution {
public:
  Execution(const TransformPassOperationsV0& operations, std::string_view source,
            StyleDialect dialect, const TransformExecutionContextV0& context,
            const ClosedWorldBundleV0* bundle, std::optional<FactPrecision> requested_precision)
      : operations_(operations), collectors_(*operations.collectors), dialect_(dialect),
        context_(context), bundle_(bundle), requested_precision_(requested_precision),
        source_(source), map_{{{0, source.size(), 0}}},
        sheet_(source, dialect, operations.lowers_after_every_text_pass) {
    summary_.input_byte_len = source.size();
    if (bundle) {
      const auto& reachability = bundle->reachability;
      closed_world_names_ = {.class_names = reachability.classes,
                             .keyframe_names = reachability.keyframes,
                             .value_names = reachability.values,
                             .custom_property_names = reachability.custom_properties};
    }
  }

  TransformExecutionSummaryV0 run(std::span<const TransformPassKind> requested,
                                  const TransformStrictVerificationPolicy* policy) && {
    summary_.pass_plan = planner::plan_transform_passes(requested);
    if (policy) {
      summary_.strict_policy.profile_id = policy->profile_id;
      if (policy->strict) {
        strict_pass_ids_ =
            zavel_transform_cst::pass_descriptor::strict_verification_build_profile().pass_ids;
      }
    }
    const std::vector<std::string>& ordered = summary_.pass_plan.ordered_pass_ids;
    for (std::size_t at = 0; at < ordered.size(); ++at) {
      run_pass(ordered[at], splices_after(ordered, at));
    }
    return std::move(*this).finish();
  }

private:
  // Whether the pass at `at` splices the lex cache after changing the text:
  // when the next text-local pass asks for the whole new text's tokens, to
  // rewrite it whole or, with no IR to read, to find its windows.
  bool splices_after(std::span<const std::string> ordered, std::size_t at) const {
    const text_local::TransformTextLocalDispatchRowV0* next = next_text_local_row(ordered, at);
    if (!next) return false;
    if (next->rewrite_mode == text_local::TextLocalRewriteMode::WholeSource) return true;
    return !operations_.lowers_after_every_text_pass && reads_windows(*next);
  }

  // A per-window pass of a window class that cuts the text at its roots.
  static bool reads_windows(const text_local::TransformTextLocalDispatchRowV0& row) {
    return row.window_class >= 2 && row.rewrite_mode == text_local::TextLocalRewriteMode::PerWindow;
  }

  Lane lane_of(std::string_view pass_id) const {
    Lane lane;
    const std::optional<Kind> kind = planner::transform_pass_kind_from_id(pass_id);
    if (!kind) return lane;
    const std::optional<TransformPassLane> registered =
        registry_lanes()[static_cast<std::size_t>(*kind)];
    if (!registered) return lane;
    lane.kind = kind;
    lane.lane = *registered;
    switch (lane.lane) {
    case TransformPassLane::TextLocal:
      lane.text_row = text_local::text_local_dispatch_row(*kind);
      lane.text_operations = text_local::text_local_operations_of(*kind, operations_.text_local);
      lane.dispatchable = lane.text_row && !lane.text_operations.empty();
      if (lane.dispatchable &&
          cascade_proof::pass_step_reads_collected_candidates(*kind, collectors_)) {
        lane.text_candidate_operation =
            text_local::text_local_candidate_operation_of(*kind, operations_.text_local);
      }
      break;
    case TransformPassLane::Structural:
      lane.structural_row = structural::structural_dispatch_row(*kind);
      if (const auto* binding = operations_.structural.binding_for(*kind)) {
        lane.structural_entry = binding->entry;
        lane.structural_screen = binding->finds_no_edit;
      }
      lane.dispatchable = lane.structural_row && lane.structural_entry;
      break;
    case TransformPassLane::ModuleEvaluation:
    case TransformPassLane::Print:
      // Each runs every pass its catalogue entry puts in the lane.
      lane.dispatchable = true;
      break;
    }
    return lane;
  }

  // The IR of the current text, lowered on the first read. When the input
  // itself is read first, one parse gives its IR and its nodes' ranges.
  TransformIrV0& current_ir() {
    if (!sheet_.is_lowered() && text_is_source_ && !input_node_ranges_) {
      coordinate_map::InitialNodeRangeSink ranges;
      sheet_.adopt_lowered(
          zavel_transform_cst::stable_ir::lower_transform_ir_collecting_stable_ir_nodes(
              source_, dialect_, CURRENT_IR_LABEL, ranges));
      input_node_ranges_.emplace(std::move(ranges).finish());
    }
    return sheet_.ir();
  }

  // The ranges and keys of the input's stable nodes, built on the first read
  // and ordered once for every pass's stamping. Neither the nodes nor their
  // anchors are ever made: the build hands each node straight to the ranges.
  const coordinate_map::InitialNodeRanges& input_node_ranges() {
    if (!input_node_ranges_) {
      coordinate_map::InitialNodeRangeSink ranges;
      std::vector<zavel_parser::parse::SyntaxTokenView> parsed_tokens;
      zavel_transform_cst::stable_ir::collect_stable_ir_nodes(source_, dialect_, ranges,
                                                              &parsed_tokens);
      input_node_ranges_.emplace(std::move(ranges).finish());
      // The nodes' parse lexed the input whole: a pass about to read it
      // takes those tokens rather than lexing it again.
      if (sheet_.text() == source_) {
        lex_cache::adopt_parsed_lex_tokens(source_, dialect_, parsed_tokens);
      }
    }
    return *input_node_ranges_;
  }

  bool is_strict(Kind kind) const {
    const std::string_view id = zavel_transform_cst::transform_pass_id(kind);
    return std::ranges::find(strict_pass_ids_, id) != strict_pass_ids_.end();
  }

  void run_pass(const std::string& pass_id, bool splices) {
    const Lane lane = lane_of(pass_id);
    const bool observed = lane.kind && admission::is_observed_pass(*lane.kind);
    std::vector<model::TransformDischargeEvidenceV0> discharge_evidence;
    TransformPassDispatchResultV0 result;
    std::optional<model::TransformSemanticGuaranteeTierV0> tier;
    if (const std::optional<TransformDecisionDraftV0> refusal =
            admit(pass_id, lane, discharge_evidence)) {
      result.draft = *refusal;
      // A refused pass hands nothing on: its obligations are read from its
      // input, as they would have been before it.
      if (lane.text_candidate_operation) collect_text_obligations(pass_id, *lane.kind);
      if (observed) count_observation(false);
    } else if (screens_out(lane)) {
      // What the pass gives on the IR it would find nothing to edit in: no
      // change, no span, the IR as it was; none of it needs the IR.
      result.draft = structural::unedited_structural_draft(*lane.structural_row, pass_id,
                                                           sheet_.text().size());
      if (observed) tier = verify(*lane.kind, pass_id, result);
    } else {
      const bool keeps_input = observed || lane.lane == TransformPassLane::Structural;
      // The pass may change the IR in place: the checkpoint puts it back
      // whenever its edit is not kept, and is let go of once the pass is
      // committed.
      if (keeps_input) {
        current_ir();  // lowered first, so that the input gives its stable nodes too
        sheet_.checkpoint();
      } else if (lane.lane == TransformPassLane::TextLocal) {
        // A text-local pass reads the text, and its windows come from the
        // tokens it lexes anyway: the IR (ten bytes and more per input byte)
        // would only sit beside the pass's tokens and output.
        sheet_.release_lowering();
        // The input's nodes are collected before a text-local pass changes
        // it, while the sheet holds the input alone: at the commit that
        // first stamps spans with them, their parse would stand beside the
        // tokens of the pass's output.
        if (text_is_source_) input_node_ranges();
      }
      result = dispatch_lane(lane, pass_id);
      if (observed) tier = verify(*lane.kind, pass_id, result);
    }
    // A structural pass that kept its edit changed the IR in place and holds
    // its input beside it; any other pass has left the current text as its
    // input until the commit. Only an applied or rejected decision records
    // the input's signature, so only those hash it.
    const std::string_view input_text = result.ir_kept ? sheet_.checkpoint_text() : sheet_.text();
    summary_.decisions.push_back(decide(result.draft, lane.kind, input_text, std::move(tier),
                                        std::move(discharge_evidence)));
    carry_over_transform_pass_result(summary_, result);
    commit(result, splices);
    // The passes between here and the next that keeps its input would hold
    // a second IR or text of the sheet for nothing.
    sheet_.release_checkpoint();
    summary_.outcomes.push_back(result.draft.outcome());
  }

  // Whether a structural pass is answered without the IR, which is not
  // lowered yet: its screen is sure, from the text, that the pass would find
  // nothing to edit. An IR lowered already is read instead, which costs no
  // parse, and eager mode, whose IR always is, runs every pass on it.
  bool screens_out(const Lane& lane) const {
    return lane.structural_screen && !sheet_.is_lowered() &&
           lane.structural_screen(sheet_.text(), dialect_);
  }

  // The checks before dispatch: the pass's proof obligations (kept in the
  // run whatever follows), then the first refusal among the strict policy,
  // closed-world admission, the flatten discharge, the closed-world
  // precondition and a missing lane. None when the pass may run.
  std::optional<TransformDecisionDraftV0>
  admit(std::string_view pass_id, const Lane& lane,
        std::vector<model::TransformDischargeEvidenceV0>& discharge_evidence) {
    const std::size_t input_length = sheet_.text().size();
    const auto refuse = [&](std::string_view detail, model::TransformBlockedReasonV0 reason) {
      return dispatch::blocked_draft(pass_id, detail, input_length, std::move(reason));
    };
    if (!lane.kind) {
      return refuse(admission::NO_LANE, {model::TransformBlockedReasonV0::PassImplementation{}});
    }
    const Kind kind = *lane.kind;
    // A structural pass lowers the text here only when a collector bound
    // for it reads the IR: one that is refused then lowers nothing at all. A
    // pass that hands its candidates on has its obligations made of them
    // when it runs (`run_text_local`), or read when it is refused.
    std::vector<model::TransformCascadeProofObligationV0> obligations;
    if (lane.lane != TransformPassLane::Structural) {
      if (!lane.text_candidate_operation) {
        obligations = cascade_proof::collect_cascade_proof_obligations_for_pass_input(
            pass_id, kind, sheet_.text(), dialect_, context_, bundle_, collectors_);
      }
    } else {
      obligations = cascade_proof::collect_cascade_proof_obligations_for_ir_pass_input(
          pass_id, kind, [this]() -> const TransformIrV0& { return current_ir(); }, context_,
          bundle_, collectors_);
    }
    std::optional<model::TransformBlockedReasonV0::DischargeMissing> discharge;
    if (admission::is_flatten_pass(kind)) {
      discharge_evidence = admission::discharge_evidence_of(obligations);
      discharge = admission::discharge_finding(obligations);
    }
    std::ranges::move(obligations, std::back_inserter(obligations_));

    const structural::TransformStructuralDispatchRowV0* row =
        structural::structural_dispatch_row(kind);
    const bool destructive = row && row->guarantee.floor <= 3;
    std::optional<model::TransformBlockedPrecisionBelowFloor> precondition;
    if (admission::is_tree_shaking_pass(kind) && !bundle_ && destructive) {
      precondition = admission::closed_world_precondition_finding(
          static_cast<FactPrecision>(row->guarantee.floor), context_, requested_precision_);
    }
    std::vector<model::TransformStrictPolicyReasonV0> strict_reasons;
    if (is_strict(kind)) strict_reasons = admission::strict_refusal_reasons(kind, context_);
    std::optional<admission::ClosedWorldAdmissionFindingV0> closed_world;
    if (bundle_ && lane.lane == TransformPassLane::Structural && destructive) {
      closed_world = admission::closed_world_admission_finding(*bundle_);
      if (closed_world->source_set_open) {
        summary_.closed_world_admission.evidence_scope = std::string(admission::SOURCE_SET_OPEN);
      }
      if (closed_world->missing.empty()) closed_world.reset();
    }

    if (!strict_reasons.empty()) {
      summary_.strict_policy.record_refusal(pass_id, strict_reasons);
      return refuse(admission::STRICT_REFUSAL, {model::TransformBlockedReasonV0::StrictVerification{
                                                   std::move(strict_reasons)}});
    }
    if (closed_world) {
      std::vector<model::TransformStrictPolicyReasonV0> reasons{
          {model::TransformStrictPolicyReasonV0::ClosedWorldEvidenceIncomplete{
              std::move(closed_world->missing)}}};
      summary_.closed_world_admission.record_refusal(pass_id, closed_world->module_instance,
                                                     reasons);
      return refuse(admission::CLOSED_WORLD_REFUSAL,
                    {model::TransformBlockedReasonV0::ClosedWorldAdmission{std::move(reasons)}});
    }
    if (discharge) return refuse(admission::DISCHARGE_REFUSAL, {std::move(*discharge)});
    if (precondition) return refuse(admission::PRECONDITION_REFUSAL, {*precondition});
    if (!lane.dispatchable) {
      return refuse(admission::NO_LANE, {model::TransformBlockedReasonV0::PassImplementation{}});
    }
    return std::nullopt;
  }

  void count_observation(bool preserved) {
    auto& telemetry = summary_.semantic_preservation_telemetry;
    ++telemetry.observed_pass_count;
    ++(preserved ? telemetry.preserved_pass_count : telemetry.blocked_pass_count);
  }

  // The checks after an observed pass ran: the semantic observation of its
  // input and output, and, for a rewrite that kept its spans, the winners of
  // what it touched. A failure puts the input back and replaces the draft
  // by a rejection. Returns the guarantee tier an applied pass carries.
  std::optional<model::TransformSemanticGuaranteeTierV0>
  verify(Kind kind, std::string_view pass_id, TransformPassDispatchResultV0& result) {
    if (std::holds_alternative<TransformDecisionDraftV0::Blocked>(result.draft.shape)) {
      count_observation(false);
      return std::nullopt;
    }
    const model::TransformSemanticGuaranteeTierV0 observed_tier{
        model::TransformSemanticGuaranteeTierV0::L0Observed{}};
    // A pass that did not apply left the IR as it was: nothing to compare.
    if (!std::holds_alternative<TransformDecisionDraftV0::Applied>(result.draft.shape)) {
      count_observation(true);
      return observed_tier;
    }
    const bool tree_shaking = admission::is_tree_shaking_pass(kind);
    const auto projection = semantic_preservation::SemanticObservationProjectionV0::for_pass_input(
        kind, sheet_.checkpoint_ir(), dialect_, bundle_ ? &closed_world_names_ : nullptr, nullptr,
        nullptr, collectors_);
    semantic_preservation::SemanticObservationScopeV0 output_scope{
        .observed_keyframe_names = projection.observed_keyframe_names,
        .dialect = dialect_,
        .use_declaration_facts = !projection.excluded_ranges.empty()};
    if (tree_shaking && bundle_) output_scope.closed_class_names = closed_world_names_.class_names;
    semantic_preservation::SemanticObservationScopeV0 input_scope = output_scope;
    input_scope.excluded_ranges = projection.excluded_ranges;

    std::optional<TransformIrV0> reparsed;
    if (admission::observes_reparsed_output(kind)) {
      reparsed = lower(std::string(sheet_.text()), dialect_, PRESERVATION_OUTPUT_LABEL);
    }
    const TransformIrV0& output = reparsed ? *reparsed : current_ir();
    const auto input_candidates = semantic_preservation::semantic_declaration_candidates(
        sheet_.checkpoint_ir(), input_scope, collectors_);
    const auto output_candidates =
        semantic_preservation::semantic_declaration_candidates(output, output_scope, collectors_);
    const bool preserved =
        semantic_preservation::compare_semantic_observations(
            zavel_transform_cst::transform_pass_id(kind),
            semantic_preservation::semantic_observation_from_candidates(input_candidates),
            semantic_preservation::semantic_observation_from_candidates(output_candidates))
            .preserved;
    count_observation(preserved);
    if (!preserved) {
      roll_back(result, pass_id, admission::SEMANTIC_REJECTION,
                {model::TransformRejectionReasonV0::SemanticPreservation{}});
      return std::nullopt;
    }
    if (!result.mutation_spans || result.mutation_spans->empty()) return observed_tier;
    winner_equality::TransformWinnerEqualityEvaluationV0 evaluation =
        winner_equality::evaluate_transform_winner_equality_of_sides(
            kind, {.ir = &sheet_.checkpoint_ir(), .candidates = input_candidates},
            {.ir = &output, .candidates = output_candidates}, *result.mutation_spans, dialect_,
            context_.cascade_environment ? &*context_.cascade_environment : nullptr);
    summary_.winner_equality_obligations.insert(summary_.winner_equality_obligations.end(),
                                                evaluation.obligations.begin(),
                                                evaluation.obligations.end());
    if (is_strict(kind)) {
      const std::vector<model::TransformWinnerEqualityAxisV0> required =
          winner_equality::strict_required_winner_axes(kind);
      std::vector<model::TransformStrictPolicyReasonV0> reasons =
          admission::strict_rollback_reasons(evaluation, required);
      if (!reasons.empty()) {
        summary_.strict_policy.record_rollback(pass_id, reasons);
        roll_back(result, pass_id, admission::STRICT_ROLLBACK,
                  {model::TransformRejectionReasonV0::StrictVerification{std::move(reasons)}});
        return std::nullopt;
      }
    }
    return std::move(evaluation.tier);
  }

  // Puts the pass input back and drops what the pass produced.
  void roll_back(TransformPassDispatchResultV0& result, std::string_view pass_id,
                 std::string_view detail, model::TransformRejectionReasonV0 reason) {
    sheet_.roll_back();
    result = {};
    result.draft =
        dispatch::rejected_draft(pass_id, detail, sheet_.text().size(), std::move(reason));
  }

  TransformPassDispatchResultV0 dispatch_lane(const Lane& lane, std::string_view pass_id) {
    switch (lane.lane) {
    case TransformPassLane::TextLocal:
      return run_text_local(lane, pass_id);
    case TransformPassLane::Structural:
      return run_structural(lane, pass_id);
    case TransformPassLane::ModuleEvaluation:
      return module_evaluation::run_module_evaluation_lane(*lane.kind, pass_id, sheet_.text(),
                                                           context_, dialect_);
    case TransformPassLane::Print: {
      TransformPassDispatchResultV0 result;
      result.draft = dispatch::unchanged_draft(
          pass_id, "observed final emission boundary", sheet_.text().size(),
          {model::TransformNoChangeReasonV0::EmissionBoundary{}});
      return result;
    }
    }
    return {};
  }

  // The obligations of a pass over the current text, read by the collectors.
  void collect_text_obligations(std::string_view pass_id, Kind kind) {
    std::ranges::move(cascade_proof::collect_cascade_proof_obligations_for_pass_input(
                          pass_id, kind, sheet_.text(), dialect_, context_, bundle_, collectors_),
                      std::back_inserter(obligations_));
  }

  // A pass that hands its candidates on makes its obligations of them when
  // its reading of its windows is the collectors' reading of the whole
  // text, which is so when the windows are the whole text, or the root
  // rules the walk over the text's tokens found: each is a run of whole
  // statements whose groups close inside it, so every block the reader
  // finds in the text is one it finds in a window, and between them stand
  // no declarations (only white space, comments, variables and the heads of
  // the control rules around them). An IR's roots are not so bound: the
  // declarations of an SCSS control rule or of a Less mixin lie outside them.
  TransformPassDispatchResultV0 run_text_local(const Lane& lane, std::string_view pass_id) {
    const PassWindows windows = windows_of(*lane.text_row);
    const std::string_view text = sheet_.text();
    const bool hands_on = lane.text_candidate_operation && windows.read_as_whole_text;
    if (lane.text_candidate_operation && !hands_on) collect_text_obligations(pass_id, *lane.kind);
    text_local::TransformTextLocalRunOutputV0 run =
        hands_on ? text_local::run_text_local_pass_with_candidates(
                       *lane.text_row, lane.text_candidate_operation, windows.windows, text,
                       context_, dialect_)
                 : text_local::run_text_local_pass(*lane.text_row, lane.text_operations,
                                                   windows.windows, text, context_, dialect_);
    if (run.proof_candidates) {
      std::ranges::move(
          cascade_proof::cascade_proof_obligations_of_candidates(pass_id, *run.proof_candidates),
          std::back_inserter(obligations_));
    }
    TransformPassDispatchResultV0 result;
    result.draft = dispatch::counted_draft(pass_id, lane.text_row->message, run.input_byte_len,
                                           run.output.size(), run.mutation_count);
    if (!run.mutation_spans.empty()) result.mutation_spans = std::move(run.mutation_spans);
    result.text = std::move(run.output);
    return result;
  }

  struct PassWindows {
    std::vector<text_local::TransformTextLocalWindowV0> windows;
    // The whole text, or cut at the roots the walk over the text's tokens
    // found: what a reader finds in the windows is what it finds in the text.
    bool read_as_whole_text = false;
  };

  // The windows of a text-local pass: those of the current IR when it is
  // lowered; else, for a pass that reads them, the root rules found in the
  // tokens of the text (which the pass then reads from the lex cache), or
  // the lowered IR's where the tokens cannot tell.
  PassWindows windows_of(const text_local::TransformTextLocalDispatchRowV0& row) {
    const std::string_view text = sheet_.text();
    if (row.window_class < 2) return {{{0, text.size()}}, true};
    if (sheet_.is_lowered()) return {text_local::text_local_windows(sheet_.ir(), row.window_class)};
    // A whole-source runner leaves its windows unread.
    if (!reads_windows(row)) return {};
    const lex_cache::SharedLexTokens tokens = lex_cache::active_lex_tokens(text, dialect_);
    if (std::optional<std::vector<text_local::TransformTextLocalWindowV0>> roots =
            root_windows::root_rule_spans_from_tokens(*tokens, dialect_, root_spans_)) {
      return {text_local::text_local_windows_of_roots(std::move(*roots), text.size()), true};
    }
    return {text_local::text_local_windows(current_ir(), row.window_class)};
  }

  // Runs on the IR in place; the sheet's checkpoint holds the IR as the
  // pass found it.
  TransformPassDispatchResultV0 run_structural(const Lane& lane, std::string_view pass_id) {
    helpers::ir_transaction::take_structural_ir_transaction_mutation_span_batches();
    const auto ir_work_before =
        zavel_transform_cst::transform_ir::transform_ir_metadata_telemetry_snapshot();
    const structural::TransformStructuralRunInputV0 input{
        .pass_id = pass_id,
        .input_byte_len = sheet_.text().size(),
        .closed_world = bundle_,
        .guarantee = lane.structural_row->guarantee,
        .ir = &current_ir(),
        .context = &context_,
        .precision = structural::classify_transform_reachability_precision(
            context_, bundle_ != nullptr, requested_precision_),
        .dialect = dialect_};
    TransformPassDispatchResultV0 result =
        structural::run_structural_pass(*lane.structural_row, lane.structural_entry,
                                        operations_.structural.composes_resolutions, input);
    const auto batches =
        helpers::ir_transaction::take_structural_ir_transaction_mutation_span_batches();
    // Every edit of an IR commits a transaction or records a direct edit,
    // and each is counted: a pass that counted nothing left the IR as it
    // was, which then needs no putting back and stays a lowering.
    const bool edited =
        zavel_transform_cst::transform_ir::transform_ir_metadata_telemetry_snapshot() !=
        ir_work_before;
    if (!result.ir_kept) {
      if (edited) sheet_.roll_back();
      TransformPassDispatchResultV0 dropped;
      dropped.draft = std::move(result.draft);
      return dropped;
    }
    sheet_.keep_ir(edited);
    const std::string_view input_text = sheet_.checkpoint_text();
    if (!batches.empty()) {
      result.mutation_spans =
          compose_structural_mutation_spans(batches, input_text.size(), sheet_.text().size());
    }
    // Without composed spans the text diff says what changed, so that an
    // edit that changed nothing leaves no span and the map keeps its pieces.
    if (!result.mutation_spans) {
      result.mutation_spans =
          provenance::derive_transform_mutation_spans(input_text, sheet_.text());
    }
    return result;
  }

  TransformDecision
  decide(const TransformDecisionDraftV0& draft, std::optional<Kind> kind,
         std::string_view input_text, std::optional<model::TransformSemanticGuaranteeTierV0> tier,
         std::vector<model::TransformDischargeEvidenceV0> discharge_evidence) const {
    using Draft = TransformDecisionDraftV0;
    return std::visit(
        [&](const auto& d) -> TransformDecision {
          using D = std::decay_t<decltype(d)>;
          if constexpr (std::is_same_v<D, Draft::Applied>) {
            TransformDecision::Applied applied{
                .outcome = d.outcome,
                .rollback_receipt = {.pass_id = d.outcome.pass_id,
                                     .attempted_mutation_count = d.outcome.mutation_count,
                                     .input_content_signature =
                                         provenance::transform_content_signature(input_text),
                                     .restorable = model::RollbackScopeV0::CommittedIrrecoverable},
                .discharge_evidence = std::move(discharge_evidence)};
            if (kind && admission::is_observed_pass(*kind)) {
              applied.semantic_guarantee_tier =
                  tier ? std::move(tier)
                       : model::TransformSemanticGuaranteeTierV0{
                             model::TransformSemanticGuaranteeTierV0::L0Observed{}};
            }
            return {std::move(applied)};
          } else if constexpr (std::is_same_v<D, Draft::NoChange> ||
                               std::is_same_v<D, Draft::Blocked>) {
            return {d};
          } else {
            // The pass left its input in place (a refused commit changes
            // nothing, and a pass that did not keep its edit was restored),
            // so the one signature serves both sides.
            std::string input_signature = provenance::transform_content_signature(input_text);
            std::string output_signature =
                input_text == sheet_.text()
                    ? input_signature
                    : provenance::transform_content_signature(sheet_.text());
            return {TransformDecision::Rejected{
                d.reason,
                d.outcome,
                {.pass_id = d.outcome.pass_id,
                 .input_content_signature = std::move(input_signature),
                 .output_preserved_content_signature = std::move(output_signature),
                 .restorable = model::RollbackScopeV0::RejectPreservedInput}}};
          }
        },
        draft.shape);
  }

  void commit(TransformPassDispatchResultV0& result, bool splices) {
    std::vector<Span> spans;
    // The pass input: kept beside the IR by a structural pass, else the
    // text about to be replaced.
    std::string_view old_text;
    std::optional<std::string> replaced_text;
    if (result.ir_kept) {
      spans = std::move(*result.mutation_spans);
      old_text = sheet_.checkpoint_text();
    } else if (result.text) {
      spans = result.mutation_spans
                  ? std::move(*result.mutation_spans)
                  : provenance::derive_transform_mutation_spans(sheet_.text(), *result.text);
      replaced_text = sheet_.replace_text(std::move(*result.text));
      old_text = replaced_text ? std::string_view(*replaced_text) : source_;
    } else {
      span_lists_.emplace_back();
      return;
    }
    if (!spans.empty() && !map_.segments.empty()) {
      coordinate_map::stamp_mutation_span_node_keys(spans, map_.segments, input_node_ranges());
    }
    text_is_source_ = text_is_source_ && sheet_.text() == source_;
    if (old_text != sheet_.text()) {
      if (splices) {
        if (!spans.empty()) {
          lex_cache::splice_active_lex_cache(dialect_, old_text, sheet_.text(), spans);
        }
        // The roots follow each splice (the pass's own, or the one above),
        // so that a pass that reads windows after passes that read none
        // finds them carried rather than walking its text.
        if (const lex_cache::SharedLexTokens tokens =
                lex_cache::cached_lex_tokens(sheet_.text(), dialect_)) {
          root_windows::carry_root_spans(*tokens, dialect_, root_spans_);
        }
      }
      lex_cache::release_superseded_lex_text(dialect_, old_text);
    }
    map_.apply_mutation_spans(spans);
    span_lists_.push_back(std::move(spans));
  }

  TransformExecutionSummaryV0 finish() && {
    summary_.requested_pass_ids = summary_.pass_plan.requested_pass_ids;
    summary_.ordered_pass_ids = summary_.pass_plan.ordered_pass_ids;
    model::derive_summary_from_outcomes(summary_, span_lists_);
    summary_.output_byte_len = sheet_.text().size();
    summary_.output_css = std::move(sheet_).take_text();
    const auto ir_telemetry =
        zavel_transform_cst::transform_ir::transform_ir_metadata_telemetry_snapshot();
    summary_.structural_ir_transaction_telemetry = {
        .transaction_commit_count =
            helpers::ir_transaction::structural_ir_transaction_telemetry().transaction_commit_count,
        .ir_metadata_refresh_count = ir_telemetry.metadata_refreshes,
        .ir_transaction_commit_count = ir_telemetry.transaction_commits,
        .ir_materialization_count = ir_telemetry.materializations,
        .ir_mutation_count = ir_telemetry.mutations};
    summary_.semantic_preservation_telemetry.observed_surface =
        semantic_preservation::semantic_observation_surface_descriptor();
    summary_.discharge_ledger_telemetry = discharge_ledger_telemetry(obligations_);
    summary_.cascade_proof_obligations =
        cascade_proof::summarize_cascade_proof_obligations(std::move(obligations_));
    return std::move(summary_);
  }

  static model::TransformDischargeLedgerTelemetryV0 discharge_ledger_telemetry(
      std::span<const model::TransformCascadeProofObligationV0> obligations) {
    model::TransformDischargeLedgerTelemetryV0 telemetry;
    for (const auto& obligation : obligations) {
      if (!obligation.discharge_ledger_lookup) continue;
      ++telemetry.lookup_count;
      if (obligation.discharge_ledger_lookup->status ==
          zavel_cascade_proof::discharge_ledger::DischargeLedgerLookupStatusV0::Matched) {
        ++telemetry.matched_lookup_count;
      }
      if (obligation.discharge_ledger_lookup->discharges()) ++telemetry.accepted_stamp_count;
    }
    telemetry.blocked_lookup_count = telemetry.lookup_count - telemetry.accepted_stamp_count;
    return telemetry;
  }

  const TransformPassOperationsV0& operations_;
  const pass_collectors::TransformPassCollectorsV0& collectors_;
  StyleDialect dialect_;
  const TransformExecutionContextV0& context_;
  const ClosedWorldBundleV0* bundle_;
  std::optional<FactPrecision> requested_precision_;
  // The bundle's reachable names, as the observation projection reads them.
  semantic_preservation::SemanticClosedWorldNamesV0 closed_world_names_{};
  std::string_view source_;
  // The ranges and keys of the input's names, never changed once built:
  // spans are stamped with their keys.
  std::optional<coordinate_map::InitialNodeRanges> input_node_ranges_{};
  // The roots last found for a text-local pass's windows, carried to the
  // next text through the splice between them.
  root_windows::RootSpanMemo root_spans_{};
  TransformSpanCoordinateMapV0 map_;
  CurrentSheet sheet_;
  // No pass has committed a text yet: the current text is the input.
  bool text_is_source_ = true;
  std::vector<std::string> strict_pass_ids_{};
  std::vector<model::TransformCascadeProofObligationV0> obligations_{};
  std::vector<std::vector<Span>> span_lists_{};
  TransformExecutionSummaryV0 summary_{};
};

// The counters an execution reports are its own: the thread's are reset
// before anything is lowered.
TransformExecutionSummaryV0
execute_with_active_lex_cache(const TransformPassOperationsV0& operations, std::string_view source,
                              std::span<const TransformPassKind> requested,
                              const TransformExecutionContextV0& context,
                              const TransformExecutionOptionsV0& options) {
  helpers::ir_transaction::reset_structural_ir_transaction_telemetry();
  zavel_transform_cst::transform_ir::reset_transform_ir_metadata_telemetry();
  return Execution(operations, source, options.dialect, context, options.bundle,
                   options.requested_precision)
      .run(requested, options.policy);
}

}  // namespace

TransformPassOperationsV0 default_transform_pass_operations() {
  return {.text_local = text_local::default_text_local_operation_bindings(),
          .structural = structural::default_structural_operations()};
}

TransformExecutionSummaryV0 execute_transform_passes(std::string_view source,
                                                     std::span<const TransformPassKind> requested,
                                                     const TransformExecutionOptionsV0& options) {
  // The landed operations are bound only when the caller binds none.
  const TransformPassOperationsV0 landed =
      options.operations ? TransformPassOperationsV0{} : default_transform_pass_operations();
  const TransformPassOperationsV0& operations = options.operations ? *options.operations : landed;
  const TransformExecutionContextV0 empty_context{};
  const TransformExecutionContextV0& context = options.context ? *options.context : empty_context;
  return lex_cache::with_transform_lex_cache([&] {
    return execute_with_active_lex_cache(operations, source, requested, context, options);
  });
}

TransformExecutionSummaryV0 execute_transform_passes_with_operations(
    const TransformPassOperationsV0& operations, std::string_view source, StyleDialect dialect,
    std::span<const TransformPassKind> requested, const TransformExecutionContextV0& context,
    const ClosedWorldBundleV0* bundle, std::optional<FactPrecision> requested_precision,
    const TransformStrictVerificationPolicy* policy) {
  return execute_transform_passes(source, requested,
                                  {.dialect = dialect,
                                   .context = &context,
                                   .bundle = bundle,
                                   .requested_precision = requested_precision,
                                   .policy = policy,
                                   .operations = &operations});
}

TransformExecutionSummaryV0
execute_transform_passes_on_source_with_dialect_context_closed_world_bundle_precision_and_policy(
    std::string_view source, StyleDialect dialect, std::span<const TransformPassKind> requested,
    const TransformExecutionContextV0& context, const ClosedWorldBundleV0* bundle,
    std::optional<FactPrecision> requested_precision,
    const TransformStrictVerificationPolicy* policy) {
  return execute_transform_passes(source, requested,
                                  {.dialect = dialect,
                                   .context = &context,
                                   .bundle = bundle,
                                   .requested_precision = requested_precision,
                                   .policy = policy});
}

TransformExecutionSummaryV0 execute_transform_passes_on_source_with_dialect_context_and_policy(
    std::string_view source, StyleDialect dialect, std::span<const TransformPassKind> requested,
    const TransformExecutionContextV0& context, const TransformStrictVerificationPolicy* policy) {
  return execute_transform_passes(source, requested,
                                  {.dialect = dialect, .context = &context, .policy = policy});
}

TransformExecutionSummaryV0 execute_transform_passes_on_source_with_dialect_and_context(
    std::string_view source, StyleDialect dialect, std::span<const TransformPassKind> requested,
    const TransformExecutionContextV0& context) {
  return execute_transform_passes(source, requested, {.dialect = dialect, .context = &context});
}

TransformExecutionSummaryV0
execute_transform_passes_on_source_with_dialect(std::string_view source, StyleDialect dialect,
                                                std::span<const TransformPassKind> requested) {
  return execute_transform_passes(source, requested, {.dialect = dialect});
}

bool transform_splice_look_ahead(std::span<const std::string> ordered_pass_ids, std::size_t at) {
  const text_local::TransformTextLocalDispatchRowV0* row =
      next_text_local_row(ordered_pass_ids, at);
  return row && row->rewrite_mode == text_local::TextLocalRewriteMode::WholeSource;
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
