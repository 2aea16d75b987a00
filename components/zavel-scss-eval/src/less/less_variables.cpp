/*
 * Resolves Less variables and property references to the text they stand for, or reports that no
 * static text exists. Two paths run side by side: one returns optional text with an escape flag
 * and is bounded by nesting depth, the other returns an abstract resolution with a reason and is
 * bounded by fuel. Both look a name up through the enclosing scopes, hold its scope and name in an
 * active set so that a cycle is noticed, and join nested answers through one splicer that refuses
 * text which would read differently in place. The memo of the context, when there is one,
 * remembers answers of both paths and charges spliced bytes to a shared budget.
 */
#include "zavel-scss-eval/src/less/less_variables.hpp"

#include "zavel-scss-eval/src/less/less_predicates.hpp"
#include "zavel-scss-eval/src/less/less_strings.hpp"
#include "zavel-scss-eval/src/static_stylesheet/output_budget.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <algorithm>
#include <cctype>
#include <variant>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_variables {
namespace {

using less_values::StaticLessValueText;
using model::StaticValueResolutionOutcome;
using model::StaticValueResolutionReason;
using value_resolution_model::StaticStylesheetAbstractResolution;
using variable_references::StaticStylesheetVariableReference;
using References = std::vector<StaticStylesheetVariableReference>;

std::string_view trim(std::string_view text) { return zavel_syntax::utf8::trim_white_space(text); }

// The entry of `name` in `scope` of `map`, else in the nearest enclosing
// scope that has one.
template <class Map>
const typename Map::mapped_type* find_visible(const Map& map,
                                              std::span<const scopes::StaticStylesheetScope> scopes,
                                              std::size_t scope, std::string_view name) {
  std::optional<std::size_t> at = scope;
  // The key is built once and just its scope part is rewritten during the walk, so the name is
  // copied a single time.
  std::pair<std::size_t, std::string> key{0, std::string(name)};
  // An index past the table ends the walk like a missing parent does, so an unknown scope finds
  // nothing. The walk relies on parent links that do not lead back to a scope already visited.
  while (at && *at < scopes.size()) {
    key.first = *at;
    const auto found = map.find(key);
    if (found != map.end()) return &found->second;
    at = scopes[*at].parent;
  }
  return nullptr;
}

StaticLessValueText reduce(std::string text) {
  return less_values::reduce_static_less_value_with_escape_flag(std::move(text));
}

// No list and an empty list mean different things to the callers: without a list the value is
// given up, while an empty one sends it down the path for values without references.
std::optional<References> variable_references_of(std::string_view text) {
  return variable_references::collect_static_stylesheet_variable_references_with_options(
      text, {.less = true, .admit_less_property = true});
}

// An answer without rendered text. The missing text is what makes splice_abstract stop, and the
// reason is what it hands on.
StaticStylesheetAbstractResolution top(StaticValueResolutionReason reason) {
  return {.abstract_value = {zavel_abstract_value::AbstractCssValueV0::Top{}},
          .rendered_value = std::nullopt,
          .outcome = StaticValueResolutionOutcome::Top,
          .reason = reason};
}

StaticStylesheetAbstractResolution raw(std::string_view text) {
  return value_resolution_model::raw_static_abstract_value(
      text, StaticValueResolutionReason::UnsupportedDynamic);
}

// Keeps just the reduced text; the escape flag that `reduce` returns is dropped, as the abstract
// answer has no place for it.
StaticStylesheetAbstractResolution resolved(std::string text) {
  return value_resolution_model::resolved_static_abstract_value(reduce(std::move(text)).text);
}

// A value whose references may be spliced: no statement or block
// punctuation, and "!" only in comparisons, so no flag rides along.
bool splice_is_safe(std::string_view value) {
  const std::string_view trimmed = trim(value);
  return trimmed.find_first_of(";{}") == std::string_view::npos &&
         value_eval::static_scss_bang_usage_is_comparison_only(trimmed);
}

// Holds a key in the active set and removes it on every way out.
class ActiveKey {
public:
  ActiveKey(StaticLessActiveSet& active, std::size_t scope, std::string_view name)
      : active_(active), key_(scope, std::string(name)) {
    inserted_ = active_.keys.insert(key_).second;
  }
  ~ActiveKey() {
    // A holder that found the key taken must leave it alone. Erasing it would release the name
    // while the outer resolution still runs, and the next step of the cycle would go unnoticed.
    if (inserted_) active_.keys.erase(key_);
  }
  // A copy would erase the same key a second time, possibly after another resolution had taken it.
  ActiveKey(const ActiveKey&) = delete;
  ActiveKey& operator=(const ActiveKey&) = delete;
  bool inserted() const { return inserted_; }

private:
  // Held by reference, so the set must outlive this object.
  StaticLessActiveSet& active_;
  std::pair<std::size_t, std::string> key_;
  bool inserted_ = false;
};

// What `compute` gives while (scope, key) is held in the active set,
// reduced once more unless it came out of an escape; none when the key is
// held already (a cycle).
template <class Compute>
std::optional<StaticLessValueText> resolve_held(StaticLessActiveSet& active, std::size_t scope,
                                                std::string_view key, Compute&& compute) {
  std::optional<StaticLessValueText> result;
  {
    // The inner block releases the key before the last reduction, which works on the text alone,
    // looks no name up and so needs no guard.
    const ActiveKey held(active, scope, key);
    if (!held.inserted()) return std::nullopt;
    result = compute();
  }
  if (result && !result->escaped) return reduce(std::move(result->text));
  return result;
}

// `text`, the text of an escape, written as an escaped string Less reads
// back to it: as it is when it is one already; none where a quote of each
// kind, a backslash (which Less writes out as it is), a line break, an
// escape inside it or an interpolation ("@{") would change it.
std::optional<std::string> escaped_string_form(std::string text) {
  if (const auto argument = less_strings::static_less_string_argument(text);
      argument && argument->escaped) {
    return text;
  }
  if (text.find_first_of("\\\n\r\f~") != std::string::npos ||
      text.find("@{") != std::string::npos) {
    return std::nullopt;
  }
  // Takes the quote kind that the text does not contain: `a"b` is wrapped in single quotes and
  // becomes `~'a"b'`. Text with both kinds gets 0 and is refused below.
  const char quote = text.find('"') == std::string::npos    ? '"'
                     : text.find('\'') == std::string::npos ? '\''
                                                            : 0;
  if (quote == 0) return std::nullopt;
  return "~" + std::string(1, quote) + text + quote;
}

// `text` with each reference replaced by the rendered text of its abstract
// answer; the first answer without one, made top with its reason, stops it.
// Past the budget of `memo` it stops as out of fuel.
template <class Resolve>
std::variant<std::string, StaticStylesheetAbstractResolution>
splice_abstract(std::string_view text, const References& references, StaticLessEvaluationMemo* memo,
                Resolve&& resolve) {
  // The callback can tell the splicer just that there is no value, so the answer that caused it,
  // with its reason, is carried out through this variable.
  std::optional<StaticStylesheetAbstractResolution> stopped;
  bool escaped = false;
  std::optional<std::string> spliced = splice_static_less_references(
      text, references, escaped, memo,
      [&](const StaticStylesheetVariableReference& reference)
          -> std::optional<StaticLessValueText> {
        StaticStylesheetAbstractResolution answer = resolve(reference.name);
        if (!answer.rendered_value) {
          stopped = top(answer.reason);
          return std::nullopt;
        }
        return StaticLessValueText{.text = std::move(*answer.rendered_value)};
      });
  // Stopped by no answer: past the budget, or a reference left as written.
  if (!spliced) {
    if (stopped) return *stopped;
    // The exhausted state of the memo lasts, so after the budget has run out a failed splice that
    // no answer stopped is reported as out of fuel too.
    if (memo && memo->exhausted()) return top(StaticValueResolutionReason::FuelExhausted);
    return raw(text);
  }
  return std::move(*spliced);
}

// A value without references: an escaped interpolating string stays as
// written, a safe literal is reduced, anything else has no static text.
std::optional<StaticLessValueText> plain_value(std::string_view value) {
  // Tried before the literal test so that such a string is returned without going through `reduce`
  // here.
  if (auto kept = less_strings::preserve_static_less_dynamic_escaped_string_value(value)) {
    return kept;
  }
  if (safety::static_stylesheet_literal_value_is_safe(value)) return reduce(std::string(value));
  return std::nullopt;
}

// A declared value that is one isdefined() or isruleset() call, answered
// from what the module declares.
std::optional<std::string>
context_predicate_answer(std::string_view value, std::size_t scope,
                         const declarations::StaticStylesheetVariableDeclaration* declaration,
                         const StaticLessLookupContext& context) {
  if (auto answer = less_predicates::parse_static_less_isdefined_value_with_context(
          value, scope, declaration, context)) {
    return answer;
  }
  // When both give no answer, the callers go on to treat the value as ordinary text.
  return less_predicates::parse_static_less_isruleset_value_with_context(value, scope, context);
}

// The value of a declared name, worked out while resolve_held holds that name. Predicates are
// answered first, then variable references are spliced, and property references are looked up in
// the text that results. Nested names are searched from `scope`, where the reference is read, and
// not from the scope in which the declaration was found, so an inner redeclaration takes effect.
std::optional<StaticLessValueText> variable_value(std::string_view name, std::size_t scope,
                                                  const StaticLessLookupContext& context,
                                                  StaticLessActiveSet& active) {
  const auto* declaration = find_static_less_variable_declaration(context, scope, name);
  if (!declaration) return std::nullopt;
  const std::string_view value = trim(declaration->value);
  if (static_less_escape_holds_backslash(value)) return std::nullopt;
  if (auto answer = context_predicate_answer(value, scope, declaration, context)) {
    return StaticLessValueText{.text = std::move(*answer), .escaped = false};
  }
  const auto references = variable_references_of(value);
  const auto properties =
      variable_references::collect_static_less_property_variable_references(value);
  if (!references || !properties) return std::nullopt;
  if (references->empty() && properties->empty()) return plain_value(value);
  if (!safety::static_stylesheet_composite_value_is_safe(value)) return std::nullopt;
  // Gathers the flag over the references: one escaped part makes the whole result an escape, which
  // then skips the reduction at the end.
  bool escaped = false;
  std::optional<std::string> text = splice_static_less_references(
      value, *references, escaped, context.memo,
      [&](const StaticStylesheetVariableReference& reference)
          -> std::optional<StaticLessValueText> {
        // A negated operand is a number to negate (`-floor(1px)` is a word).
        const bool negated = reference.start > 0 && value[reference.start - 1] == '-';
        // With `-@a` and `@a: floor(1px)`, the splice text could be the call itself, which fails
        // the test below. The reduced value can be a plain number that passes, so a negated
        // reference asks for that one.
        auto spliced = negated ? resolve_static_less_variable_value_in_scope(reference.name, scope,
                                                                             context, active)
                               : resolve_static_less_variable_splice_text(reference.name, scope,
                                                                          context, active);
        // With `@a: -5px`, `-@a` would turn into `--5px`. The text starts with neither a digit, a
        // dot nor a parenthesis, so the whole value is refused.
        if (spliced && negated && !static_less_value_is_negatable(spliced->text)) {
          return std::nullopt;
        }
        return spliced;
      });
  if (!text) return std::nullopt;
  if (!properties->empty()) {
    // Property references read their own chains: a fresh active set, on the
    // same depth budget.
    StaticLessActiveSet fresh{.keys = {}, .depth = active.depth, .deepest = active.depth};
    auto spliced = resolve_static_less_property_value_text_with_position(*text, scope, context,
                                                                         fresh, declaration->start);
    // Folds the depth reached by the property walk back into the caller's set, from which
    // `remembered` derives the height. This comes before the early return because a failure is
    // remembered with its height as well.
    active.deepest = std::max(active.deepest, fresh.deepest);
    if (!spliced) return std::nullopt;
    escaped = escaped || spliced->escaped;
    text = std::move(spliced->text);
  }
  if (escaped) return StaticLessValueText{.text = std::move(*text), .escaped = true};
  return reduce(std::move(*text));
}

// The unreduced operand `name` stands for in `scope` (see
// resolve_static_less_variable_splice_text), `depth` steps down a chain of
// whole references and single-reference operands; each step reads one
// declaration, so a chain costs its length.
std::optional<std::string> unrounded_operand(std::string_view name, std::size_t scope,
                                             const StaticLessLookupContext& context,
                                             std::size_t depth) {
  // No active set guards this walk, so the limit is what bounds it when names lead back to each
  // other. An indirect name is left out because its target is known only after its pointer has
  // been resolved.
  if (depth >= STATIC_LESS_RESOLUTION_DEPTH_LIMIT || name.starts_with("@@")) return std::nullopt;
  const auto* declaration = find_static_less_variable_declaration(context, scope, name);
  if (!declaration) return std::nullopt;
  const std::string_view value = trim(declaration->value);
  if (value.find_first_of("~`") != std::string_view::npos ||
      !safety::static_stylesheet_composite_value_is_safe(value) ||
      context_predicate_answer(value, scope, declaration, context)) {
    return std::nullopt;
  }
  const auto references = variable_references_of(value);
  const auto properties =
      variable_references::collect_static_less_property_variable_references(value);
  // One reference at most keeps the recursion a straight line. With two per step the work could
  // double at every level.
  if (!references || !properties || !properties->empty() || references->size() > 1) {
    return std::nullopt;
  }
  const bool whole_reference = references->size() == 1 && references->front().start == 0 &&
                               references->front().end == value.size();
  // For `@a: @b` the operand is whatever `@b` stands for, with no text of its own around it.
  if (whole_reference)
    return unrounded_operand(references->front().name, scope, context, depth + 1);
  // Bare text such as `10px`, or an open sum such as `1px + 2px`, ends here without an operand,
  // and resolve_static_less_variable_splice_text then keeps the reduced value.
  if (!static_less_value_is_one_operand(value)) return std::nullopt;
  if (references->empty()) {
    if (!safety::static_stylesheet_literal_value_is_safe(value)) return std::nullopt;
    return std::string(value);
  }
  const StaticStylesheetVariableReference& reference = references->front();
  std::optional<std::string> inner = unrounded_operand(reference.name, scope, context, depth + 1);
  // The inner name is no call or group itself, so its ordinary value is put in. An escape is
  // refused, since its text would lose the mark that it is one.
  if (!inner) {
    StaticLessActiveSet fresh;
    auto resolved =
        resolve_static_less_variable_value_in_scope(reference.name, scope, context, fresh);
    if (!resolved || resolved->escaped) return std::nullopt;
    inner = std::move(resolved->text);
  }
  // With `@a: floor(@b)` and `@b: 1.5px`, the part before the reference is `floor(`, the inner
  // text `1.5px` and the rest `)`, which gives `floor(1.5px)` without computing the call.
  std::string out(value.substr(0, reference.start));
  out += *inner;
  out.append(value.substr(reference.end));
  return out;
}

// Works on text rather than on a name, so it serves both the declared value of a property and a
// variable's value that contains property references. It holds no key itself; the properties it
// names do so when they are resolved.
StaticStylesheetAbstractResolution property_abstract_value(std::string_view value,
                                                           std::size_t scope,
                                                           const StaticLessLookupContext& context,
                                                           StaticLessActiveSet& active,
                                                           uint64_t fuel) {
  const auto references =
      variable_references::collect_static_less_property_variable_references(value);
  if (!references) return raw(value);
  if (references->empty()) {
    if (safety::static_stylesheet_literal_value_is_safe(value)) return resolved(std::string(value));
    return raw(value);
  }
  if (!splice_is_safe(value)) return raw(value);
  auto text = splice_abstract(value, *references, context.memo, [&](const std::string& name) {
    return resolve_static_less_property_abstract_value_in_scope(name, scope, context, active, fuel);
  });
  if (auto* stopped = std::get_if<StaticStylesheetAbstractResolution>(&text)) return *stopped;
  return resolved(std::move(std::get<std::string>(text)));
}

bool is_blank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

bool is_operator(char byte) { return byte == '+' || byte == '-' || byte == '*' || byte == '/'; }

bool is_name_byte(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
}

// Whether `text` computes: a part of it, outside quoted strings and
// parentheses, is an operator or holds one past its sign. Less computes such
// a value before it is read where the reference stands, and nowhere else
// reads it alike; a parenthesised group or a call it computes wherever it
// stands.
bool holds_operation(std::string_view text) {
  const auto parts =
      zavel_value_lattice::functions::split_top_level_whitespace_value_components(text);
  // Text that cannot be split counts as an operation, so the splice is refused rather than guessed
  // at.
  if (!parts) return true;
  for (const std::string& part : *parts) {
    if (part.starts_with('"') || part.starts_with('\'') || part.starts_with('~')) continue;
    if (part.size() == 1 && is_operator(part[0])) return true;
    variable_references::ParenthesisDepthScanner depths(part);
    // The search starts at the second byte so that a leading sign is passed over. `1px+2px` has
    // its plus at index 3 and outside parentheses, so it computes; `+5px` does not, and the plus
    // in `calc(1px+2px)` lies at depth one and is passed over.
    for (std::size_t at = part.find_first_of("+*/", 1); at != std::string::npos;
         at = part.find_first_of("+*/", at + 1)) {
      if (depths.depth_at(at) == 0) return true;
    }
  }
  return false;
}

// Whether `text` is one plain operand: one part, no list and no quote. Less
// groups nothing else alike beside an operator or alone in parentheses
// (`("x.png")` and `(1px 2px)` are refused).
bool is_plain_operand(std::string_view text) {
  const auto items = zavel_value_lattice::functions::split_top_level_value_arguments(text);
  const auto parts =
      zavel_value_lattice::functions::split_top_level_whitespace_value_components(text);
  // The quote test is waived for text that starts with `~`, so an escaped string may pass as an
  // operand where a plain string may not.
  return items && items->size() == 1 && parts && parts->size() == 1 &&
         (text.starts_with('~') || text.find_first_of("\"'") == std::string_view::npos);
}

// Enters one resolution step: false past the depth budget, which the memo
// counts, so that no answer that met it is remembered.
bool enter(const StaticLessDepthStep& step, StaticLessActiveSet& active,
           StaticLessEvaluationMemo* memo) {
  // The depth is recorded before the test, so a refused step also counts towards the deepest point
  // reached.
  active.deepest = std::max(active.deepest, active.depth);
  if (step.entered()) return true;
  if (memo) ++memo->depth_refusals;
  return false;
}

// What `compute` answers for `name` in `scope`, from the context's memo when
// it holds an answer that fits in the depth left. An answer does not depend
// on the rest of the path: a cycle through a name already on it also runs
// through `name` itself, so `name` fails from any path. Only the depth
// budget differs by path, hence the height kept with each answer.
template <class Compute>
std::optional<StaticLessValueText> remembered(const StaticLessLookupContext& context,
                                              StaticLessActiveSet& active, std::size_t scope,
                                              std::string_view name, Compute&& compute) {
  StaticLessEvaluationMemo* memo = context.memo;
  if (!memo) return compute();
  std::pair<std::size_t, std::string> key{scope, std::string(name)};
  const auto known = memo->resolutions.find(key);
  if (known != memo->resolutions.end() &&
      active.depth + known->second.height <= STATIC_LESS_RESOLUTION_DEPTH_LIMIT) {
    // Taking a remembered answer counts as having gone that deep; otherwise the enclosing answer
    // would be kept with too small a height. At depth 10, a height of 3 raises `deepest` to at
    // least 13.
    active.deepest = std::max(active.deepest, active.depth + known->second.height);
    return known->second.value;
  }
  // The name is already being resolved further up this path, so this is a cycle. Nothing is stored
  // here; storing is left to the outer resolution of the same name.
  if (active.keys.contains(key)) return std::nullopt;
  const std::size_t refusals = memo->depth_refusals;
  const std::size_t outer_deepest = active.deepest;
  // Set back to the current depth so that the height covers this resolution alone. Entered at
  // depth 4 and reaching 7, it has height 3, even if an earlier sibling had reached 9; that 9 is
  // restored by the maximum below. The subtraction assumes that `depth` is back at its value on
  // entry.
  active.deepest = active.depth;
  std::optional<StaticLessValueText> value = compute();
  const std::size_t height = active.deepest - active.depth;
  active.deepest = std::max(outer_deepest, active.deepest);
  // After a refusal the value may be absent just for lack of depth, and a shorter path could still
  // find it. Without one, an absent value is stored like a present one, so a name that cannot be
  // resolved is worked out once.
  if (memo->depth_refusals == refusals) {
    memo->resolutions.insert_or_assign(std::move(key),
                                       StaticLessEvaluationMemo::Resolution{value, height});
  }
  return value;
}

// The abstract twin of `remembered`: an answer holds for any fuel larger
// than what its resolution spent below its own.
template <class Compute>
StaticStylesheetAbstractResolution
remembered_abstract(const StaticLessLookupContext& context, const StaticLessActiveSet& active,
                    std::size_t scope, std::string_view name, uint64_t fuel, Compute&& compute) {
  StaticLessEvaluationMemo* memo = context.memo;
  if (!memo) return compute();
  std::pair<std::size_t, std::string> key{scope, std::string(name)};
  const auto known = memo->abstract_resolutions.find(key);
  // Fuel must exceed the height and not merely equal it, because a step that arrives with 0 is
  // refused. An answer of height 4 therefore needs at least 5.
  if (known != memo->abstract_resolutions.end() && fuel > known->second.height) {
    // Reports the fuel that the remembered answer would have got down to, so that the enclosing
    // height includes it: 10 with height 4 counts as having reached 6.
    memo->lowest_fuel = std::min(memo->lowest_fuel, fuel - known->second.height);
    return known->second.answer;
  }
  // The refusal is counted so that no enclosing answer built on it is stored, since more fuel
  // could change it.
  if (fuel == 0) {
    ++memo->fuel_refusals;
    memo->lowest_fuel = 0;
    return top(StaticValueResolutionReason::FuelExhausted);
  }
  // The name is already on this path. `compute` runs into the held key and answers with the reason
  // Cycle, and this answer is not stored.
  if (active.keys.contains(key)) return compute();
  const std::size_t refusals = memo->fuel_refusals;
  const uint64_t outer_lowest = memo->lowest_fuel;
  // Starts the measurement at this resolution's own fuel. Entered with 10 and getting down to 7,
  // it has height 3; the lower mark of the enclosing resolution is merged back afterwards.
  memo->lowest_fuel = fuel;
  StaticStylesheetAbstractResolution answer = compute();
  const uint64_t height = fuel - memo->lowest_fuel;
  memo->lowest_fuel = std::min(outer_lowest, memo->lowest_fuel);
  if (memo->fuel_refusals == refusals) {
    memo->abstract_resolutions.insert_or_assign(
        std::move(key), StaticLessEvaluationMemo::AbstractResolution{answer, height});
  }
  return answer;
}

}  // namespace

// Decides whether `value`, put in place of the bytes from `start` to `end`, still reads as the
// same single value there. Whoever splices a part of a text has to ask this, since a wrong yes
// changes the meaning of the output without an error.
bool static_less_splice_stands_apart(std::string_view text, std::size_t start, std::size_t end,
                                     std::string_view value, bool escaped) {
  if (holds_operation(value)) return false;
  // What may touch a value without joining it: blanks, separators, brackets,
  // operators and comparisons.
  constexpr std::string_view APART_BEFORE = ",(:;{}+-*/<>=";
  constexpr std::string_view APART_AFTER = ",);{}!+-*/<>=";
  if (start > 0) {
    // The byte directly before must not join the value: in `x@a` the letter would run into it,
    // while `x,@a` is fine. At the start of the text there is no neighbour to check.
    const char before = text[start - 1];
    if (!is_blank(before) && APART_BEFORE.find(before) == std::string_view::npos) return false;
  }
  if (end < text.size() && !is_blank(text[end]) &&
      APART_AFTER.find(text[end]) == std::string_view::npos) {
    return false;
  }
  while (start > 0 && is_blank(text[start - 1])) --start;
  while (end < text.size() && is_blank(text[end])) ++end;
  // Both ends have just been moved over blanks, so `1px + @a` is treated like `1px+@a`. The tests
  // for touching bytes above need the original positions and must stay before that move.
  const bool beside_operator =
      (start > 0 && is_operator(text[start - 1])) || (end < text.size() && is_operator(text[end]));
  // Alone in parentheses that call nothing: a group Less computes. Inside
  // url() Less reads a variable only as a string or a word.
  const bool opens_group = start > 0 && text[start - 1] == '(';
  // Walks back over the name in front of the parenthesis. In `floor(@a)` the parenthesis is at
  // index 5 and the walk ends at 0, so `called` is `floor`; for a bare group it is empty.
  std::size_t name = start > 0 ? start - 1 : 0;
  while (name > 0 && is_name_byte(text[name - 1])) --name;
  const std::string_view called = opens_group ? text.substr(name, start - 1 - name) : "";
  // Setting the bit 0x20 folds ASCII upper case to lower case, so `URL(` is recognised as well as
  // `url(`.
  if (opens_group && called.size() == 3 && (called[0] | 0x20) == 'u' && (called[1] | 0x20) == 'r' &&
      (called[2] | 0x20) == 'l') {
    return false;
  }
  // `( @a )` counts as alone, whereas `(@a, 1px)` and `floor(@a)` do not.
  const bool alone_in_group =
      opens_group && called.empty() && end < text.size() && text[end] == ')';
  // An escape is a string to Less's operators.
  if (beside_operator && escaped) return false;
  // A list such as `1px 2px` may thus replace the reference in `x @a`, but not the one in `(@a)`
  // or `2 * @a`.
  return !(beside_operator || alone_in_group) || is_plain_operand(value);
}

// Joins the text between the references with their resolved values. The references must be in
// ascending order and must not overlap, because the stretch between two of them is copied by
// subtracting positions. `escaped` is set when a value is an escape and is not cleared here, so
// the caller initialises it, and it may be set even when nothing is returned.
std::optional<std::string> splice_static_less_references(
    std::string_view text, std::span<const StaticStylesheetVariableReference> references,
    bool& escaped, StaticLessEvaluationMemo* memo, const StaticLessReferenceValue& resolve) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  variable_references::ParenthesisDepthScanner depths(text);
  for (const StaticStylesheetVariableReference& reference : references) {
    out.append(text.substr(copied, reference.start - copied));
    std::optional<StaticLessValueText> value = resolve(reference);
    // Charged before the value is appended, so chains that multiply their text stop at the budget
    // and not after the memory is spent. The text around the references is not charged.
    if (!value || (memo && !memo->charge(value->text.size()))) return std::nullopt;
    escaped = escaped || value->escaped;
    // Read before the value is moved from in the next statement.
    const bool is_escape = value->escaped;
    std::optional<std::string> spliced =
        depths.depth_at(reference.start) > 0
            ? static_less_parenthesised_splice_text(std::move(*value))
            : std::move(value->text);
    // A reference that is the entire text has no neighbours, so it may be replaced even by a value
    // that fails the test for standing apart.
    const bool whole = reference.start == 0 && reference.end == text.size();
    if (!spliced || (!whole && !static_less_splice_stands_apart(
                                   text, reference.start, reference.end, *spliced, is_escape))) {
      return std::nullopt;
    }
    out += *spliced;
    copied = reference.end;
  }
  out.append(text.substr(copied));
  return out;
}

// Inside parentheses a value becomes an argument. `1px, 2px` in `max(@a)` would turn one argument
// into two, so a list is refused, and an escape has to be written as an escaped string again to
// stay one.
std::optional<std::string> static_less_parenthesised_splice_text(StaticLessValueText value) {
  if (value.escaped) return escaped_string_form(std::move(value.text));
  const auto items = zavel_value_lattice::functions::split_top_level_value_arguments(value.text);
  if (!items || items->size() != 1) return std::nullopt;
  return std::move(value.text);
}

StaticLessEvaluationMemo::StaticLessEvaluationMemo(std::size_t source_bytes)
    : budget_left_(output_budget::evaluation_output_budget(source_bytes)) {}

bool StaticLessEvaluationMemo::charge(std::size_t bytes) {
  // The first refusal is final: with 10 bytes left, a charge of 12 fails, and a later charge of 1
  // fails too. Comparing before subtracting keeps the remainder from going below zero.
  if (exhausted_ || bytes > budget_left_) {
    exhausted_ = true;
    return false;
  }
  budget_left_ -= bytes;
  return true;
}

// Null when no scope on the chain declares the name. The pointer leads into the map of the context
// and is valid only while that entry exists.
const declarations::StaticStylesheetVariableDeclaration*
find_static_less_variable_declaration(const StaticLessLookupContext& context, std::size_t scope,
                                      std::string_view name) {
  return find_visible(context.variables, context.scopes, scope, name);
}

const std::string* find_static_less_property_declaration(const StaticLessLookupContext& context,
                                                         std::size_t scope, std::string_view key) {
  return find_visible(context.properties, context.scopes, scope, key);
}

// `@@name` gives `@name`, the variable whose value holds the real name. A bare `@@` is too short
// and gives nothing.
std::optional<std::string> static_less_indirect_variable_pointer_name(std::string_view name) {
  if (name.size() < 3 || !name.starts_with("@@")) return std::nullopt;
  const std::string_view rest = name.substr(2);
  if (!safety::static_less_mixin_name_part_is_safe(rest)) return std::nullopt;
  return "@" + std::string(rest);
}

std::optional<std::string> static_less_indirect_variable_target_name(std::string_view value) {
  std::string_view text = trim(value);
  std::string content;
  if (auto quoted = less_strings::static_less_quoted_string(text)) {
    content = std::move(quoted->content);
    // `text` becomes a view of `content`, which is therefore declared outside the block. A value
    // `"color"` and a value `@color` both lead to `@color`.
    text = content;
  }
  if (text.starts_with('@')) text.remove_prefix(1);
  if (!safety::static_less_mixin_name_part_is_safe(text)) return std::nullopt;
  return "@" + std::string(text);
}

std::optional<StaticLessValueText>
resolve_static_less_variable_value_in_scope(std::string_view name, std::size_t scope,
                                            const StaticLessLookupContext& context,
                                            StaticLessActiveSet& active) {
  return remembered(context, active, scope, name, [&]() -> std::optional<StaticLessValueText> {
    const StaticLessDepthStep step(active.depth, STATIC_LESS_RESOLUTION_DEPTH_LIMIT);
    if (!enter(step, active, context.memo)) return std::nullopt;
    // With `@name: "color"`, `@@name` first resolves `@name` and then `@color`, both from the same
    // scope. The indirect name itself is not held in the active set; a cycle through it is caught
    // at the ordinary names it leads to.
    if (const auto pointer = static_less_indirect_variable_pointer_name(name)) {
      const auto named =
          resolve_static_less_variable_value_in_scope(*pointer, scope, context, active);
      if (!named || named->escaped) return std::nullopt;
      const auto target = static_less_indirect_variable_target_name(named->text);
      if (!target) return std::nullopt;
      return resolve_static_less_variable_value_in_scope(*target, scope, context, active);
    }
    auto value = resolve_held(active, scope, name,
                              [&] { return variable_value(name, scope, context, active); });
    // Tested on the finished text, since splicing can bring two blanks together that were apart in
    // the parts.
    if (value && value->escaped && !static_less_unquoted_blanks_survive(value->text)) {
      return std::nullopt;
    }
    return value;
  });
}

std::optional<StaticLessValueText>
resolve_static_less_variable_splice_text(std::string_view name, std::size_t scope,
                                         const StaticLessLookupContext& context,
                                         StaticLessActiveSet& active) {
  // The ordinary value is resolved first even though the unrounded text may replace it, because it
  // decides whether the name resolves at all and whether it is an escape.
  auto value = resolve_static_less_variable_value_in_scope(name, scope, context, active);
  if (!value || value->escaped) return value;
  // For `@a: (1px / 3)` the group goes in as written, if the safety tests admit it, in place of a
  // computed number that may have lost digits. The surrounding operation then works on the exact
  // quotient.
  if (auto exact = unrounded_operand(name, scope, context, active.depth)) {
    return StaticLessValueText{.text = std::move(*exact), .escaped = false};
  }
  return value;
}

// Walks string by string: `~"a\b"` answers true, while `"a\"b"` answers false because a plain
// string may hold backslashes.
bool static_less_escape_holds_backslash(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (byte != '"' && byte != '\'') continue;
    const bool escaped = at > 0 && text[at - 1] == '~';
    for (++at; at < text.size() && text[at] != byte; ++at) {
      if (text[at] != '\\') continue;
      if (escaped) return true;
      // Steps over the byte after a backslash, so that an escaped quote does not end the string
      // and shift the reading of everything after it.
      ++at;
    }
  }
  return false;
}

bool static_less_unquoted_blanks_survive(std::string_view text) {
  // The test for empty text has to come first, as `front` and `back` need at least one byte. `a b`
  // passes; `a  b` with two blanks and ` a` do not.
  return !text.empty() && !is_blank(text.front()) && !is_blank(text.back()) &&
         std::adjacent_find(text.begin(), text.end(), [](char left, char right) {
           return is_blank(left) && is_blank(right);
         }) == text.end();
}

// True for a group such as `(1px + 2px)` or a single call such as `floor(1.5px)`. The name may be
// empty, and `%` is admitted in it, which covers the Less format function `%(...)`.
bool static_less_value_is_one_operand(std::string_view text) {
  text = trim(text);
  std::size_t at = 0;
  while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) ||
                              text[at] == '-' || text[at] == '_' || text[at] == '%')) {
    ++at;
  }
  if (at >= text.size() || text[at] != '(' || text.back() != ')') return false;
  // The parenthesis opened at `at` must close at the very end.
  std::size_t depth = 0;
  // Starts on the opening parenthesis, so the depth is at least one whenever a closing one is met.
  // In `(1px) + (2px)` it returns to zero at index 4, before the end, so the text is not one
  // operand although both outer bytes fit.
  for (std::size_t inside = at; inside < text.size(); ++inside) {
    const char byte = text[inside];
    if (byte == '"' || byte == '\'') {
      // Skips quoted text, in which a parenthesis opens or closes nothing.
      for (++inside; inside < text.size() && text[inside] != byte; ++inside) {
        if (text[inside] == '\\') ++inside;
      }
    } else if (byte == '(') {
      ++depth;
    } else if (byte == ')' && --depth == 0) {
      return inside + 1 == text.size();
    }
  }
  return false;
}

std::optional<StaticLessValueText> resolve_static_less_property_value_in_scope_with_position(
    std::string_view key, std::size_t scope, const StaticLessLookupContext& context,
    StaticLessActiveSet& active, std::size_t position) {
  // Properties and variables share one store of answers, looked up by scope and name. A property
  // key spelled like a variable name would therefore be given that variable's answer.
  return remembered(context, active, scope, key, [&]() -> std::optional<StaticLessValueText> {
    const StaticLessDepthStep step(active.depth, STATIC_LESS_RESOLUTION_DEPTH_LIMIT);
    if (!enter(step, active, context.memo)) return std::nullopt;
    return resolve_held(active, scope, key, [&]() -> std::optional<StaticLessValueText> {
      const std::string* value = find_static_less_property_declaration(context, scope, key);
      if (!value) return std::nullopt;
      return resolve_static_less_property_value_text_with_position(trim(*value), scope, context,
                                                                   active, position);
    });
  });
}

std::optional<StaticLessValueText> resolve_static_less_property_value_text_with_position(
    std::string_view text, std::size_t scope, const StaticLessLookupContext& context,
    StaticLessActiveSet& active, std::size_t position) {
  const auto references =
      variable_references::collect_static_less_property_variable_references(text);
  if (!references) return std::nullopt;
  if (references->empty()) return plain_value(text);
  if (!splice_is_safe(text)) return std::nullopt;
  bool escaped = false;
  std::optional<std::string> spliced = splice_static_less_references(
      text, *references, escaped, context.memo,
      [&](const StaticStylesheetVariableReference& reference) {
        // Goes back through the function that takes a key, so nested properties are held, counted
        // for depth and remembered like the first one.
        return resolve_static_less_property_value_in_scope_with_position(reference.name, scope,
                                                                         context, active, position);
      });
  if (!spliced) return std::nullopt;
  if (escaped) return StaticLessValueText{.text = std::move(*spliced), .escaped = true};
  return reduce(std::move(*spliced));
}

StaticStylesheetAbstractResolution
resolve_static_less_variable_abstract_value_in_scope(std::string_view name, std::size_t scope,
                                                     const StaticLessLookupContext& context,
                                                     StaticLessActiveSet& active, uint64_t fuel) {
  return remembered_abstract(
      context, active, scope, name, fuel, [&]() -> StaticStylesheetAbstractResolution {
        // With a memo this case has been answered before `compute` is called; without one this is
        // the test that ends the descent and keeps `fuel - 1` from wrapping around.
        if (fuel == 0) return top(StaticValueResolutionReason::FuelExhausted);
        if (const auto pointer = static_less_indirect_variable_pointer_name(name)) {
          // The pointer and its target each get the same reduced fuel, so fuel bounds the length
          // of a path and not the total number of lookups.
          auto named = resolve_static_less_variable_abstract_value_in_scope(
              *pointer, scope, context, active, fuel - 1);
          if (!named.rendered_value) return top(named.reason);
          const auto target = static_less_indirect_variable_target_name(*named.rendered_value);
          if (!target) return raw(*named.rendered_value);
          return resolve_static_less_variable_abstract_value_in_scope(*target, scope, context,
                                                                      active, fuel - 1);
        }
        const auto* declaration = find_static_less_variable_declaration(context, scope, name);
        if (!declaration) return top(StaticValueResolutionReason::UnresolvedReference);
        // Taken after the lookup, so an undeclared name is reported as unresolved and not as a
        // cycle. The key is held until the lambda returns, which covers both splices below.
        const ActiveKey key(active, scope, name);
        if (!key.inserted()) return top(StaticValueResolutionReason::Cycle);
        const std::string_view value = trim(declaration->value);
        if (auto answer = context_predicate_answer(value, scope, declaration, context)) {
          return resolved(std::move(*answer));
        }
        const auto references = variable_references_of(value);
        const auto properties =
            variable_references::collect_static_less_property_variable_references(value);
        if (!references || !properties) return raw(value);
        if (references->empty() && properties->empty()) {
          if (safety::static_stylesheet_literal_value_is_safe(value))
            return resolved(std::string(value));
          return raw(value);
        }
        if (!safety::static_stylesheet_composite_value_is_safe(value)) return raw(value);
        auto spliced =
            splice_abstract(value, *references, context.memo, [&](const std::string& reference) {
              return resolve_static_less_variable_abstract_value_in_scope(reference, scope, context,
                                                                          active, fuel - 1);
            });
        if (auto* stopped = std::get_if<StaticStylesheetAbstractResolution>(&spliced))
          return *stopped;
        std::string text = std::move(std::get<std::string>(spliced));
        if (!properties->empty()) {
          // Property references start with an empty set and the full fuel limit, not with what is
          // left of `fuel`. The property path does not lead back into variables, so the new set
          // hides no cycle through the names held here.
          StaticLessActiveSet fresh;
          auto answer =
              resolve_static_less_property_references_in_value(text, scope, context, fresh);
          if (!answer.rendered_value) return top(answer.reason);
          text = std::move(*answer.rendered_value);
        }
        return resolved(std::move(text));
      });
}

StaticStylesheetAbstractResolution
resolve_static_less_property_abstract_value_in_scope(std::string_view key, std::size_t scope,
                                                     const StaticLessLookupContext& context,
                                                     StaticLessActiveSet& active, uint64_t fuel) {
  return remembered_abstract(
      context, active, scope, key, fuel, [&]() -> StaticStylesheetAbstractResolution {
        if (fuel == 0) return top(StaticValueResolutionReason::FuelExhausted);
        const std::string* value = find_static_less_property_declaration(context, scope, key);
        if (!value) return top(StaticValueResolutionReason::UnresolvedReference);
        const ActiveKey held(active, scope, key);
        if (!held.inserted()) return top(StaticValueResolutionReason::Cycle);
        // Takes one unit per declaration; the callee hands the rest on to the nested properties
        // unchanged.
        return property_abstract_value(trim(*value), scope, context, active, fuel - 1);
      });
}

StaticStylesheetAbstractResolution
resolve_static_less_property_references_in_value(std::string_view value, std::size_t scope,
                                                 const StaticLessLookupContext& context,
                                                 StaticLessActiveSet& active) {
  return property_abstract_value(value, scope, context, active,
                                 model::STATIC_VALUE_RESOLUTION_FUEL_LIMIT);
}

namespace {

// Whether `text` is one unsigned number with an optional unit.
bool is_unsigned_number(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.')) {
    ++at;
  }
  // At least one digit or dot is required, so a bare word such as `px` is no number. `12.5px` and
  // `50%` pass, `-1px` and `1px 2px` do not.
  if (at == 0) return false;
  while (at < text.size() &&
         (std::isalpha(static_cast<unsigned char>(text[at])) || text[at] == '%')) {
    ++at;
  }
  return at == text.size();
}

}  // namespace

// Tells whether a minus can stand directly before the text. `5px` and `(1px + 2px)` qualify;
// `-5px` would give two signs, and `floor(1px)` would read as a name that begins with a minus.
bool static_less_value_is_negatable(std::string_view text) {
  text = trim(text);
  return is_unsigned_number(text) ||
         (text.starts_with('(') && static_less_value_is_one_operand(text));
}

// Builds the edit that writes `value` over a reference and deals with a minus sign directly before
// it. No edit is returned when the sign and the value cannot be joined.
std::optional<edits::StaticStylesheetEvaluationEdit>
static_less_reference_edit(std::string_view text, std::size_t start, std::size_t end,
                           std::string value) {
  const bool negated = start > 0 && start <= text.size() && text[start - 1] == '-';
  if (!negated || static_less_value_is_negatable(value)) {
    return edits::StaticStylesheetEvaluationEdit{
        .replacement = std::move(value), .start = start, .end = end};
  }
  const std::size_t sign = start - 1;
  // The sign negates when it opens the text or follows a blank, an opening parenthesis, a
  // separator or an operator. In `10px-@a` it follows a letter and counts as a subtraction.
  const bool unary =
      sign == 0 || std::string_view(" \t\r\n(,:*/+").find(text[sign - 1]) != std::string_view::npos;
  if (!unary || !value.starts_with('-') || !is_unsigned_number(std::string_view(value).substr(1))) {
    return std::nullopt;
  }
  // Two signs cancel out: for `-@a` with the value `-5px` the edit begins at the sign and writes
  // `5px`. The range grows by one byte to the left, which matters to whoever orders edits or
  // checks them for overlap.
  return edits::StaticStylesheetEvaluationEdit{
      .replacement = value.substr(1), .start = sign, .end = end};
}

}  // namespace zavel_scss_eval::static_stylesheet::less_variables
