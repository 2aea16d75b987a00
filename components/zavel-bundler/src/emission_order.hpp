// Emission order: one global order of the rules of the module instances a
// link holds. Every dependency between members becomes an ordering fact
// with its reason; import cycles (strongly connected components) are found
// and classified; with ordered emission the modules are ordered so that
// each follows the modules it imports, siblings in import-ordinal order,
// and the module order is expanded into rules with a global index.
//
// Invariant: the component split and the post-order walk are those of
// `platform/graph` (explicit stacks), so import chains of any length need no
// recursion; graphs are indexed by instance key order, so the result is
// independent of hashing.
// Invariant: a failure is one `TransformBundleLinkErrorV0` and no partial
// order.
#pragma once

#include "zavel-bundler/src/instance_resolution.hpp"
#include "zavel-bundler/src/linker_inputs.hpp"
#include "zavel-parser/src/closed_world/contract.hpp"

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace zavel_bundler::emission_order {

using instance_resolution::InstancesByLinkerPath;
using instance_resolution::ResolvedDependencyIndex;
using linker_inputs::LinkerInputV0;
using linker_inputs::TransformBundleEdgeKind;
using linker_inputs::TransformBundleLinkErrorV0;
using zavel_parser::closed_world::contract::ModuleInstanceKeyV0;

/// Why an edge of `kind` orders its two modules; a static text.
std::string_view emission_dependency_reason(TransformBundleEdgeKind kind);

/// Whether an edge of `kind` bears on the order of emitted rules: every
/// kind but the two CSS Modules compositions.
bool is_order_bearing(TransformBundleEdgeKind kind);

/// One dependency between two member instances.
struct EmissionDependencyFactV0 {
  ModuleInstanceKeyV0 from{};
  ModuleInstanceKeyV0 to{};
  std::string_view reason{};  // static, `emission_dependency_reason` of `kind`
  uint32_t import_ordinal = 0;
  bool flag = false;  // false in every fact made here
  TransformBundleEdgeKind kind = TransformBundleEdgeKind::SassUse;
  bool operator==(const EmissionDependencyFactV0&) const = default;
};

/// Cycle kinds: what the dependencies inside a cycle are.
inline constexpr uint8_t EMISSION_CYCLE_ORDER_BEARING = 0;
inline constexpr uint8_t EMISSION_CYCLE_EXTERNAL_COMPOSITION = 1;
inline constexpr uint8_t EMISSION_CYCLE_MIXED = 2;

/// One import cycle: two or more members, or one that depends on itself.
struct EmissionCycleGroupV0 {
  std::vector<ModuleInstanceKeyV0> members{};          // by key
  std::vector<ModuleInstanceKeyV0> emitted_members{};  // the order they are emitted in: by key
  uint8_t cycle_kind = EMISSION_CYCLE_ORDER_BEARING;
  bool operator==(const EmissionCycleGroupV0&) const = default;
};

struct EmissionModulePlanV0 {
  std::vector<ModuleInstanceKeyV0> module_order{};
  std::vector<EmissionDependencyFactV0> facts{};     // by from, ordinal, to
  std::vector<EmissionCycleGroupV0> cycle_groups{};  // by member list
  bool ordered_emission = false;
  bool operator==(const EmissionModulePlanV0&) const = default;
};

/// One rule of one instance: an index into the instance's linker-input rules.
struct EmissionOrderKeyV0 {
  ModuleInstanceKeyV0 instance{};
  uint32_t rule_index = 0;
  bool operator==(const EmissionOrderKeyV0&) const = default;
};

struct EmissionPlanV0 {
  std::vector<EmissionOrderKeyV0> keys{};  // in emission order
  std::vector<EmissionDependencyFactV0> facts{};
  std::vector<EmissionCycleGroupV0> cycle_groups{};
  bool ordered_emission = false;
  bool operator==(const EmissionPlanV0&) const = default;
};

/// One rule in the global order.
struct LinkedStylesheetRuleV0 {
  ModuleInstanceKeyV0 instance{};
  std::string selector_name{};
  std::string_view selector_kind{};  // static: "class", "id" or "placeholder"
  uint32_t global_index = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const LinkedStylesheetRuleV0&) const = default;
};

/// The rules of a link in emission order.
using GlobalRuleOrderV0 = std::vector<LinkedStylesheetRuleV0>;

/// One past the largest index a 32-bit order key or output index holds.
inline constexpr uint64_t ORDER_INDEX_LIMIT = uint64_t{std::numeric_limits<uint32_t>::max()} + 1;

/// The first of `records` for every instance (each record has an
/// `instance`), as views into `records`, which must outlive the map.
template <class Record>
std::map<ModuleInstanceKeyV0, const Record*>
index_records_by_instance(const std::vector<Record>& records) {
  std::map<ModuleInstanceKeyV0, const Record*> index;
  for (const Record& record : records) index.try_emplace(record.instance, &record);
  return index;
}

/// "class", "id" or "placeholder" for the selector kinds 0, 1 and 2.
std::string_view linked_selector_kind_name(linker_inputs::ParsedSelectorFactKind kind);

/// The module plan of a link. `membership` is the closed-world membership in
/// bundle order; `entries` the entry instances. Every dependency of every
/// member is resolved (`resolve_imported_module_instance_for_edge` with
/// `allow_path_candidates`) and must land on a member; cycles are found and
/// classified; with `ordered_emission` the module order puts every module
/// after the ones it imports, otherwise it is `membership` unchanged.
tl::expected<EmissionModulePlanV0, TransformBundleLinkErrorV0>
build_emission_module_plan(const std::vector<LinkerInputV0>& linker_inputs,
                           const std::vector<ModuleInstanceKeyV0>& membership,
                           const std::vector<ModuleInstanceKeyV0>& entries,
                           const ResolvedDependencyIndex& resolved_dependencies,
                           bool ordered_emission, bool allow_path_candidates);

/// One key per rule of every instance of the module order, rules in their
/// linker-input order.
tl::expected<EmissionPlanV0, TransformBundleLinkErrorV0>
build_emission_plan_from_module_plan(const std::vector<LinkerInputV0>& linker_inputs,
                                     const EmissionModulePlanV0& module_plan);

/// The rule of every key of `plan`, numbered from 0 in key order.
tl::expected<GlobalRuleOrderV0, TransformBundleLinkErrorV0>
build_global_rule_order_from_plan(const std::vector<LinkerInputV0>& linker_inputs,
                                  const EmissionPlanV0& plan);

}  // namespace zavel_bundler::emission_order
