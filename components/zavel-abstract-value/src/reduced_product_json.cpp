#include "zavel-abstract-value/src/reduced_product.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_abstract_value::reduced_product {

using json_writer::JsonSink;
using json_writer::write_member;

void write_json(JsonSink& sink, const ReducedClassValueProductV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", summary.schema_version);
  write_member(sink, "product", summary.product);
  write_member(sink, "sourceValueKind", class_value_kind_label(summary.source_value_kind));
  if (summary.prefix) {
    sink.key("prefix");
    sink.begin_object();
    write_member(sink, "prefix", summary.prefix->prefix);
    sink.end_object();
  }
  if (summary.suffix) {
    sink.key("suffix");
    sink.begin_object();
    write_member(sink, "suffix", summary.suffix->suffix);
    sink.end_object();
  }
  const ReducedClassValueCharInclusionAxisV0& chars = summary.char_inclusion;
  sink.key("charInclusion");
  sink.begin_object();
  write_member(sink, "mustChars", chars.must_chars);
  if (chars.allowed_chars) write_member(sink, "allowedChars", *chars.allowed_chars);
  write_member(sink, "mayIncludeOtherChars", chars.may_include_other_chars);
  sink.end_object();
  if (summary.min_length) write_member(sink, "minLength", *summary.min_length);
  write_member(sink, "lowerBoundLength", summary.lower_bound_length);
  sink.end_object();
}

void write_json(JsonSink& sink, const ReducedClassValueProductIterationStepV0& step) {
  sink.begin_object();
  write_member(sink, "iteration", step.iteration);
  write_member(sink, "operation", step.operation);
  write_member(sink, "inputValueKind", class_value_kind_label(step.input_value_kind));
  write_member(sink, "resultKind", class_value_kind_label(step.result_kind));
  write_member(sink, "changed", step.changed);
  write_member(sink, "monotoneWithPrevious", step.monotone_with_previous);
  write_member(sink, "reason", step.reason);
  sink.end_object();
}

void write_json(JsonSink& sink, const ReducedClassValueProductIterationV0& iteration) {
  sink.begin_object();
  write_member(sink, "schemaVersion", iteration.schema_version);
  write_member(sink, "product", iteration.product);
  write_member(sink, "inputCount", iteration.input_count);
  write_member(sink, "appliedConstraintCount", iteration.applied_constraint_count);
  write_member(sink, "iterationCount", iteration.iteration_count);
  write_member(sink, "converged", iteration.converged);
  write_member(sink, "monotoneWitnessValid", iteration.monotone_witness_valid);
  write_member(sink, "resultKind", class_value_kind_label(iteration.result_kind));
  sink.key("resultValue");
  write_json(sink, iteration.result_value);
  if (iteration.final_product) {
    sink.key("finalProduct");
    write_json(sink, *iteration.final_product);
  }
  sink.key("steps");
  sink.begin_array();
  for (const ReducedClassValueProductIterationStepV0& step : iteration.steps) {
    write_json(sink, step);
  }
  sink.end_array();
  sink.end_object();
}

void write_json(JsonSink& sink, const ExpressionDomainReducedProductIterationEntryV0& entry) {
  sink.begin_object();
  write_member(sink, "expressionId", entry.expression_id);
  write_member(sink, "filePath", entry.file_path);
  write_member(sink, "inputValueKind", entry.input_value_kind);
  write_member(sink, "axisConstraintCount", entry.axis_constraint_count);
  sink.key("iteration");
  write_json(sink, entry.iteration);
  sink.end_object();
}

}  // namespace zavel_abstract_value::reduced_product
