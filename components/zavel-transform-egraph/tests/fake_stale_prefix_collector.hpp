// Test support: the stale vendor-prefix candidate collector as a fake that
// hands back the candidates it was built with, whatever the source, and
// remembers the dialect it was last asked for.
#pragma once

#include "zavel-transform-egraph/src/witnesses.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_egraph::testing {

struct FakeStalePrefixCollector final : witnesses::StaleVendorPrefixCandidateCollector {
  explicit FakeStalePrefixCollector(
      std::vector<witnesses::StaleVendorPrefixRemovalProofCandidateV0> candidates = {})
      : candidates(std::move(candidates)) {}

  std::vector<witnesses::StaleVendorPrefixRemovalProofCandidateV0>
  collect_stale_vendor_prefix_removal_proof_candidates_from_source(
      std::string_view, zavel_syntax::StyleDialect dialect) const override {
    asked_dialect = dialect;
    return candidates;
  }

  std::vector<witnesses::StaleVendorPrefixRemovalProofCandidateV0> candidates;
  mutable std::optional<zavel_syntax::StyleDialect> asked_dialect{};
};

}  // namespace zavel_transform_egraph::testing
