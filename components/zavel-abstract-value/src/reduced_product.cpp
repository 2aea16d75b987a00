/*
 * Reduces class values to products of five axes, computes on those axes and turns the results back
 * into values. Value entry points run both operands through reduce_class_value_product, combine
 * the products with a Product method and rebuild a value with into_abstract_value; join and
 * concatenation first try the automaton module. The iteration folds a list of constraints into one
 * running product by repeated intersect, logging a step per input it looks at, then meets the
 * inputs again to test stability. The per-expression entry point builds such lists from type
 * facts. No state outlives a call.
 */
#include "zavel-abstract-value/src/reduced_product.hpp"

#include "zavel-abstract-value/src/automaton.hpp"
#include "zavel-abstract-value/src/domain.hpp"
#include "zavel-abstract-value/src/facts.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace zavel_abstract_value::reduced_product {
namespace {

using Value = AbstractClassValueV0;
using Kind = AbstractClassValueKind;
using Provenance = AbstractClassValueProvenanceV0;
using Product = ReducedClassValueProductDomainV0;

// Minimums read from JSON may be anywhere up to the largest 64-bit value.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  // Comparing b with the room left above a avoids computing a sum that wraps. With a two below the
  // maximum the room is 2, so b = 2 still adds exactly and b = 3 gives the maximum.
  return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

std::string union_char_sets(std::string_view a, std::string_view b) {
  // Appending can repeat characters, as "ab" and "bc" give "abbc", so the text is normalised back
  // into a character set.
  return domain::normalize_char_set(std::string(a).append(b));
}

// Strings drawn from two allowances draw from their union; a side that allows
// any character lets the result allow any.
std::optional<std::string> union_allowances(const std::optional<std::string>& a,
                                            const std::optional<std::string>& b) {
  // An absent allowance means unrestricted, not empty, so it must win over the other side's set.
  if (!a || !b) return std::nullopt;
  return union_char_sets(*a, *b);
}

// A product with no affix, no allowance and no required character can only
// state a minimum length, which no value shape carries alone.
std::optional<Product> unless_unconstrained(Product product) {
  // Affixes and the allowance count by presence, not content: an empty prefix or an empty allowed
  // set still keeps the product.
  const bool says_something =
      product.prefix || product.suffix || product.allowed_chars || !product.must_chars.empty();
  if (!says_something) return std::nullopt;
  return product;
}

// The affix both sides share at a token boundary, as `common` finds it;
// absent when it is empty or either side has none.
std::optional<std::string> join_affixes(const std::optional<std::string>& a,
                                        const std::optional<std::string>& b,
                                        std::string (*common)(std::span<const std::string>)) {
  if (!a || !b) return std::nullopt;
  // The temporary array holds copies of both texts until the call returns, and the shared affix
  // comes back as a string of its own, so nothing refers to the array afterwards.
  std::string shared = common(std::array{*a, *b});
  if (shared.empty()) return std::nullopt;
  return shared;
}

// `extends(x, y)` tells whether x starts, or for suffixes ends, with y. For prefixes "btn-" and
// "btn-primary" the first test fails and the second holds, so the longer b is returned; equal
// texts return a. With one side absent the other is taken unchanged, which is why absence is never
// a conflict.
template <class Extends>
AffixIntersection intersect_affixes(const std::optional<std::string>& a,
                                    const std::optional<std::string>& b, Extends extends) {
  if (!a || !b) return a ? a : b;
  if (extends(*a, *b)) return a;
  if (extends(*b, *a)) return b;
  return AffixConflict{};
}

// The characters a value allows, when it restricts them.
std::optional<std::string> allowance(bool may_include_other_chars, std::string_view may_chars) {
  // Once other characters may occur, the listed ones restrict nothing, so `may_chars` is ignored.
  if (may_include_other_chars) return std::nullopt;
  return domain::normalize_char_set(may_chars);
}

// Bottom, exact, finite sets and automata: their strings are known, and the
// value lattice handles them by those.
template <class Shape> std::optional<Product> reduce_shape(const Shape&) { return std::nullopt; }

// Plain overloads are preferred to the template above for their exact shape. A new constraint
// shape without its own overload would still compile, but would fall to the template and have no
// product.
std::optional<Product> reduce_shape(const Value::Prefix& prefix) {
  return Product{.prefix = prefix.prefix};
}

std::optional<Product> reduce_shape(const Value::Suffix& suffix) {
  return Product{.suffix = suffix.suffix};
}

std::optional<Product> reduce_shape(const Value::PrefixSuffix& affixes) {
  return Product{
      .prefix = affixes.prefix, .suffix = affixes.suffix, .min_length = affixes.min_length};
}

// The must set is normalised here because later steps compare products member by member, and the
// same set spelled in two ways would count as a change.
std::optional<Product> reduce_shape(const Value::CharInclusion& inclusion) {
  return Product{
      .must_chars = domain::normalize_char_set(inclusion.must_chars),
      .allowed_chars = allowance(inclusion.may_include_other_chars, inclusion.may_chars),
  };
}

std::optional<Product> reduce_shape(const Value::Composite& composite) {
  return Product{
      .prefix = composite.prefix,
      .suffix = composite.suffix,
      .must_chars = domain::normalize_char_set(composite.must_chars),
      .allowed_chars = allowance(composite.may_include_other_chars, composite.may_chars),
      .min_length = composite.min_length,
  };
}

// Top reduces to the empty product rather than to absence. It is therefore neutral in a meet,
// while a join with it loses every affix, allowance and required character and ends absent.
std::optional<Product> reduce_shape(const Value::Top&) { return Product{}; }

// Each value entry point meets or combines the products of two values and
// turns the result back into a value with its own tag.
template <class Combine>
std::optional<Value> combine_reduced(const Value& a, const Value& b, Provenance provenance,
                                     Combine combine) {
  // The operands stay in order because concatenation is not symmetric. An absent result can mean
  // that an operand has no product or that `combine` found nothing to return; the caller cannot
  // tell which from the result.
  std::optional<Product> left = reduce_class_value_product(a);
  if (!left) return std::nullopt;
  const std::optional<Product> right = reduce_class_value_product(b);
  if (!right) return std::nullopt;
  std::optional<Product> combined = combine(*left, *right);
  if (!combined) return std::nullopt;
  return std::move(*combined).into_abstract_value(provenance);
}

// The two texts of a step are one catalogue entry, so an operation never
// travels with another's reason.
struct StepText {
  std::string_view operation;
  std::string_view reason;
};

constexpr StepText SKIPPED_STEP = {
    "skipNonReducedProductInput",
    "exact, finite, and bottom inputs are handled by the outer value lattice"};
constexpr StepText MET_STEP = {"meetReducedProductConstraint",
                               "intersection refines Pr x Su x CI axes without widening"};
constexpr StepText COLLAPSED_STEP = {"meetReducedProductConstraint",
                                     "incompatible reduced-product axes collapse to bottom"};

// The running result of an iteration as a value, leaving the product as it is.
Value running_value(const Product& current) {
  // The conversion consumes its product, so it is given a copy and the iteration can go on meeting
  // constraints with the original.
  return Product(current).into_abstract_value(Provenance::CompositeJoin);
}

// The value constraints one expression's facts state, in the order prefix,
// suffix, characters. The prefix and suffix values are built directly, so
// that an empty text stays a constraint of its own.
std::vector<Value> constraints_of_facts(const ExternalStringTypeFactsV0& facts) {
  std::vector<Value> constraints;
  if (facts.prefix) constraints.push_back({Value::Prefix{.prefix = *facts.prefix}});
  if (facts.suffix) constraints.push_back({Value::Suffix{.suffix = *facts.suffix}});
  // The flag alone is enough to state a character constraint, even when it is false. Facts left
  // out are passed on as empty sets and a false flag.
  if (facts.char_must || facts.char_may || facts.may_include_other_chars) {
    constraints.push_back(domain::char_inclusion_class_value(
        facts.char_must.value_or(""), facts.char_may.value_or(""), std::nullopt,
        facts.may_include_other_chars.value_or(false)));
  }
  return constraints;
}

}  // namespace

uint64_t Product::effective_min_length() const {
  // A stated minimum is returned as it stands, without comparing it with the affixes: prefix
  // "btn-" with a minimum of 2 gives 2. Only an absent minimum is derived from the other axes.
  if (min_length) return *min_length;
  return domain::composite_min_length_for_constraints(prefix.value_or(""), suffix.value_or(""),
                                                      must_chars);
}

std::string Product::guaranteed_chars() const {
  return domain::normalize_char_set(must_chars + prefix.value_or("") + suffix.value_or(""));
}

// Each axis is tested on its own, so prefix and suffix may overlap: "aba" meets prefix "ab" and
// suffix "ba" unless a stated minimum above 3 rules it out. Lengths are bytes.
bool Product::matches_string(std::string_view text) const {
  if (min_length && text.size() < *min_length) return false;
  if (prefix && !text.starts_with(*prefix)) return false;
  if (suffix && !text.ends_with(*suffix)) return false;
  if (!domain::char_set_is_subset(guaranteed_chars(), text)) return false;
  return !allowed_chars || domain::char_set_is_subset(text, *allowed_chars);
}

bool Product::is_subset_of(const Product& other) const {
  // The narrower product needs the longer affix: prefix "btn-primary" lies within "btn-", not the
  // other way round. An empty prefix in `other` still requires some prefix here, since presence is
  // tested first.
  if (other.prefix && !(prefix && prefix->starts_with(*other.prefix))) return false;
  if (other.suffix && !(suffix && suffix->ends_with(*other.suffix))) return false;
  // The effective minimum is used on this side so that affixes and required characters can prove
  // the bound even when no minimum is stated.
  if (other.min_length && effective_min_length() < *other.min_length) return false;
  if (!domain::char_set_is_subset(other.must_chars, guaranteed_chars())) return false;
  if (!other.allowed_chars) return true;
  // Without an allowance here, strings may hold characters that `other` excludes, so inclusion
  // cannot be shown.
  return allowed_chars && domain::char_set_is_subset(*allowed_chars, *other.allowed_chars);
}

// Guaranteed characters are intersected instead of the bare must sets, so that a character one
// side holds only through an affix survives. Prefix "ab" joined with required "a" has no common
// prefix but still requires "a". The result's minimum is set explicitly because the affixes that
// forced it may be gone.
std::optional<Product> Product::join(const Product& other) const {
  return unless_unconstrained({
      .prefix = join_prefixes(prefix, other.prefix),
      .suffix = join_suffixes(suffix, other.suffix),
      .must_chars = domain::intersect_char_sets(guaranteed_chars(), other.guaranteed_chars()),
      .allowed_chars = union_allowances(allowed_chars, other.allowed_chars),
      .min_length = std::min(effective_min_length(), other.effective_min_length()),
  });
}

// This suffix and the other prefix end up inside the text, where no axis can place them. Their
// characters are kept through guaranteed_chars and their length through the effective minimums, so
// using the raw members here would lose both. Either side without an allowance makes the result
// unrestricted.
std::optional<Product> Product::concat(const Product& other) const {
  return unless_unconstrained({
      .prefix = prefix,
      .suffix = other.suffix,
      .must_chars = union_char_sets(guaranteed_chars(), other.guaranteed_chars()),
      .allowed_chars = union_allowances(allowed_chars, other.allowed_chars),
      .min_length = saturating_add(effective_min_length(), other.effective_min_length()),
  });
}

std::optional<Product> Product::intersect(const Product& other) const {
  AffixIntersection met_prefix = intersect_prefixes(prefix, other.prefix);
  AffixIntersection met_suffix = intersect_suffixes(suffix, other.suffix);
  // get_if gives null when the variant holds a conflict, and a pointer to a possibly absent affix
  // otherwise. The pointers refer to the two local variants, which the return statement moves
  // from.
  auto* new_prefix = std::get_if<std::optional<std::string>>(&met_prefix);
  auto* new_suffix = std::get_if<std::optional<std::string>>(&met_suffix);
  if (!new_prefix || !new_suffix) return std::nullopt;

  // Only stated minimums are met. If neither side states one the result has none either, and its
  // bound is derived from the met axes when asked for.
  std::optional<uint64_t> new_min_length = min_length ? min_length : other.min_length;
  if (min_length && other.min_length) new_min_length = std::max(*min_length, *other.min_length);

  // The affix characters are folded into the must set so that the check against the allowance
  // below covers them too. Prefix "btn-" met with allowance "abc" fails because "t", "n" and "-"
  // are not allowed. This has to precede the moves in the return statement.
  std::string new_must_chars = domain::normalize_char_set(
      must_chars + other.must_chars + new_prefix->value_or("") + new_suffix->value_or(""));

  std::optional<std::string> new_allowed_chars =
      allowed_chars ? allowed_chars : other.allowed_chars;
  if (allowed_chars && other.allowed_chars) {
    new_allowed_chars = domain::intersect_char_sets(*allowed_chars, *other.allowed_chars);
  }
  if (new_allowed_chars && !domain::char_set_is_subset(new_must_chars, *new_allowed_chars)) {
    return std::nullopt;
  }
  return Product{
      .prefix = std::move(*new_prefix),
      .suffix = std::move(*new_suffix),
      .must_chars = std::move(new_must_chars),
      .allowed_chars = std::move(new_allowed_chars),
      .min_length = new_min_length,
  };
}

Value Product::into_abstract_value(Provenance provenance) && {
  const bool has_affix = prefix || suffix;
  const std::string affix_chars = prefix.value_or("") + suffix.value_or("");
  // Required characters already present in an affix add nothing, so "bn" with prefix "btn-" needs
  // no composite. A product that came out of intersect carries its affix characters in the must
  // set, and this test lets it become a plain affix value again.
  if (!allowed_chars && has_affix && domain::char_set_is_subset(must_chars, affix_chars)) {
    return domain::prefix_suffix_class_value(
        std::move(prefix).value_or(""), std::move(suffix).value_or(""), min_length, provenance);
  }
  if (!has_affix && must_chars.empty()) {
    // A minimum length may still be set here; top cannot state it, so it is dropped.
    if (!allowed_chars) return {Value::Top{.provenance = Provenance::ReducedProductUnconstrained}};
    if (allowed_chars->empty()) return {Value::Bottom{}};
  }
  const bool may_include_other_chars = !allowed_chars;
  // With no allowance the may characters repeat the required ones. They are copied, not moved,
  // because must_chars itself goes into the same value below.
  std::string may_chars = allowed_chars ? std::move(*allowed_chars) : must_chars;
  return domain::composite_class_value({
      .prefix = std::move(prefix),
      .suffix = std::move(suffix),
      .min_length = min_length,
      .must_chars = std::move(must_chars),
      .may_chars = std::move(may_chars),
      .may_include_other_chars = may_include_other_chars,
      .provenance = provenance,
  });
}

// `min_length` reports only a stated minimum and may be absent, while `lower_bound_length` is
// always filled, derived from the other axes if need be.
ReducedClassValueProductV0 Product::into_product_summary(Kind source_kind) const {
  ReducedClassValueProductV0 summary{
      .source_value_kind = source_kind,
      .char_inclusion = {.must_chars = must_chars,
                         .allowed_chars = allowed_chars,
                         .may_include_other_chars = !allowed_chars},
      .min_length = min_length,
      .lower_bound_length = effective_min_length(),
  };
  if (prefix) summary.prefix = ReducedClassValuePrefixAxisV0{.prefix = *prefix};
  if (suffix) summary.suffix = ReducedClassValueSuffixAxisV0{.suffix = *suffix};
  return summary;
}

std::optional<Product> reduce_class_value_product(const Value& value) {
  return std::visit([](const auto& shape) { return reduce_shape(shape); }, value.shape);
}

std::optional<std::string> join_prefixes(const std::optional<std::string>& a,
                                         const std::optional<std::string>& b) {
  return join_affixes(a, b, domain::meaningful_longest_common_prefix);
}

std::optional<std::string> join_suffixes(const std::optional<std::string>& a,
                                         const std::optional<std::string>& b) {
  return join_affixes(a, b, domain::meaningful_longest_common_suffix);
}

AffixIntersection intersect_prefixes(const std::optional<std::string>& a,
                                     const std::optional<std::string>& b) {
  return intersect_affixes(
      a, b, [](std::string_view text, std::string_view start) { return text.starts_with(start); });
}

AffixIntersection intersect_suffixes(const std::optional<std::string>& a,
                                     const std::optional<std::string>& b) {
  return intersect_affixes(
      a, b, [](std::string_view text, std::string_view end) { return text.ends_with(end); });
}

// False covers both a refuted and an undecided inclusion, so it must not be read as proof that the
// first value has strings outside the second.
bool reduced_product_class_value_is_subset(const Value& a, const Value& b) {
  const std::optional<Product> left = reduce_class_value_product(a);
  if (!left) return false;
  const std::optional<Product> right = reduce_class_value_product(b);
  return right && left->is_subset_of(*right);
}

std::optional<Value> join_reduced_product_class_values(const Value& a, const Value& b) {
  // Tried first because exact values, finite sets and automata have no product and would end
  // absent below.
  if (std::optional<Value> joined = automaton::join_automaton_class_values(a, b)) return joined;
  return combine_reduced(
      a, b, Provenance::CompositeJoin,
      [](const Product& left, const Product& right) { return left.join(right); });
}

// Unlike join and concatenation this has no automaton step, so two finite sets give absent. Absent
// is thus not the same as bottom: a caller needing to know whether the values contradict must
// first know that both reduce.
std::optional<Value> intersect_reduced_product_class_values(const Value& a, const Value& b) {
  return combine_reduced(
      a, b, Provenance::CompositeJoin,
      [](const Product& left, const Product& right) { return left.intersect(right); });
}

std::optional<Value> concatenate_reduced_product_class_values(const Value& a, const Value& b) {
  if (std::optional<Value> joined = automaton::concatenate_automaton_class_values(a, b)) {
    return joined;
  }
  return combine_reduced(
      a, b, Provenance::CompositeConcat,
      [](const Product& left, const Product& right) { return left.concat(right); });
}

std::optional<ReducedClassValueProductV0>
summarize_reduced_class_value_product(const Value& value) {
  const std::optional<Product> product = reduce_class_value_product(value);
  if (!product) return std::nullopt;
  return product->into_product_summary(class_value_kind(value));
}

// Each input looked at adds exactly one step. For prefixes "a-", "b-" and "c-" the first is met,
// the second collapses and the third is not reached, giving an input count of 3, an applied count
// of 2 and 2 steps.
ReducedClassValueProductIterationV0
iterate_reduced_class_value_product_constraints(std::span<const Value> values) {
  ReducedClassValueProductIterationV0 iteration{.input_count = values.size()};
  const auto append_step = [&iteration](StepText text, Kind input_kind, Kind result_kind,
                                        bool changed, bool monotone) {
    // The step number is taken before the step is stored, so it starts at 1. The witness flag is
    // only ever narrowed: one step that is not monotone leaves it false for the whole trace.
    iteration.steps.push_back({.iteration = iteration.steps.size() + 1,
                               .operation = text.operation,
                               .input_value_kind = input_kind,
                               .result_kind = result_kind,
                               .changed = changed,
                               .monotone_with_previous = monotone,
                               .reason = text.reason});
    iteration.iteration_count = iteration.steps.size();
    iteration.monotone_witness_valid = iteration.monotone_witness_valid && monotone;
  };

  Product current;
  for (const Value& value : values) {
    const std::optional<Product> constraint = reduce_class_value_product(value);
    if (!constraint) {
      // A skipped input leaves the running product alone, so the step repeats the current kind and
      // counts as unchanged and monotone.
      append_step(SKIPPED_STEP, class_value_kind(value), class_value_kind(running_value(current)),
                  false, true);
      continue;
    }
    // Counted before the meet, so a constraint that causes the collapse is included.
    ++iteration.applied_constraint_count;
    std::optional<Product> next = current.intersect(*constraint);
    if (!next) {
      // Nothing meets every constraint met so far; later ones cannot change
      // that, so they are not looked at.
      append_step(COLLAPSED_STEP, class_value_kind(value), Kind::Bottom, true, true);
      // The early return leaves `final_product` absent and `converged` at its initial true, as no
      // checking pass runs after a collapse.
      iteration.result_kind = Kind::Bottom;
      iteration.result_value = {Value::Bottom{}};
      return iteration;
    }
    // Both comparisons need the previous product and so must come before `current` is replaced.
    // Equality is by member: a first constraint with an empty prefix counts as a change, because a
    // present empty text differs from an absent one.
    const bool is_monotone = next->is_subset_of(current);
    const bool is_changed = *next != current;
    current = std::move(*next);
    append_step(MET_STEP, class_value_kind(value), class_value_kind(running_value(current)),
                is_changed, is_monotone);
  }

  iteration.result_value = running_value(current);
  iteration.result_kind = class_value_kind(iteration.result_value);
  // The summary names the kind of the final result as its source, since no single input produced
  // this product.
  iteration.final_product = current.into_product_summary(iteration.result_kind);
  // Stable means that meeting any reducing input again gives back an equal product. After "btn-"
  // and "btn-primary" the product has the longer prefix, and meeting "btn-" once more keeps it.
  // Inputs without a product cannot disturb it, and an empty list counts as converged.
  iteration.converged = std::ranges::all_of(values, [&current](const Value& value) {
    const std::optional<Product> constraint = reduce_class_value_product(value);
    if (!constraint) return true;
    const std::optional<Product> again = current.intersect(*constraint);
    return again && *again == current;
  });
  return iteration;
}

std::string map_reduced_expression_value_domain_kind(const EngineInputTypeFactEntryV0& entry) {
  return std::string(facts::reduced_value_domain_kind_from_facts(entry.string_type_facts));
}

// Entries without constraints are dropped, so the result can be shorter than the input and
// positions do not match; callers pair results with entries by expression and file. The constraint
// count is between 1 and 3 and equals the iteration's input count.
std::vector<ExpressionDomainReducedProductIterationEntryV0>
iterate_expression_domain_reduced_products(std::span<const EngineInputTypeFactEntryV0> entries) {
  std::vector<ExpressionDomainReducedProductIterationEntryV0> iterations;
  for (const EngineInputTypeFactEntryV0& entry : entries) {
    const std::vector<Value> constraints = constraints_of_facts(entry.string_type_facts);
    if (constraints.empty()) continue;
    iterations.push_back({
        .expression_id = entry.expression_id,
        .file_path = entry.file_path,
        .input_value_kind = map_reduced_expression_value_domain_kind(entry),
        .axis_constraint_count = constraints.size(),
        .iteration = iterate_reduced_class_value_product_constraints(constraints),
    });
  }
  return iterations;
}

}  // namespace zavel_abstract_value::reduced_product
