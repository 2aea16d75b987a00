/*
 * Pins the static stylesheet oracle corpus from the bottom up: the fixture table, the report of a
 * single fixture, the flags and counts derived from a set of reports, and the summary over the
 * real table. The flag and count tests build their corpora by hand from ready_fixture and then
 * spoil chosen fields, so they do not depend on what the evaluator makes of a real stylesheet. The
 * summary test is the one that runs the whole table, and it ties each report back to its fixture
 * by position. Adding, removing or reordering fixtures therefore means updating the sizes, the
 * dialect counts and the first and last ids here.
 */
#include "zavel-scss-eval/src/oracle_corpus.hpp"

#include "zavel-scss-eval/tests/record_json.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::oracle_corpus {
namespace {

using zavel_syntax::StyleDialect;
using Fixture = ZavelScssEvalStaticStylesheetOracleCorpusFixtureReportV0;
using Corpus = ZavelScssEvalStaticStylesheetOracleCorpusReportV0;

TEST(StaticOracleCorpus, FixturesByDialect) {
  const auto& fixtures = static_stylesheet_oracle_corpus_fixtures();
  // Stops the test on a wrong size, so front() and back() below are not reached with an empty
  // table. The total has to agree with the dialect counts further down: 48 + 40 + 51 = 139.
  ASSERT_EQ(fixtures.size(), 139u);
  std::map<StyleDialect, std::size_t> counts;
  std::set<std::string> ids;
  for (const auto& fixture : fixtures) {
    SCOPED_TRACE(fixture.id);
    ++counts[fixture.dialect];
    // insert reports false in .second when the id is already in the set, so a duplicate id fails
    // under its own trace.
    EXPECT_TRUE(ids.insert(fixture.id).second);
    // The dot belongs to the prefix: "scss.variable-basic" passes for Scss, while "scssvariable"
    // would not.
    EXPECT_TRUE(
        fixture.id.starts_with(std::string(zavel_syntax::dialect_name(fixture.dialect)) + "."));
  }
  EXPECT_EQ(counts[StyleDialect::Scss], 48u);
  EXPECT_EQ(counts[StyleDialect::Sass], 40u);
  EXPECT_EQ(counts[StyleDialect::Less], 51u);
  EXPECT_EQ(fixtures.front().id, "scss.variable-basic");
  EXPECT_EQ(fixtures.back().id, "less.contrast-color");

  // Sources compared byte for byte, so even a spacing change in one of these fixtures fails. The
  // loop below looks up each fixture and passes over ids that are not listed here.
  const std::map<std::string_view, std::string_view> verbatim = {
      {"scss.variable-basic", "$gap: 1px; .card { margin: $gap; }"},
      {"scss.static-top-level-for", "@for $i from 1 through 3 { .n { order: $i; } }"},
      {"scss.static-top-level-each", "@each $tone in red, blue { .n { color: $tone; } }"},
      {"scss.static-top-level-while", "$i: 0; @while $i < 3 { $i: $i + 1; .n { order: $i; } }"},
      {"less.variable-basic", "@gap: 2px; .card { margin: @gap; }"},
  };
  for (const auto& fixture : fixtures) {
    if (const auto found = verbatim.find(fixture.id); found != verbatim.end()) {
      EXPECT_EQ(fixture.source, found->second);
    }
  }
}

TEST(StaticOracleCorpus, FixtureReports) {
  const Fixture evaluated = static_stylesheet_oracle_corpus_fixture_report(
      {.id = "scss.variable-basic",
       .source = "$gap: 1px; .card { margin: $gap; }",
       .dialect = StyleDialect::Scss});
  EXPECT_TRUE(evaluated.evaluation_available);
  EXPECT_EQ(evaluated.evaluator, "zavel-query-static-scss-variable-evaluator");
  // The leading space is the one that stood between the declaration and .card. Removing "$gap:
  // 1px;" takes the semicolon but not the space after it.
  EXPECT_EQ(evaluated.native_edit_output, " .card { margin: 1px; }");
  // The total splits into the two kinds below: one value edit turns $gap into 1px, and one
  // structural edit drops the declaration, so 1 + 1 = 2.
  EXPECT_EQ(evaluated.native_edit_count, 2u);
  EXPECT_EQ(evaluated.native_value_edit_count, 1u);
  EXPECT_EQ(evaluated.native_structural_edit_count, 1u);
  EXPECT_EQ(evaluated.native_resolved_value_count, 1u);
  EXPECT_TRUE(evaluated.native_edit_output_matches_evaluated_css);
  EXPECT_TRUE(evaluated.prune_reachability_available);

  // Plain CSS gets no evaluation here. The report still comes back, with the id and dialect
  // carried over and the other fields at their defaults, so callers must look at
  // evaluation_available before reading the counts.
  const Fixture missing = static_stylesheet_oracle_corpus_fixture_report(
      {.id = "css.flat", .source = ".card { margin: 1px; }", .dialect = StyleDialect::Css});
  EXPECT_EQ(missing, (Fixture{.id = "css.flat", .dialect = StyleDialect::Css}));
  // Compares the complete text, which fixes member names, their order and the null written for an
  // absent native output. A member added to the writer has to be added here at the same place.
  EXPECT_EQ(
      testing::json_text(missing),
      R"({"id":"css.flat","dialect":"css","evaluator":"none","productOutputSource":"none",)"
      R"("legacyOutputRetainedAsOracle":false,"legacyOutputConsumedUntilCutover":false,)"
      R"("evaluationAvailable":false,"nativeEditOutput":null,"divergenceCount":0,)"
      R"("allLegacyDeclarationValuesPreserved":false,"nativeReplacementCount":0,)"
      R"("nativeReplacementLegacyReflectionCount":0,"nativeReplacementLegacyUnreflectedCount":0,)"
      R"("nativeEditCount":0,"nativeValueEditCount":0,"nativeStructuralEditCount":0,)"
      R"("nativePreservedDynamicBranchCount":0,"nativePreservedDynamicLoopCount":0,)"
      R"("nativePreservedRawCallCount":0,"nativePreservedRawIncludeCount":0,)"
      R"("nativePreservedDynamicInterpolationCount":0,"scssControlFlowValueTruthinessCount":0,)"
      R"("scssControlFlowContextualTruthinessFallbackCount":0,)"
      R"("scssControlFlowContextualTruthinessConflictCount":0,)"
      R"("scssControlFlowPruneReachabilityAvailable":false,)"
      R"("scssControlFlowPruneReachabilityConverged":false,)"
      R"("scssControlFlowPruneReachabilityFlatCssCfgBuilt":false,)"
      R"("scssControlFlowPruneReachabilityHaveTerminalsChanged":false,)"
      R"("scssControlFlowPruneReachabilityReachableBlockCount":0,)"
      R"("scssControlFlowPruneReachabilityUnreachableBlockCount":0,)"
      R"("nativeEditOutputMatchesEvaluatedCss":false,"nativeValueReferenceCount":0,)"
      R"("nativeResolvedValueCount":0,"nativeRawValueCount":0,"nativeTopValueCount":0,)"
      R"("nativeCycleValueCount":0,"nativeFuelExhaustedValueCount":0,)"
      R"("nativeUnresolvedReferenceValueCount":0,"nativeUnsupportedDynamicValueCount":0})");
}

// A fixture report as an evaluated fixture with every check passed gives it.
Fixture ready_fixture() {
  // The native output is present but empty, which differs from the absent one of an unevaluated
  // fixture. No dialect is set; the default counts as SCSS, as the count test below relies on.
  return Fixture{.id = "scss.x",
                 .evaluator = "zavel-query-static-scss-variable-evaluator",
                 .product_output_source = "nativeEditOutput",
                 .legacy_output_retained_as_oracle = true,
                 .evaluation_available = true,
                 .native_edit_output = "",
                 .all_legacy_declaration_values_preserved = true,
                 .native_edit_output_matches_evaluated_css = true};
}

TEST(StaticOracleCorpus, CorpusFlags) {
  using Flags = StaticStylesheetOracleCorpusFlags;
  // The flags are given by position. In the cases below the fourth drops with any single failure,
  // the first when the legacy output is not retained, the third when the native output differs,
  // and the second only for the unevaluated fixture, which clears all four.
  const Flags ready{true, true, true, true};
  struct Case {
    std::string_view name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*change)(Fixture&);
    Flags flags;
  };
  const Case cases[] = {
      {"every check passed", [](Fixture&) {}, ready},
      {"one fixture not evaluated",
       [](Fixture& fixture) { fixture = Fixture{.id = "css.flat", .dialect = StyleDialect::Css}; },
       Flags{}},
      {"a divergence", [](Fixture& fixture) { fixture.divergence_count = 1; },
       Flags{true, true, true, false}},
      {"another product output",
       [](Fixture& fixture) { fixture.product_output_source = "legacyEvaluatedCss"; },
       Flags{true, true, true, false}},
      {"native output differs",
       [](Fixture& fixture) { fixture.native_edit_output_matches_evaluated_css = false; },
       Flags{true, true, false, false}},
      {"legacy output not retained",
       [](Fixture& fixture) { fixture.legacy_output_retained_as_oracle = false; },
       Flags{false, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case so that one change does not leak into the next. Only the second of
    // two good fixtures is changed, which shows that a single bad fixture is enough to clear a
    // flag for the corpus.
    Corpus corpus{.fixtures = {ready_fixture(), ready_fixture()}};
    c.change(corpus.fixtures[1]);
    EXPECT_EQ(static_stylesheet_oracle_corpus_flags(corpus), c.flags);
  }
}

TEST(StaticOracleCorpus, CorpusReportCountsItsFixtures) {
  Corpus corpus{.fixtures = {ready_fixture(), ready_fixture(),
                             Fixture{.id = "less.x", .dialect = StyleDialect::Less}}};
  // Different amounts, so that the expected sum of 5 can come neither from one fixture alone nor
  // from counting fixtures. The Less fixture adds 0 and is also the one missing evaluation.
  corpus.fixtures[0].native_edit_count = 2;
  corpus.fixtures[1].native_edit_count = 3;
  const std::string json = testing::json_text(corpus);
  // Searches for fragments instead of comparing the whole text. A fragment with several members
  // also requires them to stand next to each other in that order.
  for (
      const std::string_view member :
      {R"("product":"zavel-scss-eval.static-stylesheet-oracle-corpus")", R"("fixtureCount":3)",
       R"("scssFixtureCount":2,"sassFixtureCount":0,"lessFixtureCount":1)",
       R"("evaluatedFixtureCount":2,"missingEvaluationCount":1)", R"("nativeEditCount":5)",
       R"("allNativeEditOutputsMatchEvaluatedCss":false,"nativeProductOutputCorpusReady":false)"}) {
    EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;
  }
}

TEST(StaticOracleCorpus, SummaryCoversEveryFixture) {
  const Corpus corpus = summarize_static_stylesheet_oracle_corpus();
  // Must hold before the loop, which uses the same index for the summary and for the fixture
  // table.
  ASSERT_EQ(corpus.fixtures.size(), 139u);
  for (std::size_t at = 0; at < corpus.fixtures.size(); ++at) {
    const Fixture& fixture = corpus.fixtures[at];
    SCOPED_TRACE(fixture.id);
    EXPECT_EQ(fixture.id, static_stylesheet_oracle_corpus_fixtures()[at].id);
    EXPECT_EQ(fixture.dialect, static_stylesheet_oracle_corpus_fixtures()[at].dialect);
    // A fixture without evaluation has both of these flags false by default, so checking it would
    // fail for no useful reason.
    if (fixture.evaluation_available) {
      EXPECT_TRUE(fixture.native_edit_output_matches_evaluated_css);
      EXPECT_TRUE(fixture.all_legacy_declaration_values_preserved);
    }
  }
  // A second run has to give an equal report, so the result may not depend on state left by the
  // first.
  EXPECT_EQ(summarize_static_stylesheet_oracle_corpus(), corpus);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::oracle_corpus
