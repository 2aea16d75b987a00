/*
 * Turns a pass kind and the stable IRs before and after it into a verified rewrite or a typed
 * refusal. Candidates made from two sources or from one shared IR go through the same check: first
 * the closed-world gate, then the structural flags, then the solver, and last the certification.
 * The plan functions repeat that check for each pass, without evidence, until one is refused.
 */
#include "zavel-transform-cst/src/rewrite_verification.hpp"

#include "zavel-transform-cst/src/pass_descriptor.hpp"

#include <cassert>
#include <utility>

namespace zavel_transform_cst::rewrite_verification {

using zavel_cascade_proof::SmtVerdictV0;

namespace {

std::shared_ptr<const StableTransformIrV0> shared_stable_ir(std::string_view source,
                                                            zavel_syntax::StyleDialect dialect,
                                                            std::string_view semantic_signature) {
  return std::make_shared<const StableTransformIrV0>(
      stable_ir::build_stable_transform_ir_from_source(source, dialect, semantic_signature));
}

// Takes both pointers by value, so an identity candidate passes the same one twice and shares the
// IR instead of copying it.
RewriteCandidateV0 candidate_of(TransformPassKind kind,
                                std::shared_ptr<const StableTransformIrV0> before,
                                std::shared_ptr<const StableTransformIrV0> after) {
  // Initializers run in the order written, so the signature is copied out before `before` is moved
  // from; the other way round, this would dereference a null pointer. The signature of `after` is
  // not consulted.
  return RewriteCandidateV0{.semantic_signature = before->semantic_signature,
                            .before = std::move(before),
                            .after = std::move(after),
                            .pass_spec = transform_pass_contract(kind).spec,
                            .kind = kind};
}

}  // namespace

SmtBackendDescriptorV0 stub_smt_backend_descriptor() {
  return {.product = "zavel-smt.backend.stub",
          .capability = zavel_cascade_proof::SMT_LAYER_MARKER,
          .backend_name = zavel_cascade_proof::SMT_FEATURE_GATE};
}

RewriteCandidateV0 RewriteCandidateV0::from_sources(TransformPassKind kind,
                                                    std::string_view source_before,
                                                    std::string_view source_after,
                                                    zavel_syntax::StyleDialect dialect,
                                                    std::string_view semantic_signature) {
  // Builds two separate IRs even when both texts are equal, so the pointer comparison in the
  // verification does not match and the provenance of each is checked.
  return candidate_of(kind, shared_stable_ir(source_before, dialect, semantic_signature),
                      shared_stable_ir(source_after, dialect, semantic_signature));
}

tl::expected<VerifiedRewriteV0, TransformVerificationErrorV0>
verify_rewrite_candidate_inner(RewriteCandidateV0 candidate,
                               [[maybe_unused]] const SmtBackendDescriptorV0& backend,
                               std::optional<std::string> evidence) {
  // Only this assert reads `backend`, hence the `[[maybe_unused]]`: with `NDEBUG` defined nothing
  // does.
  assert(backend == stub_smt_backend_descriptor() && "the stub is the only backend built in");
  assert(candidate.before && candidate.after && "a candidate holds both stable IRs");
  // A view of static storage, so the report and the errors may keep it after `candidate` is gone.
  const std::string_view pass_id = candidate.pass_spec.pass_id;
  // Removing what no file of the bundle uses, or flattening layers, is sound
  // only when every file is known; one source cannot show that.
  if (!evidence && !pass_descriptor::minify_pass_profile_classification(candidate.kind)
                        .runs_without_closed_world) {
    return tl::make_unexpected(ClosedWorldEvidenceRequired{.pass_id = pass_id});
  }
  const StableTransformIrV0& before = *candidate.before;
  const StableTransformIrV0& after = *candidate.after;
  // `certified` and `stable_post_semantic_ir` start out false and stay so unless the branch below
  // sets them.
  VerificationReportV0 report{.pass_id = pass_id, .evidence = std::move(evidence)};
  // An identity candidate holds one IR twice; it is checked once.
  report.provenance_consistent = stable_ir::stable_ir_has_consistent_provenance(before) &&
                                 (candidate.after == candidate.before ||
                                  stable_ir::stable_ir_has_consistent_provenance(after));
  report.contains_bogus_or_trivia =
      before.contains_bogus_or_trivia() || after.contains_bogus_or_trivia();
  // A rewrite of a source that did not parse cleanly proves nothing about
  // its names, so it is never certified.
  if (before.is_stable_post_semantic_ir()) {
    // With an unstable `before` and a stable `after` this is not reached, so the report says false
    // although `after` alone is stable.
    report.stable_post_semantic_ir = after.is_stable_post_semantic_ir();
    report.certified = report.stable_post_semantic_ir && report.provenance_consistent &&
                       !report.contains_bogus_or_trivia;
  }
  // Needs all the flags set first. `certified` already combines the others, so one failed check
  // shows up twice: a bogus node sets `bogus_or_trivia` and also clears `provenance_preserved`,
  // while `provenance_recomputed` can still be true.
  report.proof = zavel_cascade_proof::smt_verify_transform_rewrite_candidate_v0(
      {.pass_id = std::string(pass_id),
       .cascade_obligation_declared = true,  // every catalogued pass declares one
       .provenance_recomputed = report.provenance_consistent,
       .provenance_preserved = report.certified,
       .bogus_or_trivia = report.contains_bogus_or_trivia,
       .stable_post_semantic_ir = report.stable_post_semantic_ir});
  // Tested before `certified`, since callers tell the two refusals apart; swapping the tests would
  // report `NotCertified` where the solver's verdict is expected.
  if (report.proof.verdict != SmtVerdictV0::Accepted) {
    return tl::make_unexpected(SolverRejected{.verdict = report.proof.verdict});
  }
  if (!report.certified) return tl::make_unexpected(NotCertified{.pass_id = pass_id});
  return VerifiedRewriteV0{.candidate = std::move(candidate), .report = std::move(report)};
}

tl::expected<std::vector<VerifiedRewriteV0>, TransformVerificationErrorV0>
verify_identity_rewrite_plan(const std::shared_ptr<const StableTransformIrV0>& ir,
                             std::span<const TransformPassKind> kinds) {
  assert(ir && "a plan is verified over a stable IR");
  const SmtBackendDescriptorV0 backend = stub_smt_backend_descriptor();
  std::vector<VerifiedRewriteV0> verified;
  verified.reserve(kinds.size());
  for (const TransformPassKind kind : kinds) {
    // Both sides are the same pointer, so provenance is walked once per pass. Without evidence, a
    // kind that needs a closed world ends the plan here.
    auto rewrite =
        verify_rewrite_candidate_inner(candidate_of(kind, ir, ir), backend, std::nullopt);
    // Drops what was verified so far: if the second of three kinds is refused, the first result is
    // lost and the third is never checked.
    if (!rewrite) return tl::make_unexpected(std::move(rewrite.error()));
    // Entry i belongs to `kinds[i]`; a kind listed twice is verified twice and gets two entries.
    verified.push_back(std::move(*rewrite));
  }
  return verified;
}

// The source is parsed before any pass is looked at, even when `kinds` is empty. The returned
// candidates share ownership of the IR, which therefore outlives this call.
tl::expected<std::vector<VerifiedRewriteV0>, TransformVerificationErrorV0>
verify_rewrite_plan_with_backend(std::string_view source, zavel_syntax::StyleDialect dialect,
                                 std::string_view semantic_signature,
                                 std::span<const TransformPassKind> kinds) {
  // The rewrite is the identity, so before and after are one IR, built once
  // for the whole plan: the result is the same as building two per pass.
  return verify_identity_rewrite_plan(shared_stable_ir(source, dialect, semantic_signature), kinds);
}

}  // namespace zavel_transform_cst::rewrite_verification
