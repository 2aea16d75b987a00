/*
 * Writes a transform pass plan as one JSON object, key by key in a fixed order.
 */
#include "zavel-bundler/src/transform_services.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_bundler::transform_services {

using json_writer::JsonSink;
using json_writer::write_member;

void write_json(JsonSink& sink, const TransformPassPlanV0& plan) {
  sink.begin_object();
  // The schema version is a constant of the writer, whereas the product on the next line is read
  // from the plan.
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", plan.product);
  write_member(sink, "buildProfile", plan.build_profile);
  write_member(sink, "requestedPassIds", plan.requested_pass_ids);
  write_member(sink, "orderedPassIds", plan.ordered_pass_ids);
  write_member(sink, "satisfiedDagEdgeCount", plan.satisfied_dag_edge_count);
  write_member(sink, "violatedDagEdgeCount", plan.violated_dag_edge_count);
  write_member(sink, "allRequestedRegistered", plan.all_requested_registered);
  // A pair becomes a two-element array, so (a, b) is written as [["a","b"]]. Without pairs the key
  // still appears, with an empty array.
  sink.key("conflictingUnorderedPassPairs");
  sink.begin_array();
  for (const auto& [first, second] : plan.conflicting_unordered_pass_pairs) {
    sink.begin_array();
    sink.string(first);
    sink.string(second);
    sink.end_array();
  }
  sink.end_array();
  sink.end_object();
}

}  // namespace zavel_bundler::transform_services
