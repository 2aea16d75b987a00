#include "zavel-transform-egraph/src/rules.hpp"

#include "egraph/src/runner.hpp"
#include "egraph/src/sexpr.hpp"
#include "zavel-transform-egraph/src/language.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_egraph::rules {
namespace {

using language::CssRewriteKind;
using language::op_of;

// An e-graph holding `term`, and the class of its root.
struct Graph {
  egraph::EGraph graph;
  egraph::ClassId root = 0;

  explicit Graph(std::string_view term) {
    const base::Result<egraph::Term> read = language::read_css_term(term);
    EXPECT_TRUE(read) << term;
    root = graph.add_term(*read);
  }

  // Whether the root's class holds a node equal to `term`.
  bool root_holds(std::string_view term) {
    graph.rebuild();
    const base::Result<egraph::Term> read = language::read_css_term(term);
    EXPECT_TRUE(read) << term;
    return graph.find(graph.add_term(*read)) == graph.find(root);
  }
};

const egraph::Rule& rule_named(const std::vector<egraph::Rule>& rules, std::string_view name) {
  for (const egraph::Rule& rule : rules) {
    if (rule.name() == name) return rule;
  }
  ADD_FAILURE() << "no rule " << name;
  return rules.front();
}

TEST(Rules, HaveTheirFixedSetPerPass) {
  const std::pair<std::string_view, std::optional<std::vector<std::string>>> cases[] = {
      {"calc-reduction",
       std::vector<std::string>{"unwrap-calc", "add-zero-right", "add-zero-left", "sub-zero-right",
                                "self-sub", "mul-one-right", "mul-one-left", "mul-zero-right",
                                "mul-zero-left", "div-one-right", "constfold-add-number",
                                "constfold-add-same-unit", "constfold-sub-number",
                                "constfold-sub-same-unit"}},
      {"selector-is-where-compression",
       std::vector<std::string>{"single-is-selector", "nested-is-selector", "duplicate-is-selector",
                                "duplicate-where-selector"}},
      {"shorthand-combining", std::vector<std::string>{"box4-all-equal", "box4-vertical-horizontal",
                                                       "box4-horizontal-pair"}},
      {"stale-prefix-removal", std::vector<std::string>{"stale-prefix-exact-peer"}},
      {"color-compression", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [pass, names] : cases) {
    SCOPED_TRACE(pass);
    const std::optional<std::vector<egraph::Rule>> rules = rewrite_rules_for_pass(pass);
    ASSERT_EQ(rules.has_value(), names.has_value());
    if (!rules) continue;
    std::vector<std::string> got;
    for (const egraph::Rule& rule : *rules) got.push_back(rule.name());
    EXPECT_EQ(got, *names);
  }
}

TEST(Rules, FoldSameUnitSumsOnly) {
  const std::vector<egraph::Rule> rules = *rewrite_rules_for_pass("calc-reduction");
  const egraph::Rule& fold = rule_named(rules, "constfold-add-same-unit");
  {
    Graph g("(+ (unit 1 px) (unit 2 em))");
    EXPECT_TRUE(egraph::search_pattern(g.graph, fold.searcher()).empty());
  }
  {
    Graph g("(+ (unit 1 px) (unit 2 px))");
    const std::vector<egraph::Match> matches = egraph::search_pattern(g.graph, fold.searcher());
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(fold.apply(g.graph, matches.front()).size(), 1u);
    EXPECT_TRUE(g.root_holds("(unit 3 px)"));
  }
}

TEST(Rules, FoldingChangesNothingWithoutNumbersOrPastSixtyFourBits) {
  const std::vector<egraph::Rule> rules = *rewrite_rules_for_pass("calc-reduction");
  const char* const cases[] = {
      // "?a" binds the class of a unit, which holds no number.
      "(+ (unit 1 px) 2)",
      "(+ 9223372036854775807 1)",
      "(- -9223372036854775808 1)",
  };
  for (const char* term : cases) {
    SCOPED_TRACE(term);
    Graph g(term);
    const std::size_t nodes = g.graph.node_count();
    for (std::string_view name : {"constfold-add-number", "constfold-sub-number"}) {
      const egraph::Rule& fold = rule_named(rules, name);
      for (const egraph::Match& match : egraph::search_pattern(g.graph, fold.searcher())) {
        EXPECT_TRUE(fold.apply(g.graph, match).empty());
      }
    }
    EXPECT_EQ(g.graph.node_count(), nodes);
  }
}

TEST(Rules, SubtractingAValueFromItselfKeepsItsUnit) {
  const std::vector<egraph::Rule> rules = *rewrite_rules_for_pass("calc-reduction");
  struct Case {
    std::string_view term;
    std::string_view zero;
    std::string_view not_zero;
  };
  const Case cases[] = {
      {"(- (unit 5 px) (unit 5 px))", "(unit 0 px)", "0"},
      {"(- 5 5)", "0", "(unit 0 px)"},
      {"(- (calc x) (calc x))", "0", "(unit 0 px)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Graph g(c.term);
    egraph::run_rules(g.graph, rules);
    EXPECT_TRUE(g.root_holds(c.zero));
    EXPECT_FALSE(g.root_holds(c.not_zero));
  }
}

TEST(Rules, TakeTheFirstNumberOfAClass) {
  const std::optional<egraph::Rule> fold = calc_const_fold_rule("fold", "(+ ?a ?b)", false, {});
  ASSERT_TRUE(fold);
  EXPECT_EQ(calc_const_fold_rule("bad", "(+ ?a", false, {}), std::nullopt);
  EXPECT_EQ(calc_const_fold_rule("unbound", "(+ ?a ?c)", false, {}), std::nullopt);
  // The class of "?a" holds 2 first and then 7; the fold uses 2.
  Graph g("(+ 2 10)");
  const egraph::ClassId seven = g.graph.add(op_of(CssRewriteKind::Num), "7");
  g.graph.union_classes(g.graph.add(op_of(CssRewriteKind::Num), "2"), seven);
  g.graph.rebuild();
  for (const egraph::Match& match : egraph::search_pattern(g.graph, fold->searcher())) {
    fold->apply(g.graph, match);
  }
  EXPECT_TRUE(g.root_holds("12"));
  EXPECT_FALSE(g.root_holds("17"));
}

}  // namespace
}  // namespace zavel_transform_egraph::rules
