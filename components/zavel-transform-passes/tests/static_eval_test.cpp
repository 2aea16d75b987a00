/*
 * Checks how media, supports and container conditions are decided from their text alone, in two
 * layers. The earlier tests call the text functions directly: verdicts on conditions, splitting,
 * name stripping, range normalising and finding a rule's block. The later ones lower a sheet to a
 * TransformIrV0, let a pass rewrite it in place, and compare the IR's source and the returned
 * count with a table row. An empty optional from a pass means that it was refused, while 0 means
 * that it ran and found nothing to do. Tests that count commits read shared telemetry, so they
 * reset it just before the pass they measure.
 */
#include "zavel-transform-passes/src/domains/static_eval.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::static_eval {
namespace static_eval_test {
namespace {

using zavel_cascade::supports::StaticSupportsEvalVerdictV0;
using zavel_syntax::StyleDialect;

constexpr auto TRUE = StaticMediaOutcome::AlwaysTrue;
constexpr auto FALSE = StaticMediaOutcome::AlwaysFalse;
// Undecided means "not proven either way". Some contradictions get it too: no width meets (100px <
// width < 200px) and (width < 50px), yet that row expects Undecided.
constexpr auto UNDECIDED = StaticMediaOutcome::Undecided;

// The dialect is given once here and again to the pass, and nothing ties the two together, so a
// test for Less or Scss has to hand the same one to both.
TransformIrV0 lower(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, dialect, "test");
}

// A comma list is true as soon as one query is, so "print, all" is AlwaysTrue, and false only if
// all its queries are. An "and" chain is the reverse: one false part settles it, even beside
// undecided ones, as in "screen and not all".
TEST(StaticMediaCondition, DecidesOnlyWhatNoEnvironmentChanges) {
  struct Case {
    std::string_view condition;
    // With this set, (prefers-color-scheme: dark) counts as false, which also makes an "and" chain
    // around it false.
    bool drop_dark_mode;
    StaticMediaOutcome outcome;
  };
  // Bounds contradict each other only if no size is left between them. min 400px with max 400px
  // still admits exactly 400px and stays Undecided, while > 400px with <= 400px admits nothing.
  // Bounds in different units, such as 30em and 10px, are not compared, since their order depends
  // on the font size.
  const Case cases[] = {
      {"all", false, TRUE},
      {"not all", false, FALSE},
      {"screen", false, UNDECIDED},
      {"(orientation: landscape)", false, UNDECIDED},
      {"only all", false, TRUE},
      {"print, all", false, TRUE},
      {"not all, not all", false, FALSE},
      {"screen, not all", false, UNDECIDED},
      {"not (color)", false, UNDECIDED},
      {"not (not all)", false, TRUE},
      {"screen and not all", false, FALSE},
      {"all and all", false, TRUE},
      {"(min-width: 500px) and (max-width: 400px)", false, FALSE},
      {"(min-width: 400px) and (max-width: 400px)", false, UNDECIDED},
      {"(width > 400px) and (width <= 400px)", false, FALSE},
      {"(width = 400px) and (width < 400px)", false, FALSE},
      {"(min-width: 30em) and (max-width: 10px)", false, UNDECIDED},
      {"(min-width: 10px) and (max-width: 5px)", false, FALSE},
      {"(min-width: calc(100px + 20px)) and (max-width: 110px)", false, FALSE},
      {"(100px < width < 200px) and (width < 50px)", false, UNDECIDED},
      {"landscape and (max-width: 1px) and (min-width: 2px)", false, FALSE},
      {"(width<0px)", false, FALSE},
      {"(height<0px)", false, FALSE},
      // A zero-size viewport matches these.
      {"(max-width: 0px)", false, UNDECIDED},
      {"(max-height: 0px)", false, UNDECIDED},
      {"(width<=0px)", false, UNDECIDED},
      {"(height<=0px)", false, UNDECIDED},
      {"(prefers-color-scheme: dark)", false, UNDECIDED},
      {"(prefers-color-scheme: dark)", true, FALSE},
      {"screen and (prefers-color-scheme: dark)", true, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(evaluate_static_media_condition(c.condition, c.drop_dark_mode), c.outcome);
  }
}

// Input nested this deep must not use up the stack. Both evaluators answer with their cautious
// value instead: Undecided for media, and true, "may hold", for containers.
TEST(StaticMediaCondition, DeepNestingIsUndecidedWithoutDeepRecursion) {
  for (std::string_view opener : {"(", "not ("}) {
    std::string condition;
    // The parentheses balance, and 100000 is an even number of negations, so plain logic would
    // make both strings true. An Undecided answer therefore comes from the depth and not from
    // malformed text.
    for (int i = 0; i < 100000; ++i) condition += opener;
    condition += "all";
    condition.append(100000, ')');
    SCOPED_TRACE(opener);
    EXPECT_EQ(evaluate_static_media_condition(condition, false), UNDECIDED);
    EXPECT_TRUE(evaluate_static_container_condition(condition));
  }
  // Moderate nesting is still worked out: "not all" is false, the next "not" makes it true and the
  // outermost makes it false again.
  EXPECT_EQ(evaluate_static_media_condition("not (not (not all))", false), FALSE);
}

// An empty result covers two situations: the separator does not occur as a separator, or a part
// would be empty. Callers cannot tell them apart from the result.
TEST(StaticMediaCondition, SplitsOnlyAtWholeKeywordsOutsideParentheses) {
  using Parts = std::vector<std::string_view>;
  EXPECT_EQ(parse_static_media_top_level_parts("a and (b and c) and d", "and"),
            (Parts{"a", "(b and c)", "d"}));
  // The letters "and" inside a longer word do not split it, nor does "-and", where the hyphen
  // makes them part of an identifier.
  EXPECT_EQ(parse_static_media_top_level_parts("landscape", "and"), std::nullopt);
  EXPECT_EQ(parse_static_media_top_level_parts("a-and b", "and"), std::nullopt);
  // The trailing comma leaves an empty second part, so the whole split is given up and "a" alone
  // is not returned.
  EXPECT_EQ(parse_static_media_top_level_parts("a, ", ","), std::nullopt);
  EXPECT_EQ(parse_static_media_top_level_parts("a,b", ","), (Parts{"a", "b"}));
}

// Containers get a two-valued answer, and false is the strong one: it is given only where no size
// can satisfy the condition. Sizes cannot be negative, so (max-width: -1px) is impossible, whereas
// (min-width: -10px) holds for any size.
TEST(StaticContainerCondition, NeverHoldsOnlyForImpossibleAbsoluteSizes) {
  struct Case {
    std::string_view condition;
    // True covers both "surely holds" and "not known", so it must not be read as proof that the
    // rule applies. Conditions with "or" or "not", em bounds and style() queries all land here.
    bool may_hold;
  };
  const Case cases[] = {
      {"(width < 0px)", false},
      {"(max-width: -1px)", false},
      {"(width <= 0px)", true},
      {"(min-width: 500px) and (max-width: 400px)", false},
      {"(min-inline-size: 50px) and (inline-size < 50px)", false},
      {"(min-width: 50em) and (max-width: 10em)", true},
      {"(width < 0px) or (width > 1px)", true},
      {"not (width < 0px)", true},
      {"(min-width: -10px)", true},
      {"(block-size = 10px) and (block-size > 10px)", false},
      {"style(--x: 1)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(evaluate_static_container_condition(c.condition), c.may_hold);
  }
}

// A leading identifier is a name only if a condition follows it after a space. "style(" is a
// function because its parenthesis is attached, "not" is an operator, and a lone "card" has no
// condition behind it, so it is merely trimmed.
TEST(StaticContainerName, IsStrippedOnlyBeforeACondition) {
  struct Case {
    std::string_view prelude;
    std::string_view condition;
  };
  const Case cases[] = {
      {"card (width < 0px)", "(width < 0px)"},
      {"sidebar scroll-state(stuck: top)", "scroll-state(stuck: top)"},
      {"style(--x: 1)", "style(--x: 1)"},
      {" card ", "card"},
      {"not (width < 0px)", "not (width < 0px)"},
      {"(width > 1px)", "(width > 1px)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prelude);
    EXPECT_EQ(strip_static_container_name(c.prelude), c.condition);
  }
}

TEST(StaticMediaRange, NormalisesWidthAndHeightFeatures) {
  struct Case {
    std::string_view prelude;
    // Empty if there is nothing to rewrite. That includes a condition already in the normal form,
    // such as (width>=768px), so normalising a result a second time reports no change and a
    // repeated sweep comes to an end.
    std::optional<std::string> normalized;
  };
  // min- and max- become >= and <=, and a feature on the right is moved to the left with its
  // operator turned round: 400px > height gives height<400px. A two-sided range becomes two
  // features joined by "and". In the last row this is possible beside a "not" because the comma
  // puts the "not" in a separate query.
  const Case cases[] = {
      {"screen and (min-width: 768px)", "screen and (width>=768px)"},
      {"(min-width: 30EM)", "(width>=30em)"},
      {"(min-width: 0.50em)", "(width>=.5em)"},
      {"(MAX-HEIGHT: calc(100px + 20px))", "(height<=120px)"},
      {"(100px <= width <= 200px)", "(width>=100px) and (width<=200px)"},
      {"(400px > height)", "(height<400px)"},
      {"(width>=768px)", std::nullopt},
      {"(min-width: var(--x))", std::nullopt},
      {"(orientation: landscape)", std::nullopt},
      {"print", std::nullopt},
      // Splitting the group would change what the query means.
      {"not (100px<width<=200px)", std::nullopt},
      {"(hover) or (100px<width<200px)", std::nullopt},
      {"not print, (100px<width<200px)", "not print, (width>100px) and (width<200px)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prelude);
    EXPECT_EQ(normalize_simple_media_range_features(c.prelude), c.normalized);
  }
}

TEST(StaticAtRuleView, FindsTheBlockPastStringsAndComments) {
  // The braces in the comment and in the string must not be counted. Taking the first for the
  // block's start would cut the prelude short, and taking the second for its end would cut the
  // body short.
  const std::string_view source = R"(  @MEDIA print /* { */ { a::after { content: '}' } }  )";
  // The end offset leaves out the two trailing spaces, so the range stops right after the closing
  // brace. The name is passed in lower case and still matches @MEDIA.
  const auto view = static_at_rule_ir_view(source, 0, source.size() - 2, "@media");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->prelude, "print /* { */");
  EXPECT_EQ(view->body, "a::after { content: '}' }");
  // The rule starts at its "@", behind the two leading spaces of the range.
  EXPECT_EQ(view->rule_start, 2u);
  // In turn: no block, a block that is never closed, text after the closing brace, another
  // at-rule, and a longer name that merely begins with @media.
  for (std::string_view rule : {"@media print;", "@media all { a{}", "@media all } {",
                                "@supports x {}", "@media-x all {}"}) {
    SCOPED_TRACE(rule);
    EXPECT_EQ(static_at_rule_ir_view(rule, 0, rule.size(), "@media"), std::nullopt);
  }
  // A range whose start lies after its end yields no view.
  EXPECT_EQ(static_at_rule_ir_view("@media x {}", 4, 2, "@media"), std::nullopt);
}

struct PassCase {
  std::string_view source;
  std::string_view printed;
  // Counts decisions, not rules: a rule that is first normalised and then removed adds 2.
  uint64_t count;
};

// The pass edits the IR it is given, so the text is read from that IR afterwards. ASSERT_TRUE
// returns from this helper, which ends the table at a refused pass and keeps *count from being
// read while empty.
template <class Pass> void check_pass(std::span<const PassCase> cases, Pass pass) {
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.source);
    TransformIrV0 ir = lower(c.source);
    const auto count = pass(ir);
    ASSERT_TRUE(count);
    EXPECT_EQ(ir.source, c.printed);
    EXPECT_EQ(*count, c.count);
  }
}

TEST(StaticMediaPass, UnwrapsRemovesAndRewritesSweepBySweep) {
  // One decision can enable the next. (100px <= width <= 50px) is first split into width>=100px
  // and width<=50px, which counts 1; those bounds then contradict each other, so the rule is
  // removed and the count is 2. Text outside a removed rule stays, which is why the newline before
  // b{} is still expected.
  const PassCase cases[] = {
      {"@MEDIA ALL { a{} }", "a{}", 1},
      {"@media not all { a{} }\nb{}", "\nb{}", 1},
      {"@media screen and (min-width: 768px) { a{} }", "@media screen and (width>=768px) { a{} }",
       1},
      {"@media (100px <= width <= 200px) { a{} }",
       "@media (width>=100px) and (width<=200px) { a{} }", 1},
      {"@media (100px <= width <= 50px) { a{} }", "", 2},
      {"@media not (100px<width<=200px) { a{} }", "@media not (100px<width<=200px) { a{} }", 0},
      {"@media (min-width: 0.50em) { a{} }", "@media (width>=.5em) { a{} }", 1},
      {"@media (min-width: var(--x)) { a{} }", "@media (min-width: var(--x)) { a{} }", 0},
      {"@media all { @media not all { b{} } c{} }", " c{}", 2},
      {"@media all { a::after { content: '}' } }", "a::after { content: '}' }", 1},
      {"@media print; a{}", "@media print; a{}", 0},
      {"a{}", "a{}", 0},
  };
  check_pass(cases, [](TransformIrV0& ir) {
    return evaluate_static_media_rules_with_ir_transaction_on_ir(ir, StyleDialect::Css, false);
  });
  for (bool drop : {true, false}) {
    TransformIrV0 ir = lower("@media (prefers-color-scheme: dark) { a{} }");
    // This tests that the optional has a value, not that the count is nonzero. Without dropping,
    // the pass changes nothing and still has to succeed.
    ASSERT_TRUE(evaluate_static_media_rules_with_ir_transaction_on_ir(ir, StyleDialect::Css, drop));
    EXPECT_EQ(ir.source, drop ? "" : "@media (prefers-color-scheme: dark) { a{} }");
  }
}

// Committed sweep by sweep, the first sweep unwraps the outer rule and the
// IR refuses the transaction of the second: the IR must not keep the first
// sweep either. The pass's one transaction puts the final rules in place.
TEST(StaticMediaPass, ARefusedLaterSweepLeavesTheIrAsItWas) {
  const std::string_view source =
      "@media all { @media all {@media all {@keyframes k { from { a: b } "
      "}@font-face { src: url(x) }\n }} }";
  helpers::ir_transaction::reset_structural_ir_transaction_telemetry();
  TransformIrV0 ir = lower(source);
  const TransformIrV0 before = ir;
  EXPECT_FALSE(evaluate_static_media_rules_sweep_by_sweep_on_ir(ir, StyleDialect::Css, false));
  // One commit shows that the first sweep did go through. The comparison below therefore checks
  // that the IR was put back, not merely that it was never touched.
  EXPECT_EQ(helpers::ir_transaction::structural_ir_transaction_telemetry().transaction_commit_count,
            1u);
  EXPECT_EQ(ir, before);

  // The telemetry still holds the commit of the run above; without this reset the count below
  // would be 2. The IR can be used again because it was just compared with its first state.
  helpers::ir_transaction::reset_structural_ir_transaction_telemetry();
  EXPECT_EQ(evaluate_static_media_rules_with_ir_transaction_on_ir(ir, StyleDialect::Css, false),
            3u);
  EXPECT_EQ(ir.source, "@keyframes k { from { a: b } }@font-face { src: url(x) }");
  EXPECT_EQ(helpers::ir_transaction::structural_ir_transaction_telemetry().transaction_commit_count,
            1u);
}

// Deciding every level on the text and committing once gives the text and
// the count that committing each sweep gives, whatever mix of decided and
// undecided levels the rules nest.
TEST(StaticMediaPass, OneTransactionMatchesCommittingEachSweep) {
  struct Case {
    std::string source;
    StyleDialect dialect = StyleDialect::Css;
  };
  std::string chain;
  for (int level = 0; level < 150; ++level) chain += "@media all {\n";
  chain += "a { color: red }\n";
  for (int level = 0; level < 150; ++level) chain += "}\n";
  // No expected text is given, because the sweep-by-sweep function serves as the reference. A
  // change that shifts both functions alike would pass here and must be caught by the tables that
  // spell out their output.
  const Case cases[] = {
      {"@media all { @media all { @media all { @media all { a{} } } } }"},
      {"@media all { @media not all { b{} } c{} }"},
      {"x{} @media print { @media all { @media (min-width: 1px) { @media not all { x{} } y{} } } } "
       "z{}"},
      {"@media all { @media (100px <= width <= 50px) { a{} } b{} }\n@media all{c{}}"},
      {"@media screen and (min-width: 768px) { @media all { @media (max-width: 10px) { a{} } } }"},
      {"@media all { a{} } @media all { @media all { b{} } } c{} @media not all { d{} }"},
      {"a { @media all { @media all { b: c; } } }"},
      {"@media all { /* } */ @media all { a::after { content: '}' } } @media print{} }"},
      {"@media all { @media all { color: red; } }", StyleDialect::Less},
      {"@media all { .a { @media all { &:hover { b: c } } } }", StyleDialect::Scss},
      {"@media all { @media all { d{} } // }\n}", StyleDialect::Scss},
      {"@media all {\n@media all {\n@media all {\na{}\n}\n} b{}\n}\n"},
      {chain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TransformIrV0 once = lower(c.source, c.dialect);
    // Copied before either function runs, so both start from the same lowered IR.
    TransformIrV0 swept = once;
    const auto count =
        evaluate_static_media_rules_with_ir_transaction_on_ir(once, c.dialect, false);
    const auto reference =
        evaluate_static_media_rules_sweep_by_sweep_on_ir(swept, c.dialect, false);
    ASSERT_TRUE(count && reference);
    EXPECT_EQ(*count, *reference);
    EXPECT_EQ(once.source, swept.source);
  }
  // Where the final rules read as a sheet, they take the outer rule's place
  // in one commit, however deep the chain.
  helpers::ir_transaction::reset_structural_ir_transaction_telemetry();
  TransformIrV0 ir = lower(chain);
  // Each of the 150 levels counts as a decision, although the telemetry below must show a single
  // commit.
  EXPECT_EQ(evaluate_static_media_rules_with_ir_transaction_on_ir(ir, StyleDialect::Css, false),
            150u);
  EXPECT_EQ(helpers::ir_transaction::structural_ir_transaction_telemetry().transaction_commit_count,
            1u);
}

// Committed sweep by sweep, the IR cannot print these sheets once a level
// is unwrapped into its parent's place; the one transaction can.
TEST(StaticMediaPass, UnwrapsMixedChainsInOneTransaction) {
  // In the last row the outer "all" and the inner "all" are unwrapped and "not all" is removed,
  // which makes 3. The undecided print rule stays, and the two spaces before c{} are what
  // surrounded the removed rule.
  const PassCase cases[] = {
      {"@media all {\n@media all {\n@media all {\n@media print {\na{}\n}\n}\n}\n}",
       "@media print {\na{}\n}", 3},
      {"@media all { @media all { @media all { @media all { a{} } b{} } } b{} }", "a{} b{} b{}", 4},
      {"@media all { @media print { @media all { @media not all { a{} } c{} } } }",
       "@media print {  c{} }", 3},
  };
  check_pass(cases, [](TransformIrV0& ir) {
    return evaluate_static_media_rules_with_ir_transaction_on_ir(ir, StyleDialect::Css, false);
  });
}

// Rewrites whose text could not stand where it lands are left out.
TEST(StaticMediaPass, LeavesRulesThatCannotMoveSafely) {
  // A bare declaration has no place at the top level of a CSS sheet. Inside a rule it can move,
  // but only with its semicolon, since otherwise it could run into whatever follows. An unclosed
  // block elsewhere in the sheet keeps even a complete rule from being unwrapped.
  const PassCase cases[] = {
      {"@media all { color: red; }", "@media all { color: red; }", 0},
      {"a { @media all { b: c } }", "a { @media all { b: c } }", 0},
      {"a { @media all { b: c; } }", "a { b: c; }", 1},
      {"@media all { a{} } b{", "@media all { a{} } b{", 0},
      {"@media (min-width: 1px /* x */) { a{} }", "@media (min-width: 1px /* x */) { a{} }", 0},
      {"@media-x all { a{} }", "@media-x all { a{} }", 0},
      // A closed comment after the last rule moves with it.
      {"@media all { a{} /* c */ }", "a{} /* c */", 1},
  };
  check_pass(cases, [](TransformIrV0& ir) {
    return evaluate_static_media_rules_with_ir_transaction_on_ir(ir, StyleDialect::Css, false);
  });
}

// In Scss a // comment runs to the end of its line. The first source hides a brace in one; the
// second ends its body with one, so once unwrapped and trimmed it would swallow whatever came next
// on that line. The pass must still succeed, just without changing the text.
TEST(StaticMediaPass, KeepsABlockALineCommentWouldCut) {
  for (const std::string_view source :
       {"@media all { a { b: c } // }\n d{} }", "@media all { a { b: c } // c\n}"}) {
    TransformIrV0 ir = lower(source, StyleDialect::Scss);
    ASSERT_TRUE(
        evaluate_static_media_rules_with_ir_transaction_on_ir(ir, StyleDialect::Scss, false));
    EXPECT_EQ(ir.source, source);
  }
}

TEST(StaticSupportsPass, FollowsTheVerdictUnderTheCapability) {
  struct Case {
    std::string_view source;
    // An empty optional and a default-constructed capability are different inputs: for the same
    // grid rule the first leads to unwrapping, the second to no change.
    std::optional<SupportsTargetCapabilityV0> capability;
    std::string_view printed;
    uint64_t count;
  };
  // Current browsers support grid; a target capability that vouches for
  // nothing leaves it unknown; an old prefixed property is never supported.
  const Case cases[] = {
      {"@supports (display: grid) { a{} }", std::nullopt, "a{}", 1},
      {"@supports (-ms-grid-row: 1) { a{} }", std::nullopt, "", 1},
      {"@supports (display: grid) { a{} }", SupportsTargetCapabilityV0{},
       "@supports (display: grid) { a{} }", 0},
      {"@supports (display: grid) { @supports not (display: flex) { x{} } y{} }", std::nullopt,
       " y{}", 2},
      {"", std::nullopt, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TransformIrV0 ir = lower(c.source);
    const auto count = evaluate_static_supports_rules_with_ir_transaction_on_ir(
        ir, StyleDialect::Css, c.capability);
    ASSERT_TRUE(count);
    EXPECT_EQ(ir.source, c.printed);
    EXPECT_EQ(*count, c.count);
  }
}

TEST(StaticContainerPass, RemovesOnlyImpossibleRules) {
  // These rows either remove a rule or keep it as it is; none expects an unwrap. A rule with just
  // a name states no size that could be impossible, so it stays.
  const PassCase cases[] = {
      {"@container card (width < 0px) { a{} }", "", 1},
      {"@container card (width <= 0px) { a{} }", "@container card (width <= 0px) { a{} }", 0},
      {"@container (min-width: 500px) and (max-width: 400px) { a{} }", "", 1},
      {"@container sidebar scroll-state(stuck: top) { a{} }",
       "@container sidebar scroll-state(stuck: top) { a{} }", 0},
      {"@container card { a{} }", "@container card { a{} }", 0},
  };
  check_pass(cases, [](TransformIrV0& ir) {
    return evaluate_static_container_rules_with_ir_transaction_on_ir(ir, StyleDialect::Css);
  });
}

// The two collectors agree on flat sheets but not on nested ones: for one @supports inside another
// the IR gives 1 candidate and the lexer 2. A rule without a block is a candidate for neither.
TEST(StaticSupportsCandidates, IrTakesOutermostRulesLexerTakesAll) {
  struct Case {
    std::string_view source;
    std::size_t from_ir;
    std::size_t from_lexer;
  };
  const Case cases[] = {
      {"@supports (a: b) { @supports (c: d) { x{} } }", 1, 2},
      {"@supports (display: grid);", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(
        collect_static_supports_proof_candidates_from_ir(lower(c.source), std::nullopt).size(),
        c.from_ir);
    const auto lexed = collect_static_supports_proof_candidates_with_lexer(
        c.source, StyleDialect::Css, std::nullopt);
    EXPECT_EQ(lexed.size(), c.from_lexer);
  }
  const std::string_view source = "x{} @supports (display: grid) { a{} }";
  const auto candidates =
      collect_static_supports_proof_candidates_with_lexer(source, StyleDialect::Css, std::nullopt);
  // Stops the test before candidates[0] is read from an empty list.
  ASSERT_EQ(candidates.size(), 1u);
  // "x{} " takes up 4 bytes, so the rule starts at 4. The end is exclusive and equals the source
  // length because the rule closes the sheet.
  EXPECT_EQ(candidates[0].start, 4u);
  EXPECT_EQ(candidates[0].end, source.size());
  EXPECT_EQ(candidates[0].witness.condition, "(display: grid)");
  EXPECT_EQ(candidates[0].witness.verdict, StaticSupportsEvalVerdictV0::AlwaysTrue);
  // With nothing nested, both ways must give equal candidates, offsets and witness included.
  EXPECT_EQ(collect_static_supports_proof_candidates_from_ir(lower(source), std::nullopt),
            candidates);
}

}  // namespace
}  // namespace static_eval_test
}  // namespace zavel_transform_passes::domains::static_eval
