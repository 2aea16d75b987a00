// The static stylesheet oracle corpus: 139 small stylesheets (48 SCSS, 40
// indented Sass, 51 Less) that exercise the static evaluators, each run
// through whole-module evaluation and the control-flow prune analysis, and
// what their evaluations report summed into one record that says whether
// the native edit output is ready to become the product output.
//
// Invariants: the corpus holds no expected outputs; each example is judged
// by its evaluation's own cross-checks (the value oracle, whether the
// native edits rebuild the evaluated CSS). Nothing fails: an example that
// is not evaluated is reported as such. The corpus report keeps only the
// fixture reports; its counts and flags are written from them. Pure
// functions of the built-in corpus, any thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_scss_eval::static_stylesheet::oracle_corpus {

/// One example: its id (dialect, a point and a kebab-case name), its text
/// and its dialect.
struct StaticStylesheetOracleFixture {
  std::string id{};
  std::string source{};
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Scss;
  bool operator==(const StaticStylesheetOracleFixture&) const = default;
};

/// The corpus in its fixed order, built once.
const std::vector<StaticStylesheetOracleFixture>& static_stylesheet_oracle_corpus_fixtures();

/// What one example's evaluation reported. An example without evaluation
/// keeps the defaults: evaluator and product output "none", no native
/// output, every flag false and every count 0.
struct ZavelScssEvalStaticStylesheetOracleCorpusFixtureReportV0 {
  std::string id{};
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Scss;
  std::string evaluator = "none";
  std::string product_output_source = "none";
  bool legacy_output_retained_as_oracle = false;
  bool legacy_output_consumed_until_cutover = false;
  bool evaluation_available = false;
  std::optional<std::string> native_edit_output{};
  uint64_t divergence_count = 0;
  bool all_legacy_declaration_values_preserved = false;
  uint64_t native_replacement_count = 0;
  uint64_t native_replacement_legacy_reflection_count = 0;
  uint64_t native_replacement_legacy_unreflected_count = 0;
  uint64_t native_edit_count = 0;
  uint64_t native_value_edit_count = 0;
  uint64_t native_structural_edit_count = 0;
  uint64_t native_preserved_dynamic_branch_count = 0;
  uint64_t native_preserved_dynamic_loop_count = 0;
  uint64_t native_preserved_raw_call_count = 0;
  uint64_t native_preserved_raw_include_count = 0;
  uint64_t native_preserved_dynamic_interpolation_count = 0;
  uint64_t control_flow_value_truthiness_count = 0;
  uint64_t control_flow_contextual_truthiness_fallback_count = 0;
  uint64_t control_flow_contextual_truthiness_conflict_count = 0;
  // The prune analysis of the same source, when it gave a record.
  bool prune_reachability_available = false;
  bool prune_reachability_converged = false;
  bool prune_reachability_flat_css_cfg_built = false;
  bool prune_reachability_have_terminals_changed = false;
  uint64_t prune_reachability_reachable_block_count = 0;
  uint64_t prune_reachability_unreachable_block_count = 0;
  bool native_edit_output_matches_evaluated_css = false;
  // The counts of the evaluation's value-resolution report.
  uint64_t native_value_reference_count = 0;
  uint64_t native_resolved_value_count = 0;
  uint64_t native_raw_value_count = 0;
  uint64_t native_top_value_count = 0;
  uint64_t native_cycle_value_count = 0;
  uint64_t native_fuel_exhausted_value_count = 0;
  uint64_t native_unresolved_reference_value_count = 0;
  uint64_t native_unsupported_dynamic_value_count = 0;
  bool operator==(const ZavelScssEvalStaticStylesheetOracleCorpusFixtureReportV0&) const = default;
};

/// "zavel-scss-eval.static-stylesheet-oracle-corpus": the fixture reports in
/// corpus order; every count, sum and flag is written from them.
struct ZavelScssEvalStaticStylesheetOracleCorpusReportV0 {
  std::vector<ZavelScssEvalStaticStylesheetOracleCorpusFixtureReportV0> fixtures{};
  bool operator==(const ZavelScssEvalStaticStylesheetOracleCorpusReportV0&) const = default;
};

/// The four verdicts of a corpus report. All are false while some example
/// is not evaluated; the corpus is ready when every example keeps the older
/// output as oracle and none consumes it, no value diverges, every native
/// output equals its evaluated CSS, and every example names the native edit
/// output as its product output.
struct StaticStylesheetOracleCorpusFlags {
  bool all_legacy_outputs_retained_as_oracle = false;
  bool all_legacy_declaration_values_preserved = false;
  bool all_native_edit_outputs_match_evaluated_css = false;
  bool native_product_output_corpus_ready = false;
  bool operator==(const StaticStylesheetOracleCorpusFlags&) const = default;
};
StaticStylesheetOracleCorpusFlags static_stylesheet_oracle_corpus_flags(
    const ZavelScssEvalStaticStylesheetOracleCorpusReportV0& report);

/// The report of one example.
ZavelScssEvalStaticStylesheetOracleCorpusFixtureReportV0
static_stylesheet_oracle_corpus_fixture_report(const StaticStylesheetOracleFixture& fixture);

/// The report of the whole corpus, its examples evaluated anew.
ZavelScssEvalStaticStylesheetOracleCorpusReportV0 summarize_static_stylesheet_oracle_corpus();

/// Both writers of the records, key order fixed, every key written.
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalStaticStylesheetOracleCorpusFixtureReportV0& report);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalStaticStylesheetOracleCorpusReportV0& report);

}  // namespace zavel_scss_eval::static_stylesheet::oracle_corpus
