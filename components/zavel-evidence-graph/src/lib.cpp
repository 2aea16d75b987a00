/*
 * Builds evidence graphs, checks the two kinds of witness and answers lookups of guarantee and
 * obligation texts. Constant tables expanded from the .def lists back the lookups, with enumerator
 * values serving as array positions, so static assertions tie table sizes and ids to the enums.
 * The graph builder sorts pointers to demanded keys and to seeds, then walks both lists together,
 * copying the winning seed of each demanded key or returning the first refusal. The guarantee pair
 * rule is applied during that walk.
 */
#include "zavel-evidence-graph/src/lib.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>
#include <utility>

namespace zavel_evidence_graph {
namespace {

struct GuaranteeKindRow {
  std::string_view text;
  bool is_fixture_witness = false;
};

// Rows stand in enumerator order because the enum expands the same list, which lets a
// `GuaranteeKindV0` value index this table directly.
constexpr GuaranteeKindRow GUARANTEE_KINDS[] = {
#define ZAVEL_GUARANTEE_KIND(Name, text, is_fixture_witness) {text, is_fixture_witness},
#include "zavel-evidence-graph/src/guarantees.def"
};
static_assert(std::size(GUARANTEE_KINDS) == GUARANTEE_KIND_COUNT);

constexpr std::string_view GUARANTEE_FAMILY_TEXTS[] = {
#define ZAVEL_GUARANTEE_FAMILY(Name, text) text,
#include "zavel-evidence-graph/src/guarantees.def"
};
static_assert(std::size(GUARANTEE_FAMILY_TEXTS) == GUARANTEE_FAMILY_COUNT);

// The row follows the field order of the descriptor, not the argument order of the macro: `Name`
// is the enumerator and lowercase `name` the text.
constexpr ObligationFamilyDescriptorV0 OBLIGATION_FAMILIES[] = {
#define ZAVEL_OBLIGATION_FAMILY(Name, id, name, text) {name, text, ObligationFamilyIdV0::Name},
#include "zavel-evidence-graph/src/obligation_families.def"
};
static_assert(std::size(OBLIGATION_FAMILIES) == OBLIGATION_FAMILY_COUNT);

// `descriptor` indexes the catalogue by id, which holds only while ids run
// from 0 in the order the families are listed.
constexpr bool obligation_ids_are_positions() {
  for (std::size_t i = 0; i < std::size(OBLIGATION_FAMILIES); ++i) {
    // An entry with id 4 at position 3, for instance, returns false here and stops the build at
    // the assertion below.
    if (static_cast<std::size_t>(OBLIGATION_FAMILIES[i].id) != i) return false;
  }
  return true;
}
static_assert(obligation_ids_are_positions(),
              "obligation_families.def lists ids from 0 without gaps, in order");

// A ledger discharge cell is named by a 256-bit digest in hexadecimal.
constexpr std::size_t DISCHARGE_CELL_KEY_LENGTH = 64;

constexpr std::array<std::string_view, 4> PROSE_OBLIGATION_PREFIXES = {
    "obligation:", "cascadeObligationDeclared:", "enforcedAt:", "primitive:"};

// Plain range tests do not depend on the locale, and a byte above 0x7f fails them whether `char`
// is signed or not.
bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool declares_prose_obligation(std::string_view label) {
  return std::any_of(PROSE_OBLIGATION_PREFIXES.begin(), PROSE_OBLIGATION_PREFIXES.end(),
                     [label](std::string_view prefix) { return label.starts_with(prefix); });
}

// Compares the keys pointed to; the default order of pointers would sort by address.
bool key_less(const EvidenceNodeKeyV0* left, const EvidenceNodeKeyV0* right) {
  return *left < *right;
}

}  // namespace

EvidenceNodeKeyV0 EvidenceNodeKeyV0::make(std::string_view query_identity,
                                          std::string_view input_identity) {
  return {.query_identity = std::string(query_identity),
          .input_identity = std::string(input_identity)};
}

EvidenceDemandEdgeV0 EvidenceDemandEdgeV0::make(std::string_view demanding_query,
                                                const EvidenceNodeKeyV0& demanded_node,
                                                std::string_view demand_label) {
  return {.demanding_query = std::string(demanding_query),
          .demanded_node = demanded_node,
          .demand_label = std::string(demand_label)};
}

std::string_view guarantee_kind_text(GuaranteeKindV0 kind) {
  // `kind` must be a declared enumerator, since its value is the index.
  return GUARANTEE_KINDS[static_cast<std::size_t>(kind)].text;
}

std::string_view guarantee_family_text(GuaranteeFamilyV0 family) {
  return GUARANTEE_FAMILY_TEXTS[static_cast<std::size_t>(family)];
}

bool is_fixture_witness_kind(GuaranteeKindV0 kind) {
  return GUARANTEE_KINDS[static_cast<std::size_t>(kind)].is_fixture_witness;
}

bool is_admissible_guarantee_pair(GuaranteeKindV0 kind, GuaranteeFamilyV0 family) {
  // A kind that is no fixture witness passes at the first test, whatever its family.
  return !is_fixture_witness_kind(kind) || family == GuaranteeFamilyV0::FloorAssumption ||
         family == GuaranteeFamilyV0::SampledFixtureCorpus;
}

tl::expected<EvidenceGraphV0, EvidenceGraphRefusalV0>
build_evidence_graph_from_edges_v0(std::span<const EvidenceNodeSeedV0> seeds,
                                   std::vector<EvidenceDemandEdgeV0> edges) {
  // The demanded keys, once each, in key order. They point into `edges`,
  // which stay put until the nodes are copied.
  std::vector<const EvidenceNodeKeyV0*> demanded;
  demanded.reserve(edges.size());
  for (const EvidenceDemandEdgeV0& edge : edges) demanded.push_back(&edge.demanded_node);
  std::sort(demanded.begin(), demanded.end(), key_less);
  // Two edges that demand the same node hold separate key objects, so equality must look at the
  // keys and not at the pointers.
  demanded.erase(std::unique(demanded.begin(), demanded.end(),
                             [](const EvidenceNodeKeyV0* left, const EvidenceNodeKeyV0* right) {
                               return *left == *right;
                             }),
                 demanded.end());

  // The seeds in key order; a stable sort keeps seeds of one key in the order
  // given, so the last of each run is the one that wins.
  std::vector<const EvidenceNodeSeedV0*> indexed;
  indexed.reserve(seeds.size());
  for (const EvidenceNodeSeedV0& seed : seeds) indexed.push_back(&seed);
  std::stable_sort(indexed.begin(), indexed.end(),
                   [](const EvidenceNodeSeedV0* left, const EvidenceNodeSeedV0* right) {
                     return left->key < right->key;
                   });

  EvidenceGraphV0 graph;
  graph.nodes.reserve(demanded.size());
  // Both lists ascend, so this position never moves back and each seed is passed at most once.
  std::size_t next_seed = 0;
  for (const EvidenceNodeKeyV0* key : demanded) {
    while (next_seed < indexed.size() && indexed[next_seed]->key < *key) ++next_seed;
    const EvidenceNodeSeedV0* seed = nullptr;
    // Runs through the seeds of one key and keeps the last. With seeds a(first), a(second), b and
    // a demand for a, `seed` ends at a(second) and the position at b.
    for (; next_seed < indexed.size() && indexed[next_seed]->key == *key; ++next_seed) {
      seed = indexed[next_seed];
    }
    if (seed == nullptr) {
      // The refusal copies the key, because `edges`, which holds the original, is gone once the
      // function returns.
      return tl::make_unexpected(
          EvidenceGraphRefusalV0{.reason = EvidenceGraphRefusalReasonV0::MissingSeed, .key = *key});
    }
    // Checked after the run is resolved, so an inadmissible seed that a later one replaces cannot
    // refuse the graph.
    if (!is_admissible_guarantee_pair(seed->guarantee_kind, seed->guarantee_family)) {
      return tl::make_unexpected(EvidenceGraphRefusalV0{
          .reason = EvidenceGraphRefusalReasonV0::InadmissibleGuaranteePair, .key = *key});
    }
    graph.nodes.push_back(*seed);
  }
  // Moved after the last read through `demanded`; order and repeats stay as given.
  graph.edges = std::move(edges);
  return graph;
}

std::optional<LedgerDischargeWitnessV0>
LedgerDischargeWitnessV0::from_discharge_cell_key_v0(std::string_view cell_key) {
  // Counts bytes, not characters, and also turns away an empty key.
  if (cell_key.size() != DISCHARGE_CELL_KEY_LENGTH) return std::nullopt;
  if (!std::all_of(cell_key.begin(), cell_key.end(), is_hex_digit)) return std::nullopt;
  // The private constructor is reachable here but not from inside `std::optional`, so the value is
  // made first and then wrapped. It keeps no copy of the key.
  return LedgerDischargeWitnessV0();
}

std::optional<ProseObligationProvenanceV0>
ProseObligationProvenanceV0::from_provenance_labels(std::span<const std::string> labels) {
  // An empty list has no matching label and gives no value.
  if (!std::any_of(labels.begin(), labels.end(), declares_prose_obligation)) return std::nullopt;
  return ProseObligationProvenanceV0();
}

ObligationFamilyDescriptorV0 descriptor(ObligationFamilyIdV0 family) {
  const auto index = static_cast<std::size_t>(family);
  // Active in builds without NDEBUG; passing a listed family remains the caller's duty.
  assert(index < std::size(OBLIGATION_FAMILIES) && "obligation family id out of range");
  return OBLIGATION_FAMILIES[index];
}

std::span<const ObligationFamilyDescriptorV0> obligation_family_catalogue() {
  // The span views the constant table itself, so it stays valid for the whole run.
  return OBLIGATION_FAMILIES;
}

}  // namespace zavel_evidence_graph
