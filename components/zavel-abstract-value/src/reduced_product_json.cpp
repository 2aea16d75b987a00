/*
 * Turns the reduced product records into JSON by pairing each JSON key with a pointer to the
 * member that supplies it. The pairs sit in constexpr tables, and every write_json overload hands
 * its record and the matching table to json_record::write_object, so the tables alone decide which
 * members are written and under which key. The axis overloads are static and serve this file only,
 * while the product, step, iteration and entry overloads can be linked from other code. A member
 * added to a record stays out of the JSON until its table names it.
 */
#include "zavel-abstract-value/src/reduced_product.hpp"

#include "json_record/src/record.hpp"

namespace zavel_abstract_value::reduced_product {

using json_record::field;
using json_record::omit_absent;
using json_record::table;
using json_writer::JsonSink;

using PrefixAxis = ReducedClassValuePrefixAxisV0;
using SuffixAxis = ReducedClassValueSuffixAxisV0;
using CharAxis = ReducedClassValueCharInclusionAxisV0;
static constexpr auto PREFIX_AXIS = table<PrefixAxis>(field("prefix", &PrefixAxis::prefix));
static constexpr auto SUFFIX_AXIS = table<SuffixAxis>(field("suffix", &SuffixAxis::suffix));
// The key strings are independent of the member names, so renaming a member leaves the JSON as it
// was, while editing a string breaks whoever reads that key. Readers have to cope with a missing
// allowedChars, the one key of this table that goes through omit_absent.
static constexpr auto CHAR_AXIS =
    table<CharAxis>(field("mustChars", &CharAxis::must_chars),
                    omit_absent("allowedChars", &CharAxis::allowed_chars),
                    field("mayIncludeOtherChars", &CharAxis::may_include_other_chars));

static void write_json(JsonSink& sink, const ReducedClassValuePrefixAxisV0& axis) {
  json_record::write_object(sink, axis, PREFIX_AXIS);
}

static void write_json(JsonSink& sink, const ReducedClassValueSuffixAxisV0& axis) {
  json_record::write_object(sink, axis, SUFFIX_AXIS);
}

static void write_json(JsonSink& sink, const ReducedClassValueCharInclusionAxisV0& axis) {
  json_record::write_object(sink, axis, CHAR_AXIS);
}

using Product = ReducedClassValueProductV0;
// lowerBoundLength is a plain field while minLength may be left out, so a reader that finds no
// minLength still has a length bound to read.
static constexpr auto PRODUCT = table<Product>(
    field("schemaVersion", &Product::schema_version), field("product", &Product::product),
    field("sourceValueKind", &Product::source_value_kind), omit_absent("prefix", &Product::prefix),
    omit_absent("suffix", &Product::suffix), field("charInclusion", &Product::char_inclusion),
    omit_absent("minLength", &Product::min_length),
    field("lowerBoundLength", &Product::lower_bound_length));

using Step = ReducedClassValueProductIterationStepV0;
static constexpr auto STEP = table<Step>(
    field("iteration", &Step::iteration), field("operation", &Step::operation),
    field("inputValueKind", &Step::input_value_kind), field("resultKind", &Step::result_kind),
    field("changed", &Step::changed), field("monotoneWithPrevious", &Step::monotone_with_previous),
    field("reason", &Step::reason));

using Iteration = ReducedClassValueProductIterationV0;
// A reader should take the outcome from resultKind and resultValue, which are plain fields,
// because finalProduct may be left out.
static constexpr auto ITERATION = table<Iteration>(
    field("schemaVersion", &Iteration::schema_version), field("product", &Iteration::product),
    field("inputCount", &Iteration::input_count),
    field("appliedConstraintCount", &Iteration::applied_constraint_count),
    field("iterationCount", &Iteration::iteration_count), field("converged", &Iteration::converged),
    field("monotoneWitnessValid", &Iteration::monotone_witness_valid),
    field("resultKind", &Iteration::result_kind), field("resultValue", &Iteration::result_value),
    omit_absent("finalProduct", &Iteration::final_product), field("steps", &Iteration::steps));

using Entry = ExpressionDomainReducedProductIterationEntryV0;
static constexpr auto ENTRY =
    table<Entry>(field("expressionId", &Entry::expression_id), field("filePath", &Entry::file_path),
                 field("inputValueKind", &Entry::input_value_kind),
                 field("axisConstraintCount", &Entry::axis_constraint_count),
                 field("iteration", &Entry::iteration));

void write_json(JsonSink& sink, const ReducedClassValueProductV0& summary) {
  json_record::write_object(sink, summary, PRODUCT);
}

void write_json(JsonSink& sink, const ReducedClassValueProductIterationStepV0& step) {
  json_record::write_object(sink, step, STEP);
}

void write_json(JsonSink& sink, const ReducedClassValueProductIterationV0& iteration) {
  json_record::write_object(sink, iteration, ITERATION);
}

void write_json(JsonSink& sink, const ExpressionDomainReducedProductIterationEntryV0& entry) {
  json_record::write_object(sink, entry, ENTRY);
}

}  // namespace zavel_abstract_value::reduced_product
