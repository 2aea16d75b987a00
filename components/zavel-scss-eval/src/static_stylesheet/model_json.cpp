// Writing the evaluation records through their field tables. Counts, kind
// texts, the evaluator name and the agreement flag are computed fields: the
// records keep only what they follow from.
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

#include "json_record/src/record.hpp"
#include "zavel-scss-eval/src/lib.hpp"

#include <algorithm>

namespace zavel_scss_eval::static_stylesheet::model {

using json_record::computed;
using json_record::constant;
using json_record::field;
using json_writer::JsonSink;

using Replacement = ZavelScssEvalResolvedReplacementV0;
using Resolution = ZavelScssEvalStaticValueResolutionV0;
using Report = ZavelScssEvalStaticValueResolutionReportV0;
using NativeEdit = ZavelScssEvalStaticStylesheetNativeEditV0;
using Evaluation = ZavelScssEvalStaticStylesheetEvaluationV0;
using Value = zavel_abstract_value::AbstractCssValueV0;

namespace {

// A count of the report as a field.
template <class Member> constexpr auto report_count(std::string_view key, Member member) {
  // The member pointer is captured by value because the lambda lives on in the table after this
  // call has returned.
  return computed(key, [member](const Report& report) {
    // The counts are worked out afresh from the report for each field made here, so writing one
    // report runs the counting seven times. Nothing is stored between calls, and a count therefore
    // can't go stale when the report's values change before writing.
    return static_value_resolution_counts(report).*member;
  });
}

using Counts = StaticValueResolutionCounts;

// A table pairs the JSON key with the member or function that supplies its value. The keys are
// spelled separately from the members, as with "renderedValue" and rendered_value, so renaming a
// member leaves the output as it was, while changing a string here changes what readers of the
// JSON see.
constexpr auto REPLACEMENT = json_record::table<Replacement>(
    field("name", &Replacement::name), field("start", &Replacement::start),
    field("end", &Replacement::end), field("text", &Replacement::text),
    field("renderedValue", &Replacement::rendered_value),
    field("abstractValue", &Replacement::abstract_value),
    computed("abstractValueKind", [](const Replacement& replacement) {
      // The label is taken from the same abstract value that the field above writes, so the two
      // keys can't disagree.
      return abstract_css_value_kind_label(replacement.abstract_value);
    }));

// A resolution is written much like a replacement, but with the source text in place of the
// replacing text, and with the outcome and its reason at the end.
constexpr auto RESOLUTION = json_record::table<Resolution>(
    field("name", &Resolution::name), field("start", &Resolution::start),
    field("end", &Resolution::end), field("sourceText", &Resolution::source_text),
    field("renderedValue", &Resolution::rendered_value),
    field("abstractValue", &Resolution::abstract_value),
    computed("abstractValueKind",
             [](const Resolution& value) {
               return abstract_css_value_kind_label(value.abstract_value);
             }),
    field("outcome", &Resolution::outcome), field("reason", &Resolution::reason));

// The mode and the fuel limit are the same for any report, so they are constants here and not
// members. The reference count is the size of the values list: a report of three values gives 3,
// and an empty one gives 0, whatever their outcomes are.
constexpr auto REPORT = json_record::table<Report>(
    json_record::product_header("0", "zavel-scss-eval.static-value-resolution"),
    constant("mode", std::string_view("oracleOnly")), field("dialect", &Report::dialect),
    constant("fuelLimit", STATIC_VALUE_RESOLUTION_FUEL_LIMIT),
    computed("referenceCount", [](const Report& report) { return report.values.size(); }),
    report_count("resolvedCount", &Counts::resolved), report_count("rawCount", &Counts::raw),
    report_count("topCount", &Counts::top), report_count("cycleCount", &Counts::cycle),
    report_count("fuelExhaustedCount", &Counts::fuel_exhausted),
    report_count("unresolvedReferenceCount", &Counts::unresolved_reference),
    report_count("unsupportedDynamicCount", &Counts::unsupported_dynamic),
    field("values", &Report::values));

// The abstract value is optional here, unlike in the two tables above, so its kind must be
// optional too. The lambda names its return type because its two returns have different types,
// from which the compiler could not deduce one.
constexpr auto NATIVE_EDIT = json_record::table<NativeEdit>(
    field("start", &NativeEdit::start), field("end", &NativeEdit::end),
    field("replacement", &NativeEdit::replacement), field("editKind", &NativeEdit::edit_kind),
    field("abstractValue", &NativeEdit::abstract_value),
    computed("abstractValueKind", [](const NativeEdit& edit) -> std::optional<std::string_view> {
      // The report builder sets an abstract value on value replacements and leaves it out of
      // structural edits. This test must come before the dereference below, which is undefined on
      // an empty optional.
      if (!edit.abstract_value) return std::nullopt;
      return abstract_css_value_kind_label(*edit.abstract_value);
    }));

// Sizes, names and differences are computed from the evaluation as it is written, while the
// preserved and truthiness counters are plain members, since they can't be recovered from the
// lists the record holds.
constexpr auto EVALUATION = json_record::table<Evaluation>(
    json_record::product_header("0", "zavel-scss-eval.static-stylesheet-evaluation"),
    computed("evaluator",
             [](const Evaluation& evaluation) {
               // The evaluator name and the dialect name below both follow from the one stored
               // dialect, so the pair stays consistent. The nested value resolution report keeps
               // its own dialect as a string.
               return static_stylesheet_evaluator_name(evaluation.dialect);
             }),
    computed("dialect",
             [](const Evaluation& evaluation) {
               return zavel_syntax::dialect_name(evaluation.dialect);
             }),
    constant("productOutputSource", STATIC_STYLESHEET_PRODUCT_OUTPUT_SOURCE),
    constant("legacyOutputRetainedAsOracle", true),
    constant("legacyOutputConsumedUntilCutover", false),
    field("evaluatedCss", &Evaluation::evaluated_css),
    field("nativeEditOutput", &Evaluation::native_edit_output),
    computed("replacementCount",
             [](const Evaluation& evaluation) { return evaluation.resolved_replacements.size(); }),
    field("nativeReplacementLegacyReflectionCount", &Evaluation::reflected_replacement_count),
    computed("nativeReplacementLegacyUnreflectedCount",
             static_stylesheet_unreflected_replacement_count),
    computed("nativeEditCount",
             [](const Evaluation& evaluation) { return evaluation.native_edits.size(); }),
    computed("nativeValueEditCount", static_stylesheet_native_value_edit_count),
    computed("nativeStructuralEditCount",
             [](const Evaluation& evaluation) {
               // Structural edits are what remains after the value edits: five native edits of
               // which two are value edits give 3. The subtraction is unsigned, so it relies on
               // the value edit count never exceeding the size of the same list; otherwise it
               // would wrap to a huge number.
               return evaluation.native_edits.size() -
                      static_stylesheet_native_value_edit_count(evaluation);
             }),
    field("preservedDynamicBranchCount", &Evaluation::preserved_dynamic_branch_count),
    field("preservedDynamicLoopCount", &Evaluation::preserved_dynamic_loop_count),
    field("preservedRawCallCount", &Evaluation::preserved_raw_call_count),
    field("preservedRawIncludeCount", &Evaluation::preserved_raw_include_count),
    field("preservedDynamicInterpolationCount", &Evaluation::preserved_dynamic_interpolation_count),
    field("scssControlFlowValueTruthinessCount", &Evaluation::control_flow_value_truthiness_count),
    field("scssControlFlowContextualTruthinessFallbackCount",
          &Evaluation::control_flow_contextual_truthiness_fallback_count),
    field("scssControlFlowContextualTruthinessConflictCount",
          &Evaluation::control_flow_contextual_truthiness_conflict_count),
    computed("nativeEditOutputMatchesEvaluatedCss",
             [](const Evaluation& evaluation) {
               // The comparison is of whole texts, so a difference of a single blank already gives
               // false. A mismatch does not stop the record from being built or written; this flag
               // is how it shows.
               return evaluation.native_edit_output == evaluation.evaluated_css;
             }),
    field("resolvedReplacements", &Evaluation::resolved_replacements),
    field("nativeEdits", &Evaluation::native_edits),
    field("valueResolution", &Evaluation::value_resolution), field("oracle", &Evaluation::oracle));

}  // namespace

// The overloads stand outside the unnamed namespace so that other files can link to them, while
// the tables stay private to this one. They share the records' namespace, which lets
// argument-dependent lookup find them.
void write_json(JsonSink& sink, const Replacement& record) {
  json_record::write_object(sink, record, REPLACEMENT);
}

void write_json(JsonSink& sink, const Resolution& record) {
  json_record::write_object(sink, record, RESOLUTION);
}

void write_json(JsonSink& sink, const Report& record) {
  json_record::write_object(sink, record, REPORT);
}

void write_json(JsonSink& sink, const NativeEdit& record) {
  json_record::write_object(sink, record, NATIVE_EDIT);
}

// An evaluation nests replacements, native edits and a value resolution report, the record types
// of the overloads above, so their keys are part of its output as well.
void write_json(JsonSink& sink, const Evaluation& record) {
  json_record::write_object(sink, record, EVALUATION);
}

}  // namespace zavel_scss_eval::static_stylesheet::model
