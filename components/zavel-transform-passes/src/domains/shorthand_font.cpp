/*
 * Merges a run of seven font longhands into one `font` declaration, and respells an existing
 * `font` value in fewer bytes. Both paths fill a `FontShorthandParts` and end in
 * `compressed_font_shorthand_value`, which refuses what the shorthand cannot carry and leaves out
 * initial values. The merge checks its window before it reads any value; the respelling looks for
 * the component that is the size, since that fixes where the keywords end and the family begins.
 * The parts are views, so the strings behind them must live until the final text is built.
 */
#include "zavel-transform-passes/src/domains/shorthand_font.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/shorthand_logical.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace zavel_transform_passes::domains::shorthand_font {
namespace {

using helpers::ascii::normalize_ascii_whitespace;
using zavel_syntax::keyword::AsciiLowerCased;
using zavel_syntax::keyword::CssKeywordText;
using zavel_value_lattice::functions::split_top_level_whitespace_value_components;

using Components = std::vector<std::string>;

constexpr std::array<std::string_view, 5> CSS_WIDE_KEYWORDS{"inherit", "initial", "unset", "revert",
                                                            "revert-layer"};

// Generic families and CSS-wide keywords mean something else unquoted;
// "default" is reserved as a family name, so it stays quoted too.
constexpr std::array<std::string_view, 19> RESERVED_FAMILY_NAMES = {
    "serif",     "sans-serif", "monospace",     "cursive",      "fantasy",
    "system-ui", "ui-serif",   "ui-sans-serif", "ui-monospace", "ui-rounded",
    "math",      "emoji",      "fangsong",      "inherit",      "initial",
    "unset",     "revert",     "revert-layer",  "default",
};

// In the order a window must hold them.
constexpr std::array<std::string_view, 7> FONT_LONGHANDS{
    "font-style", "font-variant-caps", "font-weight", "font-stretch",
    "font-size",  "line-height",       "font-family"};

// One row of the two-way table `written_stretch` searches: first by keyword, then by percentage.
struct StretchKeyword {
  std::string_view keyword;
  double percentage;
};

// The percentages are compared with `==`, which works because each of them, the halves such as
// 62.5 included, is exact in a double.
constexpr std::array<StretchKeyword, 9> STRETCH_KEYWORDS{{
    {"ultra-condensed", 50},
    {"extra-condensed", 62.5},
    {"condensed", 75},
    {"semi-condensed", 87.5},
    {"normal", 100},
    {"semi-expanded", 112.5},
    {"expanded", 125},
    {"extra-expanded", 150},
    {"ultra-expanded", 200},
}};

constexpr std::array<std::string_view, 10> FONT_SIZE_KEYWORDS{
    "xx-small", "x-small",  "small",     "medium",  "large",
    "x-large",  "xx-large", "xxx-large", "smaller", "larger"};

// Matched as prefixes of the lower-cased text; the "(" is part of each entry so that a bare word
// such as "min" is not taken for a call.
constexpr std::array<std::string_view, 4> FONT_SIZE_FUNCTIONS{"calc(", "clamp(", "min(", "max("};

// "%" and the length units, each compared with the lower-cased text.
constexpr std::array<std::string_view, 40> FONT_SIZE_UNITS{
    "%",   "cap",   "ch",    "cm",  "dvb", "dvh", "dvi", "dvmax", "dvmin", "dvw",
    "em",  "ex",    "ic",    "in",  "lh",  "lvb", "lvh", "lvi",   "lvmax", "lvmin",
    "lvw", "mm",    "pc",    "pt",  "px",  "q",   "rem", "rlh",   "svb",   "svh",
    "svi", "svmax", "svmin", "svw", "vb",  "vh",  "vi",  "vmax",  "vmin",  "vw"};

// The weights a `font` value is read with.
constexpr std::array<std::string_view, 12> WEIGHT_KEYWORDS{
    "100", "200", "300", "400", "500", "600", "700", "800", "900", "bold", "bolder", "lighter"};

template <std::size_t N>
bool is_keyword_of(std::string_view text, const std::array<std::string_view, N>& set) {
  const CssKeywordText keyword(text);
  return std::any_of(set.begin(), set.end(),
                     [&](std::string_view entry) { return keyword.equals(entry); });
}

bool is_ascii_white_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

// ASCII only: a name with an escape or a non-ASCII byte fails here and so keeps its quotes.
bool is_identifier_character(char byte) {
  return zavel_syntax::keyword::is_ascii_letter(byte) || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '_';
}

bool is_identifier_start(char byte) {
  return zavel_syntax::keyword::is_ascii_letter(byte) || byte == '_';
}

bool is_identifier_rest(std::string_view rest) {
  return std::all_of(rest.begin(), rest.end(), is_identifier_character);
}

// The "--" case must come first, because the single "-" case wants a letter or "_" next and would
// refuse "--x". A digit cannot start a name, so "3d" and "-3d" are refused, as are "-" and "--"
// alone.
bool is_plain_identifier(std::string_view word) {
  if (word.starts_with("--")) return word.size() > 2 && is_identifier_rest(word.substr(2));
  if (word.starts_with('-')) {
    return word.size() > 1 && is_identifier_start(word[1]) && is_identifier_rest(word.substr(2));
  }
  return !word.empty() && is_identifier_start(word[0]) && is_identifier_rest(word.substr(1));
}

// The value of `text` read whole as one decimal literal; none otherwise.
std::optional<double> whole_decimal(std::string_view text) {
  // The numeric prefix must reach the end of the text: in "12px" it stops after "12", so the
  // result is none.
  const std::optional<std::size_t> end = zavel_value_lattice::number::numeric_prefix_end(text);
  if (!end || *end != text.size()) return std::nullopt;
  return zavel_value_lattice::number::parse_decimal(text);
}

// Whether lower-cased `text` is a number directly followed by one of the
// units from `first_unit` on.
bool is_number_with_unit(std::string_view text, std::size_t first_unit) {
  // A unit may end with another one, so a match on the ending is not enough: "10rem" ends with
  // "em", but "10r" is no number, and the search goes on to "rem", which leaves "10". "%" is entry
  // 0, so a `first_unit` of 1 would leave percentages out.
  return std::any_of(FONT_SIZE_UNITS.begin() + static_cast<std::ptrdiff_t>(first_unit),
                     FONT_SIZE_UNITS.end(), [&](std::string_view unit) {
                       // The text must be longer than the unit, so that a unit without a number is
                       // refused.
                       return text.size() > unit.size() && text.ends_with(unit) &&
                              whole_decimal(text.substr(0, text.size() - unit.size()));
                     });
}

// The weight as the shorthand writes it: "bold" as "700", "normal" as
// "400"; none for a weight the shorthand does not take.
std::optional<std::string> written_weight(std::string_view weight) {
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(weight);
  const CssKeywordText keyword(trimmed);
  if (keyword.equals("bold")) return std::string("700");
  // Giving "normal" and "400" one spelling lets the caller drop the initial weight with a single
  // comparison.
  if (keyword.equals("normal")) return std::string("400");
  if (keyword.equals("bolder") || keyword.equals("lighter")) return std::string(trimmed);
  const std::optional<double> number = whole_decimal(trimmed);
  // Both ends of the range count: 1 and 1000 are taken, 0 and 1001 are not. A number between the
  // hundreds, such as 450, passes here although `WEIGHT_KEYWORDS` does not read it from an
  // existing `font` value.
  if (!number || *number < 1 || *number > 1000) return std::nullopt;
  return std::string(trimmed);
}

// The stretch keyword for `stretch`: itself lower-cased, or the keyword of a
// percentage that has one. The shorthand takes keywords only, so a
// percentage without one gives none.
std::optional<std::string_view> written_stretch(std::string_view stretch) {
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(stretch);
  for (const StretchKeyword& row : STRETCH_KEYWORDS) {
    // The result is a view of the static table, not of the argument, so it stays valid after the
    // caller's text is gone.
    if (CssKeywordText(trimmed).equals(row.keyword)) return row.keyword;
  }
  // A lone "%" has no number before it and is refused.
  if (trimmed.size() < 2 || !trimmed.ends_with('%')) return std::nullopt;
  const std::optional<double> percentage = whole_decimal(trimmed.substr(0, trimmed.size() - 1));
  if (!percentage) return std::nullopt;
  // "87.5%" gives "semi-condensed" and "100%" gives "normal", which the caller then leaves out;
  // "80%" has no row and gives none.
  for (const StretchKeyword& row : STRETCH_KEYWORDS) {
    if (row.percentage == *percentage) return row.keyword;
  }
  return std::nullopt;
}

// Whether `line_height` is one the shorthand takes after its "/": "normal"
// or a non-negative number, length or percentage.
bool is_supported_line_height(std::string_view line_height) {
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(line_height);
  if (CssKeywordText(trimmed).equals("normal")) return true;
  const AsciiLowerCased lower(trimmed);
  const std::string_view text = lower.view();
  const std::optional<std::size_t> end = zavel_value_lattice::number::numeric_prefix_end(text);
  // Text without a leading number, such as a calc() call, is refused here, although
  // `is_supported_font_size_token` takes one as a size. The sign is tested on the text, so "-0" is
  // refused as well.
  if (!end || text.starts_with('-')) return false;
  return whole_decimal(text) || is_number_with_unit(text, 0);
}

// The parts of a `font` value read with component `size_at` as its size
// (and line height, after a "/"), the family left empty; none when a
// component before it is not one style, variant, weight or stretch keyword,
// or fills a part twice. A stretch percentage is not read: the shorthand
// takes keywords only.
std::optional<FontShorthandParts> read_font_parts_at(const Components& components,
                                                     std::size_t size_at) {
  // The views set below point into `components`, which must outlive the result.
  FontShorthandParts parts;
  const std::string_view size_component = components[size_at];
  // "16px/1.5" gives the size "16px" and the line height "1.5". A slash at either end would leave
  // one of them empty, so such a component is not read as a size. The line height is not checked
  // here but in `compressed_font_shorthand_value`.
  if (const std::size_t slash = size_component.find('/'); slash != std::string_view::npos) {
    if (slash == 0 || slash + 1 == size_component.size()) return std::nullopt;
    parts.size = size_component.substr(0, slash);
    parts.line_height = size_component.substr(slash + 1);
  } else {
    parts.size = size_component;
  }
  if (!is_supported_font_size_token(parts.size)) return std::nullopt;
  for (std::size_t i = 0; i < size_at; ++i) {
    const std::string_view component = components[i];
    // "normal" may stand for any of the four parts and changes none of them, so it is skipped and
    // may be repeated.
    if (CssKeywordText(component).equals("normal")) continue;
    std::string_view* part = nullptr;
    if (is_supported_font_style(component)) {
      part = &parts.style;
    } else if (is_supported_font_variant_caps(component)) {
      part = &parts.variant;
    } else if (is_keyword_of(component, WEIGHT_KEYWORDS)) {
      part = &parts.weight;
    } else if (const auto stretch = written_stretch(component);
               stretch && !component.ends_with('%')) {
      // `written_stretch` also maps percentages to keywords, hence the extra test for "%" in this
      // branch.
      part = &parts.stretch;
    }
    // A part still "normal" counts as not yet filled, which relies on the parts starting out as
    // "normal". "italic oblique" fails at its second word, and a component of no known kind leaves
    // `part` null and fails too.
    if (!part || !CssKeywordText(*part).equals("normal")) return std::nullopt;
    *part = component;
  }
  return parts;
}

}  // namespace

bool is_css_wide_keyword(std::string_view text) { return is_keyword_of(text, CSS_WIDE_KEYWORDS); }

// Single keywords only: "oblique 10deg" is refused, so a style with an angle is never merged.
bool is_supported_font_style(std::string_view text) {
  return is_keyword_of(text, std::array<std::string_view, 3>{"normal", "italic", "oblique"});
}

bool is_supported_font_variant_caps(std::string_view text) {
  return is_keyword_of(text, std::array<std::string_view, 2>{"normal", "small-caps"});
}

bool is_supported_font_size_token(std::string_view text) {
  const AsciiLowerCased lower(zavel_syntax::utf8::trim_white_space(text));
  const std::string_view size = lower.view();
  if (size.empty() || is_css_wide_keyword(size)) return false;
  if (is_keyword_of(size, FONT_SIZE_KEYWORDS)) return true;
  // Only the start of the call is looked at; its arguments are copied to the output as they are.
  if (std::any_of(FONT_SIZE_FUNCTIONS.begin(), FONT_SIZE_FUNCTIONS.end(),
                  [&](std::string_view call) { return size.starts_with(call); })) {
    return true;
  }
  return is_number_with_unit(size, 0);
}

std::optional<std::string> unquote_static_font_family_name(std::string_view content) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < content.size()) {
    if (is_ascii_white_space(content[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < content.size() && !is_ascii_white_space(content[end])) ++end;
    words.push_back(content.substr(start, end - start));
    start = end;
  }
  if (words.empty()) return std::nullopt;
  std::string joined;
  for (const std::string_view word : words) {
    // One reserved word anywhere refuses the whole name, so "My serif" keeps its quotes, and so
    // does "Font 2", whose second word starts with a digit.
    if (!is_plain_identifier(word) || is_keyword_of(word, RESERVED_FAMILY_NAMES)) {
      return std::nullopt;
    }
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  // Unquoted words are read as a name joined by single spaces. A quoted name with a double,
  // leading or trailing space would therefore become a different family, and it stays quoted.
  if (joined != content) return std::nullopt;
  return joined;
}

std::string normalize_font_family_value(std::string_view value) {
  const auto families = zavel_value_lattice::functions::split_top_level_value_arguments(value);
  // A list that cannot be split is returned unchanged rather than refused.
  if (!families) return std::string(value);
  std::string out;
  for (const std::string& family : *families) {
    if (!out.empty()) out += ',';
    // Each family is judged on its own, so one that must keep its quotes does not stop the others:
    // "Open Sans",serif becomes Open Sans,serif.
    const auto content = helpers::values::static_css_string_value(family);
    const auto name = content ? unquote_static_font_family_name(*content) : std::nullopt;
    out += name ? *name : family;
  }
  return out;
}

std::optional<std::string>
font_longhand_value_without_important(const SimpleDeclarationSlice& declaration) {
  // The parts keep their own spacing: inside a quoted family name it is
  // part of the name.
  return shorthand_logical::joined_components_without_important(declaration.value,
                                                                declaration.important);
}

std::optional<std::string> compressed_font_shorthand_value(const FontShorthandParts& parts) {
  // A CSS-wide keyword is valid only as the whole value of a declaration. The other parts refuse
  // one through their own checks, but a family may be almost any word and needs this explicit
  // test.
  if (parts.size.empty() || parts.family.empty() || is_css_wide_keyword(parts.family) ||
      !is_supported_font_size_token(parts.size) || !is_supported_font_style(parts.style) ||
      !is_supported_font_variant_caps(parts.variant) ||
      !is_supported_line_height(parts.line_height)) {
    return std::nullopt;
  }
  const std::optional<std::string> weight = written_weight(parts.weight);
  const std::optional<std::string_view> stretch = written_stretch(parts.stretch);
  if (!weight || !stretch) return std::nullopt;
  Components written;
  // `font` sets the parts it does not name to their initial values, so leaving out "normal" and
  // 400 keeps the meaning. Weight "bold", stretch "100%", size "16px", line height "1.5" and
  // family "Open Sans" in quotes give 700 16px/1.5 Open Sans.
  if (!CssKeywordText(parts.style).equals("normal")) written.emplace_back(parts.style);
  if (!CssKeywordText(parts.variant).equals("normal")) written.emplace_back(parts.variant);
  if (*weight != "400") written.push_back(*weight);
  if (*stretch != "normal") written.emplace_back(*stretch);
  std::string size(parts.size);
  if (!CssKeywordText(parts.line_height).equals("normal")) {
    size += '/';
    size.append(parts.line_height);
  }
  written.push_back(std::move(size));
  // The family goes last because everything after the size is read as the family list.
  written.push_back(normalize_font_family_value(parts.family));
  return helpers::collections::join_with_spaces(written);
}

std::optional<std::string> compress_font_shorthand_value(std::string_view value) {
  const std::optional<Components> components = split_top_level_whitespace_value_components(value);
  // The shortest `font` value read here is a size and a family, so a single component, such as a
  // system font name or "inherit", is left alone.
  if (!components || components->size() < 2) return std::nullopt;
  // Any component but the last may be the size; the last that reads wins.
  std::optional<FontShorthandParts> read;
  std::size_t size_at = 0;
  for (std::size_t k = 0; k + 1 < components->size(); ++k) {
    if (std::optional<FontShorthandParts> parts = read_font_parts_at(*components, k)) {
      read = parts;
      size_at = k;
    }
  }
  if (!read) return std::nullopt;
  const std::string family = normalize_font_family_value(
      helpers::collections::join_with_spaces(std::span(*components).subspan(size_at + 1)));
  if (family.empty()) return std::nullopt;
  FontShorthandParts parts = *read;
  // `family` is a local string that `parts` only views; the call below builds its own text before
  // it goes away.
  parts.family = family;
  std::optional<std::string> compressed = compressed_font_shorthand_value(parts);
  // The comparison is with the value after white space is normalised, so collapsing spaces alone
  // is no gain: a size and a family with two spaces between them give none. An equal length gives
  // none too.
  if (!compressed || compressed->size() >= normalize_ascii_whitespace(value).size()) {
    return std::nullopt;
  }
  return compressed;
}

std::optional<SourceReplacement>
font_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                            const shorthand_resets::ShorthandBlock& block,
                                            std::span<const SimpleDeclarationSlice> window) {
  // One declaration has one importance, so a window that mixes important and normal longhands
  // cannot be merged. The uniformity check is also what lets the first declaration's flag stand
  // for all seven at the end.
  if (!shorthand_logical::window_names_are(window, FONT_LONGHANDS) ||
      !shorthand_logical::importance_is_uniform(window) ||
      !helpers::declarations::declaration_ranges_are_adjacent(tokens, window) ||
      !block.resets_are_redeclared_later("font", window)) {
    return std::nullopt;
  }
  // These strings own the text that the parts below view. Their indexes follow `FONT_LONGHANDS`,
  // so a change of order there must be made in the initialiser too.
  std::array<std::string, 7> values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::optional<std::string> value = font_longhand_value_without_important(window[i]);
    // One unreadable value gives up the whole window; there is no partial merge.
    if (!value) return std::nullopt;
    values[i] = std::move(*value);
  }
  const std::optional<std::string> value = compressed_font_shorthand_value({
      .style = values[0],
      .variant = values[1],
      .weight = values[2],
      .stretch = values[3],
      .size = values[4],
      .line_height = values[5],
      .family = values[6],
  });
  if (!value) return std::nullopt;
  return shorthand_logical::merged_declaration(window, "font", *value, window.front().important);
}

}  // namespace zavel_transform_passes::domains::shorthand_font
