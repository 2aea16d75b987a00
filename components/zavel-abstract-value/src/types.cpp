/*
 * Converts widening tags to their JSON names and back, and stops the build when the kind enum
 * falls out of step with the variant of shapes or the tag enum with its name table.
 */
#include "zavel-abstract-value/src/types.hpp"

#include "base/src/enum_text.hpp"

#include <cstddef>
#include <type_traits>

namespace zavel_abstract_value {
namespace {

using Shape = decltype(AbstractClassValueV0::shape);

// Uses the enumerator's ordinal as an index into the variant: `Prefix` is 4, so alternative 4 must
// be the `Prefix` struct.
template <AbstractClassValueKind Kind, class Alternative>
constexpr bool KIND_NAMES_SHAPE =
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind), Shape>, Alternative>;

// `class_value_kind` casts the variant's index straight to the enum, so swapping two entries in
// just one of the lists would mislabel values while the count check in the header still held.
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

// The last ordinal, 18, plus one gives the 19 names. Only the count is compared, and a tag
// appended to the enum must replace the one named here.
static_assert(
    enum_texts(AbstractClassValueProvenanceV0{}).size() ==
        static_cast<std::size_t>(AbstractClassValueProvenanceV0::AutomatonMaterializedByteLimit) +
            1,
    "one name per provenance tag");

}  // namespace

std::string_view provenance_name(AbstractClassValueProvenanceV0 tag) {
  return base::enum_text(tag);
}

std::optional<AbstractClassValueProvenanceV0> provenance_from_name(std::string_view name) {
  // The enum is spelled out because it cannot be deduced from a text argument.
  return base::enum_from_text<AbstractClassValueProvenanceV0>(name);
}

}  // namespace zavel_abstract_value
