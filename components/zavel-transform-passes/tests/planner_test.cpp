/*
 * Checks the table of transform passes and the planner that turns a requested set of them into a
 * running order. The registry tests compare each entry with a hand-written row at the same index,
 * then look at id lookup and at paths along the ordering edges. The planner tests pass kinds to
 * plan_transform_passes and compare the plan it returns: the order, the edge counts, the conflicts
 * and the echo of the request. Expected orders are written out as ids, so a change to a stage, an
 * ordinal or an edge shows up here as a changed list.
 */
#include "zavel-transform-passes/src/runtime/planner.hpp"

#include "zavel-transform-passes/src/runtime/structural.hpp"
#include "zavel-transform-passes/src/runtime/text_local.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::planner {
namespace planner_test {
namespace {

using Ids = std::vector<std::string>;
using zavel_transform_cst::TRANSFORM_PASS_KINDS;

// Keeps the order and the repeats of the ids, since the planner tests depend on both. An unknown
// id fails the test without stopping it and is left out, so the plan that follows is then made
// from a shorter request.
std::vector<TransformPassKind> kinds_of(const std::vector<std::string_view>& ids) {
  std::vector<TransformPassKind> kinds;
  for (std::string_view id : ids) {
    const std::optional<TransformPassKind> kind = transform_pass_kind_from_id(id);
    EXPECT_TRUE(kind) << id;
    if (kind) kinds.push_back(*kind);
  }
  return kinds;
}

// Every pass with the lane and query class it is registered under, in kind
// order.
TEST(PassRegistry, HoldsEveryPassInKindOrderWithItsLaneAndQueryClass) {
  // A row's place in the table counts as much as its fields: row i is compared with registry entry
  // i and with TRANSFORM_PASS_KINDS[i]. A new pass therefore needs its row at the index of its
  // kind, not at the end.
  struct Row {
    std::string_view id;
    TransformPassLane lane;
    std::string_view query_class;
  };
  using enum TransformPassLane;
  constexpr std::string_view C = "commodity-transform-query";
  constexpr std::string_view S = "semantic-aware-transform-query";
  const Row rows[] = {
      {"whitespace-strip", TextLocal, C},
      {"comment-strip", TextLocal, C},
      {"number-compression", TextLocal, C},
      {"unit-normalization", TextLocal, C},
      {"color-compression", TextLocal, C},
      {"url-quote-strip", TextLocal, C},
      {"string-quote-normalize", TextLocal, C},
      {"selector-is-where-compression", TextLocal, C},
      {"shorthand-combining", TextLocal, C},
      {"rule-deduplication", Structural, C},
      {"rule-merging", Structural, C},
      {"selector-merging", Structural, C},
      {"empty-rule-removal", Structural, C},
      {"vendor-prefixing", TextLocal, C},
      {"stale-prefix-removal", TextLocal, C},
      {"light-dark-lowering", TextLocal, C},
      {"color-mix-lowering", TextLocal, C},
      {"oklch-oklab-lowering", TextLocal, C},
      {"color-function-lowering", TextLocal, C},
      {"relative-color-lowering", TextLocal, C},
      {"logical-to-physical", TextLocal, C},
      {"nesting-unwrap", Structural, C},
      {"scope-flatten", Structural, C},
      {"layer-flatten", Structural, C},
      {"supports-static-eval", Structural, C},
      {"media-static-eval", Structural, C},
      {"container-static-eval", Structural, C},
      {"native-css-static-eval", Structural, C},
      {"calc-reduction", TextLocal, C},
      {"import-inline", Structural, S},
      {"scss-module-evaluate", ModuleEvaluation, S},
      {"less-module-evaluate", ModuleEvaluation, S},
      {"css-modules-class-hashing", Structural, S},
      {"composes-resolution", Structural, S},
      {"value-resolution", TextLocal, S},
      {"custom-property-static-resolve", TextLocal, S},
      {"tree-shake-class", Structural, S},
      {"tree-shake-keyframes", Structural, S},
      {"tree-shake-value", Structural, S},
      {"tree-shake-custom-property", Structural, S},
      {"dead-media-branch-removal", Structural, S},
      {"dead-supports-branch-removal", Structural, S},
      {"design-token-routing", Structural, S},
      {"print-css", Print, "emission-transform-query"},
  };
  const TransformPassRegistryV0 registry = default_transform_pass_registry();
  // Stops the test on a mismatch, because the loop below indexes both lists with the same i and
  // would read past the shorter one.
  ASSERT_EQ(registry.entries.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const TransformPassRegistryEntryV0& entry = registry.entries[i];
    SCOPED_TRACE(rows[i].id);
    // The kind is stored twice in an entry, in the descriptor and in the contract, and the two
    // must agree.
    EXPECT_EQ(entry.descriptor.kind, TRANSFORM_PASS_KINDS[i]);
    EXPECT_EQ(entry.contract.kind, TRANSFORM_PASS_KINDS[i]);
    EXPECT_EQ(entry.descriptor.pass_id, rows[i].id);
    EXPECT_EQ(entry.lane, rows[i].lane);
    EXPECT_EQ(entry.query_class, rows[i].query_class);
  }
}

// A pass is listed as implemented exactly when the executor finds what runs
// it in the default bindings: a step of the text-local lane, an entry point
// of the structural lane, or a lane that runs every pass it holds.
TEST(PassRegistry, ListsAsImplementedExactlyThePassesALaneRuns) {
  const auto text_local_steps = text_local::default_text_local_operation_bindings();
  const structural::StructuralOperationsV0 structural_entries =
      structural::default_structural_operations();
  Ids runs;
  for (const TransformPassRegistryEntryV0& entry : default_transform_pass_registry().entries) {
    const TransformPassKind kind = entry.descriptor.kind;
    // Stays true for the lanes without a branch below, module evaluation and print. This covers
    // scss-module-evaluate, less-module-evaluate and print-css, which need no binding to count as
    // run.
    bool is_run = true;
    if (entry.lane == TransformPassLane::TextLocal) {
      is_run = !text_local::text_local_operations_of(kind, text_local_steps).empty();
    } else if (entry.lane == TransformPassLane::Structural) {
      is_run = structural_entries.binding_for(kind) != nullptr;
    }
    if (is_run) runs.push_back(entry.descriptor.pass_id);
  }
  // Compares order as well as membership, so the implemented ids must come in registry entry
  // order.
  EXPECT_EQ(implemented_mutation_pass_ids(), runs);
}

// Lookup neither folds case nor trims white space, and it answers nullopt for an unknown or empty
// id rather than some default kind.
TEST(PassRegistry, MapsAnIdToItsKindExactly) {
  EXPECT_EQ(transform_pass_kind_from_id("print-css"), TransformPassKind::PrintCss);
  // The last of 44 kinds counted from 0. The number moves if a kind is added before it or taken
  // away.
  EXPECT_EQ(static_cast<int>(*transform_pass_kind_from_id("print-css")), 43);
  for (std::string_view unknown : {"PRINT-CSS", " print-css", "print-css ", "printCss", ""}) {
    EXPECT_EQ(transform_pass_kind_from_id(unknown), std::nullopt) << unknown;
  }
}

// A path follows edges in their direction only, so comment-strip reaches selector-merging but not
// the reverse. A pass reaches itself without any edge. The two colour lowerings have no path from
// the first to the second, which is what leaves them in conflict in the planner tests.
TEST(PassRegistry, FindsEdgePathsThroughThePasses) {
  const auto edges = zavel_transform_cst::default_transform_dag_edges();
  struct Case {
    std::string_view from;
    std::string_view to;
    bool exists;
  };
  const Case cases[] = {
      {"rule-merging", "rule-merging", true},
      {"comment-strip", "selector-merging", true},
      {"selector-merging", "comment-strip", false},
      {"composes-resolution", "whitespace-strip", true},
      {"whitespace-strip", "composes-resolution", false},
      {"color-mix-lowering", "color-function-lowering", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + std::string(c.to));
    EXPECT_EQ(dag_path_exists(c.from, c.to, edges), c.exists);
  }
}

// Registry order here is the planner's sort by stage and then ordinal, not the kind order of the
// table above: relative-color-lowering has kind index 19 and logical-to-physical 20, yet the
// second runs first. Edges override that sort, but only between passes that are both requested.
TEST(Planner, OrdersByRegistryOrderUnlessADirectPredecessorIsLeft) {
  struct Case {
    std::vector<std::string_view> requested;
    Ids ordered;
    // Counts direct edges with both ends in the request. For number-compression and
    // whitespace-strip alone it is 0; with selector-merging added between them, the edges into and
    // out of it make it 2.
    uint64_t satisfied;
  };
  const Case cases[] = {
      // whitespace-strip comes first in registry order but waits for
      // comment-strip, as print-css waits for both.
      {{"print-css", "whitespace-strip", "comment-strip"},
       {"comment-strip", "whitespace-strip", "print-css"},
       2},
      // vendor-prefixing comes first in registry order but waits for its
      // predecessor.
      {{"vendor-prefixing", "light-dark-lowering"}, {"light-dark-lowering", "vendor-prefixing"}, 1},
      {{"empty-rule-removal", "comment-strip"}, {"comment-strip", "empty-rule-removal"}, 1},
      // The path between these runs through selector-merging; unrequested, it
      // holds nothing back.
      {{"number-compression", "whitespace-strip"}, {"whitespace-strip", "number-compression"}, 0},
      {{"number-compression", "whitespace-strip", "selector-merging"},
       {"number-compression", "selector-merging", "whitespace-strip"},
       2},
      // Stage 30 sorts relative-color-lowering (ordinal 420) after
      // logical-to-physical (200), though print-css has ordinal 410.
      {{"print-css", "relative-color-lowering", "logical-to-physical"},
       {"logical-to-physical", "relative-color-lowering", "print-css"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ordered.front());
    const std::vector<TransformPassKind> kinds = kinds_of(c.requested);
    const TransformPassPlanV0 plan = plan_transform_passes(kinds);
    EXPECT_EQ(plan.ordered_pass_ids, c.ordered);
    EXPECT_EQ(plan.satisfied_dag_edge_count, c.satisfied);
    EXPECT_EQ(plan.violated_dag_edge_count, 0u);
    EXPECT_EQ(plan.build_profile.pass_ids, c.ordered);
    EXPECT_EQ(plan.build_profile.profile_id, "descriptor-ordered-transform-plan");
    // The request is echoed in the caller's order, even where the plan runs the passes in another
    // one.
    EXPECT_EQ(plan.requested_pass_ids, Ids(c.requested.begin(), c.requested.end()));
    EXPECT_TRUE(plan.all_requested_registered);
    EXPECT_TRUE(plan.conflicting_unordered_pass_pairs.empty());
  }
}

// Whatever order all passes come in, one order satisfies every edge.
TEST(Planner, PlansAllPassesInOneOrderThatKeepsEveryEdge) {
  const Ids expected = {"import-inline",
                        "scss-module-evaluate",
                        "less-module-evaluate",
                        "composes-resolution",
                        "value-resolution",
                        "tree-shake-class",
                        "tree-shake-keyframes",
                        "tree-shake-value",
                        "tree-shake-custom-property",
                        "dead-media-branch-removal",
                        "dead-supports-branch-removal",
                        "design-token-routing",
                        "light-dark-lowering",
                        "color-mix-lowering",
                        "oklch-oklab-lowering",
                        "color-function-lowering",
                        "logical-to-physical",
                        "scope-flatten",
                        "layer-flatten",
                        "relative-color-lowering",
                        "container-static-eval",
                        "comment-strip",
                        "custom-property-static-resolve",
                        "nesting-unwrap",
                        "css-modules-class-hashing",
                        "supports-static-eval",
                        "media-static-eval",
                        "native-css-static-eval",
                        "vendor-prefixing",
                        "stale-prefix-removal",
                        "selector-is-where-compression",
                        "empty-rule-removal",
                        "calc-reduction",
                        "shorthand-combining",
                        "rule-merging",
                        "number-compression",
                        "unit-normalization",
                        "color-compression",
                        "url-quote-strip",
                        "string-quote-normalize",
                        "selector-merging",
                        "whitespace-strip",
                        "rule-deduplication",
                        "print-css"};
  // Six requests in all: kind order, its reverse and four shuffles. An order that leaned on the
  // position in the request would differ in at least one of them.
  std::vector<TransformPassKind> kinds(TRANSFORM_PASS_KINDS.begin(), TRANSFORM_PASS_KINDS.end());
  std::vector<std::vector<TransformPassKind>> requests = {kinds};
  std::reverse(kinds.begin(), kinds.end());
  requests.push_back(kinds);
  // A fixed seed keeps the shuffles the same from run to run with a given standard library, so a
  // failure can be repeated.
  std::mt19937 random(56);
  for (int i = 0; i < 4; ++i) {
    std::shuffle(kinds.begin(), kinds.end(), random);
    requests.push_back(kinds);
  }
  for (const std::vector<TransformPassKind>& request : requests) {
    const TransformPassPlanV0 plan = plan_transform_passes(request);
    EXPECT_EQ(plan.ordered_pass_ids, expected);
    // With every pass requested, both ends of each edge are present, so the satisfied count must
    // equal the size of the whole edge list.
    EXPECT_EQ(plan.satisfied_dag_edge_count,
              zavel_transform_cst::default_transform_dag_edges().size());
    EXPECT_EQ(plan.violated_dag_edge_count, 0u);
    // No edge path joins the two colour lowerings, so their conflict stays.
    EXPECT_EQ(plan.conflicting_unordered_pass_pairs.size(), 1u);
  }
}

// The pair is named in the order of the request, not of the plan or the kinds, so swapping the two
// ids swaps pass_a and pass_b. In the first case whitespace-strip stands between them and adds no
// pair of its own.
TEST(Planner, ReportsConflictingPassesInRequestOrder) {
  struct Case {
    std::vector<std::string_view> requested;
    std::string_view pass_a;
    std::string_view pass_b;
  };
  const Case cases[] = {
      {{"color-mix-lowering", "whitespace-strip", "color-function-lowering"},
       "color-mix-lowering",
       "color-function-lowering"},
      {{"color-function-lowering", "color-mix-lowering"},
       "color-function-lowering",
       "color-mix-lowering"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass_a);
    const TransformPassPlanV0 plan = plan_transform_passes(kinds_of(c.requested));
    // Comparing the whole list also checks that the pair is reported once, not a second time with
    // its sides swapped.
    EXPECT_EQ(plan.conflicting_unordered_pass_pairs,
              (std::vector<TransformPlanPassConflictV0>{
                  {.pass_a = std::string(c.pass_a), .pass_b = std::string(c.pass_b)}}));
  }
}

// An empty request is valid: nothing in it can be unregistered, so all_requested_registered is
// true, and the profile id is still filled in.
TEST(Planner, PlansNothingAndRepeatsOnce) {
  const TransformPassPlanV0 empty = plan_transform_passes({});
  // Fields not named here take their defaults, so this one comparison also covers the empty lists
  // and zero counts. The product string is a default too and would match itself whatever it said,
  // which is why it is checked against a literal next.
  EXPECT_EQ(empty, (TransformPassPlanV0{
                       .build_profile = {.profile_id = "descriptor-ordered-transform-plan"},
                       .all_requested_registered = true}));
  EXPECT_EQ(empty.product, "zavel-transform-passes.plan");

  const TransformPassPlanV0 twice =
      plan_transform_passes(kinds_of({"comment-strip", "print-css", "comment-strip"}));
  // Repeats survive in the echoed request, three ids here, but are dropped from the order, which
  // has two. A repeated pass would otherwise run twice.
  EXPECT_EQ(twice.requested_pass_ids, (Ids{"comment-strip", "print-css", "comment-strip"}));
  EXPECT_EQ(twice.ordered_pass_ids, (Ids{"comment-strip", "print-css"}));
  EXPECT_TRUE(twice.all_requested_registered);
}

}  // namespace
}  // namespace planner_test
}  // namespace zavel_transform_passes::runtime::planner
