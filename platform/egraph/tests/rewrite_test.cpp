/*
 * Builds e-graphs from term text, searches them with patterns and applies rules, then compares the
 * resulting matches and classes. Terms, patterns and rules are all read through one arithmetic
 * language, so a test reads like the algebra it checks. Each test owns its graph and keeps the
 * class ids handed out while building it. A merge can change which id stands for a class, so ids
 * kept across one go through find() before they are compared.
 */
#include "egraph/src/rewrite.hpp"

#include "egraph/src/sexpr.hpp"
#include "egraph/tests/arith_language.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace egraph::rewrite_test {

const Language& LANGUAGE = testing::ARITH_LANGUAGE;

// The text must be readable: the expectation records a failure without returning, and the term is
// dereferenced next.
ClassId add_text(EGraph& graph, std::string_view text) {
  const base::Result<Term> term = read_term(LANGUAGE, text);
  EXPECT_TRUE(term) << text;
  return graph.add_term(*term);
}

Pattern pattern(std::string_view text) {
  base::Result<Pattern> read = read_pattern(LANGUAGE, text);
  EXPECT_TRUE(read) << text;
  return std::move(*read);
}

Rule rule(std::string_view searcher, std::string_view right) {
  base::Result<Rule> made = read_rule(LANGUAGE, "test", searcher, right);
  // The streamed message is evaluated on failure alone, so error() is not asked of a rule that was
  // made.
  EXPECT_TRUE(made) << made.error();
  return std::move(*made);
}

// The message of a refused rule, or "made" when it was made.
std::string refusal(const base::Result<Rule>& made) { return made ? "made" : made.error(); }

TEST(Rewrite, RepeatedVariableBindsOneClass) {
  EGraph graph;
  const ClassId same = add_text(graph, "(+ x x)");
  const ClassId mixed = add_text(graph, "(+ x y)");
  const ClassId nested = add_text(graph, "(+ (neg x) (neg x))");
  graph.rebuild();
  const ClassId x = *graph.lookup(testing::SYMBOL, "x");
  const ClassId neg_x = *graph.lookup(testing::NEG, "", std::vector<ClassId>{x});
  // The sum of x and y is absent because ?a, once bound to x, cannot also be y. In the nested sum
  // ?a binds the whole class of (neg x), not x.
  EXPECT_EQ(search_pattern(graph, pattern("(+ ?a ?a)")),
            (std::vector<Match>{{same, {x}}, {nested, {neg_x}}}));
  // Here ?a sits below the negation, so the nested sum binds x. The plain sum of x with itself
  // drops out, as the class of x holds no negation.
  EXPECT_EQ(search_pattern(graph, pattern("(+ (neg ?a) (neg ?a))")),
            (std::vector<Match>{{nested, {x}}}));

  // The first negation of the merged class fails the repeated variable; the
  // search backs up and takes the second.
  const ClassId y = *graph.lookup(testing::SYMBOL, "y");
  const ClassId neg_y = graph.add(testing::NEG, "", {y});
  graph.union_classes(neg_x, neg_y);
  // The left child is the merged class holding (neg x) and (neg y), the right child is y, so ?a =
  // y is the one consistent binding.
  const ClassId backtracking = graph.add(testing::ADD, "", {neg_y, y});
  graph.rebuild();
  EXPECT_EQ(search_pattern(graph, pattern("(+ (neg ?a) ?a)")),
            (std::vector<Match>{{graph.find(backtracking), {y}}}));

  // Once x = y, the mixed sum is a sum of one class twice.
  graph.union_classes(x, y);
  graph.rebuild();
  EXPECT_EQ(graph.find(mixed), graph.find(same));
  // What remains is x + x, now joined by the former x + y, and the sum of two negations. The sum
  // of a negation and y still has two different children.
  EXPECT_EQ(search_pattern(graph, pattern("(+ ?a ?a)")).size(), 2u);
}

TEST(Rewrite, MatchesConstantsAndEveryNodeOfAClass) {
  EGraph graph;
  const ClassId times_one = add_text(graph, "(* y 1)");
  const ClassId other = add_text(graph, "(* y 2)");
  add_text(graph, "(* 1 y)");
  graph.union_classes(times_one, other);
  graph.rebuild();
  const ClassId y = *graph.lookup(testing::SYMBOL, "y");
  const ClassId two = *graph.lookup(testing::NUM, "2");
  // Both products of the merged class match, in node order.
  EXPECT_EQ(search_class(graph, pattern("(* ?a ?b)"), other).size(), 2u);
  // (* 1 y) does not match: its second child is y, and the pattern does not try the factors
  // swapped.
  EXPECT_EQ(search_pattern(graph, pattern("(* ?a 1)")),
            (std::vector<Match>{{graph.find(times_one), {y}}}));
  EXPECT_EQ(search_pattern(graph, pattern("(* ?a 2)")),
            (std::vector<Match>{{graph.find(times_one), {y}}}));
  EXPECT_EQ(search_pattern(graph, pattern("(* ?a 7)")), std::vector<Match>{})
      << "a constant the e-graph never saw matches nothing";
  const std::vector<Match> everything = search_pattern(graph, pattern("?z"));
  // A bare variable matches each class once, whatever its nodes: y, 1, 2, the merged products and
  // (* 1 y) make five.
  EXPECT_EQ(everything.size(), graph.class_count());
  // One match beyond the limit lets a caller tell "more than 2" from "exactly 2".
  EXPECT_EQ(search_pattern(graph, pattern("?z"), 2).size(), 3u) << "stops just past the limit";
  EXPECT_EQ(search_class(graph, pattern("(* ?a ?b)"), two), std::vector<Match>{});
}

TEST(Rewrite, RightHandPatternMergesWithTheMatch) {
  EGraph graph;
  const ClassId product = add_text(graph, "(* (+ a b) 1)");
  graph.rebuild();
  const Rule unit = rule("(* ?x 1)", "?x");
  const Rule commute = rule("(+ ?p ?q)", "(+ ?q ?p)");
  const std::vector<Match> matches = search_pattern(graph, unit.searcher());
  ASSERT_EQ(matches.size(), 1u);
  const std::vector<ClassId> changed = unit.apply(graph, matches[0]);
  // Applying the rule merges the product with the class bound to ?x and reports the merged class
  // as changed.
  EXPECT_EQ(changed, std::vector<ClassId>{graph.find(product)});
  EXPECT_EQ(graph.find(product), graph.find(add_text(graph, "(+ a b)")));
  // Replaying the old match is harmless: both sides are one class by now, so no change is
  // reported.
  EXPECT_EQ(unit.apply(graph, matches[0]), std::vector<ClassId>{}) << "already merged";
  // The search returns its complete list before the loop starts, so nodes added by apply() cannot
  // disturb the iteration.
  for (const Match& match : search_pattern(graph, commute.searcher())) {
    commute.apply(graph, match);
  }
  graph.rebuild();
  EXPECT_EQ(graph.find(product), graph.find(add_text(graph, "(+ b a)")));
  EXPECT_EQ(graph.find(product), graph.find(add_text(graph, "(+ a b)")));
}

TEST(Rewrite, CustomApplierGetsItsVariablesInItsOrder) {
  EGraph graph;
  const ClassId sum = add_text(graph, "(+ 40 2)");
  const ClassId symbolic = add_text(graph, "(+ x 2)");
  graph.rebuild();
  // The searcher names the variables the other way round; the applier still
  // gets "?a" first.
  base::Result<Rule> fold =
      make_rule("fold", pattern("(+ ?b ?a)"), std::make_shared<testing::ArithFoldApplier>());
  ASSERT_TRUE(fold);
  for (const Match& match : search_pattern(graph, fold->searcher())) {
    fold->apply(graph, match);
  }
  graph.rebuild();
  EXPECT_EQ(graph.find(sum), graph.find(add_text(graph, "42")));
  // The class still holds just its original sum, as a fold would have added a number to it.
  EXPECT_EQ(graph.class_nodes(symbolic).size(), 1u) << "no number in x: nothing folds";
}

TEST(Rewrite, RefusesRulesWithUnboundVariables) {
  EXPECT_EQ(refusal(read_rule(LANGUAGE, "grow", "(neg ?a)", "(+ ?a ?b)")),
            "rule grow: variable ?b is not bound by the searcher");
  // An applier written in code is held to the variables it declares, just as a right-hand pattern
  // is to those it mentions.
  EXPECT_EQ(refusal(make_rule("fold", pattern("(+ ?a ?c)"),
                              std::make_shared<testing::ArithFoldApplier>())),
            "rule fold: variable ?b is not bound by the searcher");
  EXPECT_EQ(refusal(read_rule(LANGUAGE, "broken", "(neg ?a", "?a")),
            "rule broken: searcher: unclosed '(' at byte 0");
  // The byte offset counts from the start of the right-hand side, not from the start of the whole
  // rule.
  EXPECT_EQ(refusal(read_rule(LANGUAGE, "broken", "(neg ?a)", "(neg ?a ?a)")),
            "rule broken: right-hand side: no operator \"neg\" with 2 children at byte 0");
  // Dropping a variable is allowed: each one used on the right must be bound on the left, not the
  // reverse.
  EXPECT_EQ(refusal(read_rule(LANGUAGE, "shrink", "(+ ?a ?b)", "?a")), "made");
}

}  // namespace egraph::rewrite_test
