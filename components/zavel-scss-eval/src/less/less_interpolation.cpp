#include "zavel-scss-eval/src/less/less_interpolation.hpp"

#include "zavel-scss-eval/src/less/less_strings.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace zavel_scss_eval::static_stylesheet::less_interpolation {
namespace {

using declarations::StaticStylesheetByteRange;
using declarations::StaticStylesheetByteRangeSet;
using edits::StaticStylesheetEvaluationEdit;
using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;
using Tokens = std::span<const Token>;

std::string_view trim(std::string_view text) { return zavel_syntax::utf8::trim_white_space(text); }

bool is_line_break(char byte) { return byte == '\n' || byte == '\f' || byte == '\r'; }

// One step of a walk over the tokens: go on to the next token, or stop
// with an answer.
enum class Step : uint8_t { Continue, Succeed, Fail };

// Back from an interpolation over the fragment of the name it is part of:
// `.btn-@{name}` reaches the "." and `#@{id}` the "#".
Step fragment_step(const Token& token) {
  switch (token.kind) {
  case SyntaxKind::Ident:
  case SyntaxKind::Minus:
  case SyntaxKind::CustomPropertyName:
  case SyntaxKind::LessInterpolationStart:
  case SyntaxKind::LessInterpolationEnd:
    return Step::Continue;
  case SyntaxKind::Whitespace:
  case SyntaxKind::LineComment:
  case SyntaxKind::BlockComment:
  case SyntaxKind::Dot:
  case SyntaxKind::Comma:
  case SyntaxKind::Semicolon:
  case SyntaxKind::LeftBrace:
  case SyntaxKind::RightBrace:
  case SyntaxKind::Plus:
  case SyntaxKind::Tilde:
  case SyntaxKind::GreaterThan:
  case SyntaxKind::ScssSilentComment:
  case SyntaxKind::SassIndentedNewline:
    return Step::Succeed;
  case SyntaxKind::Delim:
    return token.text() == "#" ? Step::Succeed : Step::Fail;
  default:
    return Step::Fail;
  }
}

// A walk that stops at the first token of a kind it knows: with success for
// `succeed`, with failure for `fail`; it goes past every other kind.
Step stop_at(const Token& token, std::initializer_list<SyntaxKind> succeed,
             std::initializer_list<SyntaxKind> fail) {
  const auto is_among = [&](std::initializer_list<SyntaxKind> kinds) {
    return std::find(kinds.begin(), kinds.end(), token.kind) != kinds.end();
  };
  if (is_among(succeed)) return Step::Succeed;
  if (is_among(fail)) return Step::Fail;
  return Step::Continue;
}

// Back to the statement's start: a selector holds no at-keyword, colon or
// bracket of any kind.
Step selector_back_step(const Token& token) {
  return stop_at(token, {SyntaxKind::Semicolon, SyntaxKind::LeftBrace, SyntaxKind::RightBrace},
                 {SyntaxKind::AtKeyword, SyntaxKind::Colon, SyntaxKind::LeftParen,
                  SyntaxKind::RightParen, SyntaxKind::LeftBracket, SyntaxKind::RightBracket});
}

// Forward to what the selector opens: a block, and nothing else first.
Step selector_forward_step(const Token& token) {
  return stop_at(token, {SyntaxKind::LeftBrace},
                 {SyntaxKind::Semicolon, SyntaxKind::RightBrace, SyntaxKind::LeftParen,
                  SyntaxKind::RightParen, SyntaxKind::LeftBracket, SyntaxKind::RightBracket});
}

// Back from a string to the colon of the declaration whose value holds it.
Step value_back_step(const Token& token) {
  return stop_at(token, {SyntaxKind::Colon},
                 {SyntaxKind::Semicolon, SyntaxKind::LeftBrace, SyntaxKind::RightBrace});
}

// The answer of a walk that starts at each token, for every token at once:
// one pass instead of one walk per interpolation keeps a long selector or
// value linear. `past_end` answers a walk that runs off the list.
template <class StepOf>
std::vector<bool> walk_backwards(Tokens tokens, StepOf&& step_of, bool past_end) {
  std::vector<bool> answers(tokens.size());
  bool previous = past_end;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const Step step = step_of(tokens[at]);
    answers[at] = step == Step::Continue ? previous : step == Step::Succeed;
    previous = answers[at];
  }
  return answers;
}

template <class StepOf>
std::vector<bool> walk_forwards(Tokens tokens, StepOf&& step_of, bool past_end) {
  std::vector<bool> answers(tokens.size());
  bool next = past_end;
  for (std::size_t at = tokens.size(); at-- > 0;) {
    const Step step = step_of(tokens[at]);
    answers[at] = step == Step::Continue ? next : step == Step::Succeed;
    next = answers[at];
  }
  return answers;
}

// The walks every interpolation of one source asks about.
struct Walks {
  explicit Walks(Tokens tokens)
      : fragment(walk_backwards(tokens, fragment_step, true)),
        selector_back(walk_backwards(tokens, selector_back_step, true)),
        selector_forward(walk_forwards(tokens, selector_forward_step, false)),
        value_back(walk_backwards(tokens, value_back_step, false)) {}
  // Each answers the walk that starts at the token before (or after) `at`.
  bool fragment_before(std::size_t at) const { return at == 0 || fragment[at - 1]; }
  bool selector_before(std::size_t at) const { return at == 0 || selector_back[at - 1]; }
  bool selector_after(std::size_t at) const {
    return at + 1 < selector_forward.size() && selector_forward[at + 1];
  }
  bool value_before(std::size_t at) const { return at > 0 && value_back[at - 1]; }

  std::vector<bool> fragment;
  std::vector<bool> selector_back;
  std::vector<bool> selector_forward;
  std::vector<bool> value_back;
};

bool is_kind(Tokens tokens, std::size_t index, SyntaxKind kind) {
  return index < tokens.size() && tokens[index].kind == kind;
}

// Whether the interpolation at token `at` is the whole name of a property.
bool is_property_name(Tokens tokens, std::size_t at) {
  std::size_t before = at;
  while (before > 0 && tokens::is_static_stylesheet_trivia(tokens[before - 1].kind)) --before;
  if (before == 0) return false;
  const SyntaxKind kind = tokens[before - 1].kind;
  if (kind != SyntaxKind::Semicolon && kind != SyntaxKind::LeftBrace &&
      kind != SyntaxKind::SassIndent && kind != SyntaxKind::SassOptionalSemicolon) {
    return false;
  }
  if (at + 3 >= tokens.size()) return false;
  return is_kind(tokens, tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 3),
                 SyntaxKind::Colon);
}

// The value of "@" and `name` from the innermost scope of `position`.
std::optional<less_values::StaticLessValueText>
value_of(std::string_view name, std::size_t position,
         const less_variables::StaticLessLookupContext& context) {
  if (!safety::static_less_mixin_name_part_is_safe(name)) return std::nullopt;
  const auto scope = scopes::static_stylesheet_innermost_scope(context.scopes, position);
  if (!scope) return std::nullopt;
  less_variables::StaticLessActiveSet active;
  return less_variables::resolve_static_less_variable_value_in_scope("@" + std::string(name),
                                                                     *scope, context, active);
}

// The text a value puts into a string: an escaped or quoted string gives its
// content, anything else its trimmed text; none when it would end the string
// or break its line.
std::optional<std::string> string_part(std::string_view value, char quote) {
  std::string_view text = trim(value);
  std::string part;
  if (text.starts_with('~')) {
    if (text.size() < 2 || (text[1] != '"' && text[1] != '\'')) return std::nullopt;
    auto quoted = less_strings::static_less_quoted_string(text.substr(1));
    if (!quoted) return std::nullopt;
    part = std::move(quoted->content);
  } else if (auto quoted = less_strings::static_less_quoted_string(text)) {
    part = std::move(quoted->content);
  } else {
    part = std::string(text);
  }
  for (const char byte : part) {
    if (byte == quote || byte == '\\' || is_line_break(byte)) return std::nullopt;
  }
  return part;
}

// What the token step and the string step both read.
struct Module {
  std::string_view source;
  Tokens tokens;
  const less_variables::StaticLessLookupContext& context;
  const StaticStylesheetByteRangeSet& mixins;
  const StaticStylesheetByteRangeSet& rulesets;
  StaticStylesheetByteRangeSet variables;
  std::optional<Walks> walks;  // only for a source that interpolates
};

std::optional<std::vector<StaticStylesheetEvaluationEdit>> token_edits(const Module& module) {
  std::vector<StaticStylesheetEvaluationEdit> found;
  const Tokens tokens = module.tokens;
  std::optional<StaticLessQuotedStringRanges> quoted;
  const auto is_quoted = [&](std::size_t position) {
    if (!quoted) quoted.emplace(module.source);
    return quoted->contains(position);
  };
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != SyntaxKind::LessInterpolationStart) continue;
    const std::size_t start = tokens[at].range.start;
    const bool simple = is_kind(tokens, at + 1, SyntaxKind::Ident) &&
                        is_kind(tokens, at + 2, SyntaxKind::LessInterpolationEnd);
    const bool property = simple && is_property_name(tokens, at);
    const bool placed =
        property || (simple && module.walks->fragment_before(at) &&
                     module.walks->selector_before(at) && module.walks->selector_after(at));
    // A body is read where it is called, with the names its call binds.
    if (module.mixins.contains(start) || module.rulesets.contains(start)) continue;
    if (!placed) {
      if (!is_quoted(start)) return std::nullopt;
      continue;
    }
    const std::size_t end = tokens[at + 2].range.end;
    if (property && scopes::static_stylesheet_innermost_scope(module.context.scopes, start) == 0) {
      return std::nullopt;
    }
    auto value = value_of(tokens[at + 1].text(), start, module.context);
    if (!value || value->escaped) return std::nullopt;
    const bool fits = property ? safety::static_stylesheet_property_name_is_safe(value->text)
                               : safety::static_less_mixin_name_part_is_safe(value->text);
    if (!fits) return std::nullopt;
    found.push_back({.replacement = std::move(value->text), .start = start, .end = end});
    at += 2;
  }
  return found;
}

// The token holding byte `position`; tokens cover the source without gaps.
std::optional<std::size_t> token_at(Tokens tokens, std::size_t position) {
  const auto after =
      std::upper_bound(tokens.begin(), tokens.end(), position,
                       [](std::size_t at, const Token& token) { return at < token.range.start; });
  if (after == tokens.begin()) return std::nullopt;
  const std::size_t index = static_cast<std::size_t>(after - tokens.begin()) - 1;
  if (position >= tokens[index].range.end) return std::nullopt;
  return index;
}

// The edits of one quoted string opening at `open`; `close` is set to the
// closing quote. None for a string that cannot be read or interpolated.
std::optional<std::vector<StaticStylesheetEvaluationEdit>>
string_edits(const Module& module, std::size_t open, std::size_t& close) {
  const std::string_view source = module.source;
  const char quote = source[open];
  const bool escaped = open > 0 && source[open - 1] == '~';
  std::vector<StaticStylesheetEvaluationEdit> found;
  std::string rebuilt;
  std::size_t copied = open + 1;
  std::size_t substitutions = 0;
  bool backslash = false;  // in an escaped string, which is written out as it stands
  std::size_t at = open + 1;
  for (;;) {
    if (at >= source.size() || is_line_break(source[at])) return std::nullopt;
    const char byte = source[at];
    if (byte == quote) break;
    if (byte == '\\') {
      if (at + 1 >= source.size() || is_line_break(source[at + 1])) return std::nullopt;
      backslash = backslash || escaped;
      at += 2;
      continue;
    }
    if (byte != '@' || at + 1 >= source.size() || source[at + 1] != '{') {
      ++at;
      continue;
    }
    if (module.variables.contains(at) || module.mixins.contains(at) ||
        module.rulesets.contains(at)) {
      at += 2;
      continue;
    }
    const auto token = token_at(module.tokens, at);
    if (!token || !module.walks->value_before(*token)) return std::nullopt;
    const std::size_t end = source.find('}', at + 2);
    if (end == std::string_view::npos) return std::nullopt;
    const auto value = value_of(source.substr(at + 2, end - at - 2), at, module.context);
    if (!value) return std::nullopt;
    auto part = string_part(value->text, quote);
    if (!part) return std::nullopt;
    if (escaped) {
      rebuilt.append(source.substr(copied, at - copied));
      rebuilt += *part;
      copied = end + 1;
      ++substitutions;
    } else {
      found.push_back({.replacement = std::move(*part), .start = at, .end = end + 1});
    }
    at = end + 1;
  }
  close = at;
  if (escaped && substitutions > 0) {
    if (backslash) return std::nullopt;
    rebuilt.append(source.substr(copied, close - copied));
    if (rebuilt.find_first_of("\n\f\r;{}") != std::string::npos ||
        !less_variables::static_less_unquoted_blanks_survive(rebuilt)) {
      return std::nullopt;
    }
    found.push_back({.replacement = std::move(rebuilt), .start = open - 1, .end = close + 1});
  }
  return found;
}

std::optional<std::vector<StaticStylesheetEvaluationEdit>> quoted_edits(const Module& module) {
  const std::string_view source = module.source;
  std::vector<StaticStylesheetEvaluationEdit> found;
  std::size_t at = 0;
  while (at < source.size()) {
    if (source.compare(at, 2, "/*") == 0) {
      const std::size_t end = source.find("*/", at + 2);
      if (end == std::string_view::npos) return std::nullopt;
      at = end + 2;
    } else if (source.compare(at, 2, "//") == 0) {
      at = source.find('\n', at + 2);
      if (at == std::string_view::npos) break;
    } else if (source[at] == '"' || source[at] == '\'') {
      std::size_t close = at;
      auto edits = string_edits(module, at, close);
      if (!edits) return std::nullopt;
      found.insert(found.end(), std::make_move_iterator(edits->begin()),
                   std::make_move_iterator(edits->end()));
      at = close + 1;
    } else {
      ++at;
    }
  }
  return found;
}

}  // namespace

StaticLessQuotedStringRanges::StaticLessQuotedStringRanges(std::string_view text)
    : size_(text.size()) {
  std::size_t at = 0;
  while (at < text.size()) {
    const char byte = text[at];
    if (byte == '"' || byte == '\'') {
      std::size_t inside = at + 1;
      while (inside < text.size() && text[inside] != byte) inside += text[inside] == '\\' ? 2 : 1;
      // Open from after the quote through the closing quote; a string that
      // never closes is open to the end.
      const std::size_t end = std::min(inside, text.size()) + 1;
      open_.push_back({.start = at + 1, .end = end});
      at = inside + 1;
    } else if (text.compare(at, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", at + 2);
      if (end == std::string_view::npos) return;
      at = end + 2;
    } else if (text.compare(at, 2, "//") == 0) {
      at = text.find('\n', at + 2);
      if (at == std::string_view::npos) return;
    } else {
      ++at;
    }
  }
}

bool StaticLessQuotedStringRanges::contains(std::size_t position) const {
  position = std::min(position, size_);
  if (position == 0) return false;
  const auto after = std::upper_bound(
      open_.begin(), open_.end(), position,
      [](std::size_t at, const StaticStylesheetByteRange& range) { return at < range.start; });
  return after != open_.begin() && position < std::prev(after)->end;
}

bool static_less_position_is_inside_quoted_string(std::string_view source, std::size_t position) {
  return StaticLessQuotedStringRanges(source).contains(position);
}

std::optional<std::vector<StaticStylesheetEvaluationEdit>> collect_static_less_interpolation_edits(
    std::string_view source, std::span<const zavel_parser::lex::Token> tokens,
    const less_variables::StaticLessLookupContext& context,
    const StaticStylesheetByteRangeSet& mixin_declaration_ranges,
    const StaticStylesheetByteRangeSet& detached_ruleset_declaration_ranges) {
  const bool interpolates = source.find("@{") != std::string_view::npos;
  const Module module{.source = source,
                      .tokens = tokens,
                      .context = context,
                      .mixins = mixin_declaration_ranges,
                      .rulesets = detached_ruleset_declaration_ranges,
                      .variables =
                          StaticStylesheetByteRangeSet::of_less_declarations(context.variables),
                      .walks = interpolates ? std::optional<Walks>(Walks(tokens)) : std::nullopt};
  auto found = interpolates
                   ? token_edits(module)
                   : std::optional<std::vector<StaticStylesheetEvaluationEdit>>(std::in_place);
  if (!found) return std::nullopt;
  auto strings = quoted_edits(module);
  if (!strings) return std::nullopt;
  found->insert(found->end(), std::make_move_iterator(strings->begin()),
                std::make_move_iterator(strings->end()));
  return found;
}

}  // namespace zavel_scss_eval::static_stylesheet::less_interpolation
