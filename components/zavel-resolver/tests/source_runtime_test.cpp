/*
 * Checks how query fragments and candidates become runtime entries, then how those entries are
 * counted in the index and in the boundary summary. The first test builds single entries directly,
 * and the later ones feed a canned signal through FixedProducers, so fragments and candidates are
 * set by hand. Records with many fields are compared as compact JSON, which fixes key names and
 * order as well as values.
 */
#include "zavel-resolver/src/source_runtime.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-resolver/src/boundary.hpp"
#include "zavel-resolver/src/engine_input.hpp"
#include "zavel-resolver/tests/fixed_producers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace source_runtime_test {
namespace {

using namespace zavel_resolver::source_runtime;
namespace engine_input = zavel_resolver::engine_input;
using engine_input::testing::FixedProducers;
using Names = std::vector<std::string>;

// The unqualified write_json call depends on the template argument, so argument-dependent lookup
// can find the overload that belongs to the record's namespace. Compact layout keeps the golden
// strings free of whitespace.
template <class Record> std::string json_of(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// Fragments made here differ only by expression id and the query id derived from it: "e1" gives
// "q:e1". The parameter is copied into both fields; moving it into the first would leave the
// second with an unspecified value.
engine_input::SourceResolutionQueryFragmentV0 fragment(std::string expression_id) {
  return {.query_id = "q:" + expression_id,
          .expression_id = expression_id,
          .expression_kind = "styleAccess",
          .style_file_path = "a.module.css"};
}

TEST(SourceResolutionRuntime, EntryStatusFollowsCandidateAndSelectors) {
  const engine_input::SourceResolutionCandidateV0 matched{.expression_id = "e",
                                                          .selector_names = {"btn"},
                                                          .finite_values = Names{"btn"},
                                                          .selector_certainty = "exact",
                                                          .value_certainty = "exact",
                                                          .selector_certainty_shape_kind = "exact",
                                                          .value_certainty_shape_kind = "exact"};
  // Leaving out selector_names gives an empty list, and that alone separates this candidate's
  // status from the missing-candidate case: a candidate exists, but it names no selector.
  const engine_input::SourceResolutionCandidateV0 unmatched{
      .expression_id = "e", .finite_values = Names{}, .selector_certainty = "possible"};
  // A null candidate stands for an expression without type facts. The entry still carries the
  // fragment's own fields, its selector list is written as [] while the absent finite values are
  // written as null, and both shape kinds repeat the status name.
  EXPECT_EQ(
      json_of(runtime_source_resolution_entry_from_fragment(fragment("e"), nullptr)),
      R"({"queryId":"q:e","expressionId":"e","expressionKind":"styleAccess",)"
      R"("styleFilePath":"a.module.css","selectorNames":[],"finiteValues":null,)"
      R"("selectorCertainty":"unresolved","valueCertainty":null,)"
      R"("selectorCertaintyShapeKind":"missingTypeFacts","valueCertaintyShapeKind":"missingTypeFacts",)"
      R"("hasSelectorMatch":false,"hasFiniteValues":false,"canResolveSourceExpression":false,)"
      R"("status":"missingTypeFacts"})");
  const auto resolved = runtime_source_resolution_entry_from_fragment(fragment("e"), &matched);
  EXPECT_EQ(resolved.status, SourceResolutionStatusV0::Resolved);
  EXPECT_TRUE(resolved.has_selector_match && resolved.has_finite_values &&
              resolved.can_resolve_source_expression);
  EXPECT_EQ(resolved.value_certainty, "exact");
  const auto unresolved = runtime_source_resolution_entry_from_fragment(fragment("e"), &unmatched);
  EXPECT_EQ(unresolved.status, SourceResolutionStatusV0::UnresolvedSelectorSet);
  EXPECT_FALSE(unresolved.has_finite_values);  // present but empty
  EXPECT_EQ(unresolved.selector_certainty, "possible");
}

// Each row gives the fragments and candidates of one signal, the status names expected in fragment
// order, and the blocking gaps expected for the index as a whole.
TEST(SourceResolutionRuntime, PairsFragmentsWithTheLastCandidateOfTheirExpression) {
  struct Case {
    const char* label;
    std::vector<engine_input::SourceResolutionQueryFragmentV0> fragments;
    std::vector<engine_input::SourceResolutionCandidateV0> candidates;
    Names statuses;
    Names gaps;
  };
  // In the first row a candidate without a fragment makes no entry, and the empty index is itself
  // a gap. In the second, two equal fragments keep one entry each and share the candidate. In the
  // last, the second candidate for "e" has no selectors and hides the first, so "e" becomes
  // unresolvedSelectorSet; "f" has no candidate and becomes missingTypeFacts. Those two failures
  // still report a single gap.
  const Case cases[] = {
      {"no fragments",
       {},
       {{.expression_id = "e", .selector_names = {"a"}}},
       {},
       {"emptySourceResolutionRuntimeIndex"}},
      {"all resolved",
       {fragment("e"), fragment("e")},
       {{.expression_id = "e", .selector_names = {"a"}}},
       {"resolved", "resolved"},
       {}},
      {"a later candidate replaces an earlier one",
       {fragment("e"), fragment("f")},
       {{.expression_id = "e", .selector_names = {"a"}}, {.expression_id = "e"}},
       {"unresolvedSelectorSet", "missingTypeFacts"},
       {"unresolvedSourceExpressions"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FixedProducers producers;
    // The engine input passed below is empty, so "v7" can reach the index only through this
    // signal.
    producers.canonical_signal = {
        .input_version = "v7",
        .canonical_bundle = {.query_fragments = c.fragments, .candidates = c.candidates}};
    const auto index = summarize_zavel_resolver_source_resolution_runtime({}, producers);
    Names statuses;
    for (const auto& entry : index.entries) {
      statuses.emplace_back(source_resolution_status_name(entry.status));
    }
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_EQ(index.blocking_gaps, c.gaps);
    EXPECT_EQ(index.input_version, "v7");
    EXPECT_EQ(index.expression_count, c.fragments.size());
    // Both kinds of failure must land in the unresolved count for this sum to hold: the last row
    // gives 0 + 2 = 2.
    EXPECT_EQ(index.resolved_expression_count + index.unresolved_expression_count,
              index.expression_count);
  }
}

TEST(ResolverBoundary, CountsEveryIndexOfTheInput) {
  FixedProducers producers;
  // The signal supplies the query, candidate and evaluator counts: 2, 1 and 3. The 3 comes from
  // result_count alone, as no evaluator rows are given.
  producers.canonical_signal = {
      .input_version = "v1",
      .canonical_bundle = {.query_fragments = {fragment("e1"), fragment("e2")},
                           .candidates = {{.expression_id = "e1", .selector_names = {"btn"}}}},
      .evaluator_candidates = {.result_count = 3}};
  // The expressions use the same ids as the fragments above. b.css is named by e2 but is not
  // listed under styles, yet the module count expected below is 2, while only one module is
  // expected to be ready.
  const auto input = engine_input::read_engine_input(R"({"version":"v1",
    "sources":[{"document":{"classExpressions":[
      {"id":"e1","kind":"styleAccess","scssModulePath":"a.module.css"},
      {"id":"e2","kind":"styleAccess","scssModulePath":"b.css"}]}}],
    "styles":[{"filePath":"a.module.css","document":{"selectors":[{"name":"btn"}]}}],
    "typeFacts":[{"expressionId":"e1"}]})");
  // ASSERT ends the test on a failed read, before *input is dereferenced without a value; error()
  // is evaluated only on that failing path.
  ASSERT_TRUE(input.has_value()) << input.error();
  // One runtime expression of two is resolved: e1 has a candidate naming "btn", and e2 has none.
  // The product and surface lists are compared as text, so reordering them fails the test just as
  // a wrong count does.
  EXPECT_EQ(
      json_of(zavel_resolver::boundary::summarize_zavel_resolver_boundary(*input, producers)),
      R"({"schemaVersion":"0","product":"zavel-resolver.boundary","resolverName":"zavel-resolver",)"
      R"("inputVersion":"v1","delegatedSourceResolutionProducts":[)"
      R"("engine-input-producers.source-resolution-query-fragments",)"
      R"("engine-input-producers.source-resolution-canonical-producer"],)"
      R"("resolverOwnedProducts":["zavel-resolver.module-graph-index",)"
      R"("zavel-resolver.runtime-query-boundary","zavel-resolver.source-resolution-runtime-index",)"
      R"("zavel-resolver.style-module-resolution","zavel-resolver.specifier-resolution-runtime"],)"
      R"("sourceResolutionQueryCount":2,"sourceResolutionCandidateCount":1,)"
      R"("sourceResolutionEvaluatorCandidateCount":3,"moduleGraphModuleCount":2,)"
      R"("moduleGraphSourceExpressionEdgeCount":2,"runtimeQueryModuleCount":2,)"
      R"("runtimeQueryReadyModuleCount":1,"sourceResolutionRuntimeExpressionCount":2,)"
      R"("sourceResolutionRuntimeResolvedExpressionCount":1,"readySurfaces":[)"
      R"("resolverBoundarySummary","resolverModuleGraphIndex","resolverRuntimeQueryBoundary",)"
      R"("resolverSourceResolutionRuntimeIndex","resolverStyleModuleResolution",)"
      R"("resolverSpecifierResolutionRuntime","resolverBundlerPathAliasMapping",)"
      R"("resolverTsconfigPathMapping","sourceResolutionQueryFragments",)"
      R"("sourceResolutionCanonicalProducerSignal"],)"
      R"("cmeCoupledSurfaces":["EngineInputV2","producerSourceResolutionRows"],)"
      R"("nextDecouplingTargets":[]})");
}

}  // namespace
}  // namespace source_runtime_test
