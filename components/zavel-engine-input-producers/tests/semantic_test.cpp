/*
 * Builds the source-side and semantic records by hand from the results of the
 * expression-semantics, source-resolution and expression-domain functions, and checks that the
 * combining functions return equal records. The nesting goes up in two steps: the first two
 * families form a source-side record, which then joins the expression domain in a semantic record.
 * At both levels there is an evaluator-candidates record, a canonical bundle, and a signal holding
 * the two. Comparing the structs comes first, then comparing their JSON text, and a last test
 * spells out the whole JSON of an empty input.
 */
#include "zavel-engine-input-producers/src/semantic.hpp"

#include "zavel-engine-input-producers/src/expression_domain.hpp"
#include "zavel-engine-input-producers/src/expression_semantics.hpp"
#include "zavel-engine-input-producers/src/source_resolution.hpp"
#include "zavel-engine-input-producers/src/source_side.hpp"
#include "zavel-engine-input-producers/tests/producer_inputs.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace semantic_test {

using namespace engine_input_producers;
using namespace producer_inputs;
using Texts = std::vector<std::string>;

// Facts of every family's interest: joined ones of several kinds, one whose
// expression is missing (the expression-domain family still sees it), and
// one whose style is.
EngineInputV2 mixed_input() {
  EngineInputV2 input{.version = "v7"};
  // The first document lists e2 before e1, so id order and input order differ in this input. A
  // record nested with its rows in another order than its own entry point gives them would not
  // compare equal.
  input.sources = {
      {.document = {.class_expressions = {expression("e2", "literal", "a.module.css"),
                                          expression("e1", "styleAccess", "a.module.css")}}},
      {.document = {.class_expressions = {expression("e3", "literal", "gone.module.css")}}}};
  input.styles = {style("a.module.css", {"btn-a", "btn-b", "card"})};
  // Only e2 and e1 have both an expression and a style, so two facts join. The fact for e9 has no
  // expression, and e3 names gone.module.css, which is not among the styles. That gives the 2
  // joined rows and 4 type facts the first test counts on; a fact added here changes those numbers
  // too.
  input.type_facts = {
      type_fact("src/a.tsx", "e2", {.kind = "finiteSet", .values = Texts{"card", "x"}}),
      type_fact("src/a.tsx", "e1",
                {.kind = "constrained", .constraint_kind = "prefix", .prefix = "btn-"}),
      type_fact("src/b.tsx", "e9", {.kind = "top"}),
      type_fact("src/c.tsx", "e3", {.kind = "exact", .values = Texts{"card"}})};
  return input;
}

// Each expected record is put together from the families' own entry points, so this test checks
// the nesting and not what the families compute. A change inside one family reaches both sides of
// the comparison alike; apart from the row counts, the values themselves have to be pinned
// elsewhere.
TEST(SourceSideAndSemanticRecords, NestEveryRecordAsItsOwnEntryPointReturnsIt) {
  struct Case {
    EngineInputV2 input;
    size_t joined_count;  // evaluator candidates of each expression family
    // Counted apart from the joined rows because the expression domain gives one result per type
    // fact, whether or not an expression or a style matches it.
    size_t type_fact_count;
  };
  // The second case has a version and nothing else, so the records must nest just as well with
  // empty lists. Its version differs from the first one's, which shows that the version is taken
  // from the input and is no constant.
  const Case cases[] = {{mixed_input(), 2, 4}, {EngineInputV2{.version = "v0"}, 0, 0}};
  for (const Case& c : cases) {
    const EngineInputV2& input = c.input;
    SCOPED_TRACE(input.version);
    // The version is set here on the outer record, while the two nested records bring their own
    // from the calls. The finished record is used again below as a part of the expected signal and
    // of the semantic candidates.
    const source_side::SourceSideEvaluatorCandidatesV0 side_candidates{
        .input_version = input.version,
        .expression_semantics =
            expression_semantics::summarize_expression_semantics_evaluator_candidates_input(input),
        .source_resolution =
            source_resolution::summarize_source_resolution_evaluator_candidates_input(input)};
    const source_side::SourceSideCanonicalCandidateBundleV0 side_bundle{
        .input_version = input.version,
        .expression_semantics =
            expression_semantics::summarize_expression_semantics_canonical_candidate_bundle_input(
                input),
        .source_resolution =
            source_resolution::summarize_source_resolution_canonical_candidate_bundle_input(input)};
    // The sizes are checked before the equalities because two empty lists would also be equal. For
    // the mixed input both families must give 2 results out of 4 facts.
    EXPECT_EQ(side_candidates.expression_semantics.results.size(), c.joined_count);
    EXPECT_EQ(side_candidates.source_resolution.results.size(), c.joined_count);
    EXPECT_EQ(source_side::summarize_source_side_evaluator_candidates_input(input),
              side_candidates);
    EXPECT_EQ(source_side::summarize_source_side_canonical_candidate_bundle_input(input),
              side_bundle);
    // The expected record stands in its own parentheses because the preprocessor does not treat
    // braces as grouping: the commas between the initializers would otherwise split it into
    // further macro arguments.
    EXPECT_EQ(source_side::summarize_source_side_canonical_producer_signal_input(input),
              (source_side::SourceSideCanonicalProducerSignalV0{.input_version = input.version,
                                                                .canonical_bundle = side_bundle,
                                                                .evaluator_candidates =
                                                                    side_candidates}));

    const semantic::SemanticEvaluatorCandidatesV0 semantic_candidates{
        .input_version = input.version,
        .source_side = side_candidates,
        .expression_domain =
            expression_domain::summarize_expression_domain_evaluator_candidates_input(input)};
    // The semantic bundle takes the source-side bundle, not the source-side candidates. The two
    // kinds of record run in parallel through the levels and meet only in the signals.
    const semantic::SemanticCanonicalCandidateBundleV0 semantic_bundle{
        .input_version = input.version,
        .source_side = side_bundle,
        .expression_domain =
            expression_domain::summarize_expression_domain_canonical_candidate_bundle_input(input)};
    // All 4 facts of the mixed input appear here, against 2 in the source-side lists, so the
    // semantic record may hold lists of different lengths for one input.
    EXPECT_EQ(semantic_candidates.expression_domain.results.size(), c.type_fact_count);
    EXPECT_EQ(semantic::summarize_semantic_evaluator_candidates_input(input), semantic_candidates);
    EXPECT_EQ(semantic::summarize_semantic_canonical_candidate_bundle_input(input),
              semantic_bundle);
    const semantic::SemanticCanonicalProducerSignalV0 semantic_signal =
        semantic::summarize_semantic_canonical_producer_signal_input(input);
    EXPECT_EQ(semantic_signal, (semantic::SemanticCanonicalProducerSignalV0{
                                   .input_version = input.version,
                                   .canonical_bundle = semantic_bundle,
                                   .evaluator_candidates = semantic_candidates}));

    // Written, every nested record is the whole record with its head, under
    // its key, in order.
    const std::string head = R"({"schemaVersion":"0","inputVersion":")" + input.version + R"(",)";
    // The head ends in a comma, so the first key can follow it directly, while later keys bring
    // their own comma in front. The closing brace is added by hand, as the head opens one that it
    // does not close.
    EXPECT_EQ(compact(side_candidates),
              head + R"("expressionSemantics":)" + compact(side_candidates.expression_semantics) +
                  R"(,"sourceResolution":)" + compact(side_candidates.source_resolution) + "}");
    EXPECT_EQ(compact(side_bundle),
              head + R"("expressionSemantics":)" + compact(side_bundle.expression_semantics) +
                  R"(,"sourceResolution":)" + compact(side_bundle.source_resolution) + "}");
    // The head appears three times here: for the signal, for its bundle and for its evaluator
    // candidates. The records below those write their own heads through compact. The final two
    // braces close the evaluator candidates and then the signal.
    EXPECT_EQ(compact(semantic_signal),
              head + R"("canonicalBundle":)" + head + R"("sourceSide":)" + compact(side_bundle) +
                  R"(,"expressionDomain":)" + compact(semantic_bundle.expression_domain) +
                  R"(},"evaluatorCandidates":)" + head + R"("sourceSide":)" +
                  compact(side_candidates) + R"(,"expressionDomain":)" +
                  compact(semantic_candidates.expression_domain) + "}}");
  }
}

// Here the expected text is a literal, so a renamed key, a changed key order or a dropped empty
// list shows up even where the test above would follow the change. The head with version v7 occurs
// twelve times, once per record, including the plan summary inside the expression-domain bundle.
// Empty lists are written as [], empty count maps as {} and counts as 0; none of them is left out.
TEST(SourceSideAndSemanticRecords, AnEmptyInputGivesEmptyListsUnderAHeadAtEveryDepth) {
  const EngineInputV2 input{.version = "v7"};
  EXPECT_EQ(compact(semantic::summarize_semantic_canonical_producer_signal_input(input)),
            R"({"schemaVersion":"0","inputVersion":"v7",)"
            R"("canonicalBundle":{"schemaVersion":"0","inputVersion":"v7",)"
            R"("sourceSide":{"schemaVersion":"0","inputVersion":"v7",)"
            R"("expressionSemantics":{"schemaVersion":"0","inputVersion":"v7",)"
            R"("queryFragments":[],"fragments":[],"matchFragments":[],"candidates":[]},)"
            R"("sourceResolution":{"schemaVersion":"0","inputVersion":"v7",)"
            R"("queryFragments":[],"fragments":[],"matchFragments":[],"candidates":[]}},)"
            R"("expressionDomain":{"schemaVersion":"0","inputVersion":"v7",)"
            R"("planSummary":{"schemaVersion":"0","inputVersion":"v7","plannedExpressionIds":[],)"
            R"("valueDomainKinds":{},"valueConstraintKinds":{},"constraintDetailCounts":)"
            R"({"prefixCount":0,"suffixCount":0,"minLenCount":0,"minLenSum":0,"maxLenCount":0,)"
            R"("maxLenSum":0,"charMustCount":0,"charMustLenSum":0,"charMayCount":0,)"
            R"("charMayLenSum":0,"mayIncludeOtherCharsCount":0},"finiteValueCount":0},)"
            R"("fragments":[],"candidates":[]}},)"
            R"("evaluatorCandidates":{"schemaVersion":"0","inputVersion":"v7",)"
            R"("sourceSide":{"schemaVersion":"0","inputVersion":"v7",)"
            R"("expressionSemantics":{"schemaVersion":"0","inputVersion":"v7","results":[]},)"
            R"("sourceResolution":{"schemaVersion":"0","inputVersion":"v7","results":[]}},)"
            R"("expressionDomain":{"schemaVersion":"0","inputVersion":"v7","results":[]}}})");
}

}  // namespace semantic_test
