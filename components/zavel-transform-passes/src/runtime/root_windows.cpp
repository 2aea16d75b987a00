#include "zavel-transform-passes/src/runtime/root_windows.hpp"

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
  case SyntaxKind::ScssInterpolationStart:
    return SyntaxKind::ScssInterpolationEnd;
  case SyntaxKind::LessInterpolationStart:
    return SyntaxKind::LessInterpolationEnd;
  case SyntaxKind::TemplateInterpolationStart:
    return SyntaxKind::TemplateInterpolationEnd;
  default:
    return std::nullopt;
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

// ASCII case-insensitive equality with a lower-case `word`.
bool equals_lowered(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// At-rules that the parser reads apart from the generic shape: `@value`
// statements become CSS Modules nodes, an `@else` joins the `@if` before
// it, and the rules inside a loop stand at the root.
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

}  // namespace

std::optional<std::vector<TransformTextLocalWindowV0>>
root_rule_spans_from_tokens(const lex_cache::LexTokenList& tokens, StyleDialect dialect) {
  // Indented Sass reads statements by indentation.
  if (dialect == StyleDialect::Sass) return std::nullopt;
  std::vector<TransformTextLocalWindowV0> roots;
  // The closers of the groups open inside the current statement, innermost
  // last.
  std::vector<SyntaxKind> open;
  const std::size_t count = tokens.size();
  for (std::size_t at = 0; at < count;) {
    const lex_cache::LexToken first = tokens[at];
    if (zavel_syntax::is_trivia(first.kind) || first.kind == SyntaxKind::Semicolon) {
      ++at;
      continue;
    }
    if (is_closer(first.kind) || opens_css_module_block(tokens, at)) return std::nullopt;
    if (first.kind == SyntaxKind::AtKeyword && is_unsure_at_rule(first.text)) return std::nullopt;
    // The statement runs to its `;` or to the `}` that closes its block.
    bool has_block = false;
    std::size_t last = at;
    for (; last < count; ++last) {
      const SyntaxKind kind = tokens[last].kind;
      if (is_unsure(kind)) return std::nullopt;
      if (open.empty() && kind == SyntaxKind::Semicolon) break;
      // A Less mixin definition or guarded rule: not a plain style rule.
      if (dialect == StyleDialect::Less && !has_block &&
          (kind == SyntaxKind::LeftParen || kind == SyntaxKind::LessMixinGuardWhen ||
           kind == SyntaxKind::KeywordWhen) &&
          first.kind != SyntaxKind::AtKeyword) {
        return std::nullopt;
      }
      if (const std::optional<SyntaxKind> closer = closer_of(kind)) {
        if (open.empty() && kind == SyntaxKind::LeftBrace) has_block = true;
        open.push_back(*closer);
        continue;
      }
      if (!is_closer(kind)) continue;
      if (open.empty() || open.back() != kind) return std::nullopt;
      open.pop_back();
      if (open.empty() && has_block) break;
    }
    // A statement the text ends inside.
    if (last == count) return std::nullopt;
    const bool is_variable =
        first.kind == SyntaxKind::ScssVariable || first.kind == SyntaxKind::LessVariable;
    if (is_variable) {
      // A detached ruleset or a map in braces holds rules of its own.
      if (has_block) return std::nullopt;
    } else if (first.kind == SyntaxKind::AtKeyword || has_block) {
      roots.push_back({first.range.start, tokens[last].range.end});
    } else {
      // A statement without a block that is no at-rule is read by recovery.
      return std::nullopt;
    }
    at = last + 1;
  }
  return roots;
}

}  // namespace zavel_transform_passes::runtime::root_windows
