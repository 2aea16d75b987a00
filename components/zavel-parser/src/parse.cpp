#include "zavel-parser/src/parse.hpp"

#include "zavel-parser/src/extension.hpp"
#include "zavel-parser/src/instrumentation.hpp"
#include "zavel-parser/src/parse/parser.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace zavel_parser::parse {

struct ParseResult::LazyViews {
  std::once_flag syntax_once;
  std::shared_ptr<const green_tree::SyntaxTree> syntax;
  std::once_flag token_views_once;
  std::vector<SyntaxTokenView> token_views;
};

std::shared_ptr<ParseResult::LazyViews> ParseResult::make_lazy_views() {
  return std::make_shared<LazyViews>();
}

TokenizeResult tokenize(std::string_view source, zavel_syntax::StyleDialect dialect,
                        green_tree::Interner* interner, lex::SourceStart source_start) {
  lex::Tokenizer<extension::BuiltinDialectExtension> tokenizer(source, dialect, interner,
                                                               source_start);
  tokenizer.tokenize();
  return TokenizeResult{
      .tokens = tokenizer.take_tokens(),
      .diagnostics = tokenizer.take_diagnostics(),
      .unclosed_braces = tokenizer.take_unclosed_braces(),
  };
}

lex::LexResult lex(std::string_view source, zavel_syntax::StyleDialect dialect) {
  TokenizeResult tokenized = tokenize(source, dialect);
  instrumentation::record_call(instrumentation::LEX_INSTRUMENTATION, tokenized.tokens.size());
  lex::LexResult result{
      .tokens = {},
      .diagnostics = std::move(tokenized.diagnostics),
      .dialect = dialect,
  };
  result.tokens.reserve(tokenized.tokens.size());
  for (const lex::Token& token : tokenized.tokens) {
    result.tokens.push_back(lex::LexedToken{
        .text = std::string(token.text),
        .range = token.range,
        .kind = token.kind,
    });
  }
  return result;
}

std::optional<std::string_view> static_text_of_raw_kind(green_tree::RawKind kind) {
  return zavel_syntax::static_text(zavel_syntax::from_raw(kind));
}

namespace {

// The tokens of a source about to be parsed, and the node cache of its tree,
// whose interner holds their texts.
struct TreeTokens {
  green_tree::NodeCache cache;
  TokenizeResult tokenized;
};

TreeTokens tokenize_for_tree(std::string_view source, zavel_syntax::StyleDialect dialect,
                             ParseEntryPoint entry) {
  green_tree::NodeCache cache;
  // Style sheets average three to four bytes a token, and repeat their
  // texts: about one token in 25 brings a new one. Sizing the interner for
  // them up front spares the rehashing of its growth.
  cache.interner().reserve(source.size() / 100);
  TokenizeResult tokenized = tokenize(source, dialect, &cache.interner(), source_start_of(entry));
  return TreeTokens{.cache = std::move(cache), .tokenized = std::move(tokenized)};
}

// The parse of the tokens of `source` from `entry`.
ParseResult parse_tokens(std::string_view source, TreeTokens tokens,
                         zavel_syntax::StyleDialect dialect, ParseEntryPoint entry) {
  TokenizeResult& tokenized = tokens.tokenized;
  const uint64_t token_count = tokenized.tokens.size();
  Parser parser(std::move(tokenized.tokens), std::move(tokenized.diagnostics),
                std::move(tokenized.unclosed_braces), dialect, std::move(tokens.cache));
  instrumentation::record_call(instrumentation::PARSE_INSTRUMENTATION, token_count);
  auto [root, cache] = parser.parse_entry_point_reusing_cache(entry);
  // The sharing table served this parse only; the tree keeps the arena its
  // nodes live in and the interner of its token texts.
  green_tree::NodeCache::Parts parts = std::move(cache).release();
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

ParseResult parse_only(std::string_view source, zavel_syntax::StyleDialect dialect) {
  return parse(source, dialect);
}

std::shared_ptr<const green_tree::SyntaxTree> ParseResult::syntax() const {
  std::call_once(lazy->syntax_once, [this] {
    if (token_resolver) {
      lazy->syntax = green_tree::SyntaxTree::new_root_with_resolver(
          green, std::make_shared<ParseTokenResolver>(token_resolver), static_text_of_raw_kind,
          source_offset);
    } else {
      lazy->syntax =
          green_tree::SyntaxTree::new_root(green, static_text_of_raw_kind, source_offset);
    }
  });
  return lazy->syntax;
}

cst::ParsedCst ParseResult::cst() const { return cst::ParsedCst(syntax()); }

namespace {

// Appends the tokens below `green` to `views` in document order, starting at
// `offset`; `length_of(child)` gives a token child's text length.
// An explicit stack: trees may be deeper than the call stack allows. The
// cursor over the current node's children lives in locals rather than in the
// stack's top frame, so that the stores into `views` cannot force it back to
// memory on every token.
template <class LengthOf>
void append_token_views(const green_tree::GreenNode& green, uint32_t offset, LengthOf&& length_of,
                        std::vector<SyntaxTokenView>& views) {
  struct Frame {
    const green_tree::GreenChild* next;
    const green_tree::GreenChild* end;
  };
  std::vector<Frame> stack;
  const std::span<const green_tree::GreenChild> root_children = green.children();
  const green_tree::GreenChild* next = root_children.data();
  const green_tree::GreenChild* end = next + root_children.size();
  for (;;) {
    if (next == end) {
      if (stack.empty()) return;
      next = stack.back().next;
      end = stack.back().end;
      stack.pop_back();
      continue;
    }
    const green_tree::GreenChild& child = *next++;
    if (const green_tree::GreenNode* node = child.as_node()) {
      stack.push_back({next, end});
      const std::span<const green_tree::GreenChild> children = node->children();
      next = children.data();
      end = next + children.size();
      continue;
    }
    const auto [kind, length] = length_of(child);
    views.push_back({kind, offset, offset + length});
    offset += length;
  }
}

// The kind and text length of the tokens of one parse, remembered per text
// key and per raw kind, so that the interner and the kind tables are asked
// once per distinct text rather than once per token.
class TokenShapes {
public:
  explicit TokenShapes(const green_tree::Interner* interner)
      : interner_(interner), key_lengths_(interner ? interner->size() + 1 : 1, UNKNOWN) {}

  std::pair<zavel_syntax::SyntaxKind, uint32_t> operator()(const green_tree::GreenChild& token) {
    const green_tree::RawKind raw = token.kind();
    const KindShape& shape = kind_shape(raw);
    const green_tree::TextKey key = token.token_key();
    if (key == 0) return {shape.kind, shape.static_length};
    return {shape.kind, key_length(key)};
  }

private:
  static constexpr uint32_t UNKNOWN = UINT32_MAX;

  struct KindShape {
    zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
    uint32_t static_length = 0;  // of the fixed text; 0 for kinds without one
  };

  // Token kinds are small numbers; the rare raw number beyond the table is
  // looked up each time.
  static constexpr green_tree::RawKind TABLE_KINDS = 2048;

  static KindShape shape_of(green_tree::RawKind raw) {
    const std::optional<std::string_view> text = static_text_of_raw_kind(raw);
    return {zavel_syntax::from_raw(raw), text ? static_cast<uint32_t>(text->size()) : 0};
  }

  const KindShape& kind_shape(green_tree::RawKind raw) {
    static const std::array<KindShape, TABLE_KINDS> table = [] {
      std::array<KindShape, TABLE_KINDS> shapes;
      for (green_tree::RawKind k = 0; k < TABLE_KINDS; ++k) shapes[k] = shape_of(k);
      return shapes;
    }();
    if (raw < TABLE_KINDS) return table[raw];
    rare_ = shape_of(raw);
    return rare_;
  }

  uint32_t key_length(green_tree::TextKey key) {
    if (key >= key_lengths_.size()) return 0;  // no text for the key
    uint32_t& length = key_lengths_[key];
    if (length == UNKNOWN) {
      length = static_cast<uint32_t>(interner_->try_resolve(key).value_or("").size());
    }
    return length;
  }

  const green_tree::Interner* interner_;
  std::vector<uint32_t> key_lengths_;  // by text key; UNKNOWN until asked
  KindShape rare_;
};

// The tokens of the tree of `result`, read by a walk over it.
std::vector<SyntaxTokenView> tree_token_views(const ParseResult& result) {
  std::vector<SyntaxTokenView> views;
  views.reserve(result.token_count);
  append_token_views(*result.green, result.source_offset, TokenShapes(result.token_resolver.get()),
                     views);
  return views;
}

}  // namespace

const std::vector<SyntaxTokenView>& ParseResult::token_views() const& {
  std::call_once(lazy->token_views_once, [this] { lazy->token_views = tree_token_views(*this); });
  return lazy->token_views;
}

ParseResult parse_with_token_views(std::string_view source, zavel_syntax::StyleDialect dialect) {
  TreeTokens tokens = tokenize_for_tree(source, dialect, ParseEntryPoint::Stylesheet);
  // A style sheet's tree holds every token of the lexer, unchanged and in
  // order, so the views are the tokens' kinds and ranges; reading them here
  // is far cheaper than a walk over the finished tree.
  std::vector<SyntaxTokenView> views(tokens.tokenized.tokens.size());
  std::ranges::transform(tokens.tokenized.tokens, views.begin(), [](const lex::Token& token) {
    return SyntaxTokenView{token.kind, token.range.start, token.range.end};
  });
  ParseResult result =
      parse_tokens(source, std::move(tokens), dialect, ParseEntryPoint::Stylesheet);
  std::call_once(result.lazy->token_views_once,
                 [&] { result.lazy->token_views = std::move(views); });
  return result;
}

std::vector<SyntaxTokenView> green_syntax_token_views(const green_tree::GreenNode& green,
                                                      const green_tree::TokenTexts& texts,
                                                      std::size_t capacity, uint32_t start_offset) {
  std::vector<SyntaxTokenView> views;
  views.reserve(capacity);
  append_token_views(
      green, start_offset,
      [&](const green_tree::GreenChild& token) {
        return std::pair{zavel_syntax::from_raw(token.kind()), texts.length(token)};
      },
      views);
  return views;
}

}  // namespace zavel_parser::parse
