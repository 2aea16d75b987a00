#include "zavel-transform-cst/src/cst_artifact.hpp"

#include "zavel-transform-cst/src/rewrite_verification.hpp"

#include <algorithm>
#include <memory>
#include <utility>

namespace zavel_transform_cst::cst_artifact {

TransformCstArtifactV0 build_transform_cst_artifact_with_dialect(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::string_view semantic_signature, std::span<const TransformPassKind> passes) {
  // The artifact keeps the IR the verification reads, so it is built once
  // and shared, then copied into the artifact.
  const auto ir = std::make_shared<const stable_ir::StableTransformIrV0>(
      stable_ir::build_stable_transform_ir_from_source(source, dialect, semantic_signature));
  const auto verified = rewrite_verification::verify_identity_rewrite_plan(ir, passes);
  const bool is_preserved =
      verified && std::all_of(verified->begin(), verified->end(),
                              [](const rewrite_verification::VerifiedRewriteV0& rewrite) {
                                return rewrite.report.certified;
                              });
  return TransformCstArtifactV0{.stable_ir = *ir,
                                .passes =
                                    std::vector<TransformPassKind>(passes.begin(), passes.end()),
                                .provenance_preserved = is_preserved};
}

}  // namespace zavel_transform_cst::cst_artifact
