/*
 * Decides which module instance an import or an entry path refers to, and builds the closed-world
 * module of one linker input from the answers. Explicit resolved-edge records are indexed first
 * and take precedence; candidate paths derived from the import source are tried only when no
 * record exists and the caller allows it. Finding no target is a successful result with an empty
 * target, while ambiguity and a forbidden fallback are errors, so callers have to check both
 * levels.
 */
#include "zavel-bundler/src/instance_resolution.hpp"
#include "base/src/sorted.hpp"

#include "zavel-bundler/src/source_summary.hpp"

#include <algorithm>
#include <utility>

namespace zavel_bundler::instance_resolution {

using zavel_parser::closed_world::contract::ClosedWorldComposesEdgeV0;
using zavel_parser::closed_world::contract::ConfigurationHashV0;

namespace {

using base::sort_unique;

}  // namespace

// The ordinal and the kind are part of the key, so one module importing the same source twice
// under different ordinals gets two separate entries. The first record for a key supplies the
// target.
ResolvedDependencyIndex::ResolvedDependencyIndex(
    const std::vector<TransformBundleResolvedDependencyV0>& records) {
  for (const TransformBundleResolvedDependencyV0& record : records) {
    auto [entry, inserted] =
        matches_.try_emplace(Key{record.importer_module, record.importer_configuration, record.kind,
                                 record.import_source, record.import_ordinal},
                             Match{.target = record.target});
    // Set even when the later record names the same target. The conflict is only noted here and
    // becomes an error when an edge with that key is resolved, so duplicates for edges that are
    // never looked up do no harm.
    if (!inserted) entry->second.has_later_duplicate = true;
  }
}

// Null means that no record exists, which differs from a match whose target is empty: the first
// may fall back to candidates, the second may not. The pointer refers into `matches_` and must not
// outlive the index.
const ResolvedDependencyIndex::Match*
ResolvedDependencyIndex::find(const ModuleInstanceKeyV0& importer,
                              const LinkerDependencyEdgeV0& edge) const {
  const auto found = matches_.find(std::make_tuple(
      std::string_view(importer.module.value), std::string_view(importer.configuration.value),
      edge.kind, std::string_view(edge.import_source), edge.import_ordinal));
  return found == matches_.end() ? nullptr : &found->second;
}

TransformBundleLinkErrorV0 link_error_message(std::string text) {
  return {.reason = TransformBundleLinkErrorV0::Message{std::move(text)}};
}

tl::expected<ResolvedImportV0, TransformBundleLinkErrorV0>
resolve_imported_module_instance_for_edge(const LinkerInputV0& importer,
                                          const LinkerDependencyEdgeV0& edge,
                                          const ResolvedDependencyIndex& records,
                                          const InstancesByLinkerPath& instances,
                                          bool allow_path_candidates) {
  if (const ResolvedDependencyIndex::Match* match = records.find(importer.instance, edge)) {
    if (match->has_later_duplicate) {
      return tl::unexpected(link_error_message("dependency " + edge.import_source + " in " +
                                               importer.instance.module.value +
                                               " has more than one resolved-edge record"));
    }
    // A target the projection does not know under that module is no
    // target: the record spoke, so candidates are not tried.
    ResolvedImportV0 resolved;
    if (match->target) {
      const auto listed = instances.find(match->target->module.value);
      // The binary search needs each path's instance list sorted by key. It compares the whole
      // key, so a record naming a known module under an unlisted configuration ends without a
      // target.
      if (listed != instances.end() &&
          std::binary_search(listed->second.begin(), listed->second.end(), *match->target)) {
        resolved.target = match->target;
      }
    }
    return resolved;
  }
  if (!allow_path_candidates) {
    return tl::unexpected(TransformBundleLinkErrorV0{
        .reason = TransformBundleLinkErrorV0::UnresolvedWithoutFallback{
            importer.linker_path, edge.import_source, edge.import_ordinal}});
  }
  // The first candidate with a listing decides, in the order the helper returns them. If it has
  // several instances the search stops with an error instead of going on to a later candidate,
  // which might pick a different file.
  for (const std::string& candidate :
       source_summary::import_path_candidates(importer.linker_path, edge.import_source)) {
    const auto listed = instances.find(candidate);
    if (listed == instances.end()) continue;
    if (listed->second.size() > 1) {
      return tl::unexpected(TransformBundleLinkErrorV0{
          .reason = TransformBundleLinkErrorV0::AmbiguousInstance{candidate}});
    }
    // `front()` relies on a listed path having at least one instance.
    return ResolvedImportV0{.target = listed->second.front(), .used_path_candidates = true};
  }
  return ResolvedImportV0{.used_path_candidates = true};
}

tl::expected<std::optional<ModuleInstanceKeyV0>, TransformBundleLinkErrorV0>
resolve_entrypoint_module_instance_by_path(std::string_view path,
                                           const InstancesByLinkerPath& instances) {
  std::string normalized = source_summary::normalize_bundle_path(path);
  const auto listed = instances.find(normalized);
  if (listed == instances.end()) return std::nullopt;
  // A sole instance is taken whatever its configuration; the configuration matters only when there
  // is a choice.
  if (listed->second.size() == 1) return listed->second.front();
  const ConfigurationHashV0 unconfigured = ConfigurationHashV0::none();
  const auto is_unconfigured = [&](const ModuleInstanceKeyV0& instance) {
    return instance.configuration == unconfigured;
  };
  // Among several instances exactly one must be unconfigured. Configurations none and h1 pick
  // none, while h1 and h2 are ambiguous because the count is 0.
  if (std::count_if(listed->second.begin(), listed->second.end(), is_unconfigured) != 1) {
    return tl::unexpected(TransformBundleLinkErrorV0{
        .reason = TransformBundleLinkErrorV0::AmbiguousInstance{std::move(normalized)}});
  }
  // The count above was exactly 1, so the search cannot return the end iterator.
  return *std::find_if(listed->second.begin(), listed->second.end(), is_unconfigured);
}

tl::expected<LinkedModuleResolutionV0, TransformBundleLinkErrorV0>
build_closed_world_linked_module(const LinkerInputV0& input, const ResolvedDependencyIndex& records,
                                 const InstancesByLinkerPath& instances,
                                 bool allow_path_candidates) {
  LinkedModuleResolutionV0 linked{.module = {.instance = input.instance}};
  for (const LinkerDependencyEdgeV0& dependency : input.dependencies) {
    tl::expected<ResolvedImportV0, TransformBundleLinkErrorV0> resolved =
        resolve_imported_module_instance_for_edge(input, dependency, records, instances,
                                                  allow_path_candidates);
    if (!resolved) return tl::unexpected(std::move(resolved).error());
    if (!resolved->target) {
      return tl::unexpected(
          TransformBundleLinkErrorV0{.reason = TransformBundleLinkErrorV0::UnresolvedDependency{
                                         input.linker_path, dependency.import_source}});
    }
    const ModuleInstanceKeyV0& target = *resolved->target;
    // Adds one disclosure per dependency in input order, without merging, so it stays visible
    // which edges were settled by path candidates.
    linked.disclosures.push_back({.importer_module = input.instance.module.value,
                                  .importer_configuration = input.instance.configuration.value,
                                  .import_source = dependency.import_source,
                                  .import_ordinal = dependency.import_ordinal,
                                  .from_path_candidates = resolved->used_path_candidates});
    if (dependency.kind == TransformBundleEdgeKind::CssModuleComposesExternal) {
      // Pairs every local name with every remote one: locals a, b and remotes x, y give four
      // edges. If either list is empty no edge is added, but the module dependency below still is.
      for (const std::string& local : dependency.local_names) {
        for (const std::string& remote : dependency.remote_names) {
          linked.module = std::move(linked.module)
                              .with_composes_edge(ClosedWorldComposesEdgeV0{
                                  .origin_module = input.instance.module.value,
                                  .origin_configuration = input.instance.configuration.value,
                                  .origin_class = local,
                                  .target_module = target.module.value,
                                  .target_configuration = target.configuration.value,
                                  .target_class = remote});
        }
      }
    }
    // Runs for every edge kind, so an external composition yields a dependency as well as its
    // class edges.
    linked.module = std::move(linked.module).with_dependency(target);
  }
  linked.module.classes = input.class_names;
  linked.module.keyframes = input.keyframes_names;
  linked.module.values = input.value_names;
  linked.module.custom_properties = input.custom_property_names;
  // Sorting and removing repeats makes the module independent of source order. Two imports that
  // resolve to the same instance leave one dependency, although both keep their disclosures.
  sort_unique(linked.module.classes);
  sort_unique(linked.module.keyframes);
  sort_unique(linked.module.values);
  sort_unique(linked.module.custom_properties);
  sort_unique(linked.module.dependencies);
  sort_unique(linked.module.composes_edges);
  return linked;
}

}  // namespace zavel_bundler::instance_resolution
