/*
 * Answers small questions about tokens and names: what a function name implies for its arguments,
 * how tightly a value operator binds, and where a block, interpolation or word lies in a token
 * range. Function questions go through one table and a hash index built from it at compile time,
 * so they share a single lookup path. The token scans return indexes into the caller's list and
 * use an empty optional for "not found". Nothing here keeps mutable state, so calls need no order
 * among themselves.
 */
#include "zavel-parser/src/syntax_helpers.hpp"

#include "zavel-syntax/src/keyword.hpp"

namespace zavel_parser::syntax_helpers {

using zavel_syntax::StyleDialect;
using zavel_syntax::keyword::CssKeywordText;

namespace {

// Every function call looks its name up, so the known names have a perfect
// hash, found at compile time: each name has a slot of its own, and a lookup
// reads one slot and compares one name. The hash reads the length and four
// bytes rather than every byte (the names differ there) and sets the case
// bit of each, so that it folds ASCII case as the comparison does.
constexpr std::size_t NAME_INDEX_BITS = 10;
constexpr std::size_t NAME_INDEX_SLOTS = std::size_t{1} << NAME_INDEX_BITS;
struct NameIndex {
  uint32_t multiplier = 0;
  // 1 + the index of the entry that hashes to the slot, or 0 for none.
  std::array<uint8_t, NAME_INDEX_SLOTS> slots{};
};

// The hash needs two bytes; every known name has them.
constexpr std::size_t MIN_NAME_LENGTH = 2;

// Takes the first, second, middle and last byte, which may overlap in short names: `if` reads i,
// f, f, f. Setting 0x20 also merges some characters that are not letters, such as `@` and a
// backtick, which only costs a failed compare later.
constexpr std::size_t name_slot(std::string_view name, uint32_t multiplier) {
  assert(name.size() >= MIN_NAME_LENGTH && "shorter names are unknown without a hash");
  const auto byte = [name](std::size_t i) -> uint32_t {
    return static_cast<unsigned char>(name[i]) | 0x20u;
  };
  const uint32_t bytes =
      byte(0) | byte(1) << 8 | byte(name.size() / 2) << 16 | byte(name.size() - 1) << 24;
  // The length goes in before the multiplication, so names that agree in the four bytes but not in
  // length still get different products.
  const uint32_t hash = (bytes ^ static_cast<uint32_t>(name.size()) * 0x9E3779B1u) * multiplier;
  // Keeps the top 10 of 32 bits, so the slot lies in 0 to 1023 and always fits the array. Carries
  // in a multiplication move upwards, which makes the top bits the best mixed ones.
  return hash >> (32 - NAME_INDEX_BITS);
}

// The index of `table` with `multiplier`, or none when two names share a slot.
template <class Entry, std::size_t N>
constexpr std::optional<NameIndex> try_name_index(const Entry (&table)[N], uint32_t multiplier) {
  static_assert(N < 256, "a slot holds an entry index in a byte");
  NameIndex index{.multiplier = multiplier};
  for (std::size_t i = 0; i < N; ++i) {
    uint8_t& slot = index.slots[name_slot(table[i].name, multiplier)];
    if (slot != 0) return std::nullopt;
    // Stored one higher than the index, so entry 0 becomes 1 and 0 keeps meaning an empty slot.
    // With fewer than 256 entries the largest stored value is 255, which still fits the byte.
    slot = static_cast<uint8_t>(i + 1);
  }
  return index;
}

// The index with the first multiplier of a fixed odd sequence that gives
// every name a slot of its own.
template <class Entry, std::size_t N>
constexpr NameIndex build_name_index(const Entry (&table)[N]) {
  // Two names equal in length and in all four sampled bytes collide under every multiplier, so
  // adding such a name, or the same name twice, stops the build. `translateX` and `translateY`
  // work because their last bytes differ.
  uint32_t multiplier = 0x85EBCA6Bu;
  for (int attempt = 0; attempt < 10000; ++attempt) {
    if (const std::optional<NameIndex> index = try_name_index(table, multiplier)) return *index;
    // Setting the low bit keeps the multiplier odd. Multiplying by an odd number modulo 2^32 is
    // reversible, so different inputs stay different until the shift drops bits.
    multiplier = (multiplier * 0x2C1B3C6Du + 0x297A2D39u) | 1u;
  }
  throw "no multiplier gives every name a slot of its own";  // fails the constant evaluation
}

// Finds the entry for `name`, ignoring ASCII case, or null. The pointer goes into `table` itself,
// so it lives as long as the table does.
template <class Entry, std::size_t N>
const Entry* find_name(const NameIndex& index, const Entry (&table)[N], std::string_view name) {
  // Must come before the hash, which reads the second byte; an empty or one-byte name would be
  // read past its end.
  if (name.size() < MIN_NAME_LENGTH) return nullptr;
  const uint8_t slot = index.slots[name_slot(name, index.multiplier)];
  if (slot == 0) return nullptr;
  // The slot only names a candidate. An unknown name can land on an occupied slot, so the text
  // compare below decides.
  const Entry& entry = table[slot - 1];
  // Names are nearly always written as the table spells them: a plain
  // compare settles those without folding each byte.
  const bool is_match = name == entry.name || CssKeywordText(name).equals(entry.name);
  return is_match ? &entry : nullptr;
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
          .requires_filled_arguments = true,
          .has_argument_checks = true};
}

// The functions whose arguments must start with `head`.
constexpr FunctionTraits headed(FunctionTraits traits, ArgumentHead head) {
  // `traits` is a copy, so what an inner helper set is kept: `color-mix` is first counted as
  // exactly 3 arguments and then gains its head rule on top.
  traits.argument_head = head;
  traits.has_argument_checks = true;
  return traits;
}

// Functions besides `if` whose arguments are conditions, not values.
constexpr FunctionTraits conditions() {
  FunctionTraits traits;
  traits.takes_conditions = true;
  return traits;
}

// As a maximum, the largest `std::size_t` lets `min`, `max` and `hypot` use the same range form as
// functions with a real upper bound.
constexpr std::size_t UNBOUNDED = SIZE_MAX;

struct KnownFunction {
  std::string_view name;
  FunctionTraits traits;
};

// Row order has no effect on lookups, since the index is computed from the positions. Names need
// at least two bytes and must be unique without regard to case. Spellings such as `translateX` are
// the usual ones, which lets the plain compare succeed first.
constexpr KnownFunction KNOWN_FUNCTIONS[] = {
    {"var", headed(specialized(SyntaxKind::VarFunction), ArgumentHead::CustomProperty)},
    {"calc", counted(SyntaxKind::CalcFunction, 1, 1)},
    {"env", headed(specialized(SyntaxKind::EnvFunction), ArgumentHead::CustomPropertyOrName)},
    {"attr", headed(specialized(SyntaxKind::AttrFunction), ArgumentHead::Name)},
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
    {"color-mix", headed(counted(SyntaxKind::ColorValue, 3, 3), ArgumentHead::InKeyword)},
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
// Adding or removing a row means changing this number too, which guards against a row lost by
// accident.
static_assert(std::size(KNOWN_FUNCTIONS) == 91);
// Being `constexpr` is what turns a failed search into a compile error rather than a throw at
// startup.
constexpr NameIndex KNOWN_FUNCTION_INDEX = build_name_index(KNOWN_FUNCTIONS);

// One shared object for all names outside the table, so that `function_traits` can return a
// reference in that case as well.
constexpr FunctionTraits UNKNOWN_FUNCTION;

// The first number is how many tokens the operator spans, the other two its left and right binding
// powers. Levels rise from `or` (1) through `and` (3), comparison (5) and additive (7) to
// multiplicative (9). The right power is one above the left, which in a precedence-climbing parser
// groups `a - b - c` as `(a - b) - c`.
constexpr ValueInfixOperatorBinding ADDITIVE{1, 7, 8};
constexpr ValueInfixOperatorBinding MULTIPLICATIVE{1, 9, 10};
constexpr ValueInfixOperatorBinding MULTIPLICATIVE_TWO_TOKENS{2, 9, 10};
constexpr ValueInfixOperatorBinding COMPARISON{1, 5, 6};
constexpr ValueInfixOperatorBinding COMPARISON_TWO_TOKENS{2, 5, 6};
constexpr ValueInfixOperatorBinding AND{1, 3, 4};
constexpr ValueInfixOperatorBinding OR{1, 1, 2};

}  // namespace

// Gives the binding of the operator that starts at a token, or none if the token is no infix
// operator in `dialect`. The next token matters only for operators written as two tokens, and an
// absent `next_kind` simply matches none of them.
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
  // Plain CSS has only the arithmetic operators handled above; comparisons and logical words exist
  // from here on for the other dialects.
  if (dialect == StyleDialect::Css) return std::nullopt;
  // Adjacency keeps `= =` from being read as `==`. With a space in `< =`, the `<` is a comparison
  // of one token.
  const bool equals_follows = next_kind == SyntaxKind::Equals && next_is_adjacent;
  switch (kind) {
  case SyntaxKind::Equals:
    if (equals_follows) return COMPARISON_TWO_TOKENS;
    return std::nullopt;
  case SyntaxKind::Delim:
    if (text == "!" && equals_follows) return COMPARISON_TWO_TOKENS;
    return std::nullopt;
  case SyntaxKind::Dot:
    // Less's division that divides whatever its math setting: `16px ./ 2`.
    if (dialect == StyleDialect::Less && next_kind == SyntaxKind::Slash && next_is_adjacent) {
      return MULTIPLICATIVE_TWO_TOKENS;
    }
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
    // The words can also arrive as ordinary identifiers rather than keyword tokens, and they match
    // in any case, so `AND` binds like `and`.
    if (CssKeywordText(text).equals("and")) return AND;
    if (CssKeywordText(text).equals("or")) return OR;
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

// Never fails: an unknown name yields the default traits. The reference is to static data and may
// be kept. The helpers below each repeat this lookup, so code with several questions about one
// name can ask here once.
const FunctionTraits& function_traits(std::string_view name) {
  const KnownFunction* function = find_name(KNOWN_FUNCTION_INDEX, KNOWN_FUNCTIONS, name);
  return function != nullptr ? function->traits : UNKNOWN_FUNCTION;
}

std::optional<SyntaxKind> specialized_function_kind(std::string_view name) {
  return function_traits(name).specialized_kind;
}

// `clamp` has 3 as both bounds, while `round` has 2 and 3. For a name outside the table the
// default traits decide.
bool function_argument_count_is_valid(std::string_view name, std::size_t count) {
  return function_traits(name).accepts_argument_count(count);
}

bool function_requires_filled_top_level_arguments(std::string_view name) {
  return function_traits(name).requires_filled_arguments;
}

// Returns the indexes of the opening and closing tokens, both inside the range. A statement end or
// a closer met before any opener means the header has no block. For `a { b { } }`, numbered 0 to 5
// without spaces, the result is 1 and 5.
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
    // Starts on the opener itself, so the depth is 1 before any closer is seen and the unsigned
    // counter cannot wrap.
    for (std::size_t j = i; j < end; ++j) {
      if (tokens[j].kind == kind) {
        ++depth;
      } else if (tokens[j].kind == close && --depth == 0) {
        return std::pair{i, j};
      }
    }
    // The first opener settles the answer: if it is not closed before `end`, later openers are not
    // tried.
    return std::nullopt;
  }
  return std::nullopt;
}

// Returns the index of the token that closes the interpolation opened at `index`, or none if it is
// unclosed. Nested openers of the same kind are counted: for start, name, start, name, end, end at
// 0 to 5 the result is 5, not 4.
std::optional<std::size_t> interpolation_end_index(std::span<const lex::Token> tokens,
                                                   std::size_t index) {
  const SyntaxKind start = tokens[index].kind;
  const std::optional<SyntaxKind> end = interpolation_end_of(start);
  // The caller must have checked that `index` is in range and holds an interpolation start; the
  // end kind is dereferenced below without another test.
  assert(end && "an interpolation starts at the index");
  std::size_t depth = 0;
  for (std::size_t i = index + 1; i < tokens.size(); ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == *end) {
      if (depth == 0) return i;
      --depth;
    } else if (kind == start) {
      ++depth;
    } else if (is_prelude_terminator(kind)) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Measures a run of touching tokens that contains at least one interpolation and returns the index
// just past it. For name, start, variable, end, name, space at 0 to 5 the result is 5. A run
// without interpolation, or with an unclosed one, gives none.
std::optional<std::size_t> interpolated_run_end(std::span<const lex::Token> tokens,
                                                std::size_t first, std::size_t end) {
  assert(end <= tokens.size() && "range beyond the token list");
  bool has_interpolation = false;
  std::size_t i = first;
  while (i < end) {
    const SyntaxKind kind = tokens[i].kind;
    if (syntax_helpers::is_trivia(kind) || kind == SyntaxKind::Comma ||
        is_prelude_terminator(kind) || closes_enclosing_block(kind)) {
      break;
    }
    if (is_interpolation_start(kind)) {
      const std::optional<std::size_t> close = interpolation_end_index(tokens, i);
      if (!close) return std::nullopt;
      has_interpolation = true;
      // Jumps to the closing token, and the increment below steps past it. Spaces and commas
      // inside the interpolation therefore do not end the run.
      i = *close;
    }
    ++i;
  }
  if (!has_interpolation) return std::nullopt;
  return i;
}

// Finds the first identifier equal to `keyword`, ignoring case, outside all brackets opened since
// `first`. In `(a in b) in c`, numbered without spaces, a search for `in` skips index 2 and
// returns 5. A word lexed as a kind other than `Ident` is not found.
std::optional<std::size_t> top_level_token_text_index(std::span<const lex::Token> tokens,
                                                      std::size_t first, std::size_t end,
                                                      std::string_view keyword) {
  assert(end <= tokens.size() && "range beyond the token list");
  BracketDepth depth;
  for (std::size_t i = first; i < end; ++i) {
    if (tokens[i].kind == SyntaxKind::Ident && depth.is_top_level() &&
        zavel_syntax::keyword::CssKeywordText(tokens[i].text()).equals(keyword)) {
      return i;
    }
    depth.step(tokens[i].kind);
  }
  return std::nullopt;
}

// Accepts a percentage token without looking at its number, or the words `from` and `to` in any
// case.
bool keyframe_selector_token_is_valid(const lex::Token& token) {
  if (token.kind == SyntaxKind::Percentage) return true;
  if (token.kind != SyntaxKind::Ident) return false;
  const zavel_syntax::keyword::CssKeywordText text(token.text());
  return text.equals("from") || text.equals("to");
}

// The name must include its `@`, and the whole of it is compared without regard to case: `@MEDIA`
// matches, `media` does not.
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
