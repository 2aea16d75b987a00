/*
 * Reads a style sheet's IR as a map from selector, property and at-rule context to the value that
 * wins there, and compares two such maps, so that a pass's output can be checked against its
 * input. An observer first walks the IR tree to give each live node the selector and context it
 * inherits, then reads declarations from block text, child nodes or parser facts into candidates
 * in source order. Folding the candidates in that order applies a small cascade, so they must be
 * sorted before they are folded. The text readers share one byte scan that knows quotes, comments
 * and brackets, and the spacing rules that make differently printed selectors and preludes equal.
 * The comparison counts entries that vanished, appeared or changed, and any such entry means the
 * sheet is not preserved.
 */
#include "zavel-transform-passes/src/runtime/semantic_preservation.hpp"

#include "json_record/src/record.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/split.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/byte_ranges.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/selectors.hpp"
#include "zavel-transform-passes/src/model.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace zavel_transform_passes::runtime::semantic_preservation {
namespace {

using helpers::identifiers::CssClassNameSet;
using zavel_parser::public_product::syntax_index::ParserDeclarationSyntaxFactV0;
using zavel_transform_cst::transform_ir::IrBlockSpanV0;
using zavel_transform_cst::transform_ir::IrNodeIdV0;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;

// The largest source order, at which sums stop growing.
constexpr uint64_t MAX_ORDER = std::numeric_limits<uint64_t>::max();
constexpr std::string_view INPUT_LABEL = "zavel-transform-passes.semantic-comparison.input";
constexpr std::string_view OUTPUT_LABEL = "zavel-transform-passes.semantic-comparison.output";

// The test subtracts from the maximum instead of adding first, as an unsigned sum would wrap: with
// `b` at 5, any `a` above the maximum less 5 gives the maximum. A wrapped order would sort a late
// declaration before the early ones.
uint64_t saturating_add(uint64_t a, uint64_t b) { return a > MAX_ORDER - b ? MAX_ORDER : a + b; }

std::string_view trim(std::string_view text) { return zavel_syntax::utf8::trim_white_space(text); }

// -- Top-level scanning ---------------------------------------------------------------

// The quote and bracket state of a left-to-right scan: inside a quote a
// backslash escapes the next byte and the opening quote closes it; outside,
// "(" and "[" nest and a backslash means nothing.
struct TopLevelScan {
  // The byte that opened the current quote, 0 outside quotes; only the same byte closes it, so an
  // apostrophe inside double quotes is plain text.
  char quote = 0;
  bool escaped = false;
  bool in_comment = false;
  // The byte before the current one, by which the two-byte comment marks are known; 0 where that
  // byte must not count towards a mark.
  char previous = 0;
  uint64_t parentheses = 0;
  uint64_t brackets = 0;

  // Whether `c` stands outside quotes and comments; the state then moves
  // past it. A comment is opaque, so that a ";" or "," written in one splits
  // nothing; the "/" that opens it still stands outside.
  bool step(char c) {
    const char before = previous;
    previous = c;
    if (in_comment) {
      if (before == '*' && c == '/') {
        in_comment = false;
        previous = 0;
      }
      return false;
    }
    if (quote == 0 && before == '/' && c == '*') {
      in_comment = true;
      previous = 0;
      return false;
    }
    if (quote != 0) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == quote) {
        quote = 0;
      }
      return false;
    }
    switch (c) {
    case '"':
    case '\'':
      quote = c;
      return false;
    case '(':
      // The count stops at its maximum instead of wrapping to 0, which would read as top level.
      if (parentheses != std::numeric_limits<uint64_t>::max()) ++parentheses;
      break;
    case ')':
      // A stray closer is ignored, so the text after it still counts as top level instead of the
      // count wrapping to a huge depth.
      if (parentheses > 0) --parentheses;
      break;
    case '[':
      if (brackets != std::numeric_limits<uint64_t>::max()) ++brackets;
      break;
    case ']':
      if (brackets > 0) --brackets;
      break;
    default:
      break;
    }
    return true;
  }

  // Does not look at `in_comment`: a caller must also have the true answer of `step` for the byte.
  // As the state has already moved past that byte, it is false right after an opening "(" and true
  // right after the ")" that matches it.
  bool at_top() const { return quote == 0 && parentheses == 0 && brackets == 0; }
};

// Whether `text` holds "{", "}" or "/*" outside quotes: what no declaration
// or declaration list read from text may hold.
bool holds_block_or_comment(std::string_view text) {
  TopLevelScan scan;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (!scan.step(c)) {
      if (scan.in_comment) return true;
      continue;
    }
    if (c == '{' || c == '}') return true;
  }
  return false;
}

// One trimmed piece of a split and the offset of its first byte.
struct Piece {
  // A view into the text that was split, which must outlive the piece.
  std::string_view text{};
  uint64_t offset = 0;
};

// The non-empty trimmed pieces of `text` between top-level `SEPARATOR`s.
template <char SEPARATOR> std::vector<Piece> split_top_level(std::string_view text) {
  namespace split = zavel_syntax::split;
  std::vector<Piece> pieces;
  split::for_each_top_level_piece<split::TopLevelSplit{
      .separator = SEPARATOR,
      .nesting = split::PARENTHESES | split::BRACKETS | split::STRINGS | split::COMMENTS,
      .balance = split::Balance::Lenient,
      .empty = split::EmptyPiece::Skipped}>(text, [&](std::string_view piece, std::size_t start) {
    pieces.push_back({piece, start});
  });
  return pieces;
}

// The offset of the first `wanted` outside quotes, comments and brackets: for ":" in "a(b:c):d" it
// is 6, not 3. An opening bracket can't be found this way, since the scan is already inside it
// when the test is made.
std::optional<std::size_t> find_top_level(std::string_view text, char wanted) {
  TopLevelScan scan;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const bool outside = scan.step(c);
    if (outside && c == wanted && scan.at_top()) return at;
  }
  return std::nullopt;
}

// The size test comes before the boundary tests, so those see only offsets within the text. A
// caller may then cut the slice without `substr` throwing or a multi-byte character being split.
bool is_valid_slice(std::string_view text, uint64_t start, uint64_t end) {
  return start <= end && end <= text.size() && zavel_syntax::utf8::is_char_boundary(text, start) &&
         zavel_syntax::utf8::is_char_boundary(text, end);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = zavel_syntax::keyword::fold_ascii(c);
  return out;
}

// `normalized` (its white space already single spaces) without the spaces
// that separate nothing: those after a byte of `after`, before a byte of
// `before`, and, with `at_keyword_parenthesis`, the one between a leading
// at-keyword and a "(" right after it. Printers respace these freely
// ("(min-width: 1px)" and "(min-width:1px)", ":not(.a,.b)" and
// ":not(.a, .b)") without changing a token. Quoted text and comments are
// kept as written.
std::string without_insignificant_spaces(std::string_view normalized, std::string_view after,
                                         std::string_view before, bool at_keyword_parenthesis) {
  // With `after` "(:,", `before` ")," and the at-keyword flag, "@media screen and (min-width:
  // 1px)" becomes "@media screen and (min-width:1px)": the space before "(" stays, as it follows
  // "and" and not the at-keyword.
  std::string out;
  out.reserve(normalized.size());
  TopLevelScan scan;
  // True until the first space or "(", that is, while the scan is still in the leading at-keyword.
  bool in_at_keyword = at_keyword_parenthesis && normalized.starts_with('@');
  for (std::size_t at = 0; at < normalized.size(); ++at) {
    const char c = normalized[at];
    const bool outside = scan.step(c);
    if (outside && c == ' ') {
      // 0 at the end of the text, which the test below must not look up in `before`.
      const char next = at + 1 < normalized.size() ? normalized[at + 1] : 0;
      const bool ends_at_keyword = in_at_keyword && next == '(';
      in_at_keyword = false;
      // Looks at the last byte kept, not the last byte read, so the decision rests on what the
      // space would follow in the result.
      if (ends_at_keyword || (!out.empty() && after.find(out.back()) != std::string_view::npos) ||
          (next != 0 && before.find(next) != std::string_view::npos)) {
        continue;
      }
    } else if (c == '(') {
      in_at_keyword = false;
    }
    out.push_back(c);
  }
  return out;
}

bool is_ascii_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// `text` read as one declaration, once it is known to hold no block or
// comment.
std::optional<SemanticDeclarationV0> read_declaration(std::string_view text,
                                                      uint64_t source_order) {
  // The first top-level colon divides the declaration, so colons later in the value, as in a url,
  // stay in the value.
  const std::optional<std::size_t> colon = find_top_level(text, ':');
  if (!colon) return std::nullopt;
  const std::string_view property = trim(text.substr(0, *colon));
  const std::string_view value = trim(text.substr(*colon + 1));
  // Both sides must hold something: "color:" and ": red" are no declarations.
  if (property.empty() || value.empty()) return std::nullopt;
  // Custom property names are case-sensitive and keep their spelling; other names are lowered, so
  // that "Color" and "color" give one key.
  SemanticDeclarationV0 declaration{.property = property.starts_with("--") ? std::string(property)
                                                                           : ascii_lower(property),
                                    .value = normalize_space(value),
                                    .source_order = source_order};
  if (const std::size_t bang = value.find('!'); bang != std::string_view::npos) {
    // Trimmed, so that "red ! important" sets the flag as "red !important" does. The mark is not
    // cut out of the value, which was normalized whole above.
    const std::string_view after = trim(value.substr(bang + 1));
    declaration.important =
        zavel_syntax::keyword::CssKeywordText(after).strip_prefix("important").has_value();
  }
  return declaration;
}

// The pieces of a block text as declarations, each ordered by `base_order`
// plus the offset of its text. With `checked`, the whole text is known to
// hold no block or comment, and the pieces are not scanned for them again.
std::vector<SemanticDeclarationV0> declarations_of_pieces(std::string_view text,
                                                          uint64_t base_order, bool checked) {
  // A text "a:b; c:d" with a base order of 10 gives the orders 10 and 15, the offsets of the two
  // declarations in the source.
  std::vector<SemanticDeclarationV0> declarations;
  for (const Piece& piece : split_top_level<';'>(text)) {
    // Only the piece at fault is passed over and its neighbours are kept, unlike
    // `semantic_declarations_from_block`, which refuses the whole text.
    if (!checked && holds_block_or_comment(piece.text)) continue;
    if (auto declaration = read_declaration(piece.text, saturating_add(base_order, piece.offset))) {
      declarations.push_back(std::move(*declaration));
    }
  }
  return declarations;
}

// -- Text block views -----------------------------------------------------------------

// A node's text with the offsets of its prelude and block, relative to the
// text; `base` is where the text starts in the IR source, which orders the
// declarations read from it.
struct BlockView {
  std::string_view text{};
  uint64_t base = 0;
  uint64_t prelude_start = 0;
  uint64_t prelude_end = 0;
  uint64_t content_start = 0;
  uint64_t content_end = 0;
  // Just past the closing brace, where the content end stands before it.
  uint64_t end = 0;
  // Of a synthesized text, every block of it; an original node's are read
  // from the IR's list when asked for.
  std::optional<std::vector<IrBlockSpanV0>> synthesized_blocks{};

  // The trimmed text before the opening brace, or none when the offsets do not cut the text at
  // character boundaries.
  std::optional<std::string_view> prelude() const {
    if (!is_valid_slice(text, prelude_start, prelude_end)) return std::nullopt;
    return trim(text.substr(prelude_start, prelude_end - prelude_start));
  }
};

// The replacement text of a changed node, none for an untouched one. Callers ask for it before
// reading the source, since the source still holds the old text of a changed node.
std::optional<std::string_view> synthesized_text(const TransformIrV0& ir, const IrNodeV0& node) {
  if (!node.dirty) return std::nullopt;
  return zavel_transform_cst::transform_ir::node_replacement_text(ir, node);
}

// Gives one shape to two kinds of node: a changed one has its replacement text scanned for blocks,
// an untouched one uses the block the IR recorded. None when there is no block to view.
std::optional<BlockView> node_text_block_view(const TransformIrV0& ir, const IrNodeV0& node) {
  if (const std::optional<std::string_view> text = synthesized_text(ir, node)) {
    std::vector<IrBlockSpanV0> blocks =
        zavel_transform_cst::transform_ir::lowering::block_spans_for_ir_text(ir.language, *text);
    const IrBlockSpanV0* chosen = nullptr;
    for (const IrBlockSpanV0& block : blocks) {
      // The node's own block begins with the text, and of several that do, the one closing last
      // encloses the others.
      if (block.start == 0 && (!chosen || block.close_end >= chosen->close_end)) chosen = &block;
    }
    if (!chosen) return std::nullopt;
    BlockView view{.text = *text,
                   .base = node.start,
                   .prelude_start = chosen->start,
                   .prelude_end = chosen->open_start,
                   .content_start = chosen->open_end,
                   .content_end = chosen->close_start,
                   .end = chosen->close_end};
    // The list is kept so that `view_blocks` need not scan the text a second time. The chosen
    // block's offsets were copied into the view before the list moves.
    view.synthesized_blocks = std::move(blocks);
    return view;
  }
  const std::optional<IrBlockSpanV0> block =
      zavel_transform_cst::transform_ir::node_block(ir, node);
  if (!block || !is_valid_slice(ir.source, node.start, node.end)) return std::nullopt;
  // Each offset is checked before the node's start is taken from it, as an unsigned difference
  // below zero would wrap to a huge offset.
  if (block->start < node.start || block->open_start < node.start || block->open_end < node.start ||
      block->close_start < node.start || block->close_end < node.start) {
    return std::nullopt;
  }
  return BlockView{.text = std::string_view(ir.source).substr(node.start, node.end - node.start),
                   .base = node.start,
                   .prelude_start = block->start - node.start,
                   .prelude_end = block->open_start - node.start,
                   .content_start = block->open_end - node.start,
                   .content_end = block->close_start - node.start,
                   .end = block->close_end - node.start};
}

// The blocks inside a view, relative to its text, in order.
std::vector<IrBlockSpanV0> view_blocks(const TransformIrV0& ir, const BlockView& view) {
  if (view.synthesized_blocks) return *view.synthesized_blocks;
  std::vector<IrBlockSpanV0> blocks;
  const uint64_t end = view.base + view.text.size();
  // A binary search, so the IR's block list must be sorted by start.
  auto at = std::ranges::lower_bound(ir.block_spans, view.base, {}, &IrBlockSpanV0::start);
  for (; at != ir.block_spans.end() && at->start < end; ++at) {
    // A block that starts inside the view but closes beyond it is not within the view; later ones
    // may still be, so the loop goes on.
    if (at->close_end > end) continue;
    // Rebased to the view: with a base of 100, a block starting at 120 starts at 20.
    blocks.push_back({at->start - view.base, at->open_start - view.base, at->open_end - view.base,
                      at->close_start - view.base, at->close_end - view.base});
  }
  return blocks;
}

// -- Closed class scope -----------------------------------------------------------------

// Whether one of the selector's owner classes is among `names`; a selector
// whose owners cannot be read might be anyone's and is kept.
bool owner_is_among(std::string_view selector, const CssClassNameSet& names) {
  const auto owners = helpers::selectors::selector_branch_owner_class_names(selector);
  if (!owners) return true;
  // Owners that were read but are none give false: only unreadable owners keep a selector without
  // a match.
  return std::ranges::any_of(*owners,
                             [&](const std::string& owner) { return names.contains(owner); });
}

// -- The observer ---------------------------------------------------------------------

// What a rule or at-rule inherits from the rules around it.
struct ContainerInfo {
  // For a rule inside "@supports" inside "@media" this is both components joined by "|", outermost
  // first.
  std::string context_below{};      // the at-rule context of its ancestors
  std::string context_including{};  // with its own component, for an at-rule
  // The selector its ancestors and it contribute; none without any
  // contribution, `selector_failed` when one could not be expanded.
  std::optional<std::string> selector{};
  // Once set it passes to every rule and at-rule below, as a selector can't be expanded from an
  // unknown outer one.
  bool selector_failed = false;
  // The nearest enclosing style rule, however many at-rules stand between.
  std::optional<IrNodeIdV0> style_rule_ancestor{};
  // The style rule this info is of, which is the ancestor of what it holds.
  std::optional<IrNodeIdV0> own_rule{};
};

// Marks a node that the walk has not reached, and a parent that has no info to inherit.
constexpr uint32_t NOT_LIVE = std::numeric_limits<uint32_t>::max();

// Observes one IR for one scope. It keeps references to the IR, the scope and the collectors,
// which must outlive it, and hands its result out by move, so `candidates` is called once per
// observer.
class Observer {
public:
  Observer(const TransformIrV0& ir, const SemanticObservationScopeV0& scope,
           const TransformPassCollectorsV0& collectors)
      : ir_(ir), scope_(scope), collectors_(collectors), excluded_(scope.excluded_ranges) {
    // An empty set would say that no class is reachable, so `filtered_keys` asks the scope whether
    // names were given at all before it uses the set.
    if (scope.closed_class_names) closed_classes_ = CssClassNameSet(*scope.closed_class_names);
  }

  std::vector<SemanticDeclarationCandidateV0> candidates() {
    // Must come first: the loop below and both observe methods look up infos that the walk fills
    // in. The infos no longer grow after it, so references into them hold from here on.
    walk_tree();
    for (IrNodeIdV0 id = 0; id < ir_.nodes.size(); ++id) {
      const IrNodeV0& node = ir_.nodes[id];
      // A rule or at-rule is left out when an excluded range contains it; single declarations and
      // collector facts are tested by overlap instead.
      if (info_of_[id] == NOT_LIVE || excluded_.contains(node.start, node.end)) continue;
      if (node.kind == IrNodeKindV0::Rule) {
        observe_style_rule(node, infos_[info_of_[id]]);
      } else if (node.kind == IrNodeKindV0::AtRule) {
        observe_at_rule(node, infos_[info_of_[id]]);
      }
    }
    append_facts(collectors_.css_modules_value_semantic_facts, "css-modules");
    append_facts(collectors_.css_custom_property_semantic_facts, "css-custom-properties");
    // The fold into an observation lets later candidates override earlier ones, so it needs source
    // order. The sort is stable so that candidates at one offset keep the order they were pushed
    // in.
    std::ranges::stable_sort(candidates_, {}, &SemanticDeclarationCandidateV0::source_order);
    return std::move(candidates_);
  }

private:
  // Walks the tree from the roots, skipping deleted subtrees, and gives
  // every rule and at-rule what it inherits. A node not reached has a
  // deleted ancestor or a broken link and is not observed.
  void walk_tree() {
    // Also the walk's record of visited nodes, one slot per node.
    info_of_.assign(ir_.nodes.size(), NOT_LIVE);
    struct Visit {
      IrNodeIdV0 id = 0;
      uint32_t parent_info = NOT_LIVE;
    };
    std::vector<Visit> stack;
    // Pushed in reverse, as the stack gives back the last one first; the roots are then visited in
    // their own order.
    for (auto root = ir_.roots.rbegin(); root != ir_.roots.rend(); ++root) {
      stack.push_back({*root, NOT_LIVE});
    }
    while (!stack.empty()) {
      const Visit visit = stack.back();
      stack.pop_back();
      // An id out of range is a broken link and is skipped. A node reached a second time keeps its
      // first info, which also ends the walk if links form a cycle.
      if (visit.id >= ir_.nodes.size() || info_of_[visit.id] != NOT_LIVE) continue;
      const IrNodeV0& node = ir_.nodes[visit.id];
      // Its children are not pushed, so the whole subtree stays marked as not live.
      if (node.deleted) continue;
      uint32_t info = visit.parent_info;
      if (node.kind == IrNodeKindV0::Rule || node.kind == IrNodeKindV0::AtRule) {
        // The index is taken before the push that fills it. Infos are named by index and not by
        // address, since a growing vector moves them.
        info = static_cast<uint32_t>(infos_.size());
        infos_.push_back(container_info(visit.id, node, visit.parent_info));
      }
      // The infos of plain nodes are their parents'; a root that is none gets
      // an empty one.
      if (info == NOT_LIVE) {
        info = static_cast<uint32_t>(infos_.size());
        infos_.emplace_back();
      }
      // Set before the children are pushed, so a child linking back to this node finds it visited.
      info_of_[visit.id] = info;
      const auto children = zavel_transform_cst::transform_ir::node_children(ir_, node);
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        stack.push_back({*child, info});
      }
    }
  }

  // Builds a node's info from its parent's, which exists already because the walk visits parents
  // first. A style rule adds to the selector, an at-rule to the context, and "@nest" with a
  // selector adds that selector.
  ContainerInfo container_info(IrNodeIdV0 id, const IrNodeV0& node, uint32_t parent_info) {
    ContainerInfo info;
    if (parent_info != NOT_LIVE) {
      const ContainerInfo& parent = infos_[parent_info];
      // What includes the parent's own component is the context its children stand in.
      info.context_below = parent.context_including;
      info.selector = parent.selector;
      info.selector_failed = parent.selector_failed;
      // In ".a { @media print { @supports (x:y) {} } }" both at-rules get ".a": the first because
      // its parent is the rule, the second through the first.
      info.style_rule_ancestor = parent.own_rule ? parent.own_rule : parent.style_rule_ancestor;
    }
    info.context_including = info.context_below;
    const std::optional<BlockView> view = node_text_block_view(ir_, node);
    const std::optional<std::string_view> prelude = view ? view->prelude() : std::nullopt;
    if (node.kind == IrNodeKindV0::Rule) {
      info.own_rule = id;
      if (!prelude) {
        // Without a readable prelude the selector is unknown, and keeping the inherited one would
        // credit this rule's declarations to its parent.
        info.selector_failed = true;
      } else {
        contribute_selector(info, *prelude);
      }
      return info;
    }
    // An at-rule without a block has no prelude view, so its whole text stands in: the replacement
    // text if changed, otherwise the source slice. If none can be read it stays empty and adds no
    // component.
    std::string_view context_prelude;
    if (prelude) {
      context_prelude = *prelude;
    } else if (const auto text = synthesized_text(ir_, node)) {
      context_prelude = trim(*text);
    } else if (is_valid_slice(ir_.source, node.start, node.end)) {
      context_prelude =
          trim(std::string_view(ir_.source).substr(node.start, node.end - node.start));
    }
    info.context_including = join_context_components(
        info.context_below, at_rule_context_component_from_prelude(context_prelude));
    // The selector after "@nest" is expanded against the inherited one like a nested rule's.
    if (prelude && prelude->starts_with("@nest")) {
      const std::string_view rest = trim(prelude->substr(5));
      if (!rest.empty()) contribute_selector(info, rest);
    }
    return info;
  }

  // The first contribution is taken as written, as nothing encloses it; each later one is expanded
  // against what has been gathered. An expansion that fails sets the flag, and the first line
  // keeps it set.
  void contribute_selector(ContainerInfo& info, std::string_view contribution) const {
    if (info.selector_failed) return;
    if (!info.selector) {
      info.selector = std::string(contribution);
      return;
    }
    info.selector = expand(*info.selector, contribution);
    info.selector_failed = !info.selector;
  }

  std::optional<std::string> expand(std::string_view outer, std::string_view inner) const {
    // Nested selectors need the collector; without it an inner rule counts as failed and is not
    // observed, rather than keyed by a guess.
    if (!collectors_.expand_nested_selector) return std::nullopt;
    return collectors_.expand_nested_selector(outer, inner);
  }

  void observe_style_rule(const IrNodeV0& node, const ContainerInfo& info) {
    // A rule's own info holds its expanded selector.
    if (info.selector_failed || !info.selector) return;
    std::vector<std::string> keys = filtered_keys(*info.selector);
    if (keys.empty()) return;
    std::optional<std::vector<SemanticDeclarationV0>> declarations;
    // When the scope asks for parser facts, the block text is not read and the children path
    // supplies them.
    if (!scope_.use_declaration_facts) {
      if (const std::optional<BlockView> view = node_text_block_view(ir_, node)) {
        declarations = semantic_declarations_from_block(view->text, view->content_start,
                                                        view->content_end, view->base);
      }
    }
    // Also reached when the block holds a nested block or a comment, or no declaration at all,
    // since the text reader then gives none.
    if (!declarations) declarations = declarations_from_children(node);
    push_candidates(node, keys, info.context_below, *declarations);
  }

  // Inside a style rule an at-rule's declarations belong to that rule's selector: ".a { @media
  // print { color: red } }" is observed as ".a", "color" under "@media print". Outside one, the
  // blocks it holds are read as rules.
  void observe_at_rule(const IrNodeV0& node, const ContainerInfo& info) {
    const std::optional<BlockView> view = node_text_block_view(ir_, node);
    if (!view) return;
    const std::optional<std::string_view> prelude = view->prelude();
    if (!prelude || !passes_keyframes_gate(*prelude)) return;
    if (!info.style_rule_ancestor) {
      observe_top_level_at_rule(node, *view, info);
      return;
    }
    const uint32_t rule_info = info_of_[*info.style_rule_ancestor];
    if (rule_info == NOT_LIVE) return;
    const ContainerInfo& rule = infos_[rule_info];
    if (rule.selector_failed || !rule.selector) return;
    std::optional<std::string> selector = *rule.selector;
    std::string_view context = info.context_including;
    // The "@nest" selector changes the key and not the context, so the context is the one around
    // the at-rule.
    if (prelude->starts_with("@nest") && !trim(prelude->substr(5)).empty()) {
      selector = expand(*rule.selector, trim(prelude->substr(5)));
      context = info.context_below;
    }
    if (!selector) return;
    std::vector<std::string> keys = filtered_keys(*selector);
    if (keys.empty()) return;
    const std::vector<SemanticDeclarationV0> declarations = declarations_from_children(node);
    push_candidates(node, keys, context, declarations);
  }

  // The blocks directly inside the at-rule's block, each read as a rule.
  void observe_top_level_at_rule(const IrNodeV0& node, const BlockView& view,
                                 const ContainerInfo& info) {
    // The at-rule's own block in the form `view_blocks` returns, so that it can be told from the
    // blocks inside by equality.
    const IrBlockSpanV0 own{view.prelude_start, view.prelude_end, view.content_start,
                            view.content_end, view.end};
    std::vector<IrBlockSpanV0> nested;
    for (const IrBlockSpanV0& block : view_blocks(ir_, view)) {
      if (block == own || block.start < view.content_start || block.close_end > view.content_end) {
        continue;
      }
      // Blocks come by start: one inside an earlier kept block's body is
      // nested deeper.
      if (!nested.empty() && block.start >= nested.back().open_end &&
          block.close_end <= nested.back().close_start) {
        continue;
      }
      nested.push_back(block);
    }
    // Where this at-rule's candidates begin, so that an unreadable prelude takes back all of them
    // and not only the later ones.
    const std::size_t first = candidates_.size();
    for (const IrBlockSpanV0& block : nested) {
      if (!is_valid_slice(view.text, block.start, block.open_start)) {
        candidates_.resize(first);
        return;
      }
      const std::string_view prelude =
          trim(view.text.substr(block.start, block.open_start - block.start));
      // A nested at-rule has no selector to key by; where the tree has a node for it, it is
      // observed through that node.
      if (prelude.starts_with('@')) continue;
      std::vector<std::string> keys = filtered_keys(prelude);
      if (keys.empty()) continue;
      const auto declarations =
          semantic_declarations_from_block(view.text, block.open_end, block.close_start, view.base);
      if (!declarations) continue;
      // A nested rule is where its declarations are: a rewrite of one rule
      // inside a large block touches that rule, not the whole block. Only a
      // synthesized text has no place in the source of its own.
      const SourceRangeV0 span =
          view.synthesized_blocks
              ? SourceRangeV0{node.start, node.end}
              : SourceRangeV0{view.base + block.start, view.base + block.close_end};
      // The same rule may also be observed through its own node. The repeated key then folds into
      // one entry of the observation.
      push_candidates(span, keys, info.context_including, *declarations);
    }
  }

  // Whether an at-rule is observed under the scope's keyframe names. Without such names everything
  // passes; with them, only a keyframes rule with a readable name can be turned away.
  bool passes_keyframes_gate(std::string_view prelude) const {
    if (!scope_.observed_keyframe_names) return true;
    const zavel_syntax::keyword::CssKeywordText text(prelude);
    std::optional<std::string_view> rest = text.strip_prefix("@keyframes");
    if (!rest) rest = text.strip_prefix("@-webkit-keyframes");
    if (!rest) return true;
    const std::string_view trimmed = trim(*rest);
    std::size_t length = 0;
    // The name runs to the first white space: " spin " gives "spin". Whole characters are decoded,
    // so the cut never falls inside one.
    while (length < trimmed.size()) {
      const auto point = zavel_syntax::utf8::decode(trimmed, length);
      if (zavel_syntax::utf8::is_white_space(point.value)) break;
      length += point.length;
    }
    const std::string_view name = trimmed.substr(0, length);
    if (name.empty()) return true;
    return std::ranges::any_of(*scope_.observed_keyframe_names, [&](const std::string& entry) {
      return helpers::identifiers::css_identifier_names_match(entry, name);
    });
  }

  std::vector<std::string> filtered_keys(std::string_view selector_text) const {
    std::vector<std::string> keys = selector_keys_from_selector_text(selector_text);
    // Drops the keys of classes outside the closed scope, and the ":export" and ":import" blocks
    // of CSS Modules, which style no element. A rule left without keys is not observed at all.
    std::erase_if(keys, [&](const std::string& key) {
      if (scope_.closed_class_names && !owner_is_among(key, closed_classes_)) return true;
      return zavel_syntax::keyword::CssKeywordText(key).equals(":export") ||
             key.starts_with(":import");
    });
    return keys;
  }

  // Declarations of a rule from its IR children: the text between its
  // nested blocks and its declaration nodes, or the parser's facts.
  std::vector<SemanticDeclarationV0> declarations_from_children(const IrNodeV0& node) {
    std::vector<SemanticDeclarationV0> declarations;
    const auto children = zavel_transform_cst::transform_ir::node_children(ir_, node);
    const auto block = zavel_transform_cst::transform_ir::node_block(ir_, node);
    if (!scope_.use_declaration_facts && block) {
      // Only live rules and at-rules lying wholly inside the block's content cut it into segments.
      std::vector<const IrNodeV0*> nested;
      for (const IrNodeIdV0 child : children) {
        if (child >= ir_.nodes.size()) continue;
        const IrNodeV0& inner = ir_.nodes[child];
        if (inner.deleted ||
            (inner.kind != IrNodeKindV0::Rule && inner.kind != IrNodeKindV0::AtRule) ||
            inner.start < block->open_end || inner.end > block->close_start) {
          continue;
        }
        nested.push_back(&inner);
      }
      std::ranges::sort(nested, [](const IrNodeV0* a, const IrNodeV0* b) {
        return std::pair(a->start, a->order_key) < std::pair(b->start, b->order_key);
      });
      // Marks how far the content has been covered: with content from 10 to 50 and a nested rule
      // from 20 to 30, the segments are 10 to 20 and 30 to 50.
      uint64_t cursor = block->open_end;
      for (const IrNodeV0* inner : nested) {
        if (inner->start > cursor) append_segment(cursor, inner->start, declarations);
        // The maximum keeps the cursor from stepping back when a child ends before an earlier one
        // did, which would read covered text again.
        cursor = std::max(cursor, inner->end);
      }
      if (cursor < block->close_start) append_segment(cursor, block->close_start, declarations);
    }
    for (const IrNodeIdV0 child : children) {
      if (child >= ir_.nodes.size()) continue;
      const IrNodeV0& inner = ir_.nodes[child];
      if (inner.kind != IrNodeKindV0::Declaration || inner.deleted ||
          excluded_.overlaps(inner.start, inner.end)) {
        continue;
      }
      const std::optional<std::string_view> synthesized = synthesized_text(ir_, inner);
      // A changed declaration is read from its replacement text even when facts are asked for, as
      // the facts describe the source before the change.
      if (scope_.use_declaration_facts && !synthesized) {
        if (const ParserDeclarationSyntaxFactV0* fact = fact_at(inner)) {
          declarations.push_back({.property = fact->property,
                                  .value = fact->value,
                                  .source_order = inner.start,
                                  .important = fact->important});
          continue;
        }
      }
      std::string_view text;
      if (synthesized) {
        text = *synthesized;
      } else if (is_valid_slice(ir_.source, inner.start, inner.end)) {
        text = std::string_view(ir_.source).substr(inner.start, inner.end - inner.start);
      } else {
        continue;
      }
      // Trimmed again below, because taking off the ";" of "color: red ;" leaves a space behind.
      text = trim(text);
      while (text.ends_with(';')) text.remove_suffix(1);
      if (auto declaration = semantic_declaration_from_source(trim(text), inner.start)) {
        declarations.push_back(std::move(*declaration));
      }
    }
    // A declaration read from a segment and from its node has the same offset, so the sort makes
    // the two neighbours and `unique` can drop one. Being stable, it keeps the segment's reading
    // before the node's, so a changed declaration's new value comes later in the fold than the old
    // source text.
    std::ranges::stable_sort(declarations, {}, &SemanticDeclarationV0::source_order);
    declarations.erase(std::unique(declarations.begin(), declarations.end()), declarations.end());
    return declarations;
  }

  void append_segment(uint64_t start, uint64_t end, std::vector<SemanticDeclarationV0>& out) const {
    // A segment that meets an excluded range is dropped whole. Declaration nodes in it that lie
    // outside the range are still read by the loop over the children.
    if (excluded_.overlaps(start, end) || !is_valid_slice(ir_.source, start, end)) return;
    std::ranges::move(declarations_of_pieces(
                          std::string_view(ir_.source).substr(start, end - start), start, false),
                      std::back_inserter(out));
  }

  // The first fact, in the parser's order, that starts where `node` starts
  // and ends within it. The facts are asked for once per observation.
  const ParserDeclarationSyntaxFactV0* fact_at(const IrNodeV0& node) {
    if (!facts_) {
      // Collected on first use, since it takes a parse of the whole source that an observation
      // without facts does not need.
      facts_ = zavel_parser::public_product::syntax_index::collect_parser_declaration_syntax_facts(
          ir_.source, scope_.dialect);
      fact_order_.resize(facts_->size());
      for (std::size_t at = 0; at < fact_order_.size(); ++at) fact_order_[at] = at;
      // Sorts indexes and leaves the facts in place; being stable, it keeps the parser's order
      // among facts with one start, which "first" relies on.
      std::ranges::stable_sort(fact_order_, {},
                               [&](std::size_t at) { return (*facts_)[at].byte_span.start; });
    }
    auto at = std::ranges::lower_bound(fact_order_, node.start, {}, [&](std::size_t index) {
      return (*facts_)[index].byte_span.start;
    });
    for (; at != fact_order_.end() && (*facts_)[*at].byte_span.start == node.start; ++at) {
      // The pointer stays valid, as the facts are not changed once collected. A fact that runs
      // past the node is skipped for the next one at the same start.
      if ((*facts_)[*at].byte_span.end <= node.end) return &(*facts_)[*at];
    }
    return nullptr;
  }

  void push_candidates(const IrNodeV0& node, const std::vector<std::string>& keys,
                       std::string_view context,
                       const std::vector<SemanticDeclarationV0>& declarations) {
    push_candidates(SourceRangeV0{node.start, node.end}, keys, context, declarations);
  }

  void push_candidates(SourceRangeV0 span, const std::vector<std::string>& keys,
                       std::string_view context,
                       const std::vector<SemanticDeclarationV0>& declarations) {
    // One candidate per pair of declaration and key: ".a, .b" with three declarations gives six.
    // Each has the span of its rule but the order of its declaration.
    for (const SemanticDeclarationV0& declaration : declarations) {
      for (const std::string& key : keys) {
        candidates_.push_back({.key = {key, declaration.property, std::string(context)},
                               .value = {declaration.value, declaration.important},
                               .source_order = declaration.source_order,
                               .start = span.start,
                               .end = span.end});
      }
    }
  }

  // Turns a collector's facts into candidates: the fact's kind takes the selector's place in the
  // key, its subject the property's, and the fixed context keeps them apart from style rules.
  // Without a collector nothing is added.
  void append_facts(pass_collectors::IrFactCollector collector, std::string_view context) {
    if (!collector) return;
    for (pass_collectors::TransformSemanticFactV0& fact : collector(ir_, scope_.dialect)) {
      if (excluded_.overlaps(fact.start, fact.end)) continue;
      candidates_.push_back(
          {.key = {std::move(fact.kind_label), std::move(fact.subject), std::string(context)},
           .value = {std::move(fact.detail), false},
           .source_order = fact.start,
           .start = fact.start,
           .end = fact.end});
    }
  }

  const TransformIrV0& ir_;
  const SemanticObservationScopeV0& scope_;
  const TransformPassCollectorsV0& collectors_;
  helpers::byte_ranges::ByteRangeIndex excluded_;
  CssClassNameSet closed_classes_{};
  // Grows only during the walk, and is addressed by index through `info_of_`, where plain nodes
  // share the info of their parent.
  std::vector<ContainerInfo> infos_{};
  std::vector<uint32_t> info_of_{};
  std::optional<std::vector<ParserDeclarationSyntaxFactV0>> facts_{};
  // Indexes into `facts_` in order of start, for the binary search of `fact_at`.
  std::vector<std::size_t> fact_order_{};
  std::vector<SemanticDeclarationCandidateV0> candidates_{};
};

std::vector<SourceRangeV0>
removal_ranges(std::vector<model::TransformSemanticRemovalCandidate> removals) {
  std::vector<SourceRangeV0> ranges;
  ranges.reserve(removals.size());
  for (const model::TransformSemanticRemovalCandidate& removal : removals) {
    ranges.push_back({removal.start, removal.end});
  }
  return ranges;
}

using Decision = TransformSemanticPreservationDecisionV0;
// The keys of the JSON object are set here and not taken from the members' names, so renaming a
// member leaves the written form as it is.
constexpr auto DECISION = json_record::table<Decision>(
    json_record::field("passId", &Decision::pass_id),
    json_record::field("preserved", &Decision::preserved),
    json_record::field("inputEntryCount", &Decision::input_entry_count),
    json_record::field("outputEntryCount", &Decision::output_entry_count),
    json_record::field("mismatchCount", &Decision::mismatch_count));

}  // namespace

void write_json(json_writer::JsonSink& sink,
                const TransformSemanticPreservationDecisionV0& decision) {
  json_record::write_object(sink, decision, DECISION);
}

// Values, selectors and preludes all pass through this one function, so that both sides of a
// comparison have their white space treated alike.
std::string normalize_space(std::string_view text) {
  return helpers::ascii::normalize_ascii_whitespace(text);
}

// Quoted and bracketed separators do not split, and empty pieces are left out: `a:b;;c:"d;e"`
// gives `a:b` and `c:"d;e"`.
std::vector<std::string> split_declaration_list(std::string_view text) {
  std::vector<std::string> pieces;
  for (const Piece& piece : split_top_level<';'>(text)) pieces.emplace_back(piece.text);
  return pieces;
}

std::vector<std::string> selector_keys_from_selector_text(std::string_view text) {
  std::vector<std::string> keys;
  for (const Piece& piece : split_top_level<','>(text)) {
    // ".a > .b, .c:not( .d, .e )" gives the keys ".a > .b" and ".c:not(.d,.e)". The spaces around
    // a combinator stay, as only those next to parentheses and commas go.
    std::string key = without_insignificant_spaces(normalize_space(piece.text), "(,", "),", false);
    if (!key.empty()) keys.push_back(std::move(key));
  }
  return keys;
}

std::optional<SemanticDeclarationV0> semantic_declaration_from_source(std::string_view text,
                                                                      uint64_t source_order) {
  // `read_declaration` makes no such test itself and relies on its callers for it.
  if (holds_block_or_comment(text)) return std::nullopt;
  return read_declaration(text, source_order);
}

std::optional<std::vector<SemanticDeclarationV0>>
semantic_declarations_from_block(std::string_view text, uint64_t start, uint64_t end,
                                 uint64_t base_order) {
  if (!is_valid_slice(text, start, end)) return std::nullopt;
  const std::string_view slice = text.substr(start, end - start);
  // One nested block or comment refuses the whole slice, so that its parts are not mistaken for
  // declarations of this block.
  if (holds_block_or_comment(slice)) return std::nullopt;
  // Orders add up from the start of the view: a base of 100, a slice at 5 and a piece at 2 give
  // 107.
  std::vector<SemanticDeclarationV0> declarations =
      declarations_of_pieces(slice, saturating_add(base_order, start), true);
  // None instead of an empty list, so that the caller can turn to another source of declarations.
  if (declarations.empty()) return std::nullopt;
  return declarations;
}

// The form in which an at-rule enters a context, or none when it does not count as a condition.
// "@media (min-width: 100px)" gives "@media(min-width:100px)".
std::optional<std::string> at_rule_context_component_from_prelude(std::string_view prelude) {
  if (prelude.empty()) return std::nullopt;
  std::string normalized = normalize_space(prelude);
  // For the tests only: the component itself keeps the case in which it was written.
  const std::string lower = ascii_lower(normalized);
  // Without any white space, so that every spacing of "@scope (:root)" meets the one comparison
  // below.
  std::string compact;
  for (const char c : lower) {
    if (!is_ascii_white_space(c)) compact.push_back(c);
  }
  if (compact == "@scope(:root)") return std::nullopt;
  if (lower.size() >= 6) {
    if (lower.starts_with("@nest ")) return std::nullopt;
    if (lower.starts_with("@layer")) {
      const std::string_view rest = trim(std::string_view(lower).substr(6));
      // A layer with a single name adds no component, so declarations keep their key when it is
      // removed or added. "@layer" without a name and a list such as "@layer a, b" do add one.
      if (!rest.empty() && rest.find(',') == std::string_view::npos) return std::nullopt;
    }
  }
  // A space after ":" is no combinator in a prelude (media features,
  // @supports declarations); one before it could be, in selector().
  return without_insignificant_spaces(normalized, "(:,", "),", true);
}

// "@media print" and "@supports(display:grid)" join to "@media print|@supports(display:grid)". No
// component leaves the key as it was, so such an at-rule does not show in the context.
std::string join_context_components(std::string_view key,
                                    const std::optional<std::string>& component) {
  if (!component) return std::string(key);
  if (key.empty()) return *component;
  std::string joined(key);
  joined.push_back('|');
  joined.append(*component);
  return joined;
}

bool selector_is_reachable_in_closed_class_scope(std::string_view selector,
                                                 const std::vector<std::string>& class_names) {
  // Builds the name set anew for each call; the observer keeps one set for all its selectors
  // instead.
  return owner_is_among(selector, CssClassNameSet(class_names));
}

SemanticObservationProjectionV0 SemanticObservationProjectionV0::for_pass_input(
    TransformPassKind kind, const TransformIrV0& input, StyleDialect dialect,
    const SemanticClosedWorldNamesV0* closed_world, const SemanticClosedWorldNamesV0* overriding,
    const std::vector<std::string>* class_names, const TransformPassCollectorsV0& collectors) {
  SemanticObservationProjectionV0 projection;
  // Without a closed world nothing is known to be removable, so nothing is excluded.
  if (!closed_world) return projection;
  // The overriding names replace the closed world's as a whole, while `class_names` replaces only
  // the class list.
  const SemanticClosedWorldNamesV0& names = overriding ? *overriding : *closed_world;
  const std::vector<std::string>& classes = class_names ? *class_names : names.class_names;
  switch (kind) {
  case TransformPassKind::TreeShakeKeyframes:
    // The collector that finds what may be removed also decides what is left out of the
    // comparison. Without it no range is excluded, and a removal shows as a mismatch.
    if (collectors.tree_shake_keyframe_removals) {
      projection.excluded_ranges = removal_ranges(
          collectors.tree_shake_keyframe_removals(input, names.keyframe_names, classes));
    }
    break;
  case TransformPassKind::TreeShakeValue:
    if (collectors.tree_shake_value_replacements) {
      projection.excluded_ranges = removal_ranges(collectors.tree_shake_value_replacements(
          input, dialect, names.value_names, names.keyframe_names, classes));
    }
    break;
  case TransformPassKind::TreeShakeCustomProperty: {
    if (collectors.tree_shake_custom_property_replacements) {
      projection.excluded_ranges =
          removal_ranges(collectors.tree_shake_custom_property_replacements(
              input, dialect, names.custom_property_names, names.keyframe_names, classes));
    }
    std::optional<std::vector<std::string>> referenced;
    if (collectors.referenced_keyframe_names) {
      referenced = collectors.referenced_keyframe_names(input, classes);
    }
    // The observed names are those the sheet refers to and those the closed world lists, each
    // added only if not yet present. Without a collector's answer they stay unset, and every
    // keyframes rule is observed.
    if (referenced) {
      for (const std::string& name : names.keyframe_names) {
        if (std::ranges::find(*referenced, name) == referenced->end()) referenced->push_back(name);
      }
      projection.observed_keyframe_names = std::move(referenced);
    }
    break;
  }
  // The other passes are compared in full.
  default:
    break;
  }
  return projection;
}

std::vector<SemanticDeclarationCandidateV0>
semantic_declaration_candidates(const TransformIrV0& ir, const SemanticObservationScopeV0& scope,
                                const TransformPassCollectorsV0& collectors) {
  return Observer(ir, scope, collectors).candidates();
}

SemanticObservationV0 semantic_observation_from_candidates(
    const std::vector<SemanticDeclarationCandidateV0>& candidates) {
  SemanticObservationV0 observation;
  for (const SemanticDeclarationCandidateV0& candidate : candidates) {
    const auto [entry, inserted] = observation.try_emplace(candidate.key, candidate.value);
    // A later value replaces an earlier one unless only the earlier is important: "red !important"
    // at 10 stands against "blue" at 20, but yields to "blue !important" at 20.
    if (!inserted && !(entry->second.important && !candidate.value.important)) {
      entry->second = candidate.value;
    }
  }
  return observation;
}

SemanticObservationV0 semantic_observation(const TransformIrV0& ir,
                                           const SemanticObservationScopeV0& scope,
                                           const TransformPassCollectorsV0& collectors) {
  return semantic_observation_from_candidates(
      semantic_declaration_candidates(ir, scope, collectors));
}

TransformSemanticPreservationDecisionV0
compare_semantic_observations(std::string_view pass_id, const SemanticObservationV0& input,
                              const SemanticObservationV0& output) {
  uint64_t mismatches = 0;
  auto in = input.begin();
  auto out = output.begin();
  // Both maps are in key order: one merge walk meets every key once.
  while (in != input.end() || out != output.end()) {
    // The side with the smaller key moves on alone, and an ended side counts as having no smaller
    // key. Input keys A and B against output keys B and C, with B changed, give three mismatches.
    if (out == output.end() || (in != input.end() && in->first < out->first)) {
      ++mismatches;  // gone from the output
      ++in;
    } else if (in == input.end() || out->first < in->first) {
      ++mismatches;  // new in the output
      ++out;
    } else {
      if (in->second != out->second) ++mismatches;
      ++in;
      ++out;
    }
  }
  return {.pass_id = pass_id,
          .preserved = mismatches == 0,
          .input_entry_count = input.size(),
          .output_entry_count = output.size(),
          .mismatch_count = mismatches};
}

TransformSemanticPreservationDecisionV0 compare_semantic_observation_for_pass_with_scopes(
    std::string_view pass_id, const TransformIrV0& input, const TransformIrV0& output,
    const SemanticObservationScopeV0& input_scope, const SemanticObservationScopeV0& output_scope,
    const TransformPassCollectorsV0& collectors) {
  return compare_semantic_observations(pass_id,
                                       semantic_observation(input, input_scope, collectors),
                                       semantic_observation(output, output_scope, collectors));
}

TransformSemanticPreservationDecisionV0
compare_transform_css_semantics_v0(std::string_view input_css, std::string_view output_css,
                                   StyleDialect dialect) {
  using zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source;
  // No exclusions, closed names or keyframe names are set by this call; only the dialect is given.
  const SemanticObservationScopeV0 scope{.dialect = dialect};
  // One IR at a time: each side is observed before the other is lowered.
  const SemanticObservationV0 input =
      semantic_observation(lower_transform_ir_from_source(input_css, dialect, INPUT_LABEL), scope);
  const SemanticObservationV0 output = semantic_observation(
      lower_transform_ir_from_source(output_css, dialect, OUTPUT_LABEL), scope);
  // There is no pass behind this comparison, so a fixed id stands in the decision.
  return compare_semantic_observations(EXTERNAL_CSS_LOWERING, input, output);
}

model::TransformSemanticObservationSurfaceV0 semantic_observation_surface_descriptor() {
  return {};
}

}  // namespace zavel_transform_passes::runtime::semantic_preservation
