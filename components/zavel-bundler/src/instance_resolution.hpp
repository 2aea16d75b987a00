// Dependency resolution to module instances: which instance a linker
// input's dependency denotes, first from the resolutions the caller made
// with the style-module resolver and otherwise, when allowed, from the
// lexical candidate paths against the instances the projection knows; which
// instance an entrypoint path denotes; and the closed-world linked module of
// one linker input with its dependencies and composition edges.
//
// Invariant: the file system is never consulted; a file that is not among
// the projected modules simply resolves to none and the caller decides.
// Invariant: every failure is one `TransformBundleLinkErrorV0` and nothing
// is partially linked; every order is deterministic (ordered maps, sorted
// lists).
#pragma once

#include "zavel-bundler/src/linker_inputs.hpp"
#include "zavel-parser/src/closed_world/contract.hpp"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <tl/expected.hpp>

namespace zavel_bundler::instance_resolution {

using linker_inputs::LinkerDependencyEdgeV0;
using linker_inputs::LinkerInputV0;
using linker_inputs::TransformBundleEdgeKind;
using linker_inputs::TransformBundleLinkErrorV0;
using zavel_parser::closed_world::contract::ClosedWorldLinkedModuleV0;
using zavel_parser::closed_world::contract::ModuleInstanceKeyV0;

/// The instances of every linker path, as `module_instances_by_linker_path`
/// builds them: each list sorted without duplicates.
using InstancesByLinkerPath = std::map<std::string, std::vector<ModuleInstanceKeyV0>>;

/// One resolution the caller already made with the style-module resolver.
struct TransformBundleResolvedDependencyV0 {
  std::string importer_module{};
  std::string importer_configuration{};
  std::string import_source{};  // as written
  std::string resolved_path{};  // the resolver's answer; the linker does not read it
  std::optional<ModuleInstanceKeyV0> target{};  // none when the resolver found nothing
  std::optional<uint32_t> import_ordinal{};
  TransformBundleEdgeKind kind = TransformBundleEdgeKind::SassUse;
  bool operator==(const TransformBundleResolvedDependencyV0&) const = default;
};

/// How one dependency was resolved. Ordered by its fields in order.
struct BundleDependencyResolutionDisclosureV0 {
  std::string importer_module{};
  std::string importer_configuration{};
  std::string import_source{};
  std::optional<uint32_t> import_ordinal{};
  bool from_path_candidates = false;  // rather than from a resolved-dependency record
  auto operator<=>(const BundleDependencyResolutionDisclosureV0&) const = default;
};

/// What resolving one dependency edge gave.
struct ResolvedImportV0 {
  std::optional<ModuleInstanceKeyV0> target{};
  bool used_path_candidates = false;
  bool operator==(const ResolvedImportV0&) const = default;
};

/// The resolved-dependency records indexed by what an edge matches them on
/// (importer instance, kind, import source, import ordinal), so that an
/// edge is resolved by one lookup rather than a scan of every record. Keeps
/// of each key the target of the first record in list order and whether a
/// later record has the same key. Holds its own copies.
class ResolvedDependencyIndex {
public:
  explicit ResolvedDependencyIndex(const std::vector<TransformBundleResolvedDependencyV0>& records);

  struct Match {
    std::optional<ModuleInstanceKeyV0> target{};
    bool has_later_duplicate = false;
  };

  /// The match of `edge` of `importer`, or none when no record matches.
  const Match* find(const ModuleInstanceKeyV0& importer, const LinkerDependencyEdgeV0& edge) const;

private:
  using Key = std::tuple<std::string, std::string, TransformBundleEdgeKind, std::string,
                         std::optional<uint32_t>>;
  using KeyView = std::tuple<std::string_view, std::string_view, TransformBundleEdgeKind,
                             std::string_view, std::optional<uint32_t>>;
  // Orders keys and their views alike, so that an edge is looked up without
  // copying its texts.
  struct KeyOrder {
    using is_transparent = void;
    static KeyView view(const KeyView& key) { return key; }
    static KeyView view(const Key& key) {
      return {std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key),
              std::get<4>(key)};
    }
    template <class A, class B> bool operator()(const A& a, const B& b) const {
      return view(a) < view(b);
    }
  };
  std::map<Key, Match, KeyOrder> matches_;
};

/// The message case of the link error.
TransformBundleLinkErrorV0 link_error_message(std::string text);

/// The instance that `edge` of `importer` denotes. A record of `records`
/// whose key matches decides (its target when `instances` lists that very
/// instance, none otherwise) and two such records fail with "dependency {}
/// in {} has more than one resolved-edge record". Without a record, and when
/// `allow_path_candidates` holds, the first of `import_path_candidates`
/// that is a linker path decides: its one instance, or the ambiguous-instance
/// case with that candidate when it has several; none when no candidate is
/// a linker path. Without a record and without candidates, the
/// unresolved-without-fallback case.
tl::expected<ResolvedImportV0, TransformBundleLinkErrorV0>
resolve_imported_module_instance_for_edge(const LinkerInputV0& importer,
                                          const LinkerDependencyEdgeV0& edge,
                                          const ResolvedDependencyIndex& records,
                                          const InstancesByLinkerPath& instances,
                                          bool allow_path_candidates);

/// The instance of the entrypoint `path` (normalised first): none when no
/// linker path matches, the one instance of the path, or among several the
/// one configured "with:none"; the ambiguous-instance case with the
/// normalised path when there is no such single instance.
tl::expected<std::optional<ModuleInstanceKeyV0>, TransformBundleLinkErrorV0>
resolve_entrypoint_module_instance_by_path(std::string_view path,
                                           const InstancesByLinkerPath& instances);

/// A linked module and how each of its dependencies was resolved.
struct LinkedModuleResolutionV0 {
  ClosedWorldLinkedModuleV0 module{};
  std::vector<BundleDependencyResolutionDisclosureV0> disclosures{};  // in dependency order
  bool operator==(const LinkedModuleResolutionV0&) const = default;
};

/// The closed-world linked module of `input`: every dependency resolved
/// (none fails with the unresolved-dependency case), an external
/// composition with both name lists giving one composition edge per (local,
/// remote) pair, the four name lists sorted without duplicates, and the
/// dependencies and composition edges sorted without duplicates.
tl::expected<LinkedModuleResolutionV0, TransformBundleLinkErrorV0>
build_closed_world_linked_module(const LinkerInputV0& input, const ResolvedDependencyIndex& records,
                                 const InstancesByLinkerPath& instances,
                                 bool allow_path_candidates);

}  // namespace zavel_bundler::instance_resolution
