/*
 * Walks the Less token list by index, one forward pass per collector, and turns each match into a
 * record of byte offsets into the source. After a match the index jumps to the record's last
 * token, so the records of one list come out in source order and never overlap. The declaration
 * and accessor collectors give up with nullopt at the first form they cannot take, while the call
 * collector moves on. The lookup by name runs on finished declarations and needs the scope list
 * they were collected with, because a declaration holds its scope as an index into that list.
 */
#include "zavel-scss-eval/src/less/less_detached_rulesets.hpp"

#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-syntax/src/utf8.hpp"

namespace zavel_scss_eval::static_stylesheet::less_detached_rulesets {
namespace {

using declarations::StaticStylesheetByteRange;
using model::StaticLessDetachedRulesetAccessor;
using model::StaticLessDetachedRulesetCall;
using model::StaticLessDetachedRulesetDeclaration;
using zavel_syntax::SyntaxKind;

std::size_t skip_trivia(Tokens tokens, std::size_t index) {
  return tokens::static_stylesheet_skip_trivia_tokens(tokens, index);
}

// The bound is tested first, so an index at or past the end is allowed: a form cut off by the end
// of the input just fails to match.
bool is_kind(Tokens tokens, std::size_t index, SyntaxKind kind) {
  return index < tokens.size() && tokens[index].kind == kind;
}

// A lookup Less reads out of a ruleset: "@name" or a bare name.
bool is_lookup(std::string_view lookup) {
  return safety::static_less_variable_name_is_safe(lookup) ||
         safety::static_less_mixin_name_part_is_safe(lookup);
}

// Works for any record with `start` and `end`. Order is kept and nothing is merged.
template <class Record>
std::vector<StaticStylesheetByteRange> ranges_of(std::span<const Record> records) {
  std::vector<StaticStylesheetByteRange> ranges;
  ranges.reserve(records.size());
  for (const Record& record : records) ranges.push_back({.start = record.start, .end = record.end});
  return ranges;
}

}  // namespace

std::optional<std::vector<StaticLessDetachedRulesetDeclaration>>
collect_static_less_detached_ruleset_declarations(
    std::string_view source, Tokens tokens, std::span<const scopes::StaticStylesheetScope> scopes) {
  std::vector<StaticLessDetachedRulesetDeclaration> found;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != SyntaxKind::LessVariable) continue;
    const std::size_t colon = skip_trivia(tokens, at + 1);
    // A name without a colon after it is a use, not a declaration.
    if (!is_kind(tokens, colon, SyntaxKind::Colon)) continue;
    const std::string_view name = tokens[at].text();
    // Tested before the value is looked at, so a name that fails here refuses the source even when
    // a plain value follows the colon.
    if (!safety::static_less_variable_name_is_safe(name)) return std::nullopt;
    const std::size_t open = skip_trivia(tokens, colon + 1);
    if (!is_kind(tokens, open, SyntaxKind::LeftBrace)) {
      // Resumes right after the colon, so the tokens of a plain value are still visited.
      at = colon;
      continue;
    }
    const auto close = tokens::static_stylesheet_matching_token_index(
        tokens, open, SyntaxKind::LeftBrace, SyntaxKind::RightBrace);
    if (!close) return std::nullopt;
    const std::size_t semicolon = skip_trivia(tokens, *close + 1);
    if (!is_kind(tokens, semicolon, SyntaxKind::Semicolon)) return std::nullopt;
    // The body leaves out both braces, while the record's range takes in the name and the ";". For
    // `@r:{a:b};` at offset 0 the body is [4, 7), "a:b", and the range is [0, 9).
    const std::size_t body_start = tokens[open].range.end;
    const std::size_t body_end = tokens[*close].range.start;
    if (!safety::static_less_mixin_body_is_static_declaration_subset(
            source.substr(body_start, body_end - body_start))) {
      return std::nullopt;
    }
    // Looked up at the name, which lies before the "{", so the result is the scope holding the
    // declaration and not its own block.
    const auto scope = scopes::static_stylesheet_innermost_scope(scopes, tokens[at].range.start);
    if (!scope) return std::nullopt;
    found.push_back({.name = std::string(name),
                     .scope = *scope,
                     .start = tokens[at].range.start,
                     .end = tokens[semicolon].range.end,
                     .body_start = body_start,
                     .body_end = body_end});
    at = semicolon;
  }
  return found;
}

std::vector<StaticLessDetachedRulesetCall>
collect_static_less_detached_ruleset_calls(std::string_view, Tokens tokens) {
  std::vector<StaticLessDetachedRulesetCall> calls;
  bool statement_start = true;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const SyntaxKind kind = tokens[at].kind;
    if (tokens::is_static_stylesheet_trivia(kind)) continue;
    // The flag is saved before this token updates it. Trivia never gets here, so a comment between
    // ";" and the name leaves the statement start standing.
    const bool starts = statement_start;
    statement_start = kind == SyntaxKind::Semicolon || kind == SyntaxKind::LeftBrace;
    if (!starts || kind != SyntaxKind::LessVariable ||
        !safety::static_less_variable_name_is_safe(tokens[at].text())) {
      continue;
    }
    // "(" right after the name, white space alone before ")", then ";".
    const std::size_t open = at + 1;
    if (!is_kind(tokens, open, SyntaxKind::LeftParen) ||
        tokens[open].range.start != tokens[at].range.end) {
      continue;
    }
    // Steps over white space tokens alone, so a comment between the parentheses makes this no
    // call. Between ")" and ";" any trivia may stand.
    std::size_t close = open + 1;
    while (is_kind(tokens, close, SyntaxKind::Whitespace)) ++close;
    if (!is_kind(tokens, close, SyntaxKind::RightParen)) continue;
    const std::size_t semicolon = skip_trivia(tokens, close + 1);
    if (!is_kind(tokens, semicolon, SyntaxKind::Semicolon)) continue;
    calls.push_back({.name = std::string(tokens[at].text()),
                     .start = tokens[at].range.start,
                     .end = tokens[semicolon].range.end});
    at = semicolon;
    // The jump passes over the ";" that would have set the flag. Without this line the second call
    // in `@a();@b();` would be missed.
    statement_start = true;
  }
  return calls;
}

std::optional<std::vector<StaticLessDetachedRulesetAccessor>>
collect_static_less_detached_ruleset_accessors(std::string_view source, Tokens tokens) {
  std::vector<StaticLessDetachedRulesetAccessor> accessors;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != SyntaxKind::LessVariable ||
        !safety::static_less_variable_name_is_safe(tokens[at].text())) {
      continue;
    }
    const std::size_t open = skip_trivia(tokens, at + 1);
    if (!is_kind(tokens, open, SyntaxKind::LeftBracket)) continue;
    const auto close = tokens::static_stylesheet_matching_token_index(
        tokens, open, SyntaxKind::LeftBracket, SyntaxKind::RightBracket);
    if (!close) return std::nullopt;
    // The lookup is cut from the source between the brackets and then trimmed: `@r[ @size ]` gives
    // "@size".
    const std::size_t inner = tokens[open].range.end;
    const std::string_view lookup = zavel_syntax::utf8::trim_white_space(
        source.substr(inner, tokens[*close].range.start - inner));
    if (!is_lookup(lookup)) return std::nullopt;
    accessors.push_back({.name = std::string(tokens[at].text()),
                         .lookup = std::string(lookup),
                         .start = tokens[at].range.start,
                         .end = tokens[*close].range.end});
    // Going on after the "]" keeps a lookup such as "@size" from being tried as the name of
    // another accessor.
    at = *close;
  }
  return accessors;
}

// The result points into `declarations`, so it is valid only as long as that storage is.
const StaticLessDetachedRulesetDeclaration* find_static_less_detached_ruleset_declaration(
    std::string_view name, std::size_t scope, std::span<const scopes::StaticStylesheetScope> scopes,
    std::span<const StaticLessDetachedRulesetDeclaration> declarations) {
  if (declarations.empty() || scope >= scopes.size()) return nullptr;
  // Blocks nest, so a scope encloses `scope` exactly when its range holds
  // that of `scope`, and of two enclosing scopes the inner has the larger
  // index. One pass from the last declaration to the first therefore finds
  // the last declaration of the innermost enclosing scope that has one.
  const scopes::StaticStylesheetScope& at = scopes[scope];
  const StaticLessDetachedRulesetDeclaration* best = nullptr;
  for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
    // Rejects a scope index outside the list before it is used to index `scopes` below.
    if (it->name != name || it->scope >= scopes.size()) continue;
    // The "<=" lets the later of two declarations in one scope win, as the backward pass meets it
    // first. With scope 2 inside 1 inside 0 and declarations in scopes 0, 1, 0, a lookup from 2
    // takes the last one, replaces it with that of scope 1, and skips the first.
    if (best && it->scope <= best->scope) continue;
    const scopes::StaticStylesheetScope& holder = scopes[it->scope];
    // A smaller index alone is not enough, since an earlier sibling has one too: [10, 20) does not
    // enclose [30, 40), because 40 is past 20.
    if (it->scope <= scope && holder.start <= at.start && at.end <= holder.end) best = &*it;
  }
  return best;
}

std::vector<StaticStylesheetByteRange> static_less_detached_ruleset_ranges_from_calls(
    std::span<const StaticLessDetachedRulesetCall> calls) {
  return ranges_of(calls);
}

// These ranges stop after the "]", so a ";" that follows stays outside, unlike those of calls and
// declarations, which include it.
std::vector<StaticStylesheetByteRange> static_less_detached_ruleset_ranges_from_accessors(
    std::span<const StaticLessDetachedRulesetAccessor> accessors) {
  return ranges_of(accessors);
}

std::vector<StaticStylesheetByteRange> static_less_detached_ruleset_ranges_from_declarations(
    std::span<const StaticLessDetachedRulesetDeclaration> declarations) {
  return ranges_of(declarations);
}

}  // namespace zavel_scss_eval::static_stylesheet::less_detached_rulesets
