// Parsed style modules as the linker sees them: every module becomes one
// instance per configuration it is loaded with, and every instance a linker
// input with its dependency edges, its declared names and its rules.
// Reachability evidence given per file is fanned out to the file's
// instances, carried across CSS Modules composition, and merged into the
// linker inputs. Also home of the bundler's one error record, which the
// linking and emission steps share.
//
// Invariant: instances are `ModuleInstanceKeyV0` of the closed-world
// contract, keyed by the normalised bundle path; every map and set keyed by
// instance is ordered by that key, name lists are sorted byte-wise without
// duplicates and every sort is stable.
// Invariant: pure and total; nothing here reports an error or reads a file.
#pragma once

#include "zavel-bundler/src/emission_items.hpp"
#include "zavel-bundler/src/source_summary.hpp"
#include "zavel-parser/src/closed_world/contract.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/facts/emission_selectors.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zavel_bundler::linker_inputs {

using source_summary::TransformBundleEdgeKind;
using zavel_parser::closed_world::contract::ClosedWorldLinkError;
using zavel_parser::closed_world::contract::ConfigurationHashV0;
using zavel_parser::closed_world::contract::ModuleInstanceKeyV0;
using zavel_parser::facts::ParsedSelectorFactKind;
using zavel_parser::facts::ParsedStyleFacts;
using zavel_parser::facts::emission_selectors::ParsedEmissionSelectorFactsV0;

/// How far an instance's name lists can be trusted: `Exact` (0) when
/// reachability evidence was merged into them, `Conservative` (1) when it
/// was fanned out from a file, carried over by composition, or missing.
/// The closed-world contract's own evidence type.
using InstanceReachabilityDerivationV0 =
    zavel_parser::closed_world::contract::ClosedWorldModuleReachabilityEvidenceV0;

/// Why linking or emission planning stopped. Every failure ends the whole
/// operation that met it.
struct TransformBundleLinkErrorV0 {
  /// An entrypoint names no projected instance.
  struct UnknownEntrypoint {
    std::string path;  // normalised
    bool operator==(const UnknownEntrypoint&) const = default;
  };
  /// A path names several instances and none is the unique choice.
  struct AmbiguousInstance {
    std::string path;
    bool operator==(const AmbiguousInstance&) const = default;
  };
  /// A dependency resolved to no target.
  struct UnresolvedDependency {
    std::string importer_path;
    std::string import_source;
    bool operator==(const UnresolvedDependency&) const = default;
  };
  /// No resolved-dependency record matches and path candidates are not
  /// allowed.
  struct UnresolvedWithoutFallback {
    std::string importer_path;
    std::string import_source;
    std::optional<uint32_t> import_ordinal;
    bool operator==(const UnresolvedWithoutFallback&) const = default;
  };
  /// A formatted failure.
  struct Message {
    std::string text;
    bool operator==(const Message&) const = default;
  };
  /// A local composition inside an import cycle.
  struct LocalCompositionInCycle {
    TransformBundleEdgeKind kind = TransformBundleEdgeKind::CssModuleComposesLocal;
    bool flag = false;
    bool operator==(const LocalCompositionInCycle&) const = default;
  };
  /// The closed-world contract refused the linked modules; its error as is.
  struct ClosedWorldContract {
    ClosedWorldLinkError error;
    bool operator==(const ClosedWorldContract&) const = default;
  };

  std::variant<UnknownEntrypoint, AmbiguousInstance, UnresolvedDependency,
               UnresolvedWithoutFallback, Message, LocalCompositionInCycle, ClosedWorldContract>
      reason{};
  bool operator==(const TransformBundleLinkErrorV0&) const = default;
};

/// One parsed style module, as the orchestration hands it to the linker.
struct TransformBundleParsedModuleInputV0 {
  std::string source_path{};  // as the caller gives it
  ParsedStyleFacts facts{};
  ParsedEmissionSelectorFactsV0 emission_selectors{};
  /// One entry per instance; "with:none" alone for an unconfigured module.
  std::vector<ConfigurationHashV0> configuration_hashes{ConfigurationHashV0::none()};
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css;

  /// The module with `hashes` sorted and without duplicates; an empty list
  /// stands for "with:none" alone.
  TransformBundleParsedModuleInputV0
  with_configuration_hashes(std::vector<ConfigurationHashV0> hashes) &&;
  /// The module with its emission selectors replaced by `selectors`.
  TransformBundleParsedModuleInputV0
  with_emission_selectors(ParsedEmissionSelectorFactsV0 selectors) &&;
  /// One key per configuration hash, in hash order, each with the
  /// normalised source path as module.
  std::vector<ModuleInstanceKeyV0> module_instance_keys() const;

  bool operator==(const TransformBundleParsedModuleInputV0&) const = default;
};

/// One dependency of an instance that names another file.
struct LinkerDependencyEdgeV0 {
  std::string import_source{};
  std::vector<std::string> local_names{};
  std::vector<std::string> remote_names{};
  std::optional<uint32_t> import_ordinal{};
  TransformBundleEdgeKind kind = TransformBundleEdgeKind::SassUse;
  bool operator==(const LinkerDependencyEdgeV0&) const = default;
};

/// One selector fact of a module, as a rule the linker orders.
struct LinkerRuleV0 {
  std::string name{};
  uint32_t start = 0;
  uint32_t end = 0;
  ParsedSelectorFactKind kind = ParsedSelectorFactKind::Class;
  bool operator==(const LinkerRuleV0&) const = default;
};

/// One module instance as the linker sees it.
struct LinkerInputV0 {
  std::string linker_path{};  // the normalised bundle path
  ModuleInstanceKeyV0 instance{};
  std::vector<LinkerDependencyEdgeV0> dependencies{};  // in bundle-edge order
  // Each sorted byte-wise without duplicates.
  std::vector<std::string> class_names{};
  std::vector<std::string> keyframes_names{};
  std::vector<std::string> value_names{};
  std::vector<std::string> custom_property_names{};
  std::vector<LinkerRuleV0> rules{};  // by start, end, kind, name
  bool operator==(const LinkerInputV0&) const = default;
};

/// The four name families that reachability evidence speaks about.
struct TransformBundleReachableNamesV0 {
  std::vector<std::string> class_names{};
  std::vector<std::string> keyframes_names{};
  std::vector<std::string> value_names{};
  std::vector<std::string> custom_property_names{};
  bool operator==(const TransformBundleReachableNamesV0&) const = default;
};

/// Reachability evidence for one file.
struct TransformBundleSemanticReachabilityInputV0 {
  std::string path{};
  TransformBundleReachableNamesV0 names{};
  bool operator==(const TransformBundleSemanticReachabilityInputV0&) const = default;
};

/// Reachability evidence for one instance.
struct TransformBundleInstanceReachabilityInputV0 {
  ModuleInstanceKeyV0 instance{};
  TransformBundleReachableNamesV0 names{};
  InstanceReachabilityDerivationV0 derivation = InstanceReachabilityDerivationV0::Exact;
  bool operator==(const TransformBundleInstanceReachabilityInputV0&) const = default;
};

/// The linker's view of a set of parsed modules.
struct TransformBundleLinkerProjectionV0 {
  /// One per instance: modules in input order, instances in hash order.
  std::vector<LinkerInputV0> linker_inputs{};
  /// Every instance: `Exact` where evidence was merged into its linker
  /// input, `Conservative` otherwise.
  std::map<ModuleInstanceKeyV0, InstanceReachabilityDerivationV0> derivations{};
  /// Every instance that has evidence, with the derivation the evidence
  /// carried.
  std::map<ModuleInstanceKeyV0, InstanceReachabilityDerivationV0> evidence_derivations{};
  bool operator==(const TransformBundleLinkerProjectionV0&) const = default;
};

/// The instance keys of each linker path, sorted without duplicates.
std::map<std::string, std::vector<ModuleInstanceKeyV0>>
module_instances_by_linker_path(const std::vector<LinkerInputV0>& linker_inputs);

/// File evidence fanned out to the instances of every module whose
/// normalised path is the file's: records of one path merged, paths in
/// order, instances in module order, derivation `Conservative`. Records
/// with no names and paths without instances give nothing.
std::vector<TransformBundleInstanceReachabilityInputV0> fan_out_path_reachability_to_instances(
    const std::vector<TransformBundleParsedModuleInputV0>& modules,
    const std::vector<TransformBundleSemanticReachabilityInputV0>& reachability);

/// The linker inputs of `modules`, with the instance evidence merged in and
/// carried across external compositions until no class name is added.
TransformBundleLinkerProjectionV0
project_zavel_transform_bundle_linker_inputs_from_parsed_modules_with_instance_reachability(
    const std::vector<TransformBundleParsedModuleInputV0>& modules,
    const std::vector<TransformBundleInstanceReachabilityInputV0>& reachability);

/// The same from file evidence, fanned out first.
TransformBundleLinkerProjectionV0 project_zavel_transform_bundle_linker_inputs_from_parsed_modules(
    const std::vector<TransformBundleParsedModuleInputV0>& modules,
    const std::vector<TransformBundleSemanticReachabilityInputV0>& reachability);

/// The linker projection, and one emission item input per instance: the
/// module's items and the item projection disclosure, modules in input
/// order, instances in hash order.
std::pair<TransformBundleLinkerProjectionV0, std::vector<emission_items::EmissionItemInputV0>>
project_zavel_transform_bundle_linker_and_emission_items_from_parsed_modules_with_instance_reachability(
    const std::vector<TransformBundleParsedModuleInputV0>& modules,
    const std::vector<TransformBundleInstanceReachabilityInputV0>& reachability);

}  // namespace zavel_bundler::linker_inputs
