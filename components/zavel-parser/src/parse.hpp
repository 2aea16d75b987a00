// Entry points of the style front end: the tokenizer entries and the parse
// of a source into a lossless syntax tree.
//
// Invariant: a parse never fails. Every input gives a tree whose text is the
// source, plus the diagnostics of what could not be read.
//
// This header is the parser's whole public face: the grammar class
// (`parse/parser.hpp`) is private to the parser's own sources and tests.
#pragma once

#include "green_tree/src/green.hpp"
#include "green_tree/src/red.hpp"
#include "green_tree/src/texts.hpp"
#include "zavel-parser/src/cst.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zavel_parser::parse {

/// What a source is parsed as.
enum class ParseEntryPoint : uint8_t {
  Stylesheet = 0,
  RuleList = 1,
  Rule = 2,
  DeclarationList = 3,
  Declaration = 4,
  Value = 5,
  ComponentValue = 6,
  ComponentValueList = 7,
  CommaSeparatedComponentValueList = 8,
  SimpleBlock = 9,
};

/// Nodes of the recursive grammar that may be open at once. Past this depth
/// the parser stops descending: the rest of the nested construct becomes one
/// `BogusRecovery` node, so that hostile nesting cannot exhaust the stack.
/// Every recursive reader of the tree stays within a few hundred bytes of
/// stack per open node, so the deepest tree fits a thread's 2 MiB default
/// stack (what a thread gets when the stack limit is unlimited) with room to
/// spare.
inline constexpr std::size_t MAX_NESTING_DEPTH = 3072;

/// Nodes that may be open inside a declaration or a group of a value,
/// prelude or condition (parentheses, brackets, a function's arguments, an
/// interpolation, a block in a value), counted from where the outermost
/// declaration or group opened. The
/// expression grammar takes four frames per group, several times the stack
/// of a nested rule, so its nesting is held to a bound of its own; past it
/// the parser recovers as past `MAX_NESTING_DEPTH`.
inline constexpr std::size_t MAX_GROUP_NESTING_DEPTH = 512;

/// Tokens of `source` read in `dialect`, with the lexer diagnostics. The
/// tokens are views into `source`, which must outlive them.
struct TokenizeResult {
  std::vector<lex::Token> tokens;
  std::vector<lex::SyntaxDiagnostic> diagnostics;
  /// The indices of the `LeftBrace` tokens that no later `RightBrace`
  /// matches, braces counted alone, in order.
  std::vector<std::size_t> unclosed_braces;
};

/// Runs the tokenizer over the whole of `source`, which begins at
/// `source_start`; with an `interner`, the texts of the tokens go into it and
/// the tokens carry their keys, as a parse needs them.
TokenizeResult tokenize(std::string_view source, zavel_syntax::StyleDialect dialect,
                        green_tree::Interner* interner = nullptr,
                        lex::SourceStart source_start = lex::SourceStart::Statements);

/// Where the source of a parse from `entry` begins: the tokens such a parse
/// reads are those of `tokenize` given this start.
lex::SourceStart source_start_of(ParseEntryPoint entry);

/// Like `tokenize`, with every token owning a copy of its text. Counts the
/// call and its tokens when lex instrumentation is on for this thread.
lex::LexResult lex(std::string_view source, zavel_syntax::StyleDialect dialect);

/// What `lex` gives, counted the same way, with the tokens left as views into
/// `source`: for callers that only read the texts while the source lives and
/// should not hold a copy of each.
TokenizeResult lex_views(std::string_view source, zavel_syntax::StyleDialect dialect);

/// One token of a parse as a plain value: kind and byte range.
struct SyntaxTokenView {
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
  uint32_t start = 0;
  uint32_t end = 0;  // exclusive
  bool operator==(const SyntaxTokenView&) const = default;
};

/// The result of one parse: the green tree, the interner of its token
/// texts, the diagnostics, the token count and the dialect. Owns everything
/// it holds and may be moved between threads and read from several at once;
/// the red tree and the token views are built on first use, once.
struct ParseResult {
  std::shared_ptr<const green_tree::Interner> token_resolver;
  /// The lexer's diagnostics in source order, then the parser's in the order
  /// they were recorded.
  std::vector<lex::SyntaxDiagnostic> diagnostics;
  std::shared_ptr<const green_tree::GreenNode> green;  // kind `Root`
  uint64_t token_count = 0;
  /// Where the tree's text starts in the source: 3 after a byte order mark,
  /// which no token covers, else 0. Red ranges and token views count from
  /// here, so that every offset of a parse is an offset into its source.
  uint32_t source_offset = 0;
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css;

  /// The texts of the tree's tokens, which measure them in constant time.
  /// Borrows the interner of this result.
  green_tree::TokenTexts token_texts() const&;
  green_tree::TokenTexts token_texts() const&& = delete;

  /// The red tree over `green`, made on the first call; every call returns
  /// a handle to the same tree.
  std::shared_ptr<const green_tree::SyntaxTree> syntax() const;

  /// The typed views over the tree of `syntax()`; the view keeps that tree
  /// alive on its own, so it may outlive this result.
  cst::ParsedCst cst() const;

  /// Every token of the tree in source order, built on the first call.
  const std::vector<SyntaxTokenView>& token_views() const&;
  const std::vector<SyntaxTokenView>& token_views() const&& = delete;

  /// Frees the token views, for a caller that has taken what it reads of
  /// them and goes on reading only the tree: they are the largest part of a
  /// parse after the tree. Copies of this result share the views, so
  /// `token_views()` must be called on none of them afterwards.
  void release_token_views();

  /// The token views, moved out for a caller that keeps them past what it
  /// reads of the tree; built first when they were not yet. As after
  /// `release_token_views`, `token_views()` must be called on this result
  /// and its copies no more.
  std::vector<SyntaxTokenView> take_token_views();

  // The once-built views, shared by copies of the result.
  struct LazyViews;
  static std::shared_ptr<LazyViews> make_lazy_views();
  std::shared_ptr<LazyViews> lazy = make_lazy_views();
};

/// The tokens of a whole style sheet ready for `parse_tokenized_style_sheet`:
/// views into the source, their texts interned in the node cache the tree
/// will be built with. A caller that reads the tokens itself before parsing
/// lexes the source once instead of twice.
struct TokenizedStyleSheet {
  green_tree::NodeCache cache;
  TokenizeResult tokenized;
};

/// The tokens `parse` would read from `source`.
TokenizedStyleSheet tokenize_style_sheet(std::string_view source,
                                         zavel_syntax::StyleDialect dialect);

/// What `parse` gives for `source`, from its tokens as
/// `tokenize_style_sheet` gave them for the same source and dialect.
ParseResult parse_tokenized_style_sheet(std::string_view source, zavel_syntax::StyleDialect dialect,
                                        TokenizedStyleSheet tokens);

/// Parses `source` in `dialect` from `entry`.
ParseResult parse_entry_point(std::string_view source, zavel_syntax::StyleDialect dialect,
                              ParseEntryPoint entry);
/// A whole style sheet.
ParseResult parse(std::string_view source, zavel_syntax::StyleDialect dialect);
/// The same as `parse`, with the token views of the result read from the
/// lexer's tokens once the parser is done with them rather than from the
/// finished tree: for callers that will read every view.
ParseResult parse_with_token_views(std::string_view source, zavel_syntax::StyleDialect dialect);
/// The same as `parse`.
ParseResult parse_only(std::string_view source, zavel_syntax::StyleDialect dialect);
/// The same as `parse`, for a caller that knows how many tokens the source
/// holds, from an earlier lex of it: the parser's token list is sized for
/// `expected_tokens` once, rather than grown to an estimate with room to
/// spare beside a tree that is at its largest. A count too small costs the
/// growth it would have spared; one too large, the room it leaves unused.
ParseResult parse_expecting_tokens(std::string_view source, zavel_syntax::StyleDialect dialect,
                                   std::size_t expected_tokens);

}  // namespace zavel_parser::parse
