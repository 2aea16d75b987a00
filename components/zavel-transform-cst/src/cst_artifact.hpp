// The CST artifact of one transform request, which the print artifact
// carries: the stable IR of the source, the passes that were asked for, and
// whether verifying them as identity rewrites of the source keeps
// provenance.
//
// Invariant: building never fails; a refused verification only clears
// `provenance_preserved`, and parse errors show in the stable IR.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/stable_ir.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_transform_cst::cst_artifact {

/// Product "zavel-transform-cst.artifact", schema "0". The source's length,
/// the semantic signature, the node and error counts and the bogus flag are
/// the stable IR's.
struct TransformCstArtifactV0 {
  static constexpr std::string_view SCHEMA_VERSION = "0";
  static constexpr std::string_view PRODUCT = "zavel-transform-cst.artifact";

  stable_ir::StableTransformIrV0 stable_ir{};
  std::vector<TransformPassKind> passes{};  // as requested, repeats kept
  /// Every requested pass was certified as an identity rewrite of the source
  /// (true for no passes).
  bool provenance_preserved = false;
  bool operator==(const TransformCstArtifactV0&) const = default;
};

/// The artifact of `source` read in `dialect` for a request of `passes`;
/// the source is parsed once. Never fails.
TransformCstArtifactV0 build_transform_cst_artifact_with_dialect(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::string_view semantic_signature, std::span<const TransformPassKind> passes);

/// The artifact for a request of `passes` whose source's stable IR is `ir`,
/// for a caller that built it already (with the source's lowering, from one
/// parse). Never fails.
TransformCstArtifactV0
transform_cst_artifact_of_stable_ir(stable_ir::StableTransformIrV0 ir,
                                    std::span<const TransformPassKind> passes);

/// Writes the artifact as a JSON object with the keys "schemaVersion",
/// "product", "sourceByteLen", "semanticSignature", "stableIr",
/// "stableIrNodeCount", "parserErrorCount", "containsBogusOrTrivia",
/// "passIds" (the pass ids, not the kinds' JSON names) and
/// "provenancePreserved".
void write_json(json_writer::JsonSink& sink, const TransformCstArtifactV0& artifact);

}  // namespace zavel_transform_cst::cst_artifact
