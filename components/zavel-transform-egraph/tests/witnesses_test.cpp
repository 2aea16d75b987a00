#include "zavel-transform-egraph/src/witnesses.hpp"

#include "zavel-transform-cst/tests/compact_json.hpp"
#include "zavel-transform-egraph/tests/fake_stale_prefix_collector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_egraph::witnesses {
namespace {

using zavel_syntax::StyleDialect;
using zavel_transform_cst::testing::compact_json;

const std::vector<std::string> ALL_PASSES = {"selector-is-where-compression", "calc-reduction",
                                             "stale-prefix-removal"};

std::vector<EgraphRewriteSourceWitnessV0>
witnesses_of(std::string_view source, std::string_view output,
             const std::vector<std::string>& passes = ALL_PASSES) {
  const testing::FakeStalePrefixCollector collector;
  return execute_egraph_rewrite_witnesses_for_css_source(collector, source, StyleDialect::Css,
                                                         output, passes);
}

// What a test reads of one witness: its kind, its texts and its execution's
// verdict and terms.
struct Seen {
  std::string source_kind;
  uint64_t byte_offset = 0;
  std::string css_before;
  std::string css_after;
  std::string before_term;
  std::string expected_after;
  bool accepted = false;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(const std::vector<EgraphRewriteSourceWitnessV0>& witnesses) {
  std::vector<Seen> result;
  for (const EgraphRewriteSourceWitnessV0& w : witnesses) {
    result.push_back({w.source_kind, w.byte_offset, w.css_before, w.css_after, w.execution.before,
                      w.execution.expected_after, w.execution.accepted});
  }
  return result;
}

TEST(SelectorParts, AcceptOneClassName) {
  using Parts = std::optional<std::pair<std::string, std::string>>;
  const std::pair<std::string_view, Parts> cases[] = {
      {" .foo-bar ", Parts{{"foo_bar", "foo-bar"}}},
      {".A_1", Parts{{"A_1", "A_1"}}},
      {".5", Parts{{"5", "5"}}},
      {".", std::nullopt},
      {"foo", std::nullopt},
      {".a.b", std::nullopt},
      {".a b", std::nullopt},
      {"#a", std::nullopt},
  };
  for (const auto& [text, parts] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(selector_single_argument_parts(text), parts);
  }
}

TEST(SelectorCertificates, GiveTokensBoundToTheCatalogueAndBothEndpoints) {
  namespace kernel = zavel_cascade_proof::proof_kernel;
  namespace certificate = zavel_cascade_proof::certificate;
  const checked_rewrite::RewriteTermV0 a = checked_rewrite::RewriteTermV0::atom("a");
  const std::optional<checked_rewrite::RewriteTermV0> before =
      checked_rewrite::selector_kernel_term_v0("(is (list a a))");
  ASSERT_TRUE(before);
  // Deduplicate the list under "selectorIs", then unwrap the one argument.
  const certificate::RewriteCertificateEnvelopeV0 envelope{
      .root = certificate::RewriteCertificateV0::transitive(
          certificate::RewriteCertificateV0::congruence(
              "selectorIs", {selector_rule_application_v0("selector-list-deduplicate-v0", a)}),
          selector_rule_application_v0("selector-is-single-v0", a)),
      .max_depth = 8,
      .max_nodes = 16};
  const kernel::RewriteRuleCatalogV0 catalog = kernel::selector_rewrite_rule_catalog_v0();
  const auto token = certificate::check_rewrite_certificate_v0(*before, a, catalog, envelope, {});
  ASSERT_TRUE(token);
  EXPECT_TRUE(token->matches_catalog_v0(catalog));
  EXPECT_TRUE(token->matches_endpoints_v0(*before, a));
  EXPECT_FALSE(token->matches_endpoints_v0(a, a));
}

TEST(Witnesses, CheckCalcRewritesTheOutputShows) {
  struct Case {
    std::string_view source;
    std::string_view output;
    std::vector<Seen> witnesses;
  };
  const Case cases[] = {
      {"a{width:calc(1px + 2px)}",
       "a{width:3px}",
       {{"calcSameUnitAdd", 8, "calc(1px + 2px)", "3px", "(calc (+ (unit 1 px) (unit 2 px)))",
         "(unit 3 px)", true}}},
      {"a{width:calc(10% + 20%)}",
       "a{width:30%}",
       {{"calcSameUnitAdd", 8, "calc(10% + 20%)", "30%", "(calc (+ (unit 10 %) (unit 20 %)))",
         "(unit 30 %)", true}}},
      {"a{width:calc(5px - 5px)}",
       "a{width:0px}",
       {{"calcSameUnitSub", 8, "calc(5px - 5px)", "0px", "(calc (- (unit 5 px) (unit 5 px)))",
         "(unit 0 px)", true}}},
      {"a{z:calc( 2 * 1 )}",
       "a{z:2}",
       {{"calcIdentity", 4, "calc( 2 * 1 )", "2", "(calc (* 2 1))", "2", true}}},
      {"a{z:calc(1 * +2)}",
       "a{z:2}",
       {{"calcIdentity", 4, "calc(1 * +2)", "2", "(calc (* 1 2))", "2", true}}},
      {"a{z:calc(3 * 0)}",
       "a{z:0}",
       {{"calcZero", 4, "calc(3 * 0)", "0", "(calc (* 3 0))", "0", true}}},
      {"a{z:calc(6 / 1)}",
       "a{z:6}",
       {{"calcIdentity", 4, "calc(6 / 1)", "6", "(calc (/ 6 1))", "6", true}}},
      // No candidate: units differ, a decimal, one piece, a sum past 64 bits.
      {"a{z:calc(10px * 1)}", "a{z:10px}", {}},
      {"a{z:calc(1.5px + 2px)}", "a{z:3.5px}", {}},
      {"a{z:calc(1px+2px)}", "a{z:3px}", {}},
      {"a{z:calc(9223372036854775807 + 1)}", "a{z:-9223372036854775808}", {}},
      {"a{z:calc(-9223372036854775807 - 2)}", "a{z:9223372036854775807}", {}},
      // The before text still stands, or the after text is missing.
      {"a{width:calc(1px + 2px)}", "a{width:calc(1px + 2px); x:3px}", {}},
      {"a{width:calc(1px + 2px)}", "a{width:4px}", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(seen(witnesses_of(c.source, c.output)), c.witnesses);
  }
}

TEST(Witnesses, CheckSelectorRewritesWithKernelTokens) {
  struct Case {
    std::string_view source;
    std::string_view output;
    std::vector<Seen> witnesses;
  };
  const Case cases[] = {
      {":is(.foo-bar) {}",
       ".foo-bar {}",
       {{"selectorIs", 0, ":is(.foo-bar)", ".foo-bar", "(is foo_bar)", "foo_bar", true}}},
      {"a :is(.a,.a) {}",
       "a .a {}",
       {{"selectorIsDedup", 2, ":is(.a,.a)", ".a", "(is (list a a))", "a", true}}},
      {":where(.a, .a) {}",
       ":where(.a) {}",
       {{"selectorWhereDedup", 0, ":where(.a, .a)", ":where(.a)", "(where (list a a))", "(where a)",
         true}}},
      // Source order across both needles.
      {":where(.b, .b) :is(.a) {}",
       ":where(.b) .a {}",
       {{"selectorWhereDedup", 0, ":where(.b, .b)", ":where(.b)", "(where (list b b))", "(where b)",
         true},
        {"selectorIs", 15, ":is(.a)", ".a", "(is a)", "a", true}}},
      {":where(.a) {}", ".a {}", {}},
      {":is(.a, .b) {}", ".a, .b {}", {}},
      {":is(.a, .a, .a) {}", ".a {}", {}},
      // "5" reads as a number, which has no kernel term.
      {":is(.5) {}", ".5 {}", {}},
      // A ":is(" without a later ")" ends only its own needle's scan.
      {":where(.c, .c) x :is(.a",
       ":where(.c) x .a",
       {{"selectorWhereDedup", 0, ":where(.c, .c)", ":where(.c)", "(where (list c c))", "(where c)",
         true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(seen(witnesses_of(c.source, c.output)), c.witnesses);
  }
}

TEST(Witnesses, RunEachRequestedGroupOnceInGroupOrder) {
  constexpr std::string_view SOURCE = "a{width:calc(1px + 2px)} :is(.x) {}";
  constexpr std::string_view OUTPUT = "a{width:3px} .x {}";
  const auto kinds = [](const std::vector<EgraphRewriteSourceWitnessV0>& witnesses) {
    std::vector<std::string> result;
    for (const auto& w : witnesses) result.push_back(w.source_kind);
    return result;
  };
  EXPECT_EQ(kinds(witnesses_of(SOURCE, OUTPUT)),
            (std::vector<std::string>{"selectorIs", "calcSameUnitAdd"}));
  EXPECT_EQ(kinds(witnesses_of(SOURCE, OUTPUT, {"calc-reduction", "calc-reduction"})),
            std::vector<std::string>{"calcSameUnitAdd"});
  EXPECT_TRUE(witnesses_of(SOURCE, OUTPUT, {"color-compression"}).empty());
}

TEST(Witnesses, CheckStalePrefixRemovalsFromCollectedCandidates) {
  constexpr std::string_view SOURCE = "a{-webkit-hyphens:auto;hyphens:auto}";
  const StaleVendorPrefixRemovalProofCandidateV0 candidate{.prefixed_property = "-webkit-hyphens",
                                                           .value = "auto",
                                                           .unprefixed_property = "hyphens",
                                                           .prefixed_start = 2,
                                                           .prefixed_end = 22,
                                                           .peer_start = 23,
                                                           .peer_end = 35};
  StaleVendorPrefixRemovalProofCandidateV0 out_of_range = candidate;
  out_of_range.peer_end = 99;
  const testing::FakeStalePrefixCollector collector({candidate, out_of_range});
  const auto run = [&](std::string_view output) {
    return execute_egraph_rewrite_witnesses_for_css_source(collector, SOURCE, StyleDialect::Scss,
                                                           output, {"stale-prefix-removal"});
  };
  const std::vector<EgraphRewriteSourceWitnessV0> witnesses = run("a{hyphens:auto}");
  EXPECT_EQ(collector.asked_dialect, StyleDialect::Scss);
  ASSERT_EQ(witnesses.size(), 1u);
  EXPECT_EQ(seen(witnesses),
            (std::vector<Seen>{{"stalePrefixExactPeer", 2, "-webkit-hyphens:auto", "hyphens:auto",
                                "(stale-prefix-decl _2dwebkit_2dhyphens hyphens auto normal)",
                                "(decl hyphens auto normal)", true}}));
  // The peer is gone from the output, or the prefixed declaration stayed.
  EXPECT_TRUE(run("a{}").empty());
  EXPECT_TRUE(run(SOURCE).empty());
}

TEST(Witnesses, WriteTheirExecutionInline) {
  const std::vector<EgraphRewriteSourceWitnessV0> witnesses =
      witnesses_of("a{z:calc(2 * 1)}", "a{z:2}", {"calc-reduction"});
  ASSERT_EQ(witnesses.size(), 1u);
  const std::string json = compact_json(witnesses.front());
  EXPECT_EQ(json.substr(0, json.find(",\"execution\":")),
            R"j({"passId":"calc-reduction","sourceKind":"calcIdentity","byteOffset":4,)j"
            R"j("cssBefore":"calc(2 * 1)","cssAfter":"2")j");
  EXPECT_NE(
      json.find(R"j("execution":{"schemaVersion":"0","product":)j"
                R"j("zavel-transform-egraph.execution","passId":"calc-reduction",)j"
                R"j("accepted":true,"blockedReason":null,"before":"(calc (* 2 1))","after":"2")j"),
      std::string::npos);
}

}  // namespace
}  // namespace zavel_transform_egraph::witnesses
