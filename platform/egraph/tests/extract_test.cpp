/*
 * Checks which term extraction picks from a class and what cost it reports, comparing printed
 * text. Terms are read into a graph, changed by rules or by direct merges, and extracted from the
 * id of the original root, which still leads to its class after merging. The expected costs count
 * one for each node of the tree, so a shared subterm counts at each use.
 */
#include "egraph/src/extract.hpp"

#include "egraph/src/runner.hpp"
#include "egraph/src/sexpr.hpp"
#include "egraph/tests/arith_language.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace egraph::extract_test {

const Language& LANGUAGE = testing::ARITH_LANGUAGE;

ClassId add_text(EGraph& graph, std::string_view text) {
  const base::Result<Term> term = read_term(LANGUAGE, text);
  EXPECT_TRUE(term) << text;
  return graph.add_term(*term);
}

// The cheapest term of a class as text, with its cost.
std::string cheapest(const EGraph& graph, ClassId id) {
  const std::optional<Extracted> extracted = extract_cheapest(graph, id);
  if (!extracted) {
    return "none";
  }
  return print_term(LANGUAGE, extracted->term) + " @" + std::to_string(extracted->cost);
}

TEST(Extract, TakesTheSmallestTermAfterRewriting) {
  struct Case {
    std::string_view term;
    std::string_view smallest;
  };
  // The second case folds 2 + 3 to 5, leaving product, 5, negation and y, which cost 4. In the
  // third, the outer sum can fold only once the inner classes hold 3 and 7. In the last, the sum
  // does not fit 64 bits, so the three nodes stay.
  const Case cases[] = {
      {"(+ (* x 1) 0)", "x @1"},
      {"(* (+ 2 3) (neg y))", "(* 5 (neg y)) @4"},
      {"(+ (+ 1 2) (+ 3 4))", "10 @1"},
      {"(+ 9223372036854775807 1)", "(+ 9223372036854775807 1) @3"},
  };
  std::vector<Rule> rules;
  rules.push_back(*read_rule(LANGUAGE, "mul-one", "(* ?x 1)", "?x"));
  rules.push_back(*read_rule(LANGUAGE, "add-zero", "(+ ?x 0)", "?x"));
  rules.push_back(*make_rule("fold", *read_pattern(LANGUAGE, "(+ ?a ?b)"),
                             std::make_shared<testing::ArithFoldApplier>()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    EGraph graph;
    const ClassId root = add_text(graph, c.term);
    run_rules(graph, rules);
    EXPECT_EQ(cheapest(graph, root), c.smallest);
  }
}

TEST(Extract, BreaksTiesByClassOrder) {
  // Two leaves of one cost in one class: the one that entered first wins.
  for (const auto& [first, second] : {std::pair{"a", "b"}, std::pair{"b", "a"}}) {
    SCOPED_TRACE(first);
    EGraph graph;
    const ClassId one = add_text(graph, first);
    // This also adds `second` as a leaf, so the next add finds that class again. The merges put
    // both leaves and the negation into one class, making the negation its own child; a negation
    // costs at least 2 and so cannot win.
    const ClassId product = add_text(graph, std::string("(neg ") + second + ")");
    const ClassId other = add_text(graph, second);
    graph.union_classes(other, one);
    graph.union_classes(product, one);
    graph.rebuild();
    EXPECT_EQ(cheapest(graph, product), std::string(first) + " @1");
  }
}

TEST(Extract, SharesRepeatedClassesAndHandlesDepth) {
  EGraph graph;
  const ClassId sum = add_text(graph, "(+ (neg x) (neg x))");
  graph.rebuild();
  const std::optional<Extracted> shared = extract_cheapest(graph, sum);
  ASSERT_TRUE(shared);
  // The three nodes are x, one negation and the sum. As a tree the sum costs 1 plus 2 for each
  // negation, which makes 5.
  EXPECT_EQ(shared->term.size(), 3u) << "the negation is written once";
  EXPECT_EQ(shared->cost, 5u) << "and counted at each use";
  EXPECT_EQ(print_term(LANGUAGE, shared->term), "(+ (neg x) (neg x))");

  constexpr int DEPTH = 100'000;
  const std::string text = testing::nested_negations(DEPTH);
  const ClassId deep = add_text(graph, text);
  graph.rebuild();
  const std::optional<Extracted> tower = extract_cheapest(graph, deep);
  ASSERT_TRUE(tower);
  // The tower is 100,000 negations and one x, so reading, adding, extracting and printing must all
  // cope with that depth.
  EXPECT_EQ(tower->cost, DEPTH + 1u);
  EXPECT_EQ(print_term(LANGUAGE, tower->term), text);
}

}  // namespace egraph::extract_test
