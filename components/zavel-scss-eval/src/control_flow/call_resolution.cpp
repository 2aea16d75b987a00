/*
 * Links SCSS mixin and function calls to the declarations they reach, and reads the values that
 * functions return. Calls are matched to declarations by canonical name and source position, which
 * gives call edges; these are folded into a graph from declaration to callees, and the graph into
 * stack depths limited by RECURSION_CAP. Beside that, return texts are reduced to abstract values,
 * with metadata existence questions answered as of the return's own offset. The steps run in
 * order: nodes, then build_call_return_edges, then declaration_call_graph, then call_stack_depths.
 * Much of the lookup state is string views into the nodes or the graph, so those must stay alive
 * and unchanged while it is in use.
 */
#include "zavel-scss-eval/src/control_flow/call_resolution.hpp"

#include "graph/src/graph.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-scss-eval/src/control_flow/cst_tokens.hpp"
#include "zavel-scss-eval/src/control_flow/scss_metadata.hpp"
#include "zavel-scss-eval/src/static_stylesheet/arguments.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"

#include <algorithm>
#include <unordered_map>

namespace zavel_scss_eval::control_flow::call_resolution {

namespace {

using call_return_nodes::CallReturnEdgeKind;
using call_return_nodes::CallReturnNodeKind;
using call_return_nodes::ZavelScssEvalCallReturnEdgeV0;
using call_return_nodes::ZavelScssEvalCallReturnNodeV0;
using zavel_abstract_value::AbstractCssValueV0;
using Nodes = std::span<const ZavelScssEvalCallReturnNodeV0>;
using scss_metadata::MetadataExistence;

// Where the first declaration of each canonical name starts, per kind.
class DeclarationIndex {
public:
  // Copies canonical names and offsets out of the nodes and keeps no pointer to them, so the nodes
  // may be modified once the index is built.
  explicit DeclarationIndex(Nodes nodes) {
    for (const ZavelScssEvalCallReturnNodeV0& node : nodes) {
      // This filter leaves only the two declaration kinds, which is why the next line can treat
      // whatever is not a mixin as a function.
      if (!node.name || !call_return_nodes::is_declaration_kind(node.kind)) continue;
      Starts& starts = node.kind == CallReturnNodeKind::MixinDeclaration ? mixins_ : functions_;
      const auto [entry, inserted] =
          starts.try_emplace(static_stylesheet::variables::canonical_scss_callable_name(*node.name),
                             node.source_span_start);
      // The smallest start wins whatever the order of the nodes: declarations of one name at 40
      // and then 10 leave 10, so the name is visible from offset 10 on.
      if (!inserted) entry->second = std::min(entry->second, node.source_span_start);
    }
  }

  /// Whether a declaration of `kind` (a declaration kind) named
  /// `canonical_name` starts at or before `offset`.
  bool is_visible(CallReturnNodeKind kind, std::string_view canonical_name, uint64_t offset) const {
    // Mixins and functions are looked up apart, so a mixin never answers for a function of the
    // same name.
    const Starts& starts = kind == CallReturnNodeKind::MixinDeclaration ? mixins_ : functions_;
    const auto found = starts.find(canonical_name);
    return found != starts.end() && found->second <= offset;
  }

private:
  using Starts = std::map<std::string, uint64_t, std::less<>>;
  // The transparent comparator lets is_visible search by string view without building a string.
  Starts functions_;
  Starts mixins_;
};

// A missing answer stays Unknown and is not read as NotFound; only an explicit false denies
// existence.
MetadataExistence existence_of(lexical::ExistenceAnswer answer) {
  if (!answer) return MetadataExistence::Unknown;
  return *answer ? MetadataExistence::Found : MetadataExistence::NotFound;
}

// The existence answers at one return. A callable declared later in the
// source may still exist where the function runs, so only a declaration at
// or before the return is an answer.
class ReturnMetadataContext final : public scss_metadata::ScssMetadataContext {
public:
  // Holds references to the index and to the optional name set, and a span over the globals, so
  // all three must outlive the context. Callers keep them in named variables or parameters.
  ReturnMetadataContext(const DeclarationIndex& declarations, uint64_t offset,
                        const std::optional<std::set<std::string, std::less<>>>& visible_names,
                        std::span<const lexical::ScssGlobalVariableDeclaration> globals)
      : declarations_(declarations), offset_(offset), visible_names_(visible_names),
        globals_(globals) {}

  MetadataExistence function_exists(std::string_view name) const override {
    return found_or_unknown(CallReturnNodeKind::FunctionDeclaration, name);
  }
  MetadataExistence mixin_exists(std::string_view name) const override {
    return found_or_unknown(CallReturnNodeKind::MixinDeclaration, name);
  }
  // Without a set of visible names nothing can be said. With one, the set is taken as complete, so
  // a name missing from it is NotFound, unlike a missing callable, which stays Unknown.
  MetadataExistence variable_exists(std::string_view name) const override {
    if (!visible_names_) return MetadataExistence::Unknown;
    return visible_names_->contains(
               static_stylesheet::variables::canonical_scss_variable_name(name))
               ? MetadataExistence::Found
               : MetadataExistence::NotFound;
  }
  MetadataExistence global_variable_exists(std::string_view name) const override {
    // The lookup takes a 32-bit offset, so a larger one is clamped to the maximum; a plain cast
    // would wrap round to a small offset and hide globals declared earlier.
    return existence_of(lexical::scss_global_variable_metadata_exists(
        name, static_cast<uint32_t>(std::min<uint64_t>(offset_, UINT32_MAX)), globals_));
  }

private:
  // Never gives NotFound. With a function declared at 80, a return at 50 gets Unknown and a return
  // at 80 or later gets Found.
  MetadataExistence found_or_unknown(CallReturnNodeKind kind, std::string_view name) const {
    return declarations_.is_visible(
               kind, static_stylesheet::variables::canonical_scss_callable_name(name), offset_)
               ? MetadataExistence::Found
               : MetadataExistence::Unknown;
  }

  const DeclarationIndex& declarations_;
  uint64_t offset_;
  const std::optional<std::set<std::string, std::less<>>>& visible_names_;
  std::span<const lexical::ScssGlobalVariableDeclaration> globals_;
};

// Scans the nodes directly, which suits a single question; DeclarationIndex serves repeated ones.
// `canonical_name` must already be canonical, since only the names of the nodes are converted
// here.
bool visible_declaration_exists(CallReturnNodeKind kind, std::string_view canonical_name,
                                uint64_t offset, Nodes nodes) {
  return std::ranges::any_of(nodes, [&](const ZavelScssEvalCallReturnNodeV0& node) {
    return node.kind == kind && node.name && node.source_span_start <= offset &&
           static_stylesheet::variables::canonical_scss_callable_name(*node.name) == canonical_name;
  });
}

// Tries three readings in a fixed order: the text with its metadata calls reduced, then Top if an
// existence call may still need an answer, then the text as it stands. The Top check must come
// before the plain reading, or an unanswered existence call would be valued as ordinary text.
AbstractCssValueV0 contextual_value(std::string_view text, const ReturnMetadataContext& context) {
  if (const std::optional<std::string> rewritten =
          scss_metadata::reduce_static_scss_metadata_with_context(text, context)) {
    return static_stylesheet::arguments::static_scss_return_abstract_value(*rewritten);
  }
  if (lexical::static_scss_metadata_exists_call_may_need_resolution(text)) {
    return AbstractCssValueV0{AbstractCssValueV0::Top{}};
  }
  return static_stylesheet::arguments::static_scss_return_abstract_value(text);
}

}  // namespace

bool scss_visible_mixin_declaration_exists(std::string_view canonical_name, uint64_t offset,
                                           Nodes nodes) {
  return visible_declaration_exists(CallReturnNodeKind::MixinDeclaration, canonical_name, offset,
                                    nodes);
}

bool scss_visible_function_declaration_exists(std::string_view canonical_name, uint64_t offset,
                                              Nodes nodes) {
  return visible_declaration_exists(CallReturnNodeKind::FunctionDeclaration, canonical_name, offset,
                                    nodes);
}

std::optional<std::string> reduce_static_scss_return_metadata_with_context(
    std::string_view text, uint64_t offset, Nodes nodes,
    const std::optional<std::set<std::string, std::less<>>>& visible_names,
    std::span<const lexical::ScssGlobalVariableDeclaration> globals) {
  const DeclarationIndex declarations(nodes);
  // The temporary context lives until the end of this full expression, long enough for the call
  // that borrows it.
  return scss_metadata::reduce_static_scss_metadata_with_context(
      text, ReturnMetadataContext(declarations, offset, visible_names, globals));
}

// Builds a declaration index on every call. For all the returns of a node list,
// stamp_contextual_return_values builds it just once.
AbstractCssValueV0 static_scss_return_abstract_value_with_context(
    std::string_view text, uint64_t offset, Nodes nodes,
    const std::optional<std::set<std::string, std::less<>>>& visible_names,
    std::span<const lexical::ScssGlobalVariableDeclaration> globals) {
  const DeclarationIndex declarations(nodes);
  return contextual_value(text,
                          ReturnMetadataContext(declarations, offset, visible_names, globals));
}

void stamp_contextual_return_values(
    std::vector<ZavelScssEvalCallReturnNodeV0>& nodes,
    std::span<const lexical::ScssGlobalVariableDeclaration> globals) {
  const DeclarationIndex declarations(nodes);
  // A named variable outside the loop because the context keeps a reference to it. Being empty, it
  // makes every variable_exists question Unknown here.
  const std::optional<std::set<std::string, std::less<>>> no_visible_names;
  for (ZavelScssEvalCallReturnNodeV0& node : nodes) {
    // Only returns that have a text are stamped; other nodes keep the return_value they came with.
    if (node.kind != CallReturnNodeKind::FunctionReturn || !node.return_text) continue;
    node.return_value = contextual_value(
        *node.return_text,
        ReturnMetadataContext(declarations, node.source_span_start, no_visible_names, globals));
  }
}

// Finds the declaration a call reaches, or null. Outside a declaration it is the last match that
// starts before the call: with declarations at 10 and 50, a call at 30 gets the one at 10 and a
// call at 60 the one at 50. Inside a declaration a lone match counts even if it comes later, while
// two or more give null, since which one applies depends on when the body runs. The last match in
// list order wins, so the nodes need to be in source order. The result points into `nodes`.
const ZavelScssEvalCallReturnNodeV0*
find_scss_declaration_in_force(Nodes nodes, const ZavelScssEvalCallReturnNodeV0& call) {
  // A namespaced call gets no declaration from this list, even when a local one has the same name.
  if (!call.name || call.namespace_name || !call_return_nodes::is_call_kind(call.kind)) {
    return nullptr;
  }
  const CallReturnNodeKind wanted = call.kind == CallReturnNodeKind::MixinInclude
                                        ? CallReturnNodeKind::MixinDeclaration
                                        : CallReturnNodeKind::FunctionDeclaration;
  const std::string name = static_stylesheet::variables::canonical_scss_callable_name(*call.name);
  const ZavelScssEvalCallReturnNodeV0* in_force = nullptr;
  std::size_t declared = 0;
  for (const ZavelScssEvalCallReturnNodeV0& node : nodes) {
    if (node.kind != wanted || !node.name ||
        static_stylesheet::variables::canonical_scss_callable_name(*node.name) != name) {
      continue;
    }
    ++declared;
    // A body runs where it is called, so any single declaration is the one.
    if (call.containing_declaration_node_key || node.source_span_start < call.source_span_start) {
      in_force = &node;
    }
  }
  if (call.containing_declaration_node_key && declared > 1) return nullptr;
  return in_force;
}

// Puts the call edges first, in node order, and then the edges from each function declaration to
// its returns. Each call scans all the nodes, so the cost grows with calls times nodes.
std::vector<ZavelScssEvalCallReturnEdgeV0> build_call_return_edges(Nodes nodes) {
  std::unordered_map<std::string_view, const ZavelScssEvalCallReturnNodeV0*> functions_by_key;
  for (const ZavelScssEvalCallReturnNodeV0& node : nodes) {
    if (node.kind == CallReturnNodeKind::FunctionDeclaration) {
      // The keys are views into the nodes; for a repeated key the first declaration is kept.
      functions_by_key.try_emplace(node.node_key, &node);
    }
  }
  std::vector<ZavelScssEvalCallReturnEdgeV0> edges;
  for (const ZavelScssEvalCallReturnNodeV0& node : nodes) {
    // Asked of every node, since nodes that are not calls get null and are skipped.
    const ZavelScssEvalCallReturnNodeV0* declaration = find_scss_declaration_in_force(nodes, node);
    if (declaration == nullptr) continue;
    const bool is_include = node.kind == CallReturnNodeKind::MixinInclude;
    // True only when a declaration calls itself directly; a call outside any declaration has no
    // containing key and compares unequal. Cycles through several declarations are found in
    // call_stack_depths.
    const bool recursive = node.containing_declaration_node_key == declaration->node_key;
    edges.push_back(
        {.source_node_key = node.node_key,
         .target_node_key = declaration->node_key,
         .kind = is_include ? CallReturnEdgeKind::MixinCall : CallReturnEdgeKind::FunctionCall,
         .recursive = recursive,
         .capped_by_recursion_cap = recursive});
  }
  for (const ZavelScssEvalCallReturnNodeV0& node : nodes) {
    if (node.kind != CallReturnNodeKind::FunctionReturn || !node.containing_declaration_node_key) {
      continue;
    }
    const auto found = functions_by_key.find(*node.containing_declaration_node_key);
    // A return whose containing key belongs to no function declaration makes no edge.
    if (found == functions_by_key.end()) continue;
    edges.push_back({.source_node_key = found->second->node_key,
                     .target_node_key = node.node_key,
                     .kind = CallReturnEdgeKind::FunctionReturn,
                     .recursive = false,
                     .capped_by_recursion_cap = false});
  }
  return edges;
}

// Lifts call edges from call sites to the declarations that contain them: a call to `b` within `a`
// adds `b` to the list of `a`. Calls outside any declaration are dropped, and a declaration that
// calls nothing gets no entry. Repeated calls stay repeated.
DeclarationCallGraph declaration_call_graph(Nodes nodes,
                                            std::span<const ZavelScssEvalCallReturnEdgeV0> edges) {
  std::unordered_map<std::string_view, std::string_view> containing_by_key;
  for (const ZavelScssEvalCallReturnNodeV0& node : nodes) {
    if (node.containing_declaration_node_key) {
      containing_by_key.emplace(node.node_key, *node.containing_declaration_node_key);
    }
  }
  DeclarationCallGraph graph;
  for (const ZavelScssEvalCallReturnEdgeV0& edge : edges) {
    if (edge.kind == CallReturnEdgeKind::FunctionReturn) continue;
    const auto containing = containing_by_key.find(edge.source_node_key);
    if (containing == containing_by_key.end()) continue;
    auto list = graph.find(containing->second);
    if (list == graph.end()) {
      list = graph.emplace(std::string(containing->second), std::vector<std::string>{}).first;
    }
    list->second.push_back(edge.target_node_key);
  }
  return graph;
}

// Gives a depth to every key, whether it has a callee list or is only called. If `a` calls `b` and
// `b` calls `c`, then `c` is 1, `b` is 2 and `a` is 3, each limited by RECURSION_CAP.
std::map<std::string, uint64_t, std::less<>> call_stack_depths(const DeclarationCallGraph& graph) {
  // Dense ids for every key, listed or only called.
  std::map<std::string_view, graph::NodeId> ids;
  for (const auto& [key, callees] : graph) {
    // The zero is a placeholder: ids are given out once all keys are known, so that an id is also
    // the key's position in `keys`.
    ids.try_emplace(key, 0);
    for (const std::string& callee : callees) ids.try_emplace(callee, 0);
  }
  std::vector<std::string_view> keys;
  keys.reserve(ids.size());
  for (auto& [key, id] : ids) {
    id = static_cast<graph::NodeId>(keys.size());
    keys.push_back(key);
  }
  std::vector<std::vector<graph::NodeId>> successors(keys.size());
  for (const auto& [key, callees] : graph) {
    std::vector<graph::NodeId>& list = successors[ids.at(key)];
    for (const std::string& callee : callees) list.push_back(ids.at(callee));
  }
  // Components close callees first, so each depth is final before a caller
  // reads it: a cycle, or a callee at the cap, gives the cap; any other node
  // is one deeper than its deepest callee.
  const graph::AdjacencyLists adjacency{.lists = successors};
  const graph::Components components = graph::strongly_connected_components(adjacency);
  std::vector<uint64_t> depths(keys.size(), 0);
  for (uint32_t component = 0; component < components.size(); ++component) {
    const std::span<const graph::NodeId> members = components.members_of(component);
    // Also catches a single node that calls itself, which component size alone would not show.
    if (graph::has_cycle(adjacency, members)) {
      for (const graph::NodeId member : members) depths[member] = RECURSION_CAP;
      continue;
    }
    // A component without a cycle has exactly one member, so the first is the whole component.
    const graph::NodeId node = members.front();
    // Stays 0 for a node that calls nothing, which gives that node depth 1.
    uint64_t deepest_callee = 0;
    for (const graph::NodeId callee : successors[node]) {
      deepest_callee = std::max(deepest_callee, depths[callee]);
    }
    depths[node] = std::min(deepest_callee + 1, RECURSION_CAP);
  }
  std::map<std::string, uint64_t, std::less<>> by_key;
  for (std::size_t id = 0; id < keys.size(); ++id) by_key.emplace(keys[id], depths[id]);
  return by_key;
}

// A key the graph does not know neither calls nor is called by a listed declaration, so it counts
// as one level, as a leaf does. Every call recomputes all depths; for many keys use
// call_stack_depths once.
uint64_t call_stack_depth_from(std::string_view key, const DeclarationCallGraph& graph) {
  const auto depths = call_stack_depths(graph);
  const auto found = depths.find(key);
  return found == depths.end() ? 1 : found->second;
}

uint64_t max_call_stack_depth_observed(Nodes nodes,
                                       std::span<const ZavelScssEvalCallReturnEdgeV0> edges) {
  const DeclarationCallGraph graph = declaration_call_graph(nodes, edges);
  const auto depths = call_stack_depths(graph);
  uint64_t deepest = 0;
  // Only declarations that make calls are looked at, so the result is 0 when there are none. The
  // lookup cannot fail, because call_stack_depths returns every key of the graph.
  for (const auto& [key, callees] : graph) deepest = std::max(deepest, depths.find(key)->second);
  return deepest;
}

// Parses the value as SCSS and looks for an identifier with the wanted canonical name followed by
// a left parenthesis. Working on tokens keeps a longer name that merely contains the wanted one
// from matching.
bool static_scss_value_contains_function_call(std::string_view value,
                                              std::string_view function_name) {
  using zavel_syntax::SyntaxKind;
  const std::string name =
      static_stylesheet::variables::canonical_scss_callable_name(function_name);
  const zavel_parser::parse::ParseResult parse =
      zavel_parser::parse::parse_only(value, zavel_syntax::StyleDialect::Scss);
  const std::optional<std::vector<cst_tokens::CstTokenRange>> tokens =
      cst_tokens::cst_token_ranges(parse.syntax()->root());
  if (!tokens) return false;
  for (std::size_t at = 0; at < tokens->size(); ++at) {
    const cst_tokens::CstTokenRange& token = (*tokens)[at];
    if (token.kind != SyntaxKind::Ident ||
        static_stylesheet::variables::canonical_scss_callable_name(token.text) != name) {
      continue;
    }
    std::size_t next = at + 1;
    // Trivia between the name and the parenthesis is skipped, so a name followed by a space and
    // then the parenthesis still counts as a call. A name at the very end runs off the list and
    // does not match.
    while (next < tokens->size() && zavel_parser::syntax_helpers::is_trivia((*tokens)[next].kind))
      ++next;
    if (next < tokens->size() && (*tokens)[next].kind == SyntaxKind::LeftParen) return true;
  }
  return false;
}

}  // namespace zavel_scss_eval::control_flow::call_resolution
