// What a bundle build asks of the transform layer, which lives above the
// bundler: the transform IR of one source (only its node kinds, deletion
// marks and byte spans), the order of the transform passes and the pass
// planner. The bundler sees them through `TransformServices`; the transform
// runtime implements it, tests use a fake.
//
// Invariant: records only and one abstract class; no IR, ordering or
// planning logic lives here.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_bundler::transform_services {

/// The IR node kinds the bundler tells apart; every other kind is `Other`.
enum class TransformIrNodeKind : uint8_t {
  Other = 0,
  /// A `url(` value: its span begins with the four bytes "url(" and ends
  /// with its closing parenthesis.
  UrlValue = 1,
};

/// One node of the transform IR.
struct TransformIrNodeV0 {
  TransformIrNodeKind kind = TransformIrNodeKind::Other;
  bool deleted = false;  // removed by a pass; still listed
  uint32_t start = 0;    // byte span [start, end) over the lowered source
  uint32_t end = 0;
  bool operator==(const TransformIrNodeV0&) const = default;
};

/// The transform IR of one source: its nodes in IR order.
struct TransformIrV0 {
  std::vector<TransformIrNodeV0> nodes{};
  bool operator==(const TransformIrV0&) const = default;
};

/// The passes a bundle build may require.
enum class TransformPassKind : uint8_t {
  ImportInline = 0,
  ScssModuleEvaluate = 1,
  LessModuleEvaluate = 2,
  CssModulesClassHashing = 3,
  ComposesResolution = 4,
  ValueResolution = 5,
};

/// The kebab-case pass id: "import-inline", "scss-module-evaluate",
/// "less-module-evaluate", "css-modules-class-hashing",
/// "composes-resolution" or "value-resolution".
std::string_view transform_pass_id(TransformPassKind kind);

/// The planner's answer for a list of requested passes.
struct TransformPassPlanV0 {
  std::string product{};
  std::string build_profile{};
  std::vector<std::string> requested_pass_ids{};
  std::vector<std::string> ordered_pass_ids{};
  uint64_t satisfied_dag_edge_count = 0;
  uint64_t violated_dag_edge_count = 0;
  bool all_requested_registered = false;
  std::vector<std::pair<std::string, std::string>> conflicting_unordered_pass_pairs{};
  bool operator==(const TransformPassPlanV0&) const = default;
};

/// Writes the plan as a JSON object with the keys "schemaVersion" ("0"),
/// "product", "buildProfile", "requestedPassIds", "orderedPassIds",
/// "satisfiedDagEdgeCount", "violatedDagEdgeCount", "allRequestedRegistered"
/// and "conflictingUnorderedPassPairs" (each pair an array of two ids).
void write_json(json_writer::JsonSink& sink, const TransformPassPlanV0& plan);

/// The transform layer as the bundler calls it. Implementations must be
/// pure functions of their arguments and of the pass order in force on the
/// calling thread; none of them fails.
class TransformServices {
public:
  virtual ~TransformServices() = default;

  /// The IR of `source`, read in `dialect`; `path` names the source.
  virtual TransformIrV0 lower_transform_ir_from_source(std::string_view source,
                                                       zavel_syntax::StyleDialect dialect,
                                                       std::string_view path) const = 0;

  /// The sort ordinal of `kind` in the pass order in force on the calling
  /// thread.
  virtual uint8_t transform_pass_sort_ordinal(TransformPassKind kind) const = 0;

  /// The plan for `passes`, given in the order the caller wants them.
  virtual TransformPassPlanV0
  plan_transform_passes(const std::vector<TransformPassKind>& passes) const = 0;
};

}  // namespace zavel_bundler::transform_services
