/*
 * Decides a `@return` inside loops by expanding the enclosing headers, outermost first, into one
 * flat list of frames (variable name and value pairs) and then trying the clause frame by frame.
 * Every level replays its loop once for each frame of the level outside it, with the locals before
 * its header bound again under that frame, so an inner header may read an outer loop variable.
 * List order is run order, which is why the first frame that passes the condition gives the
 * answer. Whatever cannot be decided on the way ends the replay.
 */
#include "zavel-scss-eval/src/scss/scss_loop_returns.hpp"

#include "zavel-scss-eval/src/control_flow/static_loop_frames.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_loop_returns {
namespace {

using model::StaticValueResolutionOutcome;
using model::StaticValueResolutionReason;
using scss_evaluation::StaticScssBindings;
using scss_evaluation::StaticScssEvaluationContext;
using scss_return_clauses::StaticScssLoopHeader;
using Frame = static_loop_frames::StaticScssLoopBindingFrame;
using Kind = StaticScssLoopReturnAnswer::Kind;

/// A `@while` runs at most this many passes before the replay stops.
constexpr std::size_t MAX_STATIC_WHILE_PASSES = 63;

StaticScssLoopReturnAnswer stop(StaticValueResolutionReason reason) {
  return {.kind = Kind::Stop, .reason = reason};
}

// Works on its own copy of the bindings. A later entry of the frame overwrites an earlier one of
// the same canonical name, so an inner loop's variable, appended last, shadows an outer one.
StaticScssBindings applied(StaticScssBindings bindings, const Frame& frame) {
  for (const auto& [name, value] : frame) {
    bindings.insert_or_assign(names::canonical_static_scss_variable_name(name), value);
  }
  return bindings;
}

// A raw answer counts as text too; Top and an answer without a rendered value do not.
bool has_text(const value_resolution_model::StaticStylesheetAbstractResolution& answer) {
  return answer.outcome != StaticValueResolutionOutcome::Top && answer.rendered_value.has_value();
}

// The header after its keyword when it is `keyword` (ASCII case folded).
std::optional<std::string_view> header_after(std::string_view text, std::string_view keyword) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' ||
                              text[at] == '\r' || text[at] == '\f')) {
    ++at;
  }
  text.remove_prefix(at);
  if (text.size() < keyword.size() ||
      !zavel_syntax::keyword::CssKeywordText(text.substr(0, keyword.size())).equals(keyword)) {
    return std::nullopt;
  }
  return text.substr(keyword.size());
}

// The iteration frames of one loop under `bound`; none stops the replay.
std::optional<std::vector<Frame>>
iterations(const scss_declarations::StaticScssFunctionDeclaration& function,
           const StaticScssLoopHeader& header, const StaticScssBindings& bound, uint64_t fuel,
           const StaticScssEvaluationContext& context) {
  if (const auto rest = header_after(header.text, "@for")) {
    const auto read = static_loop_frames::parse_static_scss_for_loop_header(*rest);
    if (!read) return std::nullopt;
    const auto start =
        parse_static_scss_for_loop_bound(read->start, bound, fuel, context, header.start);
    const auto end =
        parse_static_scss_for_loop_bound(read->end, bound, fuel, context, header.start);
    if (!start || !end) return std::nullopt;
    const auto values =
        static_loop_frames::static_scss_for_loop_values(*start, *end, read->inclusive);
    if (!values) return std::nullopt;
    std::vector<Frame> frames;
    // A loop over 1, 2 and 3 gives three frames of one pair each.
    for (const int32_t value : *values) frames.push_back({{read->variable, std::to_string(value)}});
    return frames;
  }
  if (const auto rest = header_after(header.text, "@each")) {
    return static_loop_frames::parse_static_scss_each_loop_binding_frames(
        *rest, [&](std::string_view source) -> std::optional<std::string> {
          auto answer = scss_evaluation::resolve_static_scss_function_value_with_bindings(
              source, bound, header.start, fuel, context);
          if (!has_text(answer)) return std::nullopt;
          return std::move(answer.rendered_value);
        });
  }
  if (const auto rest = header_after(header.text, "@while")) {
    const std::string_view condition = zavel_value_lattice::trim_white_space(*rest);
    // An empty body could not change the condition, and `body_end - 1` below needs `body_end` to
    // be above zero.
    if (condition.empty() || header.body_start >= header.body_end) return std::nullopt;
    std::vector<Frame> frames;
    StaticScssBindings current = bound;
    // A frame is a snapshot of all bindings as the pass starts, taken before the body's
    // assignments run. With `$i` at 1, the condition `$i < 3` and a body adding 1, the frames hold
    // 1 and 2, and the third test ends the loop.
    while (true) {
      const auto answer = scss_evaluation::resolve_static_scss_function_value_with_bindings(
          condition, current, header.start, fuel, context);
      if (!has_text(answer)) return std::nullopt;
      const std::optional<bool> truth = context.truthiness(*answer.rendered_value);
      if (!truth) return std::nullopt;
      if (!*truth) return frames;
      // Tested after the condition, so a loop that ends after exactly 63 passes still returns its
      // frames.
      if (frames.size() == MAX_STATIC_WHILE_PASSES) return std::nullopt;
      frames.emplace_back(current.begin(), current.end());
      auto next = scss_evaluation::bind_static_scss_function_local_variables_in_range(
          function, current, header.body_start, header.body_end - 1, fuel, context);
      // A pass that changes no binding would meet the same condition again without end.
      if (!next || *next == current) return std::nullopt;
      current = std::move(*next);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<int32_t> parse_static_scss_for_loop_bound(std::string_view text,
                                                        const StaticScssBindings& bindings,
                                                        uint64_t fuel,
                                                        const StaticScssEvaluationContext& context,
                                                        std::size_t offset) {
  const auto answer = scss_evaluation::resolve_static_scss_function_value_with_bindings(
      text, bindings, offset, fuel, context);
  if (!answer.rendered_value) return std::nullopt;
  std::string_view digits = *answer.rendered_value;
  // `std::from_chars` reads a minus sign but no plus sign, so the plus is dropped first.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The number must use up the whole text and fit: "2147483648" is out of range and gives none.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

StaticScssLoopReturnAnswer resolve_static_scss_loop_return_clause(
    const scss_declarations::StaticScssFunctionDeclaration& function,
    const scss_return_clauses::StaticScssFunctionReturnClause& clause,
    const StaticScssBindings& bindings, uint64_t fuel, const StaticScssEvaluationContext& context) {
  if (clause.loop_headers.empty()) return stop(StaticValueResolutionReason::UnsupportedDynamic);
  // One empty frame makes the outermost loop run once, under the call's bindings alone.
  std::vector<Frame> frames(1);
  for (const StaticScssLoopHeader& header : clause.loop_headers) {
    std::vector<Frame> next;
    for (const Frame& outer : frames) {
      const auto bound = scss_evaluation::bind_static_scss_function_local_variables_before(
          function, applied(bindings, outer), header.start, fuel, context);
      if (!bound) return stop(StaticValueResolutionReason::UnsupportedDynamic);
      const auto inner = iterations(function, header, *bound, fuel, context);
      if (!inner) return stop(StaticValueResolutionReason::UnsupportedDynamic);
      // The inner loop varies fastest: two outer frames with three inner ones each give six, the
      // first three under the first outer frame.
      for (const Frame& iteration : *inner) {
        Frame frame = outer;
        frame.insert(frame.end(), iteration.begin(), iteration.end());
        next.push_back(std::move(frame));
        // The limit counts the frames of this level over all outer frames: 8 times 8 makes 64 and
        // passes, 8 times 9 stops at the 65th.
        if (next.size() > static_loop_frames::MAX_STATIC_LOOP_ITERATIONS) {
          return stop(StaticValueResolutionReason::UnsupportedDynamic);
        }
      }
    }
    // When a loop runs zero times the list becomes empty; deeper headers are then not evaluated
    // and the answer is NoMatch.
    frames = std::move(next);
  }
  const StaticScssLoopHeader& innermost = clause.loop_headers.back();
  for (const Frame& frame : frames) {
    const auto bound = scss_evaluation::bind_static_scss_function_local_variables_in_range(
        function, applied(bindings, frame), innermost.body_start, clause.start, fuel, context);
    if (!bound) return stop(bound.error().reason);
    if (clause.condition) {
      const auto condition = scss_evaluation::resolve_static_scss_function_value_with_bindings(
          *clause.condition, *bound, clause.start, fuel, context);
      // An undecided condition must stop the search: going on to the next frame could return the
      // value of a later iteration than the one that really returns.
      if (!has_text(condition)) return stop(condition.reason);
      const std::optional<bool> truth = context.truthiness(*condition.rendered_value);
      if (!truth) return stop(StaticValueResolutionReason::UnsupportedDynamic);
      if (!*truth) continue;
    }
    // The first frame to get here decides, even when its expression does not resolve; that outcome
    // travels inside `value`.
    return {.kind = Kind::Value,
            .value = scss_evaluation::resolve_static_scss_function_value_with_bindings(
                clause.expression, *bound, clause.start, fuel, context)};
  }
  return {.kind = Kind::NoMatch};
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_loop_returns
