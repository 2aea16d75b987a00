// Fuzz target for the e-graph rewrite witnesses and the rewrite terms they
// are built of. The input is a source and a transformed output, any bytes,
// separated by the first NUL byte (without one, the output is empty). The
// source is also read as a term and converted to a proof-kernel term. All three witness passes run;
// the stale-prefix collector hands back one candidate whose four range ends are the source's first
// four bytes, so ranges outside the source and reversed ones occur. Besides crashes and sanitizer
// reports, a finding is any break of:
//   - a witness's before text is the source's text at its offset;
//   - the output holds its after text and not its before text;
//   - its execution is of its pass, and an accepted one matched its
//     expected term;
//   - a source that reads as a term prints as a text that reads back as the
//     same term, and has a kernel term only when it read.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz egraph-witness-fuzz
//   build-fuzz/fuzz/egraph-witness-fuzz build-fuzz/fuzz/egraph-witness-corpus \
//     fuzz/seeds/egraph_witness -max_len=700000 -timeout=10 -max_total_time=600 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "egraph/src/sexpr.hpp"
#include "invariants.hpp"
#include "zavel-transform-egraph/src/language.hpp"
#include "zavel-transform-egraph/src/witnesses.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace language = zavel_transform_egraph::language;
namespace witnesses = zavel_transform_egraph::witnesses;

constexpr const char* TARGET = "egraph-witness-fuzz";

struct RangeCollector final : witnesses::StaleVendorPrefixCandidateCollector {
  std::vector<witnesses::StaleVendorPrefixRemovalProofCandidateV0>
  collect_stale_vendor_prefix_removal_proof_candidates_from_source(
      std::string_view source, zavel_syntax::StyleDialect) const override {
    if (source.size() < 4) return {};
    const auto at = [&](std::size_t i) { return static_cast<uint8_t>(source[i]); };
    return {{.prefixed_property = "-webkit-" + std::string(source.substr(0, 2)),
             .value = std::string(source.substr(2, 2)),
             .unprefixed_property = std::string(source.substr(1, 3)),
             .prefixed_start = at(0),
             .prefixed_end = at(1),
             .peer_start = at(2),
             .peer_end = at(3),
             .important = (at(0) & 1) != 0}};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view source = input.substr(0, split);
  const std::string_view output =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  const base::Result<egraph::Term> term = language::read_css_term(source);
  if (term) {
    const std::string printed = egraph::print_term(language::css_rewrite_language(), *term);
    const base::Result<egraph::Term> again = language::read_css_term(printed);
    if (!again || !egraph::terms_equal(*term, *again)) {
      zavel_fuzz::fail(TARGET, "a printed term does not read back as itself");
    }
  }
  if (zavel_transform_egraph::checked_rewrite::selector_kernel_term_v0(source) && !term) {
    zavel_fuzz::fail(TARGET, "a kernel term of a text that does not read");
  }
  const RangeCollector collector;
  const std::vector<witnesses::EgraphRewriteSourceWitnessV0> found =
      witnesses::execute_egraph_rewrite_witnesses_for_css_source(
          collector, source, zavel_syntax::StyleDialect::Css, output,
          {"selector-is-where-compression", "calc-reduction", "stale-prefix-removal"});
  for (const witnesses::EgraphRewriteSourceWitnessV0& witness : found) {
    if (witness.byte_offset > source.size() ||
        source.substr(witness.byte_offset, witness.css_before.size()) != witness.css_before) {
      zavel_fuzz::fail(TARGET, "a witness's before text is not the source's at its offset");
    }
    if (output.find(witness.css_after) == std::string_view::npos ||
        output.find(witness.css_before) != std::string_view::npos) {
      zavel_fuzz::fail(TARGET, "a witness fails the output test");
    }
    if (witness.execution.pass_id != witness.pass_id) {
      zavel_fuzz::fail(TARGET, "a witness's execution is of another pass");
    }
    if (witness.execution.accepted && !witness.execution.after_matches_candidate) {
      zavel_fuzz::fail(TARGET, "an accepted execution did not match its expected term");
    }
  }
  return 0;
}
