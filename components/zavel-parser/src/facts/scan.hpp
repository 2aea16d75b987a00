// What the tree-walking fact collectors share: a preorder walk over the
// tree of one parse that may leave subtrees out, the tokens of a walked
// node, and steps over trivia.
//
// A walk reads the green tree with the tree cursor, so it makes no red node
// and allocates only its stack; a collector that knows from the flat token
// views where its facts can lie walks only the nodes around them.
//
// Invariant: the ranges a walk reports are those of the red tree
// (`green_tree::SyntaxNode::text_range`), and `tokens_in_range` gives for a
// node's range what `tokens_from_syntax_node` gives for the node.
#pragma once

#include "green_tree/src/cursor.hpp"
#include "green_tree/src/green.hpp"
#include "green_tree/src/red.hpp"
#include "zavel-parser/src/facts/tokens.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/tree_kinds.hpp"
#include "zavel-syntax/src/kind_set.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_parser::facts::scan {

/// A node met by `walk_preorder` or `for_each_node_preorder`.
struct WalkedNode {
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;  // as `from_raw` reads it
  std::optional<zavel_syntax::SyntaxKind> parent_kind;                // none for the root
  green_tree::TextRange range;

  bool is(zavel_syntax::SyntaxKind other) const { return kind == other; }
  bool operator==(const WalkedNode&) const = default;
};

namespace detail {

// `walk_preorder` over the nodes whose range `admits(green_tree::TextRange)`
// (asked in preorder); a node it turns down is neither visited nor read,
// not even for its kind.
template <class Admits, class Visit>
void walk_admitted_preorder(const parse::ParseResult& result, Admits&& admits, Visit&& visit) {
  struct Visitor {
    const green_tree::TreeCursor& cursor;
    Admits& admits;
    Visit& visit;

    bool enter(const green_tree::CursorNode& node) {
      const green_tree::TextRange range{node.start, node.end};
      if (!admits(range)) return false;
      WalkedNode walked{.kind = tree_kinds::kind_of(node.green->kind()),
                        .parent_kind = std::nullopt,
                        .range = range};
      if (const green_tree::CursorNode* parent = cursor.parent()) {
        walked.parent_kind = tree_kinds::kind_of(parent->green->kind());
      }
      return visit(std::as_const(walked));
    }
    void leave(const green_tree::CursorNode&) {}
    bool token(const green_tree::CursorToken&) { return true; }
  };
  green_tree::TreeCursor cursor(result.token_texts());
  cursor.walk(*result.green, result.source_offset, Visitor{cursor, admits, visit});
}

}  // namespace detail

/// Calls `visit(const WalkedNode&) -> bool` for the nodes of the tree of
/// `result` in preorder (document order), the root first; the children of a
/// node are visited only when `visit` returned true for it. The walk keeps
/// its own stack, so any depth is fine. Its cost grows with the tokens
/// directly below visited nodes, so it pays when it leaves out most of the
/// tree.
template <class Visit> void walk_preorder(const parse::ParseResult& result, Visit&& visit) {
  detail::walk_admitted_preorder(
      result, [](green_tree::TextRange) { return true; }, visit);
}

/// `walk_preorder` over the nodes whose range holds one of `sorted_offsets`
/// (ascending): `visit` meets only those nodes, and only their children are
/// looked at. The ranges of a walk come with starts that never decrease, so
/// one cursor over the offsets answers for every node.
template <class Visit>
void walk_nodes_holding(const parse::ParseResult& result, std::span<const uint32_t> sorted_offsets,
                        Visit&& visit) {
  std::size_t next = 0;  // the first offset at or after the last node's start
  const auto holds_offset = [&](green_tree::TextRange range) {
    while (next < sorted_offsets.size() && sorted_offsets[next] < range.start) ++next;
    return next < sorted_offsets.size() && sorted_offsets[next] < range.end;
  };
  detail::walk_admitted_preorder(result, holds_offset, visit);
}

/// Calls `visit(const WalkedNode&)` for every node of the tree of `result`,
/// the root first, in preorder.
template <class Visit>
void for_each_node_preorder(const parse::ParseResult& result, Visit&& visit) {
  walk_preorder(result, [&](const WalkedNode& node) {
    visit(node);
    return true;
  });
}

/// The token views of a parse read as a token list of its source: element i
/// is `token_from_view(source, views[i])`, made when read, so that a scan
/// over every token of a sheet builds no list of them.
struct SourceTokens {
  std::string_view source;
  std::span<const parse::SyntaxTokenView> views;

  std::size_t size() const { return views.size(); }
  lex::Token operator[](std::size_t index) const { return token_from_view(source, views[index]); }
  /// The kind alone, without making the token.
  zavel_syntax::SyntaxKind kind(std::size_t index) const { return views[index].kind; }
};

/// A token a statement can stop at: a block opener (`{`, a Sass indent), a
/// block closer (`}`, a Sass dedent) or a statement end (`;`, its optional
/// indented-Sass form).
struct StatementMark {
  static constexpr std::size_t NO_CLOSER = std::numeric_limits<std::size_t>::max();

  std::size_t index = 0;  // into the token list
  /// The closer of an opener, matched with a stack per opener kind; NO_CLOSER
  /// when unclosed or not an opener.
  std::size_t closer = NO_CLOSER;
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
  /// For an opener, whether another opener comes before its closer: whether
  /// its block holds a nested block.
  bool holds_opener = false;
};

/// Lists the statement marks of a token list, fed its mark tokens in
/// ascending order, so that a scan already reading every token can list
/// them on the way.
class StatementMarker {
public:
  static constexpr zavel_syntax::KindSet KINDS{
      zavel_syntax::SyntaxKind::LeftBrace,  zavel_syntax::SyntaxKind::SassIndent,
      zavel_syntax::SyntaxKind::RightBrace, zavel_syntax::SyntaxKind::SassDedent,
      zavel_syntax::SyntaxKind::Semicolon,  zavel_syntax::SyntaxKind::SassOptionalSemicolon};

  /// Takes the token at `index`, of a kind in `KINDS`; `index` grows from
  /// one call to the next.
  void add(std::size_t index, zavel_syntax::SyntaxKind kind) {
    assert(KINDS.contains(kind) && "only statement marks are added");
    assert((marks_.empty() || marks_.back().index < index) && "marks come in token order");
    // Statement ends, most of the marks, only join the list.
    if (kind != zavel_syntax::SyntaxKind::Semicolon) match_blocks(index, kind);
    marks_.push_back({.index = index, .kind = kind});
  }

  /// Makes room for `count` marks.
  void reserve(std::size_t count) { marks_.reserve(count); }

  /// The marks added so far, ascending by index.
  std::vector<StatementMark> take() { return std::move(marks_); }

  /// The openers added so far.
  std::size_t opener_count() const { return opener_count_; }

private:
  // Opens or closes a block at the mark about to be added. Out of line:
  // statement ends, most of the marks, never get here.
  void match_blocks(std::size_t index, zavel_syntax::SyntaxKind kind);
  // Records the opener about to be added.
  void note_opener();

  static constexpr std::size_t NO_OPENER = std::numeric_limits<std::size_t>::max();

  std::vector<StatementMark> marks_;
  // Indices into `marks_` of the blocks still open.
  std::vector<std::size_t> braces_;
  std::vector<std::size_t> indents_;
  std::size_t last_opener_ = NO_OPENER;  // into `marks_`
  std::size_t opener_count_ = 0;
};

/// The tokens the collectors start from, gathered in one pass over the token
/// views of a parse. Most sheets hold few of them or none, so a collector
/// walks only the nodes around its own and skips the tree when it has none.
/// Keyword texts compare ASCII case-insensitively, as the collectors read
/// them.
struct TokenCensus {
  /// Indices into the token views of every `AtKeyword`, ascending.
  std::vector<uint32_t> at_keywords;
  /// Indices into the token views of every `CustomPropertyName`,
  /// `ScssVariable` and `LessVariable`, ascending.
  std::vector<uint32_t> variable_tokens;
  /// Start offsets, ascending, of the `Ident` tokens `composes`.
  std::vector<uint32_t> composes_words;
  /// Start offsets, ascending, of the `Ident` tokens `export` and `import`.
  std::vector<uint32_t> icss_words;
  /// Start offsets, ascending, of the `Ident` tokens `animation` and
  /// `animation-name`.
  std::vector<uint32_t> animation_properties;
  /// The statement marks of all the token views, ascending.
  std::vector<StatementMark> statement_marks;
  /// The openers among `statement_marks`: about one a rule, which sizes the
  /// lists of facts that most rules add to.
  std::size_t block_count = 0;
  /// The `Dot` tokens: about one a class name in a selector, which sizes the
  /// list of selector facts of a sheet whose rules name several classes.
  std::size_t dot_count = 0;
  /// Whether a `ScssVariable` token occurs.
  bool has_scss_variable = false;
  /// Whether an `Ident` stands between a `Dot` that follows another `Ident`
  /// and a `LeftParen`, trivia aside: the shape of a namespaced Sass call
  /// (`ns.f(`).
  bool has_dotted_call = false;
};

/// The census of the token views of `result`, the parse of `source`.
TokenCensus take_census(std::string_view source, const parse::ParseResult& result);

/// The start offsets, ascending, of the at-keywords of `census` (taken over
/// `views`, the token views of the parse of `source`) that equal one of
/// `keywords`.
std::vector<uint32_t> at_keyword_starts(std::string_view source,
                                        std::span<const parse::SyntaxTokenView> views,
                                        const TokenCensus& census,
                                        std::initializer_list<std::string_view> keywords);

/// The run of `views` (the token views of a parse: sorted, without overlap)
/// that `tokens_from_syntax_node` keeps for a node of `range`: the views
/// starting in the range and ending inside it.
std::span<const parse::SyntaxTokenView>
views_in_range(std::span<const parse::SyntaxTokenView> views, green_tree::TextRange range);

/// Replaces the contents of `tokens` with the tokens of `views_in_range`, as
/// views into `source`. Filling a buffer the caller keeps spares a walk an
/// allocation per node.
void tokens_in_range(std::string_view source, std::span<const parse::SyntaxTokenView> views,
                     green_tree::TextRange range, std::vector<lex::Token>& tokens);

/// The index of the first token at or after `index` that is not trivia, or
/// the list's size.
std::size_t next_significant(std::span<const lex::Token> tokens, std::size_t index);
std::size_t next_significant(std::span<const parse::SyntaxTokenView> views, std::size_t index);

/// The index of the last token before `index` that is not trivia, or none.
std::optional<std::size_t> previous_significant(std::span<const lex::Token> tokens,
                                                std::size_t index);
std::optional<std::size_t> previous_significant(std::span<const parse::SyntaxTokenView> views,
                                                std::size_t index);

}  // namespace zavel_parser::facts::scan
