// Small pure helpers of the style parser: stop sets and the recovery sets
// built from them, and scans over token ranges that the fact collectors share.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace zavel_parser::syntax_helpers {

using zavel_syntax::SyntaxKind;

/// An ordered list of token kinds at which a grammar operation stops without
/// consuming. The order matters: some operations look only at the first kind.
/// A small value type: sets are built per call, so they never allocate.
/// Membership is asked once per token of every scan, so most kinds answer
/// from a bit mask; only rare kinds search the list.
class StopSet {
public:
  constexpr StopSet() = default;
  constexpr StopSet(std::initializer_list<SyntaxKind> kinds) {
    for (SyntaxKind kind : kinds) push_unique(kind);
  }

  constexpr bool contains(SyntaxKind kind) const {
    const uint64_t bit = kind_bit(kind);
    if (bit != OTHER_KIND_BIT) return (mask_ & bit) != 0;
    for (std::size_t i = 0; i < size_; ++i) {
      if (kinds_[i] == kind) return true;
    }
    return false;
  }
  constexpr std::optional<SyntaxKind> first() const {
    if (size_ == 0) return std::nullopt;
    return kinds_[0];
  }
  constexpr std::span<const SyntaxKind> kinds() const { return {kinds_.data(), size_}; }

  // The kinds of a set are distinct, so a derived set copies them without a
  // membership test each: the value grammar derives a set or two per group.

  /// A new set: `seed` first, then this set's kinds except `seed`, in order.
  constexpr StopSet with_seed(SyntaxKind seed) const {
    if (size_ > 0 && kinds_[0] == seed) return *this;
    if (!contains(seed)) {
      // The common case: the kinds move up by one, all slots at once.
      assert(size_ < kinds_.size() && "stop sets hold few distinct kinds");
      StopSet widened;
      widened.kinds_[0] = seed;
      for (std::size_t i = 0; i + 1 < kinds_.size(); ++i) widened.kinds_[i + 1] = kinds_[i];
      widened.size_ = static_cast<uint8_t>(size_ + 1);
      widened.mask_ = mask_ | kind_bit(seed);
      return widened;
    }
    StopSet widened;
    widened.kinds_[widened.size_++] = seed;
    for (SyntaxKind kind : kinds()) {
      if (kind == seed) continue;
      assert(widened.size_ < kinds_.size() && "stop sets hold few distinct kinds");
      widened.kinds_[widened.size_++] = kind;
    }
    widened.mask_ = mask_ | kind_bit(seed);
    return widened;
  }

  /// A new set: this set's kinds except `removed`, in order.
  constexpr StopSet without(SyntaxKind removed) const {
    if (!contains(removed)) return *this;
    StopSet narrowed;
    for (SyntaxKind kind : kinds()) {
      if (kind == removed) continue;
      narrowed.kinds_[narrowed.size_++] = kind;
      narrowed.mask_ |= kind_bit(kind);
    }
    return narrowed;
  }

  constexpr bool operator==(const StopSet& other) const {
    return std::ranges::equal(kinds(), other.kinds());
  }

  /// One bit per kind: the CSS token kinds below 60 and the indented-Sass
  /// kinds each have their own, every other kind shares `OTHER_KIND_BIT`.
  static constexpr uint64_t OTHER_KIND_BIT = uint64_t{1} << 63;
  static constexpr uint64_t kind_bit(SyntaxKind kind) {
    const auto raw = static_cast<uint32_t>(kind);
    if (raw < 60) return uint64_t{1} << raw;
    switch (kind) {
    case SyntaxKind::SassIndent:
      return uint64_t{1} << 60;
    case SyntaxKind::SassDedent:
      return uint64_t{1} << 61;
    case SyntaxKind::SassOptionalSemicolon:
      return uint64_t{1} << 62;
    default:
      return OTHER_KIND_BIT;
    }
  }
  /// The union of `kind_bit` over the set's kinds.
  constexpr uint64_t bits() const { return mask_; }

private:
  constexpr void push_unique(SyntaxKind kind) {
    if (contains(kind)) return;
    assert(size_ < kinds_.size() && "stop sets hold few distinct kinds");
    kinds_[size_++] = kind;
    mask_ |= kind_bit(kind);
  }

  std::array<SyntaxKind, 15> kinds_{};
  uint8_t size_ = 0;
  uint64_t mask_ = 0;
};

/// `close` (the block's closing kind) followed by `stops`.
constexpr StopSet simple_block_recovery(SyntaxKind close, const StopSet& stops) {
  return stops.with_seed(close);
}
/// `RightBracket` followed by `stops`.
constexpr StopSet bracketed_value_recovery(const StopSet& stops) {
  return stops.with_seed(SyntaxKind::RightBracket);
}
/// `Comma` followed by `stops`.
constexpr StopSet value_list_item_recovery(const StopSet& stops) {
  return stops.with_seed(SyntaxKind::Comma);
}
/// `RightParen` followed by `stops`.
constexpr StopSet function_argument_recovery(const StopSet& stops) {
  return stops.with_seed(SyntaxKind::RightParen);
}

// -- Token kind classes -------------------------------------------------------

/// The starts of the three interpolation forms: "#{", "@{" and "${".
constexpr bool is_interpolation_start(SyntaxKind kind) {
  return kind == SyntaxKind::ScssInterpolationStart || kind == SyntaxKind::LessInterpolationStart ||
         kind == SyntaxKind::TemplateInterpolationStart;
}

/// The end kind of the interpolation that `start` opens; none for any other kind.
constexpr std::optional<SyntaxKind> interpolation_end_of(SyntaxKind start) {
  switch (start) {
  case SyntaxKind::ScssInterpolationStart:
    return SyntaxKind::ScssInterpolationEnd;
  case SyntaxKind::LessInterpolationStart:
    return SyntaxKind::LessInterpolationEnd;
  case SyntaxKind::TemplateInterpolationStart:
    return SyntaxKind::TemplateInterpolationEnd;
  default:
    return std::nullopt;
  }
}

/// Whether the token at `index` is the `--` of a custom property name that
/// an interpolation completes (`--#{$prefix}x`, `--@{name}`): an `Ident`
/// "--" with an interpolation start right after it.
inline bool starts_interpolated_custom_property_name(std::span<const lex::Token> tokens,
                                                     std::size_t index) {
  return index + 1 < tokens.size() && tokens[index].kind == SyntaxKind::Ident &&
         tokens[index].text() == "--" && is_interpolation_start(tokens[index + 1].kind) &&
         tokens[index + 1].range.start == tokens[index].range.end;
}

/// `;` and the optional semicolon of indented Sass.
constexpr bool is_semicolon_like(SyntaxKind kind) {
  return kind == SyntaxKind::Semicolon || kind == SyntaxKind::SassOptionalSemicolon;
}

/// What ends an at-rule prelude: `;`, `{` and their indented-Sass forms.
constexpr bool is_prelude_terminator(SyntaxKind kind) {
  return is_semicolon_like(kind) || kind == SyntaxKind::LeftBrace || kind == SyntaxKind::SassIndent;
}

/// The closers of an enclosing block. A statement written without its
/// semicolon stops before them, so that the block ends where its author
/// meant (".a { @include m }").
constexpr bool closes_enclosing_block(SyntaxKind kind) {
  return kind == SyntaxKind::RightBrace || kind == SyntaxKind::SassDedent;
}

/// `{`, `(` and `[`.
constexpr bool is_block_opener(SyntaxKind kind) {
  return kind == SyntaxKind::LeftBrace || kind == SyntaxKind::LeftParen ||
         kind == SyntaxKind::LeftBracket;
}

/// The closer of a block opener.
constexpr SyntaxKind closer_of(SyntaxKind opener) {
  assert(is_block_opener(opener) && "only openers have closers");
  switch (opener) {
  case SyntaxKind::LeftBrace:
    return SyntaxKind::RightBrace;
  case SyntaxKind::LeftParen:
    return SyntaxKind::RightParen;
  default:
    return SyntaxKind::RightBracket;
  }
}

/// The parenthesis and bracket depths of a lookahead scan. A closer at depth
/// zero leaves its depth at zero.
struct BracketDepth {
  std::size_t parens = 0;
  std::size_t brackets = 0;

  constexpr bool is_top_level() const { return parens == 0 && brackets == 0; }
  constexpr void step(SyntaxKind kind) {
    switch (kind) {
    case SyntaxKind::LeftParen:
      ++parens;
      break;
    case SyntaxKind::RightParen:
      if (parens > 0) --parens;
      break;
    case SyntaxKind::LeftBracket:
      ++brackets;
      break;
    case SyntaxKind::RightBracket:
      if (brackets > 0) --brackets;
      break;
    default:
      break;
    }
  }
};

/// The kinds that end a statement: `;`, `}` and their indented-Sass forms.
constexpr bool is_statement_end(SyntaxKind kind) {
  return kind == SyntaxKind::Semicolon || kind == SyntaxKind::RightBrace ||
         kind == SyntaxKind::SassDedent || kind == SyntaxKind::SassOptionalSemicolon;
}

/// Whether a lookahead of the value grammar ends at `kind`: a kind of `stops`
/// met at the nesting level the scan reads, or a statement end of `stops` at
/// any depth, so that an opener without its closer cannot carry a scan past
/// its own statement.
constexpr bool value_scan_ends_at(const StopSet& stops, SyntaxKind kind, bool at_scan_level) {
  return (at_scan_level || is_statement_end(kind)) && stops.contains(kind);
}

/// How an infix operator of a value expression binds: it spans
/// `token_count` tokens (`==` is two `Equals`), and an operator continues an
/// expression whose minimum power is at most `left_binding_power`; its right
/// operand is read with `right_binding_power` as the minimum.
struct ValueInfixOperatorBinding {
  uint8_t token_count = 1;
  uint8_t left_binding_power = 0;
  uint8_t right_binding_power = 0;
  bool operator==(const ValueInfixOperatorBinding&) const = default;
};

/// The binding of the operator token of `kind` and `text` in `dialect`, or
/// none when it is no infix operator there. `next_kind` is the kind of the
/// token right after it (none at the end of the list), and `next_is_adjacent`
/// says that no byte lies between the two: the two-token operators `==`,
/// `!=`, `<=` and `>=` need it. Plain CSS has only the arithmetic operators;
/// comparisons and `and`/`or` belong to the preprocessor dialects. Every
/// operator associates to the left (right power = left power + 1).
std::optional<ValueInfixOperatorBinding>
value_infix_operator_binding(zavel_syntax::StyleDialect dialect, SyntaxKind kind,
                             std::string_view text, std::optional<SyntaxKind> next_kind,
                             bool next_is_adjacent);

/// What the first significant token of a call's arguments must be, in CSS.
/// The preprocessors' compilers take any head.
enum class ArgumentHead : uint8_t {
  Any,
  CustomProperty,        // `var(--x)`
  CustomPropertyOrName,  // `env(--x)`, `env(safe-area-inset-top)`
  Name,                  // `attr(data-x)`
  InKeyword,             // `color-mix(in srgb, …)`
};

/// What the parser knows of a function by its name (ASCII case-insensitive).
/// A call asks all of it, so one lookup answers every question.
struct FunctionTraits {
  /// The node kind that stands for a call inside its `FunctionCall`, such as
  /// `CalcFunction` for `calc` or `ColorValue` for `rgb`; none for functions
  /// without one, `url` included.
  std::optional<SyntaxKind> specialized_kind;
  /// The top-level argument counts accepted. Only the math and colour
  /// functions with a fixed arity have limits.
  std::size_t min_argument_count = 0;
  std::size_t max_argument_count = SIZE_MAX;
  /// Whether an empty top-level argument is an error, as in `min(,1px)` or
  /// `calc(1px,)`: so for the functions with a fixed arity, each argument of
  /// which is a value of its own rather than an omitted default.
  bool requires_filled_arguments = false;
  /// Whether the arguments are raw component values, conditions rather than
  /// values (`media`, `style`, `supports`).
  bool takes_conditions = false;
  /// What the arguments must start with; `Any` but for the reference
  /// functions and `color-mix`.
  ArgumentHead argument_head = ArgumentHead::Any;
  /// Whether any of the checks above applies: a count limit, filled
  /// arguments or a head. The parser makes them in CSS alone.
  bool has_argument_checks = false;

  constexpr bool accepts_argument_count(std::size_t count) const {
    return count >= min_argument_count && count <= max_argument_count;
  }
};

/// The traits of the function `name`; the defaults for an unknown name.
const FunctionTraits& function_traits(std::string_view name);

/// `function_traits(name).specialized_kind`.
std::optional<SyntaxKind> specialized_function_kind(std::string_view name);

/// Whether the function `name` (ASCII case-insensitive) accepts `count`
/// top-level arguments. Only the math and colour functions with a fixed
/// arity are checked; every other name accepts any count.
bool function_argument_count_is_valid(std::string_view name, std::size_t count);

/// Whether the function `name` (ASCII case-insensitive) rejects an empty
/// top-level argument, as in `min(,1px)` or `calc(1px,)`.
bool function_requires_filled_top_level_arguments(std::string_view name);

/// Trivia for the parser and every fact collector.
constexpr bool is_trivia(SyntaxKind kind) {
  return zavel_syntax::is_trivia(kind) || kind == SyntaxKind::SassIndentedNewline;
}

/// The block that follows a rule header starting at `first`: the indices of
/// its opener (`LeftBrace` or `SassIndent`) and of the matching closer. None
/// when a `Semicolon`, `RightBrace`, `SassDedent` or `SassOptionalSemicolon`
/// comes first, or when the block is not closed before `end`.
std::optional<std::pair<std::size_t, std::size_t>>
find_block_after_header(std::span<const lex::Token> tokens, std::size_t first, std::size_t end);

/// The index of the end token of the interpolation that starts at `index`
/// (nested ones counted), or none when a `;`, `{` or their indented-Sass
/// forms, or the end of the list, comes first.
std::optional<std::size_t> interpolation_end_index(std::span<const lex::Token> tokens,
                                                   std::size_t index);

/// One past the last token of the run that starts at `first` when an
/// interpolation is among its pieces, which are then only known once compiled
/// (`fade-#{$i}`, `#{$i * 10}%`). The run is the tokens written against each
/// other, each interpolation taken whole; it stops before trivia, a comma,
/// the end of its statement or `end`. None when the run holds no
/// interpolation or one of its interpolations is not closed (as
/// `interpolation_end_index` finds).
std::optional<std::size_t> interpolated_run_end(std::span<const lex::Token> tokens,
                                                std::size_t first, std::size_t end);

/// The index of the first `Ident` in [first, end) outside parentheses and
/// brackets whose text equals `keyword` (ASCII case-insensitive), or none.
std::optional<std::size_t> top_level_token_text_index(std::span<const lex::Token> tokens,
                                                      std::size_t first, std::size_t end,
                                                      std::string_view keyword);

/// A keyframe selector: a percentage, or `from` or `to` in any letter case.
bool keyframe_selector_token_is_valid(const lex::Token& token);

/// Whether the at-rule named `at_keyword` (letters in any case) wraps style
/// rules, whose selectors then nest in the enclosing rule's.
bool style_wrapper_at_rule(std::string_view at_keyword);

}  // namespace zavel_parser::syntax_helpers
