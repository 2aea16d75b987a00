/*
 * Resolves a variable by finding the declaration visible from a position and following the
 * references in its value in turn. Two paths do this: one gives plain text or none, the other an
 * abstract answer with a reason, limited by fuel. Both record the chain in progress in the
 * caller's active set to stop cycles, keep results per declaration in the index, and charge new
 * text to a budget held there. References in a value are looked up from where that declaration
 * starts, not from where it is used. Their values are spliced in, existence tests rewritten, and
 * the text then reduced.
 */
#include "zavel-scss-eval/src/scss/scss_variables.hpp"

#include "zavel-scss-eval/src/control_flow/scss_metadata.hpp"
#include "zavel-scss-eval/src/scss/scss_callable_dependencies.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_variables {
namespace {

using declarations::StaticStylesheetScopedVariableDeclaration;
using model::StaticValueResolutionReason;
using scss_metadata::MetadataExistence;
using value_resolution_model::raw_static_abstract_value;
using value_resolution_model::resolved_static_abstract_value;
using value_resolution_model::top_static_abstract_value;
using variable_references::StaticStylesheetVariableReference;

using Key = std::tuple<std::string, std::size_t, std::size_t>;

// Takes `key` into the set for as long as it lives.
class ActiveKey {
public:
  // When the key is already in the set, `at_` stays empty: `taken()` is false, and the destructor
  // leaves the key to the outer owner that put it there.
  ActiveKey(StaticScssResolutionSet& active, Key key) : active_(active) {
    auto [at, inserted] = active.insert(std::move(key));
    if (inserted) at_ = at;
  }
  ~ActiveKey() {
    if (at_) active_.erase(*at_);
  }
  // A copy would hold the same iterator and erase it a second time.
  ActiveKey(const ActiveKey&) = delete;
  ActiveKey& operator=(const ActiveKey&) = delete;
  bool taken() const { return at_.has_value(); }

private:
  StaticScssResolutionSet& active_;
  // Held while deeper lookups insert and erase their own keys, so the set's type must keep
  // iterators valid through both.
  std::optional<StaticScssResolutionSet::iterator> at_;
};

// A miss proves absence only when the index sees every declaration; otherwise the name might be
// declared elsewhere and the answer stays open.
MetadataExistence existence(bool found, const StaticScssVariableIndex& index) {
  if (found) return MetadataExistence::Found;
  return index.sees_every_declaration() ? MetadataExistence::NotFound : MetadataExistence::Unknown;
}

// The variable answers of the existence tests as seen from one place.
class VariableMetadataContext : public scss_metadata::ScssMetadataContext {
public:
  VariableMetadataContext(const StaticScssVariableIndex& index, std::size_t position)
      : index_(index), position_(position) {}

  MetadataExistence variable_exists(std::string_view name) const override {
    const auto scope = scopes::static_stylesheet_innermost_scope(index_.scopes(), position_);
    if (!scope) return existence(false, index_);
    return existence(scss_visibility::find_static_scss_variable_declaration(index_, name, *scope,
                                                                            position_) != nullptr,
                     index_);
  }
  // Searches scope 0 directly, whatever scope the position lies in, so a local variable does not
  // answer for a global one.
  MetadataExistence global_variable_exists(std::string_view name) const override {
    return existence(scss_visibility::find_static_scss_variable_declaration_in_scope(
                         index_, name, 0, position_) != nullptr,
                     index_);
  }

protected:
  const StaticScssVariableIndex& index_;
  std::size_t position_;
};

template <class Declaration>
bool declares_callable_before(std::span<const Declaration> declarations, std::string_view name,
                              std::size_t position) {
  // Only the declared name is made canonical, so `name` must arrive in that form. A callable
  // starting at 40 counts for a test at 40 or 90, but not at 39.
  return std::ranges::any_of(declarations, [&](const Declaration& declaration) {
    return declaration.start <= position &&
           static_stylesheet::variables::canonical_scss_callable_name(declaration.name) == name;
  });
}

class FunctionMetadataContext final : public VariableMetadataContext {
public:
  FunctionMetadataContext(const StaticScssFunctionMetadataContext& context,
                          const StaticScssBindings& bound, std::size_t position)
      : VariableMetadataContext(context.variables, position), context_(context), bound_(bound) {}

  MetadataExistence function_exists(std::string_view name) const override {
    return callable_existence(declares_callable_before(context_.functions, name, position_), name);
  }
  MetadataExistence mixin_exists(std::string_view name) const override {
    return callable_existence(declares_callable_before(context_.mixins, name, position_), name);
  }
  // Bound names come first and count as found regardless of position. The global test is not
  // overridden, so a binding does not make a name global.
  MetadataExistence variable_exists(std::string_view name) const override {
    if (bound_.contains(names::canonical_static_scss_variable_name(name))) {
      return MetadataExistence::Found;
    }
    return VariableMetadataContext::variable_exists(name);
  }

private:
  MetadataExistence callable_existence(bool found, std::string_view name) const {
    if (found) return MetadataExistence::Found;
    // The reducer itself finds sass's global functions.
    if (!scss_metadata::static_scss_metadata_name_is_safe(name)) return MetadataExistence::Unknown;
    // The index's flag stands for callables too: a miss among the given declarations means absence
    // only if nothing can be declared out of its sight.
    return existence(false, index_);
  }

  const StaticScssFunctionMetadataContext& context_;
  const StaticScssBindings& bound_;
};

// Cannot fail: when the reducer gives none, the text goes on unchanged.
std::string rewrite_existence_tests(std::string text, std::size_t position,
                                    const StaticScssVariableIndex& index) {
  if (auto rewritten = reduce_static_scss_metadata_with_variable_context(text, position, index)) {
    return std::move(*rewritten);
  }
  return text;
}

std::optional<std::vector<StaticStylesheetVariableReference>>
scss_references(std::string_view value) {
  // Callers tell two cases apart: none means the references could not be read, an empty list means
  // the value has none and is treated as a literal.
  return variable_references::collect_static_stylesheet_variable_references_with_options(value, {});
}

// `value` with each reference replaced by `resolve(reference)`; none as
// soon as one does not resolve or the text grows past the cap.
template <class Resolve>
std::optional<std::string>
splice_references(std::string_view value, std::span<const StaticStylesheetVariableReference> refs,
                  Resolve&& resolve) {
  std::string out;
  // End of the last reference copied over; the references must be in source order without overlap.
  // In "$a + $b" with values 1px and 2px, it moves from 0 to 2, the gap " + " is taken from 2 to
  // 5, and the result is "1px + 2px".
  std::size_t copied = 0;
  for (const StaticStylesheetVariableReference& reference : refs) {
    std::optional<std::string> resolved = resolve(reference);
    if (!resolved) return std::nullopt;
    out.append(value.substr(copied, reference.start - copied));
    out += *resolved;
    copied = reference.end;
    // Tested after each replacement because repeated references multiply text: if each of ten
    // variables names the one before it twice, the last holds 1024 copies of the first.
    if (out.size() > MAX_STATIC_SCSS_RESOLVED_TEXT_BYTES) return std::nullopt;
  }
  out.append(value.substr(copied));
  return out;
}

std::string_view trimmed_value(const StaticStylesheetScopedVariableDeclaration& declaration) {
  return zavel_value_lattice::trim_white_space(declaration.declaration.value);
}

// The text value of `declaration`, its references resolved where it
// starts.
std::optional<std::string>
declaration_text_value(const StaticScssVariableIndex& index,
                       const StaticStylesheetScopedVariableDeclaration& declaration,
                       StaticScssResolutionSet& active) {
  const std::string_view value = trimmed_value(declaration);
  const auto references = scss_references(value);
  if (!references) return std::nullopt;
  const std::size_t start = declaration.declaration.start;
  if (references->empty()) {
    // The literal check below looks at the reduced text, so a value that is no literal as written
    // can still pass once it reduces to one.
    std::string reduced = value_eval::reduce_static_scss_value(
        rewrite_existence_tests(std::string(value), start, index));
    if (!safety::static_stylesheet_literal_value_is_safe(reduced)) return std::nullopt;
    return reduced;
  }
  // Has to be decided before splicing. In Sass `$a/$b` divides, while a written `10px/2` may just
  // be a separator, and the spliced text no longer shows which it was.
  if (!safety::static_stylesheet_composite_value_is_safe(value) ||
      static_scss_value_divides_variables(value)) {
    return std::nullopt;
  }
  // With `$a: 1; $b: $a; .x { $a: 2; c: $b }`, the `$a` inside `$b` is sought from where `$b` is
  // declared, so the later inner `$a` plays no part.
  const auto inner = scopes::static_stylesheet_innermost_scope(index.scopes(), start);
  if (!inner) return std::nullopt;
  auto spliced = splice_references(value, *references, [&](const auto& reference) {
    return resolve_static_scss_variable_value_in_scope(index, reference.name, *inner, start,
                                                       active);
  });
  if (!spliced) return std::nullopt;
  return value_eval::reduce_static_scss_value(
      rewrite_existence_tests(std::move(*spliced), start, index));
}

// An abstract answer with the least fuel that gives it; an answer that ran
// out of fuel may change with more, so it needs "all of it".
struct FueledAnswer {
  StaticStylesheetAbstractResolution answer;
  // An answer reached without following a reference needs one level, hence the default.
  uint64_t needed_fuel = 1;
};

// As the largest value it fails `needed <= fuel` for any smaller fuel, so an exhausted answer is
// not reused as a finished one.
constexpr uint64_t MORE_FUEL = std::numeric_limits<uint64_t>::max();

// Declared ahead because the functions recurse in a ring: position to scope, scope to declaration,
// and declaration back to position for each reference.
FueledAnswer abstract_at_position(const StaticScssVariableIndex& index, std::string_view name,
                                  std::size_t position, StaticScssResolutionSet& active,
                                  uint64_t fuel);

// The abstract value of `declaration` with `fuel` levels left, fuel > 0.
FueledAnswer
declaration_abstract_value(const StaticScssVariableIndex& index,
                           const StaticStylesheetScopedVariableDeclaration& declaration,
                           StaticScssResolutionSet& active, uint64_t fuel) {
  const std::size_t start = declaration.declaration.start;
  const std::string_view value = trimmed_value(declaration);
  const auto references = scss_references(value);
  if (!references) {
    return {raw_static_abstract_value(value, StaticValueResolutionReason::UnsupportedDynamic)};
  }
  if (references->empty()) {
    std::string rewritten = rewrite_existence_tests(std::string(value), start, index);
    std::string reduced = value_eval::reduce_static_scss_value(rewritten);
    if (safety::static_stylesheet_literal_value_is_safe(reduced)) {
      return {resolved_static_abstract_value_preserving_callable_raw(value, reduced)};
    }
    // The raw answer keeps the text from before reduction, with existence tests already rewritten.
    return {raw_static_abstract_value(rewritten, StaticValueResolutionReason::UnsupportedDynamic)};
  }
  if (!safety::static_stylesheet_composite_value_is_safe(value) ||
      static_scss_value_divides_variables(value)) {
    return {raw_static_abstract_value(value, StaticValueResolutionReason::UnsupportedDynamic)};
  }
  uint64_t deepest = 0;
  std::optional<StaticStylesheetAbstractResolution> stopped;
  auto spliced = splice_references(value, *references, [&](const auto& reference) {
    FueledAnswer nested = abstract_at_position(index, reference.name, start, active, fuel - 1);
    deepest = std::max(deepest, nested.needed_fuel);
    // Splicing reports just none, so the nested answer is kept here; it tells a reference without
    // rendered text from a result over the size cap.
    if (!nested.answer.rendered_value) stopped = std::move(nested.answer);
    return stopped ? std::nullopt : std::move(nested.answer.rendered_value);
  });
  // One level more than the deepest reference: a literal `$a` needs 1, `$b: $a` needs 2, and `$c:
  // $b $a` needs 3. MORE_FUEL passes through as it is, since adding one would wrap to 0.
  const uint64_t needed = deepest == MORE_FUEL ? MORE_FUEL : deepest + 1;
  // The reason travels outward unchanged, so a use of `$b: $a` with `$a` undeclared is reported as
  // an unresolved reference.
  if (stopped) return {top_static_abstract_value(stopped->reason), needed};
  if (!spliced) {
    return {raw_static_abstract_value(value, StaticValueResolutionReason::UnsupportedDynamic),
            needed};
  }
  std::string rewritten = rewrite_existence_tests(std::move(*spliced), start, index);
  std::string reduced = value_eval::reduce_static_scss_value(rewritten);
  return {resolved_static_abstract_value_preserving_callable_raw(rewritten, reduced), needed};
}

FueledAnswer abstract_in_scope(const StaticScssVariableIndex& index, std::string_view name,
                               std::size_t scope, std::size_t position,
                               StaticScssResolutionSet& active, uint64_t fuel) {
  if (fuel == 0) {
    return {top_static_abstract_value(StaticValueResolutionReason::FuelExhausted), MORE_FUEL};
  }
  const StaticStylesheetScopedVariableDeclaration* declaration =
      scss_visibility::find_static_scss_variable_declaration(index, name, scope, position);
  if (declaration == nullptr) {
    return {top_static_abstract_value(StaticValueResolutionReason::UnresolvedReference)};
  }
  // Must come before the memo: this test depends on the scope and position of the use, while the
  // memo belongs to the declaration and is shared by its uses.
  if (scss_visibility::static_scss_variable_changes_in_nested_block(index, *declaration, scope,
                                                                    position)) {
    return {top_static_abstract_value(StaticValueResolutionReason::UnsupportedDynamic)};
  }
  // A named object, so the key stays in the set until this function returns and covers the
  // recursion below. It identifies the declaration rather than the place of use.
  const ActiveKey key(active, {names::canonical_static_scss_variable_name(name), declaration->scope,
                               declaration->declaration.start});
  if (!key.taken()) return {top_static_abstract_value(StaticValueResolutionReason::Cycle)};
  // A stored answer holds for any fuel from the least it needs; with less,
  // the deepest reference it followed runs out, and the answer is that.
  auto& memo = index.value_memo(*declaration);
  if (memo.abstract) {
    // An answer needing 3 levels is reused with fuel 5, while fuel 2 gives exhaustion at once. One
    // that ran out with 10 levels runs out again with 8, but is computed anew with 20.
    if (memo.abstract_needed_fuel <= fuel) return {*memo.abstract, memo.abstract_needed_fuel};
    if (memo.abstract_needed_fuel != MORE_FUEL || fuel <= memo.abstract_fuel) {
      return {top_static_abstract_value(StaticValueResolutionReason::FuelExhausted), MORE_FUEL};
    }
  }
  if (index.resolved_text_budget_spent()) {
    return {top_static_abstract_value(StaticValueResolutionReason::FuelExhausted), MORE_FUEL};
  }
  FueledAnswer computed = declaration_abstract_value(index, *declaration, active, fuel);
  // Text the budget refuses is replaced by exhaustion before anything is stored, so the memo does
  // not keep it.
  if (computed.answer.rendered_value &&
      !index.charge_resolved_text(computed.answer.rendered_value->size())) {
    computed = {top_static_abstract_value(StaticValueResolutionReason::FuelExhausted), MORE_FUEL};
  }
  // `memo` was taken before the recursion, so the index must keep entries in place while nested
  // lookups fill others. The three fields belong together: `abstract_fuel` matters when the needed
  // fuel is MORE_FUEL.
  memo.abstract = computed.answer;
  memo.abstract_fuel = fuel;
  memo.abstract_needed_fuel = computed.needed_fuel;
  return computed;
}

FueledAnswer abstract_at_position(const StaticScssVariableIndex& index, std::string_view name,
                                  std::size_t position, StaticScssResolutionSet& active,
                                  uint64_t fuel) {
  const auto scope = scopes::static_stylesheet_innermost_scope(index.scopes(), position);
  if (!scope) return {top_static_abstract_value(StaticValueResolutionReason::UnresolvedReference)};
  return abstract_in_scope(index, name, *scope, position, active, fuel);
}

}  // namespace

std::optional<std::string>
resolve_static_scss_variable_value_in_scope(const StaticScssVariableIndex& index,
                                            std::string_view name, std::size_t scope,
                                            std::size_t position, StaticScssResolutionSet& active) {
  // This path has no fuel; the size of the active set, including keys the caller already holds,
  // bounds the recursion instead.
  if (active.size() >= MAX_STATIC_SCSS_TEXT_RESOLUTION_DEPTH) return std::nullopt;
  const ActiveKey key(active, {names::canonical_static_scss_variable_name(name), scope, position});
  if (!key.taken()) return std::nullopt;
  const StaticStylesheetScopedVariableDeclaration* declaration =
      scss_visibility::find_static_scss_variable_declaration(index, name, scope, position);
  if (declaration == nullptr || scss_visibility::static_scss_variable_changes_in_nested_block(
                                    index, *declaration, scope, position)) {
    return std::nullopt;
  }
  auto& memo = index.value_memo(*declaration);
  // Two optionals deep: an empty outer one means not computed yet, an empty inner one means
  // computed without a value, which is not tried again.
  if (!memo.text) {
    if (index.resolved_text_budget_spent()) return std::nullopt;
    memo.text = declaration_text_value(index, *declaration, active);
    // `emplace()` sets the outer optional with an empty inner one, so refused text is remembered
    // as having no value.
    if (*memo.text && !index.charge_resolved_text((*memo.text)->size())) memo.text.emplace();
  }
  return *memo.text;
}

std::optional<std::string>
resolve_static_scss_variable_value_at_position(const StaticScssVariableIndex& index,
                                               std::string_view name, std::size_t position,
                                               StaticScssResolutionSet& active) {
  const auto scope = scopes::static_stylesheet_innermost_scope(index.scopes(), position);
  if (!scope) return std::nullopt;
  return resolve_static_scss_variable_value_in_scope(index, name, *scope, position, active);
}

StaticStylesheetAbstractResolution resolve_static_scss_variable_abstract_value_at_position(
    const StaticScssVariableIndex& index, std::string_view name, std::size_t position,
    StaticScssResolutionSet& active, uint64_t fuel) {
  return abstract_at_position(index, name, position, active, fuel).answer;
}

StaticStylesheetAbstractResolution resolve_static_scss_variable_abstract_value_in_scope(
    const StaticScssVariableIndex& index, std::string_view name, std::size_t scope,
    std::size_t position, StaticScssResolutionSet& active, uint64_t fuel) {
  return abstract_in_scope(index, name, scope, position, active, fuel).answer;
}

// Any slash outside strings counts, whether or not a variable stands beside it; the callers here
// ask once they know the value holds references.
bool static_scss_value_divides_variables(std::string_view value) {
  return safety::static_stylesheet_holds_outside_strings(value, "/");
}

std::optional<std::string>
reduce_static_scss_metadata_with_variable_context(std::string_view text, std::size_t position,
                                                  const StaticScssVariableIndex& index) {
  // The context is a temporary that refers to `index`; it lives to the end of this statement,
  // which covers the whole reduction.
  return scss_metadata::reduce_static_scss_metadata_with_context(
      text, VariableMetadataContext(index, position));
}

std::optional<std::string> reduce_static_scss_metadata_with_function_context(
    std::string_view text, const StaticScssBindings& bound, std::size_t position,
    const StaticScssFunctionMetadataContext& context) {
  return scss_metadata::reduce_static_scss_metadata_with_context(
      text, FunctionMetadataContext(context, bound, position));
}

StaticStylesheetAbstractResolution
resolved_static_abstract_value_preserving_callable_raw(std::string_view source,
                                                       std::string_view value) {
  StaticStylesheetAbstractResolution answer = resolved_static_abstract_value(value);
  // A raw shape that still contains a callable means a call was left unevaluated, so the answer
  // falls back to `source`, the text before reduction. Other shapes skip the callable test and
  // stay resolved.
  if (std::holds_alternative<zavel_abstract_value::AbstractCssValueV0::Raw>(
          answer.abstract_value.shape) &&
      scss_callable_dependencies::static_scss_function_value_contains_any_callable(value)) {
    return raw_static_abstract_value(source, StaticValueResolutionReason::UnsupportedDynamic);
  }
  return answer;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_variables
