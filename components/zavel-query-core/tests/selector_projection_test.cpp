/*
 * Runs class values through the selector projection and checks which selector names of which
 * styles come out, and with what certainty. Small builders assemble an engine input from class
 * expressions, type facts and two fixed styles. The first two tests take that input through the
 * whole projection, one reading the record's fields and the other its JSON text. The later tests
 * call single steps with hand-made arguments: the universe of names per style, the target paths of
 * a node, the hedge on certainty and the key order of the precision record.
 */
#include "zavel-query-core/src/selector_projection.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace selector_projection_test {

using namespace zavel_query_core;
using namespace engine_input_producers;
using engine_contract_v2_idl_generated::TypeFactControlFlowGraphV2Json;
using Texts = std::vector<std::string>;
using Certainty = SelectorProjectionCertaintyV0;

// The record's type selects the `write_json` overload. The compact layout lets the expected texts
// below be written without any whitespace between tokens.
template <class Record> std::string compact(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// `name` is copied into both fields instead of moved: the initializers run in order, so a move
// into the first would leave nothing dependable for the second.
StyleSelectorV2 canonical(std::string name) {
  return {.name = name, .view_kind = "canonical", .canonical_name = name};
}

// `canonical_name` keeps its default here, which is what makes the universe fall back on `name`.
StyleSelectorV2 plain(std::string name) { return {.name = std::move(name), .view_kind = "alias"}; }

StyleAnalysisInputV2 style(std::string file_path, std::vector<StyleSelectorV2> selectors) {
  return {.file_path = std::move(file_path), .document = {.selectors = std::move(selectors)}};
}

// The module path is the style the expression aims at; the id ties it to the type fact with the
// same `expression_id`.
ClassExpressionInputV2 expression(std::string id, std::string module_path) {
  return {.id = std::move(id), .kind = "styleAccess", .scss_module_path = std::move(module_path)};
}

StringTypeFactsV2Json exact(std::string value) {
  return {.kind = "exact", .values = Texts{std::move(value)}};
}

// The file path is fixed, so the graph ids expected below all start with "src/app.tsx". Without a
// graph the fact stands alone and no flow analysis can weaken its certainty.
TypeFactEntryV2Json type_fact(std::string expression_id, StringTypeFactsV2Json facts,
                              std::optional<TypeFactControlFlowGraphV2Json> graph = std::nullopt) {
  return {.file_path = "src/app.tsx",
          .expression_id = std::move(expression_id),
          .facts = std::move(facts),
          .control_flow_graph = std::move(graph)};
}

// The two styles are chosen to tell the targets apart: "nav" exists only in b.css, "a" and "card"
// only in a.css, and "btn" in both. A result of "nav" therefore proves that b.css was searched.
EngineInputV2 input_of(std::vector<ClassExpressionInputV2> expressions,
                       std::vector<TypeFactEntryV2Json> type_facts) {
  return {.version = "v7",
          .sources = {{.document = {.class_expressions = std::move(expressions)}}},
          .styles = {style("a.css", {canonical("a"), canonical("btn"), canonical("card")}),
                     style("b.css", {canonical("nav"), plain("btn")})},
          .type_facts = std::move(type_facts)};
}

// Every case feeds one exact value and varies its target or its graph. In the last case the
// graph's start values "p" and "q" do not reach the result: the value stays exact and selects "a",
// and only the certainty drops.
TEST(SelectorProjection, ProjectsEachNodeOntoItsTargetStyles) {
  // A block that appends "a" to itself forever from two start values: the
  // analysis runs out of passes and does not converge.
  const TypeFactControlFlowGraphV2Json grows{
      .entry_block_id = "e",
      .blocks = {{.id = "e",
                  .transfer_kind = "assignFacts",
                  .successor_block_ids = {"l"},
                  .boundary_effect = "concatAtTokenBoundary",
                  .facts = StringTypeFactsV2Json{.kind = "finiteSet", .values = Texts{"p", "q"}}},
                 {.id = "l",
                  .transfer_kind = "concatFacts",
                  .successor_block_ids = {"l"},
                  .boundary_effect = "concatAtTokenBoundary"}},
  };
  // One block that converges at once.
  const TypeFactControlFlowGraphV2Json settles{
      .entry_block_id = "b0",
      .blocks = {{.id = "b0",
                  .kind = "assign",
                  .transfer_kind = "assignFacts",
                  .boundary_effect = "concatAtTokenBoundary"}},
  };
  // `type_fact` is a single entry while `expressions` is a list, so an input has one node however
  // many class expressions name it.
  struct Case {
    std::string label;
    std::vector<ClassExpressionInputV2> expressions;
    TypeFactEntryV2Json type_fact;
    Texts target_style_paths;
    Texts selector_names;
    Certainty certainty;
  };
  // The second and third cases mark the line between no target and an unknown one. With the id
  // "other" nothing names a target for "e", the path list is empty and "nav" is found in b.css.
  // With "missing.css" the list has one path that matches no style, so there are no names to
  // select from and the certainty is possible.
  const std::vector<Case> cases = {
      {"a node aiming at one style", {expression("e", "a.css")}, type_fact("e", exact("btn")),
       Texts{"a.css"}, Texts{"btn"}, Certainty::Exact},
      {"a node without a class expression is projected onto every style",
       {expression("other", "a.css")}, type_fact("e", exact("nav")), Texts{}, Texts{"nav"},
       Certainty::Exact},
      {"a target path absent from the styles gives no candidates, not every style",
       {expression("e", "missing.css")}, type_fact("e", exact("btn")), Texts{"missing.css"},
       Texts{}, Certainty::Possible},
      {"the last class expression of an id names its target",
       {expression("e", "a.css"), expression("e", "b.css")}, type_fact("e", exact("nav")),
       Texts{"b.css"}, Texts{"nav"}, Certainty::Exact},
      {"a hedge that converged keeps the certainty", {expression("e", "a.css")},
       type_fact("e", exact("btn"), settles), Texts{"a.css"}, Texts{"btn"}, Certainty::Exact},
      {"a hedge that did not converge lowers exact to possible", {expression("e", "a.css")},
       type_fact("e", exact("a"), grows), Texts{"a.css"}, Texts{"a"}, Certainty::Possible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ZavelQueryExpressionDomainSelectorProjectionV0 projection =
        summarize_zavel_query_expression_domain_selector_projection_with_precision(
            input_of(c.expressions, {c.type_fact}));
    EXPECT_EQ(projection.input_version, "v7");
    // This has to be an ASSERT, because the next line indexes the first entry. A failure leaves
    // the whole test, so the cases after it do not run.
    ASSERT_EQ(projection.projections.size(), 1u);
    const ZavelQueryExpressionDomainSelectorProjectionEntryV0& entry = projection.projections[0];
    // The graph id joins file path, node id and a fixed suffix with colons.
    EXPECT_EQ(entry.graph_id, "src/app.tsx:e:expression-domain-flow");
    EXPECT_EQ(entry.file_path, "src/app.tsx");
    EXPECT_EQ(entry.node_id, "e");
    EXPECT_EQ(entry.target_style_paths, c.target_style_paths);
    EXPECT_EQ(entry.value_kind, zavel_abstract_value::AbstractClassValueKind::Exact);
    EXPECT_EQ(entry.selector_names, c.selector_names);
    EXPECT_EQ(entry.certainty, c.certainty);
  }
}

// The expressions are listed as e, f and the type facts as f, e. The entry for "f" is expected
// first, so the order follows the type facts.
TEST(SelectorProjection, WritesOneEntryPerNodeInGraphOrder) {
  // Of a.css's names "a", "btn" and "card" only "btn" starts with "b". Even with that single match
  // the certainty is inferred, not exact, since a prefix does not pin down the whole value.
  const StringTypeFactsV2Json prefix{.kind = "constrained", .constraint_kind = "prefix",
                                     .prefix = "b"};
  const EngineInputV2 input = input_of({expression("e", "a.css"), expression("f", "b.css")},
                                       {type_fact("f", exact("nav")), type_fact("e", prefix)});
  const std::string text =
      compact(summarize_zavel_query_expression_domain_selector_projection_with_precision(input));
  // An exact value has no reduced product to write; a prefix has one.
  const std::string first = R"({"schemaVersion":"0","product":)"
                            R"("zavel-query.expression-domain-selector-projection",)"
                            R"("inputVersion":"v7","projectionCount":2,"projections":[)"
                            R"({"graphId":"src/app.tsx:f:expression-domain-flow",)"
                            R"("filePath":"src/app.tsx","nodeId":"f","targetStylePaths":["b.css"],)"
                            R"("valueKind":"exact","selectorNames":["nav"],"certainty":"exact"},)"
                            R"({"graphId":"src/app.tsx:e:expression-domain-flow",)"
                            R"("filePath":"src/app.tsx","nodeId":"e","targetStylePaths":["a.css"],)"
                            R"("valueKind":"prefix","reducedProduct":{)";
  // Only the text up to the opening of the reduced product is compared here, and the next check
  // takes the text after it. The product's own keys are left open, so a change in them does not
  // fail this test.
  EXPECT_EQ(text.substr(0, first.size()), first);
  EXPECT_TRUE(text.ends_with(R"(},"selectorNames":["btn"],"certainty":"inferred"}]})")) << text;

  // A class expression without a type fact makes no node: the count is 0 and the empty array is
  // still written.
  EXPECT_EQ(compact(summarize_zavel_query_expression_domain_selector_projection_with_precision(
                input_of({expression("e", "a.css")}, {}))),
            R"({"schemaVersion":"0","product":"zavel-query.expression-domain-selector-projection",)"
            R"("inputVersion":"v7","projectionCount":0,"projections":[]})");
}

// In a.css the canonical and the plain "btn" merge into one name and the names come out sorted.
// For b.css the second style replaces the first instead of joining it, so "old" is gone, and its
// repeated "new" is kept once.
TEST(SelectorProjection, UniverseTakesCanonicalNamesElseNamesAndTheLaterStyleOfAPath) {
  const EngineInputV2 input{
      .styles = {style("a.css", {plain("zeta"), canonical("btn"), plain("alpha"), plain("btn")}),
                 style("b.css", {plain("old")}), style("b.css", {plain("new"), plain("new")})}};
  const SelectorUniverseByPath universe = style_selector_universe_by_path(input);
  // The parentheses around the expected map are needed: the preprocessor does not treat braces as
  // grouping, so the commas inside would split the macro's arguments.
  EXPECT_EQ(universe, (SelectorUniverseByPath{{"a.css", {"alpha", "btn", "zeta"}},
                                              {"b.css", {"new"}}}));

  struct Case {
    std::string label;
    Texts paths;
    Texts names;
  };
  // An empty path list means every style, while a list holding only unknown paths means none. Code
  // that drops unknown paths before the call would turn the second into the first.
  const std::vector<Case> cases = {
      {"no paths: every style", {}, {"alpha", "btn", "new", "zeta"}},
      {"one path", {"b.css"}, {"new"}},
      {"a path without a style adds nothing", {"b.css", "none.css"}, {"new"}},
      {"only unknown paths: nothing", {"none.css"}, {}},
      {"a union, ascending", {"b.css", "a.css"}, {"alpha", "btn", "new", "zeta"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(selector_universe_for_targets(c.paths, universe), c.names);
  }
}

// "a" and "c" both aim at z.css and "b" at m.css, so three targets give two paths, sorted and not
// in node order. "ghost" has no target and adds nothing.
TEST(SelectorProjection, TargetPathsOfANodeAndItsPredecessorsAscendOnce) {
  const ExpressionTargetPaths targets{{"a", "z.css"}, {"b", "m.css"}, {"c", "z.css"}};
  EXPECT_EQ(target_style_paths_for_flow_node("a", Texts{"b", "c", "ghost"}, targets),
            (Texts{"m.css", "z.css"}));
  // A node without any target gives an empty list, which the universe lookup reads as every style.
  EXPECT_EQ(target_style_paths_for_flow_node("ghost", Texts{}, targets), Texts{});
}

// Having no hedge or a converged one keeps the given certainty. Missing convergence lowers it to
// possible, and so does a reached iteration limit even when `converged` is true, so both flags
// count.
TEST(SelectorProjection, HedgeLowersOnlyAnUncleanAnalysis) {
  struct Case {
    std::optional<SelectorCertaintyFlowHedge> hedge;
    Certainty given;
    Certainty expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, Certainty::Exact, Certainty::Exact},
      {SelectorCertaintyFlowHedge{.converged = true}, Certainty::Inferred, Certainty::Inferred},
      {SelectorCertaintyFlowHedge{.converged = false}, Certainty::Exact, Certainty::Possible},
      {SelectorCertaintyFlowHedge{.converged = true, .iteration_limit_reached = true},
       Certainty::Inferred, Certainty::Possible},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hedge_selector_projection_certainty(c.given, c.hedge), c.expected);
  }
}

// Comparing the text, not parsed values, makes a renamed or reordered key fail.
TEST(SelectorProjection, AnalysisPrecisionKeepsItsKeyOrder) {
  const ZavelQueryAnalysisPrecisionV0 precision{.product = "zavel-query.analysis-precision",
                                                .value_domain = "reducedProduct",
                                                .flow_sensitivity = "flowSensitive",
                                                .context_sensitivity = "perSuppliedGraph",
                                                .revision_axis = "engineInput"};
  EXPECT_EQ(compact(precision),
            R"({"product":"zavel-query.analysis-precision","valueDomain":"reducedProduct",)"
            R"("flowSensitivity":"flowSensitive","contextSensitivity":"perSuppliedGraph",)"
            R"("revisionAxis":"engineInput"})");
}

}  // namespace selector_projection_test
