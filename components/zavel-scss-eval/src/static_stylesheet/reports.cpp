/*
 * Turns the results of an evaluation into its final record, or into nothing when a check fails.
 * The oracle judges the evaluated CSS first, then the edits are normalized, and after that the
 * resolved replacements are searched for in the output's declarations. The normalized edits serve
 * twice: they are classified against the replacements, and they are applied to the source to
 * rebuild the output. Strings and lists are passed in by value and moved into the record at the
 * very end, so the steps that read them must come before that.
 */
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-scss-eval/src/lib.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::reports {

model::ZavelScssEvalResolvedReplacementV0
resolved_replacement_value(std::string name, uint64_t start, uint64_t end, std::string text) {
  // The text is read here and the value on the next statement, before both are moved into the
  // returned record. Moving either one earlier would leave an empty or unspecified value to
  // analyse.
  zavel_abstract_value::AbstractCssValueV0 value =
      zavel_abstract_value::property_value::abstract_css_value_from_text(text);
  std::optional<std::string> rendered = model::rendered_static_value(value);
  return {.name = std::move(name),
          .start = start,
          .end = end,
          .text = std::move(text),
          .rendered_value = std::move(rendered),
          .abstract_value = std::move(value)};
}

model::ZavelScssEvalStaticValueResolutionReportV0 build_static_value_resolution_report(
    std::string dialect, std::vector<model::ZavelScssEvalStaticValueResolutionV0> values) {
  return {.dialect = std::move(dialect), .values = std::move(values)};
}

namespace {

using model::ZavelScssEvalResolvedReplacementV0;
using model::ZavelScssEvalStaticStylesheetEvaluationV0;
using model::ZavelScssEvalStaticStylesheetNativeEditV0;

// The native edit reporting `edit`: a value replacement carries the
// abstract value of the first replacement of its range written as it is.
ZavelScssEvalStaticStylesheetNativeEditV0
native_edit(const edits::StaticStylesheetEvaluationEdit& edit,
            const std::vector<ZavelScssEvalResolvedReplacementV0>& replacements) {
  ZavelScssEvalStaticStylesheetNativeEditV0 native{
      .start = edit.start, .end = edit.end, .replacement = edit.replacement};
  // A range alone is not enough, since the written text must agree too. An edit of 10..14 to "2px"
  // matches a replacement of 10..14 whose text is "1px + 1px" and whose rendered value is "2px". A
  // replacement without a rendered value can match by its text alone.
  const auto found = std::ranges::find_if(replacements, [&](const auto& replacement) {
    return replacement.start == edit.start && replacement.end == edit.end &&
           (replacement.text == edit.replacement || replacement.rendered_value == edit.replacement);
  });
  if (found != replacements.end()) {
    native.edit_kind = model::StaticStylesheetNativeEditKind::ValueReplacement;
    native.abstract_value = found->abstract_value;
  } else {
    // An empty replacement counts as a removal just when no resolved replacement matched; a value
    // that folded to the empty text has already been taken by the branch above.
    native.edit_kind = edit.replacement.empty()
                           ? model::StaticStylesheetNativeEditKind::StructuralRemoval
                           : model::StaticStylesheetNativeEditKind::StructuralReplacement;
  }
  return native;
}

}  // namespace

std::optional<ZavelScssEvalStaticStylesheetEvaluationV0>
build_static_stylesheet_evaluation_report_with_value_resolution(
    std::string_view source, zavel_syntax::StyleDialect dialect, std::string evaluated_css,
    std::vector<edits::StaticStylesheetEvaluationEdit> edits,
    std::vector<ZavelScssEvalResolvedReplacementV0> replacements,
    model::ZavelScssEvalStaticValueResolutionReportV0 value_resolution,
    StaticStylesheetPreservedCounts preserved, StaticScssControlFlowCounters counters) {
  ZavelScssEvalOracleReportV0 oracle =
      summarize_zavel_scss_eval_oracle(source, dialect, evaluated_css);
  // A single divergence is enough to give up the whole evaluation, before any work is spent on the
  // edits.
  if (zavel_scss_eval_oracle_divergence_count(oracle) != 0) return std::nullopt;
  auto normalized = edits::normalize_static_stylesheet_evaluation_edits(source, std::move(edits));
  if (!normalized) return std::nullopt;

  uint64_t reflected = 0;
  if (!replacements.empty()) {
    const std::vector<LegacyDeclarationValue> declarations =
        collect_legacy_declaration_values(evaluated_css, dialect);
    // Every search reads all the output's declarations, and an unrolled
    // loop or a value used in many places repeats one replacement many
    // times: each distinct one is searched for once.
    using Value = zavel_abstract_value::AbstractCssValueV0;
    // The keys view the rendered texts and the pointers aim at the abstract values inside the
    // replacements, so that list must not change while the map is in use. The map ends with this
    // block, before the list is moved into the record.
    std::unordered_map<std::string_view, std::vector<std::pair<const Value*, bool>>> searched;
    for (const auto& replacement : replacements) {
      // A replacement that renders as nothing can't be looked for, so it is not counted as
      // reflected.
      if (!replacement.rendered_value) continue;
      // One rendered text may come with different abstract values, so an entry holds a list of
      // answers, told apart by the value.
      auto& answers = searched[*replacement.rendered_value];
      auto known = std::ranges::find_if(
          answers, [&](const auto& answer) { return *answer.first == replacement.abstract_value; });
      if (known == answers.end()) {
        answers.emplace_back(
            &replacement.abstract_value,
            abstract_css_value_reflected_in_legacy_declarations(
                declarations, *replacement.rendered_value, replacement.abstract_value));
        // Growing the vector may have moved its elements, so the iterator is taken again.
        known = std::prev(answers.end());
      }
      // The flag adds 0 or 1 for each repeat as well: three equal replacements found in the output
      // add 3, although the search ran once.
      reflected += known->second;
    }
  }
  std::vector<ZavelScssEvalStaticStylesheetNativeEditV0> native_edits;
  native_edits.reserve(normalized->size());
  // Classification reads the replacements, so it must be done before they are moved into the
  // record below.
  for (const auto& edit : *normalized) native_edits.push_back(native_edit(edit, replacements));

  return ZavelScssEvalStaticStylesheetEvaluationV0{
      .dialect = dialect,
      .evaluated_css = std::move(evaluated_css),
      .native_edit_output =
          edits::apply_normalized_static_stylesheet_evaluation_edits(source, *normalized),
      .reflected_replacement_count = reflected,
      .preserved_dynamic_branch_count = preserved.dynamic_branches,
      .preserved_dynamic_loop_count = preserved.dynamic_loops,
      .preserved_raw_call_count = preserved.raw_calls,
      .preserved_raw_include_count = preserved.raw_includes,
      .preserved_dynamic_interpolation_count = preserved.dynamic_interpolations,
      .control_flow_value_truthiness_count = counters.value_truthiness_count,
      .control_flow_contextual_truthiness_fallback_count = counters.contextual_fallback_count,
      .control_flow_contextual_truthiness_conflict_count = counters.contextual_conflict_count,
      .resolved_replacements = std::move(replacements),
      .native_edits = std::move(native_edits),
      .value_resolution = std::move(value_resolution),
      .oracle = std::move(oracle)};
}

}  // namespace zavel_scss_eval::static_stylesheet::reports
