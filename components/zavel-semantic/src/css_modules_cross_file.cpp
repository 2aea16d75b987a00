#include "zavel-semantic/src/css_modules_cross_file.hpp"

#include "base/src/sorted.hpp"
#include "graph/src/cycles.hpp"
#include "graph/src/graph.hpp"
#include "zavel-resolver/src/style_resolution.hpp"
#include "zavel-semantic/src/sass_module_graph_closure.hpp"
#include "zavel-syntax/src/ident.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <tuple>
#include <utility>

namespace zavel_semantic::css_modules_cross_file {

namespace {

constexpr std::string_view COMPOSES_KIND = "composes";
constexpr std::string_view VALUE_KIND = "value";
constexpr std::string_view ICSS_KIND = "icss";
constexpr std::string_view GLOBAL_COMPOSES = "global";
constexpr std::string_view EXTERNAL_COMPOSES = "external";

using NameSet = std::set<std::string, std::less<>>;

// The workspace's own services: the style-module resolver with the caller's
// package manifests (no aliases, mappings, load paths or disk look-ups), and
// each importer's reachability through the workspace's import edges.
class WorkspaceEnvironment final : public CssModulesImportEnvironment {
public:
  WorkspaceEnvironment(std::span<const StylePackageManifest> manifests,
                       std::span<const StyleImportEdgeFact> import_edges)
      : manifests_(manifests),
        import_graph_(sass_module_graph::style_import_graph_of(import_edges)) {}

  // As `resolve_zavel_resolver_style_module_source`, with one identity index
  // of the known paths for all imports: built per import, it would make each
  // import that is not a known path as written cost the whole workspace.
  std::optional<std::string> resolve_source(std::string_view importer, std::string_view source,
                                            const KnownStylePaths& known_paths) const override {
    namespace resolution = zavel_resolver::style_resolution;
    if (!identity_index_ || indexed_paths_ != &known_paths) {
      identity_index_ = resolution::build_zavel_resolver_style_module_confirmation_identity_index(
          known_paths, {});
      indexed_paths_ = &known_paths;
    }
    const resolution::ZavelResolverStyleModuleConfirmationOptionsV0 options{.identity_index =
                                                                                &*identity_index_};
    return resolution::summarize_zavel_resolver_style_module_resolution_with_confirmation_inputs(
               importer, source, known_paths, {}, manifests_, {}, {}, {}, options)
        .resolved_style_path;
  }

  ImportReachabilityByPath import_reachability(std::string_view importer) const override {
    ImportReachabilityByPath places;
    for (const auto& fact :
         sass_module_graph::collect_style_import_reachability_facts(importer, import_graph_)) {
      places.emplace(fact.style_path,
                     ImportReachability{.import_graph_distance = fact.import_graph_distance,
                                        .import_graph_order = fact.import_graph_order});
    }
    return places;
  }

private:
  std::span<const StylePackageManifest> manifests_;
  sass_module_graph::StyleImportGraph import_graph_;  // built once, walked once per importer
  mutable std::optional<
      zavel_resolver::style_resolution::ZavelResolverStyleModuleConfirmationIdentityIndexV0>
      identity_index_;
  mutable const KnownStylePaths* indexed_paths_ = nullptr;
};
using Records = std::vector<CssModulesCrossFileStyleFactsV0>;

// A class of one file. Two spellings of one class are one node: identity is
// (path, key), and the spelling kept is the first one the graph met.
struct ComposesNode {
  std::string style_path;
  std::string name;
  std::string key;
  bool operator<(const ComposesNode& other) const {
    return std::tie(style_path, key) < std::tie(other.style_path, other.key);
  }
};

// A `@value` or ICSS name of one file; names compare byte for byte.
struct NamedNode {
  std::string style_path;
  std::string name;
  bool operator<(const NamedNode& other) const {
    return std::tie(style_path, name) < std::tie(other.style_path, other.name);
  }
};

template <class Node> std::string node_label(const Node& node) {
  std::string label;
  label.reserve(node.style_path.size() + 1 + node.name.size());
  label.append(node.style_path).append("#").append(node.name);
  return label;
}

// One graph under construction. Endpoints are interned first, so an edge
// whose endpoint was met before under another spelling joins that node and
// every label of the node is the same. The closure walks node numbers given
// in node order, so it visits nodes as it would the nodes themselves while
// each step of a path copies a number rather than three texts.
template <class Node> class NodeGraph {
public:
  using Adjacency = std::vector<std::vector<graph::NodeId>>;

  void add_edge(Node from, Node to) {
    const Node* source = &*nodes_.insert(std::move(from)).first;
    const Node* target = &*nodes_.insert(std::move(to)).first;
    edges_.emplace_back(source, target);
  }

  /// The nodes in order (a node's number is its index) and the successors
  /// of each number, ascending and without repeats.
  std::pair<std::vector<const Node*>, Adjacency> numbered() const {
    std::vector<const Node*> nodes;
    nodes.reserve(nodes_.size());
    std::map<const Node*, graph::NodeId> numbers;
    for (const Node& node : nodes_) {
      numbers.emplace(&node, static_cast<graph::NodeId>(nodes.size()));
      nodes.push_back(&node);
    }
    Adjacency adjacency(nodes.size());
    for (const auto& [source, target] : edges_) {
      adjacency[numbers.at(source)].push_back(numbers.at(target));
    }
    for (std::vector<graph::NodeId>& successors : adjacency) base::sort_unique(successors);
    return {std::move(nodes), std::move(adjacency)};
  }

private:
  std::set<Node> nodes_;
  std::vector<std::pair<const Node*, const Node*>> edges_;
};

std::vector<std::string> sorted_distinct(const std::vector<std::string>& names) {
  std::vector<std::string> out = names;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

NameSet canonical_class_keys(const std::vector<std::string>& names) {
  NameSet keys;
  for (const std::string& name : names) keys.insert(canonical_class_key(name));
  return keys;
}

// The paths of the records and the record of each path, the later one
// winning; both views point into `records`.
struct RecordIndex {
  KnownStylePaths known_paths;
  CssModulesStyleRecordsByPath by_path;

  explicit RecordIndex(const Records& records) {
    for (const CssModulesCrossFileStyleFactsV0& record : records) {
      known_paths.insert(record.style_path);
      by_path.insert_or_assign(record.style_path, &record);
    }
  }

  const CssModulesCrossFileStyleFactsV0* find(std::string_view path) const {
    const auto found = by_path.find(path);
    return found == by_path.end() ? nullptr : found->second;
  }
};

void add_composes_edges(NodeGraph<ComposesNode>& graph, const RecordIndex& index,
                        const CssModulesImportEnvironment& environment) {
  std::map<std::string_view, NameSet> class_keys;
  for (const auto& [path, record] : index.by_path) {
    class_keys.emplace(path, canonical_class_keys(record->class_export_names));
  }
  for (const auto& [path, record] : index.by_path) {
    const NameSet& owner_keys = class_keys.at(path);
    for (const CssModulesComposesEdgeFactV0& edge : record->composes_edges) {
      if (edge.kind == GLOBAL_COMPOSES) continue;
      std::string target_path = path;
      if (edge.kind == EXTERNAL_COMPOSES) {
        if (!edge.source) continue;
        std::optional<std::string> resolved =
            environment.resolve_source(path, *edge.source, index.known_paths);
        if (!resolved) continue;
        target_path = std::move(*resolved);
      }
      const auto target = class_keys.find(target_path);
      if (target == class_keys.end()) continue;
      const NameSet& target_keys = target->second;
      for (const std::string& owner : edge.owner_selector_names) {
        std::string owner_key = canonical_class_key(owner);
        if (!owner_keys.contains(owner_key)) continue;
        for (const std::string& composed : edge.target_selector_names) {
          std::string composed_key = canonical_class_key(composed);
          if (!target_keys.contains(composed_key)) continue;
          graph.add_edge({.style_path = path, .name = owner, .key = owner_key},
                         {.style_path = target_path, .name = composed, .key = composed_key});
        }
      }
    }
  }
}

// The `@value` graph and the ICSS graph have one shape: names defined in a
// file refer to names known in that file (its exports and the local names
// of its imports), and an import binds a local name to another file's export.
template <class ImportEdge, class DefinitionEdge>
void add_named_edges(
    NodeGraph<NamedNode>& graph, const RecordIndex& index,
    const CssModulesImportEnvironment& environment,
    const std::vector<ImportEdge> CssModulesCrossFileStyleFactsV0::*imports,
    const std::vector<DefinitionEdge> CssModulesCrossFileStyleFactsV0::*definitions,
    CssModulesExportList exports) {
  std::map<std::string_view, std::set<std::string_view>> exported;
  for (const auto& [path, record] : index.by_path) {
    const std::vector<std::string>& names = record->*exports;
    exported.emplace(path, std::set<std::string_view>(names.begin(), names.end()));
  }
  for (const auto& [path, record] : index.by_path) {
    std::set<std::string_view> known = exported.at(path);
    for (const ImportEdge& edge : record->*imports) known.insert(edge.local_name);
    for (const DefinitionEdge& edge : record->*definitions) {
      if (!known.contains(edge.name)) continue;
      for (const std::string& referenced : edge.referenced_names) {
        if (!known.contains(referenced)) continue;
        graph.add_edge({.style_path = path, .name = edge.name},
                       {.style_path = path, .name = referenced});
      }
    }
    for (const ImportEdge& edge : record->*imports) {
      std::optional<std::string> resolved =
          environment.resolve_source(path, edge.source, index.known_paths);
      if (!resolved) continue;
      const auto target = exported.find(*resolved);
      if (target == exported.end() || !target->second.contains(edge.imported_name)) continue;
      graph.add_edge({.style_path = path, .name = edge.local_name},
                     {.style_path = std::move(*resolved), .name = edge.imported_name});
    }
  }
}

// Every closure path of `graph` as an edge record, sorted by (start path,
// start name, depth, end path, end name), and its cycles tagged `kind`. The
// sort runs on numbers: each node's rank by (path, name as written), which is
// unique since one spelling is one node; so texts are compared once per node,
// not once per comparison of edges. The three edge records share one field
// order, which is what lets one function build all of them.
template <class Edge, class Node>
std::vector<Edge> close_graph(const NodeGraph<Node>& graph, std::string_view kind,
                              std::vector<CssModulesCycleV0>& cycles) {
  // Named, not bound: the sort below captures them.
  const auto numbered = graph.numbered();
  const std::vector<const Node*>& nodes = numbered.first;
  const auto& adjacency = numbered.second;
  std::vector<std::string> labels;
  labels.reserve(nodes.size());
  for (const Node* node : nodes) labels.push_back(node_label(*node));
  const graph::TransitiveClosure closure =
      graph::first_reached_closure_paths(graph::AdjacencyLists{adjacency});

  std::vector<uint32_t> by_name(nodes.size());
  std::iota(by_name.begin(), by_name.end(), 0);
  std::sort(by_name.begin(), by_name.end(), [&](uint32_t a, uint32_t b) {
    return std::tie(nodes[a]->style_path, nodes[a]->name) <
           std::tie(nodes[b]->style_path, nodes[b]->name);
  });
  std::vector<uint32_t> rank(nodes.size());
  for (uint32_t at = 0; at < by_name.size(); ++at) rank[by_name[at]] = at;
  std::vector<std::size_t> order(closure.paths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto& left = closure.paths[a];
    const auto& right = closure.paths[b];
    return std::tuple(rank[left.front()], left.size(), rank[left.back()]) <
           std::tuple(rank[right.front()], right.size(), rank[right.back()]);
  });

  std::vector<Edge> edges;
  edges.reserve(order.size());
  for (const std::size_t at : order) {
    const std::vector<graph::NodeId>& found = closure.paths[at];
    std::vector<std::string> path;
    path.reserve(found.size());
    for (const graph::NodeId number : found) path.push_back(labels[number]);
    const Node& from = *nodes[found.front()];
    const Node& to = *nodes[found.back()];
    edges.push_back(Edge{from.style_path, from.name, to.style_path, to.name,
                         static_cast<uint64_t>(found.size() - 1), std::move(path)});
  }
  // The walk writes cycles in canonical form by number; they are written by
  // label, so each is rotated again by label (node order is not label order)
  // and listed once, in the order found.
  std::set<std::vector<std::string>> listed;
  for (const std::vector<graph::NodeId>& numbers : closure.cycles) {
    std::vector<std::string> cycle;
    cycle.reserve(numbers.size());
    for (const graph::NodeId number : numbers) cycle.push_back(labels[number]);
    cycle = graph::canonical_cycle(std::move(cycle));
    if (listed.insert(cycle).second) cycles.push_back({.kind = kind, .path = std::move(cycle)});
  }
  return edges;
}

CssModulesCrossFileClosureSummaryV0 close_records(const Records& records, const RecordIndex& index,
                                                  const CssModulesImportEnvironment& environment) {
  NodeGraph<ComposesNode> composes;
  add_composes_edges(composes, index, environment);
  NodeGraph<NamedNode> values;
  add_named_edges(values, index, environment, &CssModulesCrossFileStyleFactsV0::value_import_edges,
                  &CssModulesCrossFileStyleFactsV0::value_definition_edges,
                  &CssModulesCrossFileStyleFactsV0::value_export_names);
  NodeGraph<NamedNode> icss;
  add_named_edges(icss, index, environment, &CssModulesCrossFileStyleFactsV0::icss_import_edges,
                  &CssModulesCrossFileStyleFactsV0::icss_export_edges,
                  &CssModulesCrossFileStyleFactsV0::icss_export_names);

  CssModulesCrossFileClosureSummaryV0 summary;
  std::vector<CssModulesCycleV0> composes_cycles;
  std::vector<CssModulesCycleV0> value_cycles;
  std::vector<CssModulesCycleV0> icss_cycles;
  summary.composes_closure_edges =
      close_graph<CssModulesComposesClosureEdgeV0>(composes, COMPOSES_KIND, composes_cycles);
  summary.value_closure_edges =
      close_graph<CssModulesValueClosureEdgeV0>(values, VALUE_KIND, value_cycles);
  summary.icss_closure_edges =
      close_graph<CssModulesIcssClosureEdgeV0>(icss, ICSS_KIND, icss_cycles);
  summary.composes_cycle_count = composes_cycles.size();
  summary.value_cycle_count = value_cycles.size();
  summary.icss_cycle_count = icss_cycles.size();
  for (auto* kind_cycles : {&composes_cycles, &value_cycles, &icss_cycles}) {
    std::move(kind_cycles->begin(), kind_cycles->end(), std::back_inserter(summary.cycles));
  }
  std::stable_sort(summary.cycles.begin(), summary.cycles.end(),
                   [](const CssModulesCycleV0& a, const CssModulesCycleV0& b) {
                     return std::tie(a.kind, a.path) < std::tie(b.kind, b.path);
                   });
  summary.style_count = records.size();
  summary.composes_closure_edge_count = summary.composes_closure_edges.size();
  summary.value_closure_edge_count = summary.value_closure_edges.size();
  summary.icss_closure_edge_count = summary.icss_closure_edges.size();
  return summary;
}

}  // namespace

std::string canonical_class_key(std::string_view class_name) {
  return zavel_syntax::ident::ClassNameV0::from_raw(std::string(class_name)).canonical_key();
}

CssModulesImportEdgeResolutionV0 resolve_css_modules_import_edge(
    std::string_view importer, std::string_view import_kind, std::string_view source,
    const std::vector<std::string>& requested_names, const KnownStylePaths& known_paths,
    const CssModulesStyleRecordsByPath& records, const ImportReachabilityByPath& reachability,
    const CssModulesImportEnvironment& environment, CssModulesExportList exports) {
  CssModulesImportEdgeResolutionV0 resolution;
  resolution.from_style_path = importer;
  resolution.import_kind = import_kind;
  resolution.source = source;
  resolution.resolved_style_path = environment.resolve_source(importer, source, known_paths);
  resolution.status = "unresolvedSource";
  resolution.imported_names = sorted_distinct(requested_names);
  if (!resolution.resolved_style_path) return resolution;
  const std::string& resolved = *resolution.resolved_style_path;
  if (const auto place = reachability.find(resolved); place != reachability.end()) {
    resolution.import_graph_distance = place->second.import_graph_distance;
    resolution.import_graph_order = place->second.import_graph_order;
  }
  if (const auto target = records.find(resolved); target != records.end()) {
    resolution.exported_names = target->second->*exports;
  }
  if (zavel_syntax::keyword::CssKeywordText(import_kind).equals(COMPOSES_KIND)) {
    const NameSet exported_keys = canonical_class_keys(resolution.exported_names);
    for (const std::string& name : resolution.imported_names) {
      if (exported_keys.contains(canonical_class_key(name))) {
        resolution.matched_names.push_back(name);
      }
    }
  } else {
    const std::set<std::string_view> exported(resolution.exported_names.begin(),
                                              resolution.exported_names.end());
    for (const std::string& name : resolution.imported_names) {
      if (exported.contains(name)) resolution.matched_names.push_back(name);
    }
  }
  if (resolution.imported_names.empty()) {
    resolution.status = "resolvedSource";
  } else if (!resolution.matched_names.empty()) {
    resolution.status = "resolved";
  } else {
    resolution.status = "resolvedSourceNoNameMatch";
  }
  return resolution;
}

CssModulesCrossFileClosureSummaryV0
summarize_css_modules_cross_file_closure(const Records& records,
                                         const CssModulesImportEnvironment& environment) {
  return close_records(records, RecordIndex(records), environment);
}

CssModulesCrossFileClosureSummaryV0
summarize_css_modules_cross_file_closure(const Records& records,
                                         std::span<const StylePackageManifest> manifests) {
  return summarize_css_modules_cross_file_closure(records, WorkspaceEnvironment(manifests, {}));
}

CssModulesCrossFileResolutionSummaryV0
summarize_css_modules_cross_file_resolution(const Records& records,
                                            std::span<const StyleImportEdgeFact> import_edges,
                                            std::span<const StylePackageManifest> manifests) {
  return summarize_css_modules_cross_file_resolution(records,
                                                     WorkspaceEnvironment(manifests, import_edges));
}

CssModulesCrossFileResolutionSummaryV0
summarize_css_modules_cross_file_resolution(const Records& records,
                                            const CssModulesImportEnvironment& environment) {
  const RecordIndex index(records);
  CssModulesCrossFileResolutionSummaryV0 summary;
  // "from global" names no file: resolving it would report a missing file
  // that was never meant.
  const auto names_a_file = [](const CssModulesComposesEdgeFactV0& edge) {
    return edge.source && edge.kind != GLOBAL_COMPOSES;
  };
  for (const CssModulesCrossFileStyleFactsV0& record : records) {
    // Reachability walks the import graph from the record, so a record that
    // imports nothing does not pay for it.
    if (record.value_import_edges.empty() && record.icss_import_edges.empty() &&
        std::none_of(record.composes_edges.begin(), record.composes_edges.end(), names_a_file)) {
      continue;
    }
    const ImportReachabilityByPath reachability =
        environment.import_reachability(record.style_path);
    const auto resolve = [&](std::string_view kind, std::string_view source,
                             const std::vector<std::string>& requested,
                             CssModulesExportList exports) {
      summary.edges.push_back(resolve_css_modules_import_edge(
          record.style_path, kind, source, requested, index.known_paths, index.by_path,
          reachability, environment, exports));
    };
    for (const CssModulesComposesEdgeFactV0& edge : record.composes_edges) {
      if (!names_a_file(edge)) continue;
      resolve(COMPOSES_KIND, *edge.source, edge.target_selector_names,
              &CssModulesCrossFileStyleFactsV0::class_export_names);
    }
    for (const CssModulesValueImportEdgeFactV0& edge : record.value_import_edges) {
      resolve(VALUE_KIND, edge.source, {edge.imported_name},
              &CssModulesCrossFileStyleFactsV0::value_export_names);
    }
    for (const CssModulesIcssImportEdgeFactV0& edge : record.icss_import_edges) {
      resolve(ICSS_KIND, edge.source, {edge.imported_name},
              &CssModulesCrossFileStyleFactsV0::icss_export_names);
    }
  }
  std::stable_sort(
      summary.edges.begin(), summary.edges.end(),
      [](const CssModulesImportEdgeResolutionV0& a, const CssModulesImportEdgeResolutionV0& b) {
        return std::tie(a.from_style_path, a.import_kind, a.source) <
               std::tie(b.from_style_path, b.import_kind, b.source);
      });
  summary.closure = close_records(records, index, environment);
  summary.style_count = records.size();
  summary.import_edge_count = summary.edges.size();
  for (const CssModulesImportEdgeResolutionV0& edge : summary.edges) {
    if (edge.resolved_style_path) ++summary.resolved_import_edge_count;
    summary.matched_name_count += edge.matched_names.size();
  }
  summary.unresolved_import_edge_count =
      summary.import_edge_count - summary.resolved_import_edge_count;
  return summary;
}

}  // namespace zavel_semantic::css_modules_cross_file
