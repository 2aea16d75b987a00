#include "zavel-transform-cst/src/pass_runtime.hpp"

#include "json_record/src/record.hpp"

#include <string_view>

namespace zavel_transform_cst::pass_runtime {

using json_record::field;
using json_writer::JsonSink;

namespace {

// Irregular: each pair is an array of its two pass ids, a shape no record
// table describes.
struct PassPairs {
  static void write(JsonSink& sink, const std::vector<std::pair<std::string, std::string>>& pairs) {
    sink.begin_array();
    for (const auto& [first, second] : pairs) {
      sink.begin_array();
      sink.string(first);
      sink.string(second);
      sink.end_array();
    }
    sink.end_array();
  }
};

}  // namespace

using Plan = TransformPassPlanV0;
static constexpr auto PLAN = json_record::table<Plan>(
    json_record::constant("schemaVersion", std::string_view("0")), field("product", &Plan::product),
    field("buildProfile", &Plan::build_profile),
    field("requestedPassIds", &Plan::requested_pass_ids),
    field("orderedPassIds", &Plan::ordered_pass_ids),
    field("satisfiedDagEdgeCount", &Plan::satisfied_dag_edge_count),
    field("violatedDagEdgeCount", &Plan::violated_dag_edge_count),
    field("allRequestedRegistered", &Plan::all_requested_registered),
    field("conflictingUnorderedPassPairs", &Plan::conflicting_unordered_pass_pairs, PassPairs{}));

void write_json(JsonSink& sink, const TransformPassPlanV0& plan) {
  json_record::write_object(sink, plan, PLAN);
}

using Policy = TransformVendorPrefixPolicyV0;
static constexpr auto VENDOR_PREFIX_POLICY = json_record::table<Policy>(
    field("webkit", &Policy::webkit), field("moz", &Policy::moz), field("ms", &Policy::ms));

void write_json(JsonSink& sink, const TransformVendorPrefixPolicyV0& policy) {
  json_record::write_object(sink, policy, VENDOR_PREFIX_POLICY);
}

}  // namespace zavel_transform_cst::pass_runtime
