// The closed-world contract of a build: which style module instances belong
// to it, which of them the entry modules reach, which symbols they define, and
// one stable hash of all that. Transforms that need knowledge of the whole
// build (tree shaking across composes edges, for example) consult a bundle
// before they run and fall back to "unknown" wherever its evidence is weak.
//
// Invariant: plain values with no knowledge of parsing or files; the linker
// that builds the linked modules is the caller. Key order everywhere is the
// field-by-field, byte-wise order of `ModuleInstanceKeyV0`.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace json_writer {
class JsonSink;
}

namespace zavel_parser::closed_world::contract {

/// Names a module. Compared byte-wise.
struct ModuleIdV0 {
  std::string value{};
  auto operator<=>(const ModuleIdV0&) const = default;
};

/// Names a configuration under which a module is instantiated. Compared
/// byte-wise.
struct ConfigurationHashV0 {
  std::string value{};

  /// The configuration of an unconfigured module, "with:none".
  static ConfigurationHashV0 none();

  auto operator<=>(const ConfigurationHashV0&) const = default;
};

/// One instance of a module under a configuration. Orders by `module`, then
/// `configuration`.
struct ModuleInstanceKeyV0 {
  ModuleIdV0 module{};
  ConfigurationHashV0 configuration{};

  /// The instance of `module` under "with:none".
  static ModuleInstanceKeyV0 unconfigured(ModuleIdV0 module);

  auto operator<=>(const ModuleInstanceKeyV0&) const = default;
};

/// The statement that a build is open-world; callers choose the wording of
/// `reason`.
struct OpenWorldSnapshotV0 {
  std::string reason{};
  bool operator==(const OpenWorldSnapshotV0&) const = default;
};

/// One composes relation between module-qualified classes. The origin module
/// and configuration together are the origin instance; `origin_class` is the
/// symbol whose reachability decides whether the edge matters. Orders by the
/// six texts in field order.
struct ClosedWorldComposesEdgeV0 {
  std::string origin_module{};
  std::string origin_configuration{};
  std::string origin_class{};
  std::string target_module{};
  std::string target_configuration{};
  std::string target_class{};
  auto operator<=>(const ClosedWorldComposesEdgeV0&) const = default;
};

/// Four counters that producers of metadata attach to an instance. They are
/// summed, never interpreted, here.
using ClosedWorldCountsV0 = std::array<uint64_t, 4>;

/// One linked module instance as the linker produced it.
struct ClosedWorldLinkedModuleV0 {
  ModuleInstanceKeyV0 instance{};
  std::vector<ModuleInstanceKeyV0> dependencies{};  // in link order
  std::vector<ClosedWorldComposesEdgeV0> composes_edges{};
  std::vector<std::string> classes{};
  std::vector<std::string> keyframes{};
  std::vector<std::string> values{};
  std::vector<std::string> custom_properties{};
  uint64_t composes_edge_count = 0;

  /// Appends `dependency` to `dependencies`. Consumes the module so that
  /// builders chain without copies.
  ClosedWorldLinkedModuleV0 with_dependency(ModuleInstanceKeyV0 dependency) &&;
  /// Appends `edge` and raises `composes_edge_count` by one, saturating at
  /// the largest counter value.
  ClosedWorldLinkedModuleV0 with_composes_edge(ClosedWorldComposesEdgeV0 edge) &&;

  bool operator==(const ClosedWorldLinkedModuleV0&) const = default;
};

/// How far an instance's class list can be trusted.
enum class ClosedWorldModuleReachabilityEvidenceV0 : uint8_t {
  /// The class list answers reachability questions.
  Exact = 0,
  /// It does not; every such question about the instance is "unknown".
  Conservative = 1,
};

/// Facts about one instance, given apart from the links.
struct ClosedWorldModuleMetadataV0 {
  std::optional<ClosedWorldCountsV0> counts{};
  ModuleInstanceKeyV0 instance{};
  std::optional<std::string> interface_hash{};
  ClosedWorldModuleReachabilityEvidenceV0 reachability_evidence =
      ClosedWorldModuleReachabilityEvidenceV0::Conservative;
  bool open_world = false;
  bool operator==(const ClosedWorldModuleMetadataV0&) const = default;
};

/// The symbols of one linked instance: each list sorted byte-wise without
/// duplicates, and all of them empty when the instance is unreachable.
struct ModuleQualifiedSymbolSetV0 {
  ModuleInstanceKeyV0 instance{};
  std::vector<std::string> classes{};
  std::vector<std::string> keyframes{};
  std::vector<std::string> values{};
  std::vector<std::string> custom_properties{};
  bool reachable = false;
  bool operator==(const ModuleQualifiedSymbolSetV0&) const = default;
};

/// What the roots reach. `symbol_sets` has one entry per linked instance, in
/// key order, reachable or not; the four unions are sorted byte-wise without
/// duplicates and cover reachable instances only.
struct ReachabilityIndexV0 {
  std::vector<ModuleInstanceKeyV0> reachable_modules{};  // in key order
  std::vector<ModuleQualifiedSymbolSetV0> symbol_sets{};
  std::vector<std::string> classes{};
  std::vector<std::string> keyframes{};
  std::vector<std::string> values{};
  std::vector<std::string> custom_properties{};
  bool operator==(const ReachabilityIndexV0&) const = default;
};

struct ClosedWorldInterfaceHashEntryV0 {
  ModuleInstanceKeyV0 instance{};
  std::optional<std::string> interface_hash{};
  bool operator==(const ClosedWorldInterfaceHashEntryV0&) const = default;
};

struct ClosedWorldInterfaceHashSetV0 {
  std::vector<ClosedWorldInterfaceHashEntryV0> entries{};
  bool operator==(const ClosedWorldInterfaceHashSetV0&) const = default;
};

/// Why a bundle could not be built.
struct ClosedWorldLinkError {
  /// The build named no root.
  struct NoRoots {
    bool operator==(const NoRoots&) const = default;
  };
  /// A root is not among the linked modules.
  struct MissingModule {
    ModuleInstanceKeyV0 instance;
    bool operator==(const MissingModule&) const = default;
  };
  /// A reachable instance imports one that is not linked.
  struct MissingDependency {
    ModuleInstanceKeyV0 instance;
    ModuleInstanceKeyV0 dependency;
    bool operator==(const MissingDependency&) const = default;
  };

  std::variant<NoRoots, MissingModule, MissingDependency> reason{};
  bool operator==(const ClosedWorldLinkError&) const = default;
};

/// The linked instances of a build with their reachability from the roots.
/// Immutable after construction; safe to read from several threads.
struct ClosedWorldBundleV0 {
  std::optional<ClosedWorldCountsV0> counts{};
  std::vector<ModuleInstanceKeyV0> roots{};  // as given
  std::vector<ModuleInstanceKeyV0> reachable_modules{};
  ReachabilityIndexV0 reachability{};
  std::string closure_hash{};  // 16 lowercase hexadecimal digits
  ClosedWorldInterfaceHashSetV0 interface_hashes{};
  std::vector<ClosedWorldComposesEdgeV0> composes_edges{};  // sorted, no duplicates
  uint64_t composes_edge_count = 0;
  // Every linked instance, reachable or not, with its classes sorted.
  std::map<ModuleInstanceKeyV0, std::vector<std::string>> class_symbols_by_module{};
  std::map<ModuleInstanceKeyV0, ClosedWorldModuleReachabilityEvidenceV0> module_evidence{};
  bool open_world_modules_present = false;

  /// The evidence recorded for `instance`, or `Conservative` when the bundle
  /// does not know the instance.
  ClosedWorldModuleReachabilityEvidenceV0
  module_reachability_evidence(const ModuleInstanceKeyV0& instance) const;

  /// Whether `class_name` of `instance` is among the instance's classes;
  /// callers pass a composes edge's origin instance and `origin_class`.
  /// Absent (unknown) when the instance has no evidence or only
  /// `Conservative` evidence; false when it has no class list. Whether the
  /// instance itself is reachable from the roots plays no part: the answer
  /// is about the instance's own class list.
  std::optional<bool> composes_origin_symbol_is_reachable(const ModuleInstanceKeyV0& instance,
                                                          std::string_view class_name) const;

  /// Links `modules` into a bundle reachable from `roots`. Of modules or
  /// metadata records with equal instances the later one counts. Fails with
  /// `NoRoots` when `roots` is empty, `MissingModule` for the first root not
  /// linked, and `MissingDependency` for the first reachable import (in walk
  /// order) that is not linked. Cycles are fine. Defined in authority.cpp,
  /// beside the reachability walk it runs.
  static tl::expected<ClosedWorldBundleV0, ClosedWorldLinkError>
  try_from_linked_modules_with_metadata(std::vector<ModuleInstanceKeyV0> roots,
                                        std::vector<ClosedWorldLinkedModuleV0> modules,
                                        std::vector<ClosedWorldModuleMetadataV0> metadata);

  bool operator==(const ClosedWorldBundleV0&) const = default;
};

/// Writes the records as JSON objects, keys in field order: "module" and
/// "configuration" as strings; "reason".
void write_json(json_writer::JsonSink& sink, const ModuleInstanceKeyV0& key);
void write_json(json_writer::JsonSink& sink, const OpenWorldSnapshotV0& snapshot);

}  // namespace zavel_parser::closed_world::contract
