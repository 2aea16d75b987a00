/*
 * Tests the runner that wraps each structural pass, mostly with fake entry points in place of real
 * ones. run() lowers a tiny sheet, calls run_structural_pass, and the recording fake notes its
 * input in the shared variable seen. run() clears seen first, so a test must check it before its
 * next run. Results are judged by the shape of their draft (blocked, no change, applied or
 * rejected) and by whether the IR is kept. The last tests cover the reachability precision and
 * compare the nesting-unwrap screen with the edits that the real pass finds.
 */
#include "zavel-transform-passes/src/runtime/structural.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/domains/nesting.hpp"
#include "zavel-transform-passes/tests/fake_pass_operations.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::structural {
namespace structural_test {
namespace {

using model::TransformBlockedReasonV0;
using model::TransformNoChangeReasonV0;
using model::TransformPreconditionV0;
using Draft = dispatch::TransformDecisionDraftV0;
using Kind = TransformPassKind;
using Names = std::vector<std::string>;

// What the last fake entry point was called with.
struct Seen {
  // Tells an entry point that ran with empty inputs apart from one that the runner never reached,
  // since the other fields look the same in both situations.
  bool called = false;
  std::size_t import_inlines = 0;
  bool drop_dark_mode = false;
  Names class_names{};
  Names keyframe_names{};
};
// Holds the latest call only. recording_entry is the one fake here that writes it, so after a run
// with removing_entry it is still in its cleared state.
Seen seen;

// Succeeds without reporting or changing anything. Whatever draft follows is thus the runner's own
// reading of an empty answer. The names are copied into strings so that they can be checked after
// the input is gone.
IrHelperResult<StructuralEntryAnswerV0> recording_entry(TransformIrV0&,
                                                        const StructuralEntryInputV0& input) {
  seen = {.called = true,
          .import_inlines = input.import_inlines.size(),
          .drop_dark_mode = input.drop_dark_mode_media_queries,
          .class_names = {input.class_names.begin(), input.class_names.end()},
          .keyframe_names = {input.keyframe_names.begin(), input.keyframe_names.end()}};
  return StructuralEntryAnswerV0{};
}

// Reports one removal over bytes 0 to 3, the whole of "a{}", but leaves the IR as it is. That is
// enough to see how the runner treats removals.
IrHelperResult<StructuralEntryAnswerV0> removing_entry(TransformIrV0&,
                                                       const StructuralEntryInputV0&) {
  return StructuralEntryAnswerV0{.removals = {{.name = "unused",
                                               .symbol_kind = "class",
                                               .reason = "unreachable",
                                               .start = 0,
                                               .end = 3}}};
}

// The defaults describe a plain CSS run at Conservative precision without a bundle, so a case
// names only what it changes. The pointers are borrowed and their targets must live until run()
// returns.
struct RunSpec {
  Kind kind;
  StyleDialect dialect = StyleDialect::Css;
  TransformExecutionContextV0 context{};
  const ClosedWorldBundleV0* bundle = nullptr;
  FactPrecision precision = FactPrecision::Conservative;
  const TransformClosedWorldNameListsV0* override_lists = nullptr;
  // If set, these names reach the entry point in place of the classes in the bundle.
  const Names* reachable_class_names = nullptr;
  StructuralEntryPoint entry = recording_entry;
};

dispatch::TransformPassDispatchResultV0 run(const RunSpec& r) {
  // Without this, a run blocked before its entry point would still show the call recorded by the
  // previous run.
  seen = {};
  TransformIrV0 ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      "a{}", r.dialect, "test");
  // The kind has to be one with a structural dispatch row, because the lookup's result is
  // dereferenced right here.
  const TransformStructuralDispatchRowV0& row = *structural_dispatch_row(r.kind);
  // input_byte_len is the length of "a{}". The IR is local to this function, so tests learn from
  // ir_kept whether it was kept and cannot look at the IR itself.
  return run_structural_pass(row, r.entry, nullptr,
                             {.reachable_class_names = r.reachable_class_names,
                              .pass_id = "p",
                              .input_byte_len = 3,
                              .closed_world = r.bundle,
                              .closed_world_override = r.override_lists,
                              .guarantee = row.guarantee,
                              .ir = &ir,
                              .context = &r.context,
                              .precision = r.precision,
                              .dialect = r.dialect});
}

// Empty for any draft that is not blocked. An expected nullopt in the table below therefore says
// "not blocked" and does not say which other shape the draft has.
std::optional<TransformBlockedReasonV0>
blocked_reason(const dispatch::TransformPassDispatchResultV0& result) {
  const auto* blocked = std::get_if<Draft::Blocked>(&result.draft.shape);
  return blocked ? std::optional(blocked->reason) : std::nullopt;
}

TransformBlockedReasonV0 missing(TransformPreconditionV0 precondition) {
  return {TransformBlockedReasonV0::MissingPrecondition{std::move(precondition)}};
}

TEST(StructuralRunner, BlocksAPassWhoseInputIsMissing) {
  ClosedWorldBundleV0 bundle;
  struct Case {
    const char* name;
    RunSpec spec;
    std::optional<TransformBlockedReasonV0> expected;
    // Being called and being blocked are separate questions. Class hashing is called and blocked
    // all the same, while the other blocked rows stop before their entry point.
    bool called;
  };
  // The precision floor and the bundle are checked separately for tree shaking: Heuristic is
  // blocked even with a bundle, and Exact is blocked without one. For import-inline the dialect
  // decides, as the same empty list of inlines blocks CSS but not Less.
  const Case cases[] = {
      {"import-inline on Less without inlines",
       {.kind = Kind::ImportInline, .dialect = StyleDialect::Less},
       std::nullopt,
       true},
      {"import-inline on CSS without inlines",
       {.kind = Kind::ImportInline},
       missing({TransformPreconditionV0::ResolvedImportReplacements{}}),
       false},
      {"composes without any resolution",
       {.kind = Kind::ResolveCssModulesComposes},
       missing({TransformPreconditionV0::CssModulesComposesResolution{}}),
       false},
      {"design tokens without routes",
       {.kind = Kind::DesignTokenRouting},
       missing({TransformPreconditionV0::DesignTokenRoutes{}}),
       false},
      {"class hashing without map or markers",
       {.kind = Kind::HashCssModuleClassNames},
       missing({TransformPreconditionV0::SelectorIdentity{}}),
       true},
      {"layer-flatten without bundle",
       {.kind = Kind::LayerFlatten},
       missing({TransformPreconditionV0::ClosedStyleWorldBundle{}}),
       false},
      {"tree shaking at heuristic precision",
       {.kind = Kind::TreeShakeClass, .bundle = &bundle, .precision = FactPrecision::Heuristic},
       TransformBlockedReasonV0{model::TransformBlockedPrecisionBelowFloor{
           FactPrecision::Conservative, FactPrecision::Heuristic}},
       false},
      {"tree shaking, exact, without bundle",
       {.kind = Kind::TreeShakeValue, .precision = FactPrecision::Exact},
       missing({TransformPreconditionV0::ClosedWorldBundle{}}),
       false},
      {"tree shaking with bundle",
       {.kind = Kind::TreeShakeKeyframes, .bundle = &bundle},
       std::nullopt,
       true},
  };
  for (const Case& c : cases) {
    const dispatch::TransformPassDispatchResultV0 result = run(c.spec);
    EXPECT_EQ(blocked_reason(result), c.expected) << c.name;
    EXPECT_EQ(seen.called, c.called) << c.name;
    // A blocked pass must not hand on its IR, even if its entry point ran. Rows that are not
    // blocked make no claim about ir_kept here.
    if (c.expected) {
      EXPECT_FALSE(result.ir_kept) << c.name;
    }
  }
}

TEST(StructuralRunner, AnswersNoChangeWhereNothingApplies) {
  // With a rewrite map present, an empty answer no longer means a missing precondition. The map
  // {a, x_a} was usable but the entry point changed nothing, so the answer is no change and the IR
  // is dropped.
  const dispatch::TransformPassDispatchResultV0 hashing = run(
      {.kind = Kind::HashCssModuleClassNames, .context = {.class_name_rewrites = {{"a", "x_a"}}}});
  const auto* no_match = std::get_if<Draft::NoChange>(&hashing.draft.shape);
  ASSERT_TRUE(no_match);
  EXPECT_TRUE(std::holds_alternative<TransformNoChangeReasonV0::NoMatchingSelectorRewrite>(
      no_match->reason.shape));
  EXPECT_FALSE(hashing.ir_kept);

  const dispatch::TransformPassDispatchResultV0 native =
      run({.kind = Kind::NativeCssStaticEval, .dialect = StyleDialect::Less});
  const auto* not_css = std::get_if<Draft::NoChange>(&native.draft.shape);
  ASSERT_TRUE(not_css);
  EXPECT_TRUE(std::holds_alternative<TransformNoChangeReasonV0::DialectNotApplicable>(
      not_css->reason.shape));
  // seen belongs to the Less run just above, so this shows that the dialect was turned down before
  // the entry point was reached.
  EXPECT_FALSE(seen.called);

  // Any other entry point that succeeds keeps its IR, also without a change.
  const dispatch::TransformPassDispatchResultV0 dedup = run({.kind = Kind::RuleDeduplication});
  EXPECT_TRUE(std::holds_alternative<Draft::NoChange>(dedup.draft.shape));
  EXPECT_TRUE(dedup.ir_kept);
}

// The inputs can come from several sources, and the more specific one wins. Bundle and overrides
// deliberately hold different names, so each check shows which source was used.
TEST(StructuralRunner, HandsEachPassItsInputs) {
  ClosedWorldBundleV0 bundle;
  bundle.reachability.classes = {"bundle-class"};
  bundle.reachability.keyframes = {"spin", "fade"};
  // Just "spin" is listed while the bundle has "spin" and "fade". A merge of both lists would show
  // up as a second name.
  const TransformClosedWorldNameListsV0 override_lists{.keyframe_names = {"spin"}};
  const Names given_classes{"given"};
  run({.kind = Kind::TreeShakeKeyframes,
       .bundle = &bundle,
       .override_lists = &override_lists,
       .reachable_class_names = &given_classes});
  EXPECT_EQ(seen.keyframe_names, Names{"spin"});
  EXPECT_EQ(seen.class_names, given_classes);
  // Without an override and without given classes, both lists fall back to the bundle's
  // reachability.
  run({.kind = Kind::TreeShakeKeyframes, .bundle = &bundle});
  EXPECT_EQ(seen.keyframe_names, (Names{"spin", "fade"}));
  EXPECT_EQ(seen.class_names, Names{"bundle-class"});

  run({.kind = Kind::MediaStaticEval, .context = {.drop_dark_mode_media_queries = true}});
  // The context asks for dark mode to be dropped, yet the MediaStaticEval pass must not see the
  // request. Only the run of DeadMediaBranchRemoval with the flag set receives it.
  EXPECT_FALSE(seen.drop_dark_mode);
  run({.kind = Kind::DeadMediaBranchRemoval, .context = {.drop_dark_mode_media_queries = true}});
  EXPECT_TRUE(seen.drop_dark_mode);
  run({.kind = Kind::DeadMediaBranchRemoval});
  EXPECT_FALSE(seen.drop_dark_mode);

  const dispatch::TransformPassDispatchResultV0 inlined =
      run({.kind = Kind::ImportInline, .context = {.import_inlines = {{"a.css", "a{}"}}}});
  EXPECT_EQ(seen.import_inlines, 1u);
  // The inlines are also returned with the result, besides being handed to the entry point.
  EXPECT_EQ(inlined.import_inlines.size(), 1u);
}

TEST(StructuralRunner, TurnsRemovalsAndRefusalsIntoDrafts) {
  ClosedWorldBundleV0 bundle;
  const dispatch::TransformPassDispatchResultV0 shaken =
      run({.kind = Kind::TreeShakeClass, .bundle = &bundle, .entry = removing_entry});
  ASSERT_TRUE(std::holds_alternative<Draft::Applied>(shaken.draft.shape));
  // The fake changed no text, so this 1 stems from the single removal it reported.
  EXPECT_EQ(shaken.draft.outcome().mutation_count, 1u);
  ASSERT_EQ(shaken.semantic_removals.size(), 1u);
  // The fake's removal carries no pass id. The runner adds the "p" that run() passed in.
  EXPECT_EQ(shaken.semantic_removals[0].pass_id, "p");
  EXPECT_EQ(shaken.semantic_removals[0].name, "unused");

  const dispatch::TransformPassDispatchResultV0 refused =
      run({.kind = Kind::RuleMerging, .entry = fakes::commit_then_fail_entry});
  // An entry point that fails must give a rejected draft, not a blocked one: the pass was
  // attempted, so the detail names it, the status is PlannedOnly and the IR is not kept.
  const auto* rejected = std::get_if<Draft::Rejected>(&refused.draft.shape);
  ASSERT_TRUE(rejected);
  EXPECT_EQ(rejected->outcome.detail, "typed IR transaction rejected the rule merging rewrite");
  EXPECT_EQ(rejected->outcome.status, model::TransformPassRuntimeStatus::PlannedOnly);
  EXPECT_FALSE(refused.ir_kept);
}

// The evidence sets the ceiling. A bundle allows up to Exact, reachable names alone allow
// Heuristic, and with neither the answer is Unknown even if Exact is requested. Without a request,
// a bundle gives Conservative, not Exact.
TEST(ReachabilityPrecision, TakesTheLessPreciseOfEvidenceAndRequest) {
  const TransformExecutionContextV0 empty;
  const TransformExecutionContextV0 named{.reachable_keyframe_names = {"spin"}};
  struct Case {
    const TransformExecutionContextV0* context;
    bool bundle;
    std::optional<FactPrecision> requested;
    FactPrecision expected;
  };
  const Case cases[] = {
      {&empty, true, std::nullopt, FactPrecision::Conservative},
      {&empty, true, FactPrecision::Heuristic, FactPrecision::Heuristic},
      {&empty, true, FactPrecision::Exact, FactPrecision::Exact},
      {&empty, false, FactPrecision::Exact, FactPrecision::Unknown},
      {&named, false, std::nullopt, FactPrecision::Heuristic},
      {&named, false, FactPrecision::Unknown, FactPrecision::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_transform_reachability_precision(*c.context, c.bundle, c.requested),
              c.expected);
  }
}

// The screen bound beside nesting-unwrap is sure that the pass finds nothing
// only where the pass on the lowered IR finds nothing; returns whether it
// was sure.
bool check_nesting_unwrap_screen(std::string_view source, StyleDialect dialect) {
  const StructuralEntryBindingV0* binding =
      default_structural_operations().binding_for(Kind::NestingUnwrap);
  EXPECT_TRUE(binding && binding->finds_no_edit);
  // EXPECT_TRUE above does not stop the function, and ASSERT_TRUE cannot be used in one that
  // returns bool. The null checks are therefore repeated before the screen is called.
  if (!binding || !binding->finds_no_edit || !binding->finds_no_edit(source, dialect)) return false;
  const TransformIrV0 ir =
      zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(source, dialect,
                                                                                  "test");
  // Checked only after the screen said it was sure. A false "sure" would make a run skip edits
  // that the pass would have made, while an unsure answer merely costs a lowering.
  EXPECT_TRUE(domains::nesting::nesting_unwrap_edits(ir, dialect).edits.empty());
  return true;
}

TEST(StructuralScreen, NestingUnwrapIsScreenedOutOnlyWhereItFindsNothing) {
  struct Case {
    std::string_view source;
    StyleDialect dialect = StyleDialect::Css;
    // False means that the screen must decline to answer, not that the pass has work to do. The
    // flat Scss rule .a { b: c } nests nothing and is still expected to be unsure.
    bool sure = true;
  };
  const Case cases[] = {
      {""},
      {"a { color: red }"},
      {"@media (min-width: 1px) { .a { b: c } @supports (d: e) { .f { g: h } } }"},
      {"@keyframes k { from { opacity: 0 } 50% { opacity: .5 } to { opacity: 1 } }"},
      {"@font-face { font-family: x; src: url(a.woff) format(\"woff\") }"},
      {"@page :first { margin: 1in; @top-left { content: \"x\" } }"},
      {"@charset \"utf-8\"; @import url(x.css) screen; a { b: c }"},
      // A "&" or a brace in a string, a url or a comment nests nothing.
      {".a { content: \"{&}\"; background: url(x&y{.png) } /* .b { & } */ .c { d: e }"},
      // Nor does a "&" in a rule that holds no block.
      {"& .a { color: red } .b & { c: d }"},
      // A Less sheet is never unwrapped.
      {".a { color: red; .b { color: blue } }", StyleDialect::Less},
      // Nesting, which the pass unwraps.
      {".a { color: red; .b { color: blue } }", StyleDialect::Css, false},
      {".a { color: red; &:hover { color: blue } }", StyleDialect::Css, false},
      {".a { color: red; @media (min-width: 1px) { color: blue } }", StyleDialect::Css, false},
      {"@media print { .a { b: c; .d { e: f } } }", StyleDialect::Css, false},
      {"@keyframes k { from { .x { y: z } } }", StyleDialect::Css, false},
      {".a { @nest .b & { c: d } }", StyleDialect::Css, false},
      // Recovery, or a brace or `;` the parser may cut otherwise.
      {".a { color: red; .b { color: blue }", StyleDialect::Css, false},
      {".a { b: c } } .d { .e { f: g } }", StyleDialect::Css, false},
      {"@media x { .a { b: c }", StyleDialect::Css, false},
      {".a { b: f({) } .c { d: e }", StyleDialect::Css, false},
      {".a { b: f(}) .c { d: e } }", StyleDialect::Css, false},
      {"@media (a;b) { .a { b: c } }", StyleDialect::Css, false},
      {".a { b: (c } .d { e: f }", StyleDialect::Css, false},
      {"a { b: \"unclosed\n c: d }", StyleDialect::Css, false},
      {"<!-- a { b: c } -->", StyleDialect::Css, false},
      // Other dialects are not read.
      {".a { b: c }", StyleDialect::Scss, false},
      {".a { &:hover { b: c } }", StyleDialect::Scss, false},
      {".a\n  b: c\n", StyleDialect::Sass, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << zavel_syntax::dialect_name(c.dialect) << ": " << c.source);
    // Two checks in one: the helper compares a sure answer with the real pass, and the return
    // value is compared with the row, so a screen that became needlessly cautious fails as well.
    EXPECT_EQ(check_nesting_unwrap_screen(c.source, c.dialect), c.sure);
  }
}

TEST(StructuralScreen, NestingUnwrapIsScreenedOutOnThePublishedSheets) {
  for (const std::string_view path : testing::MINIFY_CORPUS_FILES) {
    const std::optional<std::string> sheet = testing::read_minify_corpus_file(path);
    // GTEST_SKIP returns from the whole test, so if the first missing sheet is met here, the
    // parser corpus below is not run either.
    if (!sheet) GTEST_SKIP() << "the npm packages of scripts/setup are not installed";
    SCOPED_TRACE(path);
    // Compiled CSS nests nothing: the screen must see that, or the run
    // lowers the sheet again for nothing.
    EXPECT_TRUE(check_nesting_unwrap_screen(*sheet, StyleDialect::Css));
  }
  for (const auto& [name, dialect] : testing::PARSER_CORPUS_FILES) {
    SCOPED_TRACE(name);
    const std::optional<std::string> sheet = testing::read_parser_corpus_file(name);
    ASSERT_TRUE(sheet) << "the parser's corpus file is missing";
    // The result is dropped on purpose: these sheets may nest, so being unsure is fine. What
    // counts is the check inside the helper that a sure answer is never wrong.
    check_nesting_unwrap_screen(*sheet, dialect);
  }
}

}  // namespace
}  // namespace structural_test
}  // namespace zavel_transform_passes::runtime::structural
