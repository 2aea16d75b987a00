#include "zavel-abstract-value/src/domain.hpp"

#include "zavel-abstract-value/src/automaton.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <bitset>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <utility>

namespace zavel_abstract_value::domain {
namespace {

namespace utf8 = zavel_syntax::utf8;
using Value = AbstractClassValueV0;
using Provenance = AbstractClassValueProvenanceV0;

// The distinct characters of `text` in ascending byte order (code-point order
// for well-formed UTF-8), each a view into `text`, which must outlive them.
std::vector<std::string_view> character_set(std::string_view text) {
  std::vector<std::string_view> characters;
  characters.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8::decode(text, at).length;
    characters.push_back(text.substr(at, length));
    at += length;
  }
  std::ranges::sort(characters);
  // std::unique, not its ranges form, which clang cannot compile against
  // this standard library.
  characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
  return characters;
}

std::string join_characters(const std::vector<std::string_view>& characters) {
  std::string out;
  for (const std::string_view character : characters) out += character;
  return out;
}

bool contains_character(const std::vector<std::string_view>& set, std::string_view character) {
  return std::ranges::binary_search(set, character);
}

// The start of the character that ends at byte `end` (> 0) of `text`.
std::size_t previous_boundary(std::string_view text, std::size_t end) {
  assert(end > 0 && "no character ends at the start of a text");
  for (std::size_t at = end - 1;; --at) {
    if (utf8::is_boundary(text, at)) return at;
    assert(at + 4 > end && "a character spans at most four bytes");
  }
}

// How many leading bytes of `first` and `other` hold the same characters, at
// most `limit`; always a character boundary of both.
std::size_t common_prefix_length(std::string_view first, std::string_view other,
                                 std::size_t limit) {
  std::size_t at = 0;
  while (at < first.size() && at < other.size()) {
    const std::size_t length = utf8::decode(first, at).length;
    if (at + length > limit || utf8::decode(other, at).length != length ||
        first.substr(at, length) != other.substr(at, length)) {
      break;
    }
    at += length;
  }
  return at;
}

// How many trailing bytes of `first` and `other` hold the same characters, at
// most `limit`; always a character boundary of both.
std::size_t common_suffix_length(std::string_view first, std::string_view other,
                                 std::size_t limit) {
  std::size_t first_end = first.size();
  std::size_t other_end = other.size();
  while (first_end > 0 && other_end > 0) {
    const std::size_t first_start = previous_boundary(first, first_end);
    const std::size_t other_start = previous_boundary(other, other_end);
    const std::size_t length = first_end - first_start;
    if (first.size() - first_start > limit || other_end - other_start != length ||
        first.substr(first_start, length) != other.substr(other_start, length)) {
      break;
    }
    first_end = first_start;
    other_end = other_start;
  }
  return first.size() - first_end;
}

// The characters that end one token of a class name and start the next.
constexpr std::string_view TOKEN_SEPARATORS = "-_";

bool is_token_separator(char byte) { return TOKEN_SEPARATORS.find(byte) != std::string_view::npos; }

// The byte length of the affix that `common_length` finds shared by every
// text, kept as a length into the first text so that its characters are
// always cut as the first text cuts them.
template <class CommonLength>
std::size_t shared_affix_length(std::span<const std::string> texts, CommonLength common_length) {
  if (texts.empty()) return 0;
  std::size_t length = texts.front().size();
  for (const std::string& text : texts.subspan(1)) {
    if (length == 0) break;
    length = common_length(texts.front(), text, length);
  }
  return length;
}

Value unconstrained_top() { return {Value::Top{.provenance = Provenance::UnconstrainedInput}}; }

}  // namespace

std::string_view fact_precision_name(FactPrecision precision) {
  switch (precision) {
  case FactPrecision::Exact:
    return "exact";
  case FactPrecision::Conservative:
    return "conservative";
  case FactPrecision::Heuristic:
    return "heuristic";
  case FactPrecision::Unknown:
    return "unknown";
  }
  assert(false && "unhandled FactPrecision");
  return {};
}

std::string normalize_char_set(std::string_view text) {
  return join_characters(character_set(text));
}

bool char_set_is_subset(std::string_view a, std::string_view b) {
  if (a.empty()) return true;
  // Class names and their character facts are nearly always ASCII, where a
  // character is a byte: a bit per byte answers without splitting either
  // text into characters.
  const auto is_ascii = [](std::string_view text) {
    return std::ranges::all_of(text,
                               [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
  };
  if (is_ascii(a) && is_ascii(b)) {
    std::bitset<0x80> of_b;
    for (const char byte : b) of_b.set(static_cast<unsigned char>(byte));
    return std::ranges::all_of(
        a, [&of_b](char byte) { return of_b.test(static_cast<unsigned char>(byte)); });
  }
  const std::vector<std::string_view> of_b = character_set(b);
  return std::ranges::all_of(character_set(a), [&of_b](std::string_view character) {
    return contains_character(of_b, character);
  });
}

std::string intersect_char_sets(std::string_view a, std::string_view b) {
  const std::vector<std::string_view> of_a = character_set(a);
  const std::vector<std::string_view> of_b = character_set(b);
  std::vector<std::string_view> common;
  std::ranges::set_intersection(of_a, of_b, std::back_inserter(common));
  return join_characters(common);
}

uint64_t prefix_suffix_overlap_len(std::string_view prefix, std::string_view suffix) {
  if (prefix.empty() || suffix.empty()) return 0;
  // The lengths of the borders of each leading part of the suffix (its
  // failure function), so that every length at which the end of the prefix
  // meets the start of the suffix is found in one pass over the prefix.
  std::vector<std::size_t> border(suffix.size(), 0);
  for (std::size_t i = 1, matched = 0; i < suffix.size(); ++i) {
    while (matched > 0 && suffix[i] != suffix[matched]) matched = border[matched - 1];
    if (suffix[i] == suffix[matched]) ++matched;
    border[i] = matched;
  }
  std::size_t matched = 0;
  for (const char byte : prefix) {
    while (matched > 0 && (matched == suffix.size() || suffix[matched] != byte)) {
      matched = border[matched - 1];
    }
    if (suffix[matched] == byte) ++matched;
  }
  // Every shorter meeting length is a border of the longest; the first that
  // cuts neither text inside a character wins.
  for (std::size_t length = matched; length > 0; length = border[length - 1]) {
    if (utf8::is_boundary(prefix, prefix.size() - length) && utf8::is_boundary(suffix, length)) {
      return length;
    }
  }
  return 0;
}

uint64_t prefix_suffix_min_length(std::string_view prefix, std::string_view suffix) {
  return prefix.size() + suffix.size() - prefix_suffix_overlap_len(prefix, suffix);
}

Value prefix_suffix_class_value(std::string prefix, std::string suffix,
                                std::optional<uint64_t> min_length,
                                std::optional<Provenance> provenance) {
  if (prefix.empty() && suffix.empty()) return unconstrained_top();
  if (prefix.empty()) return {Value::Suffix{.suffix = std::move(suffix), .provenance = provenance}};
  if (suffix.empty()) return {Value::Prefix{.prefix = std::move(prefix), .provenance = provenance}};
  const uint64_t forced = prefix_suffix_min_length(prefix, suffix);
  return {Value::PrefixSuffix{.prefix = std::move(prefix),
                              .suffix = std::move(suffix),
                              .min_length = std::max(min_length.value_or(0), forced),
                              .provenance = provenance}};
}

Value char_inclusion_class_value(std::string_view must_chars, std::string_view may_chars,
                                 std::optional<Provenance> provenance,
                                 bool may_include_other_chars) {
  std::string must = normalize_char_set(must_chars);
  std::string may = normalize_char_set(std::string(may_chars) + must);
  if (may_include_other_chars && must.empty()) return unconstrained_top();
  if (!may_include_other_chars && may.empty()) return {Value::Bottom{}};
  return {Value::CharInclusion{.must_chars = std::move(must),
                               .may_chars = std::move(may),
                               .may_include_other_chars = may_include_other_chars,
                               .provenance = provenance}};
}

Value composite_class_value(Value::Composite constraints) {
  std::string prefix = std::move(constraints.prefix).value_or(std::string());
  std::string suffix = std::move(constraints.suffix).value_or(std::string());
  std::string must = normalize_char_set(constraints.must_chars + prefix + suffix);
  std::string may = normalize_char_set(constraints.may_chars + must);
  if (must.empty() && (constraints.may_include_other_chars || may.empty())) {
    // No required character means no affix either: nothing is constrained.
    return unconstrained_top();
  }
  if (prefix.empty() && suffix.empty()) {
    return char_inclusion_class_value(must, may, constraints.provenance,
                                      constraints.may_include_other_chars);
  }
  const uint64_t forced = composite_min_length_for_constraints(prefix, suffix, must);
  const uint64_t min_length = std::max(constraints.min_length.value_or(0), forced);
  const auto unless_empty = [](std::string&& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
  };
  return {Value::Composite{.prefix = unless_empty(std::move(prefix)),
                           .suffix = unless_empty(std::move(suffix)),
                           .min_length = min_length,
                           .must_chars = std::move(must),
                           .may_chars = std::move(may),
                           .may_include_other_chars = constraints.may_include_other_chars,
                           .provenance = constraints.provenance}};
}

uint64_t composite_min_length_for_constraints(std::string_view prefix, std::string_view suffix,
                                              std::string_view must_chars) {
  const std::string affixes = std::string(prefix) + std::string(suffix);
  const std::vector<std::string_view> affix_characters = character_set(affixes);
  uint64_t missing = 0;
  for (const std::string_view character : character_set(must_chars)) {
    if (!contains_character(affix_characters, character)) missing += character.size();
  }
  // A character the affixes lack needs bytes of its own, and where it goes
  // decides whether the affixes may still overlap; counting them apart keeps
  // the bound a lower one.
  if (missing > 0) return prefix.size() + suffix.size() + missing;
  return prefix_suffix_min_length(prefix, suffix);
}

std::string longest_common_prefix(std::span<const std::string> texts) {
  if (texts.empty()) return {};
  return texts.front().substr(0, shared_affix_length(texts, common_prefix_length));
}

std::string meaningful_longest_common_prefix(std::span<const std::string> texts) {
  std::string common = longest_common_prefix(texts);
  if (common.empty() || is_token_separator(common.back())) return common;
  const bool ends_at_token_boundary =
      std::ranges::all_of(texts, [&common](const std::string& text) {
        return text.size() == common.size() || is_token_separator(text[common.size()]);
      });
  if (ends_at_token_boundary) return common;
  // Every text goes on with the same characters up to the last separator of
  // the common part, so that shorter prefix is shared and ends a token.
  const std::size_t separator = common.find_last_of(TOKEN_SEPARATORS);
  if (separator == std::string::npos) return {};
  common.resize(separator + 1);
  return common;
}

std::string meaningful_longest_common_suffix(std::span<const std::string> texts) {
  const std::size_t length = shared_affix_length(texts, common_suffix_length);
  if (length == 0) return {};
  std::string common = texts.front().substr(texts.front().size() - length);
  if (is_token_separator(common.front())) return common;
  const bool starts_at_token_boundary =
      std::ranges::all_of(texts, [&common](const std::string& text) {
        return text.size() == common.size() ||
               is_token_separator(text[text.size() - common.size() - 1]);
      });
  if (starts_at_token_boundary) return common;
  const std::size_t separator = common.find_first_of(TOKEN_SEPARATORS);
  if (separator == std::string::npos) return {};
  return common.substr(separator);
}

std::optional<std::vector<std::string>>
enumerate_finite_class_values(const AbstractClassValueV0& value) {
  if (std::holds_alternative<Value::Bottom>(value.shape)) return std::vector<std::string>{};
  if (const auto* exact = std::get_if<Value::Exact>(&value.shape)) {
    return std::vector<std::string>{exact->value};
  }
  if (const auto* set = std::get_if<Value::FiniteSet>(&value.shape)) return set->values;
  return std::nullopt;
}

FactPrecision fact_precision_from_class_value(const AbstractClassValueV0& value) {
  switch (class_value_kind(value)) {
  case AbstractClassValueKind::Bottom:
  case AbstractClassValueKind::Exact:
    return FactPrecision::Exact;
  case AbstractClassValueKind::FiniteSet:
    return FactPrecision::Conservative;
  case AbstractClassValueKind::Automaton: {
    const auto& automaton = std::get<Value::Automaton>(value.shape);
    const auto& witness = automaton.precision_witness;
    const bool is_vouched_for = witness && !witness->authority_digest &&
                                witness->basis == ZavelAbstractValuePrecisionBasisV0::AcyclicExact;
    return is_vouched_for && automaton::automaton_is_well_formed_acyclic(automaton.automaton)
               ? FactPrecision::Conservative
               : FactPrecision::Heuristic;
  }
  case AbstractClassValueKind::Prefix:
  case AbstractClassValueKind::Suffix:
  case AbstractClassValueKind::PrefixSuffix:
  case AbstractClassValueKind::CharInclusion:
  case AbstractClassValueKind::Composite:
    return FactPrecision::Heuristic;
  case AbstractClassValueKind::Top:
    return FactPrecision::Unknown;
  }
  assert(false && "unhandled AbstractClassValueKind");
  return FactPrecision::Unknown;
}

AbstractValueDomainSummaryV0 summarize_zavel_abstract_value_domain() {
  std::vector<std::string> domain_kinds(CLASS_VALUE_KIND_LABELS.begin(),
                                        CLASS_VALUE_KIND_LABELS.end());
  // Declared CSS values are an abstract domain too, listed before top.
  domain_kinds.insert(domain_kinds.end() - 1, "propertyValue");
  return {
      .schema_version = "0",
      .product = "zavel-abstract-value.domain",
      .domain_kinds = std::move(domain_kinds),
      .max_finite_class_values = automaton::MAX_FINITE_SET_STRINGS,
      .reduced_product_structure_ready = true,
      .reduced_product_axes = {"prefix", "suffix", "charInclusion", "lengthLowerBound"},
      .reduced_product_operations = {"intersect", "join", "concat", "subset", "matchesString"},
      .reduced_product_consumers = {"selectorProjection", "expressionDomainFlow",
                                    "semanticReachability", "treeShakeClass"},
      .selector_projection_certainties = {"exact", "inferred", "possible"},
      .provenance_tree_ready = true,
      .provenance_tree_scopes = {"literal", "finiteSet", "constraint", "finiteSetWidening",
                                 "reducedProduct", "flowResult"},
      .cascade_family_substrate_ready = true,
      .cascade_family_framing = "framingNeutralCascadeFamily",
      .cascade_family_claim_level = "researchStagedCascadeFamilySubstrate",
  };
}

}  // namespace zavel_abstract_value::domain
