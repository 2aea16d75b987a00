// The transform pass runtime as the layers around it call it: the planner
// that orders requested passes, the executor that runs them over a source,
// and the ids of the passes it implements, behind one abstract class
// (`TransformPassRuntime`). The runtime itself lives above this component;
// tests use the fake in `tests/fake_pass_runtime.hpp`. Beside the class
// stand the records it answers with and the registry's lookup of a pass by
// its id, which needs no runtime.
//
// Invariant: records and one abstract class; no planning or execution logic
// lives here.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/pass_descriptor.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_reader {
class JsonReader;
}  // namespace json_reader

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_parser::parse {
struct SyntaxTokenView;
}  // namespace zavel_parser::parse

namespace zavel_transform_cst::pass_runtime {

/// The pass whose id is `pass_id`, compared byte for byte; none for an id
/// that names no pass.
std::optional<TransformPassKind> transform_pass_kind_from_id(std::string_view pass_id);

/// Two requested passes that must not run unordered with each other while
/// no ordering edge puts one before the other; `pass_a` was requested first.
struct TransformPlanPassConflictV0 {
  std::string pass_a{};
  std::string pass_b{};
  bool operator==(const TransformPlanPassConflictV0&) const = default;
};

/// The planner's answer for a list of requested passes.
struct TransformPassPlanV0 {
  static constexpr std::string_view PRODUCT = "zavel-transform-passes.plan";

  /// The real planner's product id; a test double names itself here.
  std::string product{PRODUCT};
  /// The ordered passes as a build profile.
  pass_descriptor::TransformBuildProfileV0 build_profile{};
  /// In request order, repeats kept.
  std::vector<std::string> requested_pass_ids{};
  std::vector<std::string> ordered_pass_ids{};
  /// Ordering edges between two planned passes that the order keeps or breaks.
  uint64_t satisfied_dag_edge_count = 0;
  uint64_t violated_dag_edge_count = 0;
  bool all_requested_registered = false;
  std::vector<TransformPlanPassConflictV0> conflicting_unordered_pass_pairs{};
  bool operator==(const TransformPassPlanV0&) const = default;
};

/// Writes the plan as a JSON object with the keys "schemaVersion" ("0"),
/// "product", "buildProfile" (the profile's own object), "requestedPassIds",
/// "orderedPassIds", "satisfiedDagEdgeCount", "violatedDagEdgeCount",
/// "allRequestedRegistered" and "conflictingUnorderedPassPairs" (each pair
/// an object {"passA", "passB"}).
void write_json(json_writer::JsonSink& sink, const TransformPlanPassConflictV0& conflict);
void write_json(json_writer::JsonSink& sink, const TransformPassPlanV0& plan);

/// Which vendor prefixes the vendor-prefixing pass may add.
struct TransformVendorPrefixPolicyV0 {
  bool webkit = false;
  bool moz = false;
  bool ms = false;
  bool operator==(const TransformVendorPrefixPolicyV0&) const = default;
};

/// Writes the policy as a JSON object with the keys "webkit", "moz" and "ms";
/// reading requires all three ("struct TransformVendorPrefixPolicyV0" in
/// failures).
void write_json(json_writer::JsonSink& sink, const TransformVendorPrefixPolicyV0& policy);
void read_json(json_reader::JsonReader& reader, TransformVendorPrefixPolicyV0& policy);

/// Where a piece of a text came from: source offsets are bytes of the text
/// before, generated offsets bytes of the text after (in a pass's
/// provenance, the pass's own input and output).
struct TransformProvenanceSpanV0 {
  uint64_t source_span_start = 0;
  uint64_t source_span_end = 0;
  uint64_t generated_span_start = 0;
  uint64_t generated_span_end = 0;
  bool operator==(const TransformProvenanceSpanV0&) const = default;
};

/// What one pass of an execution derived from which part of the input: one
/// span per edit, or one over the whole texts when the pass recorded none.
struct TransformPassProvenanceV0 {
  std::string pass_id{};
  std::vector<TransformProvenanceSpanV0> spans{};
  bool operator==(const TransformPassProvenanceV0&) const = default;
};

/// What printing and source maps read of an execution: its output text and
/// the provenance of each pass, in execution order. The runtime's full
/// summary lives above this component; this is the part the layers below
/// it read.
struct TransformExecutionOutputV0 {
  std::string output_css{};
  std::vector<TransformPassProvenanceV0> pass_provenance{};
  bool provenance_preserved = false;
  bool operator==(const TransformExecutionOutputV0&) const = default;
};

/// The pass runtime. Implementations are immutable after construction and
/// may be called from any thread; every call is a pure function of its
/// arguments and of the sort ordinals in force on the calling thread, and
/// none fails.
class TransformPassRuntime {
public:
  virtual ~TransformPassRuntime() = default;

  /// The plan for `passes`, given in the order the caller wants them; no
  /// passes give a plan with none.
  virtual TransformPassPlanV0
  plan_transform_passes(const std::vector<TransformPassKind>& passes) const = 0;

  /// Runs `passes` over `source`, read in `dialect`. A pass the runtime
  /// refuses or rolls back leaves its input unchanged.
  virtual TransformExecutionOutputV0 execute_transform_passes_on_source_with_dialect(
      std::string_view source, zavel_syntax::StyleDialect dialect,
      const std::vector<TransformPassKind>& passes) const = 0;

  /// Runs `passes` over `output`, the output text of an execution in
  /// `dialect`, as a continuation of that execution: the answer is the one
  /// `execute_transform_passes_on_source_with_dialect` gives for the same
  /// arguments, but passes that read nothing but the text (white space and
  /// comment stripping, the print boundary) run on it directly, without the
  /// IR or the stable names a full execution builds of it first. Where a pass
  /// needs more, the runtime may run the whole execution. A caller that
  /// parsed `output` whole in `dialect` already hands over that parse's
  /// tokens (`parsed_tokens`, as `stable_ir::collect_stable_ir_nodes` gives
  /// them), and the passes read them instead of lexing the text again; null
  /// when it has none.
  virtual TransformExecutionOutputV0 continue_transform_execution_on_output(
      std::string_view output, zavel_syntax::StyleDialect dialect,
      const std::vector<TransformPassKind>& passes,
      const std::vector<zavel_parser::parse::SyntaxTokenView>* parsed_tokens) const = 0;

  /// The ids of the passes the runtime implements, in its registry's order.
  virtual std::vector<std::string> implemented_mutation_pass_ids() const = 0;
};

}  // namespace zavel_transform_cst::pass_runtime
