#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/static_stylesheet/arguments.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>

namespace zavel_scss_eval::static_stylesheet::declarations {
namespace {

using zavel_parser::facts::ParsedVariableFact;
using zavel_parser::facts::ParsedVariableFactKind;
using zavel_parser::lex::Token;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

struct ValueEnd {
  std::size_t value_end = 0;      // where the value text stops
  std::size_t statement_end = 0;  // just after the statement
};

// The ";" that ends a value starting at `from`: the first one outside quoted
// strings and brackets. None when there is none, or a bracket closes that
// the value did not open.
std::optional<ValueEnd> semicolon_value_end(std::string_view source, std::size_t from) {
  static_stylesheet::arguments::ScssArgumentNestingScan scan;
  for (std::size_t at = from; at < source.size(); ++at) {
    // A ";" changes no nesting, so the state before it decides.
    if (source[at] == ';' && scan.at_top_level()) return ValueEnd{at, at + 1};
    if (!scan.step(source[at])) return std::nullopt;
  }
  return std::nullopt;
}

// Where the line holding `start` begins, when only blanks stand before
// `start` on it; `start` otherwise. A statement of the indented syntax that
// is removed takes its indentation with it: left behind, the blanks would
// indent the next line, which then nests into the block before it. LF and CR
// end a line there, as the tokenizer reads them.
std::size_t indented_line_start(std::string_view source, std::size_t start) {
  std::size_t at = start;
  while (at > 0 && (source[at - 1] == ' ' || source[at - 1] == '\t')) --at;
  return at == 0 || source[at - 1] == '\n' || source[at - 1] == '\r' ? at : start;
}

// Where an indented value after the ":" at `colon` ends: where the parser
// ends it, at the token that ends its statement. A line that ends after a
// ":", a "," or an operator goes on in the next one, and CR and CR LF end a
// line as LF does. The statement takes the line break after the value. None
// when no ":" token is at `colon`, a ";", "}" or an unopened ")" or "]" ends
// the value, or a line break stands in it after its first token.
std::optional<ValueEnd> indented_value_end(std::string_view source, std::span<const Token> tokens,
                                           std::size_t colon) {
  const auto colon_token = std::ranges::lower_bound(
      tokens, colon, {}, [](const Token& token) { return token.range.start; });
  if (colon_token == tokens.end() || colon_token->range.start != colon ||
      colon_token->kind != SyntaxKind::Colon) {
    return std::nullopt;
  }
  const std::size_t first = static_cast<std::size_t>(colon_token - tokens.begin()) + 1;
  const auto stop = tokens::static_stylesheet_value_end_token_or_list_end(tokens, first);
  if (!stop) return std::nullopt;
  // sass goes on in the next line after the ":", but not after every token
  // the tokenizer goes on after ("1px,"), and refuses a line indented
  // beneath a value: a value that holds a line break is not folded.
  const std::size_t value_first = tokens::static_stylesheet_skip_trivia_tokens(tokens, first);
  for (std::size_t at = value_first; at < *stop; ++at) {
    if (tokens[at].kind == SyntaxKind::SassIndentedNewline) return std::nullopt;
  }
  if (*stop == tokens.size()) return ValueEnd{source.size(), source.size()};
  const Token& end = tokens[*stop];
  if (end.kind != SyntaxKind::SassOptionalSemicolon && end.kind != SyntaxKind::SassDedent) {
    return std::nullopt;
  }
  const std::size_t value_end = end.range.start;
  std::size_t statement_end = value_end;
  if (source.substr(value_end).starts_with("\r\n")) {
    statement_end += 2;
  } else if (value_end < source.size() &&
             (source[value_end] == '\n' || source[value_end] == '\r')) {
    statement_end += 1;
  }
  return ValueEnd{value_end, statement_end};
}

// Drops `flag` from the end of `value` when white space stands before it and
// something is left.
bool strip_flag(std::string_view& value, std::string_view flag) {
  if (value.size() <= flag.size() || !value.ends_with(flag)) return false;
  // The byte before the flag, read as a character only when it is ASCII:
  // any other byte ends a character that is not white space ("à!default").
  const auto before = static_cast<unsigned char>(value[value.size() - flag.size() - 1]);
  if (before >= 0x80 || !zavel_syntax::utf8::is_white_space(before)) return false;
  value = zavel_value_lattice::trim_white_space(value.substr(0, value.size() - flag.size()));
  return true;
}

bool is_statement_end(SyntaxKind kind) {
  return kind == SyntaxKind::Semicolon || kind == SyntaxKind::SassOptionalSemicolon;
}

bool is_block_delimiter(SyntaxKind kind) {
  return kind == SyntaxKind::LeftBrace || kind == SyntaxKind::RightBrace ||
         kind == SyntaxKind::SassIndent || kind == SyntaxKind::SassDedent;
}

// The "@use" and "@forward" statements at the top level: their configured
// variables are the module's, not declarations of this stylesheet.
std::vector<StaticStylesheetByteRange> module_rule_ranges(std::span<const Token> tokens) {
  std::vector<StaticStylesheetByteRange> ranges;
  std::size_t depth = 0;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const SyntaxKind kind = tokens[at].kind;
    if (kind == SyntaxKind::LeftBrace || kind == SyntaxKind::SassIndent) {
      ++depth;
    } else if ((kind == SyntaxKind::RightBrace || kind == SyntaxKind::SassDedent) && depth > 0) {
      --depth;
    } else if (kind == SyntaxKind::AtKeyword && depth == 0) {
      const zavel_syntax::keyword::CssKeywordText keyword(tokens[at].text());
      if (!keyword.equals("@use") && !keyword.equals("@forward")) continue;
      for (std::size_t end = at + 1; end < tokens.size(); ++end) {
        if (is_block_delimiter(tokens[end].kind)) break;
        if (is_statement_end(tokens[end].kind)) {
          ranges.push_back({tokens[at].range.start, tokens[end].range.end});
          at = end;
          break;
        }
      }
    }
  }
  return ranges;
}

std::vector<StaticStylesheetByteRange> block_at_rule_ranges(std::span<const Token> tokens,
                                                            StyleDialect dialect,
                                                            std::string_view keyword) {
  const bool indented = dialect == StyleDialect::Sass;
  const SyntaxKind opener = indented ? SyntaxKind::SassIndent : SyntaxKind::LeftBrace;
  const SyntaxKind closer = indented ? SyntaxKind::SassDedent : SyntaxKind::RightBrace;
  std::vector<StaticStylesheetByteRange> ranges;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != SyntaxKind::AtKeyword ||
        !zavel_syntax::keyword::CssKeywordText(tokens[at].text()).equals(keyword)) {
      continue;
    }
    std::size_t open = at + 1;
    while (open < tokens.size() && tokens[open].kind != opener &&
           tokens[open].kind != SyntaxKind::SassDedent &&
           tokens[open].kind != SyntaxKind::RightBrace && !is_statement_end(tokens[open].kind)) {
      ++open;
    }
    if (open == tokens.size() || tokens[open].kind != opener) continue;
    const auto close = tokens::static_stylesheet_matching_token_index(tokens, open, opener, closer);
    if (!close) continue;
    ranges.push_back({tokens[at].range.start, tokens[*close].range.end});
    at = *close;
  }
  return ranges;
}

}  // namespace

std::optional<StaticStylesheetVariableDeclaration> extract_static_stylesheet_variable_declaration(
    std::string_view source, std::span<const Token> tokens, std::size_t start,
    std::size_t search_from, StyleDialect dialect, bool plain_value) {
  if (search_from > source.size()) return std::nullopt;
  const std::size_t colon = source.find(':', search_from);
  if (colon == std::string_view::npos) return std::nullopt;
  const auto end = dialect == StyleDialect::Sass ? indented_value_end(source, tokens, colon)
                                                 : semicolon_value_end(source, colon + 1);
  if (!end) return std::nullopt;
  std::string_view value =
      zavel_value_lattice::trim_white_space(source.substr(colon + 1, end->value_end - colon - 1));
  const std::size_t statement_start =
      dialect == StyleDialect::Sass ? indented_line_start(source, start) : start;
  StaticStylesheetVariableDeclaration declaration{.value = {},
                                                  .ranges = {{statement_start, end->statement_end}},
                                                  .start = start,
                                                  .end = end->statement_end};
  while (!plain_value) {
    if (strip_flag(value, "!default")) {
      declaration.is_default = true;
    } else if (strip_flag(value, "!global")) {
      declaration.is_global = true;
    } else {
      break;
    }
  }
  declaration.value = value;
  return declaration;
}

std::optional<StaticStylesheetVariableDeclaration>
extract_static_stylesheet_variable_declaration(std::string_view source, std::size_t start,
                                               std::size_t search_from, StyleDialect dialect,
                                               bool plain_value) {
  const auto tokens = dialect == StyleDialect::Sass
                          ? zavel_parser::parse::tokenize(source, dialect).tokens
                          : std::vector<Token>();
  return extract_static_stylesheet_variable_declaration(source, tokens, start, search_from, dialect,
                                                        plain_value);
}

bool static_stylesheet_position_is_inside_any(std::span<const StaticStylesheetByteRange> ranges,
                                              std::size_t position) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const StaticStylesheetByteRange& range) {
    return range.start <= position && position < range.end;
  });
}

std::vector<StaticStylesheetByteRange>
collect_static_scss_block_at_rule_ranges(std::string_view source, StyleDialect dialect,
                                         std::string_view keyword) {
  return block_at_rule_ranges(zavel_parser::parse::tokenize(source, dialect).tokens, dialect,
                              keyword);
}

std::optional<std::vector<StaticStylesheetScopedVariableDeclaration>>
collect_static_scss_variable_declarations(std::string_view source, StyleDialect dialect,
                                          std::span<const ParsedVariableFact> facts,
                                          std::span<const scopes::StaticStylesheetScope> scopes) {
  const auto tokens = zavel_parser::parse::tokenize(source, dialect).tokens;
  // Declarations in @use/@forward rules and in callable bodies are not the
  // sheet's own.
  std::vector<StaticStylesheetByteRange> skipped_ranges = module_rule_ranges(tokens);
  for (const std::string_view keyword : {"@function", "@mixin"}) {
    const auto ranges = block_at_rule_ranges(tokens, dialect, keyword);
    skipped_ranges.insert(skipped_ranges.end(), ranges.begin(), ranges.end());
  }
  const StaticStylesheetByteRangeSet skipped(std::move(skipped_ranges));
  variable_references::ParenthesisDepthScanner depths(source);
  std::vector<StaticStylesheetScopedVariableDeclaration> declarations;
  for (const ParsedVariableFact& fact : facts) {
    if (fact.kind != ParsedVariableFactKind::ScssDeclaration) continue;
    // `lib.$x: 1` assigns to the variable of module `lib`: it declares
    // nothing in this sheet.
    const bool module_member =
        fact.start > 0 && fact.start <= source.size() && source[fact.start - 1] == '.';
    if (module_member ||
        variable_references::static_stylesheet_variable_reference_is_named_argument_label(
            source, fact.start, fact.end, depths) ||
        skipped.contains(fact.start)) {
      continue;
    }
    const auto scope = scopes::static_stylesheet_innermost_scope(scopes, fact.start);
    if (!scope) return std::nullopt;
    auto declaration = extract_static_stylesheet_variable_declaration(source, tokens, fact.start,
                                                                      fact.end, dialect, false);
    if (!declaration ||
        !safety::static_stylesheet_scss_declaration_value_is_removal_safe(declaration->value)) {
      return std::nullopt;
    }
    auto ranges = declaration->ranges;
    const std::size_t declared_scope = declaration->is_global ? 0 : *scope;
    declarations.push_back({.name = fact.name,
                            .declaration = std::move(*declaration),
                            .ranges = std::move(ranges),
                            .scope = declared_scope});
  }
  std::stable_sort(declarations.begin(), declarations.end(),
                   [](const auto& left, const auto& right) {
                     return left.declaration.start < right.declaration.start;
                   });
  return declarations;
}

StaticStylesheetByteRangeSet::StaticStylesheetByteRangeSet(
    std::vector<StaticStylesheetByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const auto& left, const auto& right) {
    return left.start < right.start || (left.start == right.start && left.end < right.end);
  });
  for (const StaticStylesheetByteRange& range : ranges) {
    if (range.start >= range.end) continue;
    if (!ranges_.empty() && range.start <= ranges_.back().end) {
      ranges_.back().end = std::max(ranges_.back().end, range.end);
    } else {
      ranges_.push_back(range);
    }
  }
}

StaticStylesheetByteRangeSet
StaticStylesheetByteRangeSet::of_less_declarations(const StaticLessVariableDeclarationMap& map) {
  std::vector<StaticStylesheetByteRange> ranges;
  for (const auto& entry : map) {
    ranges.insert(ranges.end(), entry.second.ranges.begin(), entry.second.ranges.end());
  }
  return StaticStylesheetByteRangeSet(std::move(ranges));
}

StaticStylesheetByteRangeSet
StaticStylesheetByteRangeSet::joined(const StaticStylesheetByteRangeSet& other) const {
  std::vector<StaticStylesheetByteRange> ranges = ranges_;
  ranges.insert(ranges.end(), other.ranges_.begin(), other.ranges_.end());
  return StaticStylesheetByteRangeSet(std::move(ranges));
}

bool StaticStylesheetByteRangeSet::contains(std::size_t position) const {
  const auto after = std::upper_bound(
      ranges_.begin(), ranges_.end(), position,
      [](std::size_t at, const StaticStylesheetByteRange& range) { return at < range.start; });
  return after != ranges_.begin() && position < std::prev(after)->end;
}

std::optional<StaticLessVariableDeclarationMap> collect_static_less_variable_declarations(
    std::string_view source, std::span<const ParsedVariableFact> facts,
    std::span<const scopes::StaticStylesheetScope> scopes,
    std::span<const StaticStylesheetByteRange> excluded, const safety::LessDynamicValues& less) {
  variable_references::ParenthesisDepthScanner depths(source);
  const StaticStylesheetByteRangeSet skipped(std::vector(excluded.begin(), excluded.end()));
  StaticLessVariableDeclarationMap declarations;
  for (const ParsedVariableFact& fact : facts) {
    if (fact.kind != ParsedVariableFactKind::LessDeclaration) continue;
    if (variable_references::static_stylesheet_variable_reference_is_named_argument_label(
            source, fact.start, fact.end, depths) ||
        skipped.contains(fact.start)) {
      continue;
    }
    const auto scope = scopes::static_stylesheet_innermost_scope(scopes, fact.start);
    if (!scope) return std::nullopt;
    auto declaration = extract_static_stylesheet_variable_declaration(source, fact.start, fact.end,
                                                                      StyleDialect::Less, true);
    if (!declaration || !safety::static_stylesheet_less_declaration_value_is_removal_safe(
                            declaration->value, less)) {
      return std::nullopt;
    }
    auto [entry, inserted] = declarations.try_emplace({*scope, fact.name}, *declaration);
    if (inserted) continue;
    // A later statement of the same variable in the same scope: its value
    // wins, and both statements are known for removal.
    std::vector<StaticStylesheetByteRange> ranges = std::move(entry->second.ranges);
    ranges.insert(ranges.end(), declaration->ranges.begin(), declaration->ranges.end());
    entry->second = std::move(*declaration);
    entry->second.ranges = std::move(ranges);
  }
  return declarations;
}

bool static_stylesheet_position_is_inside_scoped_declaration(
    const StaticLessVariableDeclarationMap& map, std::size_t position) {
  return std::any_of(map.begin(), map.end(), [&](const auto& entry) {
    return static_stylesheet_position_is_inside_any(entry.second.ranges, position);
  });
}

std::optional<StaticLessPropertyDeclarationMap>
collect_static_less_property_declarations_with_body_start(
    std::string_view source, std::span<const Token> tokens,
    std::span<const scopes::StaticStylesheetScope> scopes, bool body_start) {
  StaticLessPropertyDeclarationMap properties;
  std::optional<std::size_t> previous_significant;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const Token& name = tokens[at];
    const std::optional<std::size_t> before = previous_significant;
    if (!tokens::is_static_stylesheet_trivia(name.kind)) previous_significant = at;
    if (name.kind != SyntaxKind::Ident && name.kind != SyntaxKind::CustomPropertyName) continue;
    if (!safety::static_stylesheet_property_name_is_safe(name.text())) continue;
    const bool starts_statement = before ? (tokens[*before].kind == SyntaxKind::LeftBrace ||
                                            tokens[*before].kind == SyntaxKind::SassIndent ||
                                            is_statement_end(tokens[*before].kind))
                                         : body_start;
    if (!starts_statement) continue;
    const std::size_t colon = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    if (colon == tokens.size() || tokens[colon].kind != SyntaxKind::Colon) continue;
    const auto end =
        tokens::static_stylesheet_value_end_token_until(tokens, colon + 1, tokens.size());
    if (!end) return std::nullopt;
    const std::size_t value_start = tokens[colon].range.end;
    const std::string_view value = zavel_value_lattice::trim_white_space(
        source.substr(value_start, tokens[*end].range.start - value_start));
    // The selector of a nested rule reads as far as its first declaration.
    if (safety::static_stylesheet_holds_outside_strings(value, "{")) continue;
    if (safety::static_stylesheet_holds_outside_strings(value, ";}")) return std::nullopt;
    const auto scope = scopes::static_stylesheet_innermost_scope(scopes, name.range.start);
    if (!scope) return std::nullopt;
    properties[{*scope, "$" + std::string(name.text())}] = std::string(value);
    at = *end;
    previous_significant = at;
  }
  return properties;
}

}  // namespace zavel_scss_eval::static_stylesheet::declarations
