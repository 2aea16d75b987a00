#include "zavel-transform-passes/src/domains/text.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/shorthand_font.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace zavel_transform_passes::domains::text {
namespace {

using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;
using runtime::lex_cache::LexTokenList;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::AsciiLowerCased;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;

// ---- url() quotes -------------------------------------------------------------

// Whether code point `c` may stand in an unquoted url: no white space, no
// quote, parenthesis or backslash (each ends or breaks the url token), and
// no control character (which makes it a bad url).
bool may_stand_in_unquoted_url(uint32_t c) {
  if (zavel_syntax::utf8::is_white_space(c)) return false;
  if (c < 0x20 || c == 0x7F) return false;
  return c != '"' && c != '\'' && c != '(' && c != ')' && c != '\\';
}

// Whether the preprocessor of `dialect` reads `content` unquoted as it reads
// it quoted. Sass reads "$" as a variable and "#{…}" (whose value may hold
// white space) inside an unquoted url; Less reads "@" as a variable or
// interpolation and backticks as script.
bool reads_the_same_unquoted(std::string_view content, StyleDialect dialect) {
  switch (dialect) {
  case StyleDialect::Css:
    return true;
  case StyleDialect::Scss:
  case StyleDialect::Sass:
    return content.find('$') == std::string_view::npos &&
           content.find("#{") == std::string_view::npos;
  case StyleDialect::Less:
    return content.find_first_of("@`") == std::string_view::npos && !content.starts_with('$');
  }
  return false;
}

// The content of a quoted url argument when it can stand unquoted.
std::optional<std::string_view> unquotable_url_content(std::string_view string,
                                                       StyleDialect dialect) {
  if (string.size() < 2 || (string.front() != '"' && string.front() != '\'') ||
      string.back() != string.front()) {
    return std::nullopt;
  }
  const std::string_view content = string.substr(1, string.size() - 2);
  for (std::size_t at = 0; at < content.size();) {
    const zavel_syntax::utf8::CodePoint c = zavel_syntax::utf8::decode(content, at);
    if (!may_stand_in_unquoted_url(c.value)) return std::nullopt;
    at += c.length;
  }
  if (!reads_the_same_unquoted(content, dialect)) return std::nullopt;
  return content;
}

// ---- Keyword declarations -------------------------------------------------------

struct KeywordSet {
  std::string_view property;
  std::span<const std::string_view> keywords;
};

constexpr std::string_view CURSOR_KEYWORDS[] = {
    "alias",    "all-scroll",    "auto",        "cell",      "col-resize", "context-menu",
    "copy",     "crosshair",     "default",     "e-resize",  "ew-resize",  "grab",
    "grabbing", "help",          "move",        "n-resize",  "ne-resize",  "nesw-resize",
    "no-drop",  "none",          "not-allowed", "ns-resize", "nw-resize",  "nwse-resize",
    "pointer",  "progress",      "row-resize",  "s-resize",  "se-resize",  "sw-resize",
    "text",     "vertical-text", "w-resize",    "wait",      "zoom-in",    "zoom-out",
};
constexpr std::string_view POSITION_KEYWORDS[] = {"absolute", "fixed", "relative", "static",
                                                  "sticky"};
constexpr std::string_view TEXT_ALIGN_KEYWORDS[] = {"center",       "end",   "justify", "left",
                                                    "match-parent", "right", "start"};
constexpr std::string_view VISIBILITY_KEYWORDS[] = {"collapse", "hidden", "visible"};
constexpr std::string_view USER_SELECT_KEYWORDS[] = {"all", "auto", "contain", "none", "text"};

constexpr KeywordSet KEYWORD_SETS[] = {
    {"cursor", CURSOR_KEYWORDS},           {"position", POSITION_KEYWORDS},
    {"text-align", TEXT_ALIGN_KEYWORDS},   {"visibility", VISIBILITY_KEYWORDS},
    {"user-select", USER_SELECT_KEYWORDS},
};

constexpr std::string_view SINGLE_DISPLAY_KEYWORDS[] = {
    "none",
    "contents",
    "block",
    "inline",
    "run-in",
    "flow-root",
    "list-item",
    "flex",
    "grid",
    "ruby",
    "table",
    "inline-table",
    "table-row-group",
    "table-header-group",
    "table-footer-group",
    "table-row",
    "table-cell",
    "table-column-group",
    "table-column",
    "table-caption",
    "ruby-base",
    "ruby-text",
    "ruby-base-container",
    "ruby-text-container",
};

struct TwoDisplayKeywords {
  std::string_view first;
  std::string_view second;
  std::string_view written;
};

constexpr TwoDisplayKeywords TWO_DISPLAY_KEYWORDS[] = {
    {"block", "flow", "block"},
    {"block", "flow-root", "flow-root"},
    {"block", "flex", "flex"},
    {"block", "grid", "grid"},
    {"block", "ruby", "block ruby"},
    {"block", "list-item", "list-item"},
    {"inline", "flow", "inline"},
    {"inline", "flow-root", "inline-block"},
    {"inline", "flex", "inline-flex"},
    {"inline", "grid", "inline-grid"},
    {"inline", "ruby", "ruby"},
    {"inline", "list-item", "inline list-item"},
    {"flow", "list-item", "list-item"},
    {"list-item", "flow", "list-item"},
    {"list-item", "block", "list-item"},
    {"list-item", "inline", "inline list-item"},
    {"list-item", "flow-root", "flow-root list-item"},
    {"flow-root", "list-item", "flow-root list-item"},
};

// "list-item" with one outer and one inner keyword, in any order.
struct ListItemDisplay {
  std::string_view outer;
  std::string_view inner;
  std::string_view written;
};

constexpr ListItemDisplay LIST_ITEM_DISPLAYS[] = {
    {"block", "flow", "list-item"},
    {"inline", "flow", "inline list-item"},
    {"block", "flow-root", "flow-root list-item"},
    {"inline", "flow-root", "inline flow-root list-item"},
};

struct StretchKeyword {
  std::string_view keyword;
  std::string_view percentage;
};

constexpr StretchKeyword STRETCH_KEYWORDS[] = {
    {"ultra-condensed", "50%"},  {"extra-condensed", "62.5%"}, {"condensed", "75%"},
    {"semi-condensed", "87.5%"}, {"normal", "100%"},           {"semi-expanded", "112.5%"},
    {"expanded", "125%"},        {"extra-expanded", "150%"},   {"ultra-expanded", "200%"},
};

template <class Range> bool holds(const Range& range, std::string_view word) {
  return std::find(std::begin(range), std::end(range), word) != std::end(range);
}

std::string ascii_lowered(std::string_view text) {
  return std::string(AsciiLowerCased(text).view());
}

std::optional<std::string> keyword_value(const KeywordSet& set, std::string_view value) {
  const auto components =
      zavel_value_lattice::functions::split_top_level_whitespace_value_components(value);
  if (!components || components->size() != 1) return std::nullopt;
  const std::string& written = components->front();
  std::string lowered = ascii_lowered(written);
  if (!holds(set.keywords, lowered) || lowered == written) return std::nullopt;
  return lowered;
}

std::optional<std::string_view> display_keywords_written(std::span<const std::string> words) {
  if (words.size() == 1 && holds(SINGLE_DISPLAY_KEYWORDS, words[0])) return words[0];
  if (words.size() == 2) {
    for (const TwoDisplayKeywords& row : TWO_DISPLAY_KEYWORDS) {
      if (row.first == words[0] && row.second == words[1]) return row.written;
    }
  }
  if (words.size() == 3) {
    for (const ListItemDisplay& row : LIST_ITEM_DISPLAYS) {
      const std::string_view wanted[] = {"list-item", row.outer, row.inner};
      if (std::is_permutation(words.begin(), words.end(), std::begin(wanted))) return row.written;
    }
  }
  return std::nullopt;
}

std::optional<std::string> display_value(std::string_view value) {
  const auto components =
      zavel_value_lattice::functions::split_top_level_whitespace_value_components(value);
  if (!components) return std::nullopt;
  std::vector<std::string> lowered;
  std::string written;
  for (const std::string& component : *components) {
    lowered.push_back(ascii_lowered(component));
    if (!written.empty()) written += ' ';
    written += component;
  }
  const std::optional<std::string_view> canonical = display_keywords_written(lowered);
  if (!canonical || *canonical == written) return std::nullopt;
  return std::string(*canonical);
}

std::size_t quote_count(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '"') +
                                  std::count(text.begin(), text.end(), '\''));
}

std::optional<std::string> font_family_value(std::string_view value) {
  std::string normalized = shorthand_font::normalize_font_family_value(value);
  // Only an unquoted family drops quotes: every other one stays as written,
  // so fewer quotes means at least one family changed.
  if (quote_count(normalized) >= quote_count(value)) return std::nullopt;
  return normalized;
}

std::optional<std::string> font_weight_value(std::string_view value) {
  const CssKeywordText weight(trim_white_space(value));
  if (weight.equals("bold")) return "700";
  if (weight.equals("normal")) return "400";
  return std::nullopt;
}

// The properties with a rule of their own in `rewritten_keyword_value`,
// beside those of the keyword sets.
constexpr std::array<std::string_view, 4> RULED_PROPERTIES{"display", "font-family", "font-weight",
                                                           "font-stretch"};

// The properties `rewritten_keyword_value` rewrites the values of, one list.
constexpr auto KEYWORD_PROPERTIES = [] {
  std::array<std::string_view, std::size(KEYWORD_SETS) + RULED_PROPERTIES.size()> names{};
  std::size_t at = 0;
  for (const KeywordSet& set : KEYWORD_SETS) names[at++] = set.property;
  for (const std::string_view name : RULED_PROPERTIES) names[at++] = name;
  return names;
}();

// Whether `rewritten_keyword_value` reads declarations of `property`: those
// of no other property keep their value and need not be read into slices.
bool has_keyword_rewrite(std::string_view property) {
  return std::ranges::find(KEYWORD_PROPERTIES, property) != KEYWORD_PROPERTIES.end();
}

constexpr helpers::ascii::NameShapes KEYWORD_PROPERTY_SHAPES(KEYWORD_PROPERTIES);

// Whether a property that `has_keyword_rewrite` lets through is written
// anywhere in `text` before a colon: a text without one has nothing to
// rewrite, and most root rules of a sheet are told so by a byte search for
// colons, without lexing them.
bool writes_a_keyword_property(std::string_view text) {
  return KEYWORD_PROPERTY_SHAPES.written_before_a_colon(text);
}

// Whether "url(" is written in `text`, in any case: every url the pass
// unquotes is an identifier "url" right before its "(", so a text without
// one has nothing to rewrite. Most root rules of a sheet are told so by a
// byte search, without reading their tokens.
bool writes_a_url_call(std::string_view text) {
  for (std::size_t open = text.find('('); open != std::string_view::npos;
       open = text.find('(', open + 1)) {
    if (open >= 3 && CssKeywordText(text.substr(open - 3, 3)).equals("url")) return true;
  }
  return false;
}

// Whether `rewritten_keyword_value` may give a declaration of `property`
// (one `has_keyword_rewrite` lets through) with value `value` a new value,
// told on its bytes before it is read into a slice: a keyword set only
// lower-cases, one lower-case display keyword is written as it stands, and
// a family list loses quotes only where it has some. A font-weight or
// font-stretch is always read, since a later one may make it go.
bool may_rewrite_keyword_value(std::string_view property, std::string_view value) {
  if (property == "font-weight" || property == "font-stretch") return true;
  if (property == "font-family") return value.find_first_of("\"'") != std::string_view::npos;
  if (property == "display") {
    return !std::ranges::all_of(value, [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
  }
  return std::ranges::any_of(value, [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::optional<std::string> rewritten_keyword_value(const SimpleDeclarationSlice& declaration) {
  const std::string_view property = declaration.property;
  for (const KeywordSet& set : KEYWORD_SETS) {
    if (set.property == property) return keyword_value(set, declaration.value);
  }
  if (property == "display") return display_value(declaration.value);
  if (property == "font-family") return font_family_value(declaration.value);
  if (property == "font-weight") return font_weight_value(declaration.value);
  if (property == "font-stretch") return normalize_static_font_stretch_value(declaration.value);
  return std::nullopt;
}

// The number a CSS number token spells, when `text` is one: the lattice's
// reading, without a "." that no digit follows ("5." is no CSS number).
std::optional<double> css_number(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot != std::string_view::npos &&
      (dot + 1 == text.size() || text[dot + 1] < '0' || text[dot + 1] > '9')) {
    return std::nullopt;
  }
  return zavel_value_lattice::number::parse_decimal(text);
}

}  // namespace

RewriteResult strip_css_url_quotes_with_lexer(std::string_view text, StyleDialect dialect) {
  if (!writes_a_url_call(text)) return {.text = std::string(text), .count = 0};
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  const LexTokenList& tokens = *shared;
  std::vector<SourceReplacement> replacements;
  for (std::size_t i = 0; i + 3 < tokens.size(); ++i) {
    if (tokens[i].kind != SyntaxKind::Ident || tokens[i + 1].kind != SyntaxKind::LeftParen ||
        tokens[i + 2].kind != SyntaxKind::String || tokens[i + 3].kind != SyntaxKind::RightParen ||
        !CssKeywordText(tokens[i].text).equals("url")) {
      continue;
    }
    const std::optional<std::string_view> content =
        unquotable_url_content(tokens[i + 2].text, dialect);
    if (!content) continue;
    std::string url(tokens[i].text);
    url.append("(").append(*content).append(")");
    replacements.push_back(
        {.start = tokens[i].range.start, .end = tokens[i + 3].range.end, .text = std::move(url)});
    i += 3;
  }
  if (replacements.empty()) return {.text = std::string(text), .count = 0};
  return helpers::source_rewrite::replace_source_ranges(text, replacements, dialect);
}

RewriteResult normalize_css_string_quotes_with_lexer(std::string_view text, StyleDialect dialect) {
  // A text without a single quote has no string to rewrite and need not be
  // lexed.
  if (text.find('\'') == std::string_view::npos) return {.text = std::string(text), .count = 0};
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  std::vector<SourceReplacement> replacements;
  for (const runtime::lex_cache::LexToken token : *shared) {
    const std::string_view string = token.text;
    if (token.kind != SyntaxKind::String || string.size() < 2 || string.front() != '\'' ||
        string.back() != '\'') {
      continue;
    }
    const std::string_view content = string.substr(1, string.size() - 2);
    if (content.find_first_of("\n\r\"\\") != std::string_view::npos) continue;
    std::string quoted;
    quoted.reserve(string.size());
    quoted.append("\"").append(content).append("\"");
    replacements.push_back(
        {.start = token.range.start, .end = token.range.end, .text = std::move(quoted)});
  }
  if (replacements.empty()) return {.text = std::string(text), .count = 0};
  return helpers::source_rewrite::replace_source_ranges(text, replacements, dialect);
}

RewriteResult normalize_css_font_declarations_with_lexer(std::string_view text,
                                                         StyleDialect dialect) {
  // Both steps are found on one reading: a rewrite keeps a declaration's
  // name, importance and place and never changes whether it is a static
  // override candidate, so the second step decides on the first step's
  // declarations what it would decide on its text. A declaration both
  // rewritten and removed counts for both, as the two steps count it.
  if (!writes_a_keyword_property(text)) return {.text = std::string(text), .count = 0};
  std::vector<SourceReplacement> edits;
  uint64_t rewritten = 0;
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  const LexTokenList& tokens = *shared;
  std::string scratch;
  std::string value_scratch;
  helpers::declarations::SimpleDeclarationBlockReader blocks(tokens);
  while (const auto block = blocks.next()) {
    // Walking back, the next font-weight and font-stretch of the block.
    std::optional<SimpleDeclarationSlice> next_weight;
    std::optional<SimpleDeclarationSlice> next_stretch;
    const std::size_t first_edit = edits.size();
    for (std::size_t d = block->declarations.size(); d-- > 0;) {
      const std::string_view property =
          helpers::declarations::declaration_property(tokens, block->declarations[d], scratch);
      if (!has_keyword_rewrite(property) ||
          !may_rewrite_keyword_value(
              property, helpers::declarations::declaration_value(tokens, block->declarations[d],
                                                                 value_scratch))) {
        continue;
      }
      SimpleDeclarationSlice declaration = helpers::declarations::simple_declaration_slice(
          tokens, block->declarations[d], static_cast<uint32_t>(d));
      std::optional<std::string> value = rewritten_keyword_value(declaration);
      rewritten += value ? 1 : 0;
      std::optional<SimpleDeclarationSlice>* next =
          declaration.property == "font-weight"    ? &next_weight
          : declaration.property == "font-stretch" ? &next_stretch
                                                   : nullptr;
      if (next && *next && !declaration.important && !(*next)->important &&
          is_static_font_override_candidate(declaration) &&
          is_static_font_override_candidate(**next)) {
        edits.push_back({.start = declaration.start, .end = declaration.end, .text = {}});
      } else if (value) {
        edits.push_back({.start = declaration.start,
                         .end = declaration.end,
                         .text = helpers::declarations::format_replacement_declaration_like_source(
                             text, declaration, *value)});
      }
      if (next) *next = std::move(declaration);
    }
    std::reverse(edits.begin() + static_cast<std::ptrdiff_t>(first_edit), edits.end());
  }
  if (edits.empty()) return {.text = std::string(text), .count = 0};
  RewriteResult result = helpers::source_rewrite::replace_source_ranges(text, edits, dialect);
  result.count = rewritten + static_cast<uint64_t>(std::count_if(
                                 edits.begin(), edits.end(),
                                 [](const SourceReplacement& edit) { return edit.text.empty(); }));
  return result;
}

std::optional<std::string> normalize_static_font_stretch_value(std::string_view value) {
  const CssKeywordText keyword(trim_white_space(value));
  for (const StretchKeyword& row : STRETCH_KEYWORDS) {
    if (keyword.equals(row.keyword)) return std::string(row.percentage);
  }
  return std::nullopt;
}

bool is_static_font_override_candidate(const SimpleDeclarationSlice& declaration) {
  const std::string_view value = trim_white_space(declaration.value);
  if (declaration.property == "font-stretch") {
    if (normalize_static_font_stretch_value(value)) return true;
    if (!value.ends_with('%')) return false;
    const std::optional<double> percentage = css_number(value.substr(0, value.size() - 1));
    return percentage && std::isfinite(*percentage) && *percentage >= 0;
  }
  if (declaration.property == "font-weight") {
    if (font_weight_value(value)) return true;
    const std::optional<double> weight = css_number(value);
    return weight && std::isfinite(*weight) && *weight >= 1 && *weight <= 1000;
  }
  return false;
}

}  // namespace zavel_transform_passes::domains::text
