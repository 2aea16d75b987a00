/*
 * Runs style sources through the parser-backed summaries and checks what each layer reports:
 * dialect, custom property and Sass resolution, the lossless CST contract, selector identity,
 * layers and the runtime index. Most tests go through check, which takes a path and the source
 * text; the path's suffix picks the dialect. For an unknown suffix the boundary summary falls back
 * to CSS, while the runtime index returns nothing. Name lists are compared as whole vectors, so
 * order and duplicates count.
 */
#include "zavel-semantic/src/semantic_boundary.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace semantic_boundary_test {
namespace {

using namespace zavel_semantic;
using Names = std::vector<std::string>;

// A test chooses the dialect through the path: t.scss instead of t.css has the same text parsed as
// SCSS.
StyleSemanticBoundarySummaryV0 check(std::string_view path, std::string_view source) {
  return summarize_zavel_parser_style_semantic_boundary_from_source(path, source);
}

// Works for a record type that has a write_json overload, which is picked at instantiation.
// take_text hands over the finished text, so it has to be the last use of the writer.
template <class Record> std::string json_of(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

TEST(SemanticBoundaryDialect, ComesFromTheExactCaseOfThePathSuffix) {
  struct Case {
    std::string_view path;
    std::string_view language;
  };
  // The dot belongs to the suffix, and the suffix may be the whole path: ".scss" gives scss, but
  // "scss" gives css. Case is not folded, so "x.SCSS" falls back to css, as does an empty path.
  const Case cases[] = {
      {"a.scss", "scss"}, {"a.sass", "sass"}, {"a.less", "less"}, {"a.css", "css"},
      {"x.SCSS", "css"},  {"x.Sass", "css"},  {"x.txt", "css"},   {".scss", "scss"},
      {"scss", "css"},    {"", "css"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(check(c.path, ".a { color: red }").language, c.language);
  }
  // Read as CSS, an SCSS variable is no Sass symbol.
  EXPECT_TRUE(
      check("x.SCSS", "$x: 1; .a { color: $x }").parser_facts.sass.variable_ref_names.empty());
  // The control for the check above: the same source under the lower-case suffix does yield the
  // variable, so the empty list came from the dialect. The name is reported without its "$".
  EXPECT_EQ(check("x.scss", "$x: 1; .a { color: $x }").parser_facts.sass.variable_ref_names,
            Names{"x"});
}

TEST(SemanticBoundaryCustomProperties, ResolvesEachReferenceInItsContext) {
  struct Case {
    std::string_view source;
    Names resolved;
    Names unresolved;
  };
  // A declaration serves a reference when its at-rule context also holds at the reference and its
  // selector fits. In the first row --c is declared inside @media and used outside, so it is
  // unresolved; the second row swaps the two and it resolves. The use in ".x .a" is served by
  // ".a", the one in ".b" is not, and a declaration outside any rule serves ".b" as well.
  const Case cases[] = {
      {"@media (min-width: 1px) { .a { --c: red } } .a { color: var(--c) }", {}, {"--c"}},
      {".a { --c: red } @media (min-width: 1px) { .a { color: var(--c) } }", {"--c"}, {}},
      {"@layer l { .a { --c: red } } .a { color: var(--c) }", {}, {"--c"}},
      {".a { --c: red } .a { color: var(--c) }", {"--c"}, {}},
      {".a { --c: red } .x .a { color: var(--c) }", {"--c"}, {}},
      {".a { --c: red } .b { color: var(--c) }", {}, {"--c"}},
      {"--c: red; .b { color: var(--c) }", {"--c"}, {}},
      {".b { color: var(--c) }", {}, {"--c"}},
      // One name, two outcomes.
      {".a { --c: red } .a { color: var(--c) } .b { color: var(--c) }", {"--c"}, {"--c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const StyleCustomPropertySemanticFactsV0 facts =
        check("t.css", c.source).semantic_facts.custom_properties;
    // The two lists are not complements by name, so neither follows from the other and both are
    // checked.
    EXPECT_EQ(facts.resolved_ref_names, c.resolved);
    EXPECT_EQ(facts.unresolved_ref_names, c.unresolved);
  }
}

TEST(SemanticBoundarySass, SortsSymbolUsesByTheSelectorAroundThem) {
  struct Case {
    std::string_view source;
    Names resolved_variable_selectors;
    Names unresolved_variable_selectors;
    Names resolved_mixin_selectors;
    Names unresolved_mixin_selectors;
  };
  // A selector is listed by its class name without the dot, as resolved or unresolved according to
  // whether the symbol it uses is declared in the source: $x is, so btn and a are resolved, while
  // $y is not, so b is unresolved. Variables and mixins fill separate pairs of lists.
  const Case cases[] = {
      {"$x: 1px; .btn { margin: $x }", {"btn"}, {}, {}, {}},
      {"$x: 1px; .a { margin: $x } .b { margin: $y }", {"a"}, {"b"}, {}, {}},
      // Outside a rule with a class: no selector set.
      {"$x: 1px; $z: $x;", {}, {}, {}, {}},
      {"@mixin m { color: red } .a { @include m; } .b { @include n; }", {}, {}, {"a"}, {"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const StyleSassSemanticFactsV0 sass = check("t.scss", c.source).semantic_facts.sass;
    EXPECT_EQ(sass.selectors_with_resolved_variable_refs_names, c.resolved_variable_selectors);
    EXPECT_EQ(sass.selectors_with_unresolved_variable_refs_names, c.unresolved_variable_selectors);
    EXPECT_EQ(sass.selectors_with_resolved_mixin_includes_names, c.resolved_mixin_selectors);
    EXPECT_EQ(sass.selectors_with_unresolved_mixin_includes_names, c.unresolved_mixin_selectors);
    EXPECT_TRUE(sass.selector_symbol_facts.empty());
  }
}

TEST(SemanticBoundarySass, ResolvesNamesWithinTheFile) {
  const StyleSassSemanticFactsV0 sass =
      check("t.scss", "@use 'm'; @function darken-more($c) { @return $c; } $x: 1; "
                      ".a { color: darken-more($x); margin: $y; width: m.tint(1); }")
          .semantic_facts.sass;
  // Called functions, whether declared here or not, and no selectors.
  EXPECT_EQ(sass.selectors_with_function_calls_names, (Names{"darken-more", "tint"}));
  // tint is called through the namespace m and has no declaration in this source, so it counts as
  // a call but is not among the resolved ones.
  EXPECT_EQ(sass.same_file_resolution.resolved_function_call_names, Names{"darken-more"});
  // c resolves to the parameter of darken-more and x to the top-level declaration; y has neither,
  // which leaves it unresolved.
  EXPECT_EQ(sass.same_file_resolution.resolved_variable_ref_names, (Names{"c", "x"}));
  EXPECT_EQ(sass.same_file_resolution.unresolved_variable_ref_names, Names{"y"});
}

TEST(SemanticBoundaryContract, ReadyExactlyWhenBothSpanInvariantsHold) {
  struct Case {
    bool tokens_within;
    bool nodes_within;
    uint64_t diagnostics;
    bool ready;
  };
  // Diagnostics play no part in readiness: two of them with both invariants intact is still ready,
  // while a token span outside the source is not, even with none. One failed invariant is enough
  // to clear all three readiness flags checked below.
  const Case cases[] = {
      {true, true, 0, true},
      {true, true, 2, true},
      {false, true, 0, false},
      {true, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tokens_within << c.nodes_within << c.diagnostics);
    const LosslessCstContractV0 contract =
        summarize_lossless_cst_contract({.diagnostic_count = c.diagnostics,
                                         .all_token_spans_within_source = c.tokens_within,
                                         .all_node_spans_within_source = c.nodes_within});
    EXPECT_EQ(contract.span_invariants.token_spans_within_source, c.tokens_within);
    EXPECT_EQ(contract.span_invariants.node_spans_within_source, c.nodes_within);
    EXPECT_EQ(contract.span_invariants.byte_span_contract_ready, c.ready);
    EXPECT_EQ(contract.consumer_readiness.precise_rename_base_ready, c.ready);
    EXPECT_EQ(contract.consumer_readiness.formatter_base_ready, c.ready);
    // This flag follows the diagnostic count alone, whatever the spans are.
    EXPECT_EQ(contract.consumer_readiness.recovery_diagnostics_observed, c.diagnostics != 0);
  }
}

TEST(SemanticBoundaryContract, ReportsTheParseOfARecoveredFile) {
  // The rule is never closed, so the parser has to recover. Its spans still stay within the 16
  // bytes of the source, which is why the contract is ready in spite of the diagnostics.
  const std::string_view source = ".a { color: red ";
  const LosslessCstContractV0 contract = check("t.css", source).lossless_cst_contract;
  EXPECT_EQ(contract.source_byte_len, source.size());
  EXPECT_GT(contract.diagnostic_count, 0u);
  EXPECT_TRUE(contract.consumer_readiness.recovery_diagnostics_observed);
  EXPECT_TRUE(contract.span_invariants.byte_span_contract_ready);
  // The token and diagnostic counts are spliced in from the contract itself, so the text pins
  // keys, order and flags without fixing how many tokens or diagnostics the parser makes of this
  // source. The byte length and the single root node are fixed.
  EXPECT_EQ(json_of(contract),
            R"({"schemaVersion":"0","product":"zavel-semantic.lossless-cst-contract",)"
            R"("sourceByteLen":16,"tokenCount":)" +
                std::to_string(contract.token_count) + R"(,"rootNodeCount":1,"diagnosticCount":)" +
                std::to_string(contract.diagnostic_count) +
                R"(,"spanInvariants":{"tokenSpansWithinSource":true,"nodeSpansWithinSource":true,)"
                R"("byteSpanContractReady":true},"consumerReadiness":{)"
                R"("preciseRenameBaseReady":true,"formatterBaseReady":true,)"
                R"("recoveryDiagnosticsObserved":true}})");
}

TEST(SemanticBoundary, CarriesEveryMemberOfTheFile) {
  const StyleSemanticBoundarySummaryV0 boundary =
      check("t.css", ".card__title { --c: red } .card { color: var(--c) } "
                     "@layer base { .b {} } @keyframes spin {} .s { animation: spin 1s }");
  EXPECT_EQ(boundary.schema_version, "0");
  // Names come out sorted, not in source order, where card__title is first and b third. The class
  // inside @layer is included, which makes the four ids counted below.
  EXPECT_EQ(boundary.semantic_facts.selector_identity.canonical_names,
            (Names{"b", "card", "card__title", "s"}));
  EXPECT_EQ(boundary.semantic_facts.selector_identity.bem_suffix_safe_names, Names{"card__title"});
  EXPECT_EQ(boundary.selector_identity_engine.canonical_id_count, 4u);
  EXPECT_EQ(boundary.promotion_evidence.items.size(), 9u);
  EXPECT_EQ(boundary.semantic_facts.context_index.layer_index.order_nodes.size(), 1u);
  EXPECT_EQ(boundary.design_token_semantics.declaration_count, 1u);
  // Selector `.card__title` is not around the reference in `.card`.
  EXPECT_EQ(boundary.semantic_facts.custom_properties.unresolved_ref_names, Names{"--c"});
}

TEST(SemanticBoundaryRuntimeIndex, OnlyForStyleSuffixes) {
  struct Case {
    std::string_view path;
    std::optional<std::string_view> language;
  };
  const Case cases[] = {
      {"x.css", "css"},   {".css", "css"},         {"a.scss", "scss"},      {"a.less", "less"},
      {"a.sass", "sass"}, {"x.txt", std::nullopt}, {"x.CSS", std::nullopt},
  };
  // --a is used but not declared and --b is both, so the combined, declared and referenced lists
  // can be told apart. ".a" heads two rules yet is expected once.
  const std::string_view source = ":root { --b: 1 } .a { color: var(--a); width: var(--b) } "
                                  "@keyframes k {} .a { animation: k 1s }";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<StyleRuntimeIndexFactsV0> facts =
        summarize_style_runtime_index_facts_from_source(c.path, source);
    // This must be an ASSERT: below, *c.language is read whenever facts has a value, which is
    // valid just when the two agree.
    ASSERT_EQ(facts.has_value(), c.language.has_value());
    if (!facts) continue;
    EXPECT_EQ(facts->language, *c.language);
    EXPECT_EQ(facts->source_path, c.path);
    EXPECT_EQ(facts->selector_names, Names{"a"});
    EXPECT_EQ(facts->custom_property_names, (Names{"--a", "--b"}));
    EXPECT_EQ(facts->custom_property_decl_names, Names{"--b"});
    EXPECT_EQ(facts->custom_property_ref_names, (Names{"--a", "--b"}));
    EXPECT_EQ(facts->keyframe_names, Names{"k"});
    EXPECT_EQ(facts->keyframe_reference_names, Names{"k"});
    EXPECT_EQ(facts->ready_surfaces, (Names{"semanticRuntimeIndexFacts",
                                            "customPropertyRuntimeIndex", "keyframeRuntimeIndex"}));
  }
  // A path without a style suffix still gets a boundary.
  EXPECT_EQ(check("x.txt", source).language, "css");
}

TEST(SemanticBoundaryDeclarationSyntax, PairsTheDeclarationsWithTheContextIndex) {
  const auto [declarations, context] =
      collect_parser_declaration_syntax_and_style_context_from_source(
          "@layer base { .a { color: red; --c: 1 } } .b { margin: 0 }",
          zavel_syntax::StyleDialect::Css);
  // color, --c and margin: a custom property counts as a declaration too. ".b" lies outside the
  // layer, so ".a" gives the one selector membership.
  ASSERT_EQ(declarations.size(), 3u);
  EXPECT_EQ(context.layer_index.block_bindings.size(), 1u);
  EXPECT_EQ(context.layer_index.selector_memberships.size(), 1u);
}

}  // namespace
}  // namespace semantic_boundary_test
