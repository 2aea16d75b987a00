// E-graph rewrite witnesses: after the transform passes rewrote a style
// source, the rewrites of three passes that the output shows, each checked
// again. Single-argument and duplicated-argument :is()/:where() selectors,
// calc() expressions with one operator and vendor-prefixed declarations
// dropped for an identical unprefixed peer become before and after terms, a
// checked rewrite proof (selector claims carry a token the proof kernel issued
// for a rewrite certificate) and its execution.
//
// Invariants: the source is scanned forward and the output read once for all
// candidates together; a candidate that fails any condition is dropped
// silently and scanning goes on; a witness is recorded whatever its execution
// decided. No state survives a call; the stale-prefix candidates come from
// the collector the caller hands in. Any thread the collector allows.
#pragma once

#include "zavel-cascade-proof/src/certificate.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-egraph/src/checked_rewrite.hpp"
#include "zavel-transform-egraph/src/language.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_transform_egraph::witnesses {

/// One rewrite the output shows, checked again.
struct EgraphRewriteSourceWitnessV0 {
  std::string pass_id{};
  std::string source_kind{};  // "selectorIs", "calcSameUnitAdd", "stalePrefixExactPeer", …
  uint64_t byte_offset = 0;   // where the rewritten text starts in the source
  std::string css_before{};
  std::string css_after{};
  checked_rewrite::EgraphRewriteExecutionV0 execution{};
  bool operator==(const EgraphRewriteSourceWitnessV0&) const = default;
};

/// Writes "passId", "sourceKind", "byteOffset", "cssBefore", "cssAfter" and
/// "execution"; no schema version or product.
void write_json(json_writer::JsonSink& sink, const EgraphRewriteSourceWitnessV0& witness);

/// A vendor-prefixed declaration with an unprefixed peer in the same block
/// that has the same value text and importance. Ranges are byte offsets into
/// the source, end exclusive.
struct StaleVendorPrefixRemovalProofCandidateV0 {
  std::string prefixed_property{};
  std::string value{};
  std::string unprefixed_property{};
  uint64_t prefixed_start = 0;
  uint64_t prefixed_end = 0;
  uint64_t peer_start = 0;
  uint64_t peer_end = 0;
  bool important = false;
  bool operator==(const StaleVendorPrefixRemovalProofCandidateV0&) const = default;
};

/// The stale vendor-prefix candidate collector of the token-window passes,
/// which live above this component; tests use the fake in
/// `tests/fake_stale_prefix_collector.hpp`.
class StaleVendorPrefixCandidateCollector {
public:
  virtual ~StaleVendorPrefixCandidateCollector() = default;

  /// The candidates of `source` read in `dialect`, in source order.
  virtual std::vector<StaleVendorPrefixRemovalProofCandidateV0>
  collect_stale_vendor_prefix_removal_proof_candidates_from_source(
      std::string_view source, zavel_syntax::StyleDialect dialect) const = 0;
};

/// (symbol, name) of a selector that is one class: after trimming white
/// space, "." and one or more ASCII letters, digits, "_" or "-"; the symbol
/// is the name with every "-" made "_". None for anything else.
std::optional<std::pair<std::string, std::string>>
selector_single_argument_parts(std::string_view text);

/// One certificate step: `rule` applied with its variable "x" bound to
/// `term`, without side-condition evidence.
zavel_cascade_proof::certificate::RewriteCertificateV0
selector_rule_application_v0(std::string_view rule, const checked_rewrite::RewriteTermV0& term);

/// A calc() rewrite found in the source, before its output test.
struct CalcRewriteCandidate {
  std::string before_term{};
  std::string after_term{};
  std::string after_css{};
  std::string source_kind{};
  std::string claim{};
  bool operator==(const CalcRewriteCandidate&) const = default;
};

/// A rewrite whose result is `operand` unchanged ("calcIdentity").
CalcRewriteCandidate calc_passthrough_candidate(std::string before_term,
                                                const language::CalcNumericValue& operand,
                                                std::string claim);

/// A rewrite whose result is the computed `value` under `unit`.
CalcRewriteCandidate calc_fold_candidate(std::string before_term, int64_t value,
                                         std::string_view unit, std::string source_kind,
                                         std::string claim);

/// The rewrite the inside of one calc() (between "calc(" and ")", trimmed)
/// shows when it is two operands of one unit around a one-byte operator:
/// multiplication or division by a unitless 1, multiplication by a unitless
/// 0, or a same-unit sum or difference. None otherwise, and none for a sum or
/// difference that leaves 64 bits: no output can show a value the terms
/// cannot hold.
std::optional<CalcRewriteCandidate> calc_rewrite_candidate(std::string_view inside);

/// The witnesses of the rewrites `transformed` shows of `source`, for the
/// passes among `pass_ids` (each group once, however often it is listed):
/// selector witnesses, then calc, then stale-prefix, each group in source
/// order. A candidate counts only when `transformed` holds its after text and
/// not its before text. `dialect` only goes to `collector`.
std::vector<EgraphRewriteSourceWitnessV0> execute_egraph_rewrite_witnesses_for_css_source(
    const StaleVendorPrefixCandidateCollector& collector, std::string_view source,
    zavel_syntax::StyleDialect dialect, std::string_view transformed,
    const std::vector<std::string>& pass_ids);

}  // namespace zavel_transform_egraph::witnesses
