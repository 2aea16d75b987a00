#include "zavel-parser/src/syntax_helpers.hpp"

#include "zavel-syntax/src/keyword.hpp"

namespace zavel_parser::syntax_helpers {

using zavel_syntax::StyleDialect;
using zavel_syntax::keyword::CssKeywordText;

namespace {

// Every function call looks its name up in the tables below, so each table
// has a hash index built at compile time: a slot holds 1 + the index of an
// entry, or 0 when empty, and the hash folds ASCII case like the comparison.
constexpr std::size_t NAME_INDEX_SLOTS = 256;
using NameIndex = std::array<uint8_t, NAME_INDEX_SLOTS>;

constexpr std::size_t folded_name_slot(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char byte : name) {
    hash ^= static_cast<unsigned char>(zavel_syntax::keyword::fold_ascii(byte));
    hash *= 16777619u;
  }
  return hash % NAME_INDEX_SLOTS;
}

template <class Entry, std::size_t N>
constexpr NameIndex build_name_index(const Entry (&table)[N]) {
  static_assert(N < NAME_INDEX_SLOTS / 2, "the index needs empty slots to end its probes");
  NameIndex index{};
  for (std::size_t i = 0; i < N; ++i) {
    std::size_t slot = folded_name_slot(table[i].name);
    while (index[slot] != 0) slot = (slot + 1) % NAME_INDEX_SLOTS;
    index[slot] = static_cast<uint8_t>(i + 1);
  }
  return index;
}

template <class Entry, std::size_t N>
const Entry* find_name(const NameIndex& index, const Entry (&table)[N], std::string_view name) {
  for (std::size_t slot = folded_name_slot(name); index[slot] != 0;
       slot = (slot + 1) % NAME_INDEX_SLOTS) {
    const Entry& entry = table[index[slot] - 1];
    if (entry.name.size() == name.size() && CssKeywordText(name).equals(entry.name)) {
      return &entry;
    }
  }
  return nullptr;
}

struct SpecializedFunction {
  std::string_view name;
  SyntaxKind kind;
};

constexpr SpecializedFunction SPECIALIZED_FUNCTIONS[] = {
    {"var", SyntaxKind::VarFunction},
    {"calc", SyntaxKind::CalcFunction},
    {"env", SyntaxKind::EnvFunction},
    {"attr", SyntaxKind::AttrFunction},
    {"if", SyntaxKind::IfFunction},
    {"min", SyntaxKind::MathFunction},
    {"max", SyntaxKind::MathFunction},
    {"clamp", SyntaxKind::MathFunction},
    {"round", SyntaxKind::MathFunction},
    {"mod", SyntaxKind::MathFunction},
    {"rem", SyntaxKind::MathFunction},
    {"sin", SyntaxKind::MathFunction},
    {"cos", SyntaxKind::MathFunction},
    {"tan", SyntaxKind::MathFunction},
    {"asin", SyntaxKind::MathFunction},
    {"acos", SyntaxKind::MathFunction},
    {"atan", SyntaxKind::MathFunction},
    {"atan2", SyntaxKind::MathFunction},
    {"pow", SyntaxKind::MathFunction},
    {"sqrt", SyntaxKind::MathFunction},
    {"hypot", SyntaxKind::MathFunction},
    {"log", SyntaxKind::MathFunction},
    {"exp", SyntaxKind::MathFunction},
    {"abs", SyntaxKind::MathFunction},
    {"sign", SyntaxKind::MathFunction},
    {"rgb", SyntaxKind::ColorValue},
    {"rgba", SyntaxKind::ColorValue},
    {"hsl", SyntaxKind::ColorValue},
    {"hsla", SyntaxKind::ColorValue},
    {"hwb", SyntaxKind::ColorValue},
    {"lab", SyntaxKind::ColorValue},
    {"lch", SyntaxKind::ColorValue},
    {"oklab", SyntaxKind::ColorValue},
    {"oklch", SyntaxKind::ColorValue},
    {"color", SyntaxKind::ColorValue},
    {"color-mix", SyntaxKind::ColorValue},
    {"device-cmyk", SyntaxKind::ColorValue},
    {"light-dark", SyntaxKind::ColorValue},
    {"contrast-color", SyntaxKind::ColorValue},
    {"linear-gradient", SyntaxKind::GradientFunction},
    {"radial-gradient", SyntaxKind::GradientFunction},
    {"conic-gradient", SyntaxKind::GradientFunction},
    {"repeating-linear-gradient", SyntaxKind::GradientFunction},
    {"repeating-radial-gradient", SyntaxKind::GradientFunction},
    {"repeating-conic-gradient", SyntaxKind::GradientFunction},
    {"matrix", SyntaxKind::TransformFunction},
    {"matrix3d", SyntaxKind::TransformFunction},
    {"translate", SyntaxKind::TransformFunction},
    {"translate3d", SyntaxKind::TransformFunction},
    {"translateX", SyntaxKind::TransformFunction},
    {"translateY", SyntaxKind::TransformFunction},
    {"translateZ", SyntaxKind::TransformFunction},
    {"scale", SyntaxKind::TransformFunction},
    {"scale3d", SyntaxKind::TransformFunction},
    {"scaleX", SyntaxKind::TransformFunction},
    {"scaleY", SyntaxKind::TransformFunction},
    {"scaleZ", SyntaxKind::TransformFunction},
    {"rotate", SyntaxKind::TransformFunction},
    {"rotate3d", SyntaxKind::TransformFunction},
    {"rotateX", SyntaxKind::TransformFunction},
    {"rotateY", SyntaxKind::TransformFunction},
    {"rotateZ", SyntaxKind::TransformFunction},
    {"skew", SyntaxKind::TransformFunction},
    {"skewX", SyntaxKind::TransformFunction},
    {"skewY", SyntaxKind::TransformFunction},
    {"perspective", SyntaxKind::TransformFunction},
    {"blur", SyntaxKind::FilterFunction},
    {"brightness", SyntaxKind::FilterFunction},
    {"contrast", SyntaxKind::FilterFunction},
    {"drop-shadow", SyntaxKind::FilterFunction},
    {"grayscale", SyntaxKind::FilterFunction},
    {"hue-rotate", SyntaxKind::FilterFunction},
    {"invert", SyntaxKind::FilterFunction},
    {"opacity", SyntaxKind::FilterFunction},
    {"saturate", SyntaxKind::FilterFunction},
    {"sepia", SyntaxKind::FilterFunction},
    {"image", SyntaxKind::ImageFunction},
    {"image-set", SyntaxKind::ImageFunction},
    {"cross-fade", SyntaxKind::ImageFunction},
    {"element", SyntaxKind::ImageFunction},
    {"paint", SyntaxKind::ImageFunction},
    {"path", SyntaxKind::ShapeFunction},
    {"shape", SyntaxKind::ShapeFunction},
    {"ray", SyntaxKind::ShapeFunction},
    {"inset", SyntaxKind::ShapeFunction},
    {"circle", SyntaxKind::ShapeFunction},
    {"ellipse", SyntaxKind::ShapeFunction},
    {"polygon", SyntaxKind::ShapeFunction},
};
static_assert(std::size(SPECIALIZED_FUNCTIONS) == 88);
constexpr NameIndex SPECIALIZED_FUNCTION_INDEX = build_name_index(SPECIALIZED_FUNCTIONS);

constexpr std::size_t UNBOUNDED = SIZE_MAX;

// The math and colour functions with a fixed arity. The same functions are
// the ones that reject an empty argument: each argument of theirs is a value
// of its own, so a missing one is an error rather than an omitted default.
struct CountedFunction {
  std::string_view name;
  std::size_t min_count;
  std::size_t max_count;
};

constexpr CountedFunction COUNTED_FUNCTIONS[] = {
    {"calc", 1, 1},  {"min", 1, UNBOUNDED}, {"max", 1, UNBOUNDED}, {"hypot", 1, UNBOUNDED},
    {"clamp", 3, 3}, {"round", 2, 3},       {"log", 1, 2},         {"mod", 2, 2},
    {"rem", 2, 2},   {"pow", 2, 2},         {"atan2", 2, 2},       {"sin", 1, 1},
    {"cos", 1, 1},   {"tan", 1, 1},         {"asin", 1, 1},        {"acos", 1, 1},
    {"atan", 1, 1},  {"sqrt", 1, 1},        {"exp", 1, 1},         {"abs", 1, 1},
    {"sign", 1, 1},  {"color-mix", 3, 3},   {"light-dark", 2, 2},  {"contrast-color", 1, 1},
};
static_assert(std::size(COUNTED_FUNCTIONS) == 24);
constexpr NameIndex COUNTED_FUNCTION_INDEX = build_name_index(COUNTED_FUNCTIONS);

const CountedFunction* find_counted_function(std::string_view name) {
  return find_name(COUNTED_FUNCTION_INDEX, COUNTED_FUNCTIONS, name);
}

constexpr ValueInfixOperatorBinding ADDITIVE{1, 7, 8};
constexpr ValueInfixOperatorBinding MULTIPLICATIVE{1, 9, 10};
constexpr ValueInfixOperatorBinding COMPARISON{1, 5, 6};
constexpr ValueInfixOperatorBinding COMPARISON_TWO_TOKENS{2, 5, 6};
constexpr ValueInfixOperatorBinding AND{1, 3, 4};
constexpr ValueInfixOperatorBinding OR{1, 1, 2};

}  // namespace

std::optional<ValueInfixOperatorBinding>
value_infix_operator_binding(StyleDialect dialect, SyntaxKind kind, std::string_view text,
                             std::optional<SyntaxKind> next_kind, bool next_is_adjacent) {
  switch (kind) {
  case SyntaxKind::Plus:
  case SyntaxKind::Minus:
    return ADDITIVE;
  case SyntaxKind::Star:
  case SyntaxKind::Slash:
  case SyntaxKind::Percent:
    return MULTIPLICATIVE;
  default:
    break;
  }
  if (dialect == StyleDialect::Css) return std::nullopt;
  const bool equals_follows = next_kind == SyntaxKind::Equals && next_is_adjacent;
  switch (kind) {
  case SyntaxKind::Equals:
    if (equals_follows) return COMPARISON_TWO_TOKENS;
    return std::nullopt;
  case SyntaxKind::Delim:
    if (text == "!" && equals_follows) return COMPARISON_TWO_TOKENS;
    return std::nullopt;
  case SyntaxKind::LessThan:
  case SyntaxKind::GreaterThan:
    return equals_follows ? COMPARISON_TWO_TOKENS : COMPARISON;
  case SyntaxKind::KeywordAnd:
  case SyntaxKind::DoubleAmpersand:
    return AND;
  case SyntaxKind::KeywordOr:
  case SyntaxKind::ColumnCombinator:
    return OR;
  case SyntaxKind::Ident:
    if (CssKeywordText(text).equals("and")) return AND;
    if (CssKeywordText(text).equals("or")) return OR;
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

std::optional<SyntaxKind> specialized_function_kind(std::string_view name) {
  if (const SpecializedFunction* function =
          find_name(SPECIALIZED_FUNCTION_INDEX, SPECIALIZED_FUNCTIONS, name)) {
    return function->kind;
  }
  return std::nullopt;
}

bool function_argument_count_is_valid(std::string_view name, std::size_t count) {
  const CountedFunction* function = find_counted_function(name);
  return function == nullptr || (count >= function->min_count && count <= function->max_count);
}

bool function_requires_filled_top_level_arguments(std::string_view name) {
  return find_counted_function(name) != nullptr;
}

std::optional<std::pair<std::size_t, std::size_t>>
find_block_after_header(std::span<const lex::Token> tokens, std::size_t first, std::size_t end) {
  assert(end <= tokens.size() && "range beyond the token list");
  for (std::size_t i = first; i < end; ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == SyntaxKind::Semicolon || kind == SyntaxKind::RightBrace ||
        kind == SyntaxKind::SassDedent || kind == SyntaxKind::SassOptionalSemicolon) {
      return std::nullopt;
    }
    if (kind != SyntaxKind::LeftBrace && kind != SyntaxKind::SassIndent) continue;
    // Braces and indents nest separately: each opener is matched by counting
    // its own kind only.
    const SyntaxKind close =
        kind == SyntaxKind::LeftBrace ? SyntaxKind::RightBrace : SyntaxKind::SassDedent;
    std::size_t depth = 0;
    for (std::size_t j = i; j < end; ++j) {
      if (tokens[j].kind == kind) {
        ++depth;
      } else if (tokens[j].kind == close && --depth == 0) {
        return std::pair{i, j};
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::size_t> top_level_token_text_index(std::span<const lex::Token> tokens,
                                                      std::size_t first, std::size_t end,
                                                      std::string_view keyword) {
  assert(end <= tokens.size() && "range beyond the token list");
  BracketDepth depth;
  for (std::size_t i = first; i < end; ++i) {
    if (tokens[i].kind == SyntaxKind::Ident && depth.is_top_level() &&
        zavel_syntax::keyword::CssKeywordText(tokens[i].text).equals(keyword)) {
      return i;
    }
    depth.step(tokens[i].kind);
  }
  return std::nullopt;
}

bool keyframe_selector_token_is_valid(const lex::Token& token) {
  if (token.kind == SyntaxKind::Percentage) return true;
  if (token.kind != SyntaxKind::Ident) return false;
  const zavel_syntax::keyword::CssKeywordText text(token.text);
  return text.equals("from") || text.equals("to");
}

bool style_wrapper_at_rule(std::string_view at_keyword) {
  static constexpr std::string_view WRAPPERS[] = {
      "@media",          "@supports", "@when", "@else", "@layer", "@scope",   "@container",
      "@starting-style", "@if",       "@for",  "@each", "@while", "@at-root", "@include",
  };
  const zavel_syntax::keyword::CssKeywordText name(at_keyword);
  for (std::string_view wrapper : WRAPPERS) {
    if (name.equals(wrapper)) return true;
  }
  return false;
}

}  // namespace zavel_parser::syntax_helpers
