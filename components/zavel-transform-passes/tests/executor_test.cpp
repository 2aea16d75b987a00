/*
 * Runs sheets through the executor and checks the returned summary: output, decisions, outcomes,
 * spans and receipts. Some tests use the default operations; others use `run` with an `Operations`
 * table that puts a fake pass in a real pass's slot, so that a commit or a failure can be staged.
 * Two rules recur: a failed pass leaves its input as it was, and an earlier pass must not make
 * later spans lose their names. Closed-world tests build a bundle, set its reachable names, then
 * run. The look-ahead, carry-over and span composition are also called directly.
 */
#include "zavel-transform-passes/src/runtime/executor.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/runtime/pass_collectors.hpp"
#include "zavel-transform-passes/src/runtime/planner.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"
#include "zavel-transform-passes/tests/fake_pass_operations.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::executor {
namespace executor_test {
namespace {

using model::TransformBlockedReasonV0;
using model::TransformDecision;
using model::TransformEvaluatorProfileV0;
using model::TransformNoChangeReasonV0;
using model::TransformPassRuntimeStatus;
using Span = TransformProvenanceMutationSpanV0;
using Ids = std::vector<std::string>;
using Kind = TransformPassKind;
using fakes::kinds_of;
using fakes::rename_last_a;

// Owns the binding lists of a test. `run` takes the object by reference and keeps it for the whole
// execution, so the lists outlive what `view` hands to the executor. A kind left out of both lists
// has no operation.
struct Operations {
  std::vector<text_local::TextLocalOperationBindingV0> text_local{};
  std::vector<structural::StructuralEntryBindingV0> structural{};
  TransformPassOperationsV0 view() const {
    // Names the two binding lists only; the other members, the collectors among them, keep their
    // defaults.
    return {.text_local = text_local, .structural = {.entries = structural}};
  }
};

// Runs the given ids with the test's own bindings, and with no bundle, requested precision or
// policy, so a refusal cannot come from a policy the test did not name.
TransformExecutionSummaryV0
run(const Operations& operations, std::string_view source, const std::vector<std::string_view>& ids,
    zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css,
    const TransformExecutionContextV0& context = {}) {
  return execute_transform_passes_with_operations(operations.view(), source, dialect, kinds_of(ids),
                                                  context, nullptr, std::nullopt, nullptr);
}

// With no passes there is nothing to decide or record: the lists are empty, not filled with "no
// change" entries, and provenance still counts as preserved.
TEST(Executor, AnEmptyRequestReturnsTheSourceAsItIs) {
  const TransformExecutionSummaryV0 summary = execute_transform_passes_on_source_with_dialect(
      ".a { color: red }", zavel_syntax::StyleDialect::Css, {});
  EXPECT_TRUE(summary.decisions.empty());
  EXPECT_TRUE(summary.outcomes.empty());
  EXPECT_EQ(summary.output_css, ".a { color: red }");
  EXPECT_EQ(summary.output_byte_len, summary.input_byte_len);
  EXPECT_TRUE(summary.provenance_preserved);
  EXPECT_TRUE(summary.provenance_derivation_forest.nodes.empty());
}

// The default bindings run the landed passes of both lanes in plan order.
TEST(Executor, DefaultBindingsRunTheLandedPassesEndToEnd) {
  // Each row goes through the planner and the default bindings, so it fails when a pass is unbound
  // as well as when it rewrites wrongly.
  const struct {
    std::vector<std::string_view> ids;
    // The sources are small enough to follow by hand. In the color-mix row, red and blue in equal
    // parts give 127.5 for both channels, which is written as 128.
    std::string_view source;
    // The exact text, with the whitespace that a removed piece leaves behind. In the `var(--gap)
    // var(--unknown, 0)` row, the first becomes 4px from `:root` and the second takes its
    // fallback, 0.
    std::string_view output;
  } cases[] = {
      {{"comment-strip", "whitespace-strip", "color-compression", "media-static-eval"},
       "@media all {\n  a { color: #ff0000; } /* c */\n}\n",
       "a{color:red}"},
      {{"unit-normalization", "calc-reduction"},
       "a { margin: 0px; width: calc(1px + 2px) }",
       "a { margin: 0; width: 3px }"},
      {{"supports-static-eval"}, "@supports (display: grid) { a { b: c } }", "a { b: c }"},
      {{"color-mix-lowering"},
       "a { color: color-mix(in srgb, red, blue) }",
       "a { color: rgb(128 0 128) }"},
      {{"url-quote-strip", "string-quote-normalize"},
       "a { background: url('a.png'); font-weight: bold; content: 'x' }",
       "a { background: url(a.png); font-weight: 700; content: \"x\" }"},
      {{"selector-is-where-compression"}, ".x:is(.a, .a), .x.a { b: c }", ".x.a { b: c }"},
      {{"vendor-prefixing", "stale-prefix-removal"},
       "a { -webkit-transform: x; transform: x; display: flex }",
       "a {   transform: x; display: -webkit-box; display: -ms-flexbox; display: flex }"},
      {{"logical-to-physical"},
       "a { direction: rtl; margin-inline-start: 0 }",
       "a { direction: rtl; margin-right: 0; }"},
      {{"value-resolution"}, "@value gap: 4px;\na { margin: gap }", "\na { margin: 4px; }"},
      {{"nesting-unwrap"}, ".a { b: c; & .d { e: f } }", ".a { b: c; } .a .d { e: f; }"},
      {{"rule-deduplication"},
       ".a { color: red; color: blue } .b { x: y } .b { x: y }",
       ".a {  color: blue }  .b { x: y }"},
      {{"comment-strip", "empty-rule-removal"},
       "@media print { .a { /* gone */ } } .b { /* c */ x: y }",
       " .b {  x: y }"},
      {{"custom-property-static-resolve"},
       ":root { --gap: 4px }\na { margin: var(--gap) var(--unknown, 0) }",
       ":root { --gap: 4px }\na { margin: 4px 0; }"},
      {{"rule-merging"},
       ".a { color: red } .a { margin: 0 }\n@media print { .b { x: 1 } } @media print { .c { y: 2 "
       "} }",
       ".a { color: red; margin: 0; }\n@media print { .b { x: 1 } .c { y: 2 } }"},
      {{"selector-merging"}, ".a { color: red; } .b { color:red }", ".a, .b { color: red; }"},
  };
  for (const auto& c : cases) {
    const TransformExecutionSummaryV0 summary = execute_transform_passes_on_source_with_dialect(
        c.source, zavel_syntax::StyleDialect::Css, kinds_of(c.ids));
    EXPECT_EQ(summary.output_css, c.output) << c.source;
    // A pass without an operation would be listed here and leave the text alone, as the next test
    // shows. The empty list proves that the passes of the row really ran.
    EXPECT_TRUE(summary.planned_only_pass_ids.empty()) << c.source;
  }
}

// The first half looks at a duplicate in the request, the second at passes for which the table has
// no operation.
TEST(Executor, RunsARepeatedPassOnceAndRefusesPassesWithoutAnOperation) {
  const std::string source = "a { b: c } /* note */";
  const TransformExecutionSummaryV0 twice = execute_transform_passes_on_source_with_dialect(
      source, zavel_syntax::StyleDialect::Css, kinds_of({"comment-strip", "comment-strip"}));
  // The request is reported as it was made, with the duplicate; only the list of executed passes
  // has the id once.
  EXPECT_EQ(twice.requested_pass_ids, (Ids{"comment-strip", "comment-strip"}));
  EXPECT_EQ(twice.executed_pass_ids, (Ids{"comment-strip"}));
  // The comment goes and the space in front of it stays, so the output ends in a space.
  EXPECT_EQ(twice.output_css, "a { b: c } ");

  // No operation for either pass: a table that binds none stands for the
  // passes not written yet.
  const TransformExecutionSummaryV0 unbound =
      run(Operations{}, source, {"rule-merging", "selector-merging"});
  EXPECT_EQ(unbound.output_css, source);
  // Neither pass ran, so the two lists are the same, in plan order.
  EXPECT_EQ(unbound.planned_only_pass_ids, unbound.ordered_pass_ids);
  // Both passes still get a decision of their own. The assertion also keeps the loop below from
  // passing over an empty list.
  ASSERT_EQ(unbound.decisions.size(), 2u);
  for (const TransformDecision& decision : unbound.decisions) {
    const auto* blocked = std::get_if<TransformDecision::Blocked>(&decision.shape);
    ASSERT_TRUE(blocked);
    EXPECT_TRUE(std::holds_alternative<TransformBlockedReasonV0::PassImplementation>(
        blocked->reason.shape));
    EXPECT_EQ(blocked->outcome.detail, "unknown pass id in execution plan");
  }
  // A refused pass may have a node in the forest, but a node with spans would claim a change that
  // was not made.
  for (const auto& node : unbound.provenance_derivation_forest.nodes) {
    EXPECT_TRUE(node.mutation_spans.empty());
  }
}

// The second of two rules selecting `.a` is the name's second occurrence:
// a change to it carries that occurrence's key.
TEST(Executor, StampsSpansWithTheKeysOfTheInputNames) {
  // The pass kind serves only as a slot for the fake. What is tested is the stamping of spans, not
  // the compression of selectors.
  const Operations operations{.text_local = {{Kind::SelectorIsWhereCompression, rename_last_a}}};
  const TransformExecutionSummaryV0 summary =
      run(operations, ".a{x:1}\n.a{y:2}", {"selector-is-where-compression"});
  EXPECT_EQ(summary.output_css, ".a{x:1}\n.b{y:2}");
  ASSERT_EQ(summary.provenance_derivation_forest.nodes.size(), 1u);
  const std::vector<Span>& spans = summary.provenance_derivation_forest.nodes[0].mutation_spans;
  ASSERT_EQ(spans.size(), 1u);
  // `.a{x:1}` takes offsets 0 to 6 and the newline 7, so the second `.a` has its dot at 8 and its
  // name at 9. The span covers the name without the dot.
  EXPECT_EQ(spans[0].source_span_start, 9u);
  // Occurrences are counted from 0 for each name, so `#1` is the second `a`.
  EXPECT_EQ(spans[0].node_key, "class-selector:a#1");
}

// The bound shorthand pass rewrites each root rule on its own, and the
// counts of the rules add up.
TEST(Executor, RunsTheShorthandPassOverEachRootRule) {
  // The sheet has two roots, a plain rule and an @media block with a rule inside. Each holds one
  // change, so a pass that stopped after the first root, or did not look into the block, would
  // show in the output.
  const TransformExecutionSummaryV0 summary = execute_transform_passes_on_source_with_dialect(
      "a{gap:1px 1px}\n@media print{b{row-gap:0;column-gap:0}}", zavel_syntax::StyleDialect::Css,
      kinds_of({"shorthand-combining"}));
  // Each root keeps its own form: the shortened value stays without a semicolon, while the
  // combined `row-gap` and `column-gap` are written anew as `gap: 0;`.
  EXPECT_EQ(summary.output_css, "a{gap:1px}\n@media print{b{gap: 0;}}");
  EXPECT_EQ(summary.executed_pass_ids, (Ids{"shorthand-combining"}));
}

// The first two cases differ only in the third id, and so do their answers. The look-ahead thus
// goes past the next pass, rule-deduplication, to the one behind it.
TEST(Executor, SplicesTheLexCacheOnlyBeforeAWholeSourcePass) {
  struct Case {
    Ids ordered;
    // The index in `ordered` to look ahead from. In the third case it is 2, the last pass, and the
    // answer is false because nothing follows.
    std::size_t at;
    bool expected;
  };
  const Case cases[] = {
      {{"shorthand-combining", "rule-deduplication", "whitespace-strip"}, 0, true},
      {{"shorthand-combining", "rule-deduplication", "number-compression"}, 0, false},
      {{"shorthand-combining", "rule-deduplication", "whitespace-strip"}, 2, false},
      {{"rule-deduplication", "print-css"}, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transform_splice_look_ahead(c.ordered, c.at), c.expected) << c.ordered[c.at + 1];
  }
}

// A list that is not empty replaces the one in the summary and is not added to it: after `a.css`,
// an empty result changes nothing, and then `b.css` stands alone.
TEST(Executor, CarriesOverOnlyNonEmptyLists) {
  TransformExecutionSummaryV0 summary;
  dispatch::TransformPassDispatchResultV0 first{.import_inlines = {{"a.css", "a{}"}}};
  carry_over_transform_pass_result(summary, first);
  dispatch::TransformPassDispatchResultV0 empty;
  // This step matters for a run of several passes: most results have no imports to report, and an
  // empty list that overwrote would lose what an earlier pass found.
  carry_over_transform_pass_result(summary, empty);
  EXPECT_EQ(summary.css_import_inlines,
            (std::vector<model::TransformImportInlineV0>{{"a.css", "a{}"}}));
  dispatch::TransformPassDispatchResultV0 later{.import_inlines = {{"b.css", "b{}"}}};
  carry_over_transform_pass_result(summary, later);
  EXPECT_EQ(summary.css_import_inlines,
            (std::vector<model::TransformImportInlineV0>{{"b.css", "b{}"}}));
}

// The profile's name is recorded whether or not the policy is strict. With the switch off, there
// are no refusal reasons and the pass runs as it would without a policy.
TEST(Executor, RecordsThePolicyProfileWithTheStrictSwitchOff) {
  const TransformStrictVerificationPolicy policy{.profile_id = "team-profile", .strict = false};
  const TransformExecutionSummaryV0 summary =
      execute_transform_passes_on_source_with_dialect_context_and_policy(
          "a{}", zavel_syntax::StyleDialect::Css, kinds_of({"comment-strip"}), {}, &policy);
  EXPECT_EQ(summary.strict_policy.profile_id, "team-profile");
  EXPECT_TRUE(summary.strict_policy.refusal_reasons.empty());
  EXPECT_EQ(summary.executed_pass_ids, (Ids{"comment-strip"}));
}

// Each named entry point runs with the options it names and the defaults
// for the rest. Each case names one option more than the one before, and
// every option changes the summary of the fixture, so an entry point that
// drops or swaps an option gives a summary of its own.
TEST(Executor, TheNamedEntryPointsRunWithTheOptionsTheyName) {
  using zavel_syntax::StyleDialect;
  // Each line of the sheet answers to an option. The `//` line is a comment in SCSS but not in
  // CSS, the dark @media block goes when the context asks for it, and `.gone` is not among the
  // reachable class names.
  constexpr std::string_view SOURCE =
      "// a line comment in SCSS only\n"
      "@media (prefers-color-scheme: dark) { .dark { color: red } }\n"
      ".kept { color: blue } .gone { color: green }";
  // One pass for each of the three lines, so the dialect and the context have something to act on.
  const std::vector<Kind> kinds =
      kinds_of({"dead-media-branch-removal", "tree-shake-class", "comment-strip"});
  // The class names make the evidence heuristic; the requested precision
  // can only lower it.
  const TransformExecutionContextV0 context{.drop_dark_mode_media_queries = true,
                                            .reachable_class_names = {"kept"}};
  // The bundle, policy, context and operation table are locals of the test because the options
  // below hold their addresses. They must stay in place until the loop has run.
  const ClosedWorldBundleV0 bundle{};
  const TransformStrictVerificationPolicy policy{.profile_id = "team-profile", .strict = true};
  const TransformPassOperationsV0 no_operations{};
  const auto json_of = [](const TransformExecutionSummaryV0& summary) {
    json_writer::TextWriter writer(json_writer::Layout::Compact);
    write_json(writer, summary);
    return writer.take_text();
  };
  // The reference side: the same sheet and passes through the entry point that takes all options
  // in one struct.
  const auto with_options = [&](const TransformExecutionOptionsV0& options) {
    return json_of(execute_transform_passes(SOURCE, kinds, options));
  };
  // Calls the entry point with the longest argument list. It is used once with a null bundle and
  // once with a real one, so those two cases differ in the bundle alone.
  const auto with_every_option = [&](const ClosedWorldBundleV0* given_bundle) {
    return json_of(
        execute_transform_passes_on_source_with_dialect_context_closed_world_bundle_precision_and_policy(
            SOURCE, StyleDialect::Scss, kinds, context, given_bundle, FactPrecision::Unknown,
            &policy));
  };
  struct Case {
    const char* name;
    // The summary from the named entry point. It is computed while the table is built, before the
    // loop makes the reference summary for the same options.
    std::string named;
    TransformExecutionOptionsV0 options;
  };
  const Case cases[] = {
      {"no option",
       json_of(execute_transform_passes_on_source_with_dialect(SOURCE, StyleDialect::Css, kinds)),
       {}},
      {"dialect",
       json_of(execute_transform_passes_on_source_with_dialect(SOURCE, StyleDialect::Scss, kinds)),
       {.dialect = StyleDialect::Scss}},
      {"dialect and context",
       json_of(execute_transform_passes_on_source_with_dialect_and_context(
           SOURCE, StyleDialect::Scss, kinds, context)),
       {.dialect = StyleDialect::Scss, .context = &context}},
      {"dialect, context and policy",
       json_of(execute_transform_passes_on_source_with_dialect_context_and_policy(
           SOURCE, StyleDialect::Scss, kinds, context, &policy)),
       {.dialect = StyleDialect::Scss, .context = &context, .policy = &policy}},
      {"precision too",
       with_every_option(nullptr),
       {.dialect = StyleDialect::Scss,
        .context = &context,
        .requested_precision = FactPrecision::Unknown,
        .policy = &policy}},
      {"bundle too",
       with_every_option(&bundle),
       {.dialect = StyleDialect::Scss,
        .context = &context,
        .bundle = &bundle,
        .requested_precision = FactPrecision::Unknown,
        .policy = &policy}},
      {"operations that bind no pass too",
       json_of(execute_transform_passes_with_operations(no_operations, SOURCE, StyleDialect::Scss,
                                                        kinds, context, &bundle,
                                                        FactPrecision::Unknown, &policy)),
       {.dialect = StyleDialect::Scss,
        .context = &context,
        .bundle = &bundle,
        .requested_precision = FactPrecision::Unknown,
        .policy = &policy,
        .operations = &no_operations}},
  };
  // Starts empty, so the first case passes the check for a change without a predecessor: its
  // summary is never the empty text.
  std::string previous;
  for (const Case& c : cases) {
    const std::string expected = with_options(c.options);
    EXPECT_EQ(c.named, expected) << c.name;
    // Without this check, an option with no effect on the fixture would let an entry point that
    // drops it pass. Each case therefore has to differ from the one before it.
    EXPECT_TRUE(expected != previous) << c.name << " changes nothing";
    previous = expected;
  }
}

// A sheet without a number gives number-compression nothing to rewrite. The pass has run all the
// same, so the result is a decision of "no change" and not a refusal.
TEST(Executor, ATokenWindowPassThatChangesNothingIsNoChange) {
  const TransformExecutionSummaryV0 summary = execute_transform_passes_on_source_with_dialect(
      "a { b: c }", zavel_syntax::StyleDialect::Css, kinds_of({"number-compression"}));
  EXPECT_EQ(summary.output_css, "a { b: c }");
  ASSERT_EQ(summary.decisions.size(), 1u);
  const auto* no_change = std::get_if<TransformDecision::NoChange>(&summary.decisions[0].shape);
  ASSERT_TRUE(no_change);
  EXPECT_TRUE(
      std::holds_alternative<TransformNoChangeReasonV0::NoMutation>(no_change->reason.shape));
  // The decision and the outcome inside it both have to say that nothing changed.
  EXPECT_EQ(no_change->outcome.status, TransformPassRuntimeStatus::NoChange);
}

// A structural pass that succeeds without committing leaves no span, so the
// map keeps its pieces and a later pass's spans still find their names.
TEST(Executor, AStructuralPassWithoutACommitLeavesNoSpan) {
  // The fakes sit in two real slots: the structural one succeeds without an edit, then the text
  // one renames the second `a`. The first has to leave the map of names alone for the second to be
  // stamped.
  const Operations operations{.text_local = {{Kind::WhitespaceStrip, rename_last_a}},
                              .structural = {{Kind::EmptyRuleRemoval, fakes::no_op_entry}}};
  const TransformExecutionSummaryV0 summary =
      run(operations, ".a{x:1}\n.a{y:2}", {"empty-rule-removal", "whitespace-strip"});
  // The pass that did nothing has a node too, so node 0 belongs to the first pass and node 1 to
  // the second.
  ASSERT_EQ(summary.provenance_derivation_forest.nodes.size(), 2u);
  EXPECT_TRUE(summary.provenance_derivation_forest.nodes[0].mutation_spans.empty());
  const std::vector<Span>& later = summary.provenance_derivation_forest.nodes[1].mutation_spans;
  ASSERT_EQ(later.size(), 1u);
  // The key is found through the map that came out of the first pass. A first pass recorded as
  // rewriting the whole sheet would have covered this name.
  EXPECT_EQ(later[0].node_key, "class-selector:a#1");
  const auto* kept = std::get_if<TransformDecision::NoChange>(&summary.decisions[0].shape);
  ASSERT_TRUE(kept);
}

// A pass that commits and then fails is rolled back whole: the next pass
// sees its input.
TEST(Executor, APassThatFailsAfterACommitLeavesItsInput) {
  // The first root, `a{}`, is what the second fake deletes. The rest, from the newline on, is what
  // shows in the output.
  const std::string source = "a{}\nb{ }";
  // Both fakes work on the IR, so what the failing one committed would still be there for the next
  // pass if it were not undone.
  const Operations operations{
      .structural = {{Kind::RuleDeduplication, fakes::commit_then_fail_entry},
                     {Kind::EmptyRuleRemoval, fakes::delete_first_root_entry}}};
  const TransformExecutionSummaryV0 rejected = run(operations, source, {"rule-deduplication"});
  EXPECT_EQ(rejected.output_css, source);
  ASSERT_EQ(rejected.decisions.size(), 1u);
  const auto* decision = std::get_if<TransformDecision::Rejected>(&rejected.decisions[0].shape);
  ASSERT_TRUE(decision);
  const auto* reason =
      std::get_if<model::TransformRejectionReasonV0::IrTransaction>(&decision->reason.shape);
  ASSERT_TRUE(reason);
  // The reason names the pass whose slot was used, which tells the reader of a summary where the
  // transaction failed.
  EXPECT_EQ(reason->pass, Kind::RuleDeduplication);
  EXPECT_EQ(decision->rollback_receipt.restorable, model::RollbackScopeV0::RejectPreservedInput);
  // The receipt's two signatures are equal because the output kept is the input itself. The next
  // check ties them to the source text, since two equal but wrong signatures would pass this one.
  EXPECT_EQ(decision->rollback_receipt.output_preserved_content_signature,
            decision->rollback_receipt.input_content_signature);
  EXPECT_EQ(decision->rollback_receipt.input_content_signature,
            provenance::transform_content_signature(source));
  // The commit that was made before the failure must not leave a span behind.
  EXPECT_TRUE(rejected.provenance_derivation_forest.nodes[0].mutation_spans.empty());

  // The same failing pass, now with a second one after it that edits the first root.
  const TransformExecutionSummaryV0 chained =
      run(operations, source, {"rule-deduplication", "empty-rule-removal"});
  // `a{}` is gone and the newline stays, so the second pass found `a{}` as the first root: it
  // worked on the sheet from before the failed commit.
  EXPECT_EQ(chained.output_css, "\nb{ }");
  const auto* applied = std::get_if<TransformDecision::Applied>(&chained.decisions[1].shape);
  ASSERT_TRUE(applied);
  // One deletion, one mutation: the failed pass's commit is not counted here.
  EXPECT_EQ(applied->rollback_receipt.attempted_mutation_count, 1u);
  EXPECT_TRUE(applied->semantic_guarantee_tier);
}

// A pass that fails after an earlier pass edited the IR is rolled back to
// that edited IR, not to a lowering of the sheet before either.
TEST(Executor, APassThatFailsAfterAnEditLeavesTheEditedInput) {
  // The two roles are swapped against the test above: the first pass now edits and the second
  // fails.
  const Operations operations{
      .structural = {{Kind::RuleDeduplication, fakes::delete_first_root_entry},
                     {Kind::EmptyRuleRemoval, fakes::commit_then_fail_entry}}};
  const TransformExecutionSummaryV0 summary =
      run(operations, "a{}\nb{ }", {"rule-deduplication", "empty-rule-removal"});
  // The first pass's deletion survives. Rolling back to the source would have brought `a{}` back,
  // and keeping the failed commit would have changed the rest.
  EXPECT_EQ(summary.output_css, "\nb{ }");
  ASSERT_EQ(summary.decisions.size(), 2u);
  ASSERT_TRUE(std::get_if<TransformDecision::Applied>(&summary.decisions[0].shape));
  const auto* rejected = std::get_if<TransformDecision::Rejected>(&summary.decisions[1].shape);
  ASSERT_TRUE(rejected);
  // The signature is that of the text the failing pass was given, `b{ }` after its newline, and
  // not that of the sheet the run started with.
  EXPECT_EQ(rejected->rollback_receipt.input_content_signature,
            provenance::transform_content_signature("\nb{ }"));
  EXPECT_EQ(rejected->rollback_receipt.output_preserved_content_signature,
            rejected->rollback_receipt.input_content_signature);
  EXPECT_TRUE(summary.provenance_derivation_forest.nodes[1].mutation_spans.empty());
}

// Two commits, the second cutting into what the first wrote: "b:c" of
// ".a{b:c}" becomes "bb:cc", then its "b:" becomes "B:".
fakes::EntryResult edit_twice_entry(zavel_transform_cst::transform_ir::TransformIrV0& ir,
                                    const structural::StructuralEntryInputV0&) {
  using helpers::ir_transaction::TransformIrSourceReplacementV0;
  // In `.a{b:c}` the dot is at 0, `b` at 3 and the closing brace at 6, so 3 to 6 is `b:c`, with
  // the end excluded.
  const TransformIrSourceReplacementV0 first{
      .text = "bb:cc", .start = 3, .end = 6, .target_kind = 3};
  // These offsets count in the text after the first commit, `.a{bb:cc}`, where 4 to 6 is the
  // second `b` and the colon. The result is `.a{bB:cc}`.
  const TransformIrSourceReplacementV0 second{.text = "B:", .start = 4, .end = 6, .target_kind = 3};
  // One call for each edit, so there are two commits. Given together in one call, both sets of
  // offsets would refer to the same text, and there would be no second commit to compose.
  for (const TransformIrSourceReplacementV0& edit : {first, second}) {
    const auto done = helpers::ir_transaction::replace_ir_node_spans_in_ir(ir, "fake", {&edit, 1});
    if (!done) return tl::unexpected(done.error());
  }
  // Counts both commits, though the summary will show them as one span.
  return structural::StructuralEntryAnswerV0{.mutation_count = 2};
}

// Renames the first `.d` to `.x` and reports 1, or returns the text unchanged with a count of 0
// when there is none.
helpers::source_rewrite::RewriteResult rename_d(std::string_view text, zavel_syntax::StyleDialect,
                                                const TransformExecutionContextV0&) {
  std::string out(text);
  const std::size_t at = out.find(".d");
  // Replaces one letter with one letter, so nothing behind it moves.
  if (at != std::string::npos) out[at + 1] = 'x';
  return {.text = out, .count = at == std::string::npos ? 0u : 1u};
}

// When the commits do not compose, the text diff gives the spans: the
// untouched line stays in the map, so a later change to it finds its name.
TEST(Executor, FallsBackToTheTextDiffWhenCommitsDoNotCompose) {
  // The structural fake runs first and makes the two overlapping commits. The text fake then
  // changes the second line, which the commits did not touch.
  const Operations operations{.text_local = {{Kind::WhitespaceStrip, rename_d}},
                              .structural = {{Kind::MediaStaticEval, edit_twice_entry}}};
  const TransformExecutionSummaryV0 summary =
      run(operations, ".a{b:c}\n.d{e:f}", {"media-static-eval", "whitespace-strip"});
  EXPECT_EQ(summary.output_css, ".a{bB:cc}\n.x{e:f}");
  ASSERT_EQ(summary.provenance_derivation_forest.nodes.size(), 2u);
  const std::vector<Span>& merged = summary.provenance_derivation_forest.nodes[0].mutation_spans;
  ASSERT_EQ(merged.size(), 1u);
  // The source `.a{b:c}` and the result `.a{bB:cc}` share `.a{b` in front and `c}` with the rest
  // behind. What is left is 4 to 5 in the source, the colon, against 4 to 7 in the result, `B:c`.
  EXPECT_EQ(merged[0].source_span_start, 4u);
  EXPECT_EQ(merged[0].source_span_end, 5u);
  EXPECT_EQ(merged[0].generated_span_end, 7u);
  const std::vector<Span>& renamed = summary.provenance_derivation_forest.nodes[1].mutation_spans;
  ASSERT_EQ(renamed.size(), 1u);
  // The key is still there because the diff's span ends before the second line. A span over the
  // whole sheet would have covered the `d`.
  EXPECT_EQ(renamed[0].node_key, "class-selector:d#0");
}

// Each batch holds the spans of one commit, in the coordinates of the text that commit was given.
// The result is in the coordinates of the input of the first commit and the output of the last.
TEST(StructuralSpans, ComposesCommitsIntoInputCoordinates) {
  const auto span = [](uint64_t ss, uint64_t se, uint64_t gs, uint64_t ge) {
    return Span{.source_span_start = ss,
                .source_span_end = se,
                .generated_span_start = gs,
                .generated_span_end = ge};
  };
  struct Case {
    const char* name;
    // The order of the batches is the order of the commits. The expected spans keep it too: in the
    // second case the span at 30 comes before the span at 5.
    std::vector<std::vector<Span>> batches;
    // The input is 100 long in every case, and the spans have to account for the output's length.
    // In the first case, 10 bytes become 5 and 10 become 2: 100 - 5 - 8 = 87.
    uint64_t output_len;
    // No value means the commits cannot be told apart in terms of the input. The test above shows
    // what the executor does then: it takes the spans from a diff of the texts.
    std::optional<std::vector<Span>> expected;
  };
  // In the first case the first commit shortens the text by 5, so 30 to 40 in the second commit
  // was 35 to 45 in the input. In the second case the later commit adds 3 bytes at 5, which moves
  // the earlier output from 30 to 35 up to 33 to 38. In the last, the span ends at 15 in an output
  // of 12.
  const Case cases[] = {
      {"two commits, the second after the first",
       {{span(10, 20, 10, 15)}, {span(30, 40, 30, 32)}},
       87,
       std::vector<Span>{span(10, 20, 10, 15), span(35, 45, 30, 32)}},
      {"a later commit moves an earlier span",
       {{span(30, 40, 30, 35)}, {span(5, 6, 5, 9)}},
       98,
       std::vector<Span>{span(30, 40, 33, 38), span(5, 6, 5, 9)}},
      {"the second inside the first's output",
       {{span(10, 20, 10, 15)}, {span(12, 14, 12, 13)}},
       94,
       std::nullopt},
      {"an empty batch", {{span(10, 20, 10, 15)}, {}}, 95, std::nullopt},
      {"a span past the output", {{span(10, 20, 10, 15)}}, 12, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compose_structural_mutation_spans(c.batches, 100, c.output_len), c.expected)
        << c.name;
  }
}

// These passes have lanes of their own in the executor, apart from the bound operations. The table
// checks the outcome's detail and status; the checks after it look at the decisions, which say
// more.
TEST(Executor, RunsTheModuleEvaluationAndPrintLanes) {
  using zavel_syntax::StyleDialect;
  constexpr std::string_view SCSS_MISSING =
      "requires explicit SCSS evaluator output before mutation";
  // Carries an evaluated text but nothing to show that it agrees with an oracle. The Less pass
  // therefore keeps the source.
  const model::TransformModuleEvaluationV0 unchecked{.evaluator = "less", .evaluated_css = "a{}"};
  struct Case {
    const char* name;
    std::string_view pass;
    StyleDialect dialect;
    TransformExecutionContextV0 context;
    std::string_view detail;
    TransformPassRuntimeStatus status;
  };
  const Case cases[] = {
      {"scss on css",
       "scss-module-evaluate",
       StyleDialect::Css,
       {},
       SCSS_MISSING,
       TransformPassRuntimeStatus::PlannedOnly},
      {"scss on less",
       "scss-module-evaluate",
       StyleDialect::Less,
       {},
       SCSS_MISSING,
       TransformPassRuntimeStatus::PlannedOnly},
      {"scss without evaluation",
       "scss-module-evaluate",
       StyleDialect::Scss,
       {},
       SCSS_MISSING,
       TransformPassRuntimeStatus::PlannedOnly},
      {"less preserved",
       "less-module-evaluate",
       StyleDialect::Less,
       {.less_module_evaluation = unchecked},
       "preserved Less source because native evaluator edits did not match the oracle boundary",
       TransformPassRuntimeStatus::NoChange},
      {"print",
       "print-css",
       StyleDialect::Css,
       {},
       "observed final emission boundary",
       TransformPassRuntimeStatus::NoChange},
  };
  for (const Case& c : cases) {
    // The binding table is empty, and still the details are the lanes' own and not the one for an
    // unknown pass.
    const TransformExecutionSummaryV0 summary = run({}, "a{}", {c.pass}, c.dialect, c.context);
    ASSERT_EQ(summary.outcomes.size(), 1u) << c.name;
    EXPECT_EQ(summary.outcomes[0].detail, c.detail) << c.name;
    EXPECT_EQ(summary.outcomes[0].status, c.status) << c.name;
    // None of the cases changes the text, whether the pass was blocked or had nothing to do.
    EXPECT_EQ(summary.output_css, "a{}") << c.name;
  }
  const auto reason_of = [](const TransformExecutionSummaryV0& summary) {
    return summary.decisions[0];
  };
  // For the SCSS pass on a CSS sheet and on an SCSS sheet without an evaluation, the table above
  // expects the same detail and status. The decisions tell them apart: here the profile does not
  // apply, which is no change.
  const TransformDecision not_applicable = reason_of(run({}, "a{}", {"scss-module-evaluate"}));
  EXPECT_EQ(std::get<TransformDecision::NoChange>(not_applicable.shape).reason,
            (TransformNoChangeReasonV0{TransformNoChangeReasonV0::ProfileNotApplicable{
                TransformEvaluatorProfileV0::Scss}}));
  // Here the profile fits and the evaluator's output is missing, so the pass is blocked and names
  // what it lacks.
  const TransformDecision missing =
      reason_of(run({}, "a{}", {"scss-module-evaluate"}, StyleDialect::Scss));
  EXPECT_EQ(
      std::get<TransformDecision::Blocked>(missing.shape).reason,
      (TransformBlockedReasonV0{TransformBlockedReasonV0::MissingPrecondition{
          {model::TransformPreconditionV0::EvaluatorOutput{TransformEvaluatorProfileV0::Scss}}}}));
  // The evaluation from the context is handed on in the summary, though the sheet itself was not
  // replaced.
  const TransformExecutionSummaryV0 less =
      run({}, "a{}", {"less-module-evaluate"}, StyleDialect::Less,
          {.less_module_evaluation = unchecked});
  EXPECT_EQ(less.css_module_evaluation, unchecked);
  const TransformDecision print = reason_of(run({}, "a{}", {"print-css"}));
  EXPECT_TRUE(std::holds_alternative<TransformNoChangeReasonV0::EmissionBoundary>(
      std::get<TransformDecision::NoChange>(print.shape).reason.shape));
}

// A closed style world of one module, with complete evidence, whose
// reachable classes are `classes`.
ClosedWorldBundleV0 closed_world_reaching(std::vector<std::string> classes) {
  using namespace zavel_parser::closed_world::contract;
  const ModuleInstanceKeyV0 module = ModuleInstanceKeyV0::unconfigured(ModuleIdV0{"a.css"});
  // The module is linked through the regular constructor with exact evidence for its reachability,
  // so the world counts as complete. Only then are the reachable names put in.
  auto bundle = ClosedWorldBundleV0::try_from_linked_modules_with_metadata(
      {module}, {{.instance = module}},
      {{.instance = module,
        .interface_hash = "h",
        .reachability_evidence = ClosedWorldModuleReachabilityEvidenceV0::Exact}});
  // Records a failed link without leaving the function, which has to return a world. The next line
  // falls back to an empty one instead of reading a value that is not there.
  EXPECT_TRUE(bundle);
  ClosedWorldBundleV0 world = bundle.value_or(ClosedWorldBundleV0{});
  // Sets the classes and leaves the other reachable names as linked. The tests for keyframes and
  // custom properties add theirs to the returned world before they run.
  world.reachability.classes = std::move(classes);
  return world;
}

// The CSS Modules passes as the default operations bind them.
TEST(Executor, TheCssModulesPassesApply) {
  const TransformPassOperationsV0 operations = default_transform_pass_operations();
  // A null bundle stands for an open world, in which a class that is not used here might be used
  // elsewhere.
  const auto execute = [&](std::string_view source, std::string_view pass,
                           const ClosedWorldBundleV0* bundle) {
    return execute_transform_passes_with_operations(
        operations, source, zavel_syntax::StyleDialect::Css, kinds_of({pass}), {}, bundle,
        std::nullopt, nullptr);
  };
  const TransformExecutionSummaryV0 composed =
      execute(".a { composes: b } .b { color: red }", "composes-resolution", nullptr);
  // `at` throws on an empty list, so a run without a decision fails here with an exception instead
  // of reading past the end.
  EXPECT_TRUE(std::holds_alternative<TransformDecision::Applied>(composed.decisions.at(0).shape));
  EXPECT_EQ(composed.output_css, ".a { } .b { color: red }");
  // The export for `a` lists the class itself and then the one it composes. Once the `composes`
  // declaration is gone from the output, this list is where the link between the two remains.
  EXPECT_EQ(composed.css_module_composes_exports,
            (std::vector<model::TransformCssModuleComposesResolutionV0>{{"a", {"a", "b"}}}));

  // Without an edge or a resolution from the context there is nothing to
  // resolve with.
  const TransformExecutionSummaryV0 unresolved =
      execute(".a { color: red }", "composes-resolution", nullptr);
  const auto* blocked = std::get_if<TransformDecision::Blocked>(&unresolved.decisions.at(0).shape);
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->reason,
            (TransformBlockedReasonV0{TransformBlockedReasonV0::MissingPrecondition{
                {model::TransformPreconditionV0::CssModulesComposesResolution{}}}}));

  const ClosedWorldBundleV0 world = closed_world_reaching({"btn"});
  const TransformExecutionSummaryV0 shaken =
      execute(".btn, .card { a: b } .card { c: d }", "tree-shake-class", &world);
  // `.card` stands in a list with the reachable `.btn` and alone in a second rule. In the first it
  // is cut from the list, in the second the whole rule goes; the space between the rules is what
  // ends the output.
  EXPECT_TRUE(std::holds_alternative<TransformDecision::Applied>(shaken.decisions.at(0).shape));
  EXPECT_EQ(shaken.output_css, ".btn { a: b } ");
  // One removal for each place, though the name is the same. The first rule and the space after it
  // take offsets 0 to 20, so the second removal starts at 21.
  ASSERT_EQ(shaken.semantic_removals.size(), 2u);
  EXPECT_EQ(shaken.semantic_removals[0].name, "card");
  EXPECT_EQ(shaken.semantic_removals[0].pass_id, "tree-shake-class");
  EXPECT_EQ(shaken.semantic_removals[1].source_span_start, 21u);

  const TransformExecutionSummaryV0 open =
      execute(".btn, .card { a: b }", "tree-shake-class", nullptr);
  // Without a bundle nothing proves that `.card` is unused, so the pass is blocked and the sheet
  // stays.
  EXPECT_TRUE(std::holds_alternative<TransformDecision::Blocked>(open.decisions.at(0).shape));
  EXPECT_EQ(open.output_css, ".btn, .card { a: b }");
}

// Keyframes tree shaking runs with the default operations under a closed
// world, and removes exactly what its collector predicts.
TEST(Executor, TheKeyframesTreeShakingAppliesAsItsCollectorPredicts) {
  const TransformPassOperationsV0 operations = default_transform_pass_operations();
  // `spin` is used by the reachable `.a`. `fade` is used only by `.c`, which is not among the
  // reachable classes, so that use does not count. `kept` has no use in the sheet and stays
  // because the bundle names it.
  ClosedWorldBundleV0 world = closed_world_reaching({"a", "b"});
  world.reachability.keyframes = {"kept"};
  const std::string_view source =
      "@keyframes spin{} @keyframes fade{} @keyframes kept{} @media print{@keyframes m{}}\n"
      ".a{animation:spin 1s} .c{animation:fade 1s}";
  const TransformExecutionSummaryV0 shaken = execute_transform_passes_with_operations(
      operations, source, zavel_syntax::StyleDialect::Css, kinds_of({"tree-shake-keyframes"}), {},
      &world, std::nullopt, nullptr);
  ASSERT_TRUE(std::holds_alternative<TransformDecision::Applied>(shaken.decisions.at(0).shape));

  // Lowers the same source a second time for the collector, so its offsets count in the text from
  // which the expected output is cut.
  const zavel_transform_cst::transform_ir::TransformIrV0 ir =
      zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
          source, zavel_syntax::StyleDialect::Css, "test");
  const auto predicted =
      pass_collectors::default_transform_pass_collectors().tree_shake_keyframe_removals(
          ir, world.reachability.keyframes, world.reachability.classes);
  ASSERT_EQ(predicted.size(), 2u);
  std::vector<model::TransformSemanticRemovalV0> expected;
  std::string output(source);
  // Goes from the last removal to the first, so a cut does not move the offsets still to come.
  // Inserting at the front puts the expected list back into the collector's order.
  for (auto it = predicted.rbegin(); it != predicted.rend(); ++it) {
    expected.insert(expected.begin(), model::TransformSemanticRemovalCandidate(*it).into_public(
                                          "tree-shake-keyframes"));
    output.erase(it->start, it->end - it->start);
  }
  EXPECT_EQ(shaken.semantic_removals, expected);
  // `m` is inside the @media block and follows `fade` in the sheet: the collector looks into
  // blocks, and an @media block does not count as a use.
  EXPECT_EQ(expected[0].name, "fade");
  EXPECT_EQ(expected[1].name, "m");
  EXPECT_EQ(shaken.output_css, output);

  // The same sheet without a bundle: even `fade` and `m` stay, since they may be used outside it.
  const TransformExecutionSummaryV0 open = execute_transform_passes_with_operations(
      operations, source, zavel_syntax::StyleDialect::Css, kinds_of({"tree-shake-keyframes"}), {},
      nullptr, std::nullopt, nullptr);
  EXPECT_TRUE(std::holds_alternative<TransformDecision::Blocked>(open.decisions.at(0).shape));
  EXPECT_EQ(open.output_css, source);
}

// Custom-property tree shaking runs with the default operations under a
// closed world, and removes exactly what its collector projects.
TEST(Executor, TheCustomPropertyTreeShakingAppliesAsItsCollectorProjects) {
  const TransformPassOperationsV0 operations = default_transform_pass_operations();
  // `--a` is used by the reachable `.a`, and `--given` is named by the bundle. `--b` has no use,
  // and `--d` is declared under `.c`, which is not reachable.
  ClosedWorldBundleV0 world = closed_world_reaching({"a"});
  world.reachability.custom_properties = {"--given"};
  const std::string_view source =
      ":root{--a:1;--given:2;--b:3}\n.a{color:var(--a)} .c{--d:4}\n"
      "@property --r{syntax:'*';inherits:true;initial-value:0}\n:export{e:1}";
  const auto execute = [&](const ClosedWorldBundleV0* bundle) {
    return execute_transform_passes_with_operations(
        operations, source, zavel_syntax::StyleDialect::Css,
        kinds_of({"tree-shake-custom-property"}), {}, bundle, std::nullopt, nullptr);
  };
  const TransformExecutionSummaryV0 shaken = execute(&world);
  ASSERT_TRUE(std::holds_alternative<TransformDecision::Applied>(shaken.decisions.at(0).shape));

  const zavel_transform_cst::transform_ir::TransformIrV0 ir =
      zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
          source, zavel_syntax::StyleDialect::Css, "test");
  const auto projected =
      pass_collectors::default_transform_pass_collectors().tree_shake_custom_property_replacements(
          ir, zavel_syntax::StyleDialect::Css, world.reachability.custom_properties,
          world.reachability.keyframes, world.reachability.classes);
  std::vector<std::string> names;
  std::vector<model::TransformSemanticRemovalV0> expected;
  // Keeps the collector's order. The removals in the summary have to come in the same order, not
  // only be the same set.
  for (const auto& removal : projected) {
    names.push_back(removal.name);
    expected.push_back(model::TransformSemanticRemovalCandidate(removal).into_public(
        "tree-shake-custom-property"));
  }
  // The order is not that of the sheet: the `@property` registration and the `:export` entry come
  // before the two plain declarations. A sort by position would break the comparison below.
  EXPECT_EQ(names, (std::vector<std::string>{"--r", "e", "--b", "--d"}));
  EXPECT_EQ(shaken.semantic_removals, expected);
  // Written out, not built from the offsets. The semicolon after `--given:2` stays, `.c` stays as
  // an empty rule, and the two newlines at the end are those that stood around the removed
  // `@property` rule.
  EXPECT_EQ(shaken.output_css, ":root{--a:1;--given:2;}\n.a{color:var(--a)} .c{}\n\n");

  // Without the bundle the pass is blocked, and even the unused `--b` stays.
  const TransformExecutionSummaryV0 open = execute(nullptr);
  EXPECT_TRUE(std::holds_alternative<TransformDecision::Blocked>(open.decisions.at(0).shape));
  EXPECT_EQ(open.output_css, source);
}

// CSS Modules class hashing runs with the default operations: renamed
// where a pair names a class, kept only when that changed something.
TEST(Executor, HashesCssModuleClassNamesWithTheDefaultOperations) {
  const TransformPassOperationsV0 defaults = default_transform_pass_operations();
  const auto hash = [&](std::string_view source, const TransformExecutionContextV0& context) {
    return execute_transform_passes_with_operations(
        defaults, source, zavel_syntax::StyleDialect::Css, kinds_of({"css-modules-class-hashing"}),
        context, nullptr, std::nullopt, nullptr);
  };
  // One pair, from `a` to `x_a`. Classes that have no pair keep their names, such as `.b` in the
  // first case.
  const TransformExecutionContextV0 pairs{.class_name_rewrites = {{"a", "x_a"}}};
  struct Case {
    const char* name;
    std::string_view source;
    TransformExecutionContextV0 context;
    std::string_view output;
    // False unless the case says so: the two cases without a change must not count as applied.
    bool applied = false;
  };
  // The first case has `.a` twice in one selector list, and both are renamed. In the last, the
  // `.a` outside `:global` is renamed and the one inside keeps its name; the wrapper goes, and the
  // spaces within its braces stay.
  const Case cases[] = {
      {"renamed", ".a, .b .a { color: red }", pairs, ".x_a, .b .x_a { color: red }", true},
      {"no pair matches", ".b { color: red }", pairs, ".b { color: red }"},
      {"no pairs and no scope syntax", ".a { color: red }", {}, ".a { color: red }"},
      {"a wrapper dropped", ":global { .a { color: red } }", {}, " .a { color: red } ", true},
      {"renamed, then a wrapper dropped", ".a { color: red }\n:global { .a { color: blue } }",
       pairs, ".x_a { color: red }\n .a { color: blue } ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransformExecutionSummaryV0 summary = hash(c.source, c.context);
    EXPECT_EQ(summary.output_css, c.output);
    ASSERT_EQ(summary.decisions.size(), 1u);
    EXPECT_EQ(std::holds_alternative<TransformDecision::Applied>(summary.decisions[0].shape),
              c.applied);
    // A case that is not applied may end in more than one kind of decision, so none is prescribed.
    // It must not be the refusal for a missing operation, because the default table binds this
    // pass.
    if (const auto* blocked =
            std::get_if<TransformDecision::Blocked>(&summary.decisions[0].shape)) {
      EXPECT_FALSE(std::holds_alternative<TransformBlockedReasonV0::PassImplementation>(
          blocked->reason.shape));
    }
  }
}

// Rule merging commits twice; when the second commit is refused, the pass
// is rejected whole and the sheet comes out as it came in.
TEST(Executor, ARefusedRuleMergingLeavesTheSheetAsItWas) {
  // The two `.a` rules are what the first commit merges. The two @media blocks with the trailing
  // comma in their preludes are for the second, the one that is refused.
  const std::string_view source = ".a{x:1} .a{y:2} @media print,{.b{z:3}} @media print,{.c{w:4}}";
  const TransformExecutionSummaryV0 summary = execute_transform_passes_on_source_with_dialect(
      source, zavel_syntax::StyleDialect::Css, kinds_of({"rule-merging"}));
  // The `.a` rules are apart again, so the first commit was undone together with the second.
  EXPECT_EQ(summary.output_css, source);
  ASSERT_EQ(summary.decisions.size(), 1u);
  // Asks only that the pass was not applied and leaves open which of the other decisions it is.
  EXPECT_FALSE(std::holds_alternative<TransformDecision::Applied>(summary.decisions[0].shape));
  // Spans of the undone first commit would describe a merge that the output does not show.
  for (const auto& node : summary.provenance_derivation_forest.nodes) {
    EXPECT_TRUE(node.mutation_spans.empty());
  }
}

}  // namespace
}  // namespace executor_test
}  // namespace zavel_transform_passes::runtime::executor
