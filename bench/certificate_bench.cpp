// Rewrite certificates: one check of the largest certificate an envelope may
// declare (64 deep, 4096 nodes) against the built-in selector catalogue. The
// tree is a spine of transitive steps that reaches depth 64, with a balanced
// transitive subtree near the top holding the bulk of the nodes; every leaf
// is a reflexive proof of one small selector term, so every node is derived
// and every middle term compared.
#include "zavel-cascade-proof/src/certificate.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

namespace cert = zavel_cascade_proof::certificate;
namespace pk = zavel_cascade_proof::proof_kernel;
using Cert = cert::RewriteCertificateV0;
using Term = pk::RewriteTermV0;

Term leaf_term() {
  return Term::apply("selectorList2", {Term::apply("selectorIs", {Term::atom(".a")}),
                                       Term::apply("selectorWhere", {Term::atom(".b")})});
}

// A transitive tree of `nodes` nodes (odd), as balanced as it can be.
Cert balanced(uint32_t nodes) {
  if (nodes == 1) return Cert::reflexive(leaf_term());
  uint32_t left = (nodes - 1) / 2;
  if (left % 2 == 0) --left;
  return Cert::transitive(balanced(left), balanced(nodes - 1 - left));
}

// Symmetric root at depth 1, transitive spine at depths 2..63, reflexive at 64.
Cert maximal_certificate() {
  constexpr uint32_t spine = 62;
  constexpr uint32_t bulk = 4096 - 1 - spine - 1 - (spine - 1);
  Cert node = Cert::reflexive(leaf_term());
  for (uint32_t level = spine; level >= 1; --level)
    node = Cert::transitive(std::move(node),
                            level == 1 ? balanced(bulk) : Cert::reflexive(leaf_term()));
  return Cert::symmetric(std::move(node));
}

void BM_CheckMaximalCertificate(benchmark::State& state) {
  const auto catalog = pk::selector_rewrite_rule_catalog_v0();
  const cert::RewriteCertificateEnvelopeV0 envelope{
      .root = maximal_certificate(), .max_depth = 64, .max_nodes = 4096};
  const Term term = leaf_term();
  const auto first = cert::check_rewrite_certificate_v0(term, term, catalog, envelope, {});
  if (!first) {
    state.SkipWithError("the maximal certificate was rejected");
    return;
  }
  for (auto _ : state) {
    auto token = cert::check_rewrite_certificate_v0(term, term, catalog, envelope, {});
    benchmark::DoNotOptimize(token);
  }
  state.counters["nodes"] = 4096;
}
BENCHMARK(BM_CheckMaximalCertificate)->Unit(benchmark::kMicrosecond);

}  // namespace
