/*
 * Reads the syntax string of a registered CSS property into alternatives of typed components, and
 * sorts the text of a declared value into a kind such as dimension, hex colour or identifier.
 * Syntax text is cut at `|` and each piece is parsed on its own, so one piece that can't be
 * modelled doesn't discard the rest. Classification is a chain of tests in which the order
 * matters, and text that fits none of them gets no class. The keyword sets behind it are built on
 * first use and only read afterwards. Parameters of native CSS functions are split on lexer
 * tokens, and their type text goes through the same syntax parser.
 */
#include "zavel-abstract-value/src/registered_property.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-parser/src/lex.hpp"

#include "zavel-spec-audit/src/lib.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace zavel_abstract_value::registered_property {
namespace {

using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::keyword::fold_ascii;
using zavel_value_lattice::trim_white_space;

using Alternative = RegisteredPropertySyntaxAlternativeV0;
using BaseKind = RegisteredPropertySyntaxBaseKindV0;
using Multiplier = RegisteredPropertySyntaxMultiplierV0;

// The data types a syntax may name; literal identifiers are the one base
// outside the table.
struct SyntaxBaseNameRow {
  BaseKind kind;
  // Includes the angle brackets. A bare `length` therefore matches no row and is read as a literal
  // identifier instead.
  std::string_view type_name;
};

constexpr std::array<SyntaxBaseNameRow, 15> SYNTAX_BASE_NAMES = {{
    {BaseKind::Length, "<length>"},
    {BaseKind::Percentage, "<percentage>"},
    {BaseKind::LengthPercentage, "<length-percentage>"},
    {BaseKind::Number, "<number>"},
    {BaseKind::Integer, "<integer>"},
    {BaseKind::Color, "<color>"},
    {BaseKind::Image, "<image>"},
    {BaseKind::Url, "<url>"},
    {BaseKind::Angle, "<angle>"},
    {BaseKind::Time, "<time>"},
    {BaseKind::Resolution, "<resolution>"},
    {BaseKind::TransformFunction, "<transform-function>"},
    {BaseKind::TransformList, "<transform-list>"},
    {BaseKind::CustomIdent, "<custom-ident>"},
    {BaseKind::QuotedString, "<string>"},
}};
// The numeric value of Ident must equal the number of rows, so a data type added ahead of it in
// the enum without a row here stops the build. Only the count is compared, not the kinds in the
// rows.
static_assert(std::size(SYNTAX_BASE_NAMES) == static_cast<std::size_t>(BaseKind::Ident));

// The data type written as `type_name`, compared byte for byte.
std::optional<BaseKind> syntax_base_kind_from_type_name(std::string_view type_name) {
  for (const SyntaxBaseNameRow& row : SYNTAX_BASE_NAMES) {
    if (row.type_name == type_name) return row.kind;
  }
  // A miss is not yet a failure, as the caller goes on to try the text as a literal identifier.
  // `<Length>` with a capital fails there as well, because of its brackets.
  return std::nullopt;
}

// Whether `text` is at least two bytes, opening and closing with the same
// single or double quote.
bool is_quoted(std::string_view text) {
  // Without the size test a lone quote would count as both its opening and its closing quote, and
  // a caller that strips two bytes would underflow the length.
  return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
         text.back() == text.front();
}

// Carries the whole piece as text and no components, even when earlier words of the piece had
// already been parsed.
Alternative unsupported_alternative(std::string_view piece) {
  return Alternative{.components = {}, .unsupported = std::string(piece)};
}

// One alternative of a syntax: white-space separated words, each a data type
// or a literal identifier with an optional trailing multiplier.
Alternative parse_alternative(std::string_view piece) {
  if (piece.find('?') != std::string_view::npos) return unsupported_alternative(piece);
  const auto words = zavel_value_lattice::split_top_level_segments(
      piece, 0, zavel_value_lattice::SplitMode::WhiteSpace);
  // Text the splitter can't divide is kept as unsupported rather than dropped, so the number of
  // alternatives still matches the number of pieces.
  if (!words) return unsupported_alternative(piece);
  Alternative alternative;
  for (const zavel_value_lattice::ValueSegmentV0& word : *words) {
    std::string_view rest = word.text;
    Multiplier multiplier = Multiplier::One;
    // Calling back() needs a non-empty word, so this relies on the splitter yielding no empty
    // segments. One trailing multiplier is taken off: `<length>+` becomes `<length>` with Plus,
    // and `<color>#` becomes `<color>` with Hash.
    if (rest.back() == '+' || rest.back() == '#') {
      multiplier = rest.back() == '+' ? Multiplier::Plus : Multiplier::Hash;
      rest.remove_suffix(1);
    }
    // Catches a lone `+`, which leaves nothing behind, and doubled multipliers: `<length>+#` loses
    // its `#` above and still holds a `+` here.
    if (rest.empty() || rest.find_first_of("#*+?") != std::string_view::npos) {
      return unsupported_alternative(piece);
    }
    RegisteredPropertySyntaxBaseV0 base;
    if (const auto kind = syntax_base_kind_from_type_name(rest)) {
      // A transform list is already a list of functions, so a multiplier on it has no meaning in
      // CSS and the piece is refused.
      if (*kind == BaseKind::TransformList && multiplier != Multiplier::One) {
        return unsupported_alternative(piece);
      }
      base.kind = *kind;
    } else if (is_literal_css_ident(rest)) {
      // The identifier is copied because `rest` is only a view into the text being parsed.
      base = {.kind = BaseKind::Ident, .ident = std::string(rest)};
    } else {
      return unsupported_alternative(piece);
    }
    alternative.components.push_back({.base = std::move(base), .multiplier = multiplier});
  }
  return alternative;
}

bool is_ascii_digit(char byte) { return byte >= '0' && byte <= '9'; }

bool is_ascii_hex_digit(char byte) {
  // Folding first lets one range test cover both `a` to `f` and `A` to `F`.
  const char folded = fold_ascii(byte);
  return is_ascii_digit(byte) || (folded >= 'a' && folded <= 'f');
}

// Digits from `at` on; returns where they end.
std::size_t skip_digits(std::string_view text, std::size_t at) {
  while (at < text.size() && is_ascii_digit(text[at])) ++at;
  // When no digit stands at `at`, the position comes back unchanged. The number parsers compare
  // the two to detect a missing run of digits.
  return at;
}

using LowerCased = zavel_syntax::keyword::AsciiLowerCased;

// A fixed set of lower-cased words searched by hashing, in ASCII case folding:
// the classifier looks up most component texts it is asked about, and a
// binary search over strings, or a lower-cased copy of each text, cost more
// than the rest of the classification. Immutable after construction.
class WordSet {
public:
  /// `words`: lower-cased, without duplicates.
  explicit WordSet(std::vector<std::string> words) : words_(std::move(words)) {
    for (const std::string& word : words_) longest_ = std::max(longest_, word.size());
    // At most half full, so that a probe for a missing word ends soon.
    std::size_t size = 16;
    while (size < 2 * words_.size()) size *= 2;
    // The size is a power of two, which lets `& (size - 1)` stand in for a modulo. Twenty words
    // need at least 40 slots, so 16 doubles to 32 and then to 64.
    slots_.assign(size, EMPTY);
    for (std::size_t index = 0; index < words_.size(); ++index) {
      // Collisions are settled by linear probing: the word takes the next free slot, wrapping at
      // the end of the table. Lookups have to walk in the same order to find it.
      std::size_t slot = folded_hash(words_[index]) & (size - 1);
      while (slots_[slot] != EMPTY) slot = (slot + 1) & (size - 1);
      slots_[slot] = static_cast<uint32_t>(index);
    }
  }

  /// Whether `text` folded to ASCII lower case is one of the words; a text
  /// longer than every word is refused before it is read.
  bool contains(std::string_view text) const {
    if (text.size() > longest_) return false;
    // The loop has no end condition because at least half of the slots are EMPTY, so a probe for a
    // missing word is bound to reach one.
    for (std::size_t slot = folded_hash(text) & (slots_.size() - 1);;
         slot = (slot + 1) & (slots_.size() - 1)) {
      if (slots_[slot] == EMPTY) return false;
      // Different words can share a starting slot, so the hash only narrows the search and this
      // comparison decides.
      if (CssKeywordText(words_[slots_[slot]]).equals(text)) return true;
    }
  }

private:
  // Marks a free slot. It can't be mistaken for an index while the set holds fewer than UINT32_MAX
  // words.
  static constexpr uint32_t EMPTY = UINT32_MAX;

  // An FNV-1a hash taken over folded bytes, so `Red` and `RED` start from the same slot. The
  // 32-bit unsigned product is meant to wrap.
  static std::size_t folded_hash(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (const char byte : text)
      hash = (hash ^ static_cast<unsigned char>(fold_ascii(byte))) * 16777619u;
    // Callers keep only the low bits as a slot number, so the high bits are mixed into them first.
    return hash ^ (hash >> 15);
  }

  std::vector<std::string> words_;
  std::size_t longest_ = 0;
  // Indices, unlike pointers or views into the strings, stay valid when the set is moved or
  // copied.
  std::vector<uint32_t> slots_;  // an index into `words_`, or EMPTY
};

// Brings a list into the form WordSet requires: lower-cased and without duplicates. Folding has to
// come first, so that `Red` and `red` end up as one word.
std::vector<std::string> lower_case(std::vector<std::string> words) {
  for (std::string& word : words)
    std::transform(word.begin(), word.end(), word.begin(), fold_ascii);
  // std::unique removes only equal neighbours, hence the sort before it.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// Keyword sets read from the specification vocabulary once, lower-cased.
struct ClassifierTables {
  WordSet css_wide_keywords;
  WordSet named_colors;
};

// The function-local static is built by the first call, and the language makes concurrent first
// callers wait until it is complete. Callers can hold on to the reference, as the tables are never
// rebuilt.
const ClassifierTables& classifier_tables() {
  static const ClassifierTables tables = [] {
    const zavel_spec_audit::SpecVocabularyV0& vocabulary = zavel_spec_audit::spec_vocabulary();
    std::vector<std::string> css_wide = {"initial", "inherit", "unset", "revert", "revert-layer"};
    // In CSS the `all` property accepts only the CSS-wide keywords, so its whole list can be
    // added. With a null list the five words above still stand.
    if (const auto* keywords = vocabulary.property_keywords("all")) {
      css_wide.insert(css_wide.end(), keywords->begin(), keywords->end());
    }
    // Without the specification's list the common colours still classify.
    std::vector<std::string> colors = {
        "red",    "blue",   "cyan",   "gray",    "grey",      "black",       "green",       "white",
        "orange", "purple", "yellow", "magenta", "aliceblue", "transparent", "currentcolor"};
    // The lists may overlap, as lower_case removes the repeats before the set is built.
    if (const auto* keywords = vocabulary.closed_keywords("types", "named-color")) {
      colors.insert(colors.end(), keywords->begin(), keywords->end());
    }
    return ClassifierTables{.css_wide_keywords = WordSet(lower_case(std::move(css_wide))),
                            .named_colors = WordSet(lower_case(std::move(colors)))};
  }();
  return tables;
}

// `sorted` must be in ascending byte order. A word inserted in the wrong place can make the binary
// search miss it or its neighbours.
template <std::size_t N>
bool contains_sorted(const std::array<std::string_view, N>& sorted, std::string_view word) {
  return std::binary_search(sorted.begin(), sorted.end(), word);
}

struct UnitType {
  // Stored in lower case, so the unit looked up must be folded first: the CSS unit `Q` is found as
  // `q`.
  std::string_view unit;
  DeclaredNumericTypeV0 type;
};

// Every unit the classifier reads, sorted by unit. No unit holds a digit and
// every number token ends in one, so the unit of a dimension is the text after
// its last digit and a lookup finds it.
constexpr std::array<UnitType, 44> DECLARED_UNITS = {{
    {"%", DeclaredNumericTypeV0::Percentage},   {"cap", DeclaredNumericTypeV0::Length},
    {"ch", DeclaredNumericTypeV0::Length},      {"cm", DeclaredNumericTypeV0::Length},
    {"deg", DeclaredNumericTypeV0::Angle},      {"dpcm", DeclaredNumericTypeV0::Resolution},
    {"dpi", DeclaredNumericTypeV0::Resolution}, {"dppx", DeclaredNumericTypeV0::Resolution},
    {"dvb", DeclaredNumericTypeV0::Length},     {"dvh", DeclaredNumericTypeV0::Length},
    {"dvi", DeclaredNumericTypeV0::Length},     {"dvw", DeclaredNumericTypeV0::Length},
    {"em", DeclaredNumericTypeV0::Length},      {"ex", DeclaredNumericTypeV0::Length},
    {"grad", DeclaredNumericTypeV0::Angle},     {"ic", DeclaredNumericTypeV0::Length},
    {"in", DeclaredNumericTypeV0::Length},      {"lh", DeclaredNumericTypeV0::Length},
    {"lvb", DeclaredNumericTypeV0::Length},     {"lvh", DeclaredNumericTypeV0::Length},
    {"lvi", DeclaredNumericTypeV0::Length},     {"lvw", DeclaredNumericTypeV0::Length},
    {"mm", DeclaredNumericTypeV0::Length},      {"ms", DeclaredNumericTypeV0::Time},
    {"pc", DeclaredNumericTypeV0::Length},      {"pt", DeclaredNumericTypeV0::Length},
    {"px", DeclaredNumericTypeV0::Length},      {"q", DeclaredNumericTypeV0::Length},
    {"rad", DeclaredNumericTypeV0::Angle},      {"rem", DeclaredNumericTypeV0::Length},
    {"rlh", DeclaredNumericTypeV0::Length},     {"s", DeclaredNumericTypeV0::Time},
    {"svb", DeclaredNumericTypeV0::Length},     {"svh", DeclaredNumericTypeV0::Length},
    {"svi", DeclaredNumericTypeV0::Length},     {"svw", DeclaredNumericTypeV0::Length},
    {"turn", DeclaredNumericTypeV0::Angle},     {"vb", DeclaredNumericTypeV0::Length},
    {"vh", DeclaredNumericTypeV0::Length},      {"vi", DeclaredNumericTypeV0::Length},
    {"vmax", DeclaredNumericTypeV0::Length},    {"vmin", DeclaredNumericTypeV0::Length},
    {"vw", DeclaredNumericTypeV0::Length},      {"x", DeclaredNumericTypeV0::Resolution},
}};
// dimension_type searches the table with std::lower_bound, which would miss units if the rows were
// out of order, so a misplaced row stops the build.
static_assert(std::is_sorted(DECLARED_UNITS.begin(), DECLARED_UNITS.end(),
                             [](const UnitType& a, const UnitType& b) { return a.unit < b.unit; }));

// The numeric type means something for a Dimension only. Every other kind carries the default
// Length, which says nothing about the value.
DeclaredValueClassV0 declared(DeclaredValueKindV0::Kind kind,
                              DeclaredNumericTypeV0 numeric_type = DeclaredNumericTypeV0::Length) {
  return DeclaredValueClassV0{.kind = kind, .numeric_type = numeric_type};
}

// The numeric type of a lower-cased dimension: a number token followed by a
// unit of the table or a container query length unit.
std::optional<DeclaredNumericTypeV0> dimension_type(std::string_view lower) {
  // Walks back from the end to just after the last digit. For `12.5px` it stops at 4, giving the
  // number `12.5` and the unit `px`; `1e3s` splits into `1e3` and `s`.
  std::size_t unit_start = lower.size();
  while (unit_start > 0 && !is_ascii_digit(lower[unit_start - 1])) --unit_start;
  // At 0 the text holds no digit at all, and at the full size it ends in a digit and has no unit,
  // as in `42`.
  if (unit_start == 0 || unit_start == lower.size()) return std::nullopt;
  const std::string_view unit = lower.substr(unit_start);
  if (!is_css_number_token(lower.substr(0, unit_start))) return std::nullopt;
  const auto found =
      std::lower_bound(DECLARED_UNITS.begin(), DECLARED_UNITS.end(), unit,
                       [](const UnitType& row, std::string_view key) { return row.unit < key; });
  // std::lower_bound returns the first row that is not less than the unit, so an unknown `pq`
  // lands on `pt` and has to be compared.
  if (found != DECLARED_UNITS.end() && found->unit == unit) return found->type;
  if (is_container_query_length_dimension(lower)) return DeclaredNumericTypeV0::Length;
  return std::nullopt;
}

// The class of a value that contains "(" (first at `open`).
std::optional<DeclaredValueClassV0> classify_function_value(std::string_view trimmed,
                                                            std::size_t open) {
  // Rejects text in which something follows the first call, such as `scale(2) rotate(1deg)`.
  if (!is_single_function_call(trimmed, open)) return std::nullopt;
  const LowerCased name(trim_white_space(trimmed.substr(0, open)));
  using Kind = DeclaredValueKindV0::Kind;
  // No name occurs in more than one of these groups, so the order of the four tests doesn't affect
  // the result.
  if (is_color_function_head(name.view())) return declared(Kind::ColorFunction);
  if (name.view() == "url") return declared(Kind::Url);
  if (is_image_function_head(name.view())) return declared(Kind::Image);
  if (is_transform_function_head(name.view())) return declared(Kind::Transform);
  // Functions outside the groups, such as `calc()`, get no class, because their head alone doesn't
  // tell the type.
  return std::nullopt;
}

// White space, comments and the indented syntax's line breaks.
bool is_parameter_trivia(const zavel_parser::lex::Token& token) {
  return zavel_syntax::is_trivia(token.kind) ||
         token.kind == zavel_syntax::SyntaxKind::SassIndentedNewline;
}

// The index of the first top-level colon in `[first, end)`: brackets of each
// kind nest on their own, and a stray closing bracket leaves its level at 0.
std::size_t find_top_level_colon(const zavel_parser::lex::Token* tokens, std::size_t first,
                                 std::size_t end) {
  using zavel_syntax::SyntaxKind;
  std::array<std::size_t, 3> depths{};  // parentheses, brackets, braces
  for (std::size_t at = first; at < end; ++at) {
    switch (tokens[at].kind) {
    case SyntaxKind::LeftParen:
      ++depths[0];
      break;
    case SyntaxKind::LeftBracket:
      ++depths[1];
      break;
    case SyntaxKind::LeftBrace:
      ++depths[2];
      break;
    case SyntaxKind::RightParen:
      // The comparison yields 1 or 0, so the unsigned depth drops only when a level is open and
      // can't wrap around.
      depths[0] -= depths[0] > 0;
      break;
    case SyntaxKind::RightBracket:
      depths[1] -= depths[1] > 0;
      break;
    case SyntaxKind::RightBrace:
      depths[2] -= depths[2] > 0;
      break;
    case SyntaxKind::Colon:
      // A colon counts only when all three depths are zero, so the one inside `(a:b)` is passed
      // over.
      if (depths == std::array<std::size_t, 3>{}) return at;
      break;
    default:
      break;
    }
  }
  // Here `end` means that no colon was found. It can't be confused with a hit, since the range
  // excludes it.
  return end;
}

std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

}  // namespace

RegisteredPropertySyntaxV0 parse_registered_property_syntax_v0(std::string_view syntax) {
  // Prepared up front because several exits return it. Its source keeps the text as the caller
  // passed it, with quotes and outer white space, while the other kinds leave source empty.
  const RegisteredPropertySyntaxV0 unsupported{.kind =
                                                   RegisteredPropertySyntaxV0::Kind::Unsupported,
                                               .alternatives = {},
                                               .source = std::string(syntax)};
  std::string_view text = trim_white_space(syntax);
  // The text is trimmed again inside the quotes, so `" <length> "` and `<length>` parse alike.
  if (is_quoted(text)) text = trim_white_space(text.substr(1, text.size() - 2));
  if (text.empty()) return unsupported;
  if (text == "*")
    return RegisteredPropertySyntaxV0{
        .kind = RegisteredPropertySyntaxV0::Kind::Universal, .alternatives = {}, .source = {}};
  // A star is meaningful only as the entire syntax. Combined with anything else, as in `* |
  // <length>`, it makes the whole string unsupported.
  if (text.find('*') != std::string_view::npos) return unsupported;
  RegisteredPropertySyntaxV0 parsed{
      .kind = RegisteredPropertySyntaxV0::Kind::Supported, .alternatives = {}, .source = {}};
  std::size_t start = 0;
  while (true) {
    // Clamping npos to the size makes the last piece run to the end of the text. In `<length> |
    // auto` the first bar is at 9 and the next search gives 15, the size, which ends the loop.
    const std::size_t bar = std::min(text.find('|', start), text.size());
    const std::string_view piece = trim_white_space(text.substr(start, bar - start));
    // Empty pieces come from a leading, doubled or trailing bar. After a trailing one `start`
    // equals the size, which substr accepts, and the piece is empty.
    if (piece.empty()) return unsupported;
    // An alternative that can't be modelled is still appended and the kind stays Supported, so
    // callers have to look at `unsupported` in each alternative as well.
    parsed.alternatives.push_back(parse_alternative(piece));
    if (bar == text.size()) return parsed;
    start = bar + 1;
  }
}

// Answers true for everything but a lone `*`, which includes empty and unsupported syntaxes.
bool registered_property_syntax_requires_initial_value_v0(std::string_view syntax) {
  return parse_registered_property_syntax_v0(syntax).kind !=
         RegisteredPropertySyntaxV0::Kind::Universal;
}

std::string_view declared_numeric_type_name(DeclaredNumericTypeV0 type) {
  return base::enum_text(type);
}

std::optional<DeclaredNumericTypeV0> declared_numeric_type_from_name(std::string_view name) {
  return base::enum_from_text<DeclaredNumericTypeV0>(name);
}

bool is_css_wide_keyword_value(std::string_view value) {
  return classifier_tables().css_wide_keywords.contains(trim_white_space(value));
}

std::optional<DeclaredValueKindV0>
classify_registered_property_declared_value_v0(std::string_view value) {
  const std::optional<DeclaredValueClassV0> found =
      classify_registered_property_declared_value_class_v0(value);
  if (!found) return std::nullopt;
  using Kind = DeclaredValueKindV0::Kind;
  // For these two kinds the kind alone doesn't say which word was written, so the trimmed text is
  // copied with its case kept. The others get an empty string.
  const bool keeps_text = found->kind == Kind::NamedColor || found->kind == Kind::Identifier;
  return DeclaredValueKindV0{.kind = found->kind,
                             .numeric_type = found->numeric_type,
                             .text =
                                 keeps_text ? std::string(trim_white_space(value)) : std::string()};
}

std::optional<DeclaredValueClassV0>
classify_registered_property_declared_value_class_v0(std::string_view value) {
  using Kind = DeclaredValueKindV0::Kind;
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed.empty()) return std::nullopt;
  // Tested before the search for calls, so that `"var(x)"` counts as a string rather than as a
  // substitution.
  if (is_quoted(trimmed)) return declared(Kind::QuotedString);
  // Validation classifies every component it tries: texts without a call skip
  // the search for one, texts longer than every keyword of a table its lookup,
  // and only what may be a dimension is lower-cased.
  const std::size_t open = trimmed.find('(');
  if (open != std::string_view::npos) {
    const CssKeywordText keyword(trimmed);
    // What these functions yield is known only after substitution, so no class can be given. The
    // search covers the whole text, which also catches a nested one as in `calc(var(--x) * 2)`.
    if (keyword.contains("var(") || keyword.contains("env(") || keyword.contains("attr(")) {
      return std::nullopt;
    }
  }
  const ClassifierTables& tables = classifier_tables();
  // Keywords and colour names also have the shape of identifiers, so both lookups must run before
  // the identifier test or `inherit` and `red` would come out as Identifier.
  if (tables.css_wide_keywords.contains(trimmed)) {
    return declared(Kind::CssWide);
  }
  // The sizes include the `#`, so they stand for 3, 4, 6 or 8 hex digits: `#fff` has size 4 and
  // `#ff000080` has size 9.
  if (trimmed.front() == '#' &&
      (trimmed.size() == 4 || trimmed.size() == 5 || trimmed.size() == 7 || trimmed.size() == 9) &&
      std::all_of(trimmed.begin() + 1, trimmed.end(), is_ascii_hex_digit)) {
    return declared(Kind::HexColor);
  }
  if (tables.named_colors.contains(trimmed)) {
    return declared(Kind::NamedColor);
  }
  // None of the remaining tests accepts a parenthesis, so the answer for a function is final, even
  // when it is empty.
  if (open != std::string_view::npos) return classify_function_value(trimmed, open);
  if (const auto type = dimension_type(LowerCased(trimmed).view())) {
    return declared(Kind::Dimension, *type);
  }
  // Every integer token is also a number token, so Integer has to be tried first or `5` would be
  // reported as Number.
  if (is_css_integer_token(trimmed)) return declared(Kind::Integer);
  if (is_css_number_token(trimmed)) return declared(Kind::Number);
  if (is_literal_css_ident(trimmed)) {
    return declared(Kind::Identifier);
  }
  // Lists of several words, such as `10px auto`, end up here without a class.
  return std::nullopt;
}

// Accepts an optional sign, digits with an optional fraction, and an optional exponent. In
// `-1.5e+3` the integer part ends at 2, the mantissa at 4 and the exponent at 7, which is the
// size.
bool is_css_number_token(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t integer_end = skip_digits(text, at);
  std::size_t mantissa_end = integer_end;
  if (integer_end < text.size() && text[integer_end] == '.') {
    mantissa_end = skip_digits(text, integer_end + 1);
    // A dot needs a digit after it but none before it, so `.5` passes and `1.` doesn't.
    if (mantissa_end == integer_end + 1) return false;
  } else if (integer_end == at) {
    return false;
  }
  at = mantissa_end;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent_end = skip_digits(text, at);
    // `1e` and `1em` fail here. dimension_type still reads `1em`, because it cuts the text after
    // the last digit and passes only `1`.
    if (exponent_end == at) return false;
    at = exponent_end;
  }
  return at == text.size();
}

bool is_css_integer_token(std::string_view text) {
  const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  // The first test refuses an empty text and a lone sign, for which skip_digits would otherwise
  // report success.
  return start < text.size() && skip_digits(text, start) == text.size();
}

// Takes ASCII letters, `_` and `-`, with digits after the first byte, so escapes and non-ASCII
// names are refused. The emptiness test must stay first, as it guards text[0] and `begin() + 1`.
bool is_literal_css_ident(std::string_view text) {
  const auto is_name_byte = [](char byte) {
    return zavel_syntax::keyword::is_ascii_letter(byte) || byte == '_' || byte == '-';
  };
  return !text.empty() && is_name_byte(text[0]) &&
         std::all_of(text.begin() + 1, text.end(),
                     [&](char byte) { return is_name_byte(byte) || is_ascii_digit(byte); });
}

bool is_color_function_head(std::string_view lower_name) {
  // The name must arrive in lower case and without its parenthesis, since the search compares
  // exact bytes: `RGB` is not found.
  static constexpr std::array<std::string_view, 10> HEADS = {
      "color", "hsl", "hsla", "hwb", "lab", "lch", "oklab", "oklch", "rgb", "rgba"};
  return contains_sorted(HEADS, lower_name);
}

bool is_image_function_head(std::string_view lower_name) {
  static constexpr std::array<std::string_view, 10> HEADS = {"conic-gradient",
                                                             "cross-fade",
                                                             "element",
                                                             "image",
                                                             "image-set",
                                                             "linear-gradient",
                                                             "radial-gradient",
                                                             "repeating-conic-gradient",
                                                             "repeating-linear-gradient",
                                                             "repeating-radial-gradient"};
  return contains_sorted(HEADS, lower_name);
}

bool is_transform_function_head(std::string_view lower_name) {
  // Byte order places digits before letters, so `rotate3d` stands ahead of `rotatex`. New heads
  // have to keep to it.
  static constexpr std::array<std::string_view, 21> HEADS = {
      "matrix",     "matrix3d",   "perspective", "rotate",  "rotate3d",  "rotatex",
      "rotatey",    "rotatez",    "scale",       "scale3d", "scalex",    "scaley",
      "scalez",     "skew",       "skewx",       "skewy",   "translate", "translate3d",
      "translatex", "translatey", "translatez"};
  return contains_sorted(HEADS, lower_name);
}

// The set folds case by itself, so `Red` is found too.
bool is_named_color(std::string_view lower_text) {
  return classifier_tables().named_colors.contains(trim_white_space(lower_text));
}

bool is_single_function_call(std::string_view text, std::size_t open) {
  // The bounds test comes first, which makes npos a valid argument and keeps back() from running
  // on an empty text.
  if (open >= text.size() || text[open] != '(' || text.back() != ')') return false;
  std::size_t depth = 0;
  for (std::size_t at = open; at < text.size(); ++at) {
    if (text[at] == '(') {
      ++depth;
    } else if (text[at] == ')') {
      if (depth == 0) return false;
      // The call ends where the depth first returns to zero, and that must be the last byte. In
      // `rgb(0 0 0) url(a)` it happens at the first `)`, so the answer is false even though the
      // text ends in one.
      if (--depth == 0) return at + 1 == text.size();
    }
  }
  // Reached when a bracket stays open: `f((x)` goes through depths 1, 2 and 1 and never returns to
  // zero.
  return false;
}

bool is_container_query_length_dimension(std::string_view text) {
  std::size_t letters = text.size();
  while (letters > 0 && zavel_syntax::keyword::is_ascii_letter(text[letters - 1])) --letters;
  // There must be text on both sides of the split, and the front has to be a full number: `10cqw`
  // divides at 2 into `10` and `cqw`.
  return letters > 0 && letters < text.size() && is_css_number_token(text.substr(0, letters)) &&
         zavel_value_lattice::is_container_query_length_unit(text.substr(letters));
}

std::optional<std::pair<std::string_view, std::string_view>>
parse_number_with_unit(std::string_view text, const std::vector<std::string_view>& units) {
  for (std::string_view unit : units) {
    // At least one byte has to remain for the number, so a bare unit never matches.
    if (text.size() <= unit.size() || !text.ends_with(unit)) continue;
    const std::string_view number = text.substr(0, text.size() - unit.size());
    // A unit that is the tail of another does no harm: for `1rem`, `em` leaves `1r`, which is no
    // number, and the loop moves on to `rem`. The returned views own nothing and depend on the
    // caller's text and units.
    if (is_css_number_token(number)) return std::pair{number, unit};
  }
  return std::nullopt;
}

std::optional<std::string_view>
trimmed_source_between_tokens(std::string_view source, const zavel_parser::lex::Token* tokens,
                              std::size_t token_count, std::size_t first, std::size_t end) {
  // Clamping `end` before `first` turns out-of-range indexes into an empty range instead of a read
  // past the tokens.
  end = std::min(end, token_count);
  first = std::min(first, end);
  while (first < end && is_parameter_trivia(tokens[first])) ++first;
  while (end > first && is_parameter_trivia(tokens[end - 1])) --end;
  if (first == end) return std::nullopt;
  // The range is not empty here, so `tokens[end - 1]` exists. Slicing the source, rather than
  // joining tokens, keeps inner comments and white space as written.
  const uint32_t start = tokens[first].range.start;
  const std::string_view text =
      trim_white_space(source.substr(start, tokens[end - 1].range.end - start));
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<NativeCssFunctionParameterV0>
split_native_css_function_parameter(std::string_view source, const zavel_parser::lex::Token* tokens,
                                    std::size_t token_count, std::size_t first, std::size_t end) {
  end = std::min(end, token_count);
  first = std::min(first, end);
  while (first < end && is_parameter_trivia(tokens[first])) ++first;
  if (first == end) return std::nullopt;
  const zavel_parser::lex::Token& name = tokens[first];
  // A parameter has to begin with a custom property name, so anything else in that position yields
  // no parameter at all.
  if (!name.text().starts_with("--")) return std::nullopt;
  // In `--size <length>: 10px` the text up to the colon becomes the syntax and the rest the
  // default. Without a colon the result is `end`, and everything after the name is taken as the
  // syntax.
  const std::size_t colon = find_top_level_colon(tokens, first + 1, end);
  std::optional<std::string_view> syntax_text =
      trimmed_source_between_tokens(source, tokens, token_count, first + 1, colon);
  std::optional<std::string_view> default_text;
  // The test keeps `colon + 1` within the range. A colon with nothing but trivia after it leaves
  // the default empty, just as a missing colon does.
  if (colon < end)
    default_text = trimmed_source_between_tokens(source, tokens, token_count, colon + 1, end);
  // Trailing trivia is cut off the span, but never the name itself: stopping at `first + 1` keeps
  // `tokens[last - 1]` valid for a parameter that is only a name.
  std::size_t last = end;
  while (last > first + 1 && is_parameter_trivia(tokens[last - 1])) --last;
  std::optional<RegisteredPropertySyntaxV0> syntax;
  // A type that can't be parsed still sets `syntax`, with the Unsupported kind. An empty `syntax`
  // means that no type was written.
  if (syntax_text) syntax = parse_registered_property_syntax_v0(*syntax_text);
  return NativeCssFunctionParameterV0{
      .syntax = std::move(syntax),
      .name = std::string(name.text()),
      .syntax_text = owned(syntax_text),
      .default_text = owned(default_text),
      .span = {.start = name.range.start, .end = tokens[last - 1].range.end},
      .name_span = {.start = name.range.start, .end = name.range.end},
  };
}

}  // namespace zavel_abstract_value::registered_property
