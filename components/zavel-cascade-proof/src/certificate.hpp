// Rewrite certificates: proof trees in equational logic (reflexivity,
// symmetry, transitivity, congruence and rule application) that the kernel
// checks before it hands out an issuance token binding an input term, an
// output term and a rule catalogue. Rule applications may carry evidence for
// a side condition, which the kernel checks itself; no solver runs.
//
// Invariants: a check returns exactly one token or exactly one rejection, the
// first failure in a fixed order of checks, and never stops the program on
// certificate contents. The certificate tree's depth and size are measured
// with an explicit stack against the envelope's declared limits before any
// derivation, so derivation (which follows the tree) recurses at most 64
// deep. Pure functions; any thread.
#pragma once

#include "zavel-cascade-proof/src/proof_kernel.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_cascade_proof::certificate {

using proof_kernel::CanonicalRewriteAssumptionsV0;
using proof_kernel::CertificateRejectionV0;
using proof_kernel::ComputedValueEnvironmentEntryV0;
using proof_kernel::KernelCheck;
using proof_kernel::KernelResult;
using proof_kernel::RewriteIssuanceTokenV0;
using proof_kernel::RewriteRuleCatalogV0;
using proof_kernel::RewriteSideConditionKindV0;
using proof_kernel::RewriteSubstitutionEntryV0;
using proof_kernel::RewriteTermV0;
using proof_kernel::ValidatedCatalogV0;

/// The most nesting and the most nodes an envelope may declare.
inline constexpr uint64_t MAX_CERTIFICATE_DEPTH = 64;
inline constexpr uint64_t MAX_CERTIFICATE_NODES = 4096;

/// Where one side's winner sits in the cascade. `order` is absent for a
/// declaration outside any ordered group; with `order_reversed` the order
/// counts downwards (absent then sorts first instead of last).
struct CascadePositionCertV0 {
  std::optional<uint32_t> order{};
  std::array<uint32_t, 5> values{};
  bool order_reversed = false;
  bool important = false;
  bool operator==(const CascadePositionCertV0&) const = default;
};

/// One mapped stretch of a source map: its texts, where it came from and
/// where it was written. Only the source projection has to agree.
struct TraceSegmentV0 {
  std::string source{};
  std::string name{};
  std::string content{};
  uint64_t source_start = 0;
  uint64_t source_end = 0;
  uint64_t generated_start = 0;
  uint64_t generated_end = 0;
  bool operator==(const TraceSegmentV0&) const = default;
};

/// An emitted token and the module paths it resolves to.
struct TokenOwnershipCertEntryV0 {
  std::string emitted_token{};
  std::vector<std::string> module_paths{};
  bool operator==(const TokenOwnershipCertEntryV0&) const = default;
};

/// What one observer saw of one row after each order of applying the pair.
struct ObservationRowV0 {
  std::string label{};
  std::string observer{};
  std::string left_first{};
  std::string right_first{};
  bool operator==(const ObservationRowV0&) const = default;
};

struct NoSideConditionCertV0 {
  bool operator==(const NoSideConditionCertV0&) const = default;
};

struct CascadeWinnerEqualityCertV0 {
  std::string left_winner{};
  std::string right_winner{};
  std::string left_class_attribute{};
  std::string right_class_attribute{};
  CascadePositionCertV0 left_position{};
  CascadePositionCertV0 right_position{};
  bool operator==(const CascadeWinnerEqualityCertV0&) const = default;
};

struct ComputedValueEqualityCertV0 {
  std::string property{};
  std::vector<ComputedValueEnvironmentEntryV0> left_environment{};
  std::vector<ComputedValueEnvironmentEntryV0> right_environment{};
  bool operator==(const ComputedValueEqualityCertV0&) const = default;
};

struct SourceMapTraceCertV0 {
  std::vector<TraceSegmentV0> left_segments{};
  std::vector<TraceSegmentV0> right_segments{};
  bool operator==(const SourceMapTraceCertV0&) const = default;
};

struct TokenOwnershipSeparabilityCertV0 {
  std::vector<TokenOwnershipCertEntryV0> rows{};
  uint64_t modeled_preimage_count = 0;
  uint64_t emitted_token_count = 0;
  uint64_t unattributed_token_count = 0;
  uint64_t interface_disagreement_count = 0;
  bool census_complete = false;
  bool operator==(const TokenOwnershipSeparabilityCertV0&) const = default;
};

struct TransformIndependenceCertV0 {
  std::string left_transform{};
  std::string right_transform{};
  std::string profile{};
  std::vector<std::string> observers{};
  std::vector<ObservationRowV0> rows{};
  // What each transform needs, and what survives the other one: the third
  // list must equal the second and the fourth the first, as sets.
  std::vector<std::string> left_preconditions{};
  std::vector<std::string> right_preconditions{};
  std::vector<std::string> right_preserved_by_left{};
  std::vector<std::string> left_preserved_by_right{};
  bool dependency_or_conflict = false;
  bool operator==(const TransformIndependenceCertV0&) const = default;
};

/// Evidence for a rule's side condition; the alternatives follow the order
/// of `RewriteSideConditionKindV0`. The independence evidence is boxed because it is
/// by far the largest.
using SideConditionCertV0 =
    std::variant<NoSideConditionCertV0, CascadeWinnerEqualityCertV0, ComputedValueEqualityCertV0,
                 SourceMapTraceCertV0, TokenOwnershipSeparabilityCertV0,
                 std::shared_ptr<const TransformIndependenceCertV0>>;

/// The side-condition kind a piece of evidence is for.
RewriteSideConditionKindV0 side_condition_kind_of(const SideConditionCertV0& certificate);

struct RewriteCertificateV0;

/// One node of a proof tree. Children are numbered for certificate paths:
/// the symmetric child is 0, the transitive ones 0 and 1, congruence
/// children 0 to n-1. Boxed children are shared and never null.
struct RewriteCertificateV0 {
  struct Reflexive {
    RewriteTermV0 term{};
    bool operator==(const Reflexive&) const = default;
  };
  struct Symmetric {
    std::shared_ptr<const RewriteCertificateV0> child{};
    bool operator==(const Symmetric& other) const;
  };
  struct Transitive {
    std::shared_ptr<const RewriteCertificateV0> first{};
    std::shared_ptr<const RewriteCertificateV0> second{};
    bool operator==(const Transitive& other) const;
  };
  struct Congruence {
    std::string operator_name{};
    std::vector<RewriteCertificateV0> children{};
    bool operator==(const Congruence&) const = default;
  };
  struct RuleApplication {
    std::string rule{};
    std::vector<RewriteSubstitutionEntryV0> substitution{};
    SideConditionCertV0 side_condition{};
    bool operator==(const RuleApplication&) const = default;
  };
  using Variant = std::variant<Reflexive, Symmetric, Transitive, Congruence, RuleApplication>;

  Variant variant{Reflexive{}};
  bool operator==(const RewriteCertificateV0&) const = default;

  static RewriteCertificateV0 reflexive(RewriteTermV0 term);
  static RewriteCertificateV0 symmetric(RewriteCertificateV0 child);
  static RewriteCertificateV0 transitive(RewriteCertificateV0 first, RewriteCertificateV0 second);
  static RewriteCertificateV0 congruence(std::string operator_name,
                                         std::vector<RewriteCertificateV0> children);
  static RewriteCertificateV0
  rule_application(std::string rule, std::vector<RewriteSubstitutionEntryV0> substitution,
                   SideConditionCertV0 side_condition = NoSideConditionCertV0{});
};

/// A certificate with the limits its tree must keep.
struct RewriteCertificateEnvelopeV0 {
  std::string schema_version = "0";
  RewriteCertificateV0 root{};
  uint64_t max_depth = MAX_CERTIFICATE_DEPTH;  // declared, 1 to 64
  uint64_t max_nodes = MAX_CERTIFICATE_NODES;  // declared, 1 to 4096
  bool operator==(const RewriteCertificateEnvelopeV0&) const = default;
};

/// What a certificate proves: `input` rewrites to `output` by `rules`, in
/// derivation order.
struct DerivedRewriteV0 {
  std::vector<std::string> rules{};
  RewriteTermV0 input{};
  RewriteTermV0 output{};
  bool operator==(const DerivedRewriteV0&) const = default;
};

/// The kernel's judgement: a token binding `input`, `output` and `catalog`
/// when `envelope` proves the rewrite, else the first failure in this order:
/// envelope schema, declared limits, the tree against them, catalogue schema
/// and size, duplicate operators, duplicate rules and their patterns, the
/// assumptions, both terms, the derivation, and finally whether the derived
/// rewrite joins `input` to `output`.
KernelResult<RewriteIssuanceTokenV0> check_rewrite_certificate_v0(
    const RewriteTermV0& input, const RewriteTermV0& output, const RewriteRuleCatalogV0& catalog,
    const RewriteCertificateEnvelopeV0& envelope, const CanonicalRewriteAssumptionsV0& assumptions);

/// What `certificate` proves under `catalog`. `path` names `certificate`
/// inside the root; it is extended for each child and restored before
/// returning. The tree must already have passed the envelope's limits, which
/// bound the recursion.
KernelResult<DerivedRewriteV0> derive_certificate(const RewriteCertificateV0& certificate,
                                                  const ValidatedCatalogV0& catalog,
                                                  std::vector<uint32_t>& path);

/// One rule application: the rule's side condition holds on the evidence and
/// the substitution binds exactly the rule's variables; the result is the
/// rule's two sides instantiated.
KernelResult<DerivedRewriteV0>
derive_rule_application(std::string_view rule,
                        const std::vector<RewriteSubstitutionEntryV0>& substitution,
                        const SideConditionCertV0& side_condition,
                        const ValidatedCatalogV0& catalog, const std::vector<uint32_t>& path);

/// Whether two transforms commute under a named observation profile.
KernelCheck check_transform_independence_v0(const TransformIndependenceCertV0& evidence,
                                            const std::vector<uint32_t>& path,
                                            std::string_view rule);

/// Whether every emitted token has exactly one owning module.
KernelCheck check_token_ownership_separability_v0(const TokenOwnershipSeparabilityCertV0& evidence,
                                                  const std::vector<uint32_t>& path,
                                                  std::string_view rule);

}  // namespace zavel_cascade_proof::certificate
