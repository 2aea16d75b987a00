#include "zavel-abstract-value/src/types.hpp"

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace zavel_abstract_value {
namespace {

using Shape = decltype(AbstractClassValueV0::shape);

template <AbstractClassValueKind Kind, class Alternative>
constexpr bool KIND_NAMES_SHAPE =
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind), Shape>, Alternative>;

static_assert(
    KIND_NAMES_SHAPE<AbstractClassValueKind::Bottom, AbstractClassValueV0::Bottom> &&
        KIND_NAMES_SHAPE<AbstractClassValueKind::Exact, AbstractClassValueV0::Exact> &&
        KIND_NAMES_SHAPE<AbstractClassValueKind::FiniteSet, AbstractClassValueV0::FiniteSet> &&
        KIND_NAMES_SHAPE<AbstractClassValueKind::Automaton, AbstractClassValueV0::Automaton> &&
        KIND_NAMES_SHAPE<AbstractClassValueKind::Prefix, AbstractClassValueV0::Prefix> &&
        KIND_NAMES_SHAPE<AbstractClassValueKind::Suffix, AbstractClassValueV0::Suffix> &&
        KIND_NAMES_SHAPE<AbstractClassValueKind::PrefixSuffix,
                         AbstractClassValueV0::PrefixSuffix> &&
        KIND_NAMES_SHAPE<AbstractClassValueKind::CharInclusion,
                         AbstractClassValueV0::CharInclusion> &&
        KIND_NAMES_SHAPE<AbstractClassValueKind::Composite, AbstractClassValueV0::Composite> &&
        KIND_NAMES_SHAPE<AbstractClassValueKind::Top, AbstractClassValueV0::Top>,
    "AbstractClassValueKind follows the order of the shapes");

// Indexed by the enumerator's value.
constexpr std::array<std::string_view, 19> PROVENANCE_NAMES = {
    "finiteSetWideningChars",
    "finiteSetWideningComposite",
    "finiteSetWideningAutomaton",
    "automatonJoin",
    "automatonConcat",
    "prefixJoinLcp",
    "suffixJoinLcs",
    "prefixSuffixJoin",
    "compositeJoin",
    "compositeConcat",
    "unconstrainedInput",
    "automatonStateLimit",
    "flowIterationLimit",
    "missingFlowPredecessor",
    "joinUnrepresentable",
    "concatenationUnrepresentable",
    "reducedProductUnconstrained",
    "automatonLanguageCardinalityLimit",
    "automatonMaterializedByteLimit",
};
static_assert(
    PROVENANCE_NAMES.size() ==
        static_cast<std::size_t>(AbstractClassValueProvenanceV0::AutomatonMaterializedByteLimit) +
            1,
    "one name per provenance tag");

}  // namespace

std::string_view provenance_name(AbstractClassValueProvenanceV0 tag) {
  return PROVENANCE_NAMES[static_cast<std::size_t>(tag)];
}

std::optional<AbstractClassValueProvenanceV0> provenance_from_name(std::string_view name) {
  const auto found = std::ranges::find(PROVENANCE_NAMES, name);
  if (found == PROVENANCE_NAMES.end()) return std::nullopt;
  return static_cast<AbstractClassValueProvenanceV0>(found - PROVENANCE_NAMES.begin());
}

}  // namespace zavel_abstract_value
