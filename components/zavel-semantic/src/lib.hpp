// Text helpers over the lossless syntax tree of one style file and, on top of
// them, the per-file style context index: the `@layer`, `@container` and
// `@scope` blocks and `@layer` statements of a file with their preludes,
// names, spans and source order, and the class selectors written inside each
// block (the product "zavel-semantic.style-context-index"); and the context
// of a byte offset: the selectors, conditions and layers around it.
//
// Invariant: every function is a pure function of the source and its tree,
// and nothing fails: malformed input gives empty texts, absent values or
// entries marked as not derivable. Texts come from the tree's own token
// texts; only at-rule headers are sliced from the source.
// Invariant: no walk recurses with the input's nesting; the tree is read
// through cursors that keep their own stacks.
#pragma once

#include "green_tree/src/red.hpp"
#include "zavel-semantic/src/types.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_semantic {

/// The context of one byte offset of a file, each list outermost first.
struct StyleOffsetContext {
  std::vector<std::string> selector_contexts{};  // selector texts of the enclosing style rules
  std::vector<std::string> condition_context{};  // headers of the enclosing at-rules but `@layer`
  std::vector<std::string> layer_names{};        // names of the enclosing `@layer` blocks
  bool under_media = false;
  bool under_supports = false;
  bool under_layer = false;
  bool operator==(const StyleOffsetContext&) const = default;
};

/// The text of `node`; empty when its tree carries no token texts.
std::string syntax_node_text(const green_tree::SyntaxNode& node);

/// Whether a `LeftBrace` or `SassIndent` token lies below `node`.
bool cst_node_has_block(const green_tree::SyntaxNode& node);

/// The prelude of an `@layer` rule (its text after "@layer" up to the first
/// line feed, ";" or "{", trimmed), of an `@container` rule (its condition,
/// trimmed) or of an `@scope` rule (its range, trimmed); empty for any other
/// node, and where the part is missing. A condition or range that did not
/// parse is still the prelude as written.
std::string cst_context_prelude(const green_tree::SyntaxNode& node);

/// The header of the at-rule `node`: the source from the node's start to
/// its first block opener, runs of white space collapsed to one space. None
/// without a block opener, when the slice would start before the node or
/// cut a code point (so `source` must be the text the tree was parsed from),
/// and when nothing but white space is left.
std::optional<std::string> cst_at_rule_header_text(std::string_view source,
                                                   const green_tree::SyntaxNode& node);

/// The root selector and limit selector of an `@scope` prelude.
struct ScopeRangePrelude {
  std::string root{};
  std::optional<std::string> limit{};
  bool operator==(const ScopeRangePrelude&) const = default;
};

/// The scope of a prelude `(root)` or `(root) to (limit)`, each inside
/// trimmed and non-empty; ":scope" with no limit for an empty prelude; none
/// for any other shape, such as `.card` or `(.a) to .b`. Only the first " to "
/// (lower case, one space on each side) separates root and limit.
std::optional<ScopeRangePrelude> parse_scope_range_prelude(std::string_view prelude);

/// The line and UTF-16 character of `start` and `end` in `source`, lines
/// split at line feeds only. An offset inside a code point counts as the end
/// of that code point; an offset past the end as the end. Scans the source
/// once; a caller converting many spans of one source keeps a
/// `StyleContextIndexV0` or a line index instead.
types::ParserRangeV0 parser_range_for_byte_span(std::string_view source, uint64_t start,
                                                uint64_t end);

/// The contexts of the offsets of one file, answered without walking the
/// tree again: the nodes that give a context are kept in document order
/// with their spans, and a query finds the innermost one at or before the
/// offset by binary search and climbs to the outermost. Building costs one
/// walk of the tree; a query costs a logarithm of the file plus the nesting
/// depth of the offset. Immutable after construction; thread-safe. Owns
/// everything it keeps: neither source nor tree need outlive it.
class StyleOffsetContextIndex {
public:
  /// Reads the tree below `root`; `source` is the text it was parsed from,
  /// which at-rule headers are sliced from.
  StyleOffsetContextIndex(std::string_view source, const green_tree::SyntaxNode& root);

  /// The context of `offset`: every node whose span holds it (start <=
  /// offset < end) contributes. A style rule its selector text (before its
  /// body, trimmed, when not empty); `@media` and `@supports` their flag and
  /// their header; other at-rules their header unless it starts with
  /// "@layer"; an `@layer` block its flag and its names. A layer statement
  /// contributes nothing.
  StyleOffsetContext context_at(uint64_t offset) const;

  /// The last class name of the selector of the innermost style rule whose
  /// span holds `offset` and whose last class selector has a name: `b` in
  /// `.a .b:hover { ^ }`, `card` in the nested `&:hover` of `.card`. None
  /// when no enclosing rule has one.
  std::optional<std::string> selector_name_at(uint64_t offset) const;

private:
  // A node that gives a context; `parent` is the nearest entry whose node
  // encloses it (`NO_PARENT` for none).
  struct Entry {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t parent = 0;
    zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
    std::optional<std::string> text{};        // selector text or header
    std::optional<std::string> class_name{};  // of a style rule
    std::vector<std::string> layer_names{};   // of an `@layer` block
  };
  static constexpr uint32_t NO_PARENT = UINT32_MAX;

  // Calls `on_entry(entry) -> bool` for the entries whose span holds
  // `offset`, innermost first, until it returns false.
  template <class OnEntry> void for_each_enclosing(uint64_t offset, OnEntry&& on_entry) const;

  std::vector<Entry> entries_;  // in document order of starts, outer before inner
};

/// The context of `offset` below `root`, as `StyleOffsetContextIndex`
/// gives it. Walks the whole tree: for several offsets of one file, build
/// the index once.
StyleOffsetContext style_context_for_cst_offset(std::string_view source,
                                                const green_tree::SyntaxNode& root,
                                                uint64_t offset);

/// The selector name at `offset` below `root`, as `StyleOffsetContextIndex`
/// gives it.
std::optional<std::string> semantic_selector_name_for_cst_offset(const green_tree::SyntaxNode& root,
                                                                 uint64_t offset);

/// The style context index of the file `source` parsed into the tree below
/// `root`. A file in which no "@" starts "@layer", "@container" or "@scope"
/// (ASCII case-insensitive) and no backslash occurs gets the empty index
/// without a walk.
types::StyleContextIndexV0 summarize_style_context_index(std::string_view source,
                                                         const green_tree::SyntaxNode& root);

/// The layer index of `source` read in `dialect`: the empty index, without
/// a parse, when "@layer" (ASCII case-insensitive) occurs nowhere in it.
types::StyleLayerIndexV0
summarize_style_layer_order_from_source(std::string_view source,
                                        zavel_syntax::StyleDialect dialect);

}  // namespace zavel_semantic
