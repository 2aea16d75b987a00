// Static evaluation of conditional group rules on the transform IR: @media
// conditions decided without any environment (only their own logic,
// impossible sizes and contradictory size bounds of one conjunction, plus the
// dark-mode flag), @supports conditions decided by the cascade model's
// evaluator under a target capability, and @container size conditions that
// can never hold. A rule that always applies is unwrapped, one that never
// applies is removed, and an undecided @media prelude gets its width and
// height features in the range form.
//
// Invariants: conditions are pure functions of their text and never recurse
// deeper than `MAX_STATIC_CONDITION_DEPTH` levels whatever the input; a pass
// decides as sweep after sweep would, in one walk down the rules of the text,
// and commits one IR transaction for all of them (one per sweep only when
// the IR refuses that one), and when refused leaves the IR as it was before
// the pass began. Passes keep no state between calls.
// Threading: everything runs on the caller's thread; the lexer collector
// reads that thread's lex cache.
#pragma once

#include "zavel-cascade/src/supports.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::domains::static_eval {

using helpers::ir_transaction::IrHelperResult;
using zavel_cascade::supports::StaticSupportsEvalWitnessV0;
using zavel_cascade::supports::SupportsTargetCapabilityV0;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// Nesting levels a condition is read through (each list, "not", "only",
/// "or" and "and" step is one). Hand-written conditions nest a few levels;
/// deeper media text is undecided rather than a stack hazard.
inline constexpr std::size_t MAX_STATIC_CONDITION_DEPTH = 32;

/// What a media condition does in every environment.
enum class StaticMediaOutcome : uint8_t { AlwaysTrue = 0, AlwaysFalse = 1, Undecided = 2 };

/// The outcome of a media condition whose ASCII white space is collapsed to
/// single spaces, trimmed and ASCII-lower-cased by the caller. With
/// `drop_dark_mode`, "(prefers-color-scheme: dark)" never applies.
StaticMediaOutcome evaluate_static_media_condition(std::string_view condition, bool drop_dark_mode);

/// Whether a container condition (as written, name removed) may hold; false
/// only when some size dimension's bounds can never be met.
bool evaluate_static_container_condition(std::string_view condition);

/// The trimmed parts of `text` split at `separator` ("," or a keyword such as
/// "and") where it stands outside parentheses; views into `text`. None when
/// no separator is found or a part is empty.
std::optional<std::vector<std::string_view>>
parse_static_media_top_level_parts(std::string_view text, std::string_view separator);

/// Whether `keyword` (compared byte for byte) stands at `offset` of `text` as
/// a whole word: no letter, digit or "-" touches it on either side.
bool media_keyword_at(std::string_view text, std::size_t offset, std::string_view keyword);

/// The trimmed inside of `text` when, trimmed, it is one parenthesised group;
/// a view into `text`; none otherwise or when the inside is empty.
std::optional<std::string_view> strip_wrapping_media_condition_parentheses(std::string_view text);

/// The canonical media dimension ("width" or "height") of the trimmed,
/// lower-cased `text`.
std::optional<std::string_view> static_media_dimension_name(std::string_view text);

/// The canonical container dimension ("width", "height", "block-size",
/// "inline-size") of the trimmed, lower-cased `text`.
std::optional<std::string_view> static_container_dimension_name(std::string_view text);

/// Whether `unit` (any case) is one of px, cm, mm, q, in, pc and pt.
bool unit_is_absolute_length(std::string_view unit);

/// `value` with static math folded and its number and letter unit in the
/// shortest lower-case spelling ("0.50EM" is ".5em"); the input itself when
/// nothing changes.
std::string normalize_static_media_range_value(std::string_view value);

/// One end of a size range.
struct StaticMediaRangeBound {
  std::string unit{};  // as normalised; empty for a bare number
  double value = 0;
  bool inclusive = false;
  bool operator==(const StaticMediaRangeBound&) const = default;
};

/// `value` normalised and read as a number with an optional unit.
std::optional<StaticMediaRangeBound> parse_static_media_range_bound_value(std::string_view value,
                                                                          bool inclusive);

/// Which end of a range a bound limits.
enum class StaticRangeSide : uint8_t { Lower = 0, Upper = 1 };

/// The range gathered for one dimension while a conjunction is read. Bounds
/// of different units are never compared: the first unit seen stays.
struct StaticMediaRangeConstraint {
  std::optional<StaticMediaRangeBound> lower{};
  std::optional<StaticMediaRangeBound> upper{};

  /// Narrows `side` by `bound` when the bound is tighter and of the same unit.
  void apply(StaticRangeSide side, StaticMediaRangeBound bound);
  /// Both ends known, of one unit, and no value lies between them.
  bool is_empty() const;
  bool operator==(const StaticMediaRangeConstraint&) const = default;
};

/// A range operator found in a text: its offset and its text.
struct StaticRangeOperator {
  std::size_t offset = 0;
  std::string_view text{};
  bool operator==(const StaticRangeOperator&) const = default;
};

/// The first of ">=", "<=", "<", "=" and ">" at or after `from` (two-byte
/// operators win at one position).
std::optional<StaticRangeOperator> find_static_media_range_operator(std::string_view text,
                                                                    std::size_t from);

/// `prelude` with each outermost parenthesised width or height feature in the
/// range form ("(min-width: 30EM)" is "(width>=30em)"); a double range
/// becomes two groups only in a query without a top-level "not" or "or",
/// where the splice keeps the query's meaning. None when nothing changes.
std::optional<std::string> normalize_simple_media_range_features(std::string_view prelude);

/// The parts of one at-rule with a block in a source: views and offsets into
/// the source the view was taken from.
struct StaticAtRuleView {
  std::string_view prelude{};  // trimmed, between the keyword and "{"
  std::string_view body{};     // trimmed, between "{" and its "}"
  std::size_t rule_start = 0;  // the keyword
  std::size_t rule_end = 0;    // the node end
  std::size_t prelude_start = 0;
  std::size_t open_brace = 0;
  bool operator==(const StaticAtRuleView&) const = default;
};

/// The view of the node on [`start`, `end`) of `source` when, after leading
/// white space, it begins with `at_keyword` (ASCII case folded) and holds a
/// closed block; braces in strings and comments do not count. None for a
/// rule without block, a stray "}", or offsets off the text.
std::optional<StaticAtRuleView> static_at_rule_ir_view(std::string_view source, uint64_t start,
                                                       uint64_t end, std::string_view at_keyword);

/// Unwraps the @media rules that always apply, removes those that never do
/// and writes undecided preludes in the range form, sweep after sweep until
/// one changes nothing; transactions are labelled "media-static-eval".
/// Answers the number of rules changed over all sweeps. These three passes
/// leave a sheet with parse errors as written, keep a rule whose block ends
/// in an unfinished statement or, at the top level, does not read as a
/// sheet in `dialect` (it could not leave its block unchanged), and rewrite
/// no prelude that holds a comment.
IrHelperResult<uint64_t> evaluate_static_media_rules_with_ir_transaction_on_ir(
    TransformIrV0& ir, zavel_syntax::StyleDialect dialect, bool drop_dark_mode);

/// The same decisions with one committed transaction per sweep, where the
/// pass above commits one for all: each nesting level of a chain costs a
/// commit. The pass falls back to it when the IR refuses its transaction;
/// it is also the reference the pass is checked against.
IrHelperResult<uint64_t> evaluate_static_media_rules_sweep_by_sweep_on_ir(
    TransformIrV0& ir, zavel_syntax::StyleDialect dialect, bool drop_dark_mode);

/// Unwraps the @supports rules that always hold under `capability` (the
/// modern-browser assumption when none) and removes those that never hold;
/// labelled "supports-static-eval".
IrHelperResult<uint64_t> evaluate_static_supports_rules_with_ir_transaction_on_ir(
    TransformIrV0& ir, zavel_syntax::StyleDialect dialect,
    const std::optional<SupportsTargetCapabilityV0>& capability);

/// Removes the @container rules whose size condition can never hold; never
/// unwraps one. Labelled "container-static-eval".
IrHelperResult<uint64_t>
evaluate_static_container_rules_with_ir_transaction_on_ir(TransformIrV0& ir,
                                                          zavel_syntax::StyleDialect dialect);

/// The condition of an @container prelude without its leading container
/// name; a view into `prelude`, trimmed.
std::string_view strip_static_container_name(std::string_view prelude);

/// One @supports rule and the witness of its condition.
struct StaticSupportsProofCandidateV0 {
  StaticSupportsEvalWitnessV0 witness{};
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  bool operator==(const StaticSupportsProofCandidateV0&) const = default;
};

/// The outermost @supports rules of `ir` with a block, in source order.
std::vector<StaticSupportsProofCandidateV0> collect_static_supports_proof_candidates_from_ir(
    const TransformIrV0& ir, const std::optional<SupportsTargetCapabilityV0>& capability);

/// Every @supports rule with a block in `source`, nested ones included, in
/// token order; tokens come from the calling thread's lex cache.
std::vector<StaticSupportsProofCandidateV0> collect_static_supports_proof_candidates_with_lexer(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    const std::optional<SupportsTargetCapabilityV0>& capability);

}  // namespace zavel_transform_passes::domains::static_eval
