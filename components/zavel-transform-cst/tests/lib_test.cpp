/*
 * Pins the catalogue of transform passes: their names, ordinals, lanes, phases and contracts, and
 * the edges that order them. The rules are restated as ranges over a pass's number, so a kind
 * added or moved in the enumeration shifts the kinds after it and the ranges have to follow.
 * Contracts and edges refer to passes by id text, which is why they are also compared with the ids
 * of the kinds. The last test covers state that changes: sort ordinals that a scoped object
 * overrides for the current thread.
 */
#include "zavel-transform-cst/src/lib.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-evidence-graph/src/lib.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zavel_transform_cst {
namespace lib_test {
namespace {

using Kind = TransformPassKind;

// The enumerator's value is the number the ranges below are written in. It is not the catalogue
// ordinal, which starts at 1 and departs from it: `PrintCss` is number 43 and has ordinal 41.
std::size_t number(Kind kind) { return static_cast<std::size_t>(kind); }

TEST(TransformPassKinds, JsonNamesAndIdsDifferWhereTheyWereRenamed) {
  struct Case {
    std::size_t kind;
    std::string_view json;
    std::string_view id;
    std::string_view label;
  };
  // The first field indexes `TRANSFORM_PASS_KINDS`. Entry 0 shows the regular relation, the id
  // being the JSON name in kebab case; entry 35 shows that it can't be relied on, since
  // `staticVarSubstitution` has the id `custom-property-static-resolve`.
  const Case cases[] = {
      {0, "whitespaceStrip", "whitespace-strip", "whitespace strip"},
      {32, "hashCssModuleClassNames", "css-modules-class-hashing", "CSS Modules class hashing"},
      {33, "resolveCssModulesComposes", "composes-resolution", "composes resolution"},
      {35, "staticVarSubstitution", "custom-property-static-resolve",
       "custom property static resolve"},
      {43, "printCss", "print-css", "printer + sourcemap composer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const Kind kind = TRANSFORM_PASS_KINDS[c.kind];
    EXPECT_EQ(base::enum_text(kind), c.json);
    EXPECT_EQ(transform_pass_id(kind), c.id);
    EXPECT_EQ(transform_pass_label(kind), c.label);
  }
}

TEST(TransformPassKinds, IdsAreDistinctKebabCaseAndJsonNamesCamelCase) {
  std::set<std::string_view> ids;
  for (Kind kind : TRANSFORM_PASS_KINDS) {
    const std::string_view id = transform_pass_id(kind);
    const std::string_view json = base::enum_text(kind);
    SCOPED_TRACE(id);
    // The second member of the result is false when the id was already in the set, so a duplicate
    // is reported under its own trace. The size check after the loop then confirms that 44 kinds
    // were visited.
    EXPECT_TRUE(ids.insert(id).second);
    // A digit, capital or underscore in an id fails here.
    EXPECT_TRUE(std::all_of(id.begin(), id.end(),
                            [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; }));
    EXPECT_TRUE(json.front() >= 'a' && json.front() <= 'z');
    EXPECT_EQ(json.find('-'), std::string_view::npos);
  }
  EXPECT_EQ(ids.size(), 44u);
}

// Kinds 19, 26 and 27 came last to the catalogue and took its last places;
// the kinds around them keep the places they had.
TEST(TransformPassKinds, CatalogOrdinalsFollowTheirRule) {
  for (Kind kind : TRANSFORM_PASS_KINDS) {
    const std::size_t k = number(kind);
    SCOPED_TRACE(transform_pass_id(kind));
    // Traced at the borders: 18 gives 19, 19 gives 42, 20 gives 20, 25 gives 25, 26 gives 43, 27
    // gives 44, 28 gives 26 and 43 gives 41. Together the branches use the ordinals 1 to 44 once
    // each, so changing one branch alone makes a clash or a gap.
    std::size_t expected = 0;
    if (k <= 18) {
      expected = k + 1;
    } else if (k == 19) {
      expected = 42;
    } else if (k <= 25) {
      expected = k;
    } else if (k <= 27) {
      expected = k + 17;
    } else {
      expected = k - 2;
    }
    EXPECT_EQ(transform_pass_catalog_ordinal(kind), expected);
    // With no override in force on this thread, the sort ordinal is the catalogue ordinal.
    EXPECT_EQ(transform_pass_sort_ordinal(kind), expected);
  }
}

TEST(TransformPassKinds, LanesAndPhasesOfRepresentativePasses) {
  struct Case {
    Kind kind;
    TransformPassLane lane;
    uint8_t phase;
  };
  const Case cases[] = {
      {Kind::WhitespaceStrip, TransformPassLane::Token, 50},
      {Kind::SelectorMerging, TransformPassLane::Structural, 40},
      {Kind::ScssModuleEvaluate, TransformPassLane::ModuleEvaluation, 10},
      {Kind::ValueResolution, TransformPassLane::Token, 20},
      {Kind::ContainerStaticEval, TransformPassLane::Structural, 30},
      {Kind::PrintCss, TransformPassLane::Print, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(transform_pass_id(c.kind));
    EXPECT_EQ(transform_pass_lane(c.kind), c.lane);
    EXPECT_EQ(transform_pass_phase(c.kind), c.phase);
  }
}

TEST(TransformPassContracts, FollowTheCatalogueRegularities) {
  // Passes whose contract asks for a cascade proof. The set also decides tier 2 below, so a number
  // added here changes two expectations.
  const std::set<std::size_t> cascade_proven = {8, 9, 10, 11, 22, 23, 35, 40, 41};
  const std::vector<TransformPassContractV0> contracts = default_transform_pass_contracts();
  ASSERT_EQ(contracts.size(), 44u);
  for (const TransformPassContractV0& contract : contracts) {
    const std::size_t k = number(contract.kind);
    SCOPED_TRACE(contract.spec.pass_id);
    // The list and the lookup of a single kind have to give equal contracts, so a field filled in
    // on one path alone is caught.
    EXPECT_EQ(contract, transform_pass_contract(contract.kind));
    EXPECT_EQ(contract.spec.pass_id, transform_pass_id(contract.kind));
    EXPECT_EQ(contract.catalog_ordinal, transform_pass_catalog_ordinal(contract.kind));

    // The semantic range takes in 35, 40 and 41, which need a cascade proof as well; the two
    // properties are independent.
    const bool semantic = k >= 29 && k <= 42;
    EXPECT_EQ(contract.semantic_aware, semantic);
    EXPECT_EQ(contract.query_class, semantic  ? TransformPassQueryClass::SemanticAware
                                    : k == 43 ? TransformPassQueryClass::Emission
                                              : TransformPassQueryClass::Commodity);

    EXPECT_EQ(contract.requires_cascade_proof, cascade_proven.contains(k));
    // Tier 0 remains for the numbers no branch names: 0 to 7, 12, 24 to 26 and 28. The branches
    // don't overlap: 35 falls between the ranges of tiers 3 and 4, and 40 and 41 between 39 and
    // 42.
    uint8_t tier = 0;
    if (cascade_proven.contains(k)) {
      tier = 2;
    } else if ((k >= 13 && k <= 21) || k == 27) {
      tier = 1;
    } else if (k >= 29 && k <= 34) {
      tier = 3;
    } else if ((k >= 36 && k <= 39) || k == 42) {
      tier = 4;
    } else if (k == 43) {
      tier = 5;
    }
    EXPECT_EQ(contract.verification_tier, tier);

    // The three target colour lowerings share one family; the families
    // otherwise follow the kinds.
    const std::size_t family = k <= 17 ? k + 3 : k <= 19 ? 20 : k + 1;
    // The cast relies on the numeric order of the obligation families. Kind 17 gives family 20,
    // kinds 18 and 19 give 20 too, and kind 20 gives 21, from where the offset is one.
    EXPECT_EQ(contract.spec.obligation,
              zavel_evidence_graph::descriptor(
                  static_cast<zavel_evidence_graph::ObligationFamilyIdV0>(family))
                  .obligation);
    EXPECT_EQ(contract.spec.obligation, cascade_safe_obligation(contract.kind));
    EXPECT_FALSE(contract.spec.obligation.empty());
    EXPECT_EQ(contract.native_css_policy.has_value(), contract.kind == Kind::NativeCssStaticEval);
  }
}

TEST(TransformPassContracts, CarryTheirTexts) {
  EXPECT_EQ(cascade_safe_obligation(Kind::WhitespaceStrip),
            "may remove only whitespace outside string, url, attr, and calc-sensitive token "
            "boundaries");
  const TransformPassContractV0 hashing = transform_pass_contract(Kind::HashCssModuleClassNames);
  EXPECT_EQ(base::enum_text(hashing.rewrite_class), "css-modules-resolution");
  EXPECT_EQ(hashing.spec.catalog, "compile-time-exhaustive-pass-catalog");
  EXPECT_EQ(hashing.label, "CSS Modules class hashing");
  const TransformPassContractV0 native = transform_pass_contract(Kind::NativeCssStaticEval);
  // An assertion that ends the test, because the next check dereferences the optional.
  ASSERT_TRUE(native.native_css_policy.has_value());
  EXPECT_EQ(native.native_css_policy->request_policy,
            "explicit-pass-id-required-default-consumer-build-excludes");
}

TEST(TransformDagEdges, AcyclicEdgesBetweenKnownPasses) {
  const std::vector<TransformPassDagEdgeV0> edges = default_transform_dag_edges();
  // Ends the test on a wrong count, so `front()` below is never called on an empty list.
  ASSERT_EQ(edges.size(), 70u);
  EXPECT_EQ(edges.front(),
            (TransformPassDagEdgeV0{
                "import-inline", "custom-property-static-resolve",
                "var() resolution needs the full custom-property graph from inlined files"}));
  std::set<std::string> ids;
  for (Kind kind : TRANSFORM_PASS_KINDS) ids.emplace(transform_pass_id(kind));
  std::vector<std::string> into_print;
  std::set<std::string> touched;
  for (const TransformPassDagEdgeV0& edge : edges) {
    SCOPED_TRACE(edge.from + " -> " + edge.to);
    EXPECT_TRUE(ids.contains(edge.from));
    EXPECT_TRUE(ids.contains(edge.to));
    EXPECT_FALSE(edge.reason.empty());
    // A path from a pass to itself exists by definition, so this also rejects an edge whose two
    // ends are the same. Holding for each edge, it makes the whole graph acyclic.
    EXPECT_FALSE(dag_path_exists(edge.to, edge.from, edges));  // no cycle through the edge
    EXPECT_NE(edge.from, "print-css");
    if (edge.to == "print-css") into_print.push_back(edge.from);
    touched.insert(edge.from);
    touched.insert(edge.to);
  }
  // Compared as a list, so the order of these three edges in the defaults matters, not just their
  // presence.
  EXPECT_EQ(into_print, (std::vector<std::string>{"stale-prefix-removal", "calc-reduction",
                                                  "whitespace-strip"}));
  // No edge names these four, so the graph by itself puts them neither before nor after another
  // pass.
  for (std::string_view untouched : {"container-static-eval", "dead-media-branch-removal",
                                     "dead-supports-branch-removal", "design-token-routing"}) {
    EXPECT_FALSE(touched.contains(std::string(untouched))) << untouched;
  }
}

TEST(TransformDagEdges, PathExists) {
  const std::vector<TransformPassDagEdgeV0> defaults = default_transform_dag_edges();
  const std::vector<TransformPassDagEdgeV0> none;
  // The query from `b` to `c` on this graph has no path to find, so the search must remember what
  // it visited in order to end.
  const std::vector<TransformPassDagEdgeV0> cycle = {{"a", "b", ""}, {"b", "a", ""}};
  struct Case {
    std::string_view from;
    std::string_view to;
    const std::vector<TransformPassDagEdgeV0>& edges;
    bool exists;
  };
  // Equal names give true before any edge counts: it holds for a name no edge has and for an empty
  // edge list.
  const Case cases[] = {
      {"print-css", "print-css", defaults, true},
      {"whitespace-strip", "comment-strip", defaults, false},
      {"number-compression", "print-css", defaults, true},  // through selector merging
      {"print-css", "whitespace-strip", defaults, false},
      {"import-inline", "native-css-static-eval", defaults, true},
      {"no-such-pass", "no-such-pass", defaults, true},
      {"print-css", "no-such-pass", defaults, false},
      {"comment-strip", "comment-strip", none, true},
      {"comment-strip", "print-css", none, false},
      {"a", "b", cycle, true},
      {"b", "c", cycle, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + std::string(c.to));
    EXPECT_EQ(dag_path_exists(c.from, c.to, c.edges), c.exists);
  }
}

TEST(TransformPassSortOrdinals, OverrideIsScopedAndPerThread) {
  TransformPassSortOrdinalsV0 swapped = default_transform_pass_sort_ordinals();
  const uint8_t hashing = transform_pass_catalog_ordinal(Kind::HashCssModuleClassNames);
  const uint8_t composes = transform_pass_catalog_ordinal(Kind::ResolveCssModulesComposes);
  // The table is indexed by catalogue ordinal less one and holds the sort ordinal. Hashing has
  // ordinal 30 and composes 31, so after the swap slot 29 holds 31 and slot 30 holds 30.
  std::swap(swapped[hashing - 1], swapped[composes - 1]);
  TransformPassSortOrdinalsV0 reversed{};
  // Slot 0 gets 44 and slot 43 gets 1, so `WhitespaceStrip`, with ordinal 1, sorts as 44 below.
  for (std::size_t i = 0; i < reversed.size(); ++i) reversed[i] = static_cast<uint8_t>(44 - i);
  {
    const ScopedTransformPassSortOrdinalOverride outer(swapped);
    EXPECT_EQ(transform_pass_sort_ordinal(Kind::HashCssModuleClassNames), composes);
    EXPECT_EQ(transform_pass_sort_ordinal(Kind::ResolveCssModulesComposes), hashing);
    EXPECT_EQ(transform_pass_sort_ordinal(Kind::PrintCss), 41);
    {
      const ScopedTransformPassSortOrdinalOverride inner(reversed);
      EXPECT_EQ(transform_pass_sort_ordinal(Kind::WhitespaceStrip), 44);
    }
    // The end of the inner scope brings back the outer table, not the defaults.
    EXPECT_EQ(transform_pass_sort_ordinal(Kind::HashCssModuleClassNames), composes);
    // The thread runs while the outer override is in force here and still sees the default. It is
    // joined within that scope; destroying a joinable thread would end the program.
    std::thread([&] {
      EXPECT_EQ(transform_pass_sort_ordinal(Kind::HashCssModuleClassNames), hashing);
    }).join();
  }
  EXPECT_EQ(transform_pass_sort_ordinal(Kind::HashCssModuleClassNames), hashing);
}

}  // namespace
}  // namespace lib_test
}  // namespace zavel_transform_cst
