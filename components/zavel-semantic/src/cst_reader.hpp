// Reading the texts of syntax-tree nodes without making red nodes: the one
// cursor through which the semantic walks read a node's tokens, its block
// opener and the class selectors of a rule's header.
//
// Invariant: every text comes from the tree's own token texts, never from a
// source slice, so a tree without token texts reads as empty texts. Every
// read keeps its own stack (the cursor's), so any nesting depth is fine, and
// stops as early as its question allows.
#pragma once

#include "green_tree/src/cursor.hpp"
#include "green_tree/src/red.hpp"
#include "green_tree/src/texts.hpp"
#include "zavel-parser/src/public_product/subtree_walker.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_semantic::cst_reader {

using zavel_parser::public_product::NodeVisit;

/// `node` as a walk sees it: green node, kind and span.
NodeVisit visit_of(const green_tree::SyntaxNode& node);

/// Whether `kind` ends the header of a style rule: the rule's body.
bool is_rule_body_kind(zavel_syntax::SyntaxKind kind);

/// Whether no rule, at-rule or block is ever found below a node of `kind`:
/// a plain declaration or a selector list. Walks that look for rules skip
/// these subtrees, which hold most of a sheet's nodes.
bool never_holds_rules(zavel_syntax::SyntaxKind kind);

/// Reads nodes of trees whose tokens its texts measure and name. Keeps its
/// cursor's stack between reads; one thread at a time, and never inside a
/// walk of its own cursor (a walk that reads nodes owns a second reader).
class NodeReader {
public:
  /// Borrows what `texts` borrows.
  explicit NodeReader(green_tree::TokenTexts texts) : texts_(texts), cursor_(texts) {}

  /// Appends the texts of every token below `node`.
  void append_text(const NodeVisit& node, std::string& out);
  std::string text(const NodeVisit& node);

  /// The texts of the tokens below `node` up to and including the first
  /// token whose text holds one of the bytes of `stops`; all of them when
  /// none does. Cutting the result at its first stop byte gives what cutting
  /// the full text would give, without reading a large block.
  std::string text_through_stop(const NodeVisit& node, std::string_view stops);

  /// The span of the first `LeftBrace` or `SassIndent` token below `node`, in
  /// preorder; none when there is none.
  std::optional<green_tree::TextRange> first_block_opener(const NodeVisit& node);

  /// The first node below `node` (itself excluded), in preorder, whose kind
  /// `accepts` says yes to; none when there is none. Stops there.
  std::optional<NodeVisit> first_descendant(const NodeVisit& node,
                                            bool (*accepts)(zavel_syntax::SyntaxKind));

  /// The texts of the nodes below `node` (itself excluded) whose kind
  /// `accepts` says yes to, in preorder; a match inside a match is only part
  /// of the outer one's text.
  std::vector<std::string> texts_of_descendants(const NodeVisit& node,
                                                bool (*accepts)(zavel_syntax::SyntaxKind));

  /// The texts of the child nodes of `rule` before its body, concatenated;
  /// tokens that are children of the rule itself are left out.
  std::string rule_header_text(const NodeVisit& rule);

  /// One entry per `ClassSelector` node below the child nodes of `rule`
  /// before its body, in preorder: the selector's text trimmed, without its
  /// dot, when it is at least two bytes long and starts with "."; none for
  /// a selector that does not read so.
  std::vector<std::optional<std::string>> rule_class_names(const NodeVisit& rule);

private:
  green_tree::TokenTexts texts_;
  green_tree::TreeCursor cursor_;
};

}  // namespace zavel_semantic::cst_reader
