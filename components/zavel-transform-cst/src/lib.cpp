/*
 * Answers queries about transform passes from two constant tables, both generated from
 * pass_kinds.def and indexed by the numeric value of the pass kind. A contract joins a row of each
 * table with the obligation text of its evidence family. Sort ordinals come from the catalogue
 * unless a scoped override is installed on the current thread. Ordering edges are built as pairs
 * of pass ids, and dag_path_exists searches any such list for a path.
 */
#include "zavel-transform-cst/src/lib.hpp"

#include "graph/src/graph.hpp"
#include "zavel-evidence-graph/src/lib.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <map>

namespace zavel_transform_cst {

namespace {

// `catalog_ordinal` counts from 1 and is separate from the row's position in the table, which
// counts from 0.
struct PassRow {
  std::string_view id;
  std::string_view label;
  TransformPassLane lane;
  uint8_t phase;
  uint8_t catalog_ordinal;
};

// Rows must stand in the order of the enumerators, because pass_row uses the kind's value as the
// index. The macro's trailing `...` swallows the columns that only the contract table needs.
constexpr PassRow PASSES[] = {
#define ZAVEL_TRANSFORM_PASS(Name, json, id, label, lane, phase, ordinal, ...)                     \
  {id, label, TransformPassLane::lane, phase, ordinal},
#include "zavel-transform-cst/src/pass_kinds.def"
};
// Catches a missing or surplus row, but not two rows in the wrong order.
static_assert(std::size(PASSES) == TRANSFORM_PASS_KIND_COUNT);

// The sort-ordinal override indexes by catalogue ordinal, so the ordinals
// must number the passes 1 to 44, each once.
constexpr bool catalog_ordinals_are_a_numbering() {
  // One slot more than there are passes, so that an ordinal is its own index; slot 0 stays unused.
  std::array<bool, TRANSFORM_PASS_KIND_COUNT + 1> seen{};
  for (const PassRow& row : PASSES) {
    // Must come before the lookup in `seen`, which an ordinal above the count would index out of
    // bounds.
    if (row.catalog_ordinal == 0 || row.catalog_ordinal > TRANSFORM_PASS_KIND_COUNT) return false;
    if (seen[row.catalog_ordinal]) return false;
    seen[row.catalog_ordinal] = true;
  }
  // No ordinal was out of range or repeated, and there are as many rows as numbers, so every
  // number is taken.
  return true;
}
static_assert(catalog_ordinals_are_a_numbering(), "catalogue ordinals must be 1 to 44, each once");

// The proof-related columns of a pass, kept apart from the naming and ordering columns in PassRow.
struct ContractRow {
  TransformPassKind kind;
  zavel_evidence_graph::ObligationFamilyIdV0 family;
  TransformPassRewriteClass rewrite_class;
  uint8_t verification_tier;
  TransformPassQueryClass query_class;
  bool requires_cascade_proof;
};

constexpr ContractRow CONTRACTS[] = {
#define ZAVEL_TRANSFORM_PASS(Name, json, id, label, lane, phase, ordinal, family, rewrite_class,   \
                             tier, query_class, cascade_proof, minify_class)                       \
  {TransformPassKind::Name,                                                                        \
   zavel_evidence_graph::ObligationFamilyIdV0::family,                                             \
   TransformPassRewriteClass::rewrite_class,                                                       \
   tier,                                                                                           \
   TransformPassQueryClass::query_class,                                                           \
   cascade_proof},
#include "zavel-transform-cst/src/pass_kinds.def"
};

// Attached by transform_pass_contract to the NativeCssStaticEval contract alone.
constexpr NativeCssPassPolicyV0 NATIVE_CSS_POLICY{
    .scope = "css-only",
    .specification_reference = "css-values-5-if-css-mixins-1-function-ed-2026-06-22",
    .request_policy = "explicit-pass-id-required-default-consumer-build-excludes"};

// `kind` must be a real enumerator; the assert checks this only where NDEBUG is not defined. The
// returned row lives as long as the program, so callers may keep views of its text.
const PassRow& pass_row(TransformPassKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  assert(index < std::size(PASSES) && "unknown transform pass kind");
  return PASSES[index];
}

const ContractRow& contract_row(TransformPassKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  assert(index < std::size(CONTRACTS) && "unknown transform pass kind");
  return CONTRACTS[index];
}

// Absent on every thread until a test installs one.
thread_local std::optional<TransformPassSortOrdinalsV0> TRANSFORM_PASS_SORT_ORDINAL_OVERRIDES;

}  // namespace

std::string_view transform_pass_id(TransformPassKind kind) { return pass_row(kind).id; }

std::string_view transform_pass_label(TransformPassKind kind) { return pass_row(kind).label; }

TransformPassLane transform_pass_lane(TransformPassKind kind) { return pass_row(kind).lane; }

uint8_t transform_pass_phase(TransformPassKind kind) { return pass_row(kind).phase; }

uint8_t transform_pass_catalog_ordinal(TransformPassKind kind) {
  return pass_row(kind).catalog_ordinal;
}

// -- Sort ordinals ------------------------------------------------------------------

uint8_t transform_pass_sort_ordinal(TransformPassKind kind) {
  const uint8_t catalog_ordinal = transform_pass_catalog_ordinal(kind);
  // An override replaces the ordinals of all passes at once. Its slots count from 0 and ordinals
  // from 1, so the pass with catalogue ordinal 5 reads slot 4.
  if (!TRANSFORM_PASS_SORT_ORDINAL_OVERRIDES) return catalog_ordinal;
  return (*TRANSFORM_PASS_SORT_ORDINAL_OVERRIDES)[catalog_ordinal - 1];
}

// Slot 0 holds 1, slot 1 holds 2 and so on, so installing this value unchanged sorts just as no
// override does. It is a starting point for swapping a few entries.
TransformPassSortOrdinalsV0 default_transform_pass_sort_ordinals() {
  TransformPassSortOrdinalsV0 ordinals{};
  for (std::size_t i = 0; i < ordinals.size(); ++i) ordinals[i] = static_cast<uint8_t>(i + 1);
  return ordinals;
}

// Saves the override in force before replacing it, so scopes can nest. They must end in reverse
// order and on the thread that opened them, since the override is thread-local.
ScopedTransformPassSortOrdinalOverride::ScopedTransformPassSortOrdinalOverride(
    const TransformPassSortOrdinalsV0& ordinals)
    : previous_(TRANSFORM_PASS_SORT_ORDINAL_OVERRIDES) {
  TRANSFORM_PASS_SORT_ORDINAL_OVERRIDES = ordinals;
}

ScopedTransformPassSortOrdinalOverride::~ScopedTransformPassSortOrdinalOverride() {
  // Puts back the outer scope's ordinals, or no override at all if there was none.
  TRANSFORM_PASS_SORT_ORDINAL_OVERRIDES = previous_;
}

// -- Contracts ----------------------------------------------------------------------

std::string_view cascade_safe_obligation(TransformPassKind kind) {
  return zavel_evidence_graph::descriptor(contract_row(kind).family).obligation;
}

TransformPassContractV0 transform_pass_contract(TransformPassKind kind) {
  const PassRow& pass = pass_row(kind);
  const ContractRow& row = contract_row(kind);
  // `semantic_aware` is derived from the query class here, so the two cannot contradict each other
  // in a fresh contract.
  TransformPassContractV0 contract{.spec = {.pass_id = pass.id,
                                            .obligation = cascade_safe_obligation(kind),
                                            .catalog = "compile-time-exhaustive-pass-catalog"},
                                   .label = pass.label,
                                   .rewrite_class = row.rewrite_class,
                                   .catalog_ordinal = pass.catalog_ordinal,
                                   .phase = pass.phase,
                                   .kind = kind,
                                   .verification_tier = row.verification_tier,
                                   .query_class = row.query_class,
                                   .semantic_aware =
                                       row.query_class == TransformPassQueryClass::SemanticAware,
                                   .requires_cascade_proof = row.requires_cascade_proof};
  if (kind == TransformPassKind::NativeCssStaticEval)
    contract.native_css_policy = NATIVE_CSS_POLICY;
  return contract;
}

std::vector<TransformPassContractV0> default_transform_pass_contracts() {
  // Sized up front because the transform below writes through the iterator and does not append.
  std::vector<TransformPassContractV0> contracts(TRANSFORM_PASS_KIND_COUNT);
  std::ranges::transform(TRANSFORM_PASS_KINDS, contracts.begin(), transform_pass_contract);
  return contracts;
}

// -- Ordering edges -----------------------------------------------------------------

std::vector<TransformPassDagEdgeV0> default_transform_dag_edges() {
  // Naming the passes by enumerator makes a misspelt pass in the edge list a compile error. The
  // ids are copied into strings that the edges own.
  return {
#define ZAVEL_PASS_EDGE(from, to, reason)                                                          \
  {std::string(transform_pass_id(TransformPassKind::from)),                                        \
   std::string(transform_pass_id(TransformPassKind::to)), reason},
#include "zavel-transform-cst/src/pass_edges.def"
  };
}

bool dag_path_exists(std::string_view from, std::string_view to,
                     std::span<const TransformPassDagEdgeV0> edges) {
  // A pass reaches itself even when no edge mentions it.
  if (from == to) return true;
  // Number the ids as the edges name them, `from` first, and walk the
  // numbered graph.
  std::map<std::string_view, graph::NodeId> ids{{from, 0}};
  // Starts with one list, for `from` as node 0. From here on there must be one list per numbered
  // id, which id_of maintains.
  std::vector<std::vector<graph::NodeId>> successors(1);
  const auto id_of = [&](std::string_view pass_id) {
    // The map's size before insertion is the next free number; for a known id it is ignored. With
    // `from` "a" and edges a to b and b to c, the ids become 0, 1 and 2 and the lists {1}, {2} and
    // {}.
    const auto [found, added] = ids.try_emplace(pass_id, static_cast<graph::NodeId>(ids.size()));
    if (added) successors.emplace_back();
    return found->second;
  };
  for (const TransformPassDagEdgeV0& edge : edges) {
    // Both ids are resolved before `successors` is indexed, because id_of may grow that vector and
    // so invalidate a reference into it.
    const graph::NodeId source = id_of(edge.from);
    const graph::NodeId target = id_of(edge.to);
    successors[source].push_back(target);
  }
  // Looks up without adding: an id that no edge names has no number and cannot be reached.
  const auto target = ids.find(to);
  if (target == ids.end()) return false;
  const graph::NodeId root = 0;
  const std::vector<graph::NodeId> reached =
      graph::reachable_nodes(graph::AdjacencyLists{successors}, std::span(&root, 1));
  // `from` and `to` differ by now, so it does not matter whether the reached nodes include the
  // root.
  return std::find(reached.begin(), reached.end(), target->second) != reached.end();
}

}  // namespace zavel_transform_cst
