#include "zavel-abstract-value/src/selector_projection.hpp"

#include "zavel-abstract-value/src/automaton.hpp"
#include "zavel-abstract-value/src/reduced_product.hpp"
#include "zavel-syntax/src/ident.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace zavel_abstract_value::selector_projection {
namespace {

using Value = AbstractClassValueV0;
using Certainty = SelectorProjectionCertaintyV0;

// The canonical key of `text`: its escape-decoded form, kept in `decoded`,
// when it has a backslash, else `text` itself (nothing is allocated then).
// The view lives as long as both `text` and `decoded`.
std::string_view canonical_key(std::string_view text, std::optional<std::string>& decoded) {
  decoded = zavel_syntax::ident::decode_css_identifier_escapes(text);
  return decoded ? std::string_view(*decoded) : text;
}

// The selectors `admits`, in list order with duplicates.
template <class Admits>
std::vector<std::string> select_admitted(std::span<const std::string> selectors, Admits&& admits) {
  std::vector<std::string> admitted;
  for (const std::string& selector : selectors) {
    if (admits(selector)) admitted.push_back(selector);
  }
  return admitted;
}

// One pass over the list however many values the set holds: each selector's
// key is made once and looked up among the values' keys.
std::vector<std::string> resolve_finite_set(std::span<const std::string> values,
                                            std::span<const std::string> selectors) {
  std::vector<std::string> keys;
  keys.reserve(values.size());
  for (const std::string& value : values) {
    keys.push_back(zavel_syntax::ident::decode_css_identifier_escapes(value).value_or(value));
  }
  std::ranges::sort(keys);
  std::optional<std::string> decoded;
  std::vector<std::string> found = select_admitted(selectors, [&](const std::string& selector) {
    return std::ranges::binary_search(keys, canonical_key(selector, decoded));
  });
  std::ranges::sort(found);
  // std::unique, not its ranges form, which clang cannot compile against
  // this standard library.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// Following an automaton rebuilds its transition table for every string, so
// one the domain could have built lists its language once (at most the operand
// wall's 512 strings) and each selector is looked up in that list. Symbols that
// are stray bytes can join into a character that the walk reads whole and no
// transition carries ("\xE2", "\x82", "\xAC" spell "€"), so where an automaton
// has such a symbol the list may hold more than it admits, never less, and a
// selector found there is followed as well: the answer stays that of
// `abstract_value_matches_string`. Any other automaton is followed selector by
// selector.
std::vector<std::string> resolve_automaton(const AbstractStringAutomatonV0& automaton,
                                           std::span<const std::string> selectors) {
  const auto admits = [&](const std::string& selector) {
    return automaton::automaton_matches_string(automaton, selector);
  };
  if (automaton::automaton_is_well_formed_acyclic(automaton)) {
    if (const auto language = automaton::accepted_strings_from_automaton(
            automaton, automaton::MAX_LANGUAGE_STRINGS)) {
      const bool has_stray_bytes =
          std::ranges::any_of(automaton.transitions, [](const auto& transition) {
            return zavel_syntax::utf8::find_ill_formed(transition.symbol).has_value();
          });
      return select_admitted(selectors, [&](const std::string& selector) {
        return std::ranges::binary_search(*language, selector) &&
               (!has_stray_bytes || admits(selector));
      });
    }
  }
  return select_admitted(selectors, admits);
}

// The certainty of a finite language of `string_count` strings that resolved
// `resolved_count` selectors.
Certainty finite_language_certainty(std::size_t string_count, std::size_t resolved_count) {
  if (resolved_count == 0 || string_count == 0) return Certainty::Possible;
  return resolved_count == string_count ? Certainty::Exact : Certainty::Inferred;
}

}  // namespace

std::string_view selector_projection_certainty_name(SelectorProjectionCertaintyV0 certainty) {
  switch (certainty) {
  case Certainty::Exact:
    return "exact";
  case Certainty::Inferred:
    return "inferred";
  case Certainty::Possible:
    return "possible";
  }
  assert(false && "unhandled SelectorProjectionCertaintyV0");
  return "possible";
}

std::vector<std::string> find_selectors(std::span<const std::string> selectors,
                                        std::string_view class_name) {
  std::optional<std::string> decoded_name;
  const std::string_view key = canonical_key(class_name, decoded_name);
  std::optional<std::string> decoded;
  return select_admitted(selectors, [&](const std::string& selector) {
    return canonical_key(selector, decoded) == key;
  });
}

bool abstract_value_matches_string(const AbstractClassValueV0& value, std::string_view text) {
  switch (class_value_kind(value)) {
  case AbstractClassValueKind::Bottom:
    return false;
  case AbstractClassValueKind::Exact:
    return std::get<Value::Exact>(value.shape).value == text;
  case AbstractClassValueKind::FiniteSet: {
    const std::vector<std::string>& values = std::get<Value::FiniteSet>(value.shape).values;
    return std::ranges::find(values, text) != values.end();
  }
  case AbstractClassValueKind::Automaton:
    return automaton::automaton_matches_string(std::get<Value::Automaton>(value.shape).automaton,
                                               text);
  case AbstractClassValueKind::Prefix:
  case AbstractClassValueKind::Suffix:
  case AbstractClassValueKind::PrefixSuffix:
  case AbstractClassValueKind::CharInclusion:
  case AbstractClassValueKind::Composite: {
    const auto product = reduced_product::reduce_class_value_product(value);
    return product && product->matches_string(text);
  }
  case AbstractClassValueKind::Top:
    return true;
  }
  assert(false && "unhandled AbstractClassValueKind");
  return false;
}

std::vector<std::string> resolve_abstract_value_selectors(const AbstractClassValueV0& value,
                                                          std::span<const std::string> selectors) {
  switch (class_value_kind(value)) {
  case AbstractClassValueKind::Bottom:
    return {};
  case AbstractClassValueKind::Exact:
    return find_selectors(selectors, std::get<Value::Exact>(value.shape).value);
  case AbstractClassValueKind::FiniteSet:
    return resolve_finite_set(std::get<Value::FiniteSet>(value.shape).values, selectors);
  case AbstractClassValueKind::Automaton:
    return resolve_automaton(std::get<Value::Automaton>(value.shape).automaton, selectors);
  case AbstractClassValueKind::Prefix:
  case AbstractClassValueKind::Suffix:
  case AbstractClassValueKind::PrefixSuffix:
  case AbstractClassValueKind::CharInclusion:
  case AbstractClassValueKind::Composite: {
    const auto product = reduced_product::reduce_class_value_product(value);
    if (!product) return {};
    return select_admitted(
        selectors, [&](const std::string& selector) { return product->matches_string(selector); });
  }
  case AbstractClassValueKind::Top:
    return {selectors.begin(), selectors.end()};
  }
  assert(false && "unhandled AbstractClassValueKind");
  return {};
}

SelectorProjectionCertaintyV0
derive_selector_projection_certainty(const AbstractClassValueV0& value,
                                     std::size_t resolved_count) {
  switch (class_value_kind(value)) {
  case AbstractClassValueKind::Bottom:
  case AbstractClassValueKind::Top:
    return Certainty::Possible;
  case AbstractClassValueKind::Exact:
    return resolved_count == 1 ? Certainty::Exact : Certainty::Possible;
  case AbstractClassValueKind::FiniteSet:
    return finite_language_certainty(std::get<Value::FiniteSet>(value.shape).values.size(),
                                     resolved_count);
  case AbstractClassValueKind::Automaton: {
    const automaton::FiniteLanguageOutcome outcome =
        automaton::bounded_finite_language_with_operand_wall(value, automaton::OperandWall::Unset);
    const auto* language = std::get_if<automaton::BoundedFiniteLanguage>(&outcome);
    if (!language) return Certainty::Possible;
    return finite_language_certainty(language->string_count, resolved_count);
  }
  case AbstractClassValueKind::Prefix:
  case AbstractClassValueKind::Suffix:
  case AbstractClassValueKind::PrefixSuffix:
  case AbstractClassValueKind::CharInclusion:
  case AbstractClassValueKind::Composite:
    return resolved_count == 0 ? Certainty::Possible : Certainty::Inferred;
  }
  assert(false && "unhandled AbstractClassValueKind");
  return Certainty::Possible;
}

SelectorProjectionV0 project_abstract_value_selectors(const AbstractClassValueV0& value,
                                                      std::span<const std::string> selectors) {
  std::vector<std::string> resolved = resolve_abstract_value_selectors(value, selectors);
  const Certainty certainty = derive_selector_projection_certainty(value, resolved.size());
  return {.selectors = std::move(resolved), .certainty = certainty};
}

}  // namespace zavel_abstract_value::selector_projection
