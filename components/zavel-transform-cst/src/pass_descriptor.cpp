/*
 * Joins the pass catalogue with two compile-time tables, observation rows over ranges of kinds and
 * a minification class for each kind, to build descriptors, observation contracts, classifications
 * and build profiles. Functions over the whole catalogue run the single-pass lookups kind by kind.
 * Predecessors and conflicts follow from the edge list handed in, while the named profiles are
 * chosen by class and observation codes and end in one shared step that turns kinds into ids. No
 * mutable state is kept here, so calls may come in any order.
 */
#include "zavel-transform-cst/src/pass_descriptor.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace zavel_transform_cst::pass_descriptor {

namespace {

// -- Descriptors --------------------------------------------------------------------

// Both rewrite nested colour functions, so unordered they could each lower
// what the other is halfway through.
constexpr std::array<std::pair<TransformPassKind, TransformPassKind>, 2> CONFLICTING_PASSES = {{
    {TransformPassKind::ColorMixLowering, TransformPassKind::ColorFunctionLowering},
    {TransformPassKind::ColorFunctionLowering, TransformPassKind::ColorMixLowering},
}};

// -- Observation contracts ----------------------------------------------------------

// Room for the longest list of the table; a longer one fails to compile.
struct CodeList {
  // Number of codes in use. The rest of the array stays zero, and `view` stops at `size` so that
  // this padding is never read as a code.
  uint8_t size = 0;
  std::array<uint8_t, 5> codes{};
  std::span<const uint8_t> view() const { return std::span(codes.data(), size); }
};

// Takes the length from the argument count: `code_list(2, 15)` gives size 2 and codes 2, 15, 0, 0,
// 0.
template <class... Codes> constexpr CodeList code_list(Codes... codes) {
  static_assert(sizeof...(Codes) <= std::tuple_size_v<decltype(CodeList::codes)>);
  return {static_cast<uint8_t>(sizeof...(Codes)), {static_cast<uint8_t>(codes)...}};
}

// One row serves the whole run of kinds from `first` to `last`, both included, so neighbouring
// passes with equal codes share it.
struct ObservationRow {
  TransformPassKind first;
  TransformPassKind last;
  CodeList touched;
  CodeList preserved;
  CodeList witnesses;
};

// The lists in the `.def` file are written in parentheses, so `code_list touched` expands to a
// call with the codes as its arguments.
constexpr ObservationRow OBSERVATIONS[] = {
#define ZAVEL_PASS_OBSERVATION(first, last, touched, preserved, witnesses)                         \
  {TransformPassKind::first, TransformPassKind::last, code_list touched, code_list preserved,      \
   code_list witnesses},
#include "zavel-transform-cst/src/pass_observations.def"
};

// Walks the rows with `next` as the first kind not yet covered. Rows 0 to 2 and 3 to 3 move it
// from 0 to 3 to 4; a gap, an overlap or a reversed range fails at the row where it occurs.
constexpr bool observations_cover_every_pass_once() {
  std::size_t next = 0;
  for (const ObservationRow& row : OBSERVATIONS) {
    if (static_cast<std::size_t>(row.first) != next || row.last < row.first) return false;
    next = static_cast<std::size_t>(row.last) + 1;
  }
  // Catches rows that stop before the last kind, which the loop alone would accept.
  return next == TRANSFORM_PASS_KIND_COUNT;
}
static_assert(observations_cover_every_pass_once(),
              "pass_observations.def must cover the passes in kind order, each once");

// Takes the first row whose `last` is not below `kind`, without testing `first`. That is enough
// only because the rows are contiguous and ascending, as asserted above: with rows 0 to 2 and 3 to
// 5, kind 3 skips the first and lands in the second.
const ObservationRow& observation_row(TransformPassKind kind) {
  const auto found = std::find_if(std::begin(OBSERVATIONS), std::end(OBSERVATIONS),
                                  [&](const ObservationRow& row) { return kind <= row.last; });
  assert(found != std::end(OBSERVATIONS) && "unknown transform pass kind");
  return *found;
}

// -- Minification classes -----------------------------------------------------------

constexpr MinifyPassProfileClassV0 MINIFY_CLASSES[] = {
#define ZAVEL_TRANSFORM_PASS(Name, json, id, label, lane, phase, ordinal, family, rewrite_class,   \
                             tier, query_class, cascade_proof, minify_class)                       \
  MinifyPassProfileClassV0::minify_class,
#include "zavel-transform-cst/src/pass_kinds.def"
};
// `minify_class` indexes this table by kind number, so it needs exactly one entry for each kind,
// in kind order.
static_assert(std::size(MINIFY_CLASSES) == TRANSFORM_PASS_KIND_COUNT);

constexpr std::string_view minify_class_reason(MinifyPassProfileClassV0 profile_class) {
  switch (profile_class) {
  case MinifyPassProfileClassV0::LocalRepresentation:
    return "local representation rewrite with no workspace reachability requirement";
  case MinifyPassProfileClassV0::SemanticEvidence:
    return "requires cascade, value, or semantic evidence beyond a local representation rewrite";
  case MinifyPassProfileClassV0::ClosedWorld:
    return "requires a closed-world bundle before mutation";
  case MinifyPassProfileClassV0::OtherSurface:
    return "belongs to target lowering, module evaluation, identity rewriting, or another product "
           "surface";
  }
  assert(false && "unknown minify pass profile class");
  return "";
}

// Relies on the kind numbers running from 0 without gaps, which the enumerators have because none
// is given a value.
MinifyPassProfileClassV0 minify_class(TransformPassKind kind) {
  return MINIFY_CLASSES[static_cast<std::size_t>(kind)];
}

bool contains(std::span<const uint8_t> codes, uint8_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The axis of passes that remove, merge, unwrap or flatten rules; of
// empty-rule removal; the witness of reachability.
constexpr uint8_t RULE_STRUCTURE_AXIS = 2;
constexpr uint8_t EMPTY_RULE_AXIS = 15;
constexpr uint8_t REACHABILITY_WITNESS = 17;

// Rewrites a strict run checks rule by rule: those that change which rules
// exist (axis 2), except empty-rule removal and tree shaking, whose own
// witnesses already account for every rule they drop.
bool is_strictly_verified(TransformPassKind kind) {
  // Local rewrites are left out whatever their observation codes say.
  if (minify_class(kind) == MinifyPassProfileClassV0::LocalRepresentation) return false;
  const ObservationRow& row = observation_row(kind);
  return contains(row.preserved.view(), RULE_STRUCTURE_AXIS) &&
         !contains(row.preserved.view(), EMPTY_RULE_AXIS) &&
         !contains(row.witnesses.view(), REACHABILITY_WITNESS);
}

// Walks the kinds rather than `classes`, so the profile is in kind order however the classes are
// listed, and no pass appears twice.
TransformBuildProfileV0
profile_of_classes(std::string_view profile_id,
                   std::initializer_list<MinifyPassProfileClassV0> classes) {
  std::vector<TransformPassKind> kinds;
  for (TransformPassKind kind : TRANSFORM_PASS_KINDS) {
    if (std::find(classes.begin(), classes.end(), minify_class(kind)) != classes.end()) {
      kinds.push_back(kind);
    }
  }
  return transform_build_profile_from_passes(profile_id, kinds);
}

}  // namespace

// -- Descriptors --------------------------------------------------------------------

TransformPassDescriptorV0
transform_pass_descriptor_with_edges(TransformPassKind kind,
                                     std::span<const TransformPassDagEdgeV0> edges) {
  const std::string_view pass_id = transform_pass_id(kind);
  // The sort ordinal comes from the catalogue ordinal, so a thread's override does not change it.
  // Ordinals 1 to 44 give 10 to 440, which needs more than eight bits.
  TransformPassDescriptorV0 descriptor{
      .pass_id = std::string(pass_id),
      .sort_ordinal = static_cast<uint16_t>(10 * transform_pass_catalog_ordinal(kind)),
      .lane = transform_pass_lane(kind),
      .kind = kind,
      .phase = transform_pass_phase(kind)};
  // Only direct edges count: with edges a to b and b to c, the descriptor of c lists b and not a.
  for (const TransformPassDagEdgeV0& edge : edges) {
    if (edge.to == pass_id) descriptor.after.push_back(edge.from);
  }
  for (const auto& [pass, other] : CONFLICTING_PASSES) {
    if (pass != kind) continue;
    const std::string_view other_id = transform_pass_id(other);
    // A path in either direction settles the order, even through other passes, so both are tried.
    // Since the test is symmetric, the two passes either list each other or neither does.
    if (!dag_path_exists(pass_id, other_id, edges) && !dag_path_exists(other_id, pass_id, edges)) {
      descriptor.conflicts.emplace_back(other_id);
    }
  }
  return descriptor;
}

std::vector<TransformPassDescriptorV0> default_transform_pass_descriptors() {
  const std::vector<TransformPassDagEdgeV0> edges = default_transform_dag_edges();
  // Sized up front because the transform below writes over existing elements and does not grow the
  // vector.
  std::vector<TransformPassDescriptorV0> descriptors(TRANSFORM_PASS_KIND_COUNT);
  std::ranges::transform(TRANSFORM_PASS_KINDS, descriptors.begin(), [&](TransformPassKind kind) {
    return transform_pass_descriptor_with_edges(kind, edges);
  });
  return descriptors;
}

// -- Observation contracts ----------------------------------------------------------

PassSemanticContractV0 declared_observation_contract(std::span<const uint8_t> touched,
                                                     std::span<const uint8_t> preserved,
                                                     std::span<const uint8_t> witnesses) {
  return {.touched_axes = {touched.begin(), touched.end()},
          .preserved_axes = {preserved.begin(), preserved.end()},
          .witness_kinds = {witnesses.begin(), witnesses.end()}};
}

PassSemanticContractV0 pass_observation_contract(TransformPassKind kind) {
  const ObservationRow& row = observation_row(kind);
  return declared_observation_contract(row.touched.view(), row.preserved.view(),
                                       row.witnesses.view());
}

// -- Minification classes -----------------------------------------------------------

MinifyPassClassificationV0 minify_pass_profile_classification(TransformPassKind kind) {
  const MinifyPassProfileClassV0 profile_class = minify_class(kind);
  return {.pass_id = transform_pass_id(kind),
          .reason = minify_class_reason(profile_class),
          .kind = kind,
          .profile_class = profile_class,
          .runs_without_closed_world = profile_class != MinifyPassProfileClassV0::ClosedWorld};
}

std::vector<MinifyPassClassificationV0> default_minify_pass_classifications() {
  std::vector<MinifyPassClassificationV0> classifications(TRANSFORM_PASS_KIND_COUNT);
  std::ranges::transform(TRANSFORM_PASS_KINDS, classifications.begin(),
                         minify_pass_profile_classification);
  return classifications;
}

// -- Build profiles -----------------------------------------------------------------

TransformBuildProfileV0 safe_minify_build_profile() {
  return profile_of_classes("safe", {MinifyPassProfileClassV0::LocalRepresentation});
}

TransformBuildProfileV0 semantic_minify_build_profile() {
  return profile_of_classes("semantic", {MinifyPassProfileClassV0::LocalRepresentation,
                                         MinifyPassProfileClassV0::SemanticEvidence});
}

TransformBuildProfileV0 strict_verification_build_profile() {
  std::vector<TransformPassKind> kinds;
  std::copy_if(TRANSFORM_PASS_KINDS.begin(), TRANSFORM_PASS_KINDS.end(), std::back_inserter(kinds),
               is_strictly_verified);
  // Kinds were gathered in kind order. Sorting by the catalogue ordinal, not the sort ordinal,
  // keeps this profile the same under a thread's override.
  std::stable_sort(kinds.begin(), kinds.end(), [](TransformPassKind a, TransformPassKind b) {
    return transform_pass_catalog_ordinal(a) < transform_pass_catalog_ordinal(b);
  });
  return transform_build_profile_from_passes("strict-verification", kinds);
}

// Neither sorts nor filters, so the caller settles the order; an empty `kinds` gives a profile
// with no passes.
TransformBuildProfileV0
transform_build_profile_from_passes(std::string_view profile_id,
                                    std::span<const TransformPassKind> kinds) {
  TransformBuildProfileV0 profile{.profile_id = std::string(profile_id)};
  profile.pass_ids.reserve(kinds.size());
  for (TransformPassKind kind : kinds) profile.pass_ids.emplace_back(transform_pass_id(kind));
  return profile;
}

}  // namespace zavel_transform_cst::pass_descriptor
