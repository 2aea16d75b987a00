#include "zavel-bundler/src/emission_items_link.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"
#include "zavel-bundler/src/source_summary.hpp"

namespace zavel_bundler::emission_items_link {

using json_writer::JsonSink;
using json_writer::write_member;
using zavel_parser::closed_world::contract::write_json;

namespace {

void write_instances(JsonSink& sink, std::string_view key,
                     const std::vector<ModuleInstanceKeyV0>& instances) {
  sink.key(key);
  sink.begin_array();
  for (const ModuleInstanceKeyV0& instance : instances) write_json(sink, instance);
  sink.end_array();
}

void write_instance(JsonSink& sink, std::string_view key, const ModuleInstanceKeyV0& instance) {
  sink.key(key);
  write_json(sink, instance);
}

// The bundle as a link reports it: what it was built from and what it holds.
void write_bundle(JsonSink& sink, const ClosedWorldBundleV0& bundle) {
  sink.begin_object();
  write_instances(sink, "roots", bundle.roots);
  write_instances(sink, "reachableModules", bundle.reachable_modules);
  write_member(sink, "closureHash", bundle.closure_hash);
  write_member(sink, "composesEdgeCount", bundle.composes_edge_count);
  write_member(sink, "openWorldModulesPresent", bundle.open_world_modules_present);
  sink.end_object();
}

void write_plan(JsonSink& sink, const EmissionPlanV0& plan) {
  sink.begin_object();
  sink.key("keys");
  sink.begin_array();
  for (const emission_order::EmissionOrderKeyV0& key : plan.keys) {
    sink.begin_object();
    write_instance(sink, "instance", key.instance);
    write_member(sink, "ruleIndex", uint64_t{key.rule_index});
    sink.end_object();
  }
  sink.end_array();
  sink.key("dependencyFacts");
  sink.begin_array();
  for (const emission_order::EmissionDependencyFactV0& fact : plan.facts) {
    sink.begin_object();
    write_instance(sink, "from", fact.from);
    write_instance(sink, "to", fact.to);
    write_member(sink, "reason", fact.reason);
    write_member(sink, "importOrdinal", uint64_t{fact.import_ordinal});
    write_member(sink, "flag", fact.flag);
    write_member(sink, "kind", source_summary::transform_bundle_edge_kind_name(fact.kind));
    sink.end_object();
  }
  sink.end_array();
  sink.key("cycleGroups");
  sink.begin_array();
  for (const emission_order::EmissionCycleGroupV0& group : plan.cycle_groups) {
    sink.begin_object();
    write_instances(sink, "members", group.members);
    write_instances(sink, "emittedMembers", group.emitted_members);
    write_member(sink, "cycleKind", uint64_t{group.cycle_kind});
    sink.end_object();
  }
  sink.end_array();
  write_member(sink, "orderedEmission", plan.ordered_emission);
  sink.end_object();
}

}  // namespace

void write_json(JsonSink& sink, const TransformBundleLinkedStylesheetV0& stylesheet) {
  sink.begin_object();
  sink.key("closedWorldBundle");
  write_bundle(sink, stylesheet.closed_world_bundle);
  write_instances(sink, "entryInstances", stylesheet.entry_instances);
  write_instances(sink, "membership", stylesheet.membership);
  sink.key("emissionPlan");
  write_plan(sink, stylesheet.emission_plan);
  sink.key("globalRuleOrder");
  sink.begin_array();
  for (const emission_order::LinkedStylesheetRuleV0& rule : stylesheet.global_rule_order) {
    sink.begin_object();
    write_instance(sink, "instance", rule.instance);
    write_member(sink, "selectorName", rule.selector_name);
    write_member(sink, "selectorKind", rule.selector_kind);
    write_member(sink, "globalIndex", uint64_t{rule.global_index});
    write_member(sink, "start", uint64_t{rule.start});
    write_member(sink, "end", uint64_t{rule.end});
    sink.end_object();
  }
  sink.end_array();
  write_member(sink, "schemaVersion", stylesheet.schema_version);
  write_member(sink, "product", stylesheet.product);
  sink.end_object();
}

}  // namespace zavel_bundler::emission_items_link
