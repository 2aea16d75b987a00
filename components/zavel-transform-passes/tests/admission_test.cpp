// The executor's checks around a pass: refusals before dispatch, the
// semantic and winner checks after it, and the decisions they leave.
#include "zavel-transform-passes/src/runtime/admission.hpp"

#include "zavel-transform-passes/src/runtime/executor.hpp"
#include "zavel-transform-passes/src/runtime/planner.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"
#include "zavel-transform-passes/tests/fake_pass_operations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::admission {
namespace admission_test {
namespace {

using executor::TransformPassOperationsV0;
using executor::TransformStrictVerificationPolicy;
using model::TransformBlockedReasonV0;
using model::TransformDecision;
using model::TransformExecutionSummaryV0;
using model::TransformSemanticGuaranteeTierV0;
using zavel_parser::closed_world::contract::ClosedWorldLinkedModuleV0;
using zavel_parser::closed_world::contract::ClosedWorldModuleMetadataV0;
using zavel_parser::closed_world::contract::ClosedWorldModuleReachabilityEvidenceV0;
using zavel_parser::closed_world::contract::ModuleIdV0;
using Kind = TransformPassKind;
using fakes::kinds_of;
using fakes::rename_last_a;
using Reason = TransformStrictPolicyReasonV0;

// Gives the same key for the same module name on each call, so the entry list, the dependency
// edges and the metadata that bundle_of builds separately all refer to one instance.
ModuleInstanceKeyV0 instance(std::string_view module) {
  return ModuleInstanceKeyV0::unconfigured(ModuleIdV0{std::string(module)});
}

// A bundle reaching `modules` from the first, each with exact evidence and
// a hash unless named in `unhashed`; `open` declares the last one open-world.
ClosedWorldBundleV0 bundle_of(const std::vector<std::string_view>& modules,
                              const std::vector<std::string_view>& unhashed = {},
                              bool open = false) {
  // Two parallel lists, one entry per module in each: the links say who depends on whom, the
  // metadata holds the evidence that admission looks at. `modules` must not be empty, since its
  // first name becomes the single entry point through `front()`.
  std::vector<ClosedWorldLinkedModuleV0> linked;
  std::vector<ClosedWorldModuleMetadataV0> metadata;
  for (std::size_t at = 0; at < modules.size(); ++at) {
    ClosedWorldLinkedModuleV0 module{.instance = instance(modules[at])};
    // Chains the modules in list order: {"a.css", "b.css"} makes a.css depend on b.css, so the one
    // entry reaches both. The last module gets no dependency.
    if (at + 1 < modules.size()) module.dependencies.push_back(instance(modules[at + 1]));
    linked.push_back(std::move(module));
    const bool hashed = std::ranges::find(unhashed, modules[at]) == unhashed.end();
    metadata.push_back({.instance = instance(modules[at]),
                        .interface_hash = hashed ? std::optional<std::string>("h") : std::nullopt,
                        .reachability_evidence = ClosedWorldModuleReachabilityEvidenceV0::Exact,
                        .open_world = open && at + 1 == modules.size()});
  }
  auto bundle = ClosedWorldBundleV0::try_from_linked_modules_with_metadata(
      {instance(modules.front())}, std::move(linked), std::move(metadata));
  // A non-fatal check, because the fatal gtest assertions cannot be used in a function that
  // returns a value. If linking fails, the test is marked failed and goes on with a default
  // bundle, which holds no instance.
  EXPECT_TRUE(bundle);
  return bundle.value_or(ClosedWorldBundleV0{});
}

// Swaps the texts of the first and the last root rule.
fakes::EntryResult swap_outer_roots_entry(fakes::TransformIrV0& ir,
                                          const structural::StructuralEntryInputV0&) {
  using helpers::ir_transaction::TransformIrSourceReplacementV0;
  // With fewer than two roots, first and last are not two different rules, so the default answer
  // is given back and the IR stays as it is.
  if (ir.roots.size() < 2) return structural::StructuralEntryAnswerV0{};
  const auto& first = ir.nodes[ir.roots.front()];
  const auto& last = ir.nodes[ir.roots.back()];
  const auto text = [&](const auto& node) {
    return ir.source.substr(node.start, node.end - node.start);
  };
  // Both edits carry offsets into the same source and go in as one transaction. Done one after the
  // other, the first could shift the second: in the strict rollback test the first rule has 28
  // bytes and the last 29, so the last rule would have moved by one byte.
  const std::vector<TransformIrSourceReplacementV0> edits{
      {.text = text(last), .start = first.start, .end = first.end, .target_kind = 0},
      {.text = text(first), .start = last.start, .end = last.end, .target_kind = 0}};
  // The number of replacements made becomes the mutation count of the answer; an error of the
  // transaction is passed on as the entry's own error.
  const auto done = helpers::ir_transaction::replace_ir_nodes_with_inserted_ir_roots_in_ir(
      ir, "fake", edits, zavel_syntax::StyleDialect::Css);
  if (!done) return tl::unexpected(done.error());
  return structural::StructuralEntryAnswerV0{.mutation_count = *done};
}

// Counts the calls of a structural fake that changes nothing.
int runner_calls = 0;
// Shows whether the executor dispatched the pass at all: a refusal before dispatch leaves the
// counter as it was. The counter is shared by the whole file, so a test must set it to zero before
// its first run.
fakes::EntryResult counting_entry(fakes::TransformIrV0& ir,
                                  const structural::StructuralEntryInputV0& input) {
  ++runner_calls;
  return fakes::no_op_entry(ir, input);
}

// The inputs of one execution, with defaults so that a test names just what it varies. Designated
// initializers must follow the order of declaration, so moving a field here breaks the calls that
// name it. `source` and `bundle` do not own what they refer to, which must outlive the run.
struct Run {
  std::string_view source = ".a { color: red }";
  std::vector<std::string_view> passes{};
  model::TransformExecutionContextV0 context{};
  const ClosedWorldBundleV0* bundle = nullptr;
  std::optional<FactPrecision> precision{};
  std::optional<TransformStrictVerificationPolicy> policy{};
  std::vector<text_local::TextLocalOperationBindingV0> text_local{};
  std::vector<structural::StructuralEntryBindingV0> structural{};
};

// Hands the fakes and settings to the executor in place of real pass operations. A missing policy
// becomes a null pointer; a present one is passed by the address of the value inside `r`, which
// lives until the call returns.
TransformExecutionSummaryV0 run(const Run& r) {
  const TransformPassOperationsV0 operations{.text_local = r.text_local,
                                             .structural = {.entries = r.structural}};
  return executor::execute_transform_passes_with_operations(
      operations, r.source, zavel_syntax::StyleDialect::Css, kinds_of(r.passes), r.context,
      r.bundle, r.precision, r.policy ? &*r.policy : nullptr);
}

// Returns a reference into `summary`, so callers keep the summary in a named variable; a temporary
// would leave it dangling. When the decision has another shape, the failure is recorded and the
// static empty value is returned, so the caller's later checks still read a valid object. An index
// past the end throws from `at`.
const TransformDecision::Blocked& blocked_at(const TransformExecutionSummaryV0& summary,
                                             std::size_t at) {
  static const TransformDecision::Blocked none{};
  const auto* blocked = std::get_if<TransformDecision::Blocked>(&summary.decisions.at(at).shape);
  EXPECT_TRUE(blocked) << "decision " << at << " is not blocked";
  return blocked ? *blocked : none;
}

// Without a bundle the precision comes from the context or from the request, and tree shaking
// requires Conservative. An empty context gives Unknown and a list of keyframe names Heuristic; an
// explicit request for Unknown prevails over that same list. All three are too low.
TEST(Admission, TreeShakingWithoutABundleIsBelowTheFloor) {
  const struct {
    std::string_view name;
    model::TransformExecutionContextV0 context;
    std::optional<FactPrecision> requested;
    FactPrecision observed;
  } cases[] = {
      {"empty context", {}, std::nullopt, FactPrecision::Unknown},
      {"keyframe names",
       {.reachable_keyframe_names = {"spin"}},
       std::nullopt,
       FactPrecision::Heuristic},
      {"requested unknown",
       {.reachable_keyframe_names = {"spin"}},
       FactPrecision::Unknown,
       FactPrecision::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto summary =
        run({.passes = {"tree-shake-class"}, .context = c.context, .precision = c.requested});
    const auto& blocked = blocked_at(summary, 0);
    EXPECT_EQ(blocked.reason,
              (TransformBlockedReasonV0{model::TransformBlockedPrecisionBelowFloor{
                  .required = FactPrecision::Conservative, .observed = c.observed}}));
    EXPECT_EQ(blocked.outcome.detail, PRECONDITION_REFUSAL);
    // A refused pass is reported as planned only, the same status that a rolled back pass gets
    // further down.
    EXPECT_EQ(blocked.outcome.status, model::TransformPassRuntimeStatus::PlannedOnly);
  }
}

// Covers two ways for the discharge evidence to be missing: an obligation whose ledger lookup does
// not discharge it, and no obligation at all.
TEST(Admission, FlatteningNeedsAFreshLedgerDischarge) {
  runner_calls = 0;
  const auto layer = run({.source = "@layer a { .b { c: d } }",
                          .passes = {"layer-flatten"},
                          .structural = {{Kind::LayerFlatten, counting_entry}}});
  // The runner is bound to the pass, so a count of zero means that the refusal came before
  // dispatch and not from a lack of an operation.
  EXPECT_EQ(runner_calls, 0);
  const auto& obligations = layer.cascade_proof_obligations.obligations;
  ASSERT_EQ(obligations.size(), 1u);
  ASSERT_TRUE(obligations[0].discharge_ledger_lookup);
  const auto& blocked = blocked_at(layer, 0);
  // The reason repeats the status and verdict of the obligation's own lookup, so the expected
  // value is read from the summary and not written out here.
  EXPECT_EQ(blocked.reason, (TransformBlockedReasonV0{TransformBlockedReasonV0::DischargeMissing{
                                obligations[0].discharge_ledger_lookup->status,
                                obligations[0].discharge_ledger_lookup->verdict}}));
  EXPECT_EQ(blocked.outcome.detail, "fresh discharge ledger evidence required for flatten rewrite");
  EXPECT_EQ(layer.output_css, "@layer a { .b { c: d } }");

  // The default source has no @scope rule, so no obligation arises. The pass is refused all the
  // same, with a reason that has neither status nor verdict: an empty list of obligations does not
  // count as a discharge.
  const auto scope =
      run({.passes = {"scope-flatten"}, .structural = {{Kind::ScopeFlatten, counting_entry}}});
  EXPECT_TRUE(scope.cascade_proof_obligations.obligations.empty());
  EXPECT_EQ(blocked_at(scope, 0).reason,
            (TransformBlockedReasonV0{TransformBlockedReasonV0::DischargeMissing{}}));
  // The counter was not reset between the two runs, so this covers both.
  EXPECT_EQ(runner_calls, 0);
}

TEST(Admission, AStrictPassNeedsTheCascadeEnvironment) {
  // The bundle is present but has no instances, and the context has no cascade environment.
  const ClosedWorldBundleV0 empty_bundle{};
  const auto summary =
      run({.passes = {"rule-merging"},
           .bundle = &empty_bundle,
           .policy = TransformStrictVerificationPolicy{.profile_id = "p", .strict = true}});
  const auto& blocked = blocked_at(summary, 0);
  const auto* strict =
      std::get_if<TransformBlockedReasonV0::StrictVerification>(&blocked.reason.shape);
  ASSERT_TRUE(strict);
  ASSERT_FALSE(strict->reasons.empty());
  // Looks at the last reason alone, so other strict reasons may come before it in the list.
  EXPECT_EQ(strict->reasons.back(), (Reason{Reason::CascadeEnvironmentUnavailable{}}));
  EXPECT_EQ(blocked.outcome.detail, STRICT_REFUSAL);
  ASSERT_EQ(summary.strict_policy.refusal_reasons.size(), 1u);
  EXPECT_EQ(summary.strict_policy.refusal_reasons[0].pass_id, "rule-merging");
  // The refusal is filed under the strict policy and not under closed-world admission, although
  // the bundle is empty. The same empty bundle does give a closed-world refusal for tree shaking
  // in the next test.
  EXPECT_TRUE(summary.closed_world_admission.refusal_reasons.empty());
}

// Each case lacks one piece of evidence, and the refusal names it. The module instance is reported
// when the bundle holds exactly one: with a.css and b.css it is absent, even though b.css alone
// lacks its hash.
TEST(Admission, ADestructivePassNeedsCompleteClosedWorldEvidence) {
  const struct {
    std::string_view name;
    ClosedWorldBundleV0 bundle;
    std::vector<std::string> missing;
    std::optional<ModuleInstanceKeyV0> module_instance;
  } cases[] = {
      {"two instances, one unhashed",
       bundle_of({"a.css", "b.css"}, {"b.css"}),
       {"interfaceHash"},
       std::nullopt},
      {"one unhashed instance",
       bundle_of({"a.css"}, {"a.css"}),
       {"interfaceHash"},
       instance("a.css")},
      {"no instance", ClosedWorldBundleV0{}, {"moduleInstance"}, std::nullopt},
      {"an open source set",
       bundle_of({"a.css"}, {}, true),
       {"sourcePrecision"},
       instance("a.css")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No strict policy is given, so the closed-world demand on this pass holds in ordinary runs
    // too.
    const auto summary = run({.passes = {"tree-shake-class"}, .bundle = &c.bundle});
    const auto& blocked = blocked_at(summary, 0);
    EXPECT_EQ(blocked.reason,
              (TransformBlockedReasonV0{TransformBlockedReasonV0::ClosedWorldAdmission{
                  {Reason{Reason::ClosedWorldEvidenceIncomplete{c.missing}}}}}));
    EXPECT_EQ(blocked.outcome.detail, CLOSED_WORLD_REFUSAL);
    ASSERT_EQ(summary.closed_world_admission.refusal_reasons.size(), 1u);
    EXPECT_EQ(summary.closed_world_admission.refusal_reasons[0].module_instance, c.module_instance);
  }
  // Complete evidence lets the pass through to its runner.
  const ClosedWorldBundleV0 complete = bundle_of({"a.css", "b.css"});
  EXPECT_EQ(closed_world_admission_finding(complete).missing, std::vector<std::string>{});
}

// The refusal of the first pass does not end the run: comment stripping still executes, and its
// identity fake leaves a NoChange decision. The summary keeps the open scope next to both
// decisions.
TEST(Admission, AnOpenSourceSetStaysInTheSummary) {
  const ClosedWorldBundleV0 open = bundle_of({"a.css"}, {}, true);
  const auto summary = run({.passes = {"tree-shake-class", "comment-strip"},
                            .bundle = &open,
                            .text_local = fakes::text_local_bindings_of(fakes::identity_text)});
  EXPECT_EQ(summary.closed_world_admission.evidence_scope, "sourceSetOpen");
  EXPECT_TRUE(std::holds_alternative<TransformDecision::NoChange>(summary.decisions[1].shape));
}

// Deleting the first root loses the colour of `.a`, which no other rule sets, so the semantic
// check rejects the result after the pass has run.
TEST(Admission, ARemovalThatChangesTheObservationIsRolledBack) {
  const std::string_view source = ".a { color: red } .c { d: e }";
  const auto summary = run({.source = source,
                            .passes = {"rule-merging", "whitespace-strip"},
                            .text_local = {{Kind::WhitespaceStrip, rename_last_a}},
                            .structural = {{Kind::RuleMerging, fakes::delete_first_root_entry}}});
  const auto* rejected = std::get_if<TransformDecision::Rejected>(&summary.decisions[0].shape);
  ASSERT_TRUE(rejected);
  EXPECT_EQ(rejected->reason, (model::TransformRejectionReasonV0{
                                  model::TransformRejectionReasonV0::SemanticPreservation{}}));
  EXPECT_EQ(rejected->outcome.detail, SEMANTIC_REJECTION);
  EXPECT_EQ(rejected->outcome.status, model::TransformPassRuntimeStatus::PlannedOnly);
  // The outcome describes what was kept, not what was tried: the lengths are equal because the
  // shorter text was thrown away. The receipt's equal signatures below say the same of the
  // content.
  EXPECT_EQ(rejected->outcome.input_byte_len, rejected->outcome.output_byte_len);
  EXPECT_EQ(rejected->rollback_receipt.attempted_mutation_count, std::nullopt);
  EXPECT_EQ(rejected->rollback_receipt.output_preserved_content_signature,
            rejected->rollback_receipt.input_content_signature);
  // The next pass ran on the input.
  EXPECT_EQ(summary.output_css, ".b { color: red } .c { d: e }");
  // Two passes ran but one was observed: whitespace stripping does not count here. The rejected
  // pass counts both as observed and as blocked.
  EXPECT_EQ(summary.semantic_preservation_telemetry.observed_pass_count, 1u);
  EXPECT_EQ(summary.semantic_preservation_telemetry.blocked_pass_count, 1u);

  // A refused observed pass counts as observed and blocked too.
  const auto refused = run({.passes = {"tree-shake-class"}});
  EXPECT_EQ(refused.semantic_preservation_telemetry.observed_pass_count, 1u);
  EXPECT_EQ(refused.semantic_preservation_telemetry.blocked_pass_count, 1u);
  EXPECT_EQ(refused.semantic_preservation_telemetry.preserved_pass_count, 0u);
}

// The deleted rule has an identical twin after it, so an element of class `a` still gets red. The
// winning declaration's property and value stay equal, and source order is not part of the
// comparison.
TEST(Admission, AppliedPassesCarryWhatWasObserved) {
  const model::TransformExecutionContextV0 with_environment{
      .cascade_environment = model::TransformCascadeEnvironmentV0{}};
  const auto merged = run({.source = ".a { color: red }\n.a { color: red }",
                           .passes = {"rule-merging", "empty-rule-removal", "comment-strip"},
                           .context = with_environment,
                           .text_local = {{Kind::CommentStrip, fakes::identity_text}},
                           .structural = {{Kind::RuleMerging, fakes::delete_first_root_entry},
                                          {Kind::EmptyRuleRemoval, fakes::no_op_entry}}});
  const auto* applied = std::get_if<TransformDecision::Applied>(&merged.decisions[0].shape);
  ASSERT_TRUE(applied);
  ASSERT_TRUE(applied->semantic_guarantee_tier);
  EXPECT_TRUE(std::holds_alternative<TransformSemanticGuaranteeTierV0::WinnerEqualityObserved>(
      applied->semantic_guarantee_tier->shape));
  EXPECT_FALSE(merged.winner_equality_obligations.empty());
  // Rule merging and empty rule removal make the two; the second counts as preserved although its
  // fake changed nothing.
  EXPECT_EQ(merged.semantic_preservation_telemetry.preserved_pass_count, 2u);
  // Comment stripping is not observed.
  EXPECT_TRUE(std::holds_alternative<TransformDecision::NoChange>(merged.decisions[2].shape));

  const auto emptied =
      run({.source = "a {}\nb { c: d }",
           .passes = {"empty-rule-removal"},
           .structural = {{Kind::EmptyRuleRemoval, fakes::delete_first_root_entry}}});
  const auto* removed = std::get_if<TransformDecision::Applied>(&emptied.decisions[0].shape);
  ASSERT_TRUE(removed);
  // The removed rule styled nothing, so no pair was touched.
  EXPECT_TRUE(removed->semantic_guarantee_tier);
}

// For an element of both classes, the two important colours have equal specificity, so source
// order decides: blue wins before the swap and red after it. Green loses both times because a
// normal declaration yields to an important one.
TEST(Admission, AStrictRunRollsBackAWinnerChange) {
  // Both orders observe the same keys, but an element of both classes took
  // the important colour of the rule that came last, which is now the other.
  const std::string_view source =
      ".a { color: red !important }\n.a.b { color: green }\n.b { color: blue !important }";
  // The cascade environment is set, though empty, because a strict run without one is refused
  // before the pass can run, and this test needs the rewrite to happen first.
  const auto summary =
      run({.source = source,
           .passes = {"rule-merging"},
           .context = {.cascade_environment = model::TransformCascadeEnvironmentV0{}},
           .policy = TransformStrictVerificationPolicy{.profile_id = "p", .strict = true},
           .structural = {{Kind::RuleMerging, swap_outer_roots_entry}}});
  const auto* rejected = std::get_if<TransformDecision::Rejected>(&summary.decisions[0].shape);
  ASSERT_TRUE(rejected);
  const auto* strict =
      std::get_if<model::TransformRejectionReasonV0::StrictVerification>(&rejected->reason.shape);
  ASSERT_TRUE(strict) << rejected->outcome.detail;
  ASSERT_FALSE(strict->reasons.empty());
  // The winners before and after are different declarations, and in that case the change is
  // reported on all the compared axes, not just on those that differ. The axes come in census
  // order, so they are sorted to match the order in the reason.
  std::vector<model::TransformWinnerEqualityAxisV0> every_axis =
      winner_equality::driven_winner_equality_axes();
  std::ranges::sort(every_axis);
  EXPECT_EQ(strict->reasons.front(), (Reason{Reason::WinnerChanged{every_axis}}));
  EXPECT_EQ(rejected->outcome.detail, STRICT_ROLLBACK);
  EXPECT_EQ(summary.output_css, source);
  ASSERT_EQ(summary.strict_policy.rollback_reasons.size(), 1u);
  // The semantic check did pass; it was the winner comparison that caused the rollback. A pass can
  // therefore count as preserved here and still be rejected.
  EXPECT_EQ(summary.semantic_preservation_telemetry.preserved_pass_count, 1u);

  // Without the strict switch the same rewrite stands, with its tier absent.
  const auto lenient =
      run({.source = source,
           .passes = {"rule-merging"},
           .context = {.cascade_environment = model::TransformCascadeEnvironmentV0{}},
           .structural = {{Kind::RuleMerging, swap_outer_roots_entry}}});
  // The changed winner is recorded in the tier but does not undo the rewrite, so the decision is
  // Applied where the strict run had Rejected.
  const auto* applied = std::get_if<TransformDecision::Applied>(&lenient.decisions[0].shape);
  ASSERT_TRUE(applied);
  ASSERT_TRUE(applied->semantic_guarantee_tier);
  EXPECT_TRUE(std::holds_alternative<TransformSemanticGuaranteeTierV0::Absent>(
      applied->semantic_guarantee_tier->shape));
}

// An empty list and a list whose single obligation is accepted give the same default finding,
// since neither has an undischarged obligation whose status and verdict could be reported.
TEST(Admission, FindsTheFirstUndischargedObligation) {
  EXPECT_EQ(discharge_finding({}), TransformBlockedReasonV0::DischargeMissing{});
  TransformCascadeProofObligationV0 accepted{.accepted = true};
  EXPECT_EQ(discharge_finding({&accepted, 1}), TransformBlockedReasonV0::DischargeMissing{});
}

}  // namespace
}  // namespace admission_test
}  // namespace zavel_transform_passes::runtime::admission
