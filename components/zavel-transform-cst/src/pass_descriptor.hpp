// What the planner, the executor and the verifier read of each transform
// pass beyond its contract: its descriptor (ordering predecessors and
// conflicts under a given edge list), its observation contract (the semantic
// axes it touches and preserves, the witnesses it produces), its
// minification class, and the named build profiles chosen from these.
//
// Invariant: every function is a pure function of its arguments, builds its
// result on each call and never fails; the observation table
// (`pass_observations.def`) and the minification classes (a column of
// `pass_kinds.def`) are the only data here.
#pragma once

#include "zavel-transform-cst/src/lib.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_transform_cst::pass_descriptor {

/// A pass as the planner places it. Built under an edge list, so the same
/// pass has other predecessors and conflicts under other edges.
struct TransformPassDescriptorV0 {
  static constexpr std::string_view SCHEMA_VERSION = "0";
  static constexpr std::string_view PRODUCT = "zavel-transform-cst.pass-descriptor";

  /// The passes with an edge into this one, in edge order (a repeated edge
  /// repeats its pass).
  std::vector<std::string> after{};
  /// The passes this one must not run unordered with. Only the lowerings of
  /// color-mix() and color() conflict, since both rewrite nested colour
  /// functions: each lists the other while no path of the edges orders them.
  std::vector<std::string> conflicts{};
  std::string pass_id{};
  uint16_t sort_ordinal = 0;  // ten times the catalogue ordinal
  TransformPassLane lane = TransformPassLane::Structural;
  TransformPassKind kind = TransformPassKind::WhitespaceStrip;
  uint8_t phase = 0;
  bool operator==(const TransformPassDescriptorV0&) const = default;
};

/// The descriptor of `kind` under `edges` (pass ids that name no pass are
/// carried as they are).
TransformPassDescriptorV0
transform_pass_descriptor_with_edges(TransformPassKind kind,
                                     std::span<const TransformPassDagEdgeV0> edges);

/// The descriptors of all passes, in kind order, under the default edges.
std::vector<TransformPassDescriptorV0> default_transform_pass_descriptors();

// -- Observation contracts ----------------------------------------------------------

/// Which semantic axes a pass touches and preserves and which witness kinds
/// it produces, as small codes in a fixed order. The engine reads axes 1, 7,
/// 8, 9 and 10 (the cascade winner's axes: level, layer rank, specificity,
/// scope proximity, source order), axis 2 (rules removed, merged, unwrapped or
/// flattened), axis 15 (empty rules removed) and witness 17 (reachability);
/// the other codes are carried as they are.
struct PassSemanticContractV0 {
  std::vector<uint8_t> touched_axes{};
  std::vector<uint8_t> preserved_axes{};
  std::vector<uint8_t> witness_kinds{};
  bool operator==(const PassSemanticContractV0&) const = default;
};

/// A contract holding copies of the three lists.
PassSemanticContractV0 declared_observation_contract(std::span<const uint8_t> touched,
                                                     std::span<const uint8_t> preserved,
                                                     std::span<const uint8_t> witnesses);

PassSemanticContractV0 pass_observation_contract(TransformPassKind kind);

// -- Minification classes -----------------------------------------------------------

/// What a minification needs before it may run a pass. The numbers are the
/// records'.
enum class MinifyPassProfileClassV0 : uint8_t {
  LocalRepresentation = 0,  // a local rewrite of how a value is written
  SemanticEvidence = 1,     // needs cascade, value or semantic evidence
  ClosedWorld = 2,          // needs the whole bundle before it mutates
  OtherSurface = 3,         // target lowering, module evaluation, identity rewriting, …
};

/// A pass's minification class. The reason is the class's fixed text, with
/// static storage.
struct MinifyPassClassificationV0 {
  std::string_view pass_id{};
  std::string_view reason{};
  TransformPassKind kind = TransformPassKind::WhitespaceStrip;
  MinifyPassProfileClassV0 profile_class = MinifyPassProfileClassV0::LocalRepresentation;
  bool runs_without_closed_world = true;  // false for `ClosedWorld` only
  bool operator==(const MinifyPassClassificationV0&) const = default;
};

MinifyPassClassificationV0 minify_pass_profile_classification(TransformPassKind kind);

/// The classifications of all passes, in kind order.
std::vector<MinifyPassClassificationV0> default_minify_pass_classifications();

// -- Build profiles -----------------------------------------------------------------

/// A named list of passes to run (product "zavel-transform-cst.build-profile",
/// schema "0").
struct TransformBuildProfileV0 {
  std::vector<std::string> pass_ids{};
  std::string profile_id{};
  bool operator==(const TransformBuildProfileV0&) const = default;
};

/// Writes the profile as a JSON object with the keys "schemaVersion",
/// "product", "profileId" and "passIds", in that order.
void write_json(json_writer::JsonSink& sink, const TransformBuildProfileV0& profile);

/// Profile "safe": in kind order, every pass whose class is
/// `LocalRepresentation`.
TransformBuildProfileV0 safe_minify_build_profile();

/// Profile "semantic": in kind order, every pass whose class is
/// `LocalRepresentation` or `SemanticEvidence`.
TransformBuildProfileV0 semantic_minify_build_profile();

/// Profile "strict-verification": the passes of every class but
/// `LocalRepresentation` that preserve axis 2 without touching empty rules
/// (axis 15) or needing a reachability witness (witness 17), in catalogue
/// order. These are the passes whose rewrites a strict run checks rule by
/// rule.
TransformBuildProfileV0 strict_verification_build_profile();

/// Profile `profile_id` of the ids of `kinds`, in the order given, repeats
/// kept.
TransformBuildProfileV0
transform_build_profile_from_passes(std::string_view profile_id,
                                    std::span<const TransformPassKind> kinds);

}  // namespace zavel_transform_cst::pass_descriptor
