#include "zavel-semantic/src/layer_tree.hpp"

#include "zavel-parser/src/public_product/source_text.hpp"
#include "zavel-parser/src/public_product/subtree_walker.hpp"
#include "zavel-semantic/src/cst_reader.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <limits>
#include <numeric>
#include <utility>

namespace zavel_semantic::layer_tree {

using zavel_parser::public_product::NodeVisit;
using zavel_parser::public_product::trim_white_space;
using zavel_parser::public_product::trim_white_space_start;
using zavel_syntax::SyntaxKind;

namespace {

// The bytes that end the prelude of an `@layer` rule: a Sass indented block
// ends it at the line end.
constexpr std::string_view PRELUDE_STOPS = "\n;{";

void add_saturating(uint64_t& counter) {
  if (counter != std::numeric_limits<uint64_t>::max()) ++counter;
}

uint64_t dot_count(std::string_view name) {
  return static_cast<uint64_t>(std::ranges::count(name, '.'));
}

bool is_layer_name_byte(char byte) {
  return (byte >= '0' && byte <= '9') || zavel_syntax::keyword::is_ascii_letter(byte) ||
         byte == '_' || byte == '-';
}

bool is_context_block_kind(SyntaxKind kind) {
  return kind == SyntaxKind::ContainerRule || kind == SyntaxKind::LayerRule ||
         kind == SyntaxKind::ScopeRule;
}

// One `@layer` rule, statement or block, as the walk found it.
struct LayerRuleVisit {
  ParserByteSpanV0 span{};
  std::vector<std::string> names{};
  bool has_block = false;
};

// Answers "which block encloses this span" for spans asked in ascending
// order of their starts, over blocks sorted by start ascending and end
// descending. The blocks that start before the asked span and have not
// ended by then are exactly the chain of nested blocks around it, kept on a
// stack, innermost on top.
class EnclosingBlockSweep {
public:
  explicit EnclosingBlockSweep(const std::vector<LayerBlockDraftV0>& blocks) : blocks_(blocks) {}

  // The innermost block that starts strictly before `span` and ends
  // strictly after it; among blocks of one span, the first of the list.
  std::optional<std::size_t> enclosing(ParserByteSpanV0 span) {
    while (next_ < blocks_.size() && blocks_[next_].span.start < span.start) {
      drop_ended_by(blocks_[next_].span.start);
      open_.push_back(next_++);
    }
    drop_ended_by(span.start);
    for (std::size_t at = open_.size(); at-- > 0;) {
      if (blocks_[open_[at]].span.end <= span.end) continue;
      while (at > 0 && blocks_[open_[at - 1]].span == blocks_[open_[at]].span) --at;
      return open_[at];
    }
    return std::nullopt;
  }

private:
  void drop_ended_by(uint64_t offset) {
    while (!open_.empty() && blocks_[open_.back()].span.end <= offset) open_.pop_back();
  }

  const std::vector<LayerBlockDraftV0>& blocks_;
  std::size_t next_ = 0;
  std::vector<std::size_t> open_;
};

// The canonical name of `name` (trimmed) under the block `enclosing`, which
// must be resolved when present.
std::string full_name(const std::vector<LayerBlockDraftV0>& blocks,
                      std::optional<std::size_t> enclosing, std::string_view name) {
  const std::string_view trimmed = trim_white_space(name);
  if (!enclosing) return std::string(trimmed);
  return *blocks[*enclosing].canonical_name + "." + std::string(trimmed);
}

// Inserts the node of `name` and of each of its dotted prefixes that is not
// there yet.
void insert_layer_nodes(LayerNodeDrafts& nodes, const std::string& name, uint64_t source_order) {
  std::optional<std::string> parent;
  std::size_t segment_start = 0;
  for (;;) {
    const std::size_t dot = name.find('.', segment_start);
    const bool is_last = dot == std::string::npos;
    std::string canonical = name.substr(0, is_last ? name.size() : dot);
    std::string local = name.substr(segment_start, (is_last ? name.size() : dot) - segment_start);
    if (!nodes.contains(canonical)) {
      nodes.emplace(canonical, LayerNodeDraftV0{.canonical_name = canonical,
                                                .local_name = std::move(local),
                                                .parent_name = parent,
                                                .first_source_order = source_order,
                                                .implicit_prefix = !is_last});
    }
    if (is_last) return;
    parent = std::move(canonical);
    segment_start = dot + 1;
  }
}

}  // namespace

std::string_view layer_prelude(std::string_view rule_text) {
  const std::optional<std::string_view> rest =
      zavel_syntax::keyword::CssKeywordText(trim_white_space_start(rule_text))
          .strip_prefix("@layer");
  if (!rest) return {};
  return trim_white_space(rest->substr(0, rest->find_first_of(PRELUDE_STOPS)));
}

std::vector<std::string> layer_name_list(std::string_view prelude) {
  std::vector<std::string> names{};
  for (;;) {
    const std::size_t comma = prelude.find(',');
    const std::string_view piece = trim_white_space(prelude.substr(0, comma));
    if (!piece.empty() && piece != "{") names.emplace_back(piece);
    if (comma == std::string_view::npos) return names;
    prelude.remove_prefix(comma + 1);
  }
}

std::string layer_rule_prelude(const green_tree::SyntaxNode& rule) {
  cst_reader::NodeReader reader(rule.tree().token_texts());
  return std::string(
      layer_prelude(reader.text_through_stop(cst_reader::visit_of(rule), PRELUDE_STOPS)));
}

std::vector<std::string> layer_names(const green_tree::SyntaxNode& rule) {
  return layer_name_list(layer_rule_prelude(rule));
}

bool is_valid_layer_name(std::string_view name) {
  name = trim_white_space(name);
  for (;;) {
    const std::size_t dot = name.find('.');
    const std::string_view segment = name.substr(0, dot);
    if (segment.empty() || !std::ranges::all_of(segment, is_layer_name_byte)) return false;
    if (dot == std::string_view::npos) return true;
    name.remove_prefix(dot + 1);
  }
}

void append_postorder(const std::optional<std::string>& parent, const LayerChildren& children,
                      std::vector<std::string>& order, std::set<std::string>& visited) {
  const auto children_of = [&](const std::optional<std::string>& name) {
    const auto found = children.find(name);
    return found == children.end() ? nullptr : &found->second;
  };
  // A layer is appended when its frame is popped, after its children's.
  struct Frame {
    const std::vector<std::string>* children = nullptr;
    std::size_t next = 0;
    const std::string* layer = nullptr;  // none for the frame of `parent`
  };
  std::vector<Frame> stack{Frame{.children = children_of(parent)}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.children != nullptr && top.next < top.children->size()) {
      const std::string& child = (*top.children)[top.next++];
      if (!visited.insert(child).second) continue;
      stack.push_back(Frame{.children = children_of(child), .layer = &child});
      continue;
    }
    if (top.layer != nullptr) order.push_back(*top.layer);
    stack.pop_back();
  }
}

std::map<std::string, uint64_t> cascade_ranks(const LayerNodeDrafts& nodes) {
  LayerChildren children;
  for (const auto& [name, node] : nodes) children[node.parent_name].push_back(name);
  const auto key_of = [&](const std::string& name) {
    const auto found = nodes.find(name);
    const uint64_t order = found == nodes.end() ? std::numeric_limits<uint64_t>::max()
                                                : found->second.first_source_order;
    return std::pair<uint64_t, const std::string&>(order, name);
  };
  for (auto& [parent, list] : children) {
    std::ranges::sort(list, [&](const std::string& left, const std::string& right) {
      return key_of(left) < key_of(right);
    });
  }
  std::vector<std::string> order;
  std::set<std::string> visited;
  append_postorder(std::nullopt, children, order, visited);
  std::map<std::string, uint64_t> ranks;
  for (std::size_t rank = 0; rank < order.size(); ++rank) ranks.emplace(order[rank], rank);
  return ranks;
}

LayerOrderSummary summarize_layer_order_from_cst(std::string_view /*source*/,
                                                 const green_tree::SyntaxNode& root) {
  // 1. The `@layer` rules in preorder, and the drafts of the layer blocks
  // with their context ordinals, shared with `@container` and `@scope`.
  struct Walk {
    cst_reader::NodeReader reader;
    std::vector<LayerRuleVisit> rules{};
    std::vector<LayerBlockDraftV0> blocks{};
    uint64_t next_ordinal = 0;

    bool enter(const NodeVisit& node) {
      if (!is_context_block_kind(node.kind)) return !cst_reader::never_holds_rules(node.kind);
      const bool has_block = reader.first_block_opener(node).has_value();
      const ParserByteSpanV0 span = node.span();
      if (has_block) ++next_ordinal;
      if (node.kind != SyntaxKind::LayerRule) return true;
      std::vector<std::string> names =
          layer_name_list(layer_prelude(reader.text_through_stop(node, PRELUDE_STOPS)));
      if (has_block) {
        blocks.push_back(LayerBlockDraftV0{
            .context_id = "layer:" + std::to_string(next_ordinal - 1),
            .declared_name = names.size() == 1 ? std::optional(names.front()) : std::nullopt,
            .span = span});
      }
      rules.push_back(
          LayerRuleVisit{.span = span, .names = std::move(names), .has_block = has_block});
      return true;
    }
    void leave(const NodeVisit&) {}
  };
  const green_tree::TokenTexts& texts = root.tree().token_texts();
  Walk walk{.reader = cst_reader::NodeReader(texts)};
  zavel_parser::public_product::SubtreeWalker walker(texts);
  walker.walk_nodes(cst_reader::visit_of(root), walk);
  std::vector<LayerBlockDraftV0>& blocks = walk.blocks;
  std::vector<LayerRuleVisit>& rules = walk.rules;

  // 2. Outer blocks before the blocks inside them.
  std::ranges::stable_sort(blocks,
                           [](const LayerBlockDraftV0& left, const LayerBlockDraftV0& right) {
                             if (left.span.start != right.span.start)
                               return left.span.start < right.span.start;
                             return left.span.end > right.span.end;
                           });

  // 3. Block names, each under its enclosing block, resolved before it.
  LayerOrderSummary summary;
  uint64_t& unresolved = summary.unresolved_topology_count;
  {
    EnclosingBlockSweep sweep(blocks);
    for (LayerBlockDraftV0& block : blocks) {
      const std::optional<std::size_t> enclosing = sweep.enclosing(block.span);
      if (!block.declared_name || (enclosing && !blocks[*enclosing].canonical_name)) {
        add_saturating(unresolved);
        continue;
      }
      if (!is_valid_layer_name(*block.declared_name)) {
        add_saturating(unresolved);
        continue;
      }
      block.canonical_name = full_name(blocks, enclosing, *block.declared_name);
    }
  }

  // 4. and 5. The layer nodes, from every name mentioned, in source order.
  std::ranges::stable_sort(rules, [](const LayerRuleVisit& left, const LayerRuleVisit& right) {
    return left.span.start < right.span.start;
  });
  LayerNodeDrafts nodes;
  {
    EnclosingBlockSweep sweep(blocks);
    uint64_t name_ordinal = 0;
    for (const LayerRuleVisit& rule : rules) {
      const std::optional<std::size_t> enclosing = sweep.enclosing(rule.span);
      if (enclosing && !blocks[*enclosing].canonical_name) {
        add_saturating(unresolved);
        continue;
      }
      if (rule.names.empty()) {
        if (!rule.has_block) add_saturating(unresolved);
        continue;
      }
      if (rule.has_block && rule.names.size() >= 2) continue;
      for (const std::string& name : rule.names) {
        if (!is_valid_layer_name(name)) {
          add_saturating(unresolved);
          continue;
        }
        insert_layer_nodes(nodes, full_name(blocks, enclosing, name), name_ordinal);
        ++name_ordinal;
      }
    }
  }

  // 6. and 7. Ranks, and the nodes in rank order.
  const std::map<std::string, uint64_t> ranks = cascade_ranks(nodes);
  const auto rank_of = [&](const std::string& name) {
    const auto found = ranks.find(name);
    return found == ranks.end() ? uint64_t{0} : found->second;
  };
  for (auto& [name, node] : nodes) {
    summary.order_nodes.push_back(
        StyleLayerOrderNodeV0{.canonical_name = node.canonical_name,
                              .local_name = std::move(node.local_name),
                              .parent_name = std::move(node.parent_name),
                              .first_source_order = node.first_source_order,
                              .nesting_depth = dot_count(name),
                              .cascade_rank = rank_of(name),
                              .implicit_prefix = node.implicit_prefix});
  }
  std::ranges::stable_sort(summary.order_nodes, {}, &StyleLayerOrderNodeV0::cascade_rank);

  // 8. Bindings of the resolved blocks.
  for (const LayerBlockDraftV0& block : blocks) {
    if (!block.canonical_name) continue;
    summary.block_bindings.push_back(
        StyleLayerBlockBindingV0{.context_id = block.context_id,
                                 .canonical_name = *block.canonical_name,
                                 .cascade_rank = rank_of(*block.canonical_name),
                                 .nesting_depth = dot_count(*block.canonical_name),
                                 .byte_span = block.span});
  }
  std::ranges::stable_sort(summary.block_bindings, {}, &StyleLayerBlockBindingV0::byte_span);

  summary.topology_complete = unresolved == 0;
  return summary;
}

tl::expected<std::optional<int32_t>, UnresolvedLayerTopology>
layer_ordinal_for_byte_span(const StyleLayerIndexV0& index, uint64_t start, uint64_t end) {
  return LayerOrdinalLocator(index).ordinal_for_byte_span(start, end);
}

LayerOrdinalLocator::LayerOrdinalLocator(const StyleLayerIndexV0& index) {
  if (!index.topology_complete) {
    unresolved_ =
        UnresolvedLayerTopology{.unresolved_topology_count = index.unresolved_topology_count};
    return;
  }
  const std::vector<StyleLayerBlockBindingV0>& bindings = index.block_bindings;
  assert(bindings.size() < std::numeric_limits<uint32_t>::max() && "binding numbers fit 32 bits");
  depths_.reserve(bindings.size());
  ordinals_.reserve(bindings.size());
  ends_.reserve(bindings.size());
  for (const StyleLayerBlockBindingV0& binding : bindings) {
    depths_.push_back(binding.nesting_depth);
    ordinals_.push_back(static_cast<int32_t>(
        std::min<uint64_t>(binding.cascade_rank, static_cast<uint64_t>(MAX_LAYER_ORDINAL))));
    ends_.push_back(binding.byte_span.end);
  }
  std::ranges::sort(ends_);
  ends_.erase(std::unique(ends_.begin(), ends_.end()), ends_.end());
  std::vector<uint32_t> by_start(bindings.size());
  std::iota(by_start.begin(), by_start.end(), uint32_t{0});
  std::ranges::sort(by_start, {}, [&](uint32_t at) { return bindings[at].byte_span.start; });
  nodes_.push_back({});
  std::size_t levels = 1;
  for (std::size_t width = 1; width < ends_.size(); width *= 2) ++levels;
  nodes_.reserve(1 + bindings.size() * levels);
  starts_.reserve(bindings.size());
  versions_.reserve(bindings.size() + 1);
  versions_.push_back(0);
  for (const uint32_t at : by_start) {
    const ParserByteSpanV0 span = bindings[at].byte_span;
    const auto leaf =
        static_cast<uint32_t>(std::ranges::lower_bound(ends_, span.end) - ends_.begin());
    starts_.push_back(span.start);
    versions_.push_back(insert(versions_.back(), leaf, at + 1));
  }
}

uint32_t LayerOrdinalLocator::better(uint32_t a, uint32_t b) const {
  if (a == 0 || b == 0) return a == 0 ? b : a;
  return std::pair(depths_[a - 1], a) < std::pair(depths_[b - 1], b) ? b : a;
}

uint32_t LayerOrdinalLocator::insert(uint32_t root, uint32_t leaf, uint32_t binding) {
  // Every node on the leaf's path gains the binding: the best of a node
  // only grows, so a copy's best is the better of its old best and the
  // binding, and the nodes off the path are shared.
  const auto copy = [&](uint32_t of) {
    const Node old = nodes_[of];
    nodes_.push_back({.left = old.left, .right = old.right, .best = better(old.best, binding)});
    return static_cast<uint32_t>(nodes_.size() - 1);
  };
  const uint32_t top = copy(root);
  uint32_t at = top;
  uint32_t old = root;
  std::size_t low = 0;
  std::size_t high = ends_.size();
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    const bool left = leaf < middle;
    old = left ? nodes_[old].left : nodes_[old].right;
    const uint32_t child = copy(old);
    (left ? nodes_[at].left : nodes_[at].right) = child;
    (left ? high : low) = middle;
    at = child;
  }
  return top;
}

tl::expected<std::optional<int32_t>, UnresolvedLayerTopology>
LayerOrdinalLocator::ordinal_for_byte_span(uint64_t start, uint64_t end) const {
  if (unresolved_) return tl::make_unexpected(*unresolved_);
  // The bindings that hold the span start at or before it, which is a
  // version of the tree, and end at or after it, which is a run of leaves.
  const std::size_t started =
      static_cast<std::size_t>(std::ranges::upper_bound(starts_, start) - starts_.begin());
  const std::size_t from =
      static_cast<std::size_t>(std::ranges::lower_bound(ends_, end) - ends_.begin());
  uint32_t best = 0;
  uint32_t at = versions_[started];
  std::size_t low = 0;
  std::size_t high = ends_.size();
  while (at != 0 && from < high) {
    if (from <= low) {
      best = better(best, nodes_[at].best);
      break;
    }
    const std::size_t middle = low + (high - low) / 2;
    if (from < middle) {
      best = better(best, nodes_[nodes_[at].right].best);
      at = nodes_[at].left;
      high = middle;
    } else {
      at = nodes_[at].right;
      low = middle;
    }
  }
  // Starts as an empty ordinal, the answer for an unlayered span. (One value
  // changed in place: returning a disengaged optional into the expected
  // trips a false uninitialised-read warning.)
  tl::expected<std::optional<int32_t>, UnresolvedLayerTopology> ordinal;
  if (best != 0) ordinal->emplace(ordinals_[best - 1]);
  return ordinal;
}

}  // namespace zavel_semantic::layer_tree
