/*
 * Checks how native CSS conditionals are decided and folded. For an "if()" call, branches are
 * tried in order and a decision records the reason, the branches and, if settled, the chosen
 * value. For conditional rules, a map from a rule's start offset to its truth drives the edits
 * that keep one block of a chain. The later tests check where those maps come from and compare
 * them with the maps read off the full control-flow value analysis, which must give the same
 * entries.
 */
#include "zavel-scss-eval/src/native_css/if_decisions.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"
#include "zavel-scss-eval/src/native_css/evaluator.hpp"
#include "zavel-scss-eval/src/native_css/functions.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::native_css::if_decisions {
namespace {

using zavel_syntax::StyleDialect;
using Reason = NativeCssIfFunctionReasonV0;

// Records a failure if there is no surface, then returns an empty list so that the caller's size
// check fails in turn.
std::vector<ZavelScssEvalNativeCssIfFunctionDecisionV0> decisions_of(std::string_view css) {
  auto surface = evaluator::summarize_native_css_if_function_decisions(css, StyleDialect::Css);
  EXPECT_TRUE(surface.has_value());
  return surface ? surface->functions : std::vector<ZavelScssEvalNativeCssIfFunctionDecisionV0>{};
}

TEST(NativeCssIfDecisions, DecidesFromTheFirstBranchThatMustWin) {
  struct Case {
    std::string_view value;
    Reason reason;
    std::optional<uint32_t> selected_index;
    std::optional<std::string> selected_value;
    std::size_t branch_count;
  };
  // The selected index counts written segments, not listed branches: in "if(x; else: 1px)" the x
  // has no colon and is no branch, so there is one branch but the index is 1. A runtime or unknown
  // condition before the winner blocks the decision, since it might win first. Once a branch must
  // win, an empty or dynamic value still leaves nothing selected. The value "gif(1)" counts as
  // dynamic because it ends in "if(" at the parenthesis.
  const Case cases[] = {
      {"if(else: 1px)", Reason::StaticWinner, 0, "1px", 1},
      {"if(x; else: 1px)", Reason::StaticWinner, 1, "1px", 1},
      {"IF(ELSE: 2px)", Reason::StaticWinner, 0, "2px", 1},
      {"if(media(width > 1px): a; else: b)", Reason::RuntimeConditionBeforeWinner, {}, {}, 2},
      {"if(style(--x: 1): a; else: b)", Reason::RuntimeConditionBeforeWinner, {}, {}, 2},
      {"if(foo: a; else: b)", Reason::UnknownConditionBeforeWinner, {}, {}, 2},
      {"if(supports(display: grid): a; else: b)", Reason::StaticWinner, 0, "a", 2},
      {"if(supports(not (display: grid)): a)", Reason::NoStaticallySelectedBranch, {}, {}, 1},
      {"if(else:)", Reason::EmptySelectedBranch, {}, {}, 1},
      {"if(else: var(--x))", Reason::RuntimeDependentValue, {}, {}, 1},
      {"if(else: gif(1))", Reason::RuntimeDependentValue, {}, {}, 1},
  };
  for (const Case& c : cases) {
    const auto decisions = decisions_of(std::string("a { b: ") + std::string(c.value) + "; }");
    ASSERT_EQ(decisions.size(), 1u) << c.value;
    const auto& decision = decisions.front();
    EXPECT_EQ(decision.reason, c.reason) << c.value << ": " << base::enum_text(decision.reason);
    EXPECT_EQ(decision.selected_branch_index, c.selected_index) << c.value;
    EXPECT_EQ(decision.selected_value, c.selected_value) << c.value;
    EXPECT_EQ(decision.branches.size(), c.branch_count) << c.value;
    // The span covers the whole call, including its closing parenthesis, so its length equals that
    // of the written value.
    EXPECT_EQ(decision.source_span_end - decision.source_span_start, c.value.size()) << c.value;
  }
}

TEST(NativeCssIfDecisions, SupportsBranchCarriesTheModernBrowserWitness) {
  const auto decisions = decisions_of("a { b: if(supports(display: grid): a; else: b); }");
  ASSERT_EQ(decisions.size(), 1u);
  const auto& branch = decisions[0].branches[0];
  EXPECT_EQ(branch.condition_kind, NativeCssIfConditionKindV0::Supports);
  ASSERT_TRUE(branch.supports_witness.has_value());
  // The witness must equal what the cascade evaluator says for the condition inside "supports",
  // here with its own parentheses, under the same browser assumption.
  EXPECT_EQ(branch.supports_witness,
            zavel_cascade::supports::evaluate_static_supports_condition(
                "(display: grid)", zavel_cascade::supports::ModernBrowser{}));
  EXPECT_EQ(decisions[0].branches[1].supports_witness, std::nullopt);
}

TEST(NativeCssIfDecisions, NestedCallsGetDecisionsOfTheirOwnAndNonCallsNone) {
  // The inner call sits in the outer one's value, and each gets an entry.
  EXPECT_EQ(decisions_of("a { b: if(else: if(else: 1px)); }").size(), 2u);
  // None of these is a usable call: another name, a bare word, an argument without any branch, and
  // a call whose parenthesis is not closed.
  EXPECT_EQ(decisions_of("a { b: iff(else: 1px); c: if; d: if(x); e: if(else: 1px }").size(), 0u);
  EXPECT_EQ(evaluator::summarize_native_css_if_function_decisions("a{b:if(else:1px)}",
                                                                  StyleDialect::Scss),
            std::nullopt);
}

TEST(NativeCssIfDecisions, FullyStaticValues) {
  // A double hyphen makes a value dynamic even in the middle of a word, as in "a--b", while single
  // hyphens do not. Blank text is not static either.
  const std::pair<std::string_view, bool> cases[] = {
      {"calc(1px + 2px)", true},
      {"CALC(VAR(--a))", false},
      {"  ", false},
      {"a--b", false},
      // A dynamic name counts only glued to its "(", in any case and after
      // any text; the first byte and the last are reached too.
      {"Media(x)", false},
      {"1px supports(x)", false},
      {"xenv(a)", false},
      {"calc(1px) IF(", false},
      {"attr (x)", true},
      {"media", true},
      {"a-b -", true},
      {"(if)", true},
  };
  for (const auto& [value, fully_static] : cases)
    EXPECT_EQ(native_css_if_value_is_fully_static(value), fully_static) << value;
}

// The plan's text for one rule whose truth the map gives.
std::optional<std::string> folded(std::string_view css, std::optional<bool> truth) {
  const auto tokens = functions::lex_css(css);
  BranchTruthiness map;
  // The entry is keyed by offset 0, so the rule under test must be the first thing in the text.
  // Without a truth the map stays empty, which stands for an undecided condition.
  if (truth) map[0] = *truth;
  const auto edits = native_css_conditional_rule_static_edits(
      css, tokens, "@when", NativeCssStaticEditKindV0::WhenRuleBranchFold, map);
  if (edits.empty()) return std::nullopt;
  // The replacement below applies just the first edit, so a second one would be lost without this
  // check.
  EXPECT_EQ(edits.size(), 1u);
  std::string text(css);
  return text.replace(edits[0].start, edits[0].end - edits[0].start, edits[0].replacement);
}

TEST(NativeCssConditionalRules, FoldsTheKeptBranchOfTheWholeChain) {
  struct Case {
    std::string_view css;
    std::optional<bool> truth;
    std::optional<std::string> expected;
  };
  // The edit spans the chain and leaves the inner text of one block, or nothing. In the second row
  // " b " is followed by the untouched " c", which gives two blanks. A false first rule followed
  // by "@else y" cannot be folded, because the map says nothing about y; a true first rule can, as
  // later branches no longer matter. A rule or "@else" without a block stops the fold, even when
  // the first condition is true.
  const Case cases[] = {
      {"@when x { a { b: c } } d {}", false, " d {}"},
      {"@when x { a } @else { b } c", false, " b  c"},
      {"@when x { a } @else y { b } c", false, std::nullopt},
      {"@when x { a } @else { b }", std::nullopt, std::nullopt},
      {"@when x { a } c", true, " a  c"},
      {"@when x { a } @else y { b } c", true, " a  c"},
      // The whole chain goes, not just its first "@else".
      {"@when x { a } @else y { b } @else { c } d", true, " a  d"},
      {"@when x { a } @else y { b } @else { c } d", false, std::nullopt},
      {"@when x { a } @else { b } @else;", true, std::nullopt},
      {"@when x;", true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(folded(c.css, c.truth), c.expected) << c.css;
}

TEST(NativeCssConditionalRules, SupportsConditionsAreDecidedByTheAnalysis) {
  const auto maps = native_css_branch_truthiness_maps(
      "@when supports(display: grid) { a {} } @when supports(not (display: grid)) { b {} }"
      " a { b: if(supports(display: grid): 1; else: 2) }");
  // Keys are byte offsets of the rules: the first rule and the blank after it take 39 bytes, so
  // the second starts at 39.
  EXPECT_EQ(maps.when_rules, (BranchTruthiness{{0, true}, {39, false}}));
  // The "if()" call goes into a map of its own, apart from the two rules.
  EXPECT_EQ(maps.if_functions.size(), 1u);
  EXPECT_TRUE(native_css_branch_truthiness_maps("a { b: c }").when_rules.empty());
}

// The maps read off the whole value analysis: each block whose truthiness it
// decides, entered at the start of the graph block with the same node key,
// in the map of that block's construct.
NativeCssBranchTruthinessMaps maps_from_the_value_analysis(std::string_view css) {
  // The graph gives each block its name and position and the analysis gives its truth, so neither
  // alone is enough to fill the maps.
  NativeCssBranchTruthinessMaps maps;
  const auto graph = control_flow::edge_ir::build_scss_control_flow_graph(css, StyleDialect::Css);
  const auto analysis =
      control_flow::value_analysis::analyze_scss_control_flow_values_with_truthiness_consumer(
          css, StyleDialect::Css, {}, true);
  // If either half is missing the maps stay empty, which then shows as a mismatch for any source
  // with decided conditions.
  if (!graph || !analysis) return maps;
  for (const auto& block : analysis->blocks) {
    // A block without a truth is left out, so an absent entry means undecided and is not the same
    // as false.
    if (!block.transfer_truthiness) continue;
    for (const auto& [id, graph_block] : graph->blocks) {
      // The node key is what the two structures share; the graph's own block id plays no part in
      // the match.
      if (graph_block.node_key != block.node_key) continue;
      const zavel_syntax::keyword::CssKeywordText name(graph_block.at_rule_name);
      BranchTruthiness* map = name.equals("@when")  ? &maps.when_rules
                              : name.equals("@if")  ? &maps.if_rules
                              : name.equals("if()") ? &maps.if_functions
                                                    : nullptr;
      // Blocks of other constructs, such as "@media", have no map and are passed over.
      if (map != nullptr) {
        (*map)[static_cast<uint32_t>(graph_block.source_span_start)] =
            *block.transfer_truthiness == "truthy";
      }
    }
  }
  return maps;
}

// The maps skip the analysis's fixpoint, on the grounds that a CSS block's
// truthiness never depends on what flows into it; they must say what the
// analysis says.
TEST(NativeCssConditionalRules, TruthinessMapsAgreeWithTheValueAnalysis) {
  // The cases mix decided conditions with ones that stay open, such as variables and media
  // queries, and nest rules and calls within one another. Agreement therefore has to cover which
  // entries are absent as well as the truth of those present.
  const std::string_view cases[] = {
      "@when supports(display: grid) { a {} } @else { b {} }",
      "@WHEN SUPPORTS(not (display: grid)) { a {} } @else supports(x: y) { b {} } @else { c {} }",
      "@when supports(display: grid) { @when supports(not (display: grid)) { a {} } }",
      "@if supports(display: grid) { a { b: if(else: 1) } } @if $x == 1 { c {} }",
      "@when $x { a {} } @when media(width > 1px) { b {} }",
      "a { b: if(supports(display: grid): 1; else: 2); c: IF(else: 3) }",
      "a { b: if(supports(not (display: grid)): 1; else: if(else: 2)) }",
      "a { b: if(media(width > 1px): 1; else: 2); c: if(x; else: 1); d: if(else:) }",
      "a { b: if(foo: 1) } @media screen { @when supports(display: grid) { a {} } }",
      "a { b: c }",
  };
  for (const std::string_view css : cases) {
    const NativeCssBranchTruthinessMaps expected = maps_from_the_value_analysis(css);
    const NativeCssBranchTruthinessMaps maps = native_css_branch_truthiness_maps(css);
    // The three maps are compared one by one, so an entry filed under the wrong construct fails
    // even if its offset and truth are right.
    EXPECT_EQ(maps.when_rules, expected.when_rules) << css;
    EXPECT_EQ(maps.if_rules, expected.if_rules) << css;
    EXPECT_EQ(maps.if_functions, expected.if_functions) << css;
  }
  // Not every case is empty, or they would agree for nothing.
  EXPECT_EQ(native_css_branch_truthiness_maps(cases[1]).when_rules.size(), 1u);
  // The outer call and the one nested in its "else" each have an entry, so this case also shows
  // that nested calls reach the map.
  EXPECT_EQ(native_css_branch_truthiness_maps(cases[6]).if_functions.size(), 2u);
}

}  // namespace
}  // namespace zavel_scss_eval::native_css::if_decisions
