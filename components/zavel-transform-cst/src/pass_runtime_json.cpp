/*
 * Writes three records as JSON from compile-time tables that pair each key with a member pointer,
 * handing record and table to `json_record`. The vendor prefix policy is also read back, through
 * the table it is written with, so its two directions cannot drift apart.
 */
#include "zavel-transform-cst/src/pass_runtime.hpp"

#include "json_record/src/record.hpp"

#include <string_view>

namespace zavel_transform_cst::pass_runtime {

using json_record::field;
using json_writer::JsonSink;

using Conflict = TransformPlanPassConflictV0;
// The key strings stand apart from the member names, so renaming a member leaves the JSON as it
// is, while editing a string changes the output.
static constexpr auto CONFLICT = json_record::table<Conflict>(field("passA", &Conflict::pass_a),
                                                              field("passB", &Conflict::pass_b));

void write_json(JsonSink& sink, const TransformPlanPassConflictV0& conflict) {
  json_record::write_object(sink, conflict, CONFLICT);
}

using Plan = TransformPassPlanV0;
// `schemaVersion` is a constant of the table with no member behind it, so a plan cannot carry
// another version.
static constexpr auto PLAN = json_record::table<Plan>(
    json_record::constant("schemaVersion", std::string_view("0")), field("product", &Plan::product),
    field("buildProfile", &Plan::build_profile),
    field("requestedPassIds", &Plan::requested_pass_ids),
    field("orderedPassIds", &Plan::ordered_pass_ids),
    field("satisfiedDagEdgeCount", &Plan::satisfied_dag_edge_count),
    field("violatedDagEdgeCount", &Plan::violated_dag_edge_count),
    field("allRequestedRegistered", &Plan::all_requested_registered),
    field("conflictingUnorderedPassPairs", &Plan::conflicting_unordered_pass_pairs));

void write_json(JsonSink& sink, const TransformPassPlanV0& plan) {
  json_record::write_object(sink, plan, PLAN);
}

using Policy = TransformVendorPrefixPolicyV0;
// A key changed here alters what is accepted as well as what is written.
static constexpr auto VENDOR_PREFIX_POLICY = json_record::named_table<Policy>(
    "struct TransformVendorPrefixPolicyV0", field("webkit", &Policy::webkit),
    field("moz", &Policy::moz), field("ms", &Policy::ms));

void write_json(JsonSink& sink, const TransformVendorPrefixPolicyV0& policy) {
  json_record::write_object(sink, policy, VENDOR_PREFIX_POLICY);
}

// Fills the caller's `policy` in place and returns nothing.
void read_json(json_reader::JsonReader& reader, TransformVendorPrefixPolicyV0& policy) {
  json_record::read_object(reader, policy, VENDOR_PREFIX_POLICY);
}

}  // namespace zavel_transform_cst::pass_runtime
