#include "zavel-parser/src/parse.hpp"

#include "green_tree/src/cursor.hpp"
#include "zavel-parser/src/extension.hpp"
#include "zavel-parser/src/instrumentation.hpp"
#include "zavel-parser/src/parse/parser.hpp"
#include "zavel-parser/src/tree_kinds.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zavel_parser::parse {

struct ParseResult::LazyViews {
  std::once_flag syntax_once;
  std::shared_ptr<const green_tree::SyntaxTree> syntax;
  std::once_flag token_views_once;
  std::vector<SyntaxTokenView> token_views;
  bool token_views_released = false;
};

std::shared_ptr<ParseResult::LazyViews> ParseResult::make_lazy_views() {
  return std::make_shared<LazyViews>();
}

namespace {

// `tokenize`, with the tokens written into `buffer`'s storage.
TokenizeResult tokenize_into(std::string_view source, zavel_syntax::StyleDialect dialect,
                             green_tree::Interner* interner, lex::SourceStart source_start,
                             std::vector<lex::Token> buffer) {
  lex::Tokenizer<extension::BuiltinDialectExtension> tokenizer(source, dialect, interner,
                                                               source_start, std::move(buffer));
  tokenizer.tokenize();
  return TokenizeResult{
      .tokens = tokenizer.take_tokens(),
      .diagnostics = tokenizer.take_diagnostics(),
      .unclosed_braces = tokenizer.take_unclosed_braces(),
  };
}

}  // namespace

TokenizeResult tokenize(std::string_view source, zavel_syntax::StyleDialect dialect,
                        green_tree::Interner* interner, lex::SourceStart source_start) {
  return tokenize_into(source, dialect, interner, source_start, {});
}

TokenizeResult lex_views(std::string_view source, zavel_syntax::StyleDialect dialect) {
  TokenizeResult tokenized = tokenize(source, dialect);
  instrumentation::record_call(instrumentation::LEX_INSTRUMENTATION, tokenized.tokens.size());
  return tokenized;
}

lex::LexResult lex(std::string_view source, zavel_syntax::StyleDialect dialect) {
  TokenizeResult tokenized = lex_views(source, dialect);
  lex::LexResult result{
      .tokens = {},
      .diagnostics = std::move(tokenized.diagnostics),
      .dialect = dialect,
  };
  result.tokens.reserve(tokenized.tokens.size());
  for (const lex::Token& token : tokenized.tokens) {
    result.tokens.push_back(lex::LexedToken{
        .text = std::string(token.text()),
        .range = token.range,
        .kind = token.kind,
    });
  }
  return result;
}

namespace {

// The tokens a parse from `entry` reads; with `expected_tokens` above 0,
// their list is sized for that many.
TokenizedStyleSheet tokenize_for_tree(std::string_view source, zavel_syntax::StyleDialect dialect,
                                      ParseEntryPoint entry, std::size_t expected_tokens = 0) {
  green_tree::NodeCache cache(source.size());
  // Style sheets average three to four bytes a token, and repeat their
  // texts: about one token in 25 brings a new one. Sizing the interner for
  // them up front spares the rehashing of its growth.
  cache.interner().reserve(source.size() / 100);
  std::vector<lex::Token> buffer;
  buffer.reserve(expected_tokens);
  TokenizeResult tokenized = tokenize_into(source, dialect, &cache.interner(),
                                           source_start_of(entry), std::move(buffer));
  return TokenizedStyleSheet{.cache = std::move(cache), .tokenized = std::move(tokenized)};
}

// The parse of the tokens of `source` from `entry`. `parsed_tokens`, when
// given, receives the token list once the parser, and the stack it built the
// tree on, are gone.
ParseResult parse_tokens(std::string_view source, TokenizedStyleSheet tokens,
                         zavel_syntax::StyleDialect dialect, ParseEntryPoint entry,
                         std::vector<lex::Token>* parsed_tokens = nullptr) {
  TokenizeResult& tokenized = tokens.tokenized;
  const uint64_t token_count = tokenized.tokens.size();
  Parser parser(std::move(tokenized.tokens), std::move(tokenized.diagnostics),
                std::move(tokenized.unclosed_braces), dialect, std::move(tokens.cache));
  instrumentation::record_call(instrumentation::PARSE_INSTRUMENTATION, token_count);
  auto [root, cache] = parser.parse_entry_point_reusing_cache(entry);
  // The sharing table served this parse only; the tree keeps the arena its
  // nodes live in and the interner of its token texts.
  green_tree::NodeCache::Parts parts = std::move(cache).release();
  if (parsed_tokens != nullptr) *parsed_tokens = parser.take_tokens();
  return ParseResult{
      .token_resolver = std::move(parts.interner),
      .diagnostics = parser.take_diagnostics(),
      .green = std::shared_ptr<const green_tree::GreenNode>(std::move(parts.arena), root),
      .token_count = token_count,
      .source_offset = source.starts_with("\xEF\xBB\xBF") ? 3u : 0u,
      .dialect = dialect,
  };
}

}  // namespace

lex::SourceStart source_start_of(ParseEntryPoint entry) {
  switch (entry) {
  case ParseEntryPoint::Stylesheet:
  case ParseEntryPoint::RuleList:
  case ParseEntryPoint::Rule:
  case ParseEntryPoint::DeclarationList:
  case ParseEntryPoint::Declaration:
    return lex::SourceStart::Statements;
  case ParseEntryPoint::Value:
  case ParseEntryPoint::ComponentValue:
  case ParseEntryPoint::ComponentValueList:
  case ParseEntryPoint::CommaSeparatedComponentValueList:
  case ParseEntryPoint::SimpleBlock:
    return lex::SourceStart::Value;
  }
  assert(false && "every entry point is handled above");
  return lex::SourceStart::Statements;
}

ParseResult parse_entry_point(std::string_view source, zavel_syntax::StyleDialect dialect,
                              ParseEntryPoint entry) {
  return parse_tokens(source, tokenize_for_tree(source, dialect, entry), dialect, entry);
}

ParseResult parse(std::string_view source, zavel_syntax::StyleDialect dialect) {
  return parse_entry_point(source, dialect, ParseEntryPoint::Stylesheet);
}

TokenizedStyleSheet tokenize_style_sheet(std::string_view source,
                                         zavel_syntax::StyleDialect dialect) {
  return tokenize_for_tree(source, dialect, ParseEntryPoint::Stylesheet);
}

ParseResult parse_tokenized_style_sheet(std::string_view source, zavel_syntax::StyleDialect dialect,
                                        TokenizedStyleSheet tokens) {
  return parse_tokens(source, std::move(tokens), dialect, ParseEntryPoint::Stylesheet);
}

ParseResult parse_only(std::string_view source, zavel_syntax::StyleDialect dialect) {
  return parse(source, dialect);
}

ParseResult parse_expecting_tokens(std::string_view source, zavel_syntax::StyleDialect dialect,
                                   std::size_t expected_tokens) {
  return parse_tokens(
      source, tokenize_for_tree(source, dialect, ParseEntryPoint::Stylesheet, expected_tokens),
      dialect, ParseEntryPoint::Stylesheet);
}

green_tree::TokenTexts ParseResult::token_texts() const& {
  return green_tree::TokenTexts(token_resolver.get(), tree_kinds::fixed_texts());
}

std::shared_ptr<const green_tree::SyntaxTree> ParseResult::syntax() const {
  std::call_once(lazy->syntax_once, [this] {
    lazy->syntax = green_tree::SyntaxTree::new_root(green, token_resolver,
                                                    tree_kinds::fixed_texts(), source_offset);
  });
  return lazy->syntax;
}

cst::ParsedCst ParseResult::cst() const { return cst::ParsedCst(syntax()); }

namespace {

// The tokens of the tree of `result`, read by a walk over it.
std::vector<SyntaxTokenView> tree_token_views(const ParseResult& result) {
  struct Visitor {
    std::vector<SyntaxTokenView> views;
    bool enter(const green_tree::CursorNode&) { return true; }
    void leave(const green_tree::CursorNode&) {}
    bool token(const green_tree::CursorToken& token) {
      views.push_back({tree_kinds::kind_of(token.green.kind()), token.start, token.end});
      return true;
    }
  } visitor;
  visitor.views.reserve(result.token_count);
  green_tree::TreeCursor(result.token_texts()).walk(*result.green, result.source_offset, visitor);
  return std::move(visitor.views);
}

}  // namespace

const std::vector<SyntaxTokenView>& ParseResult::token_views() const& {
  assert(!lazy->token_views_released && "the token views were released");
  std::call_once(lazy->token_views_once, [this] { lazy->token_views = tree_token_views(*this); });
  return lazy->token_views;
}

void ParseResult::release_token_views() {
  // Marks the views as built, so that they are never built again.
  std::call_once(lazy->token_views_once, [] {});
  // Swapped out, not assigned `{}`: that assigns an empty list and keeps the
  // capacity, so the views' memory would stay.
  std::vector<SyntaxTokenView>().swap(lazy->token_views);
  lazy->token_views_released = true;
}

std::vector<SyntaxTokenView> ParseResult::take_token_views() {
  token_views();  // built, when they were not yet
  std::vector<SyntaxTokenView> views = std::move(lazy->token_views);
  release_token_views();
  return views;
}

ParseResult parse_with_token_views(std::string_view source, zavel_syntax::StyleDialect dialect) {
  // A style sheet's tree holds every token of the lexer, unchanged and in
  // order, so the views are the tokens' kinds and ranges; reading them from
  // the tokens is far cheaper than a walk over the finished tree. They are
  // read once the parser's stack is gone, so that the three are never held
  // at once.
  std::vector<lex::Token> tokens;
  ParseResult result =
      parse_tokens(source, tokenize_for_tree(source, dialect, ParseEntryPoint::Stylesheet), dialect,
                   ParseEntryPoint::Stylesheet, &tokens);
  std::call_once(result.lazy->token_views_once, [&] {
    result.lazy->token_views.resize(tokens.size());
    std::ranges::transform(tokens, result.lazy->token_views.begin(), [](const lex::Token& token) {
      return SyntaxTokenView{token.kind, token.range.start, token.range.end};
    });
  });
  return result;
}

}  // namespace zavel_parser::parse
