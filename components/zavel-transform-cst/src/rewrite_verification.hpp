// Verification of rewrite candidates: whether the stable IRs of a source
// before and after a pass can be certified as a sound rewrite. Both IRs must
// keep consistent provenance, neither may hold recovery nodes, the IR after
// must be as stable as the one before, and the solver must prove the
// canonical requirements of the pass. A pass that needs the whole bundle
// (layer flattening, tree shaking) is never certified without evidence.
//
// Invariant: every function is pure and re-entrant; a refusal is a typed
// `TransformVerificationErrorV0`, never a partial result, and changes
// nothing.
#pragma once

#include "zavel-cascade-proof/src/lib.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/stable_ir.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace zavel_transform_cst::rewrite_verification {

using stable_ir::StableTransformIrV0;

/// The solver a verification runs on. Only the stub is built in.
struct SmtBackendDescriptorV0 {
  static constexpr std::string_view SCHEMA_VERSION = "0";

  std::string_view product{};       // "zavel-smt.backend.stub"
  std::string_view capability{};    // "smt-cascade-verification"
  std::string_view backend_name{};  // "smt-stub"
  bool operator==(const SmtBackendDescriptorV0&) const = default;
};

/// The built-in stub backend, which decides from the requirement terms alone.
SmtBackendDescriptorV0 stub_smt_backend_descriptor();

/// A pass's rewrite of one source, as the stable IRs before and after it.
/// An identity candidate shares one IR as both, which is why they are
/// shared, immutable snapshots.
struct RewriteCandidateV0 {
  static constexpr std::string_view SCHEMA_VERSION = "0";
  static constexpr std::string_view PRODUCT = "zavel-transform-cst.rewrite-candidate";

  std::string semantic_signature{};
  std::shared_ptr<const StableTransformIrV0> before{};  // never null
  std::shared_ptr<const StableTransformIrV0> after{};   // never null
  TransformPassSpecV0 pass_spec{};
  TransformPassKind kind = TransformPassKind::WhitespaceStrip;

  /// The candidate of `kind` rewriting `source_before` into `source_after`,
  /// both read in `dialect`, their stable IRs built with `semantic_signature`.
  static RewriteCandidateV0 from_sources(TransformPassKind kind, std::string_view source_before,
                                         std::string_view source_after,
                                         zavel_syntax::StyleDialect dialect,
                                         std::string_view semantic_signature);
};

/// What verification found (product "zavel-transform-cst.verification-report").
struct VerificationReportV0 {
  static constexpr std::string_view SCHEMA_VERSION = "0";
  static constexpr std::string_view PRODUCT = "zavel-transform-cst.verification-report";

  std::string_view pass_id{};  // static storage
  zavel_cascade_proof::CascadeSMTProofV0 proof{};
  std::optional<std::string> evidence{};  // as given to the verification
  bool provenance_consistent = false;     // both IRs
  bool certified = false;
  bool contains_bogus_or_trivia = false;  // either IR
  bool stable_post_semantic_ir = false;
  bool operator==(const VerificationReportV0&) const = default;
};

/// A candidate the solver proved, with its report (product
/// "zavel-transform-cst.verified-rewrite").
struct VerifiedRewriteV0 {
  static constexpr std::string_view SCHEMA_VERSION = "0";
  static constexpr std::string_view PRODUCT = "zavel-transform-cst.verified-rewrite";

  RewriteCandidateV0 candidate{};
  VerificationReportV0 report{};
};

/// The solver did not prove the requirements: `Rejected` when one of them
/// does not hold, `Unknown` when the input holds an unknown.
struct SolverRejected {
  zavel_cascade_proof::SmtVerdictV0 verdict = zavel_cascade_proof::SmtVerdictV0::Rejected;
  bool operator==(const SolverRejected&) const = default;
};

/// The solver proved the requirements, yet the candidate is not certified.
struct NotCertified {
  std::string_view pass_id{};  // static storage
  bool operator==(const NotCertified&) const = default;
};

/// The pass needs a closed-world bundle, and no evidence was given.
struct ClosedWorldEvidenceRequired {
  std::string_view pass_id{};  // static storage
  bool operator==(const ClosedWorldEvidenceRequired&) const = default;
};

using TransformVerificationErrorV0 =
    std::variant<SolverRejected, NotCertified, ClosedWorldEvidenceRequired>;

/// Verifies `candidate`, which it consumes, on `backend` (which must be the
/// stub). Without `evidence`, a pass that needs a closed-world bundle fails
/// with `ClosedWorldEvidenceRequired` before anything else is looked at.
/// Otherwise the solver's verdict comes first: a verdict other than accepted
/// fails with `SolverRejected` even for a certified candidate, and an
/// accepted one without certification fails with `NotCertified`. With the
/// stub an uncertified candidate is always rejected, with verdict 1.
tl::expected<VerifiedRewriteV0, TransformVerificationErrorV0>
verify_rewrite_candidate_inner(RewriteCandidateV0 candidate, const SmtBackendDescriptorV0& backend,
                               std::optional<std::string> evidence);

/// Verifies every pass of `kinds`, in order, as an identity rewrite of
/// `source` read in `dialect`, on the stub and without evidence; stops at the
/// first refusal and answers it. No passes give an empty list. Every
/// candidate shares the one stable IR of the source.
tl::expected<std::vector<VerifiedRewriteV0>, TransformVerificationErrorV0>
verify_rewrite_plan_with_backend(std::string_view source, zavel_syntax::StyleDialect dialect,
                                 std::string_view semantic_signature,
                                 std::span<const TransformPassKind> kinds);

/// The same over a stable IR already built from the source, for callers
/// that keep the IR as well.
tl::expected<std::vector<VerifiedRewriteV0>, TransformVerificationErrorV0>
verify_identity_rewrite_plan(const std::shared_ptr<const StableTransformIrV0>& ir,
                             std::span<const TransformPassKind> kinds);

}  // namespace zavel_transform_cst::rewrite_verification
