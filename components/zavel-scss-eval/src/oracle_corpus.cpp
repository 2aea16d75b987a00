/*
 * Runs each stylesheet fixture through the module evaluator and reports how the native result
 * compares with the legacy output kept as an oracle. One report is built per fixture, and the
 * corpus is the list of those reports. Totals and verdicts are not stored: the JSON table works
 * them out from the list while it writes. The corpus-wide verdicts come from one function that
 * checks its conditions in stages, and both the table and other callers get them from there. A
 * fixture that cannot be evaluated stays in the list, so it shows up as missing and holds the
 * verdicts back.
 */
#include "zavel-scss-eval/src/oracle_corpus.hpp"

#include "json_record/src/record.hpp"
#include "zavel-scss-eval/src/control_flow/prune_reachability.hpp"
#include "zavel-scss-eval/src/lib.hpp"
#include "zavel-scss-eval/src/module_evaluation.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

#include <algorithm>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::oracle_corpus {
namespace {

using json_record::computed;
using json_record::constant;
using json_record::field;
using json_writer::JsonSink;

using Fixture = ZavelScssEvalStaticStylesheetOracleCorpusFixtureReportV0;
using Corpus = ZavelScssEvalStaticStylesheetOracleCorpusReportV0;

// Shared by the flag, dialect and evaluation counts. The cast turns the signed result of count_if
// into the unsigned type of the report; an empty corpus gives 0.
template <class Predicate> uint64_t fixtures_where(const Corpus& corpus, Predicate predicate) {
  return static_cast<uint64_t>(std::ranges::count_if(corpus.fixtures, predicate));
}

// The number of fixtures whose `flag` is set, as a field.
constexpr auto flag_count(std::string_view key, bool Fixture::*flag) {
  // The member pointer is captured by value because the outer lambda lives on in the static table
  // after this function has returned; a reference to the parameter would dangle. The same goes for
  // the dialect and sum helpers below.
  return computed(key, [flag](const Corpus& corpus) {
    return fixtures_where(corpus, [flag](const Fixture& fixture) { return fixture.*flag; });
  });
}

// The fixtures of one dialect, by the name their report writes.
constexpr auto dialect_count(std::string_view key, zavel_syntax::StyleDialect dialect) {
  // The comparison is on the enumerator held in the report, which is the evaluator's dialect when
  // there was an evaluation and the fixture's own otherwise. A fixture without an evaluation is
  // thus still counted under its dialect.
  return computed(key, [dialect](const Corpus& corpus) {
    return fixtures_where(corpus,
                          [dialect](const Fixture& fixture) { return fixture.dialect == dialect; });
  });
}

// The sum of one count over the fixtures, under the fixture's own key.
constexpr auto sum(std::string_view key, uint64_t Fixture::*count) {
  return computed(key, [count](const Corpus& corpus) {
    // Adds the member over all fixtures, including those without an evaluation, whose counts still
    // have their initial values. Reports with 2, 0 and 3 divergences give 5.
    uint64_t total = 0;
    for (const Fixture& fixture : corpus.fixtures) total += fixture.*count;
    return total;
  });
}

// The evaluated and missing counts both come from here, so they add up to fixtureCount: with 10
// fixtures and 8 evaluations, 2 are missing.
uint64_t evaluated_count(const Corpus& corpus) {
  return fixtures_where(corpus,
                        [](const Fixture& fixture) { return fixture.evaluation_available; });
}

// Several keys differ from their members, such as the scssControlFlow ones, whose members lack the
// scss prefix. Many count keys are used again in CORPUS for the sum over the fixtures, so a key
// renamed here has to be renamed there too. The dialect is computed because the JSON holds its
// name, not the enumerator.
constexpr auto FIXTURE = json_record::table<Fixture>(
    field("id", &Fixture::id),
    computed("dialect",
             [](const Fixture& fixture) { return zavel_syntax::dialect_name(fixture.dialect); }),
    field("evaluator", &Fixture::evaluator),
    field("productOutputSource", &Fixture::product_output_source),
    field("legacyOutputRetainedAsOracle", &Fixture::legacy_output_retained_as_oracle),
    field("legacyOutputConsumedUntilCutover", &Fixture::legacy_output_consumed_until_cutover),
    field("evaluationAvailable", &Fixture::evaluation_available),
    field("nativeEditOutput", &Fixture::native_edit_output),
    field("divergenceCount", &Fixture::divergence_count),
    field("allLegacyDeclarationValuesPreserved", &Fixture::all_legacy_declaration_values_preserved),
    field("nativeReplacementCount", &Fixture::native_replacement_count),
    field("nativeReplacementLegacyReflectionCount",
          &Fixture::native_replacement_legacy_reflection_count),
    field("nativeReplacementLegacyUnreflectedCount",
          &Fixture::native_replacement_legacy_unreflected_count),
    field("nativeEditCount", &Fixture::native_edit_count),
    field("nativeValueEditCount", &Fixture::native_value_edit_count),
    field("nativeStructuralEditCount", &Fixture::native_structural_edit_count),
    field("nativePreservedDynamicBranchCount", &Fixture::native_preserved_dynamic_branch_count),
    field("nativePreservedDynamicLoopCount", &Fixture::native_preserved_dynamic_loop_count),
    field("nativePreservedRawCallCount", &Fixture::native_preserved_raw_call_count),
    field("nativePreservedRawIncludeCount", &Fixture::native_preserved_raw_include_count),
    field("nativePreservedDynamicInterpolationCount",
          &Fixture::native_preserved_dynamic_interpolation_count),
    field("scssControlFlowValueTruthinessCount", &Fixture::control_flow_value_truthiness_count),
    field("scssControlFlowContextualTruthinessFallbackCount",
          &Fixture::control_flow_contextual_truthiness_fallback_count),
    field("scssControlFlowContextualTruthinessConflictCount",
          &Fixture::control_flow_contextual_truthiness_conflict_count),
    field("scssControlFlowPruneReachabilityAvailable", &Fixture::prune_reachability_available),
    field("scssControlFlowPruneReachabilityConverged", &Fixture::prune_reachability_converged),
    field("scssControlFlowPruneReachabilityFlatCssCfgBuilt",
          &Fixture::prune_reachability_flat_css_cfg_built),
    field("scssControlFlowPruneReachabilityHaveTerminalsChanged",
          &Fixture::prune_reachability_have_terminals_changed),
    field("scssControlFlowPruneReachabilityReachableBlockCount",
          &Fixture::prune_reachability_reachable_block_count),
    field("scssControlFlowPruneReachabilityUnreachableBlockCount",
          &Fixture::prune_reachability_unreachable_block_count),
    field("nativeEditOutputMatchesEvaluatedCss",
          &Fixture::native_edit_output_matches_evaluated_css),
    field("nativeValueReferenceCount", &Fixture::native_value_reference_count),
    field("nativeResolvedValueCount", &Fixture::native_resolved_value_count),
    field("nativeRawValueCount", &Fixture::native_raw_value_count),
    field("nativeTopValueCount", &Fixture::native_top_value_count),
    field("nativeCycleValueCount", &Fixture::native_cycle_value_count),
    field("nativeFuelExhaustedValueCount", &Fixture::native_fuel_exhausted_value_count),
    field("nativeUnresolvedReferenceValueCount", &Fixture::native_unresolved_reference_value_count),
    field("nativeUnsupportedDynamicValueCount", &Fixture::native_unsupported_dynamic_value_count));

// Apart from constants, everything here is derived from the fixture list, so the entries cannot
// drift from the reports. Whether the reachability analysis converged and its block counts are not
// summed up; they appear only in the single fixtures.
constexpr auto CORPUS = json_record::table<Corpus>(
    json_record::product_header("0", "zavel-scss-eval.static-stylesheet-oracle-corpus"),
    constant("mode", std::string_view("oracleOnly")),
    constant("valueType", std::string_view("AbstractCssValueV0")),
    constant("productOutputSource", model::STATIC_STYLESHEET_PRODUCT_OUTPUT_SOURCE),
    flag_count("legacyOutputRetainedAsOracleCount", &Fixture::legacy_output_retained_as_oracle),
    flag_count("legacyOutputConsumedUntilCutoverCount",
               &Fixture::legacy_output_consumed_until_cutover),
    computed("allLegacyOutputsRetainedAsOracle",
             [](const Corpus& corpus) {
               // Each of the four verdict entries runs the whole flag function and picks one
               // member. The function only reads the corpus, so the entries agree with one
               // another.
               return static_stylesheet_oracle_corpus_flags(corpus)
                   .all_legacy_outputs_retained_as_oracle;
             }),
    computed("fixtureCount", [](const Corpus& corpus) { return corpus.fixtures.size(); }),
    dialect_count("scssFixtureCount", zavel_syntax::StyleDialect::Scss),
    dialect_count("sassFixtureCount", zavel_syntax::StyleDialect::Sass),
    dialect_count("lessFixtureCount", zavel_syntax::StyleDialect::Less),
    computed("evaluatedFixtureCount", evaluated_count),
    computed("missingEvaluationCount",
             [](const Corpus& corpus) { return corpus.fixtures.size() - evaluated_count(corpus); }),
    sum("divergenceCount", &Fixture::divergence_count),
    sum("nativeReplacementCount", &Fixture::native_replacement_count),
    sum("nativeReplacementLegacyReflectionCount",
        &Fixture::native_replacement_legacy_reflection_count),
    sum("nativeReplacementLegacyUnreflectedCount",
        &Fixture::native_replacement_legacy_unreflected_count),
    sum("nativeEditCount", &Fixture::native_edit_count),
    sum("nativeValueEditCount", &Fixture::native_value_edit_count),
    sum("nativeStructuralEditCount", &Fixture::native_structural_edit_count),
    sum("nativePreservedDynamicBranchCount", &Fixture::native_preserved_dynamic_branch_count),
    sum("nativePreservedDynamicLoopCount", &Fixture::native_preserved_dynamic_loop_count),
    sum("nativePreservedRawCallCount", &Fixture::native_preserved_raw_call_count),
    sum("nativePreservedRawIncludeCount", &Fixture::native_preserved_raw_include_count),
    sum("nativePreservedDynamicInterpolationCount",
        &Fixture::native_preserved_dynamic_interpolation_count),
    sum("scssControlFlowValueTruthinessCount", &Fixture::control_flow_value_truthiness_count),
    sum("scssControlFlowContextualTruthinessFallbackCount",
        &Fixture::control_flow_contextual_truthiness_fallback_count),
    sum("scssControlFlowContextualTruthinessConflictCount",
        &Fixture::control_flow_contextual_truthiness_conflict_count),
    flag_count("scssControlFlowPruneReachabilityFixtureCount",
               &Fixture::prune_reachability_available),
    flag_count("scssControlFlowPruneReachabilityChangedFixtureCount",
               &Fixture::prune_reachability_have_terminals_changed),
    flag_count("scssControlFlowPruneReachabilityFlatCssCfgBuiltCount",
               &Fixture::prune_reachability_flat_css_cfg_built),
    flag_count("nativeEditOutputMatchCount", &Fixture::native_edit_output_matches_evaluated_css),
    sum("nativeValueReferenceCount", &Fixture::native_value_reference_count),
    sum("nativeResolvedValueCount", &Fixture::native_resolved_value_count),
    sum("nativeRawValueCount", &Fixture::native_raw_value_count),
    sum("nativeTopValueCount", &Fixture::native_top_value_count),
    sum("nativeCycleValueCount", &Fixture::native_cycle_value_count),
    sum("nativeFuelExhaustedValueCount", &Fixture::native_fuel_exhausted_value_count),
    sum("nativeUnresolvedReferenceValueCount", &Fixture::native_unresolved_reference_value_count),
    sum("nativeUnsupportedDynamicValueCount", &Fixture::native_unsupported_dynamic_value_count),
    computed("allLegacyDeclarationValuesPreserved",
             [](const Corpus& corpus) {
               // The key is the same as in a fixture report but the meaning is wider: it holds for
               // the whole corpus, and one missing evaluation is enough to keep it from being set.
               return static_stylesheet_oracle_corpus_flags(corpus)
                   .all_legacy_declaration_values_preserved;
             }),
    computed("allNativeEditOutputsMatchEvaluatedCss",
             [](const Corpus& corpus) {
               return static_stylesheet_oracle_corpus_flags(corpus)
                   .all_native_edit_outputs_match_evaluated_css;
             }),
    computed(
        "nativeProductOutputCorpusReady",
        [](const Corpus& corpus) {
          return static_stylesheet_oracle_corpus_flags(corpus).native_product_output_corpus_ready;
        }),
    field("fixtures", &Corpus::fixtures));

}  // namespace

// Sets the verdicts in stages, and an early return leaves the later ones at their initial values.
// A true flag therefore also vouches for the stages before it. all_of is true for an empty list,
// so a corpus without fixtures passes each test.
StaticStylesheetOracleCorpusFlags static_stylesheet_oracle_corpus_flags(const Corpus& corpus) {
  const auto all = [&corpus](auto predicate) {
    return std::ranges::all_of(corpus.fixtures, predicate);
  };
  StaticStylesheetOracleCorpusFlags flags;
  // Without an evaluation a report has no result to judge, so a single missing one stops
  // everything: 9 evaluated fixtures out of 10 set no flag.
  if (!all([](const Fixture& fixture) { return fixture.evaluation_available; })) return flags;
  // These two are set before the retention test, so they are still reported when that test fails.
  flags.all_legacy_declaration_values_preserved =
      all([](const Fixture& fixture) { return fixture.all_legacy_declaration_values_preserved; });
  flags.all_native_edit_outputs_match_evaluated_css =
      all([](const Fixture& fixture) { return fixture.native_edit_output_matches_evaluated_css; });
  if (!all([](const Fixture& fixture) { return fixture.legacy_output_retained_as_oracle; })) {
    return flags;
  }
  flags.all_legacy_outputs_retained_as_oracle = true;
  // Readiness combines the two earlier flags with conditions on each fixture. Reports built below
  // always have the cutover flag false and the expected output source once they are evaluated, so
  // for them it comes down to zero divergences and matching outputs. The other conditions matter
  // for a corpus put together elsewhere.
  flags.native_product_output_corpus_ready =
      flags.all_legacy_declaration_values_preserved &&
      flags.all_native_edit_outputs_match_evaluated_css && all([](const Fixture& fixture) {
        return !fixture.legacy_output_consumed_until_cutover && fixture.divergence_count == 0 &&
               fixture.product_output_source == model::STATIC_STYLESHEET_PRODUCT_OUTPUT_SOURCE;
      });
  return flags;
}

Fixture
static_stylesheet_oracle_corpus_fixture_report(const StaticStylesheetOracleFixture& fixture) {
  // The members not named here take their default initializers or are value-initialized, so the
  // early return below hands back a well-defined report that still carries its id and dialect.
  Fixture report{.id = fixture.id, .dialect = fixture.dialect};
  const auto evaluation = module_evaluation::derive_static_stylesheet_module_evaluation(
      fixture.source, fixture.dialect);
  // This return also skips the reachability analysis, so a report with reachability available
  // always has an evaluation too.
  if (!evaluation) return report;

  // The evaluator's dialect replaces the requested one, and the evaluator name is taken from the
  // same value so that the two match.
  report.dialect = evaluation->dialect;
  report.evaluator = model::static_stylesheet_evaluator_name(evaluation->dialect);
  report.product_output_source = model::STATIC_STYLESHEET_PRODUCT_OUTPUT_SOURCE;
  // Set only after a successful evaluation, so for reports built here the retained count of the
  // corpus equals its evaluated count.
  report.legacy_output_retained_as_oracle = true;
  report.legacy_output_consumed_until_cutover = false;
  report.evaluation_available = true;
  report.native_edit_output = evaluation->native_edit_output;
  report.divergence_count = zavel_scss_eval_oracle_divergence_count(evaluation->oracle);
  // Derived from the count just stored, so it has to come after it: 0 divergences give true, 1
  // gives false.
  report.all_legacy_declaration_values_preserved = report.divergence_count == 0;
  report.native_replacement_count = evaluation->resolved_replacements.size();
  report.native_replacement_legacy_reflection_count = evaluation->reflected_replacement_count;
  report.native_replacement_legacy_unreflected_count =
      model::static_stylesheet_unreflected_replacement_count(*evaluation);
  report.native_edit_count = evaluation->native_edits.size();
  report.native_value_edit_count = model::static_stylesheet_native_value_edit_count(*evaluation);
  // Structural edits are whatever is left after the value edits, so both counts above must be set
  // first: 7 edits with 5 value edits leave 2. The subtraction is unsigned and relies on the value
  // edits being part of native_edits.
  report.native_structural_edit_count = report.native_edit_count - report.native_value_edit_count;
  report.native_preserved_dynamic_branch_count = evaluation->preserved_dynamic_branch_count;
  report.native_preserved_dynamic_loop_count = evaluation->preserved_dynamic_loop_count;
  report.native_preserved_raw_call_count = evaluation->preserved_raw_call_count;
  report.native_preserved_raw_include_count = evaluation->preserved_raw_include_count;
  report.native_preserved_dynamic_interpolation_count =
      evaluation->preserved_dynamic_interpolation_count;
  report.control_flow_value_truthiness_count = evaluation->control_flow_value_truthiness_count;
  report.control_flow_contextual_truthiness_fallback_count =
      evaluation->control_flow_contextual_truthiness_fallback_count;
  report.control_flow_contextual_truthiness_conflict_count =
      evaluation->control_flow_contextual_truthiness_conflict_count;
  // This is plain equality, with nothing normalised first, so a difference in whitespace alone
  // makes it false.
  report.native_edit_output_matches_evaluated_css =
      evaluation->native_edit_output == evaluation->evaluated_css;

  // One tally supplies the per-outcome counts that follow, while the reference count is the number
  // of entries in the resolution itself.
  const model::StaticValueResolutionCounts values =
      model::static_value_resolution_counts(evaluation->value_resolution);
  report.native_value_reference_count = evaluation->value_resolution.values.size();
  report.native_resolved_value_count = values.resolved;
  report.native_raw_value_count = values.raw;
  report.native_top_value_count = values.top;
  report.native_cycle_value_count = values.cycle;
  report.native_fuel_exhausted_value_count = values.fuel_exhausted;
  report.native_unresolved_reference_value_count = values.unresolved_reference;
  report.native_unsupported_dynamic_value_count = values.unsupported_dynamic;

  // The analysis starts again from the fixture source with the requested dialect and no initial
  // bindings, independent of the evaluation above. When it yields nothing, the fields keep their
  // initial values, and the available flag tells that case apart from a real count of 0 blocks.
  if (const auto prune = control_flow::prune_reachability::
          summarize_scss_control_flow_prune_reachability_with_initial_bindings(
              fixture.source, fixture.dialect, {})) {
    report.prune_reachability_available = true;
    report.prune_reachability_converged = prune->converged;
    report.prune_reachability_flat_css_cfg_built = prune->flat_css_cfg_built;
    report.prune_reachability_have_terminals_changed = prune->have_terminals_changed;
    report.prune_reachability_reachable_block_count = prune->reachable_block_count;
    report.prune_reachability_unreachable_block_count = prune->unreachable_block_count;
  }
  return report;
}

Corpus summarize_static_stylesheet_oracle_corpus() {
  // Reports are added in fixture order and none is dropped, so fixtureCount equals the number of
  // fixtures even when some evaluations fail.
  Corpus corpus;
  const auto& fixtures = static_stylesheet_oracle_corpus_fixtures();
  corpus.fixtures.reserve(fixtures.size());
  for (const auto& fixture : fixtures) {
    corpus.fixtures.push_back(static_stylesheet_oracle_corpus_fixture_report(fixture));
  }
  return corpus;
}

void write_json(JsonSink& sink, const Fixture& report) {
  json_record::write_object(sink, report, FIXTURE);
}

// The count, sum and verdict entries walk the fixture list during this call, so the cost grows
// with the number of entries times the number of fixtures, and the corpus must not change
// meanwhile.
void write_json(JsonSink& sink, const Corpus& report) {
  json_record::write_object(sink, report, CORPUS);
}

}  // namespace zavel_scss_eval::static_stylesheet::oracle_corpus
