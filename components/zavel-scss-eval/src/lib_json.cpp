// Writing the oracle records through their field tables; the counts, the
// kind text and the preserved flag are computed from the values.
#include "zavel-scss-eval/src/lib.hpp"

#include "json_record/src/record.hpp"

#include <algorithm>
#include <array>

namespace zavel_scss_eval {

using json_record::computed;
using json_record::constant;
using json_record::field;
using json_writer::JsonSink;

using Oracle = ZavelScssEvalValueOracleV0;
using Report = ZavelScssEvalOracleReportV0;
using Value = zavel_abstract_value::AbstractCssValueV0;

namespace {

// The number of values of `report` whose abstract value has `Shape`.
template <class Shape> uint64_t count_of_shape(const Report& report) {
  // The algorithm counts in the range's signed difference type; a count is never negative, so the
  // cast to the unsigned report type loses nothing.
  return static_cast<uint64_t>(std::ranges::count_if(report.values, [](const Oracle& value) {
    return std::holds_alternative<Shape>(value.abstract_value.shape);
  }));
}

// The kind label is worked out from `abstract_value` at write time, so it cannot drift from the
// value written beside it.
constexpr auto ORACLE = json_record::table<Oracle>(
    field("propertyName", &Oracle::property_name), field("legacyValue", &Oracle::legacy_value),
    field("abstractValue", &Oracle::abstract_value),
    computed(
        "abstractValueKind",
        [](const Oracle& value) { return abstract_css_value_kind_label(value.abstract_value); }),
    field("renderedValue", &Oracle::rendered_value),
    field("matchesLegacy", &Oracle::matches_legacy));

// The four shape counts need not add up to `legacyDeclarationValueCount`, since finite sets have
// no count of their own: an exact, a raw and a finite-set value give 1, 1, 0 and 0 against a total
// of 3. A report without values has no divergence and so reads as preserved.
constexpr auto REPORT = json_record::table<Report>(
    json_record::product_header("0", "zavel-scss-eval.oracle"),
    constant("mode", std::string_view("oracleOnly")),
    computed("dialect",
             [](const Report& report) { return zavel_syntax::dialect_name(report.dialect); }),
    field("sourceVariableFactCount", &Report::source_variable_fact_count),
    field("sourceVariableReferenceCount", &Report::source_variable_reference_count),
    computed("legacyDeclarationValueCount",
             [](const Report& report) { return report.values.size(); }),
    computed("exactValueCount", count_of_shape<Value::Exact>),
    computed("rawValueCount", count_of_shape<Value::Raw>),
    computed("bottomValueCount", count_of_shape<Value::Bottom>),
    computed("topValueCount", count_of_shape<Value::Top>),
    computed("divergenceCount", zavel_scss_eval_oracle_divergence_count),
    computed(
        "allLegacyDeclarationValuesPreserved",
        [](const Report& report) { return zavel_scss_eval_oracle_divergence_count(report) == 0; }),
    constant("productOutputSource", std::string_view("legacyEvaluatedCss")),
    field("values", &Report::values));

}  // namespace

// The variant's index picks the label, so `LABELS` must follow the order of the shape's
// alternatives. The views point at string literals and stay valid after the local array is gone.
std::string_view abstract_css_value_kind_label(const Value& value) {
  constexpr std::array<std::string_view, 5> LABELS{"bottom", "exact", "finiteSet", "raw", "top"};
  // This stops the build when a shape is added or removed without its label; it compares sizes
  // only, so two swapped alternatives would still compile and swap their labels.
  static_assert(std::variant_size_v<decltype(Value::shape)> == LABELS.size(),
                "one label per shape, in shape order");
  return LABELS[value.shape.index()];
}

// Relies on the `matches_legacy` flag stored in each value and compares no texts again. The
// preserved flag in `REPORT` is this count tested against zero, so the two always agree.
uint64_t zavel_scss_eval_oracle_divergence_count(const Report& report) {
  return static_cast<uint64_t>(std::ranges::count_if(
      report.values, [](const Oracle& value) { return !value.matches_legacy; }));
}

void write_json(JsonSink& sink, const Oracle& value) {
  json_record::write_object(sink, value, ORACLE);
}

void write_json(JsonSink& sink, const Report& report) {
  json_record::write_object(sink, report, REPORT);
}

}  // namespace zavel_scss_eval
