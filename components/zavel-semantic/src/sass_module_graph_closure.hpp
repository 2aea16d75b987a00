// The closure half of the Sass module graph: one edge from each root module
// to every module it reaches through `@use`, `@forward` and `@import`, with
// the configuration that arrives there; the step functions that compute that
// configuration edge by edge; the breadth-first walk that drives them; the
// finishing sort; and plain import reachability from one style file.
//
// The walk asks about modules through `SassModuleGraphConfigurationResolverV0`
// (the query layer implements it over workspace sources or over module
// interfaces), bound at compile time.
//
// Invariant: no walk recurses with the input. The closure walk is a queue; a
// module never appears twice on one path, so cycles end paths (and are
// reported once each in `cycles`) instead of looping; a (module,
// configuration) pair is walked on from at most once per root.
// Invariant: the walk of one root takes at most
// `SASS_CLOSURE_ROOT_ITEM_LIMIT` items. The root that reaches it ends the
// whole closure, and the summary says so (`truncated`, with the root), so a
// cut closure never passes for a complete one.
// Invariant: deterministic: roots in path order, targets in path order, edges
// between one pair in fact order, and a stable finishing sort.
#pragma once

#include "zavel-semantic/src/sass_module_configuration.hpp"
#include "zavel-semantic/src/sass_module_graph.hpp"

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_semantic::sass_module_graph {

/// What one edge of the graph carries into the closure: the fields of its
/// `SassModuleGraphEdgeFactV0` except the importing path, the source text,
/// the status and the resolved path. The configuration fields are replaced
/// at each step of a walk.
struct SassModuleGraphClosureStepMetadata {
  std::vector<std::string> visibility_filter_names{};
  std::string configuration_signature{};
  std::vector<std::string> invalid_configuration_variable_names{};
  std::optional<std::string> namespace_name{};
  std::optional<std::string> forward_prefix{};
  std::optional<std::string> module_instance_identity_key{};
  std::string_view kind{};  // "sassUse", "sassForward" or "sassImport"; static
  uint64_t ordinal = 0;
  std::string_view namespace_kind{};                         // static
  std::optional<std::string_view> visibility_filter_kind{};  // static
  uint64_t configuration_variable_count = 0;

  /// The step metadata of `edge`.
  static SassModuleGraphClosureStepMetadata from(const SassModuleGraphEdgeFactV0& edge);
  bool operator==(const SassModuleGraphClosureStepMetadata&) const = default;
};

/// One transitive edge of the closure. Its "last step" fields are those of
/// the edge that enters the target; the step's ordinal is not carried.
struct SassModuleGraphClosureEdgeV0 {
  std::string from_style_path{};    // the root of the walk
  std::string target_style_path{};  // the module reached
  std::string_view kind{};          // of the last step; static
  uint64_t depth = 0;               // steps from the root, 1 for a direct edge
  std::vector<std::string> path{};  // from the root to the target, both included
  std::string_view namespace_kind{};
  std::optional<std::string> namespace_name{};
  std::optional<std::string> forward_prefix{};
  std::optional<std::string_view> visibility_filter_kind{};
  std::vector<std::string> visibility_filter_names{};
  std::string configuration_signature{};  // of the configuration arriving at the target
  uint64_t configuration_variable_count = 0;
  std::vector<std::string> invalid_configuration_variable_names{};  // not accepted by the target
  std::optional<std::string> module_instance_identity_key{};        // of the target instance
  bool operator==(const SassModuleGraphClosureEdgeV0&) const = default;
};

/// One cycle of the module graph, as its module paths.
struct SassModuleCycleV0 {
  std::vector<std::string> path{};
  bool operator==(const SassModuleCycleV0&) const = default;
};

/// The finished closure.
struct SassModuleGraphClosureSummaryV0 {
  std::vector<SassModuleGraphClosureEdgeV0> edges{};  // sorted, adjacent duplicates removed
  std::vector<SassModuleCycleV0> cycles{};            // sorted by path
  /// The walk stopped at the item limit: the roots after `truncated_at_root`
  /// have no edges, and that root's edges are incomplete.
  bool truncated = false;
  std::optional<std::string> truncated_at_root{};
  bool operator==(const SassModuleGraphClosureSummaryV0&) const = default;
};

/// What the forward step asks of the resolver: the configuration a
/// `@forward` hands to its target. The views and references are borrowed for
/// the call.
struct SassForwardConfigurationRequestV0 {
  std::string_view importing_path{};
  std::string_view target_path{};
  const SassModuleConfiguration& incoming;  // arriving at the importing module
  uint64_t ordinal = 0;                     // of the `@forward` among the module's forwards
  const std::optional<std::string>& prefix;
  std::optional<std::string_view> visibility_kind{};
  const std::vector<std::string>& visibility_names;
  const SassConfigurableNames& configurable_names;  // of the target
};

/// How the closure asks the query layer about modules. `configurable_names`
/// of a module path: the variable-normalised names a configuration of it may
/// set (empty for an unknown module). `forward_effective_variable_overrides`:
/// what a `@forward` hands on. `use_variable_overrides` of an importing path
/// and a `@use` ordinal: the values of that rule's `with` clause (empty when
/// there is none). Calls come from the walking thread only.
template <class Resolver>
concept SassModuleGraphConfigurationResolverV0 =
    requires(const Resolver& resolver, std::string_view path,
             const SassForwardConfigurationRequestV0& request, uint64_t ordinal) {
  { resolver.configurable_names(path) } -> std::convertible_to<SassConfigurableNames>;
  {
    resolver.forward_effective_variable_overrides(request)
    } -> std::convertible_to<SassModuleConfiguration>;
  {
    resolver.use_variable_overrides(path, ordinal)
    } -> std::convertible_to<SassModuleConfiguration>;
};

/// The configuration that the step `step` from `from` to `to` hands on, given
/// the configuration `incoming` arriving at `from`: a `@use` its own `with`
/// values (a new instance; `incoming` does not matter), a `@forward` what the
/// resolver derives from `incoming` and the target's configurable names, an
/// `@import` (or any other kind) nothing.
template <SassModuleGraphConfigurationResolverV0 Resolver>
SassModuleConfiguration derive_sass_module_graph_closure_step_variable_overrides(
    std::string_view from, std::string_view to, const SassModuleGraphClosureStepMetadata& step,
    const SassModuleConfiguration& incoming, const Resolver& resolver) {
  if (step.kind == "sassUse") return resolver.use_variable_overrides(from, step.ordinal);
  if (step.kind != "sassForward") return {};
  const SassConfigurableNames configurable = resolver.configurable_names(to);
  return resolver.forward_effective_variable_overrides(
      SassForwardConfigurationRequestV0{.importing_path = from,
                                        .target_path = to,
                                        .incoming = incoming,
                                        .ordinal = step.ordinal,
                                        .prefix = step.forward_prefix,
                                        .visibility_kind = step.visibility_filter_kind,
                                        .visibility_names = step.visibility_filter_names,
                                        .configurable_names = configurable});
}

namespace detail {
/// The configuration fields of `step` for `config` arriving at `to`, whose
/// configurable names are `configurable`.
SassModuleGraphClosureStepMetadata
with_step_configuration(SassModuleGraphClosureStepMetadata step, std::string_view to,
                        const SassModuleConfiguration& config,
                        const SassConfigurableNames& configurable);
}  // namespace detail

/// `step` with its configuration fields set for `config` arriving at `to`:
/// the configured names `to` does not accept (all of them when it accepts
/// none), in key order; the configuration's signature and size; the identity
/// key of the instance (`to`, `config`). Everything else is kept.
template <SassModuleGraphConfigurationResolverV0 Resolver>
SassModuleGraphClosureStepMetadata apply_sass_module_graph_closure_step_configuration(
    SassModuleGraphClosureStepMetadata step, std::string_view to,
    const SassModuleConfiguration& config, const Resolver& resolver) {
  return detail::with_step_configuration(std::move(step), to, config,
                                         resolver.configurable_names(to));
}

/// The closure edge from `root` to `target` at `depth` along `path`, with
/// the last step's metadata.
SassModuleGraphClosureEdgeV0
sass_module_graph_closure_edge(std::string root, std::string target, uint64_t depth,
                               std::vector<std::string> path,
                               SassModuleGraphClosureStepMetadata step);

/// The step metadata of every edge between two modules, by (importing path,
/// target path), in fact order.
using SassModuleGraphClosureSteps =
    std::map<std::pair<std::string, std::string>, std::vector<SassModuleGraphClosureStepMetadata>>;

/// One way of realising the last step of a path: the configuration it hands
/// to the path's end, and that step's metadata.
struct SassModuleGraphClosurePathState {
  SassModuleConfiguration configuration{};
  std::optional<SassModuleGraphClosureStepMetadata> step{};
  bool operator==(const SassModuleGraphClosurePathState&) const = default;
};

/// Every way of realising `path` step by step: parallel edges between two
/// modules multiply the states, each step's configuration derived from the
/// state before it. One state without metadata for a path of fewer than two
/// modules; no state when some pair of the path has no edge.
template <SassModuleGraphConfigurationResolverV0 Resolver>
std::vector<SassModuleGraphClosurePathState>
derive_sass_module_graph_closure_path_metadata(std::span<const std::string> path,
                                               const SassModuleGraphClosureSteps& steps,
                                               const Resolver& resolver) {
  std::vector<SassModuleGraphClosurePathState> states(1);
  for (std::size_t i = 1; i < path.size(); ++i) {
    const auto pair_steps = steps.find({path[i - 1], path[i]});
    if (pair_steps == steps.end() || pair_steps->second.empty()) return {};
    std::vector<SassModuleGraphClosurePathState> next;
    next.reserve(states.size() * pair_steps->second.size());
    for (const SassModuleGraphClosurePathState& state : states) {
      for (const SassModuleGraphClosureStepMetadata& step : pair_steps->second) {
        SassModuleConfiguration config = derive_sass_module_graph_closure_step_variable_overrides(
            path[i - 1], path[i], step, state.configuration, resolver);
        SassModuleGraphClosureStepMetadata metadata =
            apply_sass_module_graph_closure_step_configuration(step, path[i], config, resolver);
        next.push_back({.configuration = std::move(config), .step = std::move(metadata)});
      }
    }
    states = std::move(next);
  }
  return states;
}

/// The summary of `edges` and `cycles`: edges sorted stably by (root, depth,
/// target, kind, configuration signature, identity key with absent as empty,
/// path) and an edge equal in every field to the one before it dropped;
/// cycles sorted by their paths.
SassModuleGraphClosureSummaryV0
finalize_sass_module_graph_closure(std::vector<SassModuleGraphClosureEdgeV0> edges,
                                   std::vector<std::vector<std::string>> cycles);

/// The calling thread's all-paths switch. It starts false and nothing in the
/// system sets it; while it is false the closure is the breadth-first walk.
bool test_force_rawallpaths_closure();

/// Items one root's breadth-first walk may take; the root that would take
/// one more ends the whole closure.
inline constexpr uint64_t SASS_CLOSURE_ROOT_ITEM_LIMIT = uint64_t{1} << 16;

/// How the closure is walked.
enum class SassModuleGraphClosureWalk : uint8_t {
  /// Breadth first from every root, each (module, configuration) walked on
  /// once per root.
  BreadthFirst,
  /// Every simple path of the module graph, one edge per way of realising it.
  RawAllPaths,
};

/// The walk the calling thread's switch selects.
inline SassModuleGraphClosureWalk current_thread_sass_module_graph_closure_walk() {
  return test_force_rawallpaths_closure() ? SassModuleGraphClosureWalk::RawAllPaths
                                          : SassModuleGraphClosureWalk::BreadthFirst;
}

namespace detail {
/// The configuration questions of one closure, so that the walk is compiled
/// once whatever the resolver.
class ClosureResolver {
public:
  virtual SassConfigurableNames configurable_names(std::string_view path) const = 0;
  virtual SassModuleConfiguration
  forward_effective_variable_overrides(const SassForwardConfigurationRequestV0& request) const = 0;
  virtual SassModuleConfiguration use_variable_overrides(std::string_view path,
                                                         uint64_t ordinal) const = 0;

protected:
  ~ClosureResolver() = default;
};

template <SassModuleGraphConfigurationResolverV0 Resolver>
class ClosureResolverAdapter final : public ClosureResolver {
public:
  explicit ClosureResolverAdapter(const Resolver& resolver) : resolver_(resolver) {}
  SassConfigurableNames configurable_names(std::string_view path) const override {
    return resolver_.configurable_names(path);
  }
  SassModuleConfiguration forward_effective_variable_overrides(
      const SassForwardConfigurationRequestV0& request) const override {
    return resolver_.forward_effective_variable_overrides(request);
  }
  SassModuleConfiguration use_variable_overrides(std::string_view path,
                                                 uint64_t ordinal) const override {
    return resolver_.use_variable_overrides(path, ordinal);
  }

private:
  const Resolver& resolver_;
};

SassModuleGraphClosureSummaryV0 summarize_closure(std::span<const SassModuleGraphEdgeFactV0> edges,
                                                  const ClosureResolver& resolver,
                                                  SassModuleGraphClosureWalk walk,
                                                  uint64_t root_item_limit);
}  // namespace detail

/// The finished closure of the module graph that the edges of status
/// "resolved" form (from their importing path to their resolved path; other
/// edges take no part). Breadth first: for each module with outgoing edges,
/// in path order, as the root, a queue starts at (root, [root], no
/// configuration, depth 0); each item taken looks at its targets in path
/// order, skips a target already on its path, and for each edge to it in
/// fact order derives the configuration handed on, appends the closure edge,
/// and queues the target unless (target, configuration) was queued before
/// for this root. A root about to take item `root_item_limit` + 1 ends the
/// closure; the summary is then marked truncated at that root. Raw all
/// paths: every simple path gives one edge per state of
/// `derive_sass_module_graph_closure_path_metadata`. Cycles come from the
/// directed-graph cycle search of the module graph (each simple cycle once,
/// in canonical form) in both walks. The resolver's answers are taken as
/// functions of their arguments: a step is asked about once per arriving
/// configuration, however many roots cross it, and a module's configurable
/// names once per closure.
template <SassModuleGraphConfigurationResolverV0 Resolver>
SassModuleGraphClosureSummaryV0 summarize_sass_module_graph_closure(
    std::span<const SassModuleGraphEdgeFactV0> edges, const Resolver& resolver,
    SassModuleGraphClosureWalk walk = current_thread_sass_module_graph_closure_walk(),
    uint64_t root_item_limit = SASS_CLOSURE_ROOT_ITEM_LIMIT) {
  return detail::summarize_closure(edges, detail::ClosureResolverAdapter<Resolver>(resolver), walk,
                                   root_item_limit);
}

/// One import of one style file by another.
struct StyleImportReachabilityEdgeFactV0 {
  std::string from_style_path{};
  std::string target_style_path{};
  bool operator==(const StyleImportReachabilityEdgeFactV0&) const = default;
};

/// One file reachable from the root.
struct StyleImportReachabilityFactV0 {
  std::string style_path{};
  uint64_t import_graph_distance = 0;  // import steps of the path found
  uint64_t import_graph_order = 0;     // position in the list, from 0
  bool operator==(const StyleImportReachabilityFactV0&) const = default;
};

/// The files one root reaches through imports.
struct StyleImportReachabilitySummaryV0 {
  std::string root_style_path{};
  std::vector<StyleImportReachabilityFactV0> facts{};
  std::string schema_version = "0";
  std::string product = "zavel-semantic.style-import-reachability";
  std::string ownership_label = "semanticLayerOwnedReachability";
  uint64_t edge_fact_count = 0;
  uint64_t reachable_style_count = 0;
  bool has_edge_facts_read = true;
  bool has_transitive_closure = true;
  bool has_distances = true;
  bool has_stable_order = true;
  bool operator==(const StyleImportReachabilitySummaryV0&) const = default;
};

/// The imports of a workspace: by importing path, its targets ascending.
using StyleImportGraph = std::map<std::string, std::set<std::string>, std::less<>>;

/// `edges` as a graph, repeats folded.
StyleImportGraph style_import_graph_of(std::span<const StyleImportReachabilityEdgeFactV0> edges);

/// The files `root` reaches in `graph`, each once in the order a
/// breadth-first walk (targets ascending) first reaches it, with the length
/// of that path; the root itself is never listed, even when a cycle leads
/// back to it. Costs what the part reachable from `root` holds, so a caller
/// asking about many roots builds the graph once.
std::vector<StyleImportReachabilityFactV0>
collect_style_import_reachability_facts(std::string_view root, const StyleImportGraph& graph);

/// The summary of the files `root` reaches through `edges`
/// (`collect_style_import_reachability_facts`).
StyleImportReachabilitySummaryV0
summarize_style_import_reachability(std::string_view root,
                                    std::span<const StyleImportReachabilityEdgeFactV0> edges);

/// Writes the closure edge with the keys "fromStylePath", "targetStylePath",
/// "edgeKind", "depth", "path", "namespaceKind", "namespace",
/// "forwardPrefix", "visibilityFilterKind", "visibilityFilterNames",
/// "configurationSignature", "configurationVariableCount",
/// "invalidConfigurationVariableNames", "moduleInstanceIdentityKey"; absent
/// values as null.
void write_json(json_writer::JsonSink& sink, const SassModuleGraphClosureEdgeV0& edge);
/// Writes {"path"}.
void write_json(json_writer::JsonSink& sink, const SassModuleCycleV0& cycle);
/// Writes {"edges", "cycles", "truncated", "truncatedAtRoot"}.
void write_json(json_writer::JsonSink& sink, const SassModuleGraphClosureSummaryV0& summary);

}  // namespace zavel_semantic::sass_module_graph
