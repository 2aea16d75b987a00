// From one type fact to what every query family says of it: its string
// facts as the abstract value domain reads them, how certain its value and
// the selectors it names are, the reduced kind and provenance of its value,
// and the canonical selector names of a style that its value can select.
// (The validation of a whole engine input, `EngineInputV2::try_from` and the
// documents' `try_from`, is defined here too.)
//
// Invariants: no mapping fails or changes its arguments; a kind or
// constraint kind none of them knows falls to their "any other" answer.
// Lengths of values count UTF-16 code units, as script strings do; characters
// are Unicode scalar values.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"

#include "zavel-abstract-value/src/provenance.hpp"
#include "zavel-abstract-value/src/types.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine_input_producers {

/// How the flow analysis of a type fact's control-flow graph ended. An
/// "exact" or "inferred" selector certainty holds only when it converged
/// without reaching its iteration limit.
struct SelectorCertaintyFlowHedge {
  bool converged = false;
  bool iteration_limit_reached = false;
  bool operator==(const SelectorCertaintyFlowHedge&) const = default;
};

/// How sure a type fact's selectors are: "exact", "inferred" or "possible",
/// with the shape behind it ("exact", "boundedFinite", "constrained",
/// "unknown") and that shape as a label.
struct SelectorCertaintyProjection {
  std::string certainty{};
  std::string shape_kind{};
  std::string shape_label{};
  bool operator==(const SelectorCertaintyProjection&) const = default;
};

/// The facts field by field, without their provenance.
zavel_abstract_value::ExternalStringTypeFactsV0
abstract_value_facts(const StringTypeFactsV2Json& facts);

/// "exact" for exact facts, "inferred" for finite sets and constrained facts,
/// "possible" for top and unknown; none for any other kind.
std::optional<std::string> map_value_certainty(const StringTypeFactsV2Json& facts);

/// "exact", "boundedFinite" for a finite set, "constrained", or "unknown" for
/// any other kind.
std::string map_value_certainty_shape_kind(const StringTypeFactsV2Json& facts);

/// The selector certainty of facts that resolved `resolved_count` selector
/// names. A `hedge` that did not converge cleanly lowers an "exact" or
/// "inferred" certainty to ("possible", "unknown", "unknown").
SelectorCertaintyProjection
map_selector_certainty_projection(const StringTypeFactsV2Json& facts, uint64_t resolved_count,
                                  std::optional<SelectorCertaintyFlowHedge> hedge);

/// The kind text of the reduced value domain of the facts.
std::string map_reduced_expression_value_domain_kind(const StringTypeFactsV2Json& facts);

/// The provenance tree of the facts' reduced value.
zavel_abstract_value::provenance::AbstractClassValueProvenanceTreeV0
map_reduced_expression_value_domain_provenance_tree(const StringTypeFactsV2Json& facts);

/// The canonical names of the canonical selectors, first-seen order, each
/// once.
std::vector<std::string> canonical_selector_names(std::span<const StyleSelectorV2> selectors);

/// The canonical name of the first selector named `name`, or its name when it
/// has none; none when no selector has that name.
std::optional<std::string> canonical_name_for_view_name(std::span<const StyleSelectorV2> selectors,
                                                        std::string_view name);

/// A text that selector names of one style resolve to, with its number
/// among the distinct texts of that style, so that a caller can mark texts
/// or look them up by number instead of hashing them. The text is a view
/// into the style.
struct SelectorText {
  std::string_view text{};
  uint32_t number = 0;
};

/// What resolving selector names reads of one style, found once: its
/// canonical names (`canonical_selector_names`) and, per selector name, the
/// answer of `canonical_name_for_view_name`, each numbered among the style's
/// distinct texts. A family resolving many type facts against one style
/// builds it once. Holds views into the style, which must outlive it.
class StyleSelectorIndex {
public:
  explicit StyleSelectorIndex(const StyleAnalysisInputV2& style);

  std::span<const StyleSelectorV2> selectors() const { return selectors_; }
  const std::vector<SelectorText>& canonical_names() const { return canonical_names_; }
  /// The canonical name of the first selector named `name`, or that name when
  /// it has none; none when no selector has that name.
  std::optional<SelectorText> canonical_text(std::string_view name) const;
  /// The same for the name of the selector at `position`, without a look-up.
  SelectorText canonical_text_at(std::size_t position) const { return text_at_[position]; }
  /// Every distinct text, by number.
  const std::vector<std::string_view>& texts() const { return texts_; }

private:
  std::span<const StyleSelectorV2> selectors_;
  std::vector<std::string_view> texts_;
  std::vector<SelectorText> canonical_names_;
  std::vector<SelectorText> text_at_;
  std::unordered_map<std::string_view, SelectorText> text_by_name_;
};

/// The canonical names of the indexed style's selectors that values
/// described by `facts` can select, first-found order, each once: every
/// canonical name for top facts; the listed values within the length bounds
/// for exact and finite facts; the selectors whose names meet the constraint
/// and the length bounds for constrained facts; nothing for any other kind.
std::vector<SelectorText> resolve_selector_texts(const StyleSelectorIndex& index,
                                                 const StringTypeFactsV2Json& facts);

/// The same names as texts of their own.
std::vector<std::string> resolve_selector_names(const StyleSelectorIndex& index,
                                                const StringTypeFactsV2Json& facts);

/// The same for one style, indexed for this call only.
std::vector<std::string> resolve_selector_names(const StyleAnalysisInputV2& style,
                                                const StringTypeFactsV2Json& facts);

}  // namespace engine_input_producers
