// The entry points of the transform passes that other components call
// directly, outside the executor's runners: the stale vendor-prefix
// candidates the e-graph rewrite witnesses check, and the nested-selector
// expansion.
//
// Invariant: each entry forwards to its pass domain and adds nothing; no
// state. Any thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-egraph/src/witnesses.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes {

/// The stale vendor-prefix removal proof candidates of `source` read in
/// `dialect`, in source order, exactly as the stale-prefix-removal pass
/// finds them. Lexes through the calling thread's lex cache.
std::vector<zavel_transform_egraph::witnesses::StaleVendorPrefixRemovalProofCandidateV0>
collect_stale_vendor_prefix_removal_proof_candidates_from_source(
    std::string_view source, zavel_syntax::StyleDialect dialect);

/// The collector the e-graph rewrite witnesses read stale-prefix candidates
/// through, answering with the function above. Immutable; lives as long as
/// the program.
const zavel_transform_egraph::witnesses::StaleVendorPrefixCandidateCollector&
stale_vendor_prefix_candidate_collector();

/// The selector list `nested` written flat against its parent list `parent`
/// (for example ".a, .b" and "& > .c, .d" give ".a > .c, .a .d, .b > .c,
/// .b .d"); none when the lists do not split or the flat text would not
/// mean what the nesting did.
std::optional<std::string> expand_css_nested_selector(std::string_view parent,
                                                      std::string_view nested);

}  // namespace zavel_transform_passes
