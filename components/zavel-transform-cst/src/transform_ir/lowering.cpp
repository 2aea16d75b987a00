#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include "base/src/sorted.hpp"
#include "green_tree/src/cursor.hpp"
#include "green_tree/src/red.hpp"
#include "zavel-parser/src/cst.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/tree_kinds.hpp"
#include "zavel-transform-cst/src/transform_ir/span_search.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <utility>

namespace zavel_transform_cst::transform_ir::lowering {
namespace {

using zavel_parser::facts::ParsedStyleFacts;
using zavel_syntax::SyntaxKind;

// A candidate before it has blocks. Lowering sorts and merges these, and
// gives blocks only to what is left: blocks depend on the span alone, so
// merging first changes nothing, and a sheet's worth of small records moves
// quickly.
struct NodeSpan {
  uint64_t start = 0;
  uint64_t end = 0;
  IrNodeKindV0 kind = IrNodeKindV0::Rule;
  bool operator==(const NodeSpan&) const = default;
};

// What a walk of a tree gathers besides the block spans: the candidates
// and CSS Modules nodes, or what tells whether the text ends a statement
// (`groups_balanced` and `last_significant`, which ask about every token).
enum class ScanExtras { None, Candidates, StatementEnd };

// What one walk of a tree gathers. Node spans and CSS Modules nodes come in
// tree order; block spans as their nodes are left.
struct TreeScan {
  std::vector<IrBlockSpanV0> block_spans;
  std::vector<NodeSpan> node_spans;
  CssModuleNodeSpansV0 css_module_nodes;
  // The first `{` and the last `}` of the whole tree, and whether every `}`
  // closes a `{` before it and every `{` is closed.
  std::optional<IrByteSpanV0> first_open;
  std::optional<IrByteSpanV0> last_close;
  bool braces_balanced = true;
  // Only for `ScanExtras::StatementEnd`: whether every `(`, `[` and `{`
  // closes, in order (an open one at the end of a text would take in
  // whatever followed it), and the kind of the last token that is no white
  // space or comment.
  bool groups_balanced = true;
  std::optional<SyntaxKind> last_significant;
};

// The kind of the candidate that a node of the parser's typed views gives
// (the views' families are disjoint); none for a node no view returns.
std::optional<IrNodeKindV0> candidate_kind(SyntaxKind kind) {
  namespace cst = zavel_parser::cst;
  if (cst::is_rule_kind(kind)) return IrNodeKindV0::Rule;
  if (cst::is_at_rule_kind(kind)) return IrNodeKindV0::AtRule;
  if (cst::is_declaration_kind(kind)) return IrNodeKindV0::Declaration;
  if (cst::is_selector_kind(kind)) return IrNodeKindV0::Selector;
  if (cst::is_value_kind(kind)) return IrNodeKindV0::Value;
  if (cst::is_url_value_kind(kind)) return IrNodeKindV0::UrlValue;
  return std::nullopt;
}

bool is_css_module_node_kind(SyntaxKind kind) {
  return kind == SyntaxKind::CssModuleExportBlock || kind == SyntaxKind::CssModuleImportBlock ||
         kind == SyntaxKind::CssModuleComposesDeclaration;
}

// What the walk notes of a node of one kind: asked of every node, so one
// load answers it.
struct NotedKind {
  bool noted = false;
  std::optional<IrNodeKindV0> candidate;
};

// `NotedKind` by raw kind, for every raw kind a tree holds.
const std::array<NotedKind, zavel_syntax::SYNTAX_KIND_RAW_LIMIT>& noted_kinds() {
  static const auto kinds = [] {
    std::array<NotedKind, zavel_syntax::SYNTAX_KIND_RAW_LIMIT> noted{};
    for (uint32_t raw = 0; raw < noted.size(); ++raw) {
      const SyntaxKind kind = zavel_parser::tree_kinds::kind_of(raw);
      noted[raw].candidate = candidate_kind(kind);
      noted[raw].noted = noted[raw].candidate || is_css_module_node_kind(kind);
    }
    return noted;
  }();
  return kinds;
}

// Whether a node of each raw kind is one the walk notes, by raw kind, for a
// walk that gathers candidates and for one that does not: the look below a
// node asks it of every node it passes, so one load answers it, whatever the
// walk gathers.
using NodeNotes = std::array<bool, zavel_syntax::SYNTAX_KIND_RAW_LIMIT>;

const NodeNotes& node_notes(ScanExtras extras) {
  static const NodeNotes none{};
  static const NodeNotes candidates = [] {
    NodeNotes notes{};
    for (uint32_t raw = 0; raw < notes.size(); ++raw) notes[raw] = noted_kinds()[raw].noted;
    return notes;
  }();
  return extras == ScanExtras::Candidates ? candidates : none;
}

// The visitor of the one walk. A node's first `{` is the first met while it
// is open, and its last `}` the last met before it is left; so the nodes
// still waiting for a `{` are always the innermost open ones, and each takes
// one in constant time, however deep the tree.
class ScanVisitor {
public:
  ScanVisitor(TreeScan& scan, ScanExtras extras, std::size_t min_depth)
      : scan_(scan), extras_(extras), min_depth_(min_depth) {}

  bool enter(const green_tree::CursorNode& node) {
    // The walk is bound by loading nodes the parse left out of the cache;
    // asking for the children while this node's first are walked overlaps
    // those loads.
    bool tokens_only = true;
    bool braced = false;
    for (const green_tree::GreenChild& child : node.green->children()) {
      if (const green_tree::GreenNode* inner = child.as_node()) {
        __builtin_prefetch(inner);
        tokens_only = false;
      } else {
        const green_tree::RawKind kind = child.kind();
        braced = braced || kind == LEFT_BRACE || kind == RIGHT_BRACE;
      }
    }
    if (extras_ == ScanExtras::Candidates) note_candidate(node);
    // Most nodes wrap a token or a few (a name, a number, a keyword). One
    // without a brace owns no block and gives no `{` or `}` to the nodes
    // around it, so its tokens are not walked: measuring each would read
    // the token text table for nothing. The root always is, since leaving
    // it settles the scan; and every token counts at a statement's end.
    if (!braced && !open_.empty() && extras_ != ScanExtras::StatementEnd) {
      if (tokens_only) return false;
      // Most nodes with nodes inside (a selector's compounds, a value's
      // functions and their arguments) hold no brace and nothing the walk
      // notes either, and walking them would give nothing: a look through
      // their nodes, which measures no token, tells, and the walk passes
      // them whole. The look is bounded, so that nested nodes that are
      // each looked through from every level stay linear; past the bound
      // the node is walked.
      if (budget_left_below(*node.green, PROBE_BUDGET) != 0) return false;
    }
    open_.push_back(OpenNode{.start = node.start, .closes_before = closes_seen_});
    return true;
  }

  bool token(const green_tree::CursorToken& token) {
    const SyntaxKind kind = zavel_parser::tree_kinds::kind_of(token.green.kind());
    if (extras_ == ScanExtras::StatementEnd) {
      if (!zavel_syntax::is_trivia(kind)) scan_.last_significant = kind;
      note_group(kind);
    }
    if (kind == SyntaxKind::LeftBrace) {
      for (; unopened_ < open_.size(); ++unopened_) {
        open_[unopened_].open_start = token.start;
        open_[unopened_].open_end = token.end;
      }
      ++braces_open_;
    } else if (kind == SyntaxKind::RightBrace) {
      ++closes_seen_;
      last_close_ = IrByteSpanV0{token.start, token.end};
      if (braces_open_ == 0) scan_.braces_balanced = false;
      braces_open_ = braces_open_ == 0 ? 0 : braces_open_ - 1;
    }
    return true;
  }

  void leave(const green_tree::CursorNode&) {
    const OpenNode node = open_.back();
    open_.pop_back();
    unopened_ = std::min(unopened_, open_.size());
    if (open_.empty()) {
      if (braces_open_ != 0) scan_.braces_balanced = false;
      if (!groups_open_.empty()) scan_.groups_balanced = false;
      if (node.has_open()) scan_.first_open = IrByteSpanV0{node.open_start, node.open_end};
      if (closes_seen_ != 0) scan_.last_close = last_close_;
    }
    if (open_.size() < min_depth_) return;
    if (!node.has_open() || node.closes_before == closes_seen_) return;
    if (last_close_.first < node.open_end) return;
    scan_.block_spans.push_back(IrBlockSpanV0{.start = node.start,
                                              .open_start = node.open_start,
                                              .open_end = node.open_end,
                                              .close_start = last_close_.first,
                                              .close_end = last_close_.second});
  }

private:
  // The most nodes one look passes before the node is walked instead.
  static constexpr std::size_t PROBE_BUDGET = 64;

  // What is left of `budget` after a look below `node` that finds no brace
  // token and, when the walk gathers candidates, no node of a kind it
  // notes; 0 once it finds one or has passed `budget` nodes. The budget
  // goes by value, so that it stays in a register through the look.
  std::size_t budget_left_below(const green_tree::GreenNode& node, std::size_t budget) const {
    for (const green_tree::GreenChild& child : node.children()) {
      if (const green_tree::GreenNode* inner = child.as_node()) {
        const green_tree::RawKind raw = inner->kind();
        if (budget == 0 || (raw < notes_.size() && notes_[raw])) return 0;
        budget = budget_left_below(*inner, budget - 1);
        if (budget == 0) return 0;
        continue;
      }
      const green_tree::RawKind kind = child.kind();
      if (kind == LEFT_BRACE || kind == RIGHT_BRACE) return 0;
    }
    return budget;
  }

  static constexpr auto LEFT_BRACE =
      static_cast<green_tree::RawKind>(zavel_syntax::into_raw(SyntaxKind::LeftBrace));
  static constexpr auto RIGHT_BRACE =
      static_cast<green_tree::RawKind>(zavel_syntax::into_raw(SyntaxKind::RightBrace));

  // Plain words, no optional: a node is pushed for every node of the tree,
  // and an engaged flag written as a byte and read back in a wider word
  // stalls the copy.
  struct OpenNode {
    static constexpr uint32_t NOT_OPENED = UINT32_MAX;  // no token starts there
    uint32_t start = 0;
    uint32_t open_start = NOT_OPENED;  // the node's first `{`, once met
    uint32_t open_end = 0;
    uint64_t closes_before = 0;  // `}` met before the node was entered
    bool has_open() const { return open_start != NOT_OPENED; }
  };

  void note_group(SyntaxKind kind) {
    if (kind == SyntaxKind::LeftParen || kind == SyntaxKind::LeftBracket ||
        kind == SyntaxKind::LeftBrace) {
      groups_open_.push_back(kind);
      return;
    }
    SyntaxKind opener = SyntaxKind::LeftBrace;
    if (kind == SyntaxKind::RightParen) {
      opener = SyntaxKind::LeftParen;
    } else if (kind == SyntaxKind::RightBracket) {
      opener = SyntaxKind::LeftBracket;
    } else if (kind != SyntaxKind::RightBrace) {
      return;
    }
    if (groups_open_.empty() || groups_open_.back() != opener) {
      scan_.groups_balanced = false;
      return;
    }
    groups_open_.pop_back();
  }

  void note_candidate(const green_tree::CursorNode& node) {
    const SyntaxKind kind = zavel_parser::tree_kinds::kind_of(node.green->kind());
    assert(zavel_syntax::into_raw(kind) < noted_.size() && "kind_of gives kinds of the list");
    const NotedKind& noted = noted_[zavel_syntax::into_raw(kind)];
    if (!noted.noted) return;
    if (noted.candidate) {
      scan_.node_spans.push_back({.start = node.start, .end = node.end, .kind = *noted.candidate});
    }
    if (kind == SyntaxKind::CssModuleExportBlock || kind == SyntaxKind::CssModuleImportBlock) {
      scan_.css_module_nodes.module_blocks.emplace_back(node.start, node.end);
    } else if (kind == SyntaxKind::CssModuleComposesDeclaration) {
      scan_.css_module_nodes.composes_declarations.emplace_back(node.start, node.end);
    }
  }

  TreeScan& scan_;
  const std::array<NotedKind, zavel_syntax::SYNTAX_KIND_RAW_LIMIT>& noted_ = noted_kinds();
  ScanExtras extras_ = ScanExtras::None;
  const NodeNotes& notes_ = node_notes(extras_);
  std::size_t min_depth_ = 0;  // blocks of shallower nodes are left out
  std::vector<OpenNode> open_;
  std::size_t unopened_ = 0;  // open_[unopened_..] have met no `{` yet
  uint64_t closes_seen_ = 0;
  uint64_t braces_open_ = 0;             // `{` met that no `}` has closed yet
  std::vector<SyntaxKind> groups_open_;  // `(`, `[` and `{` not closed yet, innermost last
  IrByteSpanV0 last_close_{};
};

// Walks the tree `root`, whose text starts at `offset`, once; the blocks of
// nodes with fewer than `min_depth` nodes around them are left out.
TreeScan scan_tree(const green_tree::GreenNode& root, uint32_t offset,
                   const green_tree::TokenTexts& texts, ScanExtras extras,
                   std::size_t min_depth = 0) {
  TreeScan scan;
  green_tree::TreeCursor cursor(texts);
  cursor.walk(root, offset, ScanVisitor(scan, extras, min_depth));
  return scan;
}

// A walk leaves a node after the nodes inside it, so its blocks come in a
// few long runs, one broken by each block that holds others.
template <class T> std::vector<T> sorted_distinct(std::vector<T> items) {
  base::sort_by_runs(items);
  items.erase(std::unique(items.begin(), items.end()), items.end());
  return items;
}

// `sorted_distinct` of items whose first `sorted_count` are in order
// already: only the rest is sorted, then merged in.
template <class T>
std::vector<T> sorted_distinct_after(std::vector<T> items, std::size_t sorted_count) {
  const auto rest = items.begin() + static_cast<std::ptrdiff_t>(sorted_count);
  if (!std::is_sorted(items.begin(), rest)) return sorted_distinct(std::move(items));
  std::sort(rest, items.end());
  std::inplace_merge(items.begin(), rest, items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  return items;
}

// A candidate of `kind` on the smallest of `nodes` that holds each of
// `fact_spans`, in the order of the facts.
std::vector<IrLoweringCandidateV0> candidates_on_nodes(std::span<const IrByteSpanV0> nodes,
                                                       std::span<const IrByteSpanV0> fact_spans,
                                                       IrNodeKindV0 kind) {
  std::vector<IrLoweringCandidateV0> candidates;
  for (const std::optional<std::size_t> holder : span_search::smallest_holding(nodes, fact_spans)) {
    if (!holder) continue;
    candidates.push_back(
        {.start = nodes[*holder].first, .end = nodes[*holder].second, .kind = kind});
  }
  return candidates;
}

template <class Fact> IrByteSpanV0 span_of(const Fact& fact) { return {fact.start, fact.end}; }

// Sorts `candidates` stably into document order (see
// `ordered_distinct_candidates`) and drops each that equals the one before.
template <class Candidate> void order_and_merge(std::vector<Candidate>& candidates) {
  const auto comes_before = [](const Candidate& a, const Candidate& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end > b.end;
    return lowering_rank(a.kind) < lowering_rank(b.kind);
  };
  // A tree's nodes in preorder are in this order already, unless CSS
  // Modules candidates came after them.
  if (!std::ranges::is_sorted(candidates, comes_before)) {
    std::ranges::stable_sort(candidates, comes_before);
  }
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
}

std::optional<IrBlockSpanV0> block_at(std::span<const IrBlockSpanV0> block_spans,
                                      std::optional<IrBlockIndexV0> index) {
  if (!index) return std::nullopt;
  return block_spans[*index];
}

std::optional<IrBlockIndexV0> block_index(std::optional<std::size_t> position) {
  if (!position) return std::nullopt;
  return static_cast<IrBlockIndexV0>(*position);
}

// The parent of each of `spans`, as `assign_parent_links` defines it, where
// `position(k)` is the position in `spans` of the k-th span in
// `span_search::containers_first` order.
template <class Position>
std::vector<std::optional<std::size_t>>
parents_by_containment_in(std::span<const IrByteSpanV0> spans, Position position) {
  // A span that may hold the spans still to come, and the lowest position
  // among its copies.
  struct Holder {
    IrByteSpanV0 span;
    std::size_t position = 0;
    uint64_t length() const { return span.second - span.first; }
  };
  // The spans holding the current one, innermost last: since spans nest or
  // are disjoint, a span that does not hold one holds none after it.
  std::vector<Holder> open;
  // An empty span also lies in a span that ends where it stands, which the
  // stack has let go of: the innermost such span, met first as they pop.
  std::optional<Holder> innermost_ended;

  std::vector<std::optional<std::size_t>> parents(spans.size());
  for (std::size_t first = 0; first < spans.size();) {
    const IrByteSpanV0 head = spans[position(first)];
    std::size_t last = first + 1;
    while (last < spans.size() && spans[position(last)] == head) ++last;
    const bool is_empty = head.first == head.second;
    while (!open.empty() && (is_empty ? open.back().span.second <= head.first
                                      : open.back().span.second < head.second)) {
      if (open.back().span.second == head.first &&
          (!innermost_ended || innermost_ended->span.second != head.first)) {
        innermost_ended = open.back();
      }
      open.pop_back();
    }
    std::optional<Holder> parent;
    if (!open.empty()) parent = open.back();
    if (is_empty && innermost_ended && innermost_ended->span.second == head.first &&
        (!parent || std::pair(innermost_ended->length(), innermost_ended->position) <
                        std::pair(parent->length(), parent->position))) {
      parent = innermost_ended;
    }
    if (parent) {
      for (std::size_t k = first; k < last; ++k) parents[position(k)] = parent->position;
    }
    // An empty span holds no span strictly longer than itself.
    if (!is_empty) open.push_back({head, position(first)});
    first = last;
  }
  return parents;
}

std::vector<std::optional<std::size_t>>
parents_by_containment(std::span<const IrByteSpanV0> spans) {
  // Lowered candidates come in that order, and are read in place.
  if (span_search::are_containers_first(spans)) {
    return parents_by_containment_in(spans, [](std::size_t k) { return k; });
  }
  const std::vector<std::size_t> order = span_search::containers_first(spans);
  return parents_by_containment_in(spans, [&order](std::size_t k) { return order[k]; });
}

// What `assign_parent_links` gives nodes over `spans`, in their order.
struct ParentLinks {
  std::vector<std::optional<std::size_t>> parents;
  std::vector<IrChildListV0> child_lists;
  std::vector<IrNodeIdV0> child_ids;
};

ParentLinks parent_links_of(std::span<const IrByteSpanV0> spans) {
  ParentLinks links{.parents = parents_by_containment(spans), .child_lists = {}, .child_ids = {}};
  // The lists laid out one after another in parent order: each parent's
  // list starts where the counts of the parents before it end.
  std::vector<uint32_t> next_slot(spans.size());
  for (const std::optional<std::size_t> parent : links.parents) {
    if (parent) ++next_slot[*parent];
  }
  links.child_lists.reserve(spans.size());
  uint32_t first = 0;
  for (std::size_t position = 0; position < spans.size(); ++position) {
    const uint32_t count = next_slot[position];
    links.child_lists.push_back({.first = first, .count = count});
    next_slot[position] = first;
    first += count;
  }
  links.child_ids.assign(first, 0);
  for (std::size_t position = 0; position < spans.size(); ++position) {
    if (const std::optional<std::size_t> parent = links.parents[position]) {
      links.child_ids[next_slot[*parent]++] = position;
    }
  }
  return links;
}

// Reads from `parse`, a parse of the source of `ir`, what lowering needs:
// the IR's block spans and parse error spans, and the candidates in document
// order, merged. `known_facts` are the parse's facts when the caller has
// them; otherwise they are collected only for a sheet with CSS Modules
// nodes.
std::vector<NodeSpan> read_candidates(TransformIrV0& ir,
                                      const zavel_parser::parse::ParseResult& parse,
                                      const ParsedStyleFacts* known_facts) {
  TreeScan scan =
      scan_tree(*parse.green, parse.source_offset, parse.token_texts(), ScanExtras::Candidates);
  ir.block_spans = sorted_distinct(std::move(scan.block_spans));
  ir.parse_error_spans.reserve(parse.diagnostics.size());
  for (const auto& diagnostic : parse.diagnostics) {
    ir.parse_error_spans.emplace_back(diagnostic.range.start, diagnostic.range.end);
  }

  std::vector<NodeSpan> candidates = std::move(scan.node_spans);
  // The CSS Modules facts place candidates only on CSS Modules nodes; a
  // sheet without any spares their collection.
  if (scan.css_module_nodes != CssModuleNodeSpansV0{}) {
    std::optional<ParsedStyleFacts> read_facts;
    if (!known_facts) read_facts = zavel_parser::facts::facts_from_cst(ir.source, parse);
    const ParsedStyleFacts& facts = known_facts ? *known_facts : *read_facts;
    for (const std::vector<IrLoweringCandidateV0>& more :
         {css_module_value_statement_candidates(facts, scan.css_module_nodes),
          css_module_composes_declaration_candidates(facts, scan.css_module_nodes),
          icss_module_block_candidates(facts, scan.css_module_nodes)}) {
      for (const IrLoweringCandidateV0& candidate : more) {
        candidates.push_back({candidate.start, candidate.end, candidate.kind});
      }
    }
  }
  order_and_merge(candidates);
  return candidates;
}

}  // namespace

namespace {

// The IR of `source` with its candidates read by `read`, which fills the
// IR's blocks and parse errors.
template <class Read>
TransformIrV0 lower_with(std::string source, zavel_syntax::StyleDialect dialect,
                         std::string_view label, Read read) {
  TransformIrV0 ir;
  ir.source_label = std::string(label);
  ir.source = std::move(source);
  ir.language = std::string(zavel_syntax::dialect_name(dialect));
  ir.source_len = ir.source.size();

  // The candidates as spans and kinds: the list the walk grew, with the
  // room its growth and the merge left, goes before the nodes are made.
  std::vector<IrByteSpanV0> spans;
  std::vector<IrNodeKindV0> kinds;
  {
    const std::vector<NodeSpan> candidates = read(ir);
    spans.reserve(candidates.size());
    kinds.reserve(candidates.size());
    for (const NodeSpan& candidate : candidates) {
      spans.emplace_back(candidate.start, candidate.end);
      kinds.push_back(candidate.kind);
    }
  }
  {
    // Blocks and parent links come from the spans before the nodes are made,
    // so that the nodes, most of the IR's memory, are written once.
    const std::vector<IrBlockIndicesV0> blocks = block_indices_for_spans(spans, ir.block_spans);
    ParentLinks links = parent_links_of(spans);
    ir.nodes.reserve(spans.size());
    ir.origins.reserve(spans.size());
    for (std::size_t id = 0; id < spans.size(); ++id) {
      const auto [start, end] = spans[id];
      ir.nodes.push_back(IrNodeV0{.parent = links.parents[id],
                                  .child_list = links.child_lists[id],
                                  .id = id,
                                  .start = start,
                                  .end = end,
                                  .origin = id,
                                  .order_key = id,
                                  .block_index = blocks[id].block,
                                  .enclosing_block_index = blocks[id].enclosing_block,
                                  .kind = kinds[id]});
      ir.origins.emplace_back(OriginalTextOriginV0{start, end});
      if (!links.parents[id]) ir.roots.push_back(id);
    }
    ir.child_ids = std::move(links.child_ids);
  }
  ir.parse_error_count = ir.parse_error_spans.size();
  ir.source_parses_cleanly = ir.parse_error_spans.empty();
  ir.original_node_count = ir.nodes.size();
  return ir;
}

}  // namespace

TransformIrV0 lower_transform_ir_from_source(std::string_view source,
                                             zavel_syntax::StyleDialect dialect,
                                             std::string_view label) {
  return lower_transform_ir_from_owned_source(std::string(source), dialect, label);
}

TransformIrV0 lower_transform_ir_from_owned_source(std::string source,
                                                   zavel_syntax::StyleDialect dialect,
                                                   std::string_view label,
                                                   std::size_t expected_tokens) {
  return lower_with(std::move(source), dialect, label, [&](TransformIrV0& ir) {
    // The parse, the largest structure of a lowering, is gone before the
    // nodes are made.
    const zavel_parser::parse::ParseResult parse =
        zavel_parser::parse::parse_expecting_tokens(ir.source, dialect, expected_tokens);
    return read_candidates(ir, parse, nullptr);
  });
}

TransformIrV0 lower_transform_ir_from_parse(std::string_view source,
                                            zavel_syntax::StyleDialect dialect,
                                            std::string_view label,
                                            zavel_parser::parse::ParseResult parse,
                                            const ParsedStyleFacts* facts) {
  return lower_with(std::string(source), dialect, label, [&](TransformIrV0& ir) {
    const zavel_parser::parse::ParseResult read = std::move(parse);
    return read_candidates(ir, read, facts);
  });
}

std::vector<IrBlockSpanV0> collect_structural_block_spans(const green_tree::SyntaxNode& root) {
  return sorted_distinct(
      scan_tree(root.green(), root.text_range().start, root.tree().token_texts(), ScanExtras::None)
          .block_spans);
}

namespace {

IrTextBlocksV0 blocks_of_source(std::string_view text, zavel_syntax::StyleDialect dialect) {
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_only(text, dialect);
  return {.block_spans = sorted_distinct(
              scan_tree(*parse.green, parse.source_offset, parse.token_texts(), ScanExtras::None)
                  .block_spans),
          .parses_cleanly = parse.diagnostics.empty()};
}

}  // namespace

std::vector<IrBlockSpanV0> structural_block_spans_for_source(std::string_view text,
                                                             zavel_syntax::StyleDialect dialect) {
  return blocks_of_source(text, dialect).block_spans;
}

std::optional<zavel_syntax::StyleDialect> dialect_of_ir_language(std::string_view language) {
  using zavel_syntax::StyleDialect;
  for (const StyleDialect dialect :
       {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Sass, StyleDialect::Less}) {
    if (zavel_syntax::dialect_name(dialect) == language) return dialect;
  }
  return std::nullopt;
}

std::vector<IrBlockSpanV0> block_spans_for_ir_text(std::string_view language,
                                                   std::string_view text) {
  const std::optional<zavel_syntax::StyleDialect> dialect = dialect_of_ir_language(language);
  if (!dialect) return {};
  return structural_block_spans_for_source(text, *dialect);
}

namespace {

// `block`, which stood at `from` of one text, moved to stand at `to` of
// another.
IrBlockSpanV0 moved_block(const IrBlockSpanV0& block, uint64_t from, uint64_t to) {
  return {.start = block.start - from + to,
          .open_start = block.open_start - from + to,
          .open_end = block.open_end - from + to,
          .close_start = block.close_start - from + to,
          .close_end = block.close_end - from + to};
}

IrByteSpanV0 moved_span(IrByteSpanV0 span, uint64_t from, uint64_t to) {
  return {span.first - from + to, span.second - from + to};
}

// What lies between two kept stretches: [old_start, old_end) of the old text
// was rewritten as [new_start, new_end) of the new one.
struct RewrittenText {
  uint64_t old_start = 0;
  uint64_t old_end = 0;
  uint64_t new_start = 0;
  uint64_t new_end = 0;
  // Read from the parse of the new text alone, moved into the whole text.
  std::optional<IrByteSpanV0> first_open{};
  std::optional<IrByteSpanV0> last_close{};
};

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// `blocks_of_edited_ir_text` without the whole parse: none when only
// a whole parse can tell. Kept text is text that parses as it did, since a
// statement of the top level reads the same wherever it stands: nothing
// before it changes how it is read, and a clean sheet's statements look no
// further than their own end. So the blocks of kept statements move with
// them, each rewritten stretch gives the blocks of its own parse, and only
// the blocks of the root and the sheet node, which run from the first `{` of
// the text to its last `}`, are made again.
std::optional<std::vector<IrBlockSpanV0>>
spliced_block_spans(zavel_syntax::StyleDialect dialect, std::string_view old_text,
                    std::span<const IrBlockSpanV0> old_blocks, std::string_view new_text,
                    std::span<const IrKeptTextV0> kept) {
  // A byte order mark moves the start of the tree; such texts are parsed.
  if (old_blocks.empty() || old_text.starts_with(BYTE_ORDER_MARK) ||
      new_text.starts_with(BYTE_ORDER_MARK)) {
    return std::nullopt;
  }
  std::vector<IrKeptTextV0> stretches;
  std::vector<RewrittenText> rewritten;
  uint64_t old_at = 0;
  uint64_t new_at = 0;
  uint64_t rewritten_bytes = 0;
  const auto rewrite_up_to = [&](uint64_t old_end, uint64_t new_end) {
    if (old_end == old_at && new_end == new_at) return;
    rewritten.push_back(
        {.old_start = old_at, .old_end = old_end, .new_start = new_at, .new_end = new_end});
    rewritten_bytes += new_end - new_at;
  };
  for (const IrKeptTextV0& stretch : kept) {
    if (stretch.length == 0) continue;
    if (stretch.old_start < old_at || stretch.new_start < new_at ||
        stretch.length > old_text.size() - stretch.old_start ||
        stretch.length > new_text.size() - stretch.new_start ||
        old_text.substr(stretch.old_start, stretch.length) !=
            new_text.substr(stretch.new_start, stretch.length)) {
      return std::nullopt;
    }
    rewrite_up_to(stretch.old_start, stretch.new_start);
    stretches.push_back(stretch);
    old_at = stretch.old_start + stretch.length;
    new_at = stretch.new_start + stretch.length;
  }
  rewrite_up_to(old_text.size(), new_text.size());
  // Parsing the rewritten text alone pays while it is a small share.
  if (rewritten_bytes * 2 > new_text.size()) return std::nullopt;

  // The root's block (the sheet node's is the same): it starts at 0, and
  // every block starting there shares its `{` and ends at or before its `}`.
  const auto past_root =
      std::ranges::upper_bound(old_blocks, uint64_t{0}, {}, &IrBlockSpanV0::start);
  if (past_root == old_blocks.begin()) return std::nullopt;
  const IrBlockSpanV0 old_root = *std::prev(past_root);
  // A root block that a kept statement also owns stays only if the root's
  // is the same after the edit.
  const bool root_is_kept = !stretches.empty() && stretches.front().old_start == 0 &&
                            old_root.close_end <= stretches.front().length;

  std::vector<IrBlockSpanV0> blocks;
  blocks.reserve(old_blocks.size());
  for (const IrBlockSpanV0& block : old_blocks) {
    if (block == old_root && !root_is_kept) continue;
    const auto stretch =
        std::ranges::upper_bound(stretches, block.start, {}, &IrKeptTextV0::old_start);
    if (stretch != stretches.begin()) {
      const IrKeptTextV0& holder = *std::prev(stretch);
      if (block.close_end <= holder.old_start + holder.length) {
        blocks.push_back(moved_block(block, holder.old_start, holder.new_start));
        continue;
      }
    }
    const auto part =
        std::ranges::upper_bound(rewritten, block.start, {}, &RewrittenText::old_start);
    // A block across kept and rewritten text is a statement cut in two.
    if (part == rewritten.begin() || block.close_end > std::prev(part)->old_end) {
      return std::nullopt;
    }
  }

  // The kept blocks came in order and moved with their stretches, which
  // keep their order: they stay sorted.
  const std::size_t kept_blocks = blocks.size();
  for (RewrittenText& part : rewritten) {
    if (part.new_start == part.new_end) continue;
    const std::string_view text = new_text.substr(part.new_start, part.new_end - part.new_start);
    // What a deleted statement leaves between kept ones is mostly white
    // space alone, which every dialect reads as no statement and no block
    // without a diagnostic: it would cost a parse each and tell nothing.
    if (text.find_first_not_of(" \t\n\f\r") == std::string_view::npos) continue;
    const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_only(text, dialect);
    if (!parse.diagnostics.empty() || parse.source_offset != 0) return std::nullopt;
    // Below the root and the sheet node: the statements.
    TreeScan scan = scan_tree(*parse.green, 0, parse.token_texts(), ScanExtras::StatementEnd, 2);
    // A kept statement after it starts afresh only after a closed block.
    const bool ends_statement = !scan.last_significant ||
                                *scan.last_significant == SyntaxKind::RightBrace ||
                                part.new_end == new_text.size();
    if (!scan.braces_balanced || !scan.groups_balanced || !ends_statement) return std::nullopt;
    for (const IrBlockSpanV0& block : scan.block_spans) {
      blocks.push_back(moved_block(block, 0, part.new_start));
    }
    if (scan.first_open) part.first_open = moved_span(*scan.first_open, 0, part.new_start);
    if (scan.last_close) part.last_close = moved_span(*scan.last_close, 0, part.new_start);
  }

  // The first `{` of the new text: the first kept stretch or rewritten
  // stretch that has one. A kept stretch knows its own only when it holds
  // the first of the old text, and has none when it comes before that.
  const IrByteSpanV0 old_open{old_root.open_start, old_root.open_end};
  const IrByteSpanV0 old_close{old_root.close_start, old_root.close_end};
  std::optional<IrByteSpanV0> first_open;
  std::optional<IrByteSpanV0> last_close;
  {
    std::size_t next_stretch = 0;
    std::size_t next_part = 0;
    while (!first_open && (next_stretch < stretches.size() || next_part < rewritten.size())) {
      const bool part_first = next_stretch == stretches.size() ||
                              (next_part < rewritten.size() &&
                               rewritten[next_part].new_start <= stretches[next_stretch].new_start);
      if (part_first) {
        first_open = rewritten[next_part++].first_open;
        continue;
      }
      const IrKeptTextV0& stretch = stretches[next_stretch++];
      if (old_open.first < stretch.old_start) return std::nullopt;
      if (old_open.first < stretch.old_start + stretch.length) {
        first_open = moved_span(old_open, stretch.old_start, stretch.new_start);
      }
    }
  }
  {
    std::size_t left_stretches = stretches.size();
    std::size_t left_parts = rewritten.size();
    while (!last_close && (left_stretches > 0 || left_parts > 0)) {
      const bool part_last =
          left_stretches == 0 || (left_parts > 0 && rewritten[left_parts - 1].new_start >=
                                                        stretches[left_stretches - 1].new_start);
      if (part_last) {
        last_close = rewritten[--left_parts].last_close;
        continue;
      }
      const IrKeptTextV0& stretch = stretches[--left_stretches];
      if (old_close.first >= stretch.old_start + stretch.length) return std::nullopt;
      if (old_close.first >= stretch.old_start) {
        last_close = moved_span(old_close, stretch.old_start, stretch.new_start);
      }
    }
  }
  std::optional<IrBlockSpanV0> root;
  if (first_open && last_close && last_close->first >= first_open->second) {
    root = IrBlockSpanV0{.start = 0,
                         .open_start = first_open->first,
                         .open_end = first_open->second,
                         .close_start = last_close->first,
                         .close_end = last_close->second};
    blocks.push_back(*root);
  }
  if (root_is_kept && root != old_root) return std::nullopt;
  return sorted_distinct_after(std::move(blocks), kept_blocks);
}

}  // namespace

IrTextBlocksV0 blocks_of_edited_ir_text(std::string_view language, const IrTextBlocksV0& old,
                                        std::string_view old_text, std::string_view new_text,
                                        std::span<const IrKeptTextV0> kept) {
  const std::optional<zavel_syntax::StyleDialect> dialect = dialect_of_ir_language(language);
  if (!dialect) return {};
  // Indented Sass reads statements by their indentation, which a stretch
  // alone does not show.
  if (old.parses_cleanly && *dialect != zavel_syntax::StyleDialect::Sass) {
    if (std::optional<std::vector<IrBlockSpanV0>> spliced =
            spliced_block_spans(*dialect, old_text, old.block_spans, new_text, kept)) {
      return {.block_spans = std::move(*spliced), .parses_cleanly = true};
    }
  }
  return blocks_of_source(new_text, *dialect);
}

std::vector<IrBlockIndicesV0> block_indices_for_spans(std::span<const IrByteSpanV0> spans,
                                                      std::span<const IrBlockSpanV0> block_spans) {
  assert(block_spans.size() <= UINT32_MAX && "more blocks than an index holds");
  // Each block as the span from its owner's start to its `}`'s end, and as
  // its body between the braces.
  std::vector<IrByteSpanV0> extents;
  std::vector<IrByteSpanV0> bodies;
  extents.reserve(block_spans.size());
  bodies.reserve(block_spans.size());
  for (const IrBlockSpanV0& block : block_spans) {
    extents.emplace_back(block.start, block.close_end);
    bodies.emplace_back(block.open_end, block.close_start);
  }
  // The blocks by extent, each with its index in the list, the earlier
  // first among equal extents.
  std::vector<std::pair<IrByteSpanV0, std::size_t>> by_extent;
  by_extent.reserve(block_spans.size());
  for (std::size_t i = 0; i < block_spans.size(); ++i) by_extent.emplace_back(extents[i], i);
  if (!std::ranges::is_sorted(by_extent)) std::ranges::sort(by_extent);

  // The non-empty spans by ascending start, so that the blocks starting at
  // or right after each are found moving forward. Lowered nodes come so, and
  // are read in place; others are picked out and ordered.
  const bool in_place = std::ranges::none_of(spans, [](const IrByteSpanV0& span) {
    return span.first == span.second;
  }) && std::ranges::is_sorted(spans, {}, &IrByteSpanV0::first);
  std::vector<std::size_t> placed;
  std::vector<IrByteSpanV0> picked_spans;
  if (!in_place) {
    for (std::size_t k = 0; k < spans.size(); ++k) {
      if (spans[k].first != spans[k].second) placed.push_back(k);
    }
    const auto start_of = [&](std::size_t k) { return spans[k].first; };
    if (!std::ranges::is_sorted(placed, {}, start_of)) {
      std::ranges::stable_sort(placed, {}, start_of);
    }
    picked_spans.reserve(placed.size());
    for (const std::size_t k : placed) picked_spans.push_back(spans[k]);
  }
  const std::span<const IrByteSpanV0> placed_spans =
      in_place ? spans : std::span<const IrByteSpanV0>(picked_spans);
  // The position in `spans` of the k-th placed span.
  const auto position = [&](std::size_t k) { return in_place ? k : placed[k]; };

  // Whether a block inside `span` may start at or after `first_inside`
  // (the first block starting at or after the span), where `after_start` is
  // the first starting after the span starts. The blocks starting where the
  // first does come by ascending end, so when the first ends past the span
  // all of them do: the first block's selector and the rule it begins are
  // the common case, and the search then has nothing to look for.
  const auto may_hold_block = [&](auto first_inside, auto after_start, IrByteSpanV0 span) {
    if (first_inside == by_extent.end() || first_inside->first.first >= span.second) return false;
    if (first_inside->first.second <= span.second) return true;
    const auto next =
        first_inside->first.first == span.first
            ? after_start
            : std::ranges::upper_bound(first_inside, by_extent.end(), first_inside->first.first, {},
                                       [](const auto& entry) { return entry.first.first; });
    return next != by_extent.end() && next->first.first < span.second;
  };

  std::vector<IrBlockIndicesV0> choices(spans.size());
  const std::vector<std::optional<std::size_t>> enclosing =
      span_search::smallest_holding(bodies, placed_spans);
  // Spans that own no block of their own extent and that some block starts
  // inside, not counting blocks that end past them: only those may hold a
  // smaller one. (A block is never empty: it holds at least its braces.)
  std::vector<std::size_t> unmatched;
  std::vector<IrByteSpanV0> unmatched_spans;
  auto first_inside = by_extent.begin();  // the first block starting at or after the span
  auto after_start = by_extent.begin();   // the first block starting after the span starts
  for (std::size_t k = 0; k < placed_spans.size(); ++k) {
    const IrByteSpanV0 span = placed_spans[k];
    choices[position(k)].enclosing_block = block_index(enclosing[k]);
    while (first_inside != by_extent.end() && first_inside->first.first < span.first) {
      ++first_inside;
    }
    after_start = std::max(after_start, first_inside);
    while (after_start != by_extent.end() && after_start->first.first == span.first) {
      ++after_start;
    }
    const auto match = std::lower_bound(first_inside, after_start, std::pair(span, std::size_t{0}));
    if (match != after_start && match->first == span) {
      choices[position(k)].block = block_index(match->second);
    } else if (may_hold_block(first_inside, after_start, span)) {
      unmatched.push_back(position(k));
      unmatched_spans.push_back(span);
    }
  }
  const std::vector<std::optional<std::size_t>> inside =
      span_search::smallest_inside(extents, unmatched_spans);
  for (std::size_t k = 0; k < unmatched.size(); ++k) {
    choices[unmatched[k]].block = block_index(inside[k]);
  }
  return choices;
}

void assign_candidate_block_spans(std::span<IrLoweringCandidateV0> candidates,
                                  std::span<const IrBlockSpanV0> block_spans) {
  std::vector<IrByteSpanV0> spans;
  spans.reserve(candidates.size());
  for (const IrLoweringCandidateV0& candidate : candidates) {
    spans.emplace_back(candidate.start, candidate.end);
  }
  const std::vector<IrBlockIndicesV0> choices = block_indices_for_spans(spans, block_spans);
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    candidates[k].block = block_at(block_spans, choices[k].block);
    candidates[k].enclosing_block = block_at(block_spans, choices[k].enclosing_block);
  }
}

std::vector<IrLoweringCandidateV0>
ordered_distinct_candidates(std::vector<IrLoweringCandidateV0> candidates) {
  order_and_merge(candidates);
  return candidates;
}

std::vector<IrLoweringCandidateV0>
css_module_value_statement_candidates(const ParsedStyleFacts& facts,
                                      const CssModuleNodeSpansV0& nodes) {
  std::vector<IrByteSpanV0> fact_spans;
  for (const auto& fact : facts.css_module_values) {
    if (fact.kind == zavel_parser::facts::ParsedCssModuleValueFactKind::Reference) continue;
    fact_spans.push_back(span_of(fact));
  }
  return candidates_on_nodes(nodes.module_blocks, fact_spans, IrNodeKindV0::AtRule);
}

std::vector<IrLoweringCandidateV0>
css_module_composes_declaration_candidates(const ParsedStyleFacts& facts,
                                           const CssModuleNodeSpansV0& nodes) {
  std::vector<IrByteSpanV0> fact_spans;
  std::ranges::transform(facts.css_module_composes, std::back_inserter(fact_spans),
                         span_of<zavel_parser::facts::ParsedCssModuleComposesFact>);
  return sorted_distinct(
      candidates_on_nodes(nodes.composes_declarations, fact_spans, IrNodeKindV0::Declaration));
}

std::vector<IrLoweringCandidateV0> icss_module_block_candidates(const ParsedStyleFacts& facts,
                                                                const CssModuleNodeSpansV0& nodes) {
  std::vector<IrByteSpanV0> fact_spans;
  std::ranges::transform(facts.icss, std::back_inserter(fact_spans),
                         span_of<zavel_parser::facts::ParsedIcssFact>);
  return sorted_distinct(candidates_on_nodes(nodes.module_blocks, fact_spans, IrNodeKindV0::Rule));
}

void assign_parent_links(TransformIrV0& ir) {
  std::vector<IrByteSpanV0> spans;
  spans.reserve(ir.nodes.size());
  for (const IrNodeV0& node : ir.nodes) spans.emplace_back(node.start, node.end);
  ParentLinks links = parent_links_of(spans);
  for (std::size_t position = 0; position < ir.nodes.size(); ++position) {
    ir.nodes[position].parent = links.parents[position];
    ir.nodes[position].child_list = links.child_lists[position];
  }
  ir.child_ids = std::move(links.child_ids);
}

}  // namespace zavel_transform_cst::transform_ir::lowering
