#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"

#include "zavel-parser/src/parse.hpp"

#include <algorithm>

namespace zavel_scss_eval::static_stylesheet::scopes {
namespace {

using zavel_syntax::SyntaxKind;

class ScopeTree {
public:
  explicit ScopeTree(std::size_t text_size) : text_size_(text_size) {
    scopes_.push_back({.parent = std::nullopt, .start = 0, .end = text_size});
  }

  void open(std::size_t start) {
    scopes_.push_back({.parent = open_.back(), .start = start, .end = text_size_});
    open_.push_back(scopes_.size() - 1);
  }

  // False for a block closed that was never opened.
  bool close(std::size_t end) {
    if (open_.size() < 2) return false;
    scopes_[open_.back()].end = end;
    open_.pop_back();
    return true;
  }

  std::size_t open_count() const { return open_.size() - 1; }

  std::optional<std::vector<StaticStylesheetScope>> finish() && {
    if (open_count() != 0) return std::nullopt;
    return std::move(scopes_);
  }

private:
  std::size_t text_size_;
  std::vector<StaticStylesheetScope> scopes_;
  std::vector<std::size_t> open_{0};
};

// The brace scan: quotes and comments by hand, every other "{" and "}" a
// block. A "//" is read as a comment everywhere, also in CSS: a brace after
// it on its line is missed and the text refused, never misread.
std::optional<std::vector<StaticStylesheetScope>> collect_brace_scopes(std::string_view text) {
  ScopeTree tree(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"' || c == '\'') {
      for (++at; at < text.size() && text[at] != c; ++at) {
        if (text[at] == '\\' && ++at == text.size()) return std::move(tree).finish();
      }
      if (at == text.size()) break;
    } else if (c == '/' && text.substr(at).starts_with("/*")) {
      const std::size_t close = text.find("*/", at + 2);
      if (close == std::string_view::npos) return std::nullopt;
      at = close + 1;
    } else if (c == '/' && text.substr(at).starts_with("//")) {
      const std::size_t line_end = text.find('\n', at + 2);
      if (line_end == std::string_view::npos) break;
      at = line_end - 1;
    } else if (c == '{') {
      tree.open(at + 1);
    } else if (c == '}' && !tree.close(at)) {
      return std::nullopt;
    }
  }
  return std::move(tree).finish();
}

bool opens_braced_block(SyntaxKind kind) {
  return kind == SyntaxKind::LeftBrace || kind == SyntaxKind::ScssInterpolationStart;
}

bool closes_braced_block(SyntaxKind kind) {
  return kind == SyntaxKind::RightBrace || kind == SyntaxKind::ScssInterpolationEnd;
}

// The indented syntax read through its tokens, which know where blocks are
// indented and dedented, and where strings and comments lie. A brace closes
// only a braced block and a dedent only an indented one.
std::optional<std::vector<StaticStylesheetScope>> collect_indented_scopes(std::string_view text) {
  const auto lexed = zavel_parser::parse::tokenize(text, zavel_syntax::StyleDialect::Sass);
  ScopeTree tree(text.size());
  std::vector<bool> indented;  // per open block: opened by an indent
  for (const zavel_parser::lex::Token& token : lexed.tokens) {
    const SyntaxKind kind = token.kind;
    if (kind == SyntaxKind::SassIndent || opens_braced_block(kind)) {
      tree.open(token.range.end);
      indented.push_back(kind == SyntaxKind::SassIndent);
    } else if (kind == SyntaxKind::SassDedent || closes_braced_block(kind)) {
      if (indented.empty() || indented.back() != (kind == SyntaxKind::SassDedent)) {
        return std::nullopt;
      }
      tree.close(token.range.start);
      indented.pop_back();
    }
  }
  return std::move(tree).finish();
}

}  // namespace

std::optional<std::vector<StaticStylesheetScope>>
collect_static_stylesheet_scopes(std::string_view text, zavel_syntax::StyleDialect dialect) {
  if (dialect == zavel_syntax::StyleDialect::Sass) return collect_indented_scopes(text);
  return collect_brace_scopes(text);
}

std::optional<std::size_t>
static_stylesheet_innermost_scope(std::span<const StaticStylesheetScope> scopes,
                                  std::size_t position) {
  // Scopes open in text order and nest, so the innermost one holding
  // `position` is the last scope starting at or before it or one of that
  // scope's ancestors: a binary search and a walk up, not a scan of all.
  const auto after = std::upper_bound(
      scopes.begin(), scopes.end(), position,
      [](std::size_t at, const StaticStylesheetScope& scope) { return at < scope.start; });
  std::optional<std::size_t> index;
  if (after != scopes.begin()) index = static_cast<std::size_t>(after - scopes.begin()) - 1;
  while (index && *index < scopes.size()) {
    const StaticStylesheetScope& scope = scopes[*index];
    if (scope.start <= position && position < scope.end) return index;
    // A parent always opens before its child; anything else is no tree.
    if (scope.parent && *scope.parent >= *index) return std::nullopt;
    index = scope.parent;
  }
  return std::nullopt;
}

}  // namespace zavel_scss_eval::static_stylesheet::scopes
