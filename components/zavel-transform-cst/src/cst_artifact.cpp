#include "zavel-transform-cst/src/cst_artifact.hpp"

#include "zavel-transform-cst/src/rewrite_verification.hpp"

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>

namespace zavel_transform_cst::cst_artifact {

namespace {

// Whether every pass of `passes` is certified as an identity rewrite of the
// source of `ir`. The verified rewrites share `ir` and are gone on return.
bool identity_plan_preserves_provenance(std::shared_ptr<const stable_ir::StableTransformIrV0> ir,
                                        std::span<const TransformPassKind> passes) {
  const auto verified = rewrite_verification::verify_identity_rewrite_plan(ir, passes);
  return verified && std::all_of(verified->begin(), verified->end(),
                                 [](const rewrite_verification::VerifiedRewriteV0& rewrite) {
                                   return rewrite.report.certified;
                                 });
}

}  // namespace

TransformCstArtifactV0 build_transform_cst_artifact_with_dialect(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::string_view semantic_signature, std::span<const TransformPassKind> passes) {
  return transform_cst_artifact_of_stable_ir(
      stable_ir::build_stable_transform_ir_from_source(source, dialect, semantic_signature),
      passes);
}

TransformCstArtifactV0
transform_cst_artifact_of_stable_ir(stable_ir::StableTransformIrV0 ir,
                                    std::span<const TransformPassKind> passes) {
  // One IR serves the verification and the artifact: the verification
  // shares it while it runs, and once its rewrites are gone the artifact
  // takes it over, since copying it would cost a large part of a build.
  auto shared = std::make_shared<stable_ir::StableTransformIrV0>(std::move(ir));
  const bool is_preserved = identity_plan_preserves_provenance(shared, passes);
  assert(shared.use_count() == 1 && "no verified rewrite outlives the check");
  return TransformCstArtifactV0{.stable_ir = std::move(*shared),
                                .passes =
                                    std::vector<TransformPassKind>(passes.begin(), passes.end()),
                                .provenance_preserved = is_preserved};
}

}  // namespace zavel_transform_cst::cst_artifact
