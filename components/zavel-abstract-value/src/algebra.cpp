#include "zavel-abstract-value/src/algebra.hpp"

#include "zavel-abstract-value/src/automaton.hpp"
#include "zavel-abstract-value/src/domain.hpp"
#include "zavel-abstract-value/src/reduced_product.hpp"
#include "zavel-abstract-value/src/selector_projection.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zavel_abstract_value::algebra {
namespace {

using Value = AbstractClassValueV0;
using Kind = AbstractClassValueKind;
using Provenance = AbstractClassValueProvenanceV0;
using automaton::BoundedFiniteLanguage;

template <class... Lambdas> struct Overloaded : Lambdas... { using Lambdas::operator()...; };
// Spelled out: not every compiler deduces an aggregate's arguments.
template <class... Lambdas> Overloaded(Lambdas...) -> Overloaded<Lambdas...>;

Value top_value(Provenance tag) { return Value{.shape = Value::Top{.provenance = tag}}; }

bool is_bottom(const Value& value) { return class_value_kind(value) == Kind::Bottom; }
bool is_top(const Value& value) { return class_value_kind(value) == Kind::Top; }

// The kinds that reduce to a product of constraints (top aside, which every
// operation settles first).
bool is_constraint_kind(const Value& value) {
  const Kind kind = class_value_kind(value);
  return kind >= Kind::Prefix && kind <= Kind::Composite;
}

// The strings of `value` when it lists them inside the operand wall; none for
// the constraint kinds and top, for a malformed automaton and for a language
// over a limit.
std::optional<BoundedFiniteLanguage> finite_language(const Value& value) {
  automaton::FiniteLanguageOutcome outcome =
      automaton::bounded_finite_language_with_operand_wall(value, automaton::OperandWall::Unset);
  if (auto* language = std::get_if<BoundedFiniteLanguage>(&outcome)) return std::move(*language);
  return std::nullopt;
}

bool admits(const Value& value, std::string_view text) {
  return selector_projection::abstract_value_matches_string(value, text);
}

// A malformed value may state a minimum near the largest 64-bit number; a
// minimum that saturates still bounds every string from below.
uint64_t saturating_sum(uint64_t left, uint64_t right) {
  constexpr uint64_t MAX = std::numeric_limits<uint64_t>::max();
  return right > MAX - left ? MAX : left + right;
}

uint64_t length(std::string_view text) { return text.size(); }

// The value of the strings starting with `prefix`, ending with `suffix` and at
// least `min_length` bytes long, normalised by its constructor.
Value affixes(std::string prefix, std::string suffix, std::optional<uint64_t> min_length = {}) {
  return domain::prefix_suffix_class_value(std::move(prefix), std::move(suffix), min_length,
                                           std::nullopt);
}

// The left operand's start and the right operand's end: each string of the
// concatenation holds both whole, one after the other, so they cannot overlap.
Value separate_affixes(const std::string& prefix, const std::string& suffix) {
  return affixes(prefix, suffix, length(prefix) + length(suffix));
}

// Inclusion by the shapes of prefixes and suffixes alone.
bool affixes_included(const Value& left, const Value& right) {
  return std::visit(Overloaded{
                        [](const Value::Prefix& l, const Value::Prefix& r) {
                          return l.prefix.starts_with(r.prefix);
                        },
                        [](const Value::Suffix& l, const Value::Suffix& r) {
                          return l.suffix.ends_with(r.suffix);
                        },
                        [](const Value::PrefixSuffix& l, const Value::Prefix& r) {
                          return l.prefix.starts_with(r.prefix);
                        },
                        [](const Value::PrefixSuffix& l, const Value::Suffix& r) {
                          return l.suffix.ends_with(r.suffix);
                        },
                        [](const Value::PrefixSuffix& l, const Value::PrefixSuffix& r) {
                          return l.prefix.starts_with(r.prefix) && l.suffix.ends_with(r.suffix) &&
                                 l.min_length >= r.min_length;
                        },
                        [](const auto&, const auto&) { return false; },
                    },
                    left.shape, right.shape);
}

// Two prefixes (or two suffixes) joined by what they share up to a token
// boundary; none when they share nothing meaningful or are other shapes.
std::optional<Value> join_common_affix(const Value& left, const Value& right) {
  return std::visit(
      Overloaded{
          [](const Value::Prefix& l, const Value::Prefix& r) -> std::optional<Value> {
            auto common = reduced_product::join_prefixes(l.prefix, r.prefix);
            if (!common) return std::nullopt;
            return Value{.shape = Value::Prefix{.prefix = std::move(*common),
                                                .provenance = Provenance::PrefixJoinLcp}};
          },
          [](const Value::Suffix& l, const Value::Suffix& r) -> std::optional<Value> {
            auto common = reduced_product::join_suffixes(l.suffix, r.suffix);
            if (!common) return std::nullopt;
            return Value{.shape = Value::Suffix{.suffix = std::move(*common),
                                                .provenance = Provenance::SuffixJoinLcs}};
          },
          [](const auto&, const auto&) -> std::optional<Value> { return std::nullopt; },
      },
      left.shape, right.shape);
}

// The strings of `strings` that `keep` accepts, in their order, as a value.
template <class Keep> Value kept_strings(const std::vector<std::string>& strings, Keep&& keep) {
  // Copied out rather than filtered as a view, which clang cannot compile
  // against this standard library.
  std::vector<std::string> kept;
  for (const std::string& string : strings) {
    if (keep(string)) kept.push_back(string);
  }
  return automaton::automaton_class_value_from_owned_values(std::move(kept),
                                                            Provenance::FiniteSetWideningAutomaton);
}

// What exact strings, finite sets, prefixes, suffixes and prefixSuffix values
// guarantee of their concatenation: the left side's start, the right side's
// end and the least length of both. A finite set contributes the common part
// of its strings cut at a token boundary; a side that guarantees nothing at
// the join leaves only what the other end states. None for other pairs.
std::optional<Value> concatenate_affix_shapes(const Value& left, const Value& right) {
  using Exact = Value::Exact;
  using FiniteSet = Value::FiniteSet;
  using Prefix = Value::Prefix;
  using Suffix = Value::Suffix;
  using Both = Value::PrefixSuffix;
  using Result = std::optional<Value>;
  const auto unrepresentable = [] { return top_value(Provenance::ConcatenationUnrepresentable); };
  return std::visit(
      Overloaded{
          [](const Exact& l, const Prefix& r) -> Result { return affixes(l.value + r.prefix, ""); },
          [](const Exact& l, const Suffix& r) -> Result {
            return separate_affixes(l.value, r.suffix);
          },
          [](const Exact& l, const Both& r) -> Result {
            return affixes(l.value + r.prefix, r.suffix,
                           saturating_sum(length(l.value), r.min_length));
          },
          // The strings v + p are a language of their own, walked inside the
          // wall like any other, so a set of malformed size followed by a long
          // prefix cannot make the work grow with the product of the two.
          [&](const FiniteSet& l, const Prefix& r) -> Result {
            automaton::FiniteLanguageWalk walk;
            for (const std::string& value : l.values) {
              if (!walk.add(value + r.prefix)) return top_value(*walk.limit());
            }
            const std::vector<std::string> heads = walk.take_distinct();
            std::string common = domain::meaningful_longest_common_prefix(heads);
            if (common.empty()) return unrepresentable();
            return affixes(std::move(common), "");
          },
          [](const FiniteSet& l, const Suffix& r) -> Result {
            return affixes(domain::meaningful_longest_common_prefix(l.values), r.suffix,
                           length(r.suffix));
          },
          [](const Prefix& l, const Exact& r) -> Result {
            return separate_affixes(l.prefix, r.value);
          },
          [](const Prefix& l, const FiniteSet& r) -> Result {
            return separate_affixes(l.prefix, domain::meaningful_longest_common_suffix(r.values));
          },
          [](const Prefix& l, const Prefix&) -> Result { return affixes(l.prefix, ""); },
          [](const Prefix& l, const Suffix& r) -> Result {
            return separate_affixes(l.prefix, r.suffix);
          },
          [](const Prefix& l, const Both& r) -> Result {
            return separate_affixes(l.prefix, r.suffix);
          },
          [&](const Suffix&, const FiniteSet& r) -> Result {
            std::string tail = domain::meaningful_longest_common_suffix(r.values);
            if (tail.empty()) return unrepresentable();
            return affixes("", std::move(tail));
          },
          [](const Suffix&, const Suffix& r) -> Result { return affixes("", r.suffix); },
          [](const Suffix&, const Both& r) -> Result { return affixes("", r.suffix); },
          [](const Both& l, const Exact& r) -> Result {
            return affixes(l.prefix, l.suffix + r.value,
                           saturating_sum(length(r.value), l.min_length));
          },
          // Only the common tail of the right strings ends the result: the
          // left suffix is followed by whatever precedes that tail in each
          // right string, so it is not part of the guaranteed end.
          [](const Both& l, const FiniteSet& r) -> Result {
            std::string tail = domain::meaningful_longest_common_suffix(r.values);
            const uint64_t min_length = saturating_sum(length(tail), l.min_length);
            return affixes(l.prefix, std::move(tail), min_length);
          },
          [](const Both& l, const Prefix&) -> Result { return affixes(l.prefix, ""); },
          [](const Both& l, const Suffix& r) -> Result {
            return separate_affixes(l.prefix, r.suffix);
          },
          [](const Both& l, const Both& r) -> Result {
            return affixes(l.prefix, r.suffix, saturating_sum(length(l.prefix), r.min_length));
          },
          [](const auto&, const auto&) -> Result { return std::nullopt; },
      },
      left.shape, right.shape);
}

}  // namespace

bool abstract_class_value_is_subset(const AbstractClassValueV0& left,
                                    const AbstractClassValueV0& right) {
  if (left == right || is_bottom(left) || is_top(right)) return true;
  if (is_top(left)) return false;
  if (const auto language = finite_language(left)) {
    const auto admitted = [&](const std::string& text) { return admits(right, text); };
    if (std::ranges::all_of(language->strings, admitted)) return true;
  }
  return affixes_included(left, right) ||
         reduced_product::reduced_product_class_value_is_subset(left, right);
}

AbstractClassValueV0 join_abstract_class_values(const AbstractClassValueV0& left,
                                                const AbstractClassValueV0& right) {
  if (abstract_class_value_is_subset(left, right)) return right;
  if (abstract_class_value_is_subset(right, left)) return left;
  if (auto joined = automaton::join_automaton_class_values(left, right)) return std::move(*joined);
  if (auto joined = join_common_affix(left, right)) return std::move(*joined);
  if (is_constraint_kind(left) && is_constraint_kind(right)) {
    if (auto joined = reduced_product::join_reduced_product_class_values(left, right)) {
      return std::move(*joined);
    }
  }
  return top_value(Provenance::JoinUnrepresentable);
}

AbstractClassValueV0 intersect_abstract_class_values(const AbstractClassValueV0& left,
                                                     const AbstractClassValueV0& right) {
  if (is_bottom(left) || is_bottom(right)) return Value{};
  if (is_top(left)) return right;
  if (is_top(right)) return left;
  const std::optional<BoundedFiniteLanguage> left_language = finite_language(left);
  const std::optional<BoundedFiniteLanguage> right_language = finite_language(right);
  if (left_language && right_language) {
    return kept_strings(left_language->strings, [&](const std::string& text) {
      return std::ranges::binary_search(right_language->strings, text);
    });
  }
  if (left_language) {
    return kept_strings(left_language->strings,
                        [&](const std::string& text) { return admits(right, text); });
  }
  if (right_language) {
    return kept_strings(right_language->strings,
                        [&](const std::string& text) { return admits(left, text); });
  }
  // Neither lists its strings. Two constraint kinds meet in the reduced
  // product, and are empty exactly when their constraints contradict. A finite
  // set or automaton that cannot be listed (over the wall, or malformed) has
  // no product either, and its strings are unknown here: every operand still
  // bounds the intersection from above, so the one that says most is kept.
  const bool left_reduces = is_constraint_kind(left);
  const bool right_reduces = is_constraint_kind(right);
  if (left_reduces && right_reduces) {
    return reduced_product::intersect_reduced_product_class_values(left, right).value_or(Value{});
  }
  return right_reduces ? right : left;
}

AbstractClassValueV0 concatenate_abstract_class_values(const AbstractClassValueV0& left,
                                                       const AbstractClassValueV0& right) {
  if (is_bottom(left) || is_bottom(right)) return Value{};
  if (is_top(left)) return left;
  if (is_top(right)) return right;
  if (auto product = automaton::concatenate_automaton_class_values(left, right)) {
    return std::move(*product);
  }
  if (auto shaped = concatenate_affix_shapes(left, right)) return std::move(*shaped);
  if (is_constraint_kind(left) && is_constraint_kind(right)) {
    if (auto product = reduced_product::concatenate_reduced_product_class_values(left, right)) {
      return std::move(*product);
    }
  }
  return top_value(Provenance::ConcatenationUnrepresentable);
}

}  // namespace zavel_abstract_value::algebra
