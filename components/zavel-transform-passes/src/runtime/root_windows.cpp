#include "zavel-transform-passes/src/runtime/root_windows.hpp"

#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <string_view>

namespace zavel_transform_passes::runtime::root_windows {
namespace {

using text_local::TransformTextLocalWindowV0;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

// The closer of a group `kind` opens; none for a token that opens none.
std::optional<SyntaxKind> closer_of(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::LeftBrace:
    return SyntaxKind::RightBrace;
  case SyntaxKind::LeftParen:
    return SyntaxKind::RightParen;
  case SyntaxKind::LeftBracket:
    return SyntaxKind::RightBracket;
  default:
    return zavel_parser::syntax_helpers::interpolation_end_of(kind);
  }
}

bool is_closer(SyntaxKind kind) {
  return kind == SyntaxKind::RightBrace || kind == SyntaxKind::RightParen ||
         kind == SyntaxKind::RightBracket || kind == SyntaxKind::ScssInterpolationEnd ||
         kind == SyntaxKind::LessInterpolationEnd || kind == SyntaxKind::TemplateInterpolationEnd;
}

// Tokens after which the parser's recovery, or a reading the walk does not
// follow, may set the top-level statements apart otherwise.
bool is_unsure(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::BadString:
  case SyntaxKind::BadUrl:
  case SyntaxKind::Cdo:
  case SyntaxKind::Cdc:
  case SyntaxKind::ScssSilentComment:
  case SyntaxKind::SassIndentedNewline:
  case SyntaxKind::SassIndent:
  case SyntaxKind::SassDedent:
  case SyntaxKind::SassOptionalSemicolon:
  case SyntaxKind::IfBranchSemicolon:
  case SyntaxKind::LessDetachedRuleset:
  case SyntaxKind::LessJavaScriptEscape:
  case SyntaxKind::TemplatePlaceholder:
    return true;
  default:
    return false;
  }
}

// Whether `text` is `word` under ASCII case folding.
bool equals_lowered(std::string_view text, std::string_view word) {
  return zavel_syntax::keyword::CssKeywordText(text).equals(word);
}

// At-rules that the parser reads apart from the generic shape: `@value`
// statements become CSS Modules nodes, and outside SCSS the walk does not
// follow the control rules a dialect may read as such.
bool is_unsure_at_rule(std::string_view name) {
  for (const std::string_view word :
       {"@value", "@else", "@elseif", "@if", "@each", "@for", "@while"}) {
    if (equals_lowered(name, word)) return true;
  }
  return false;
}

// Whether a statement starting at `first` opens a CSS Modules block
// (`:export`, `:import(...)`), which lowers to other nodes.
bool opens_css_module_block(const lex_cache::LexTokenList& tokens, std::size_t first) {
  if (tokens[first].kind != SyntaxKind::Colon) return false;
  std::size_t next = first + 1;
  while (next < tokens.size() && zavel_syntax::is_trivia(tokens[next].kind)) ++next;
  if (next == tokens.size() || tokens[next].kind != SyntaxKind::Ident) return false;
  return equals_lowered(tokens[next].text, "export") || equals_lowered(tokens[next].text, "import");
}

// Whether `name` is an SCSS control rule: the parser keeps no node of its
// own for it, so the statements of its block stand at the root.
bool is_scss_control_rule(std::string_view name) {
  for (const std::string_view word : {"@if", "@else", "@each", "@for", "@while"}) {
    if (equals_lowered(name, word)) return true;
  }
  return false;
}

// One walk over the statements of a statement list, pushing the spans of
// its rules and at-rules.
class StatementWalk {
public:
  StatementWalk(const lex_cache::LexTokenList& tokens, StyleDialect dialect)
      : tokens_(tokens), dialect_(dialect) {}

  // Reads the statements of tokens [at, end); false when unsure.
  bool read(std::size_t at, std::size_t end) {
    while (at < end) {
      const lex_cache::LexToken first = tokens_[at];
      if (zavel_syntax::is_trivia(first.kind) || first.kind == SyntaxKind::Semicolon) {
        ++at;
        continue;
      }
      if (is_closer(first.kind) || opens_css_module_block(tokens_, at)) return false;
      const bool is_at_rule = first.kind == SyntaxKind::AtKeyword;
      const bool is_control = is_at_rule && is_scss_like() && is_scss_control_rule(first.text);
      if (is_at_rule && !is_control && is_unsure_at_rule(first.text)) return false;
      const std::optional<Statement> statement = read_statement(at, end, first);
      if (!statement) return false;
      const bool is_variable =
          first.kind == SyntaxKind::ScssVariable || first.kind == SyntaxKind::LessVariable;
      if (is_control) {
        if (!statement->block_open || !read(*statement->block_open + 1, statement->last)) {
          return false;
        }
      } else if (is_variable) {
        // A detached ruleset or a map in braces holds rules of its own.
        if (statement->block_open) return false;
      } else if (is_at_rule || statement->block_open) {
        roots_.push_back({first.range.start, tokens_[statement->last].range.end});
      } else {
        // A statement without a block that is no at-rule is read by recovery.
        return false;
      }
      at = statement->last + 1;
    }
    return true;
  }

  std::vector<TransformTextLocalWindowV0> take_roots() && { return std::move(roots_); }

private:
  struct Statement {
    std::size_t last = 0;                   // its `;` or the `}` of its block
    std::optional<std::size_t> block_open;  // the `{` of its block
  };

  bool is_scss_like() const {
    return dialect_ == StyleDialect::Scss || dialect_ == StyleDialect::Sass;
  }

  // The statement starting with `first` at `at`: it runs to its `;` or to
  // the `}` that closes its block, before `end`.
  std::optional<Statement> read_statement(std::size_t at, std::size_t end,
                                          const lex_cache::LexToken& first) {
    Statement statement;
    open_.clear();
    for (std::size_t last = at; last < end; ++last) {
      const SyntaxKind kind = tokens_[last].kind;
      if (is_unsure(kind)) return std::nullopt;
      if (open_.empty() && kind == SyntaxKind::Semicolon) {
        statement.last = last;
        return statement;
      }
      // A Less mixin definition or guarded rule: not a plain style rule.
      if (dialect_ == StyleDialect::Less && !statement.block_open &&
          first.kind != SyntaxKind::AtKeyword &&
          (kind == SyntaxKind::LeftParen || kind == SyntaxKind::LessMixinGuardWhen ||
           kind == SyntaxKind::KeywordWhen)) {
        return std::nullopt;
      }
      if (const std::optional<SyntaxKind> closer = closer_of(kind)) {
        if (open_.empty() && kind == SyntaxKind::LeftBrace) statement.block_open = last;
        open_.push_back(*closer);
        continue;
      }
      if (!is_closer(kind)) continue;
      if (open_.empty() || open_.back() != kind) return std::nullopt;
      open_.pop_back();
      if (open_.empty() && statement.block_open) {
        statement.last = last;
        return statement;
      }
    }
    // A statement the text ends inside.
    return std::nullopt;
  }

  const lex_cache::LexTokenList& tokens_;
  StyleDialect dialect_;
  std::vector<TransformTextLocalWindowV0> roots_;
  // The closers of the groups open inside the current statement, innermost
  // last.
  std::vector<SyntaxKind> open_;
};

// The root rules of an indented Sass sheet: a statement whose line is
// followed by deeper ones owns them as its block, and its span runs to where
// its block ends (the dedent, after the block's last line break). Only
// rules, at-rules and mixin shorthands with a block, and variables, are
// read; anything else gives no answer.
std::optional<std::vector<TransformTextLocalWindowV0>>
indented_root_rule_spans(const lex_cache::LexTokenList& tokens) {
  std::vector<TransformTextLocalWindowV0> roots;
  std::vector<SyntaxKind> open;
  const std::size_t count = tokens.size();
  for (std::size_t at = 0; at < count;) {
    const lex_cache::LexToken first = tokens[at];
    if (zavel_syntax::is_trivia(first.kind) || first.kind == SyntaxKind::SassIndentedNewline) {
      ++at;
      continue;
    }
    if (first.kind == SyntaxKind::AtKeyword &&
        (is_unsure_at_rule(first.text) || is_scss_control_rule(first.text))) {
      return std::nullopt;
    }
    // The statement's line, then its block when deeper lines follow.
    open.clear();
    std::size_t last = at;
    std::size_t depth = 0;  // indents of the block not yet closed
    bool has_block = false;
    for (; last < count; ++last) {
      const SyntaxKind kind = tokens[last].kind;
      if (kind == SyntaxKind::LeftBrace || kind == SyntaxKind::RightBrace ||
          (is_unsure(kind) && kind != SyntaxKind::SassIndentedNewline &&
           kind != SyntaxKind::SassIndent && kind != SyntaxKind::SassDedent &&
           kind != SyntaxKind::SassOptionalSemicolon)) {
        return std::nullopt;
      }
      if (kind == SyntaxKind::SassIndent || kind == SyntaxKind::SassDedent) {
        if (!open.empty()) return std::nullopt;
        if (kind == SyntaxKind::SassIndent) {
          has_block = true;
          ++depth;
          continue;
        }
        if (depth == 0) return std::nullopt;
        if (--depth == 0) break;
        continue;
      }
      if (!has_block && open.empty() &&
          (kind == SyntaxKind::SassOptionalSemicolon || kind == SyntaxKind::Semicolon)) {
        break;
      }
      if (const std::optional<SyntaxKind> closer = closer_of(kind)) {
        open.push_back(*closer);
        continue;
      }
      if (!is_closer(kind)) continue;
      if (open.empty() || open.back() != kind) return std::nullopt;
      open.pop_back();
    }
    if (last == count) return std::nullopt;
    if (has_block) {
      if (first.kind == SyntaxKind::ScssVariable) return std::nullopt;
      roots.push_back({first.range.start, tokens[last].range.start});
    } else if (first.kind != SyntaxKind::ScssVariable) {
      return std::nullopt;
    }
    at = last + 1;
  }
  return roots;
}

}  // namespace

std::optional<std::vector<TransformTextLocalWindowV0>>
root_rule_spans_from_tokens(const lex_cache::LexTokenList& tokens, StyleDialect dialect) {
  if (dialect == StyleDialect::Sass) return indented_root_rule_spans(tokens);
  StatementWalk walk(tokens, dialect);
  if (!walk.read(0, tokens.size())) return std::nullopt;
  return std::move(walk).take_roots();
}

}  // namespace zavel_transform_passes::runtime::root_windows
