/*
 * Tracks which values a CSS property may hold, as texts with optional typed scalars. Text is
 * trimmed and canonicalised into a value that is bottom, raw or exact, and joins widen such values
 * to finite sets or keep them at top. For a cascade branch, candidates are filtered by the
 * requested context, then reduced to one winner or to the set of distinct forms, and the result is
 * paired with the spelling used by the candidates. The comparison at the end uses only the typed
 * scalars of exact values. The functions share no state and work on their arguments alone.
 */
#include "zavel-abstract-value/src/property_value.hpp"

#include "zavel-abstract-value/src/typed_value.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <set>
#include <utility>
#include <variant>

namespace zavel_abstract_value::property_value {
namespace {

using Value = AbstractCssValueV0;
using PropertyValue = AbstractPropertyValueV0;
using Candidate = AbstractPropertyValueCandidateV0;
using Typed = AbstractCssTypedValueV0;

// The typed payload of one text: its scalar as an exact typed value.
std::optional<Typed> typed_exact_of(std::string_view text) {
  auto scalar = typed_value::abstract_css_typed_scalar_from_text(text);
  if (!scalar) return std::nullopt;
  return Typed{Typed::Exact{.value = std::move(*scalar)}};
}

// The payload of a finite set, made afresh from its members: the typed join
// of the scalars of those members that have a canonical form with one.
std::optional<Typed> typed_payload_of_members(const std::vector<std::string>& members) {
  std::optional<Typed> accumulator;
  for (const std::string& member : members) {
    const auto canonical = zavel_value_lattice::canonicalize_css_value(member);
    // Members without a canonical form or a scalar are skipped and do not void the payload. A
    // payload on a set thus does not prove that every member is typed.
    if (!canonical) continue;
    auto typed = typed_exact_of(*canonical);
    if (!typed) continue;
    accumulator = typed_value::join_abstract_css_typed_values(accumulator, typed);
  }
  return accumulator;
}

// The byte length of the white space that `text` starts with.
std::size_t leading_white_space_length(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Decodes whole code points, since white space may take more than one byte in UTF-8. The
    // returned length then always ends on a character boundary.
    const auto code_point = zavel_syntax::utf8::decode(text, at);
    if (!zavel_value_lattice::is_white_space(code_point.value)) break;
    at += code_point.length;
  }
  return at;
}

// How a candidate reads in results: the canonical form of its trimmed value,
// or the trimmed value itself; none when that is empty.
std::optional<std::string> display_form(const Candidate& candidate) {
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(candidate.value);
  if (trimmed.empty()) return std::nullopt;
  return zavel_value_lattice::canonicalize_css_value(trimmed).value_or(std::string(trimmed));
}

// A candidate without a pseudo-state matches any requested one, but a candidate with one needs the
// same: a `hover` candidate fails both for `focus` and for no state. Condition contexts must agree
// in length and order. Layer name and order count only with `exact_layer`.
bool candidate_matches(const Candidate& candidate, std::string_view property_name,
                       const std::optional<std::string>& pseudo_state,
                       std::span<const std::string> condition_context,
                       const std::optional<std::string>& layer_name,
                       std::optional<int32_t> layer_order, bool exact_layer) {
  if (candidate.property_name != property_name) return false;
  if (candidate.pseudo_state && candidate.pseudo_state != pseudo_state) return false;
  if (!std::ranges::equal(candidate.condition_context, condition_context)) return false;
  if (!exact_layer) return true;
  return candidate.layer_name == layer_name && candidate.layer_order == layer_order;
}

// The winner of several matches when their source orders compare: the
// greatest (cascade rank, source order), the later of equal pairs. None
// when one order is missing or not vouched for.
const Candidate* single_winner(const std::vector<const Candidate*>& matched, bool exact_layer) {
  // A lone match needs no contest and is handled by the caller's set of forms. Without an exact
  // layer, matches may come from different layers, so no winner is picked.
  if (matched.size() < 2 || !exact_layer) return nullptr;
  const bool comparable = std::ranges::all_of(matched, [](const Candidate* candidate) {
    return candidate->source_order_comparable && candidate->source_order.has_value();
  });
  // One match without a comparable order is enough to give up, because it might beat any of the
  // others.
  if (!comparable) return nullptr;
  const Candidate* winner = matched.front();
  for (const Candidate* candidate : matched) {
    // Pairs compare by rank first, so (2, 1) beats (1, 9). With `>=`, a later candidate replaces
    // an earlier one of equal rank and order, so the order of `matched` decides ties.
    if (std::pair(candidate->cascade_rank, *candidate->source_order) >=
        std::pair(winner->cascade_rank, *winner->source_order)) {
      winner = candidate;
    }
  }
  return winner;
}

// The trimmed value of the first match that `accepts`, when it is not empty.
template <class Accepts>
std::optional<std::string> first_spelling(const std::vector<const Candidate*>& matched,
                                          Accepts accepts) {
  for (const Candidate* candidate : matched) {
    const std::string_view trimmed = zavel_value_lattice::trim_white_space(candidate->value);
    if (!trimmed.empty() && accepts(*candidate)) return std::string(trimmed);
  }
  return std::nullopt;
}

// The candidates' own spelling of a value shown in the display fields.
std::optional<std::string> spelling_with_display_form(const std::vector<const Candidate*>& matched,
                                                      std::string_view form) {
  return first_spelling(
      matched, [form](const Candidate& candidate) { return display_form(candidate) == form; });
}

}  // namespace

// Turns a value into the list of its texts. Top has no finite list and is shown by the marker
// "<top>", while bottom gives an empty list. Callers that treat the texts as real CSS must deal
// with top first, as the join below does.
std::vector<std::string> flatten_css_value_set(const AbstractCssValueV0& value) {
  if (const auto* exact = std::get_if<Value::Exact>(&value.shape)) return {exact->value};
  if (const auto* raw = std::get_if<Value::Raw>(&value.shape)) return {raw->value};
  if (const auto* set = std::get_if<Value::FiniteSet>(&value.shape)) return set->values;
  if (std::holds_alternative<Value::Top>(value.shape)) return {"<top>"};
  return {};
}

// Blank text becomes bottom, text without a canonical form is kept trimmed as raw, and the rest is
// exact. The scalar is read from the canonical text, so spellings with the same canonical form get
// the same payload.
AbstractCssValueV0 abstract_css_value_from_text(std::string_view text) {
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(text);
  if (trimmed.empty()) return {Value::Bottom{}};
  auto canonical = zavel_value_lattice::canonicalize_css_value(trimmed);
  if (!canonical) return {Value::Raw{.value = std::string(trimmed)}};
  auto typed = typed_exact_of(*canonical);
  return {Value::Exact{.value = std::move(*canonical), .typed = std::move(typed)}};
}

// Joins two values into one that covers both. The checks run from special to general: bottom adds
// nothing, top absorbs, equal texts keep their shape, and the rest is merged as a set of texts.
AbstractCssValueV0 join_abstract_css_values(const AbstractCssValueV0& left,
                                            const AbstractCssValueV0& right) {
  if (std::holds_alternative<Value::Bottom>(left.shape)) return right;
  if (std::holds_alternative<Value::Bottom>(right.shape)) return left;
  // Must come before the merge below, where the "<top>" marker would otherwise become an ordinary
  // member of a finite set.
  if (std::holds_alternative<Value::Top>(left.shape) ||
      std::holds_alternative<Value::Top>(right.shape)) {
    return {Value::Top{}};
  }
  const auto* left_raw = std::get_if<Value::Raw>(&left.shape);
  const auto* right_raw = std::get_if<Value::Raw>(&right.shape);
  if (left_raw && right_raw && left_raw->value == right_raw->value) return left;
  const auto* left_exact = std::get_if<Value::Exact>(&left.shape);
  const auto* right_exact = std::get_if<Value::Exact>(&right.shape);
  // Equal texts may still carry different payloads, so these are joined rather than taken from one
  // side.
  if (left_exact && right_exact && left_exact->value == right_exact->value) {
    return {Value::Exact{.value = left_exact->value,
                         .typed = typed_value::join_abstract_css_typed_values(left_exact->typed,
                                                                              right_exact->typed)}};
  }
  // The ordered set drops duplicates and sorts, so the members do not depend on which side came
  // first. Joining exact "b" with the set {a, b} gives {a, b}.
  std::set<std::string> texts;
  for (const Value* side : {&left, &right}) {
    for (std::string& text : flatten_css_value_set(*side)) texts.insert(std::move(text));
  }
  if (texts.empty()) return {Value::Bottom{}};
  // Reached when the sides differ in shape but hold one text between them, such as raw "x" and
  // exact "x". The result is then exact, with its payload read anew from the text.
  if (texts.size() == 1) {
    std::string text = *texts.begin();
    auto typed = typed_exact_of(text);
    return {Value::Exact{.value = std::move(text), .typed = std::move(typed)}};
  }
  std::vector<std::string> values(texts.begin(), texts.end());
  // The payload is rebuilt from the merged members, not joined from the payloads of the two sides,
  // so it depends only on the texts in the set.
  auto typed = typed_payload_of_members(values);
  return {Value::FiniteSet{.values = std::move(values), .typed = std::move(typed)}};
}

bool abstract_css_values_canonically_equal(std::string_view left, std::string_view right) {
  return zavel_value_lattice::css_values_canonically_equal(left, right);
}

// Looks for the first "var(" anywhere in the text and returns the name after it. For "calc(var(
// --gap , 4px) * 2)" the rest after the call starts with a space, which is skipped, and the name
// ends at the next space, giving "--gap". Later calls are not tried when the first has no name
// starting with "--".
std::optional<std::string> referenced_custom_property_name(std::string_view text) {
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(text);
  const std::size_t call = trimmed.find("var(");
  if (call == std::string_view::npos) return std::nullopt;
  std::string_view rest = trimmed.substr(call + 4);
  rest.remove_prefix(leading_white_space_length(rest));
  if (!rest.starts_with("--")) return std::nullopt;
  std::size_t end = 0;
  // The name runs to white space, ")" or ",". With none of these it runs to the end of the text,
  // so an unclosed call still yields a name.
  while (end < rest.size()) {
    const auto code_point = zavel_syntax::utf8::decode(rest, end);
    if (zavel_value_lattice::is_white_space(code_point.value) || code_point.value == ')' ||
        code_point.value == ',') {
      break;
    }
    end += code_point.length;
  }
  return std::string(rest.substr(0, end));
}

// The reference check comes first, so a value that merely contains a `var()` call, such as
// "calc(1px + var(--a))", becomes a reference to `--a` and not an exact value.
AbstractPropertyValueV0
abstract_property_value_from_single_candidate(std::string_view property_name,
                                              const std::optional<std::string>& pseudo_state,
                                              std::string_view value) {
  if (auto name = referenced_custom_property_name(value)) {
    return {PropertyValue::CustomPropertyReference{.property_name = std::string(property_name),
                                                   .custom_property_name = std::move(*name),
                                                   .pseudo_state = pseudo_state}};
  }
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(value);
  return {PropertyValue::Exact{
      .property_name = std::string(property_name),
      .value = zavel_value_lattice::canonicalize_css_value(trimmed).value_or(std::string(trimmed)),
      .pseudo_state = pseudo_state}};
}

// Filters the candidates, settles the value, and then picks the texts to display for it. The
// request is echoed in the result, and both the total and the matched number of candidates are
// kept.
AbstractPropertyValueNarrowingV0 narrow_abstract_property_value_for_cascade_branch(
    std::string_view property_name, const std::optional<std::string>& requested_pseudo_state,
    std::span<const std::string> requested_condition_context,
    const std::optional<std::string>& requested_layer_name,
    std::optional<int32_t> requested_layer_order, bool exact_layer,
    std::span<const AbstractPropertyValueCandidateV0> candidates) {
  AbstractPropertyValueNarrowingV0 narrowing{
      .property_name = std::string(property_name),
      .requested_pseudo_state = requested_pseudo_state,
      .requested_condition_context = {requested_condition_context.begin(),
                                      requested_condition_context.end()},
      .requested_layer_name = requested_layer_name,
      .requested_layer_order = requested_layer_order,
      .requested_layer_scope = exact_layer ? "exactLayer" : "anyLayer",
      .candidate_count = candidates.size(),
  };

  // Pointers into `candidates`, in its order. That order matters twice: the winner among equal
  // pairs is the last, while a displayed spelling is taken from the first that fits.
  std::vector<const Candidate*> matched;
  for (const Candidate& candidate : candidates) {
    if (candidate_matches(candidate, property_name, requested_pseudo_state,
                          requested_condition_context, requested_layer_name, requested_layer_order,
                          exact_layer)) {
      matched.push_back(&candidate);
    }
  }
  narrowing.matched_candidate_count = matched.size();

  const Candidate* winner = single_winner(matched, exact_layer);
  // With a winner the other matches have no influence on the value. Without one, each match could
  // apply, so all their forms are collected.
  if (winner) {
    narrowing.value = abstract_property_value_from_single_candidate(
        property_name, requested_pseudo_state,
        zavel_value_lattice::trim_white_space(winner->value));
  } else {
    std::set<std::string> forms;
    std::set<std::string> pseudo_states;
    for (const Candidate* candidate : matched) {
      // Collecting forms instead of raw texts merges spellings of one value: two matches with the
      // same canonical form leave a single entry and lead to a single value, not a set. Blank
      // matches add nothing.
      if (auto form = display_form(*candidate)) forms.insert(std::move(*form));
      if (candidate->pseudo_state) pseudo_states.insert(*candidate->pseudo_state);
    }
    // Covers both no match at all and matches whose values are all blank.
    if (forms.empty()) {
      narrowing.value = {PropertyValue::Bottom{.property_name = std::string(property_name)}};
    } else if (forms.size() == 1) {
      narrowing.value = abstract_property_value_from_single_candidate(
          property_name, requested_pseudo_state, *forms.begin());
    } else {
      // Members stay plain texts here, so a `var()` call among several forms is not turned into a
      // reference.
      narrowing.value = {
          PropertyValue::FiniteSet{.property_name = std::string(property_name),
                                   .values = {forms.begin(), forms.end()},
                                   .pseudo_states = {pseudo_states.begin(), pseudo_states.end()}}};
    }
  }

  // The value holds canonical text, which may differ from what was written. The display fields
  // restore a candidate's own spelling where one is found.
  if (const auto* exact = std::get_if<PropertyValue::Exact>(&narrowing.value.shape)) {
    if (winner) {
      const std::string_view trimmed = zavel_value_lattice::trim_white_space(winner->value);
      // A winner with a blank value leaves the display value unset.
      if (!trimmed.empty()) narrowing.display_value = std::string(trimmed);
    } else {
      narrowing.display_value =
          spelling_with_display_form(matched, exact->value).value_or(exact->value);
    }
  } else if (const auto* set = std::get_if<PropertyValue::FiniteSet>(&narrowing.value.shape)) {
    // One display text is added per member, in the same order, so both lists can be read side by
    // side by index.
    for (const std::string& value : set->values) {
      narrowing.display_values.push_back(
          spelling_with_display_form(matched, value).value_or(value));
    }
  } else if (const auto* reference =
                 std::get_if<PropertyValue::CustomPropertyReference>(&narrowing.value.shape)) {
    const std::string& name = reference->custom_property_name;
    // Matches are compared by the name they refer to, so the displayed text may hold more than the
    // bare call, such as a fallback in "var(--a, 1px)".
    narrowing.display_value = first_spelling(matched, [&name](const Candidate& candidate) {
                                return referenced_custom_property_name(candidate.value) == name;
                              }).value_or("var(" + name + ")");
  }
  return narrowing;
}

}  // namespace zavel_abstract_value::property_value

namespace zavel_abstract_value::typed_value {

// Answers only when both sides are exact, carry an exact scalar and have comparable numbers. In
// other cases the result is empty, meaning undecided, which callers must keep apart from false.
std::optional<bool>
compare_abstract_css_values_with_typed_payloads(const AbstractCssValueV0& left,
                                                CssValueComparison comparison,
                                                const AbstractCssValueV0& right) {
  // The comparable number of a value, when it is exact with an exact scalar.
  const auto comparable =
      [](const AbstractCssValueV0& value) -> std::optional<std::pair<uint8_t, double>> {
    const auto* exact = std::get_if<AbstractCssValueV0::Exact>(&value.shape);
    if (!exact || !exact->typed) return std::nullopt;
    const auto* scalar = std::get_if<AbstractCssTypedValueV0::Exact>(&exact->typed->shape);
    if (!scalar) return std::nullopt;
    return typed_scalar_comparable_number(scalar->value);
  };
  const auto l = comparable(left);
  const auto r = comparable(right);
  // The first half of each pair must agree before the numbers are compared, since numbers under
  // different tags have no common scale.
  if (!l || !r || l->first != r->first) return std::nullopt;
  // Unit conversions leave rounding noise (2.54cm is 1in only up to it).
  // Values that close are equal, so neither is less than the other: a pair
  // is never both equal and strictly ordered.
  constexpr double TOLERANCE = 1e-9;
  // For 1 and 1.0000000005 the gap is 5e-10, below the tolerance: equal, less-or-equal and
  // greater-or-equal hold, while not-equal, less and greater do not.
  const bool close = std::fabs(l->second - r->second) <= TOLERANCE;
  const bool less = !close && l->second < r->second;
  const bool greater = !close && l->second > r->second;
  switch (comparison) {
  case CssValueComparison::Equal:
    return close;
  case CssValueComparison::NotEqual:
    return !close;
  case CssValueComparison::Less:
    return less;
  case CssValueComparison::LessOrEqual:
    return less || close;
  case CssValueComparison::Greater:
    return greater;
  case CssValueComparison::GreaterOrEqual:
    break;
  }
  // `GreaterOrEqual`, and any larger ordinal read from outside.
  return greater || close;
}

}  // namespace zavel_abstract_value::typed_value
