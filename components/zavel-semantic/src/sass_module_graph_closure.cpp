#include "zavel-semantic/src/sass_module_graph_closure.hpp"

#include "graph/src/cycles.hpp"
#include "graph/src/graph.hpp"

#include <algorithm>
#include <deque>
#include <numeric>
#include <set>
#include <tuple>

namespace zavel_semantic::sass_module_graph {
namespace {

/// The edges of the module graph: by importing path, then target path, the
/// step metadata of every edge between the two in fact order.
using ModuleGraph =
    std::map<std::string, std::map<std::string, std::vector<SassModuleGraphClosureStepMetadata>>>;

ModuleGraph module_graph_of(std::span<const SassModuleGraphEdgeFactV0> edges) {
  ModuleGraph graph;
  for (const SassModuleGraphEdgeFactV0& edge : edges) {
    if (edge.status != "resolved" || !edge.resolved_style_path) continue;
    graph[edge.from_style_path][*edge.resolved_style_path].push_back(
        SassModuleGraphClosureStepMetadata::from(edge));
  }
  return graph;
}

/// The module graph with its modules numbered in path order, so that the
/// walk compares and copies numbers rather than paths.
struct NumberedModuleGraph {
  std::vector<std::string_view> paths{};  // by number; views into the module graph
  /// By module number: each target's number and the steps to it, in target
  /// path order.
  std::vector<
      std::vector<std::pair<uint32_t, const std::vector<SassModuleGraphClosureStepMetadata>*>>>
      targets{};
  /// By module number: the numbers of its targets, ascending, as the walks
  /// of `platform/graph` read them.
  std::vector<std::vector<graph::NodeId>> successors{};
};

NumberedModuleGraph number_modules(const ModuleGraph& graph) {
  std::map<std::string_view, uint32_t> numbers;
  for (const auto& [from, targets] : graph) {
    numbers.emplace(from, 0);
    for (const auto& target : targets) numbers.emplace(target.first, 0);
  }
  NumberedModuleGraph numbered;
  numbered.paths.reserve(numbers.size());
  for (auto& [path, number] : numbers) {
    number = static_cast<uint32_t>(numbered.paths.size());
    numbered.paths.push_back(path);
  }
  numbered.targets.resize(numbers.size());
  numbered.successors.resize(numbers.size());
  for (const auto& [from, targets] : graph) {
    const uint32_t number = numbers.at(from);
    for (const auto& [target, steps] : targets) {
      numbered.targets[number].emplace_back(numbers.at(target), &steps);
      numbered.successors[number].push_back(numbers.at(target));
    }
  }
  return numbered;
}

std::vector<std::string> path_texts(const NumberedModuleGraph& numbered,
                                    std::span<const graph::NodeId> path) {
  std::vector<std::string> texts;
  texts.reserve(path.size());
  for (const graph::NodeId module : path) texts.emplace_back(numbered.paths[module]);
  return texts;
}

/// One entry of a root's work list.
struct WalkItem {
  std::vector<uint32_t> path{};  // module numbers from the root; the item's module last
  SassModuleConfiguration configuration{};
  std::string signature{};  // of `configuration`
};

/// What one step hands to its target for one incoming configuration.
struct StepOutcome {
  SassModuleConfiguration configuration{};
  SassModuleGraphClosureStepMetadata metadata{};
};

/// The caller's resolver with each module's configurable names asked once
/// per closure: every step into a module asks for them twice (to derive what
/// a forward hands on and to judge the configuration), once per arriving
/// configuration, and a resolver may walk the module's forward chain to
/// answer. Main loop of one closure only.
class ConfigurableNamesOnce final : public detail::ClosureResolver {
public:
  explicit ConfigurableNamesOnce(const detail::ClosureResolver& resolver) : resolver_(resolver) {}
  SassConfigurableNames configurable_names(std::string_view path) const override {
    auto found = names_.find(path);
    if (found == names_.end()) {
      found = names_.emplace(std::string(path), resolver_.configurable_names(path)).first;
    }
    return found->second;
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
  const detail::ClosureResolver& resolver_;
  mutable std::map<std::string, SassConfigurableNames, std::less<>> names_;
};

/// Where a breadth-first closure stopped, when it did.
struct WalkCut {
  bool truncated = false;
  std::optional<std::string> at_root{};
};

WalkCut walk_breadth_first(const NumberedModuleGraph& numbered,
                           const detail::ClosureResolver& resolver, uint64_t root_item_limit,
                           std::vector<SassModuleGraphClosureEdgeV0>& edges) {
  const std::string unconfigured = summarize_sass_module_configuration_signature({});
  // A step's outcome depends only on the step and the configuration arriving
  // (named exactly by its signature), and every root crosses the same steps
  // again, so each is asked of the resolver once per closure.
  std::map<std::pair<const SassModuleGraphClosureStepMetadata*, std::string>, StepOutcome> outcomes;
  for (uint32_t root = 0; root < numbered.paths.size(); ++root) {
    if (numbered.targets[root].empty()) continue;
    const std::string root_path(numbered.paths[root]);
    std::deque<WalkItem> queue;
    queue.push_back({.path = {root}, .signature = unconfigured});
    // Configurations are keyed by their signature, which names them exactly.
    std::set<std::pair<uint32_t, std::string>> seen;
    seen.emplace(root, unconfigured);
    uint64_t taken = 0;
    while (!queue.empty()) {
      if (taken == root_item_limit) return {.truncated = true, .at_root = root_path};
      ++taken;
      const WalkItem item = std::move(queue.front());
      queue.pop_front();
      const uint32_t module = item.path.back();
      const uint64_t depth = item.path.size();  // of the edges this item hands out
      for (const auto& [target, steps] : numbered.targets[module]) {
        if (std::ranges::find(item.path, target) != item.path.end()) continue;
        std::vector<uint32_t> path = item.path;
        path.push_back(target);
        for (const SassModuleGraphClosureStepMetadata& step : *steps) {
          auto [outcome, is_new] = outcomes.try_emplace({&step, item.signature});
          if (is_new) {
            outcome->second.configuration =
                derive_sass_module_graph_closure_step_variable_overrides(
                    numbered.paths[module], numbered.paths[target], step, item.configuration,
                    resolver);
            outcome->second.metadata = apply_sass_module_graph_closure_step_configuration(
                step, numbered.paths[target], outcome->second.configuration, resolver);
          }
          const auto& [config, metadata] = outcome->second;
          if (seen.emplace(target, metadata.configuration_signature).second) {
            queue.push_back({.path = path,
                             .configuration = config,
                             .signature = metadata.configuration_signature});
          }
          edges.push_back(sass_module_graph_closure_edge(root_path,
                                                         std::string(numbered.paths[target]), depth,
                                                         path_texts(numbered, path), metadata));
        }
      }
    }
  }
  return {};
}

WalkCut walk_all_paths(const ModuleGraph& graph, const NumberedModuleGraph& numbered,
                       const detail::ClosureResolver& resolver,
                       std::vector<SassModuleGraphClosureEdgeV0>& edges) {
  SassModuleGraphClosureSteps steps;
  for (const auto& [from, targets] : graph) {
    for (const auto& [target, target_steps] : targets) steps[{from, target}] = target_steps;
  }
  const graph::TransitiveClosure closure = graph::all_simple_closure_paths(
      graph::AdjacencyLists{numbered.successors}, graph::DEFAULT_WORK_CAP);
  for (const std::vector<graph::NodeId>& numbers : closure.paths) {
    const std::vector<std::string> path = path_texts(numbered, numbers);
    for (SassModuleGraphClosurePathState& state :
         derive_sass_module_graph_closure_path_metadata(path, steps, resolver)) {
      if (!state.step) continue;
      edges.push_back(sass_module_graph_closure_edge(path.front(), path.back(), path.size() - 1,
                                                     path, std::move(*state.step)));
    }
  }
  // The all-paths walk caps each source's work; which sources were cut is
  // not told, so no root is named.
  return {.truncated = closure.work_cap_reached};
}

// The finishing order of closure edges.
auto edge_order_key(const SassModuleGraphClosureEdgeV0& edge) {
  return std::tie(edge.from_style_path, edge.depth, edge.target_style_path, edge.kind,
                  edge.configuration_signature);
}

}  // namespace

SassModuleGraphClosureStepMetadata
SassModuleGraphClosureStepMetadata::from(const SassModuleGraphEdgeFactV0& edge) {
  return {.visibility_filter_names = edge.visibility_filter_names,
          .configuration_signature = edge.configuration_signature,
          .invalid_configuration_variable_names = edge.invalid_configuration_variable_names,
          .namespace_name = edge.namespace_name,
          .forward_prefix = edge.forward_prefix,
          .module_instance_identity_key = edge.module_instance_identity_key,
          .kind = edge.kind,
          .ordinal = edge.ordinal,
          .namespace_kind = edge.namespace_kind,
          .visibility_filter_kind = edge.visibility_filter_kind,
          .configuration_variable_count = edge.configuration_variable_count};
}

SassModuleGraphClosureStepMetadata
detail::with_step_configuration(SassModuleGraphClosureStepMetadata step, std::string_view to,
                                const SassModuleConfiguration& config,
                                const SassConfigurableNames& configurable) {
  step.invalid_configuration_variable_names.clear();
  for (const auto& entry : config) {
    if (!configurable.contains(entry.first)) {
      step.invalid_configuration_variable_names.push_back(entry.first);
    }
  }
  step.configuration_signature = summarize_sass_module_configuration_signature(config);
  step.configuration_variable_count = config.size();
  step.module_instance_identity_key = summarize_sass_module_instance_identity_key(to, config);
  return step;
}

SassModuleGraphClosureEdgeV0
sass_module_graph_closure_edge(std::string root, std::string target, uint64_t depth,
                               std::vector<std::string> path,
                               SassModuleGraphClosureStepMetadata step) {
  return {.from_style_path = std::move(root),
          .target_style_path = std::move(target),
          .kind = step.kind,
          .depth = depth,
          .path = std::move(path),
          .namespace_kind = step.namespace_kind,
          .namespace_name = std::move(step.namespace_name),
          .forward_prefix = std::move(step.forward_prefix),
          .visibility_filter_kind = step.visibility_filter_kind,
          .visibility_filter_names = std::move(step.visibility_filter_names),
          .configuration_signature = std::move(step.configuration_signature),
          .configuration_variable_count = step.configuration_variable_count,
          .invalid_configuration_variable_names =
              std::move(step.invalid_configuration_variable_names),
          .module_instance_identity_key = std::move(step.module_instance_identity_key)};
}

SassModuleGraphClosureSummaryV0
finalize_sass_module_graph_closure(std::vector<SassModuleGraphClosureEdgeV0> edges,
                                   std::vector<std::vector<std::string>> cycles) {
  const auto identity_key = [](const SassModuleGraphClosureEdgeV0& edge) {
    return edge.module_instance_identity_key ? std::string_view(*edge.module_instance_identity_key)
                                             : std::string_view();
  };
  // Sorted as positions, so that the large records move once.
  std::vector<std::size_t> order(edges.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::stable_sort(order, [&](std::size_t left, std::size_t right) {
    const SassModuleGraphClosureEdgeV0& a = edges[left];
    const SassModuleGraphClosureEdgeV0& b = edges[right];
    if (const auto by_key = edge_order_key(a) <=> edge_order_key(b); by_key != 0) {
      return by_key < 0;
    }
    if (const auto by_identity = identity_key(a) <=> identity_key(b); by_identity != 0) {
      return by_identity < 0;
    }
    return a.path < b.path;
  });
  SassModuleGraphClosureSummaryV0 summary;
  summary.edges.reserve(edges.size());
  for (const std::size_t position : order) {
    // Equal edges are adjacent once sorted: the key covers the fields that
    // tell them apart first.
    if (!summary.edges.empty() && summary.edges.back() == edges[position]) continue;
    summary.edges.push_back(std::move(edges[position]));
  }
  std::ranges::stable_sort(cycles);
  summary.cycles.reserve(cycles.size());
  for (std::vector<std::string>& cycle : cycles) summary.cycles.push_back({std::move(cycle)});
  return summary;
}

bool test_force_rawallpaths_closure() {
  // Per thread, so that a test forcing it cannot leak into other threads'
  // closures. Nothing sets it in the system.
  thread_local const bool force_raw_all_paths = false;
  return force_raw_all_paths;
}

SassModuleGraphClosureSummaryV0
detail::summarize_closure(std::span<const SassModuleGraphEdgeFactV0> edges,
                          const ClosureResolver& resolver, SassModuleGraphClosureWalk walk,
                          uint64_t root_item_limit) {
  const ModuleGraph graph = module_graph_of(edges);
  const NumberedModuleGraph numbered = number_modules(graph);
  const ConfigurableNamesOnce once(resolver);
  std::vector<SassModuleGraphClosureEdgeV0> closure_edges;
  WalkCut cut;
  switch (walk) {
  case SassModuleGraphClosureWalk::BreadthFirst:
    cut = walk_breadth_first(numbered, once, root_item_limit, closure_edges);
    break;
  case SassModuleGraphClosureWalk::RawAllPaths:
    cut = walk_all_paths(graph, numbered, once, closure_edges);
    break;
  }
  // Numbers ascend with paths, so cycles canonical by number are canonical
  // by path.
  std::vector<std::vector<std::string>> cycles;
  for (const std::vector<graph::NodeId>& cycle :
       graph::simple_cycles(graph::AdjacencyLists{numbered.successors}, graph::DEFAULT_WORK_CAP)) {
    cycles.push_back(path_texts(numbered, cycle));
  }
  SassModuleGraphClosureSummaryV0 summary =
      finalize_sass_module_graph_closure(std::move(closure_edges), std::move(cycles));
  summary.truncated = cut.truncated;
  summary.truncated_at_root = std::move(cut.at_root);
  return summary;
}

StyleImportGraph style_import_graph_of(std::span<const StyleImportReachabilityEdgeFactV0> edges) {
  StyleImportGraph graph;
  for (const StyleImportReachabilityEdgeFactV0& edge : edges) {
    graph[edge.from_style_path].insert(edge.target_style_path);
  }
  return graph;
}

std::vector<StyleImportReachabilityFactV0>
collect_style_import_reachability_facts(std::string_view root, const StyleImportGraph& graph) {
  std::vector<StyleImportReachabilityFactV0> facts;
  std::set<std::string_view> reached{root};
  std::deque<std::pair<std::string_view, uint64_t>> queue{{root, 0}};
  while (!queue.empty()) {
    const auto [module, distance] = queue.front();
    queue.pop_front();
    const auto successors = graph.find(module);
    if (successors == graph.end()) continue;
    for (const std::string& next : successors->second) {
      if (!reached.insert(next).second) continue;
      facts.push_back({.style_path = next,
                       .import_graph_distance = distance + 1,
                       .import_graph_order = facts.size()});
      queue.emplace_back(next, distance + 1);
    }
  }
  return facts;
}

StyleImportReachabilitySummaryV0
summarize_style_import_reachability(std::string_view root,
                                    std::span<const StyleImportReachabilityEdgeFactV0> edges) {
  StyleImportReachabilitySummaryV0 summary{
      .root_style_path = std::string(root),
      .facts = collect_style_import_reachability_facts(root, style_import_graph_of(edges)),
      .edge_fact_count = edges.size()};
  summary.reachable_style_count = summary.facts.size();
  return summary;
}

}  // namespace zavel_semantic::sass_module_graph
