/*
 * Checks how class expressions, styles and type facts are joined into source-resolution rows, and
 * how those rows are wrapped and written as JSON. The plan summary is tested first, as it needs
 * only the class expressions. The tests of the collected rows follow: the join by expression id
 * and style path, the sort by query id, the optional keys and the effect of a control-flow graph
 * on selector certainty. The last tests take the collected rows as the reference and compare the
 * public summaries with them.
 */
#include "zavel-engine-input-producers/src/source_resolution.hpp"

#include "zavel-engine-input-producers/src/validation.hpp"
#include "zavel-engine-input-producers/tests/producer_inputs.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace source_resolution_test {

using namespace engine_input_producers;
using namespace engine_input_producers::source_resolution;
using namespace producer_inputs;
using Texts = std::vector<std::string>;

// The plan counts expressions and never needs a style or a type fact, so the inputs here have
// neither. The whole JSON is compared, which fixes the key order as well as the numbers.
TEST(SourceResolutionPlan, CountsTheClassExpressionsOfEverySource) {
  ClassExpressionInputV2 access = expression("e2", "styleAccess", "b.module.css");
  // Three path segments give the depth sum of 3 in the last case. It is the only access path set
  // in this test, so the sum comes from this expression alone.
  access.access_path = Texts{"a", "b", "c"};
  ClassExpressionInputV2 bound = expression("e4", "symbolRef", "a.module.css");
  // The id is present but empty, and it still counts as a binding. The last case has two symbolRef
  // expressions, e3 without an id and e4 with this one, and expects symbolRefWithBindingCount to
  // be 1.
  bound.root_binding_decl_id = "";
  struct Case {
    std::string_view name;
    EngineInputV2 input;
    std::string_view json;
  };
  // In the last case five expressions name three distinct paths. Byte order puts B.module.css
  // before a.module.css, since capital letters have lower codes than small ones. StyleAccess gets
  // its own entry among the kinds, and styleAccessCount stays at 1 because only the exact spelling
  // is counted.
  const Case cases[] = {
      {"no sources", input_of({}),
       R"({"schemaVersion":"0","inputVersion":"v7","plannedExpressionIds":[],)"
       R"("expressionKindCounts":{},"distinctStyleFilePaths":[],"symbolRefWithBindingCount":0,)"
       R"("styleAccessCount":0,"styleAccessPathDepthSum":0})"},
      {"an access without a path counts, with no depth",
       input_of({{expression("e1", "styleAccess", "a.module.css")}}),
       R"({"schemaVersion":"0","inputVersion":"v7","plannedExpressionIds":["e1"],)"
       R"("expressionKindCounts":{"styleAccess":1},"distinctStyleFilePaths":["a.module.css"],)"
       R"("symbolRefWithBindingCount":0,"styleAccessCount":1,"styleAccessPathDepthSum":0})"},
      // Ids keep input order and repeats; kinds and paths come out in byte
      // order; a kind differing in case is a kind of its own and nothing else.
      {"every kind of expression, over two sources",
       input_of({{expression("e3", "symbolRef", "b.module.css"), access},
                 {expression("e1", "StyleAccess", "B.module.css"), bound,
                  expression("e3", "literal", "a.module.css")}}),
       R"({"schemaVersion":"0","inputVersion":"v7","plannedExpressionIds":)"
       R"(["e3","e2","e1","e4","e3"],)"
       R"("expressionKindCounts":{"StyleAccess":1,"literal":1,"styleAccess":1,"symbolRef":2},)"
       R"("distinctStyleFilePaths":["B.module.css","a.module.css","b.module.css"],)"
       R"("symbolRefWithBindingCount":1,"styleAccessCount":1,"styleAccessPathDepthSum":3})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compact(summarize_source_resolution_plan_input(c.input)), c.json);
  }
}

// A query fragment needs just an expression, while the other lists need a type fact to join. The
// expected rows name the query fragments only, so the other lists must be empty. Two of the three
// fragments point at paths for which the input has no style, and they are kept all the same.
TEST(SourceResolutionRows, WithoutTypeFactsEveryExpressionStillAsksItsQuery) {
  // The id e2 occurs in both sources and e1 stands between them, so sorting has to move e1 to the
  // front without swapping the two e2 rows. In each expected fragment the query id equals the
  // expression id.
  EngineInputV2 input = input_of({{expression("e2", "styleAccess", "a.module.css"),
                                   expression("e1", "literal", "b.module.css")},
                                  {expression("e2", "symbolRef", "c.module.css")}});
  input.styles = {style("a.module.css", {"x"})};
  // Repeated ids keep their source order through the sort.
  EXPECT_EQ(
      collect_source_resolution_input_rows(input),
      (SourceResolutionInputRows{.query_fragments = {{"e1", "e1", "literal", "b.module.css"},
                                                     {"e2", "e2", "styleAccess", "a.module.css"},
                                                     {"e2", "e2", "symbolRef", "c.module.css"}}}));
}

// A fact finds its expression by id and then the style by that expression's path. Where a key is
// repeated, the later entry replaces the earlier one. A fact that fails either step gives no row
// at all, whereas a fact that joins but selects nothing still gives one with an empty selector
// list.
TEST(SourceResolutionRows, JoinEachFactToTheLastExpressionAndStyleOfItsKey) {
  struct Match {
    std::string style_file_path;
    Texts selector_names;
    // Comparing the vectors of matches needs an equality operator, and the defaulted one compares
    // path and selectors together.
    bool operator==(const Match&) const = default;
  };
  struct Case {
    std::string_view name;
    EngineInputV2 input;
    std::vector<Match> matches;
  };
  // The input comes in by value, so each case fills its own copy and the cases share nothing.
  const auto with = [](EngineInputV2 input, std::vector<StyleAnalysisInputV2> styles,
                       std::vector<TypeFactEntryV2Json> facts) {
    input.styles = std::move(styles);
    input.type_facts = std::move(facts);
    return input;
  };
  // An id used in two sources ends at b.module.css, the later one, and two styles on one path end
  // at the selectors of the second, {y}. Paths are compared as plain text: ./a.module.css does not
  // find a.module.css. The difference between {} and {{"a.module.css", {}}} in the expectations is
  // that between no row and a row without selectors.
  const Case cases[] = {
      {"an expression id no expression has",
       with(input_of({{expression("e1", "literal", "a.module.css")}}),
            {style("a.module.css", {"x"})}, {type_fact("src/a.tsx", "e9", exact("x"))}),
       {}},
      {"a module path that names a style only up to its spelling",
       with(input_of({{expression("e1", "literal", "./a.module.css")}}),
            {style("a.module.css", {"x"})}, {type_fact("src/a.tsx", "e1", exact("x"))}),
       {}},
      {"one id in two sources",
       with(input_of({{expression("e1", "literal", "a.module.css")},
                      {expression("e1", "literal", "b.module.css")}}),
            {style("a.module.css", {"x"}), style("b.module.css", {"x"})},
            {type_fact("src/a.tsx", "e1", exact("x"))}),
       {{"b.module.css", {"x"}}}},
      {"two styles with one path",
       with(input_of({{expression("e1", "literal", "a.module.css")}}),
            {style("a.module.css", {"x"}), style("a.module.css", {"y"})},
            {type_fact("src/a.tsx", "e1", {.kind = "top"})}),
       {{"a.module.css", {"y"}}}},
      {"no selector the value can select",
       with(input_of({{expression("e1", "literal", "a.module.css")}}),
            {style("a.module.css", {"x"})}, {type_fact("src/a.tsx", "e1", exact("z"))}),
       {{"a.module.css", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SourceResolutionInputRows rows = collect_source_resolution_input_rows(c.input);
    // This works because each source in these cases holds exactly one expression; a case with two
    // expressions in a source would need another count. It also shows that a fact that fails to
    // join does not remove the query fragment.
    EXPECT_EQ(rows.query_fragments.size(), c.input.sources.size());
    std::vector<Match> matches;
    for (const SourceResolutionMatchFragmentV0& fragment : rows.match_fragments) {
      matches.push_back({fragment.style_file_path, fragment.selector_names});
    }
    // The matches carry the content, and the sizes below them show that the four lists fed by the
    // join grow together, one row each per joined fact.
    EXPECT_EQ(matches, c.matches);
    EXPECT_EQ(rows.fragments.size(), c.matches.size());
    EXPECT_EQ(rows.candidates.size(), c.matches.size());
    EXPECT_EQ(rows.evaluator_candidates.size(), c.matches.size());
  }
}

// The sort compares bytes, so the order is B, a, ab, b: the capital first, and a shorter id before
// a longer one that starts with it. The ids are given as b, a, ab, B, so a list left in input
// order would fail.
TEST(SourceResolutionRows, SortEveryListByQueryIdBytesKeepingTiesInInputOrder) {
  EngineInputV2 input = input_of(
      {{expression("b", "literal", "s.module.css"), expression("a", "literal", "s.module.css"),
        expression("ab", "literal", "s.module.css"), expression("B", "literal", "s.module.css")},
       {expression("a", "styleAccess", "s.module.css")}});
  // Two selectors are needed to tell the facts apart: exact x selects one of them, and a fact of
  // kind top selects both.
  input.styles = {style("s.module.css", {"x", "y"})};
  for (const std::string id : {"b", "a", "ab", "B"}) {
    input.type_facts.push_back(type_fact("src/first.tsx", id, exact("x")));
  }
  // The second fact for a comes from another file and has another kind, so its row differs from
  // the first in shape kind, selector count, selector certainty and file path. Each of the checks
  // below uses one of these differences.
  input.type_facts.push_back(type_fact("src/second.tsx", "a", {.kind = "top"}));
  const SourceResolutionInputRows rows = collect_source_resolution_input_rows(input);

  // Each row by its query id and a text that tells apart the two rows of
  // "a", which keep the order of their expressions or type facts.
  using Keyed = std::vector<std::pair<std::string, std::string>>;
  // Both parameters are generic because the five lists hold different row types. All that is asked
  // of a row is a query_id and whatever the passed function reads to tell ties apart.
  const auto keyed = [](const auto& list, const auto& tie) {
    Keyed keys;
    for (const auto& row : list) keys.emplace_back(row.query_id, tie(row));
    return keys;
  };
  // Five rows are expected in each list, and only the second row of a carries the second text. If
  // the ties were swapped, the two texts at a would change places and the comparison would fail.
  const auto by_first_then_second = [](std::string first, std::string second) {
    return Keyed{{"B", first}, {"a", first}, {"a", second}, {"ab", first}, {"b", first}};
  };
  EXPECT_EQ(keyed(rows.query_fragments, [](const auto& row) { return row.expression_kind; }),
            by_first_then_second("literal", "styleAccess"));
  // The two rows of a come from two type facts here, not from two expressions as in the query
  // fragments. Both facts join the later a, the styleAccess one, and still give a row each.
  EXPECT_EQ(keyed(rows.fragments, [](const auto& row) { return row.value_certainty_shape_kind; }),
            by_first_then_second("exact", "unknown"));
  EXPECT_EQ(keyed(rows.match_fragments,
                  [](const auto& row) { return std::to_string(row.selector_names.size()); }),
            by_first_then_second("1", "2"));
  EXPECT_EQ(keyed(rows.candidates, [](const auto& row) { return row.selector_certainty; }),
            by_first_then_second("exact", "possible"));
  // The file path is read from the evaluator candidates, which name the file of the fact they come
  // from.
  EXPECT_EQ(keyed(rows.evaluator_candidates, [](const auto& row) { return row.file_path; }),
            by_first_then_second("src/first.tsx", "src/second.tsx"));
}

// The same facts are written three ways, and each text is compared in full, so a key that moves,
// appears twice or is written without a value fails the test. The candidate row has no text of its
// own, because it is the payload with the query id in front.
TEST(SourceResolutionRows, WriteEachValueKeyInPlaceAndLeaveOutWhatTheFactsDoNotSay) {
  struct Case {
    std::string_view name;
    StringTypeFactsV2Json facts;
    std::string_view fragment;
    std::string_view match_fragment;
    std::string_view payload;
  };
  // An empty suffix and a false flag are still written, as they are set; only unset values lose
  // their key. Of the selectors, btn- has 4 characters against a min_len of 5 and is not expected.
  // The name btn-wide is expected although i, d and e are not in char_may, so under the constraint
  // kind prefix the character sets are reported without narrowing the selectors. The 2 in the
  // label is the number of selectors found. That label needs the longer raw-string delimiter,
  // since its text contains a closing parenthesis followed by a quote.
  const Case cases[] = {
      // The constraint kind comes once in the fragment, twice in the payload.
      {"constrained facts with every detail",
       {.kind = "constrained",
        .constraint_kind = "prefix",
        .prefix = "btn-",
        .suffix = "",
        .min_len = 5,
        .max_len = 9,
        .char_must = "b",
        .char_may = "bnt-aw",
        .may_include_other_chars = false},
       R"({"queryId":"e1","expressionId":"e1","styleFilePath":"a.module.css",)"
       R"("valueCertaintyShapeKind":"constrained","valueCertaintyConstraintKind":"prefix",)"
       R"("valuePrefix":"btn-","valueSuffix":"","valueMinLen":5,"valueMaxLen":9,)"
       R"("valueCharMust":"b","valueCharMay":"bnt-aw","valueMayIncludeOtherChars":false})",
       R"({"queryId":"e1","expressionId":"e1","styleFilePath":"a.module.css",)"
       R"("selectorNames":["btn-a","btn-wide"]})",
       R"({"expressionId":"e1","styleFilePath":"a.module.css","selectorNames":["btn-a","btn-wide"],)"
       R"("selectorCertainty":"inferred","valueCertainty":"inferred",)"
       R"("selectorCertaintyShapeKind":"constrained",)"
       R"-("selectorCertaintyShapeLabel":"constrained prefix selector set (2)",)-"
       R"("valueCertaintyShapeKind":"constrained","valueCertaintyShapeLabel":"constrained prefix `btn-`",)"
       R"("selectorConstraintKind":"prefix","valueCertaintyConstraintKind":"prefix",)"
       R"("valuePrefix":"btn-","valueSuffix":"","valueMinLen":5,"valueMaxLen":9,)"
       R"("valueCharMust":"b","valueCharMay":"bnt-aw","valueMayIncludeOtherChars":false})"},
      {"exact facts", exact("card"),
       R"({"queryId":"e1","expressionId":"e1","styleFilePath":"a.module.css",)"
       R"("valueCertaintyShapeKind":"exact"})",
       R"({"queryId":"e1","expressionId":"e1","styleFilePath":"a.module.css",)"
       R"("selectorNames":["card"],"finiteValues":["card"]})",
       R"({"expressionId":"e1","styleFilePath":"a.module.css","selectorNames":["card"],)"
       R"("finiteValues":["card"],"selectorCertainty":"exact","valueCertainty":"exact",)"
       R"("selectorCertaintyShapeKind":"exact","selectorCertaintyShapeLabel":"exact",)"
       R"("valueCertaintyShapeKind":"exact","valueCertaintyShapeLabel":"exact"})"},
      // A kind no mapping knows has no value certainty.
      {"facts of an unknown kind",
       {.kind = "wide", .values = Texts{"card"}},
       R"({"queryId":"e1","expressionId":"e1","styleFilePath":"a.module.css",)"
       R"("valueCertaintyShapeKind":"unknown"})",
       R"({"queryId":"e1","expressionId":"e1","styleFilePath":"a.module.css",)"
       R"("selectorNames":[]})",
       R"({"expressionId":"e1","styleFilePath":"a.module.css","selectorNames":[],)"
       R"("selectorCertainty":"possible","selectorCertaintyShapeKind":"unknown",)"
       R"("selectorCertaintyShapeLabel":"unknown","valueCertaintyShapeKind":"unknown",)"
       R"("valueCertaintyShapeLabel":"unknown"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SourceResolutionInputRows rows = collect_source_resolution_input_rows(
        one_expression_input({"btn-a", "btn-", "card", "btn-wide"}, c.facts));
    // This is an ASSERT and not an EXPECT because the lines below read element 0; going on without
    // a row would index an empty vector.
    ASSERT_EQ(rows.candidates.size(), 1U);
    EXPECT_EQ(compact(rows.fragments[0]), c.fragment);
    EXPECT_EQ(compact(rows.match_fragments[0]), c.match_fragment);
    // Dropping the first character removes the payload's opening brace, so its keys continue the
    // object opened here with the query id. A payload text in the cases must therefore start with
    // the brace.
    EXPECT_EQ(compact(rows.candidates[0]),
              R"({"queryId":"e1",)" + std::string(c.payload.substr(1)));
    // The evaluator candidate keeps the payload as a nested object and puts kind, file path and
    // query id around it. Nothing inside the payload repeats the query id.
    EXPECT_EQ(compact(rows.evaluator_candidates[0]),
              R"({"kind":"source-expression-resolution","filePath":"src/a.tsx","queryId":"e1",)"
              R"("payload":)" +
                  std::string(c.payload) + "}");
  }
}

// Blocks of a type fact's control-flow graph.
engine_contract_v2_idl_generated::TypeFactControlFlowBlockV2Json
block(std::string id, std::string transfer_kind, Texts successors,
      std::optional<StringTypeFactsV2Json> facts = std::nullopt) {
  // The strings and lists are taken by value and moved into the block. Facts left at their default
  // stay nullopt, which is different from giving the block facts of some kind.
  return {.id = std::move(id),
          .transfer_kind = std::move(transfer_kind),
          .successor_block_ids = std::move(successors),
          .facts = std::move(facts)};
}

// The selector a matches the exact value a, so without a graph the certainty is exact in all three
// fields. A graph only lowers it when its analysis does not settle; having a graph is no reason by
// itself.
TEST(SourceResolutionRows, HedgeTheSelectorCertaintyOfAFactByItsControlFlow) {
  using engine_contract_v2_idl_generated::TypeFactControlFlowGraphV2Json;
  struct Case {
    std::string_view name;
    std::optional<TypeFactControlFlowGraphV2Json> graph;
    SelectorCertaintyProjection projection;
  };
  const SelectorCertaintyProjection exact_projection{"exact", "exact", "exact"};
  // The converging graph is a single block without successors, so there is nothing to go round. In
  // the last graph b1 is its own successor: the set starts as {p, q}, becomes {pa, qa}, then {paa,
  // qaa}, and so on without a fixed point. The projection then falls to possible with an unknown
  // shape, although the fact itself is still exact.
  const Case cases[] = {
      {"no graph", std::nullopt, exact_projection},
      {"a graph whose analysis converges",
       TypeFactControlFlowGraphV2Json{.entry_block_id = "b0",
                                      .blocks = {block("b0", "assignFacts", {})}},
       exact_projection},
      // {p, q} and then a loop appending "a" each time round: strings that
      // grow every pass and share no prefix, so the analysis never settles.
      {"a graph whose analysis does not converge",
       TypeFactControlFlowGraphV2Json{
           .entry_block_id = "b0",
           .blocks = {block("b0", "assignFacts", {"b1"},
                            StringTypeFactsV2Json{.kind = "finiteSet", .values = Texts{"p", "q"}}),
                      block("b1", "concatFacts", {"b1"})}},
       {"possible", "unknown", "unknown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineInputV2 input = one_expression_input({"a"}, exact("a"));
    // The graph is set on the first fact, the one the helper made, and has to be in place before
    // the rows are collected. The first case sets nullopt and so leaves the fact without a graph.
    input.type_facts[0].control_flow_graph = c.graph;
    // The hedge belongs to the file and the expression together: the same
    // expression's fact in another file has no graph and stays exact.
    input.type_facts.push_back(type_fact("src/b.tsx", "e1", exact("a")));
    const SourceResolutionInputRows rows = collect_source_resolution_input_rows(input);
    // Both facts belong to e1, so they tie in the sort and keep input order: index 0 is the fact
    // with the graph and index 1 the one from src/b.tsx. The checks below rely on these positions.
    ASSERT_EQ(rows.evaluator_candidates.size(), 2U);
    // The parameter is the payload type, yet a candidate row is passed to it as well further down,
    // so a candidate must stay usable as a payload for this to compile.
    const auto projection_of = [](const SourceResolutionEvaluatorCandidatePayloadV0& payload) {
      return SelectorCertaintyProjection{payload.selector_certainty,
                                         payload.selector_certainty_shape_kind,
                                         payload.selector_certainty_shape_label};
    };
    EXPECT_EQ(projection_of(rows.evaluator_candidates[0].payload), c.projection);
    // The candidate must be hedged just like the evaluator payload; otherwise the bundle and the
    // evaluator results would disagree about one fact.
    EXPECT_EQ(projection_of(rows.candidates[0]), c.projection);
    EXPECT_EQ(rows.evaluator_candidates[1].file_path, "src/b.tsx");
    EXPECT_EQ(projection_of(rows.evaluator_candidates[1].payload), exact_projection);
  }
}

// An input without sources is enough here, as only the wrapping is tested: the head, the key of
// the list and an empty list in place of a missing key. Query fragments, fragments and match
// fragments all use the key fragments in their own records, and get different keys only once they
// sit side by side in the bundle.
TEST(SourceResolutionRecords, WriteEveryListUnderItsKeyWithTheInputVersion) {
  const EngineInputV2 input = input_of({});
  struct Case {
    // A std::string owns the text after the initializer has ended, where a view of a temporary
    // would dangle. The expected side can be a view because it points at a literal.
    std::string written;
    std::string_view json;
  };
  const Case cases[] = {
      {compact(summarize_source_resolution_query_fragments_input(input)),
       R"({"schemaVersion":"0","inputVersion":"v7","fragments":[]})"},
      {compact(summarize_source_resolution_fragments_input(input)),
       R"({"schemaVersion":"0","inputVersion":"v7","fragments":[]})"},
      {compact(summarize_source_resolution_match_fragments_input(input)),
       R"({"schemaVersion":"0","inputVersion":"v7","fragments":[]})"},
      {compact(summarize_source_resolution_candidates_input(input)),
       R"({"schemaVersion":"0","inputVersion":"v7","candidates":[]})"},
      {compact(summarize_source_resolution_evaluator_candidates_input(input)),
       R"({"schemaVersion":"0","inputVersion":"v7","results":[]})"},
      {compact(summarize_source_resolution_canonical_producer_signal_input(input)),
       R"({"schemaVersion":"0","inputVersion":"v7","canonicalBundle":)"
       R"({"schemaVersion":"0","inputVersion":"v7","queryFragments":[],"fragments":[],)"
       R"("matchFragments":[],"candidates":[]},)"
       R"("evaluatorCandidates":{"schemaVersion":"0","inputVersion":"v7","results":[]}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.json);
}

// The collected rows are the reference, and each summary, made by a call of its own on the same
// input, must hold the same rows. This ties the separate entry points together: none of them may
// filter or order its list differently.
TEST(SourceResolutionRecords, SignalHoldsTheBundleAndTheEvaluatorCandidatesKeyForKey) {
  EngineInputV2 input = input_of(
      {{expression("e2", "literal", "a.module.css"), expression("e1", "literal", "a.module.css")}});
  input.styles = {style("a.module.css", {"x", "y"})};
  // The facts come as e2, e1, so the sorted rows are in the opposite order to the input. They also
  // differ in content, as e2 selects both x and y while e1 selects y alone, and a mix-up between
  // the rows would be seen.
  input.type_facts = {type_fact("src/a.tsx", "e2", {.kind = "top"}),
                      type_fact("src/a.tsx", "e1", exact("y"))};
  const SourceResolutionInputRows rows = collect_source_resolution_input_rows(input);
  const SourceResolutionCanonicalCandidateBundleV0 bundle =
      summarize_source_resolution_canonical_candidate_bundle_input(input);
  const SourceResolutionEvaluatorCandidatesV0 evaluator_candidates =
      summarize_source_resolution_evaluator_candidates_input(input);
  // Comparing with a complete bundle covers the version and all four lists at once, so a list
  // filled from the wrong rows does not pass.
  EXPECT_EQ(bundle,
            (SourceResolutionCanonicalCandidateBundleV0{.input_version = "v7",
                                                        .query_fragments = rows.query_fragments,
                                                        .fragments = rows.fragments,
                                                        .match_fragments = rows.match_fragments,
                                                        .candidates = rows.candidates}));
  EXPECT_EQ(evaluator_candidates.results, rows.evaluator_candidates);
  // The signal's text is built from the written bundle and evaluator candidates, which shows that
  // both are nested whole, heads included, with the bundle first.
  EXPECT_EQ(compact(summarize_source_resolution_canonical_producer_signal_input(input)),
            R"({"schemaVersion":"0","inputVersion":"v7","canonicalBundle":)" + compact(bundle) +
                R"(,"evaluatorCandidates":)" + compact(evaluator_candidates) + "}");
  EXPECT_EQ(summarize_source_resolution_query_fragments_input(input).fragments,
            rows.query_fragments);
  EXPECT_EQ(summarize_source_resolution_fragments_input(input).fragments, rows.fragments);
  EXPECT_EQ(summarize_source_resolution_match_fragments_input(input).fragments,
            rows.match_fragments);
  EXPECT_EQ(summarize_source_resolution_candidates_input(input).candidates, rows.candidates);
}

}  // namespace source_resolution_test
