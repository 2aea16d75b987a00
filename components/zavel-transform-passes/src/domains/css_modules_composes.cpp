/*
 * Turns the composes declarations of a stylesheet IR into lists of exported class names, and finds
 * the declarations those lists replace. Flat rule views come first; each view yields its
 * declaration views, and the composes ones become edges from a class to the names it pulls in. A
 * graph walk over the edges then gives one resolution per class, into which resolutions from
 * elsewhere can be merged. Only after that can the last function pick the nodes to drop, since it
 * needs the finished resolutions. No state is kept between calls: both edge collection and the
 * final selection read the rules from the IR anew, so they apply the same filters to a rule.
 */
#include "zavel-transform-passes/src/domains/css_modules_composes.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/selectors.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>

namespace zavel_transform_passes::domains::css_modules_composes {
namespace {

using helpers::collections::push_unique_string;
using helpers::collections::TransparentTextHash;
using zavel_syntax::utf8::trim_white_space;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::is_text_range;

constexpr std::string_view COMPOSES = "composes";

// Whether a comment stands between the end of whatever comes before the
// rule and its selector: such a rule is someone's note, and tree shaking or
// resolving it would take the note's subject away from it.
bool follows_comment(std::string_view source, uint64_t start) {
  const std::string_view before = source.substr(0, start);
  const std::size_t boundary = before.find_last_of("};{");
  const std::string_view lead =
      boundary == std::string_view::npos ? before : before.substr(boundary + 1);
  return lead.find("/*") != std::string_view::npos;
}

std::optional<CssModuleRuleDeclarationIrViewV0> declaration_view(std::string_view source,
                                                                 const IrNodeV0& node) {
  // Must precede the subtraction and substr below, which rely on ordered offsets inside the
  // source.
  if (!is_text_range(source, node.start, node.end)) return std::nullopt;
  std::string_view text = trim_white_space(source.substr(node.start, node.end - node.start));
  while (!text.empty() && text.back() == ';') text.remove_suffix(1);
  // The second trim removes space that stood before the semicolon: " Composes : a ; " becomes
  // "Composes : a ;", then "Composes : a ", then "Composes : a".
  text = trim_white_space(text);
  if (text.empty() || text.find("/*") != std::string_view::npos) return std::nullopt;
  // Splitting at the first colon leaves later ones in the value, so "a:b:c" reads as property "a"
  // and value "b:c".
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view property = trim_white_space(text.substr(0, colon));
  if (property.empty()) return std::nullopt;
  std::string lowered(property);
  // Folding the property lets callers compare it with COMPOSES directly. The value keeps its case
  // because class names are case-sensitive.
  for (char& byte : lowered) byte = zavel_syntax::keyword::fold_ascii(byte);
  return CssModuleRuleDeclarationIrViewV0{.property = std::move(lowered),
                                          .value =
                                              std::string(trim_white_space(text.substr(colon + 1))),
                                          .start = node.start,
                                          .end = node.end,
                                          .node = node.id};
}

// Whether `resolution` may stand for its class: a class name and exported
// names that all say something.
bool is_usable(const TransformCssModuleComposesResolutionV0& resolution) {
  const auto is_blank = [](std::string_view name) {
    const std::string_view trimmed = trim_white_space(name);
    return trimmed.empty() || trimmed == ".";
  };
  // none_of holds for an empty range, so the emptiness test is what turns down a resolution
  // without names.
  return !resolution.exported_class_names.empty() &&
         std::ranges::none_of(resolution.exported_class_names, is_blank);
}

// The class names of a flat rule the composes declarations belong to: a
// list of plain class selectors outside a ":global" wrapper; none otherwise.
std::optional<std::vector<std::string>>
composing_class_names(const CssModuleFlatRuleIrViewV0& view,
                      std::span<const CssModulesScopeWrapperRule> blocks) {
  // Edge collection and declaration removal both go through this function, so a rule that can give
  // no edges here can lose no declarations either.
  if (css_modules_classes::css_module_span_is_global(blocks, view.rule.start, view.rule.end)) {
    return std::nullopt;
  }
  return helpers::selectors::simple_class_selector_names(view.rule.selector);
}

}  // namespace

std::vector<CssModuleFlatRuleIrViewV0>
collect_css_module_flat_rule_views_from_ir(const TransformIrV0& ir) {
  std::vector<CssModuleFlatRuleIrViewV0> views;
  for (const IrNodeV0& node : ir.nodes) {
    // Deleted nodes stay in the node array, so every reader has to filter them itself.
    if (node.deleted || node.kind != IrNodeKindV0::Rule) continue;
    if (css_module_rule_holds_live_rule(ir, node) || follows_comment(ir.source, node.start)) {
      continue;
    }
    std::optional<SimpleRuleSlice> rule = css_modules_classes::style_rule_slice_from_ir(ir, node);
    // An empty body is read too: such a rule still carries classes a
    // tree shaking may drop.
    if (!rule || rule->block.find("/*") != std::string_view::npos) continue;
    views.push_back({.rule = std::move(*rule), .node = node.id});
  }
  // Ties on start are broken by end: a rule at (10, 40) comes before one at (10, 50).
  const auto by_span = [](const auto& a, const auto& b) {
    return std::pair(a.rule.start, a.rule.end) < std::pair(b.rule.start, b.rule.end);
  };
  // Lowering lists the nodes by start, so the views mostly come sorted, and
  // a stable sort would still move every one of them through a buffer.
  if (!std::is_sorted(views.begin(), views.end(), by_span)) {
    std::stable_sort(views.begin(), views.end(), by_span);
  }
  return views;
}

bool css_module_rule_holds_live_rule(const TransformIrV0& ir, const IrNodeV0& node) {
  for (const IrNodeIdV0 child : zavel_transform_cst::transform_ir::node_children(ir, node)) {
    // A deleted nested rule does not count, so a rule whose nested rules were all deleted earlier
    // is read as flat.
    if (child >= ir.nodes.size() || ir.nodes[child].deleted) continue;
    const IrNodeKindV0 kind = ir.nodes[child].kind;
    if (kind == IrNodeKindV0::Rule || kind == IrNodeKindV0::AtRule) return true;
  }
  return false;
}

std::vector<CssModuleRuleDeclarationIrViewV0>
collect_css_module_rule_declaration_views_from_ir(const TransformIrV0& ir,
                                                  const CssModuleFlatRuleIrViewV0& view) {
  std::vector<CssModuleRuleDeclarationIrViewV0> declarations;
  // The node id indexes this IR, so the view has to come from the same one; an id out of range
  // gives an empty list.
  if (view.node >= ir.nodes.size()) return declarations;
  // A flat rule holds its declarations as children; nothing nested hides one.
  for (const IrNodeIdV0 child :
       zavel_transform_cst::transform_ir::node_children(ir, ir.nodes[view.node])) {
    if (child >= ir.nodes.size()) continue;
    const IrNodeV0& node = ir.nodes[child];
    if (node.deleted || node.kind != IrNodeKindV0::Declaration) continue;
    if (node.start < view.rule.block_start || node.end > view.rule.block_end) continue;
    if (auto declaration = declaration_view(ir.source, node)) {
      declarations.push_back(std::move(*declaration));
    }
  }
  // Sorting by source position makes edges follow the written order, which matters because a later
  // edge of a class replaces an earlier one.
  std::stable_sort(declarations.begin(), declarations.end(),
                   [](const auto& a, const auto& b) { return a.start < b.start; });
  return declarations;
}

std::vector<std::string> local_composes_names(std::string_view value, bool with_global) {
  std::vector<std::string> names;
  // An unreadable value gives no names whether or not global ones are asked for; the edge
  // collector relies on this to skip such a declaration.
  const auto words = css_modules_classes::local_composes_value_words(value);
  if (!words) return names;
  for (const css_modules_classes::ComposesValueWord& word : *words) {
    if (!word.global_name) {
      push_unique_string(names, std::string(word.text));
    } else if (with_global) {
      push_unique_string(names, std::string(*word.global_name));
    }
  }
  return names;
}

std::vector<LocalCssModuleComposesEdge> collect_local_css_module_composes_edges_from_ir(
    const TransformIrV0& ir, std::span<const CssModulesScopeWrapperRule> blocks) {
  std::vector<LocalCssModuleComposesEdge> edges;
  for (const CssModuleFlatRuleIrViewV0& view : collect_css_module_flat_rule_views_from_ir(ir)) {
    const std::optional<std::vector<std::string>> classes = composing_class_names(view, blocks);
    if (!classes) continue;
    for (const auto& declaration : collect_css_module_rule_declaration_views_from_ir(ir, view)) {
      if (declaration.property != COMPOSES) continue;
      // Two lists are needed because a global name is exported but never followed. For ".a, .b {
      // composes: c global(d); }" local is [c] and all is [c, d], giving one edge for a that
      // exports [a, c, d] and one for b that exports [b, c, d].
      const std::vector<std::string> local = local_composes_names(declaration.value, false);
      const std::vector<std::string> all = local_composes_names(declaration.value, true);
      if (local.empty() && all.empty()) continue;
      for (const std::string& class_name : *classes) {
        LocalCssModuleComposesEdge edge{.class_name = class_name, .local_names = local};
        // The class goes in first, so the unique pushes below drop a repeat of it when it composes
        // itself.
        edge.exported_names.push_back(class_name);
        for (const std::string& name : all) push_unique_string(edge.exported_names, name);
        edges.push_back(std::move(edge));
      }
    }
  }
  return edges;
}

std::vector<TransformCssModuleComposesResolutionV0>
local_css_module_composes_resolutions_from_edges(
    std::span<const LocalCssModuleComposesEdge> edges) {
  // Every name gets a number once, so the walk below reads edges and marks
  // by index: no text is hashed or compared while it runs.
  std::unordered_map<std::string_view, uint32_t> ids;
  std::vector<std::string_view> names;
  const auto id_of = [&](std::string_view name) {
    // The size is taken before the name is appended, so an id is always that name's index in the
    // names list.
    const auto [at, added] = ids.try_emplace(name, static_cast<uint32_t>(names.size()));
    if (added) names.push_back(name);
    return at->second;
  };
  struct IndexedEdge {
    std::vector<uint32_t> local{};
    std::vector<uint32_t> exported{};
  };
  std::vector<IndexedEdge> indexed;
  indexed.reserve(edges.size());
  std::vector<std::optional<std::size_t>> edge_of;  // by id: its last edge
  for (std::size_t at = 0; at < edges.size(); ++at) {
    const LocalCssModuleComposesEdge& edge = edges[at];
    const uint32_t owner = id_of(edge.class_name);
    IndexedEdge entry;
    for (const std::string& name : edge.local_names) entry.local.push_back(id_of(name));
    for (const std::string& name : edge.exported_names) entry.exported.push_back(id_of(name));
    indexed.push_back(std::move(entry));
    // The ids handed out for this edge may exceed the table, so it grows before the owner's slot
    // is written. New slots are empty, which marks a name without an edge.
    edge_of.resize(names.size());
    // Overwriting is deliberate in effect: with two edges for one class, only the later one is
    // reachable by the walk.
    edge_of[owner] = at;
  }
  edge_of.resize(names.size());

  std::vector<uint32_t> owners;
  for (uint32_t id = 0; id < names.size(); ++id) {
    if (edge_of[id]) owners.push_back(id);
  }
  // Ids follow first appearance, so the order by name has to be restored here.
  std::sort(owners.begin(), owners.end(),
            [&](uint32_t a, uint32_t b) { return names[a] < names[b]; });

  // Marks hold the number of the walk that set them, so no walk clears them.
  std::vector<uint32_t> visited(names.size(), 0);
  std::vector<uint32_t> exported(names.size(), 0);
  // Incremented before each walk, so the first walk is 1 and the initial 0 in the marks matches
  // none.
  uint32_t walk = 0;
  std::vector<uint32_t> queue;
  std::vector<uint32_t> exports;
  std::vector<TransformCssModuleComposesResolutionV0> resolutions;
  for (const uint32_t owner : owners) {
    ++walk;
    queue.assign(1, owner);
    exports.clear();
    const auto add = [&](uint32_t id) {
      if (exported[id] == walk) return;
      exported[id] = walk;
      exports.push_back(id);
    };
    // The queue grows inside the loop, so it is read by index; appending could invalidate
    // iterators.
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const uint32_t name = queue[head];
      // This check ends cycles. With a exporting [a, b, x] and following b, and b exporting [b, a,
      // y] and following a, the walk from a gathers a, b, x, then y from b, and skips the second
      // a.
      if (visited[name] == walk) continue;
      visited[name] = walk;
      add(name);
      // A local name without an edge still counts as an export, but leads no further.
      if (!edge_of[name]) continue;
      const IndexedEdge& edge = indexed[*edge_of[name]];
      for (const uint32_t id : edge.exported) add(id);
      queue.insert(queue.end(), edge.local.begin(), edge.local.end());
    }
    // The owner is always gathered, so a single entry means the class exports nothing but itself.
    if (exports.size() < 2) continue;
    TransformCssModuleComposesResolutionV0 resolution{.local_class_name =
                                                          std::string(names[owner])};
    resolution.exported_class_names.reserve(exports.size());
    for (const uint32_t id : exports) resolution.exported_class_names.emplace_back(names[id]);
    resolutions.push_back(std::move(resolution));
  }
  return resolutions;
}

std::vector<TransformCssModuleComposesResolutionV0> merge_css_module_composes_resolutions(
    std::vector<TransformCssModuleComposesResolutionV0> computed,
    std::span<const TransformCssModuleComposesResolutionV0> given) {
  std::unordered_map<std::string, std::size_t, TransparentTextHash, std::equal_to<>> at;
  for (std::size_t index = 0; index < computed.size(); ++index) {
    // If a class occurs twice in the computed list, the first occurrence receives the merged
    // names.
    at.try_emplace(computed[index].local_class_name, index);
  }
  for (const TransformCssModuleComposesResolutionV0& resolution : given) {
    const auto found = at.find(resolution.local_class_name);
    if (found == at.end()) {
      // Recorded before the push, so the size is the index the new entry will have. A later given
      // resolution of the same class then merges into it.
      at.try_emplace(resolution.local_class_name, computed.size());
      computed.push_back(resolution);
      continue;
    }
    std::vector<std::string>& names = computed[found->second].exported_class_names;
    for (const std::string& name : resolution.exported_class_names) push_unique_string(names, name);
  }
  // Sorting has to wait until the merge is over, since it moves entries away from the indexes held
  // in the map.
  std::stable_sort(computed.begin(), computed.end(), [](const auto& a, const auto& b) {
    return a.local_class_name < b.local_class_name;
  });
  return computed;
}

std::vector<IrNodeIdV0> collect_resolved_css_module_composes_declarations_from_ir(
    const TransformIrV0& ir, std::span<const CssModulesScopeWrapperRule> blocks,
    std::span<const TransformCssModuleComposesResolutionV0> resolutions) {
  helpers::identifiers::CssClassNameSet resolved;
  for (const TransformCssModuleComposesResolutionV0& resolution : resolutions) {
    const std::string_view name =
        helpers::identifiers::class_name_without_leading_dot(resolution.local_class_name);
    // One unusable resolution does not cancel a usable one of the same class; a single usable one
    // is enough.
    if (!name.empty() && is_usable(resolution)) resolved.insert(name);
  }
  std::vector<IrNodeIdV0> declarations;
  if (resolved.empty()) return declarations;
  for (const CssModuleFlatRuleIrViewV0& view : collect_css_module_flat_rule_views_from_ir(ir)) {
    const std::optional<std::vector<std::string>> classes = composing_class_names(view, blocks);
    // The emptiness test is needed because all_of holds for an empty list. One unresolved class
    // keeps the declaration: in ".a, .b { composes: c; }" with only a resolved, removing it would
    // lose what b composes.
    if (!classes || classes->empty() ||
        !std::ranges::all_of(*classes,
                             [&](const std::string& name) { return resolved.contains(name); })) {
      continue;
    }
    for (const auto& declaration : collect_css_module_rule_declaration_views_from_ir(ir, view)) {
      // The value is not read again here. Every composes declaration of the rule is returned, so
      // the resolutions passed in must already account for what they name.
      if (declaration.property == COMPOSES) declarations.push_back(declaration.node);
    }
  }
  return declarations;
}

}  // namespace zavel_transform_passes::domains::css_modules_composes
