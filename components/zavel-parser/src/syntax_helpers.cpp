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

// The hash reads the length and three bytes rather than every byte: the
// names differ there, and a probe that meets a name of another length skips
// it without comparing.
constexpr std::size_t folded_name_slot(std::string_view name) {
  static_assert(NAME_INDEX_SLOTS == 256, "the slot is the top byte of a 32-bit hash");
  if (name.empty()) return 0;
  const auto folded = [name](std::size_t i) -> uint32_t {
    return static_cast<unsigned char>(zavel_syntax::keyword::fold_ascii(name[i]));
  };
  const uint32_t hash = static_cast<uint32_t>(name.size()) * 0x9E3779B1u ^ folded(0) << 16 ^
                        folded(name.size() / 2) << 8 ^ folded(name.size() - 1);
  return (hash * 0x85EBCA6Bu) >> 24;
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
    // Names are nearly always written as the table spells them: a plain
    // compare settles those without folding each byte.
    if (entry.name.size() == name.size() &&
        (name == entry.name || CssKeywordText(name).equals(entry.name))) {
      return &entry;
    }
  }
  return nullptr;
}

// The functions with a node kind of their own.
constexpr FunctionTraits specialized(SyntaxKind kind) { return {.specialized_kind = kind}; }

// The math and colour functions with a fixed arity. The same functions are
// the ones that reject an empty argument: each argument of theirs is a value
// of its own, so a missing one is an error rather than an omitted default.
constexpr FunctionTraits counted(SyntaxKind kind, std::size_t min_count, std::size_t max_count) {
  return {.specialized_kind = kind,
          .min_argument_count = min_count,
          .max_argument_count = max_count,
          .requires_filled_arguments = true};
}

// Functions besides `if` whose arguments are conditions, not values.
constexpr FunctionTraits conditions() {
  FunctionTraits traits;
  traits.takes_conditions = true;
  return traits;
}

constexpr std::size_t UNBOUNDED = SIZE_MAX;

struct KnownFunction {
  std::string_view name;
  FunctionTraits traits;
};

constexpr KnownFunction KNOWN_FUNCTIONS[] = {
    {"var", specialized(SyntaxKind::VarFunction)},
    {"calc", counted(SyntaxKind::CalcFunction, 1, 1)},
    {"env", specialized(SyntaxKind::EnvFunction)},
    {"attr", specialized(SyntaxKind::AttrFunction)},
    {"if", specialized(SyntaxKind::IfFunction)},
    {"min", counted(SyntaxKind::MathFunction, 1, UNBOUNDED)},
    {"max", counted(SyntaxKind::MathFunction, 1, UNBOUNDED)},
    {"clamp", counted(SyntaxKind::MathFunction, 3, 3)},
    {"round", counted(SyntaxKind::MathFunction, 2, 3)},
    {"mod", counted(SyntaxKind::MathFunction, 2, 2)},
    {"rem", counted(SyntaxKind::MathFunction, 2, 2)},
    {"sin", counted(SyntaxKind::MathFunction, 1, 1)},
    {"cos", counted(SyntaxKind::MathFunction, 1, 1)},
    {"tan", counted(SyntaxKind::MathFunction, 1, 1)},
    {"asin", counted(SyntaxKind::MathFunction, 1, 1)},
    {"acos", counted(SyntaxKind::MathFunction, 1, 1)},
    {"atan", counted(SyntaxKind::MathFunction, 1, 1)},
    {"atan2", counted(SyntaxKind::MathFunction, 2, 2)},
    {"pow", counted(SyntaxKind::MathFunction, 2, 2)},
    {"sqrt", counted(SyntaxKind::MathFunction, 1, 1)},
    {"hypot", counted(SyntaxKind::MathFunction, 1, UNBOUNDED)},
    {"log", counted(SyntaxKind::MathFunction, 1, 2)},
    {"exp", counted(SyntaxKind::MathFunction, 1, 1)},
    {"abs", counted(SyntaxKind::MathFunction, 1, 1)},
    {"sign", counted(SyntaxKind::MathFunction, 1, 1)},
    {"rgb", specialized(SyntaxKind::ColorValue)},
    {"rgba", specialized(SyntaxKind::ColorValue)},
    {"hsl", specialized(SyntaxKind::ColorValue)},
    {"hsla", specialized(SyntaxKind::ColorValue)},
    {"hwb", specialized(SyntaxKind::ColorValue)},
    {"lab", specialized(SyntaxKind::ColorValue)},
    {"lch", specialized(SyntaxKind::ColorValue)},
    {"oklab", specialized(SyntaxKind::ColorValue)},
    {"oklch", specialized(SyntaxKind::ColorValue)},
    {"color", specialized(SyntaxKind::ColorValue)},
    {"color-mix", counted(SyntaxKind::ColorValue, 3, 3)},
    {"device-cmyk", specialized(SyntaxKind::ColorValue)},
    {"light-dark", counted(SyntaxKind::ColorValue, 2, 2)},
    {"contrast-color", counted(SyntaxKind::ColorValue, 1, 1)},
    {"linear-gradient", specialized(SyntaxKind::GradientFunction)},
    {"radial-gradient", specialized(SyntaxKind::GradientFunction)},
    {"conic-gradient", specialized(SyntaxKind::GradientFunction)},
    {"repeating-linear-gradient", specialized(SyntaxKind::GradientFunction)},
    {"repeating-radial-gradient", specialized(SyntaxKind::GradientFunction)},
    {"repeating-conic-gradient", specialized(SyntaxKind::GradientFunction)},
    {"matrix", specialized(SyntaxKind::TransformFunction)},
    {"matrix3d", specialized(SyntaxKind::TransformFunction)},
    {"translate", specialized(SyntaxKind::TransformFunction)},
    {"translate3d", specialized(SyntaxKind::TransformFunction)},
    {"translateX", specialized(SyntaxKind::TransformFunction)},
    {"translateY", specialized(SyntaxKind::TransformFunction)},
    {"translateZ", specialized(SyntaxKind::TransformFunction)},
    {"scale", specialized(SyntaxKind::TransformFunction)},
    {"scale3d", specialized(SyntaxKind::TransformFunction)},
    {"scaleX", specialized(SyntaxKind::TransformFunction)},
    {"scaleY", specialized(SyntaxKind::TransformFunction)},
    {"scaleZ", specialized(SyntaxKind::TransformFunction)},
    {"rotate", specialized(SyntaxKind::TransformFunction)},
    {"rotate3d", specialized(SyntaxKind::TransformFunction)},
    {"rotateX", specialized(SyntaxKind::TransformFunction)},
    {"rotateY", specialized(SyntaxKind::TransformFunction)},
    {"rotateZ", specialized(SyntaxKind::TransformFunction)},
    {"skew", specialized(SyntaxKind::TransformFunction)},
    {"skewX", specialized(SyntaxKind::TransformFunction)},
    {"skewY", specialized(SyntaxKind::TransformFunction)},
    {"perspective", specialized(SyntaxKind::TransformFunction)},
    {"blur", specialized(SyntaxKind::FilterFunction)},
    {"brightness", specialized(SyntaxKind::FilterFunction)},
    {"contrast", specialized(SyntaxKind::FilterFunction)},
    {"drop-shadow", specialized(SyntaxKind::FilterFunction)},
    {"grayscale", specialized(SyntaxKind::FilterFunction)},
    {"hue-rotate", specialized(SyntaxKind::FilterFunction)},
    {"invert", specialized(SyntaxKind::FilterFunction)},
    {"opacity", specialized(SyntaxKind::FilterFunction)},
    {"saturate", specialized(SyntaxKind::FilterFunction)},
    {"sepia", specialized(SyntaxKind::FilterFunction)},
    {"image", specialized(SyntaxKind::ImageFunction)},
    {"image-set", specialized(SyntaxKind::ImageFunction)},
    {"cross-fade", specialized(SyntaxKind::ImageFunction)},
    {"element", specialized(SyntaxKind::ImageFunction)},
    {"paint", specialized(SyntaxKind::ImageFunction)},
    {"path", specialized(SyntaxKind::ShapeFunction)},
    {"shape", specialized(SyntaxKind::ShapeFunction)},
    {"ray", specialized(SyntaxKind::ShapeFunction)},
    {"inset", specialized(SyntaxKind::ShapeFunction)},
    {"circle", specialized(SyntaxKind::ShapeFunction)},
    {"ellipse", specialized(SyntaxKind::ShapeFunction)},
    {"polygon", specialized(SyntaxKind::ShapeFunction)},
    {"media", conditions()},
    {"style", conditions()},
    {"supports", conditions()},
};
static_assert(std::size(KNOWN_FUNCTIONS) == 91);
constexpr NameIndex KNOWN_FUNCTION_INDEX = build_name_index(KNOWN_FUNCTIONS);

constexpr FunctionTraits UNKNOWN_FUNCTION;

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

const FunctionTraits& function_traits(std::string_view name) {
  const KnownFunction* function = find_name(KNOWN_FUNCTION_INDEX, KNOWN_FUNCTIONS, name);
  return function != nullptr ? function->traits : UNKNOWN_FUNCTION;
}

std::optional<SyntaxKind> specialized_function_kind(std::string_view name) {
  return function_traits(name).specialized_kind;
}

bool function_argument_count_is_valid(std::string_view name, std::size_t count) {
  return function_traits(name).accepts_argument_count(count);
}

bool function_requires_filled_top_level_arguments(std::string_view name) {
  return function_traits(name).requires_filled_arguments;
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
