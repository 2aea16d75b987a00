#include "zavel-transform-passes/src/domains/css_modules_values.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/helpers/caller_values.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/color_names.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace zavel_transform_passes::domains::css_modules_values {
namespace {

using helpers::css_modules_imports::collect_static_css_modules_value_import_statements;
using helpers::css_modules_values::collect_static_local_css_modules_value_definitions;
using helpers::css_modules_values::is_comment_kind;
using helpers::source_rewrite::SourceReplacement;
using runtime::lex_cache::LexToken;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::AsciiLowerCased;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;

// A composed value this long is no value anyone wrote: definitions that use
// each other twice over would otherwise double it at every step.
constexpr std::size_t MAX_RESOLVED_VALUE_BYTES = 64 * 1024;

// The units a static number may carry, lower-cased.
constexpr std::array<std::string_view, 19> LITERAL_UNITS = {
    "%",  "s",  "ch", "cm",  "em",  "fr",   "in",   "ms",   "pc",  "pt",
    "px", "vh", "vw", "deg", "rem", "dppx", "turn", "vmax", "vmin"};

// Media feature names, lower-cased: in a prelude they name a feature, never
// a @value.
constexpr std::array<std::string_view, 30> MEDIA_FEATURE_NAMES = {
    "grid",
    "color",
    "hover",
    "width",
    "height",
    "update",
    "pointer",
    "any-hover",
    "scripting",
    "block-size",
    "monochrome",
    "resolution",
    "any-pointer",
    "color-gamut",
    "color-index",
    "inline-size",
    "orientation",
    "aspect-ratio",
    "display-mode",
    "dynamic-range",
    "forced-colors",
    "overflow-block",
    "inverted-colors",
    "overflow-inline",
    "prefers-contrast",
    "video-dynamic-range",
    "prefers-color-scheme",
    "prefers-reduced-data",
    "prefers-reduced-motion",
    "prefers-reduced-transparency",
};

constexpr std::array<std::string_view, 5> VALUE_PRELUDE_AT_KEYWORDS = {
    "@media", "@scope", "@supports", "@container", "@custom-media"};

bool is_significant(SyntaxKind kind) {
  return kind != SyntaxKind::Whitespace && !is_comment_kind(kind);
}

// Whether the identifier at `index` names a function: "(" follows at once.
bool is_function_name(const LexTokenList& tokens, std::size_t index) {
  return index + 1 < tokens.size() && tokens[index + 1].kind == SyntaxKind::LeftParen;
}

// Whether the identifier at `index` may be a use of a @value name: not the
// name of a function call, whose meaning a value put in its place would lose.
bool is_value_identifier(const LexTokenList& tokens, std::size_t index) {
  return tokens[index].kind == SyntaxKind::Ident && !is_function_name(tokens, index);
}

bool has_literal_unit(std::string_view unit) {
  const AsciiLowerCased lowered(unit);
  return std::ranges::find(LITERAL_UNITS, lowered.view()) != LITERAL_UNITS.end();
}

// Whether the trimmed `value`, lexed as `tokens`, is a static literal.
bool is_static_literal(std::string_view value, const LexTokenList& tokens) {
  if (zavel_value_lattice::color::parse_static_hex_color(value)) return true;
  if (zavel_value_lattice::color_names::parse_basic_named_srgb_color(value)) return true;
  if (const auto number = zavel_value_lattice::number::parse_numeric_value_with_unit(value)) {
    if (number->unit.empty() || has_literal_unit(number->unit)) return true;
  }
  std::vector<LexToken> significant;
  std::string spelled;
  for (const LexToken token : tokens) {
    if (!is_significant(token.kind)) continue;
    if (significant.size() == 2) return false;
    significant.push_back(token);
    spelled += token.text;
  }
  if (significant.size() == 1) {
    const SyntaxKind kind = significant[0].kind;
    return (kind == SyntaxKind::Ident || kind == SyntaxKind::Hash) && spelled == value;
  }
  return significant.size() == 2 &&
         (significant[0].kind == SyntaxKind::Dot || significant[0].kind == SyntaxKind::Colon) &&
         significant[1].kind == SyntaxKind::Ident && spelled == value;
}

// Resolves names of one set of unique definitions, each once: a name's text
// does not depend on who asks, since any name reached again while it is
// being resolved lies on a cycle and resolves for nobody.
class ValueResolver {
public:
  ValueResolver(const UniqueCssModulesValueDefinitions& definitions, StyleDialect dialect,
                std::span<const std::string> stack)
      : definitions_(definitions), dialect_(dialect), active_(stack.begin(), stack.end()) {}

  const std::optional<std::string>& resolve(std::string_view name) {
    if (const auto known = memo_.find(name); known != memo_.end()) return known->second;
    if (active_.contains(std::string(name))) return NONE;
    const auto definition = definitions_.find(name);
    if (definition == definitions_.end()) return NONE;
    std::string key(name);
    active_.insert(key);
    std::optional<std::string> text = resolve_definition(definition->second);
    active_.erase(key);
    return memo_.emplace(std::move(key), std::move(text)).first->second;
  }

private:
  std::optional<std::string> resolve_definition(const StaticCssModulesValueDefinition& definition) {
    const runtime::lex_cache::SharedLexTokens tokens =
        runtime::lex_cache::active_lex_tokens(definition.value, dialect_);
    std::vector<SourceReplacement> uses;
    for (std::size_t at = 0; at < tokens->size(); ++at) {
      if (!is_value_identifier(*tokens, at) || !definitions_.contains((*tokens)[at].text)) {
        continue;
      }
      const std::optional<std::string>& used = resolve((*tokens)[at].text);
      if (!used) return std::nullopt;
      const LexToken token = (*tokens)[at];
      uses.push_back({token.range.start, token.range.end, *used});
    }
    if (uses.empty()) {
      if (!is_static_literal(definition.value, *tokens)) return std::nullopt;
      return definition.value;
    }
    std::size_t length = definition.value.size();
    for (const SourceReplacement& use : uses) length += use.text.size();
    if (length > MAX_RESOLVED_VALUE_BYTES) return std::nullopt;
    return helpers::source_rewrite::replace_source_ranges(definition.value, uses).text;
  }

  static inline const std::optional<std::string> NONE{};
  const UniqueCssModulesValueDefinitions& definitions_;
  StyleDialect dialect_;
  std::unordered_set<std::string> active_;
  std::map<std::string, std::optional<std::string>, std::less<>> memo_;
};

// The index of the first token that starts at or after `offset`.
std::size_t token_at_offset(const LexTokenList& tokens, uint64_t offset) {
  return static_cast<std::size_t>(
      std::lower_bound(tokens.begin(), tokens.end(), offset,
                       [](const LexToken& token, uint64_t at) { return token.range.start < at; }) -
      tokens.begin());
}

// The text that replaces each name, and which of those names each text
// itself uses: a use replaced by such a text still needs that name.
class ValueTexts {
public:
  explicit ValueTexts(StyleDialect dialect) : dialect_(dialect) {}

  void set(std::string_view name, std::string text) {
    entries_.insert_or_assign(std::string(name), Entry{std::move(text), std::nullopt});
  }
  bool empty() const { return entries_.empty(); }

  /// The text of `name`; null when it has none.
  const std::string* text(std::string_view name) const {
    const auto found = entries_.find(name);
    return found == entries_.end() ? nullptr : &found->second.text;
  }

  /// `name` as the key it is kept under; none when it has no text.
  std::optional<std::string_view> name(std::string_view name) const {
    const auto found = entries_.find(name);
    if (found == entries_.end()) return std::nullopt;
    return found->first;
  }

  /// The names with a text that the text of `name` uses, read once.
  std::span<const std::string_view> names_used_by(std::string_view name) {
    const auto found = entries_.find(name);
    if (found == entries_.end()) return {};
    Entry& entry = found->second;
    if (!entry.names_used) {
      entry.names_used.emplace();
      const auto lexed = runtime::lex_cache::active_lex_tokens(entry.text, dialect_);
      for (const LexToken token : *lexed) {
        if (token.kind != SyntaxKind::Ident) continue;
        if (const auto used = this->name(token.text)) entry.names_used->push_back(*used);
      }
    }
    return *entry.names_used;
  }

private:
  struct Entry {
    std::string text;
    std::optional<std::vector<std::string_view>> names_used;
  };
  StyleDialect dialect_;
  std::map<std::string, Entry, std::less<>> entries_;
};

// One planned replacement of uses, with the identifier tokens it replaces.
struct UseEdit {
  SourceReplacement replacement{};
  std::vector<std::size_t> replaced_tokens{};
};

// The edits of the preludes that may use @value names.
void plan_prelude_uses(const LexTokenList& tokens, const ValueTexts& values,
                       std::vector<UseEdit>& edits) {
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const LexToken keyword = tokens[at];
    if (keyword.kind != SyntaxKind::AtKeyword ||
        !at_rule_prelude_can_reference_css_modules_values(keyword.text)) {
      continue;
    }
    std::size_t end = at + 1;
    while (end < tokens.size() && tokens[end].kind != SyntaxKind::Semicolon &&
           tokens[end].kind != SyntaxKind::LeftBrace &&
           tokens[end].kind != SyntaxKind::RightBrace) {
      ++end;
    }
    if (end == tokens.size()) break;
    for (std::size_t use = at + 1; use < end; ++use) {
      if (!is_value_identifier(tokens, use)) continue;
      const std::string* text = values.text(tokens[use].text);
      if (!text ||
          !query_prelude_ident_is_css_modules_value_reference(tokens, use, at + 1, keyword.text)) {
        continue;
      }
      edits.push_back({{tokens[use].range.start, tokens[use].range.end, *text}, {use}});
    }
    at = end - 1;  // an at-keyword inside this prelude opens none of its own
  }
}

// The edits of the simple declarations whose values use a name.
void plan_declaration_uses(const LexTokenList& tokens, const ValueTexts& values,
                           std::vector<UseEdit>& edits) {
  for (const auto& block : helpers::declarations::collect_simple_declarations_of_blocks(tokens)) {
    for (const auto& declaration : block.declarations) {
      std::size_t at = token_at_offset(tokens, declaration.start);
      while (at < tokens.size() && tokens[at].kind != SyntaxKind::Colon) ++at;
      UseEdit edit;
      std::string value;
      for (++at; at < tokens.size() && tokens[at].range.end <= declaration.end; ++at) {
        const LexToken token = tokens[at];
        if (token.kind == SyntaxKind::Semicolon) break;
        const std::string* text =
            is_value_identifier(tokens, at) ? values.text(token.text) : nullptr;
        if (!text) {
          value += token.text;
          continue;
        }
        value += *text;
        edit.replaced_tokens.push_back(at);
      }
      if (edit.replaced_tokens.empty()) continue;
      edit.replacement = {declaration.start, declaration.end,
                          declaration.property + ": " + std::string(trim_white_space(value)) + ";"};
      edits.push_back(std::move(edit));
    }
  }
}

// Where an offset lies among the @value statements the collectors read.
class StatementIndex {
public:
  struct Place {
    bool in_statement = false;
    // The definition whose value holds the offset, if any.
    const StaticCssModulesValueDefinition* definition_value = nullptr;
  };

  StatementIndex(std::span<const StaticCssModulesValueDefinition> definitions,
                 std::span<const StaticCssModulesValueImportStatement> imports) {
    for (const auto& definition : definitions) {
      spans_.push_back({definition.start, definition.end, &definition});
    }
    for (const auto& statement : imports)
      spans_.push_back({statement.start, statement.end, nullptr});
    std::sort(spans_.begin(), spans_.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
  }

  Place place_of(uint64_t offset) const {
    const auto after =
        std::upper_bound(spans_.begin(), spans_.end(), offset,
                         [](uint64_t at, const Span& span) { return at < span.start; });
    if (after == spans_.begin()) return {};
    const Span& span = *std::prev(after);
    if (offset >= span.end) return {};
    const auto* definition = span.definition;
    const bool in_value =
        definition && offset >= definition->value_start && offset < definition->value_end;
    return {true, in_value ? definition : nullptr};
  }

private:
  struct Span {
    uint64_t start = 0;
    uint64_t end = 0;
    const StaticCssModulesValueDefinition* definition = nullptr;
  };
  std::vector<Span> spans_;
};

// The statement "@value <bindings> <clause>;" keeping the bindings for which
// `keep` holds; empty when none is kept.
template <class Keep>
std::string import_statement_keeping(const StaticCssModulesValueImportStatement& statement,
                                     Keep keep) {
  std::string kept;
  for (const auto& binding : statement.bindings) {
    if (!keep(binding.local_name)) continue;
    kept += kept.empty() ? "@value " : ", ";
    kept += binding.source;
  }
  if (kept.empty()) return kept;
  return kept + " " + statement.source_clause + ";";
}

}  // namespace

UniqueCssModulesValueDefinitions unique_static_css_modules_value_definitions_by_name(
    std::span<const StaticCssModulesValueDefinition> definitions) {
  std::unordered_map<std::string_view, std::size_t> counts;
  for (const auto& definition : definitions) ++counts[definition.name];
  UniqueCssModulesValueDefinitions unique;
  for (const auto& definition : definitions) {
    if (counts[definition.name] == 1) unique.emplace(definition.name, definition);
  }
  return unique;
}

std::optional<std::string>
resolve_static_css_modules_value_definition(std::string_view name, StyleDialect dialect,
                                            const UniqueCssModulesValueDefinitions& definitions,
                                            std::vector<std::string>& stack) {
  ValueResolver resolver(definitions, dialect, stack);
  return resolver.resolve(name);
}

std::vector<TransformCssModuleValueResolutionV0>
resolve_static_css_modules_local_value_resolutions_from_source(std::string_view source,
                                                               StyleDialect dialect) {
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  const UniqueCssModulesValueDefinitions unique =
      unique_static_css_modules_value_definitions_by_name(
          collect_static_local_css_modules_value_definitions(*tokens));
  ValueResolver resolver(unique, dialect, {});
  std::vector<TransformCssModuleValueResolutionV0> resolutions;
  for (const auto& [name, definition] : unique) {
    if (const std::optional<std::string>& text = resolver.resolve(name)) {
      resolutions.push_back({name, *text});
    }
  }
  return resolutions;
}

RewriteResult resolve_static_css_modules_values_with_lexer(
    std::string_view source, StyleDialect dialect,
    std::span<const TransformCssModuleValueResolutionV0> resolutions) {
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  const LexTokenList& tokens = *shared;
  const std::vector<StaticCssModulesValueDefinition> definitions =
      collect_static_local_css_modules_value_definitions(tokens);
  const std::vector<StaticCssModulesValueImportStatement> imports =
      collect_static_css_modules_value_import_statements(tokens);
  const UniqueCssModulesValueDefinitions unique =
      unique_static_css_modules_value_definitions_by_name(definitions);

  // The text of every name: the resolved local ones, then the caller's,
  // which win.
  ValueTexts values(dialect);
  std::unordered_set<std::string_view> resolved_locally;
  ValueResolver resolver(unique, dialect, {});
  for (const auto& [name, definition] : unique) {
    if (const std::optional<std::string>& text = resolver.resolve(name)) {
      values.set(name, *text);
      resolved_locally.insert(name);
    }
  }
  for (const TransformCssModuleValueResolutionV0& resolution : resolutions) {
    if (!resolution.local_name.empty() &&
        helpers::caller_values::caller_value_is_spliceable(resolution.resolved_value, dialect)) {
      values.set(resolution.local_name, resolution.resolved_value);
    }
  }
  if (values.empty()) return {.text = std::string(source), .count = 0};

  std::vector<UseEdit> uses;
  plan_prelude_uses(tokens, values, uses);
  plan_declaration_uses(tokens, values, uses);
  std::stable_sort(uses.begin(), uses.end(), [](const UseEdit& a, const UseEdit& b) {
    return a.replacement.start < b.replacement.start;
  });

  // A name stays defined or bound when a use of it is left unreplaced, when
  // a text written in place of a use names it, or when a definition that
  // stays uses it.
  std::vector<bool> replaced(tokens.size(), false);
  std::unordered_set<std::string_view> needed;
  std::vector<SourceReplacement> edits;
  uint64_t applied_end = 0;
  for (UseEdit& use : uses) {
    if (use.replacement.start < applied_end) continue;
    applied_end = use.replacement.end;
    for (const std::size_t token : use.replaced_tokens) {
      replaced[token] = true;
      for (const std::string_view name : values.names_used_by(tokens[token].text)) {
        needed.insert(name);
      }
    }
    edits.push_back(std::move(use.replacement));
  }
  const StatementIndex statements(definitions, imports);
  std::unordered_map<std::string_view, std::vector<std::string_view>> used_by_definition;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const LexToken token = tokens[at];
    if (token.kind != SyntaxKind::Ident || replaced[at]) continue;
    const std::optional<std::string_view> name = values.name(token.text);
    if (!name) continue;
    const StatementIndex::Place place = statements.place_of(token.range.start);
    if (!place.in_statement) {
      needed.insert(*name);
    } else if (place.definition_value) {
      used_by_definition[place.definition_value->name].push_back(*name);
    }
  }
  std::vector<std::string_view> pending;
  for (const auto& definition : definitions) {
    if (!resolved_locally.contains(definition.name) || needed.contains(definition.name)) {
      pending.push_back(definition.name);
    }
  }
  std::unordered_set<std::string_view> staying(pending.begin(), pending.end());
  while (!pending.empty()) {
    const std::string_view name = pending.back();
    pending.pop_back();
    for (const std::string_view used : used_by_definition[name]) {
      needed.insert(used);
      if (staying.insert(used).second) pending.push_back(used);
    }
  }

  for (const auto& definition : definitions) {
    if (!staying.contains(definition.name)) edits.push_back({definition.start, definition.end, ""});
  }
  const auto keep = [&](const std::string& name) {
    return !values.name(name) || needed.contains(name);
  };
  for (const auto& statement : imports) {
    if (std::ranges::all_of(statement.local_names, keep)) continue;
    edits.push_back({statement.start, statement.end, import_statement_keeping(statement, keep)});
  }
  return helpers::source_rewrite::replace_source_ranges(source, edits);
}

bool at_rule_prelude_can_reference_css_modules_values(std::string_view at_keyword) {
  const CssKeywordText keyword(at_keyword);
  return std::ranges::any_of(VALUE_PRELUDE_AT_KEYWORDS,
                             [&](std::string_view name) { return keyword.equals(name); });
}

bool query_prelude_ident_is_css_modules_value_reference(const LexTokenList& tokens,
                                                        std::size_t index,
                                                        std::size_t prelude_start,
                                                        std::string_view at_keyword) {
  const std::string_view text = tokens[index].text;
  if (CssKeywordText(at_keyword).equals("@scope")) return !CssKeywordText(text).equals("to");
  const AsciiLowerCased lowered(text);
  if (std::ranges::find(MEDIA_FEATURE_NAMES, lowered.view()) != MEDIA_FEATURE_NAMES.end()) {
    return false;
  }
  const auto is_comparison = [](SyntaxKind kind) {
    return kind == SyntaxKind::Equals || kind == SyntaxKind::GreaterThan ||
           kind == SyntaxKind::LessThan;
  };
  for (std::size_t at = index; at > prelude_start;) {
    const SyntaxKind kind = tokens[--at].kind;
    if (!is_significant(kind)) continue;
    if (kind == SyntaxKind::Colon || is_comparison(kind)) return true;
    break;
  }
  for (std::size_t at = index + 1; at < tokens.size(); ++at) {
    const SyntaxKind kind = tokens[at].kind;
    if (!is_significant(kind) || kind == SyntaxKind::SassIndentedNewline) continue;
    return is_comparison(kind);
  }
  return false;
}

}  // namespace zavel_transform_passes::domains::css_modules_values
