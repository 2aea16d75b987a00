/*
 * Gives other components direct access to two pass domains, vendor prefixes and nesting. A caller
 * can ask for stale-prefix candidates through the free function or through the shared collector
 * object, whose virtual method calls that same function, so both routes give the same answer.
 */
#include "zavel-transform-passes/src/lib.hpp"

#include "zavel-transform-passes/src/domains/nesting.hpp"
#include "zavel-transform-passes/src/domains/vendor_prefix.hpp"

namespace zavel_transform_passes {
namespace {

using zavel_transform_egraph::witnesses::StaleVendorPrefixRemovalProofCandidateV0;

// Adapts the free function to the abstract collector type of the e-graph witnesses. It has no
// fields, so one constant instance can serve all callers.
struct SourceStalePrefixCollector final
    : zavel_transform_egraph::witnesses::StaleVendorPrefixCandidateCollector {
  std::vector<StaleVendorPrefixRemovalProofCandidateV0>
  collect_stale_vendor_prefix_removal_proof_candidates_from_source(
      std::string_view source, zavel_syntax::StyleDialect dialect) const override {
    // The namespace qualification is needed: the bare name would find this method first and call
    // itself without end.
    return zavel_transform_passes::collect_stale_vendor_prefix_removal_proof_candidates_from_source(
        source, dialect);
  }
};

}  // namespace

std::vector<StaleVendorPrefixRemovalProofCandidateV0>
collect_stale_vendor_prefix_removal_proof_candidates_from_source(
    std::string_view source, zavel_syntax::StyleDialect dialect) {
  return domains::vendor_prefix::collect_stale_vendor_prefix_removal_proof_candidates_with_lexer(
      source, dialect);
}

const zavel_transform_egraph::witnesses::StaleVendorPrefixCandidateCollector&
stale_vendor_prefix_candidate_collector() {
  // Built on the first call, with initialisation that the language makes thread-safe, so the
  // returned reference can be kept.
  static const SourceStalePrefixCollector COLLECTOR;
  return COLLECTOR;
}

std::optional<std::string> expand_css_nested_selector(std::string_view parent,
                                                      std::string_view nested) {
  return domains::nesting::expand_nested_selector(parent, nested);
}

}  // namespace zavel_transform_passes
