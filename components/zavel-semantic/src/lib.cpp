/*
 * Reads a style sheet's syntax tree for the at-rules that surround its style rules. One walk
 * gathers `@layer`, `@container` and `@scope` blocks with the class names inside them; the summary
 * then splits these by kind, derives scope ranges and counts, and adds the layer order computed by
 * `layer_tree`. A second structure, `StyleOffsetContextIndex`, records rules and at-rules in
 * preorder with parent links, so that the context of a byte offset is found by a search and a
 * climb. Both walks keep a stack of open nodes that `enter` pushes and `leave` pops, and both get
 * preludes and headers from the same helpers. Offsets from the tree index into `source`, so the
 * two must belong together.
 */
#include "zavel-semantic/src/lib.hpp"

#include "zavel-parser/src/cst.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product.hpp"
#include "zavel-parser/src/public_product/source_text.hpp"
#include "zavel-parser/src/public_product/subtree_walker.hpp"
#include "zavel-parser/src/tree_kinds.hpp"
#include "zavel-semantic/src/cst_reader.hpp"
#include "zavel-semantic/src/layer_tree.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/kind_set.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <set>
#include <utility>

namespace zavel_semantic {

using cst_reader::NodeReader;
using types::ParserByteSpanV0;
using types::ParserRangeV0;
using types::StyleContextBlockV0;
using types::StyleContextIndexV0;
using types::StyleContextKind;
using types::StyleContextSelectorMembershipV0;
using zavel_parser::public_product::NodeVisit;
using zavel_parser::public_product::SourceLineIndex;
using zavel_parser::public_product::trim_white_space;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;

namespace {

// The at-rules whose header joins the condition context of what they hold,
// unless it starts with "@layer" (a Sass `@layer` under a generic wrapper):
// the CSS kinds of the at-rule family, less those read on their own
// (`@media`, `@supports`, `@layer`) and those that give no context (the
// statements, `@property`, `@function`, `@nest`).
constexpr zavel_syntax::KindSet HEADER_CONTEXT_KINDS = [] {
  constexpr SyntaxKind NO_CONTEXT[] = {SyntaxKind::MediaRule,       SyntaxKind::SupportsRule,
                                       SyntaxKind::LayerRule,       SyntaxKind::NamespaceRule,
                                       SyntaxKind::ImportRule,      SyntaxKind::CharsetRule,
                                       SyntaxKind::CustomMediaRule, SyntaxKind::PropertyRule,
                                       SyntaxKind::FunctionRule,    SyntaxKind::NestRule};
  zavel_syntax::KindSet kinds({});
  // A kind of `AT_RULE_KINDS` numbered below `ScssUseRule` joins unless `NO_CONTEXT` lists it, so
  // a CSS at-rule added to the family counts as a condition context by default. The comparison
  // leans on the order of the enumerators: moving one across `ScssUseRule` changes this set.
  for (const SyntaxKind kind : zavel_syntax::AT_RULE_KINDS) {
    // The Sass at-rules come after the CSS ones, from `@use` on.
    const bool is_css =
        zavel_syntax::into_raw(kind) < zavel_syntax::into_raw(SyntaxKind::ScssUseRule);
    if (is_css && std::ranges::find(NO_CONTEXT, kind) == std::end(NO_CONTEXT)) kinds.insert(kind);
  }
  return kinds;
}();

// A prelude that did not parse keeps its text under a recovery kind; it is
// the prelude as written all the same, so that `@scope .card` reads as a
// range that is not derivable rather than as an empty one.
bool is_container_condition(SyntaxKind kind) {
  return kind == SyntaxKind::ContainerCondition || kind == SyntaxKind::BogusContainerCondition;
}
bool is_scope_range(SyntaxKind kind) {
  return kind == SyntaxKind::ScopeRange || kind == SyntaxKind::BogusScopeRange;
}
bool is_layer_name(SyntaxKind kind) {
  return kind == SyntaxKind::LayerName || kind == SyntaxKind::BogusLayerName;
}

// Decides which nodes become blocks of the context index. `@media` and `@supports` give none here;
// they matter only to `StyleOffsetContextIndex`, which tests for them itself.
std::optional<StyleContextKind> context_kind_of(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::LayerRule:
    return StyleContextKind::Layer;
  case SyntaxKind::ContainerRule:
    return StyleContextKind::Container;
  case SyntaxKind::ScopeRule:
    return StyleContextKind::Scope;
  default:
    return std::nullopt;
  }
}

// The parser wraps each named at-rule in a generic `AtRule` of the same
// span. Only the named node gives a context: the wrapper's header would
// repeat it, `@media` twice under one `@media`.
bool is_at_rule_wrapper(const green_tree::TokenTexts& texts, const NodeVisit& node) {
  // An `AtRule` counts as a wrapper only when a named at-rule is found as its child node. A token
  // child has no node and leaves `wraps` false, so an at-rule known only by the generic kind can
  // still supply its own header.
  if (node.kind != SyntaxKind::AtRule) return false;
  bool wraps = false;
  green_tree::for_each_child(
      *node.green, node.start, texts, [&](const green_tree::GreenChild& child, uint32_t, uint32_t) {
        if (const green_tree::GreenNode* inner = child.as_node()) {
          const SyntaxKind kind = zavel_parser::tree_kinds::kind_of(inner->kind());
          wraps = kind != SyntaxKind::AtRule && zavel_parser::cst::is_at_rule_kind(kind);
        }
        return false;
      });
  return wraps;
}

bool starts_with_layer_keyword(std::string_view text) {
  return CssKeywordText(text).strip_prefix("@layer").has_value();
}

// The part of a context rule between its keyword and its block, trimmed: `@layer a.b {` gives
// `a.b`. Kinds other than the three handled here give an empty string, the same as a rule with
// nothing written there.
std::string context_prelude(NodeReader& reader, const NodeVisit& node) {
  switch (node.kind) {
  case SyntaxKind::LayerRule:
    // The stop bytes are the ones `layer_prelude` itself stops at, so the text read is enough for
    // it and the body of the block is not needed. The two sets have to change together.
    return std::string(layer_tree::layer_prelude(reader.text_through_stop(node, "\n;{")));
  case SyntaxKind::ContainerRule:
  case SyntaxKind::ScopeRule: {
    const std::optional<NodeVisit> part = reader.first_descendant(
        node, node.kind == SyntaxKind::ContainerRule ? &is_container_condition : &is_scope_range);
    // With no prelude node the result is empty, which later reads as the implicit root `:scope`
    // for a scope and as an unnamed container for a container.
    if (!part) return {};
    return std::string(trim_white_space(reader.text(*part)));
  }
  default:
    return {};
  }
}

// Cuts the header out of `source` from the node's start up to the block opener, so `{` is not part
// of it, and collapses its white space. There is no header when the rule has no block, when the
// slice cannot be taken from `source`, or when nothing is left of it.
std::optional<std::string> at_rule_header(NodeReader& reader, std::string_view source,
                                          const NodeVisit& node) {
  const std::optional<green_tree::TextRange> opener = reader.first_block_opener(node);
  if (!opener || opener->start < node.start) return std::nullopt;
  const std::optional<std::string_view> slice =
      zavel_parser::public_product::source_slice(source, node.start, opener->start);
  if (!slice) return std::nullopt;
  std::string header = zavel_parser::public_product::collapse_white_space(*slice);
  if (header.empty()) return std::nullopt;
  return header;
}

// The inside of `(…)`, trimmed, when `text` trimmed has that shape, the
// first parenthesis closes at the last one and the inside is not empty. The
// match keeps `(.a) TO (.b)` from reading as the root `.a) TO (.b`.
std::optional<std::string_view> parenthesised(std::string_view text) {
  text = trim_white_space(text);
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return std::nullopt;
  // The loop leaves out the last byte, so reaching depth 0 inside it means the first parenthesis
  // closed early. In `(.a) TO (.b)` that happens at byte 3 and the text is refused; in `(:is(.a))`
  // the depth goes 1, 2, 1 and the inside is `:is(.a)`. The first byte is known to be `(`, and the
  // function returns as soon as the depth is 0, so the unsigned count cannot wrap.
  std::size_t depth = 0;
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] == '(') ++depth;
    if (text[at] == ')' && --depth == 0) return std::nullopt;
  }
  const std::string_view inside = trim_white_space(text.substr(1, text.size() - 2));
  if (inside.empty()) return std::nullopt;
  return inside;
}

// The position of `offset` as a walk over whole code points from the start
// of `source` reaches it: an offset inside a code point lands after it.
types::ParserPositionV0 position_of(const SourceLineIndex& lines, std::string_view source,
                                    uint64_t offset) {
  // An offset past the end is clamped to the end of `source`, which also bounds the advance below.
  // In a two-byte character at the start of the text, offset 1 moves on to 2.
  std::size_t at = static_cast<std::size_t>(std::min<uint64_t>(offset, source.size()));
  while (!zavel_syntax::utf8::is_boundary(source, at)) ++at;
  return lines.position_for_byte_offset(source, at);
}

ParserRangeV0 range_of(const SourceLineIndex& lines, std::string_view source,
                       ParserByteSpanV0 span) {
  return ParserRangeV0{.start = position_of(lines, source, span.start),
                       .end = position_of(lines, source, span.end)};
}

// The name of a container whose prelude is `prelude`: its first word, when
// it is an identifier of ASCII letters, digits, "_" and "-" that does not
// start with a digit, and the prelude does not open with a condition.
std::optional<std::string> container_name(std::string_view prelude) {
  if (prelude.empty() || prelude.starts_with("(") || prelude.starts_with("style(")) {
    return std::nullopt;
  }
  // Stepping by whole code points lets white space outside ASCII end the word too. Any other
  // non-ASCII character stays in the word and makes the byte test below refuse it.
  std::size_t end = 0;
  while (end < prelude.size()) {
    const zavel_syntax::utf8::CodePoint code_point = zavel_syntax::utf8::decode(prelude, end);
    if (zavel_syntax::utf8::is_white_space(code_point.value)) break;
    end += code_point.length;
  }
  const std::string_view word = prelude.substr(0, end);
  const auto is_start = [](char byte) {
    return zavel_syntax::keyword::is_ascii_letter(byte) || byte == '_' || byte == '-';
  };
  const auto is_rest = [&](char byte) { return is_start(byte) || (byte >= '0' && byte <= '9'); };
  // The empty test comes first because `front()` and `begin() + 1` need at least one byte. `card-2
  // (width > 1px)` gives `card-2`, while `2col` fails on its first byte and `card(width > 1px)` on
  // the parenthesis within its first word.
  if (word.empty() || !is_start(word.front()) ||
      !std::all_of(word.begin() + 1, word.end(), is_rest)) {
    return std::nullopt;
  }
  return std::string(word);
}

// Whether the file can hold a context block at all: the shortcut that keeps
// files without one from a walk. A backslash may spell any at-keyword, so
// it always forces the walk.
bool may_hold_context_blocks(std::string_view source) {
  if (source.find('\\') != std::string_view::npos) return true;
  // Tries each `@` in turn, since the first may belong to another rule. A match inside a comment
  // or a string also gives true; that costs a walk that finds nothing, whereas a wrong false would
  // lose blocks.
  for (std::size_t at = source.find('@'); at != std::string_view::npos;
       at = source.find('@', at + 1)) {
    const CssKeywordText rest(source.substr(at));
    if (rest.strip_prefix("@layer") || rest.strip_prefix("@container") ||
        rest.strip_prefix("@scope")) {
      return true;
    }
  }
  return false;
}

// The blocks, statements and memberships of one file, in one walk.
class ContextIndexWalk {
public:
  // The walk holds `source` as a view, so the text has to outlive it.
  ContextIndexWalk(std::string_view source, const green_tree::TokenTexts& texts)
      : source_(source), lines_(source), reader_(texts) {}

  // A context rule goes on the `open_` stack here, before its children are entered, so that the
  // style rules inside it find it there. Context rules without a block and style rules are still
  // descended into.
  bool enter(const NodeVisit& node) {
    if (cst_reader::never_holds_rules(node.kind)) return false;
    if (const std::optional<StyleContextKind> kind = context_kind_of(node.kind)) {
      enter_context_rule(node, *kind);
    } else if (node.kind == SyntaxKind::Rule) {
      enter_style_rule(node);
    }
    return true;
  }

  void leave(const NodeVisit& node) {
    // Both tests are needed to recognise the node. Green nodes carry no position and equal
    // subtrees may share one, so the pointer alone could match another occurrence; a wrapper and
    // the rule inside it begin at the same byte, so the start alone could match the wrong level.
    // Nodes that opened no block leave the stack as it is.
    if (!open_.empty() && open_.back().green == node.green && open_.back().start == node.start) {
      open_.pop_back();
    }
  }

  std::vector<types::StyleLayerStatementV0> statements;
  // Blocks of all three kinds in document order, so a block's index here is also its
  // `source_order` and the number in its id. The numbers stay as they are after the split by kind:
  // a layer block that follows one scope block is number 1 although it is the first layer.
  std::vector<StyleContextBlockV0> blocks;
  std::vector<StyleContextSelectorMembershipV0> memberships;

private:
  // A context block whose node the walk is inside.
  struct OpenBlock {
    // An index into `blocks` and not a pointer, because the vector grows, and may move its items,
    // while outer blocks are still open.
    std::size_t block = 0;
    const green_tree::GreenNode* green = nullptr;
    uint32_t start = 0;
    uint32_t end = 0;
  };

  void enter_context_rule(const NodeVisit& node, StyleContextKind kind) {
    const std::optional<green_tree::TextRange> opener = reader_.first_block_opener(node);
    // An `@layer` without a block is a statement that only names layers. A container or scope rule
    // without one leaves no trace in the index.
    if (!opener) {
      if (kind == StyleContextKind::Layer) add_statement(node);
      return;
    }
    const uint64_t ordinal = blocks.size();
    std::string prelude = context_prelude(reader_, node);
    std::optional<std::string> name;
    if (kind == StyleContextKind::Container) name = container_name(prelude);
    // Only the first name is kept, so a block written `@layer a, b {` is called `a` here, although
    // `layer_tree` counts such a block as unresolved. A block without a name stays nameless and is
    // counted as anonymous in the summary.
    if (kind == StyleContextKind::Layer) {
      std::vector<std::string> names = layer_tree::layer_name_list(prelude);
      if (!names.empty()) name = std::move(names.front());
    }
    // The span covers the header through its opening brace and not the body: `@layer a {` at byte
    // 0 gives [0, 10). Use the node's end kept in `OpenBlock`, not this span, to ask what lies
    // inside the block.
    const ParserByteSpanV0 span{.start = node.start, .end = opener->end};
    blocks.push_back(StyleContextBlockV0{.id = std::string(types::context_kind_name(kind)) + ":" +
                                               std::to_string(ordinal),
                                         .kind = kind,
                                         .name = std::move(name),
                                         .prelude = std::move(prelude),
                                         .source_order = ordinal,
                                         .byte_span = span,
                                         .range = range_of(lines_, source_, span)});
    open_.push_back(OpenBlock{.block = static_cast<std::size_t>(ordinal),
                              .green = node.green,
                              .start = node.start,
                              .end = node.end});
  }

  void add_statement(const NodeVisit& node) {
    const ParserByteSpanV0 span = node.span();
    const ParserRangeV0 range = range_of(lines_, source_, span);
    // Each name text is split again, so one that holds a whole list, as a name that failed to
    // parse may, still yields its single names. `@layer a, b;` gives two statements with the same
    // span and range.
    for (const std::string& text : reader_.texts_of_descendants(node, &is_layer_name)) {
      for (std::string& name : layer_tree::layer_name_list(text)) {
        // The size is read before the item is added, so the order equals the item's index. It
        // counts statements only and cannot be compared with the `source_order` of blocks.
        statements.push_back(types::StyleLayerStatementV0{.name = std::move(name),
                                                          .source_order = statements.size(),
                                                          .byte_span = span,
                                                          .range = range});
      }
    }
  }

  void enter_style_rule(const NodeVisit& node) {
    // A rule outside all context blocks has no membership, so its class names need not be read.
    if (open_.empty()) return;
    // The set makes a class named twice in one rule count once, and puts the names in byte order
    // rather than in the order written.
    std::set<std::string> names;
    for (std::optional<std::string>& name : reader_.rule_class_names(node)) {
      if (name) names.insert(std::move(*name));
    }
    // One membership per name and enclosing block, outermost block first: `.x` in a scope within a
    // layer belongs to both. Containment is strict at both edges, so a rule whose node ends
    // exactly where the block's node ends gets none.
    for (const OpenBlock& open : open_) {
      if (!(open.start < node.start && node.end < open.end)) continue;
      const StyleContextBlockV0& block = blocks[open.block];
      for (const std::string& name : names) {
        // Counts memberships of all kinds together, so within one kind the numbers rise but may
        // skip.
        memberships.push_back(StyleContextSelectorMembershipV0{.selector_name = name,
                                                               .context_id = block.id,
                                                               .context_kind = block.kind,
                                                               .source_order = memberships.size()});
      }
    }
  }

  std::string_view source_;
  SourceLineIndex lines_;
  NodeReader reader_;
  std::vector<OpenBlock> open_;  // outermost first
};

// Moves the items of `from` of kind `kind` to the end of `to`, in order.
template <class Item, class KindOf>
void take_of_kind(std::vector<Item>& from, std::vector<Item>& to, StyleContextKind kind,
                  KindOf kind_of) {
  // Moved items stay in `from`, emptied of their strings but with their kind intact, which is why
  // later calls for other kinds can still scan the same vector. A second call for the same kind
  // would append the emptied items.
  for (Item& item : from) {
    if (kind_of(item) == kind) to.push_back(std::move(item));
  }
}

}  // namespace

std::string syntax_node_text(const green_tree::SyntaxNode& node) {
  return NodeReader(node.tree().token_texts()).text(cst_reader::visit_of(node));
}

bool cst_node_has_block(const green_tree::SyntaxNode& node) {
  return NodeReader(node.tree().token_texts())
      .first_block_opener(cst_reader::visit_of(node))
      .has_value();
}

std::string cst_context_prelude(const green_tree::SyntaxNode& node) {
  NodeReader reader(node.tree().token_texts());
  return context_prelude(reader, cst_reader::visit_of(node));
}

std::optional<std::string> cst_at_rule_header_text(std::string_view source,
                                                   const green_tree::SyntaxNode& node) {
  NodeReader reader(node.tree().token_texts());
  return at_rule_header(reader, source, cst_reader::visit_of(node));
}

// An empty prelude means the implicit root. Otherwise root and limit must each be a non-empty text
// in parentheses, or the whole prelude is refused: `(.card) to (.footer)` gives both parts,
// `(.card)` a root without limit, and `.card` nothing.
std::optional<ScopeRangePrelude> parse_scope_range_prelude(std::string_view prelude) {
  prelude = trim_white_space(prelude);
  if (prelude.empty()) return ScopeRangePrelude{.root = ":scope", .limit = std::nullopt};
  std::string_view root_part = prelude;
  std::optional<std::string> limit;
  // In `(.card) to (.footer)` the separator is found at byte 7, so the limit is read from byte 11
  // and the root from the 7 bytes before. The match is exact, in lower case with one space on each
  // side.
  if (const std::size_t to = prelude.find(" to "); to != std::string_view::npos) {
    const std::optional<std::string_view> inside = parenthesised(prelude.substr(to + 4));
    if (!inside) return std::nullopt;
    limit = std::string(*inside);
    root_part = prelude.substr(0, to);
  }
  const std::optional<std::string_view> root = parenthesised(root_part);
  if (!root) return std::nullopt;
  return ScopeRangePrelude{.root = std::string(*root), .limit = std::move(limit)};
}

// Builds the line index of the whole source for a single span; a caller with many spans does
// better to keep one `SourceLineIndex`, as `ContextIndexWalk` does.
ParserRangeV0 parser_range_for_byte_span(std::string_view source, uint64_t start, uint64_t end) {
  return range_of(SourceLineIndex(source), source, ParserByteSpanV0{.start = start, .end = end});
}

StyleOffsetContextIndex::StyleOffsetContextIndex(std::string_view source,
                                                 const green_tree::SyntaxNode& root) {
  struct Walk {
    std::string_view source;
    const green_tree::TokenTexts& texts;
    NodeReader reader;
    std::vector<Entry>& entries;
    // The entries whose nodes the walk is inside, with their green nodes.
    std::vector<std::pair<uint32_t, const green_tree::GreenNode*>> open;

    bool enter(const NodeVisit& node) {
      if (cst_reader::never_holds_rules(node.kind)) return false;
      // The parent is the nearest enclosing node that has an entry, not the direct parent in the
      // tree. `open` stores entry numbers because `entries` may reallocate as it grows.
      Entry entry{.start = node.start,
                  .end = node.end,
                  .parent = open.empty() ? NO_PARENT : open.back().first,
                  .kind = node.kind};
      if (node.kind == SyntaxKind::Rule) {
        // The trimmed view points into the header, which must outlive it.
        const std::string header = reader.rule_header_text(node);
        const std::string_view selector = trim_white_space(header);
        if (!selector.empty()) entry.text = std::string(selector);
        std::vector<std::optional<std::string>> names = reader.rule_class_names(node);
        // The last name stands for the rule. When it is none the entry has no class name, and
        // `selector_name_at` goes on to the next rule outward.
        if (!names.empty()) entry.class_name = std::move(names.back());
      } else if (node.kind == SyntaxKind::MediaRule || node.kind == SyntaxKind::SupportsRule) {
        entry.text = at_rule_header(reader, source, node);
      } else if (HEADER_CONTEXT_KINDS.contains(node.kind) && !is_at_rule_wrapper(texts, node)) {
        entry.text = at_rule_header(reader, source, node);
        // Such a header is no condition, so only the text is dropped; the entry stays as a link in
        // the parent chain.
        if (entry.text && starts_with_layer_keyword(*entry.text)) entry.text.reset();
      } else if (node.kind == SyntaxKind::LayerRule && reader.first_block_opener(node)) {
        entry.layer_names = layer_tree::layer_name_list(context_prelude(reader, node));
      } else {
        // The node gets no entry, but its children are still walked and take the nearest outer
        // entry as parent.
        return true;
      }
      // The number is taken before the entry is added, so it is the index the entry is about to
      // get. Adding on entry, parents before children, gives the preorder that
      // `for_each_enclosing` searches.
      open.emplace_back(static_cast<uint32_t>(entries.size()), node.green);
      entries.push_back(std::move(entry));
      return true;
    }
    void leave(const NodeVisit& node) {
      if (open.empty() || open.back().second != node.green) return;
      if (entries[open.back().first].start != node.start) return;
      open.pop_back();
    }
  };
  const green_tree::TokenTexts& texts = root.tree().token_texts();
  Walk walk{.source = source,
            .texts = texts,
            .reader = NodeReader(texts),
            .entries = entries_,
            .open = {}};
  zavel_parser::public_product::SubtreeWalker walker(texts);
  walker.walk_nodes(cst_reader::visit_of(root), walk);
}

template <class OnEntry>
void StyleOffsetContextIndex::for_each_enclosing(uint64_t offset, OnEntry&& on_entry) const {
  // Entries are in preorder, so their starts never decrease, and every entry
  // that holds `offset` encloses the last one that starts at or before it.
  const auto after =
      std::upper_bound(entries_.begin(), entries_.end(), offset,
                       [](uint64_t value, const Entry& entry) { return value < entry.start; });
  if (after == entries_.begin()) return;
  // Climbs the parent links from innermost to outermost and skips entries that ended before
  // `offset`. With entries [0, 50), [5, 20) and [30, 40), offset 25 starts at the second, which is
  // over, and reports only the first. Ends are exclusive, and a callback that returns false stops
  // the climb.
  for (auto at = static_cast<uint32_t>(after - entries_.begin() - 1); at != NO_PARENT;
       at = entries_[at].parent) {
    const Entry& entry = entries_[at];
    if (offset < entry.end && !on_entry(entry)) return;
  }
}

StyleOffsetContext StyleOffsetContextIndex::context_at(uint64_t offset) const {
  std::vector<const Entry*> enclosing;  // innermost first
  for_each_enclosing(offset, [&](const Entry& entry) {
    enclosing.push_back(&entry);
    return true;
  });
  StyleOffsetContext context;
  // Going backwards turns the climb into outermost first, the order of all the lists. Within `.a {
  // @media print { .b {} } }`, an offset in `.b` gives the selectors `.a` and `.b` and one
  // condition.
  for (auto at = enclosing.rbegin(); at != enclosing.rend(); ++at) {
    const Entry& entry = **at;
    if (entry.kind == SyntaxKind::Rule) {
      if (entry.text) context.selector_contexts.push_back(*entry.text);
      continue;
    }
    if (entry.kind == SyntaxKind::LayerRule) {
      // The flag is set even for a layer block without a name, which adds nothing to
      // `layer_names`. Names of nested blocks are listed one after the other and not joined with
      // dots.
      context.under_layer = true;
      context.layer_names.insert(context.layer_names.end(), entry.layer_names.begin(),
                                 entry.layer_names.end());
      continue;
    }
    // The flags depend on the kind alone, so a media rule whose header could not be read still
    // counts as being under media.
    context.under_media = context.under_media || entry.kind == SyntaxKind::MediaRule;
    context.under_supports = context.under_supports || entry.kind == SyntaxKind::SupportsRule;
    if (entry.text) context.condition_context.push_back(*entry.text);
  }
  return context;
}

// The class name of the innermost enclosing rule that has one; rules without a name are passed
// over, and there is none when no rule qualifies.
std::optional<std::string> StyleOffsetContextIndex::selector_name_at(uint64_t offset) const {
  std::optional<std::string> name;
  for_each_enclosing(offset, [&](const Entry& entry) {
    if (entry.kind != SyntaxKind::Rule || !entry.class_name) return true;
    name = entry.class_name;
    return false;
  });
  return name;
}

StyleOffsetContext style_context_for_cst_offset(std::string_view source,
                                                const green_tree::SyntaxNode& root,
                                                uint64_t offset) {
  // Walks the whole tree for one answer. For many offsets of one sheet, build the index once and
  // ask it repeatedly.
  return StyleOffsetContextIndex(source, root).context_at(offset);
}

std::optional<std::string> semantic_selector_name_for_cst_offset(const green_tree::SyntaxNode& root,
                                                                 uint64_t offset) {
  // Selector names come from the tree alone; without a source the index
  // only leaves out at-rule headers, which the name does not read.
  return StyleOffsetContextIndex(std::string_view(), root).selector_name_at(offset);
}

StyleContextIndexV0 summarize_style_context_index(std::string_view source,
                                                  const green_tree::SyntaxNode& root) {
  StyleContextIndexV0 index;
  if (!may_hold_context_blocks(source)) return index;

  const green_tree::TokenTexts& texts = root.tree().token_texts();
  ContextIndexWalk walk(source, texts);
  zavel_parser::public_product::SubtreeWalker walker(texts);
  walker.walk_nodes(cst_reader::visit_of(root), walk);
  index.selector_context_count = walk.memberships.size();

  const auto block_kind = [](const StyleContextBlockV0& block) { return block.kind; };
  const auto membership_kind = [](const StyleContextSelectorMembershipV0& membership) {
    return membership.context_kind;
  };
  types::StyleLayerIndexV0& layers = index.layer_index;
  types::StyleContainerIndexV0& containers = index.container_index;
  types::StyleScopeIndexV0& scopes = index.scope_index;
  layers.statement_layers = std::move(walk.statements);
  take_of_kind(walk.blocks, layers.block_layers, StyleContextKind::Layer, block_kind);
  take_of_kind(walk.blocks, containers.containers, StyleContextKind::Container, block_kind);
  take_of_kind(walk.blocks, scopes.scopes, StyleContextKind::Scope, block_kind);
  take_of_kind(walk.memberships, layers.selector_memberships, StyleContextKind::Layer,
               membership_kind);
  take_of_kind(walk.memberships, containers.selector_memberships, StyleContextKind::Container,
               membership_kind);
  take_of_kind(walk.memberships, scopes.selector_memberships, StyleContextKind::Scope,
               membership_kind);

  // Each scope gets a range at the same position, so `ranges` runs parallel to `scopes`. One that
  // cannot be derived keeps its context id and default fields, and is counted as unresolved.
  for (const StyleContextBlockV0& scope : scopes.scopes) {
    types::StyleScopeRangeV0 range{.context_id = scope.id};
    if (std::optional<ScopeRangePrelude> parsed = parse_scope_range_prelude(scope.prelude)) {
      range.root_selector = std::move(parsed->root);
      range.limit_selector = std::move(parsed->limit);
      range.statically_derivable = true;
    } else {
      ++scopes.unresolved_range_count;
    }
    scopes.ranges.push_back(std::move(range));
  }
  // The views point into `selector_memberships`, which must not change while the set is in use. A
  // class that occurs in several scopes counts once.
  std::set<std::string_view> scoped_names;
  for (const StyleContextSelectorMembershipV0& membership : scopes.selector_memberships) {
    scoped_names.insert(membership.selector_name);
  }
  scopes.scoped_selector_count = scoped_names.size();

  for (const StyleContextBlockV0& container : containers.containers) {
    ++(container.name ? containers.named_container_count : containers.anonymous_container_count);
  }

  // Comes from a separate pass of `layer_tree` over the same tree, which resolves names across
  // nested blocks; the blocks gathered above keep their names as written.
  layer_tree::LayerOrderSummary order = layer_tree::summarize_layer_order_from_cst(source, root);
  layers.order_nodes = std::move(order.order_nodes);
  layers.block_bindings = std::move(order.block_bindings);
  layers.unresolved_topology_count = order.unresolved_topology_count;
  layers.topology_complete = order.topology_complete;
  // Counts layers and not blocks: two blocks of the same layer add one.
  layers.named_layer_count = layers.order_nodes.size();
  layers.anonymous_layer_block_count = static_cast<uint64_t>(std::ranges::count_if(
      layers.block_layers, [](const StyleContextBlockV0& block) { return !block.name; }));
  return index;
}

types::StyleLayerIndexV0
summarize_style_layer_order_from_source(std::string_view source,
                                        zavel_syntax::StyleDialect dialect) {
  // Text without `@layer` returns a default index and saves the parse. Otherwise the full context
  // index is built and only its layer part kept.
  if (!CssKeywordText(source).contains("@layer")) return {};
  const zavel_parser::parse::ParseResult parsed = zavel_parser::parse::parse(source, dialect);
  return summarize_style_context_index(source, parsed.syntax()->root()).layer_index;
}

}  // namespace zavel_semantic
