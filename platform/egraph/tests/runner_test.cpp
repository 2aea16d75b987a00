#include "egraph/src/runner.hpp"

#include "egraph/src/sexpr.hpp"
#include "egraph/tests/arith_language.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace egraph::runner_test {

const Language& LANGUAGE = testing::ARITH_LANGUAGE;

ClassId add_text(EGraph& graph, std::string_view text) {
  const base::Result<Term> term = read_term(LANGUAGE, text);
  EXPECT_TRUE(term) << text;
  return graph.add_term(*term);
}

Rule rule(std::string_view searcher, std::string_view right) {
  base::Result<Rule> made = read_rule(LANGUAGE, std::string(searcher), searcher, right);
  EXPECT_TRUE(made) << made.error();
  return std::move(*made);
}

// Adds a new symbol to the matched class every time, so a run with it never
// saturates and grows by one e-node per match.
class FreshSymbol final : public Applier {
public:
  std::vector<std::string> variables() const override { return {}; }
  std::vector<ClassId> apply_one(EGraph& graph, ClassId matched,
                                 std::span<const ClassId>) const override {
    graph.union_classes(matched,
                        graph.add(testing::SYMBOL, "n" + std::to_string(graph.node_count())));
    return {graph.find(matched)};
  }
};

std::vector<Rule> endless_rules() {
  std::vector<Rule> rules;
  rules.push_back(
      *make_rule("tick", *read_pattern(LANGUAGE, "tick"), std::make_shared<FreshSymbol>()));
  return rules;
}

TEST(Runner, StopsAtSaturation) {
  EGraph graph;
  const ClassId root = add_text(graph, "(+ (* a 1) 0)");
  const std::vector<Rule> rules{rule("(* ?x 1)", "?x"), rule("(+ ?x 0)", "?x")};
  const RunReport report = run_rules(graph, rules);
  EXPECT_EQ(report, (RunReport{.stop_reason = StopReason::Saturated,
                               .iteration_count = 2,
                               .class_count = 3,
                               .node_count = 5,
                               .applied_count = 2}));
  EXPECT_EQ(graph.find(root), graph.find(add_text(graph, "a")));
}

TEST(Runner, StopsAtEachLimit) {
  struct Case {
    std::string_view name;
    RunLimits limits;
    StopReason stop;
    uint32_t iterations;
  };
  const Case cases[] = {
      {"iterations", {.iteration_limit = 3}, StopReason::IterationLimit, 3},
      {"no iterations", {.iteration_limit = 0}, StopReason::IterationLimit, 0},
      // One e-node to start with and one more per iteration: the third passes 3.
      {"e-nodes", {.node_limit = 3}, StopReason::NodeLimit, 3},
      {"time", {.time_limit = std::chrono::seconds(0)}, StopReason::TimeLimit, 1},
  };
  const std::vector<Rule> rules = endless_rules();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EGraph graph;
    add_text(graph, "tick");
    const RunReport report = run_rules(graph, rules, c.limits);
    EXPECT_EQ(report.stop_reason, c.stop);
    EXPECT_EQ(report.iteration_count, c.iterations);
    EXPECT_EQ(report.node_count, graph.node_count());
    EXPECT_EQ(report.class_count, graph.class_count());
  }
}

TEST(Runner, BansARuleWithTooManyMatches) {
  // With a match limit of 1, the sums' two matches ban commutation in the
  // first iteration for five; the sixth searches it with the limit doubled
  // and applies it. The ticking rule keeps the e-graph changing meanwhile.
  for (const uint32_t iterations : {5u, 6u}) {
    SCOPED_TRACE(iterations);
    EGraph graph;
    add_text(graph, "tick");
    add_text(graph, "(+ x y)");
    add_text(graph, "(+ y z)");
    std::vector<Rule> rules = endless_rules();
    rules.push_back(rule("(+ ?a ?b)", "(+ ?b ?a)"));
    const RunReport report =
        run_rules(graph, rules, RunLimits{.iteration_limit = iterations, .match_limit = 1});
    EXPECT_EQ(report.iteration_count, iterations);
    const bool commuted = graph
                              .lookup(testing::ADD, "",
                                      std::vector<ClassId>{*graph.lookup(testing::SYMBOL, "y"),
                                                           *graph.lookup(testing::SYMBOL, "x")})
                              .has_value();
    EXPECT_EQ(commuted, iterations == 6);
  }
}

TEST(Runner, LiftsBansInsteadOfSaturating) {
  // Nothing changes while the only rule is banned, which is no saturation:
  // the ban is cut short and the run goes on until the rule has had its say.
  EGraph graph;
  const ClassId xy = add_text(graph, "(+ x y)");
  add_text(graph, "(+ y z)");
  const std::vector<Rule> rules{rule("(+ ?a ?b)", "(+ ?b ?a)")};
  const RunReport report = run_rules(graph, rules, RunLimits{.match_limit = 1});
  EXPECT_EQ(report.stop_reason, StopReason::Saturated);
  EXPECT_EQ(report.iteration_count, 4u);
  EXPECT_EQ(graph.find(xy), graph.find(add_text(graph, "(+ y x)")));
}

}  // namespace egraph::runner_test
