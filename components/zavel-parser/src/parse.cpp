#include "zavel-parser/src/parse.hpp"

#include "zavel-parser/src/extension.hpp"
#include "zavel-parser/src/instrumentation.hpp"

#include <mutex>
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

TokenizeResult tokenize(std::string_view source, zavel_syntax::StyleDialect dialect) {
  lex::Tokenizer<extension::BuiltinDialectExtension> tokenizer(source, dialect);
  tokenizer.tokenize();
  return TokenizeResult{
      .tokens = tokenizer.take_tokens(),
      .diagnostics = tokenizer.take_diagnostics(),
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

ParseResult parse_entry_point(std::string_view source, zavel_syntax::StyleDialect dialect,
                              ParseEntryPoint entry) {
  TokenizeResult tokenized = tokenize(source, dialect);
  const uint64_t token_count = tokenized.tokens.size();
  Parser parser(std::move(tokenized.tokens), std::move(tokenized.diagnostics), dialect);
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

const std::vector<SyntaxTokenView>& ParseResult::token_views() const& {
  std::call_once(lazy->token_views_once, [this] {
    const green_tree::TokenTexts texts(token_resolver.get(), static_text_of_raw_kind);
    lazy->token_views = green_syntax_token_views(*green, texts, token_count, source_offset);
  });
  return lazy->token_views;
}

std::vector<SyntaxTokenView> green_syntax_token_views(const green_tree::GreenNode& green,
                                                      const green_tree::TokenTexts& texts,
                                                      std::size_t capacity, uint32_t start_offset) {
  std::vector<SyntaxTokenView> views;
  views.reserve(capacity);
  // An explicit stack: trees may be deeper than the call stack allows.
  struct Frame {
    const green_tree::GreenNode* node;
    std::size_t next_child;
  };
  std::vector<Frame> stack{{&green, 0}};
  uint32_t offset = start_offset;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const auto children = frame.node->children();
    if (frame.next_child == children.size()) {
      stack.pop_back();
      continue;
    }
    const green_tree::GreenChild& child = children[frame.next_child++];
    if (const green_tree::GreenNode* node = child.as_node()) {
      stack.push_back({node, 0});
      continue;
    }
    const uint32_t end = offset + texts.length(child);
    views.push_back({zavel_syntax::from_raw(child.kind()), offset, end});
    offset = end;
  }
  return views;
}

}  // namespace zavel_parser::parse
