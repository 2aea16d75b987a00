/*
 * Turns a linked stylesheet into JSON through constant tables that pair each output name with a
 * member pointer. The one function with external linkage takes the stylesheet and hands it to
 * `json_record::write_object` with its table. The static overloads do the same for the plan, its
 * parts and the rules, and stay in the namespace of those types so that argument-dependent lookup
 * can find them. Nothing here holds state, and the output goes to the sink the caller passes.
 */
#include "zavel-bundler/src/emission_items_link.hpp"

#include "json_record/src/record.hpp"

namespace zavel_bundler::emission_order {

using json_record::field;
using json_writer::JsonSink;

// The names in these tables are the output contract and are independent of the C++ names, so
// renaming a member leaves the JSON alone while editing a string changes it for readers.
static constexpr auto ORDER_KEY =
    json_record::table<EmissionOrderKeyV0>(field("instance", &EmissionOrderKeyV0::instance),
                                           field("ruleIndex", &EmissionOrderKeyV0::rule_index));

using Fact = EmissionDependencyFactV0;
static constexpr auto DEPENDENCY_FACT = json_record::table<Fact>(
    field("from", &Fact::from), field("to", &Fact::to), field("reason", &Fact::reason),
    field("importOrdinal", &Fact::import_ordinal), field("flag", &Fact::flag),
    field("kind", &Fact::kind));

using CycleGroup = EmissionCycleGroupV0;
static constexpr auto CYCLE_GROUP = json_record::table<CycleGroup>(
    field("members", &CycleGroup::members), field("emittedMembers", &CycleGroup::emitted_members),
    field("cycleKind", &CycleGroup::cycle_kind));

// `facts` is written as `dependencyFacts`, the one place in this table where the output name is
// not the camel-case form of the member.
static constexpr auto PLAN = json_record::table<EmissionPlanV0>(
    field("keys", &EmissionPlanV0::keys), field("dependencyFacts", &EmissionPlanV0::facts),
    field("cycleGroups", &EmissionPlanV0::cycle_groups),
    field("orderedEmission", &EmissionPlanV0::ordered_emission));

using Rule = LinkedStylesheetRuleV0;
static constexpr auto RULE = json_record::table<Rule>(
    field("instance", &Rule::instance), field("selectorName", &Rule::selector_name),
    field("selectorKind", &Rule::selector_kind), field("globalIndex", &Rule::global_index),
    field("start", &Rule::start), field("end", &Rule::end));

// Internal linkage keeps these overloads to this translation unit; another source file that needs
// to write one of these types cannot link against them.
static void write_json(JsonSink& sink, const EmissionOrderKeyV0& key) {
  json_record::write_object(sink, key, ORDER_KEY);
}

static void write_json(JsonSink& sink, const EmissionDependencyFactV0& fact) {
  json_record::write_object(sink, fact, DEPENDENCY_FACT);
}

static void write_json(JsonSink& sink, const EmissionCycleGroupV0& group) {
  json_record::write_object(sink, group, CYCLE_GROUP);
}

static void write_json(JsonSink& sink, const EmissionPlanV0& plan) {
  json_record::write_object(sink, plan, PLAN);
}

static void write_json(JsonSink& sink, const LinkedStylesheetRuleV0& rule) {
  json_record::write_object(sink, rule, RULE);
}

}  // namespace zavel_bundler::emission_order

namespace zavel_bundler::emission_items_link {

using json_record::field;
using json_writer::JsonSink;

namespace {

// The bundle as a link reports it: what it was built from and what it holds,
// without the indexes and evidence only linking reads.
constexpr auto LINKED_BUNDLE = json_record::table<ClosedWorldBundleV0>(
    field("roots", &ClosedWorldBundleV0::roots),
    field("reachableModules", &ClosedWorldBundleV0::reachable_modules),
    field("closureHash", &ClosedWorldBundleV0::closure_hash),
    field("composesEdgeCount", &ClosedWorldBundleV0::composes_edge_count),
    field("openWorldModulesPresent", &ClosedWorldBundleV0::open_world_modules_present));

// Irregular: the bundle belongs to the closed-world contract, and a link
// writes only part of it.
struct LinkedBundle {
  static void write(JsonSink& sink, const ClosedWorldBundleV0& bundle) {
    json_record::write_object(sink, bundle, LINKED_BUNDLE);
  }
};

}  // namespace

using Stylesheet = TransformBundleLinkedStylesheetV0;
// The third argument names the writer for the bundle field, so the reduced `LINKED_BUNDLE` table
// applies here. The other fields are given no writer of their own.
static constexpr auto LINKED_STYLESHEET = json_record::table<Stylesheet>(
    field("closedWorldBundle", &Stylesheet::closed_world_bundle, LinkedBundle{}),
    field("entryInstances", &Stylesheet::entry_instances),
    field("membership", &Stylesheet::membership), field("emissionPlan", &Stylesheet::emission_plan),
    field("globalRuleOrder", &Stylesheet::global_rule_order),
    field("schemaVersion", &Stylesheet::schema_version), field("product", &Stylesheet::product));

void write_json(JsonSink& sink, const TransformBundleLinkedStylesheetV0& stylesheet) {
  json_record::write_object(sink, stylesheet, LINKED_STYLESHEET);
}

}  // namespace zavel_bundler::emission_items_link
