// CSS value-definition grammars and the values written against them: the
// parser of the value-definition syntax of the CSS specifications ("normal |
// <length>#", "fit-content(<length-percentage [0,∞]>)") into an expression
// tree; the matcher that decides whether the components of a value fit such a
// tree, resolving references through the specification registry; and the
// three-valued verdicts (valid, invalid, unknown) that rules ask of a standard
// property's value or a registered custom property's value.
//
// Invariants: nothing here fails or throws for what it is given: a syntax
// that does not parse is a `VdsParseError`, a value that cannot be decided is
// an `Inconclusive` or `Defect` validation and thus the verdict unknown, never
// invalid. Work is bounded whatever the input: the parser nests at most
// `MAX_GRAMMAR_NESTING` levels, the matcher counts steps, reference depth,
// position-set size and its own recursion. Pure functions, any thread; the
// process-wide state (the pinned expression cache, the recognised standard
// function names) is built on first use and only grows.
#pragma once

#include "zavel-value-lattice/src/token_stream.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_spec_audit {
class SpecGrammarRegistryV0;
}

namespace zavel_abstract_value::value_grammar {

using zavel_value_lattice::token_stream::CssValueComponentV0;

/// The bounds written in a reference such as "<length [0,∞]>": each present
/// bound is its trimmed text; an absent bound is infinite. The texts are read
/// as numbers once, when the range is made, for every check to come.
class NumericRange {
public:
  NumericRange(std::optional<std::string> min, std::optional<std::string> max);

  const std::optional<std::string>& min() const { return min_; }
  const std::optional<std::string>& max() const { return max_; }
  /// Whether `value` lies within the bounds that read as plain decimal
  /// numbers; a bound that does not ("1px", "") is ignored.
  bool accepts(double value) const {
    return (!min_value_ || value >= *min_value_) && (!max_value_ || value <= *max_value_);
  }
  bool operator==(const NumericRange&) const = default;

private:
  std::optional<std::string> min_;
  std::optional<std::string> max_;
  std::optional<double> min_value_;  // derived from `min_`
  std::optional<double> max_value_;  // derived from `max_`
};

enum class VdsReferenceKind : uint8_t {
  Type,               // <length>
  Property,           // <'border-radius'>
  FunctionReference,  // <calc()>: the name keeps its "()"
};

/// One node of a parsed value-definition syntax. A tagged record: `kind`
/// says which fields mean something.
struct VdsExpression {
  enum class Kind : uint8_t {
    Literal,              // `text`: a keyword, quoted text or one character such as ","
    Reference,            // `text` (the name, lower-cased), `reference_kind`, `range`
    Function,             // `text` (the name as written), `items[0]` the body
    Sequence,             // `items`: juxtaposition
    AllInAnyOrder,        // `items`: "&&"
    OneOrMoreInAnyOrder,  // `items`: "||"
    Choice,               // `items`: "|"
    Repeat,               // `min`, `max`, `comma_separated`, `items[0]` the child
    Required,             // `items[0]`: "[ ... ]!"
  };
  Kind kind = Kind::Sequence;
  std::string text;
  VdsReferenceKind reference_kind = VdsReferenceKind::Type;
  std::optional<NumericRange> range;
  uint64_t min = 0;
  std::optional<uint64_t> max;  // absent: unbounded
  bool comma_separated = false;
  /// Owned sub-expressions; a list never holds a single item (it collapses
  /// to that item), except that a function with an empty body holds an empty
  /// `Sequence`.
  std::vector<VdsExpression> items;
  bool operator==(const VdsExpression&) const = default;
};

/// Why a syntax text did not parse: a stable `code`, a readable `message` and
/// the byte offset where the defect was found.
struct VdsParseError {
  std::string message;
  std::string code;
  uint32_t offset = 0;
  bool operator==(const VdsParseError&) const = default;
};

using VdsParseResult = std::variant<VdsExpression, VdsParseError>;

/// How deep groups, functions, parentheses and chains of multipliers may nest
/// in one syntax; the level past it is refused as an unsupported character,
/// so that no walk over the tree recurses as deep as the text.
inline constexpr uint32_t MAX_GRAMMAR_NESTING = 256;

class VdsParser {
public:
  /// The expression tree of `syntax`, or the first defect (the parser does
  /// not recover). Thread-safe: each call tokenizes and parses on its own.
  static VdsParseResult parse(std::string_view syntax);
};

/// A parsed tree shared among threads, or the error its text gave.
using PinnedVdsExpression = std::variant<std::shared_ptr<const VdsExpression>, VdsParseError>;

/// The parse of `syntax` from the process-wide cache, parsing it on a miss;
/// when two threads parse the same text at once, the first inserted result
/// is kept and returned to both. Entries are never removed. Thread-safe.
PinnedVdsExpression cached_pinned_vds_expression(std::string_view syntax);

enum class MatchLimitKindV0 : uint8_t { Steps, Depth, States };

/// The bounds of one match; every entry point uses these values.
struct MatchLimits {
  uint32_t max_steps = 50000;  // expression evaluations
  uint32_t max_depth = 64;     // nested grammar references
  uint32_t max_states = 4096;  // positions of one set, states of one any-order search
  bool operator==(const MatchLimits&) const = default;
};

/// How far `match_expression` calls may nest (expression depth, reference
/// depth and function-argument depth multiply); past it the match stops as
/// inconclusive with a depth limit and no label.
inline constexpr uint32_t MAX_MATCH_NESTING = 1024;

/// The raw outcome of matching a value against a syntax. A tagged record:
/// `kind` says which fields mean something; `syntax` always does.
struct CssValueValidationV0 {
  enum class Kind : uint8_t { Matched, Rejected, Inconclusive, Defect };
  Kind kind = Kind::Rejected;
  std::string syntax;
  uint32_t component_count = 0;  // Matched
  /// Rejected, Inconclusive: the start of the first component and the end of
  /// the last (both 0 for an empty value).
  uint32_t span_start = 0;
  uint32_t span_end = 0;
  MatchLimitKindV0 limit_kind = MatchLimitKindV0::Steps;  // Inconclusive
  uint64_t limit = 0;                                     // Inconclusive
  std::optional<std::string> label;  // Inconclusive: the reference of a depth stop
  uint32_t offset = 0;               // Defect
  std::string code;                  // Defect
  std::string message;               // Defect
  bool operator==(const CssValueValidationV0&) const = default;
};

/// Matches `components` against the parsed `expression` of `syntax` (kept in
/// the result), resolving references through `registry`; referenced
/// grammars are parsed through the pinned cache when `use_pinned_cache` is
/// set, else once per call.
CssValueValidationV0 match_css_value_grammar_components_with_expression_v0(
    std::string_view syntax, std::span<const CssValueComponentV0> components,
    const zavel_spec_audit::SpecGrammarRegistryV0& registry, MatchLimits limits,
    const VdsExpression& expression, bool use_pinned_cache);

/// A `Number` component that reads as zero with no unit ("0", "-0", "0.0").
bool is_unitless_zero(const CssValueComponentV0& component);

/// Whether `text` (a number with optional unit) lies within `range`; no range
/// accepts everything, a text that is no number is refused, and a bound that
/// is no plain decimal number ("1px", "") is ignored. Units are not compared.
/// Reads the bounds' values, so `range` is one built by `numeric_range`.
bool numeric_range_accepts(const std::optional<NumericRange>& range, std::string_view text);

/// "var", "env", "attr", "calc", "min", "max" or "clamp", compared byte-wise:
/// functions whose result is known only where the value is used.
bool is_deferred_css_function_name(std::string_view name);

/// The recognised standard function names, sorted: the in-boundary functions
/// of the process-wide registry without "()", leaving out vendor-prefixed and
/// deferred ones. Built once per process.
std::span<const std::string> recognized_standard_function_names();
bool is_recognized_standard_function_name(std::string_view name);

/// A `Defect` validation of `syntax`.
CssValueValidationV0 grammar_defect(std::string_view syntax, uint32_t offset, std::string_view code,
                                    std::string_view message);

/// Why a verdict is what it is; one byte, the values are stable.
enum class CssValueGrammarReasonV0 : uint8_t {
  Matched = 0,
  Rejected = 1,
  GrammarDefect = 2,
  SearchLimit = 3,
  DeferredValue = 4,
  VendorPrefixedValue = 5,
  ForwardTierProperty = 6,
  StandardFunctionSubstitution = 7,
};

enum class CssValueGrammarVerdictKindV0 : uint8_t { Valid = 0, Invalid = 1, Unknown = 2 };

struct CssValueGrammarVerdictV0 {
  CssValueValidationV0 validation;
  CssValueGrammarReasonV0 reason = CssValueGrammarReasonV0::Rejected;
  CssValueGrammarVerdictKindV0 verdict = CssValueGrammarVerdictKindV0::Invalid;
  bool operator==(const CssValueGrammarVerdictV0&) const = default;
};

/// Whether the value of the standard property `property` fits its grammar in
/// the process-wide registry, adjudicated with the property's boundary (an
/// unknown property counts as in boundary and gives a `Defect`).
CssValueGrammarVerdictV0 validate_standard_property_value_v0(std::string_view property,
                                                             std::string_view value);

/// Whether `value` fits the registered custom property syntax `syntax` (an
/// @property "syntax" text, quoted or not).
CssValueGrammarVerdictV0 validate_registered_property_value_v0(std::string_view syntax,
                                                               std::string_view value);

CssValueValidationV0 match_standard_property_value_v0(std::string_view property,
                                                      std::string_view value);
CssValueValidationV0 match_registered_property_value_v0(std::string_view syntax,
                                                        std::string_view value);

/// `syntax` (trimmed, one pair of enclosing quotes dropped) parsed without the
/// pinned cache and matched against the components of `value`.
CssValueValidationV0
match_css_value_grammar_v0(std::string_view syntax, std::string_view value,
                           const zavel_spec_audit::SpecGrammarRegistryV0& registry,
                           MatchLimits limits);
CssValueValidationV0 match_css_value_grammar_components_v0(
    std::string_view syntax, std::span<const CssValueComponentV0> components,
    const zavel_spec_audit::SpecGrammarRegistryV0& registry, MatchLimits limits);

/// The verdict on `validation` of `value`: deferred functions, vendor-prefixed
/// first words, forward-tier properties and standard functions written where
/// the grammar wants a value type make an otherwise decided value unknown.
CssValueGrammarVerdictV0 adjudicate_css_value_validation_with_boundary(
    std::string_view value, const CssValueValidationV0& validation, bool forward_tier);

/// Whether `component` is, or holds at any depth, a call of a deferred
/// function.
bool contains_deferred_css_value(const CssValueComponentV0& component);

}  // namespace zavel_abstract_value::value_grammar
