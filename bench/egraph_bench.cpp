// Equality saturation on small arithmetic terms, the size of the rewrites
// the transform checks run: reading the term, building the e-graph, running
// the rules to saturation or the default limits, extracting and printing the
// smallest term. `iterations` and `enodes` report what one run did.
#include "egraph/src/extract.hpp"
#include "egraph/src/runner.hpp"
#include "egraph/src/sexpr.hpp"
#include "egraph/tests/arith_language.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using egraph::testing::ARITH_LANGUAGE;

std::vector<egraph::Rule> arith_rules(bool with_associativity) {
  std::vector<egraph::Rule> rules;
  rules.push_back(*egraph::read_rule(ARITH_LANGUAGE, "mul-one", "(* ?x 1)", "?x"));
  rules.push_back(*egraph::read_rule(ARITH_LANGUAGE, "add-zero", "(+ ?x 0)", "?x"));
  rules.push_back(*egraph::read_rule(ARITH_LANGUAGE, "self-sub", "(- ?x ?x)", "0"));
  rules.push_back(*egraph::make_rule("fold", *egraph::read_pattern(ARITH_LANGUAGE, "(+ ?a ?b)"),
                                     std::make_shared<egraph::testing::ArithFoldApplier>()));
  if (with_associativity) {
    rules.push_back(*egraph::read_rule(ARITH_LANGUAGE, "commute", "(+ ?a ?b)", "(+ ?b ?a)"));
    rules.push_back(
        *egraph::read_rule(ARITH_LANGUAGE, "associate", "(+ (+ ?a ?b) ?c)", "(+ ?a (+ ?b ?c))"));
  }
  return rules;
}

void run_saturation(benchmark::State& state, std::string_view text, bool with_associativity) {
  const std::vector<egraph::Rule> rules = arith_rules(with_associativity);
  egraph::RunReport report;
  for (auto _ : state) {
    egraph::EGraph graph;
    const egraph::ClassId root = graph.add_term(*egraph::read_term(ARITH_LANGUAGE, text));
    report = egraph::run_rules(graph, rules);
    const std::string printed =
        egraph::print_term(ARITH_LANGUAGE, egraph::extract_cheapest(graph, root)->term);
    benchmark::DoNotOptimize(printed.data());
  }
  state.counters["iterations"] = report.iteration_count;
  state.counters["enodes"] = static_cast<double>(report.node_count);
}

// Saturates in a few iterations, as a calc() reduction does.
void BM_EgraphFoldSaturates(benchmark::State& state) {
  run_saturation(state, "(+ (+ (* x 1) 0) (- (+ 2 3) (+ 2 3)))", false);
}
BENCHMARK(BM_EgraphFoldSaturates);

// Commutativity and associativity over six leaves: the e-graph grows until
// the iteration or e-node limit ends the run.
void BM_EgraphAssociativityHitsALimit(benchmark::State& state) {
  run_saturation(state, "(+ (+ (+ (+ (+ a b) c) 1) 2) d)", true);
}
BENCHMARK(BM_EgraphAssociativityHitsALimit);

}  // namespace
