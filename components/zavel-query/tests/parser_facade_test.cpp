/*
 * Checks the parser facade's three products. The style facts are read back as an ordered JSON
 * tree, so the tests cover the facade's header, the field tables and the null rules in a single
 * pass from source text to JSON. The lex and intermediate products are instead compared as whole
 * records with what the parser itself returns, because the facade must not change them.
 */
#include "zavel-query/src/style/parser_facade.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/public_product/intermediate_index.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace zavel_query::style::parser_facade {
namespace {

using nlohmann::ordered_json;
using zavel_syntax::StyleDialect;

// Runs the whole path from text to JSON tree. The default is SCSS because most cases here need
// Sass syntax.
ordered_json facts_json(std::string_view source, StyleDialect dialect = StyleDialect::Scss) {
  return types::to_json(summarize_zavel_query_zavel_parser_style_facts(source, dialect));
}

// `ordered_json` iterates in insertion order, so comparing this list with the expected one checks
// the order of the keys as well as their presence.
std::vector<std::string> keys_of(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(ParserStyleFactsProduct, WritesEveryKeyInOrder) {
  const ordered_json json = facts_json(".a{}");
  // Three header keys come first and the body's keys follow at the same level. A field added to
  // the body's field list must be added here at the same position.
  const std::vector<std::string> expected = {"schemaVersion",
                                             "product",
                                             "dialect",
                                             "classSelectorNames",
                                             "idSelectorNames",
                                             "placeholderSelectorNames",
                                             "keyframeNames",
                                             "animationReferenceNames",
                                             "cssModuleValueDefinitionNames",
                                             "cssModuleValueReferenceNames",
                                             "cssModuleValueImportSources",
                                             "cssModuleValueImportEdges",
                                             "cssModuleValueDefinitionEdges",
                                             "cssModuleComposesTargetNames",
                                             "cssModuleComposesImportSources",
                                             "cssModuleComposesEdges",
                                             "icssExportNames",
                                             "icssImportLocalNames",
                                             "icssImportRemoteNames",
                                             "icssImportSources",
                                             "icssImportEdges",
                                             "icssExportEdges",
                                             "variableNames",
                                             "sassSymbolDeclarationNames",
                                             "sassSymbolReferenceNames",
                                             "sassSymbolFacts",
                                             "sassSymbolResolution",
                                             "sassModuleUseSources",
                                             "sassModuleForwardSources",
                                             "sassModuleImportSources",
                                             "sassModuleEdges",
                                             "customPropertyNames",
                                             "customPropertyDeclNames",
                                             "customPropertyRefNames",
                                             "atRuleNames",
                                             "parserErrorCount"};
  EXPECT_EQ(keys_of(json), expected);
  EXPECT_EQ(json["schemaVersion"], "0");
  EXPECT_EQ(json["product"], "zavel-query.zavel-parser-style-facts");
  EXPECT_EQ(json["dialect"], "scss");
  EXPECT_EQ(json["classSelectorNames"], ordered_json::array({"a"}));
  // A sheet without Sass symbols still gets the complete resolution record, with zero counts and
  // an empty edge list. Equality of ordered trees depends on key order, so this also fixes the
  // order inside the nested objects.
  EXPECT_EQ(json["sassSymbolResolution"], ordered_json::parse(R"({
    "schemaVersion": "0",
    "product": "zavel-query.sass-symbol-same-file-resolution",
    "resolutionScope": "same-file",
    "declarationCount": 0, "referenceCount": 0,
    "resolvedReferenceCount": 0, "unresolvedReferenceCount": 0,
    "edges": [],
    "capabilities": {
      "sameFileLexicalResolutionReady": true,
      "declarationBeforeReferenceReady": true,
      "unresolvedReferenceReportingReady": true,
      "crossFileModuleResolutionReady": false}})"));
}

TEST(ParserStyleFactsProduct, WritesAbsentOptionalMembersAsNull) {
  // The same name `w` is referenced twice, once plainly and once through the namespace `ns`, so
  // the two references differ in nothing but the namespace.
  const ordered_json json = facts_json("@use 'x' as ns; $w: 1; .a { width: $w; height: ns.$w; }");
  // The declaration has source order 0 and the references 1 and 2. The plain `$w` resolves to
  // order 0; `ns.$w` does not match the local `$w` despite the equal name, so it stays unresolved
  // and its declaration keys are null.
  EXPECT_EQ(json["sassSymbolResolution"]["edges"], ordered_json::parse(R"([
    {"symbolKind": "variable", "name": "w", "namespace": null,
     "referenceKind": "sassVariableReference", "referenceRole": "reference",
     "referenceSourceOrder": 1, "declarationKind": "sassVariableDeclaration",
     "declarationSourceOrder": 0, "status": "resolved"},
    {"symbolKind": "variable", "name": "w", "namespace": "ns",
     "referenceKind": "sassVariableReference", "referenceRole": "reference",
     "referenceSourceOrder": 2, "declarationKind": null, "declarationSourceOrder": null,
     "status": "unresolved"}])"));
  // The facts stand in source order, so their positions 0, 1 and 2 are the source orders used by
  // the edges above. The `@use` rule adds no symbol of its own.
  EXPECT_EQ(json["sassSymbolFacts"], ordered_json::parse(R"([
    {"kind": "sassVariableDeclaration", "symbolKind": "variable", "name": "w",
     "role": "declaration", "namespace": null},
    {"kind": "sassVariableReference", "symbolKind": "variable", "name": "w",
     "role": "reference", "namespace": null},
    {"kind": "sassVariableReference", "symbolKind": "variable", "name": "w",
     "role": "reference", "namespace": "ns"}])"));
  // The alias from `as ns` is written without any prefix or filter: those two keys are null, while
  // the list of filter names is empty.
  EXPECT_EQ(json["sassModuleEdges"], ordered_json::parse(R"([
    {"kind": "sassUse", "source": "x", "namespaceKind": "alias", "namespace": "ns",
     "forwardPrefix": null, "visibilityFilterKind": null, "visibilityFilterNames": []}])"));
}

TEST(ParserStyleFactsProduct, KeepsTheForwardPrefix) {
  const ordered_json json = facts_json("@forward 'src/list' as list-* hide $x, y; @import 'b';");
  // The star of `list-*` and the `$` of `$x` are dropped, so a variable and a function or mixin
  // name look alike in the filter list. The `@import` gives an edge of the same shape, with null
  // in each optional key.
  EXPECT_EQ(json["sassModuleEdges"], ordered_json::parse(R"([
    {"kind": "sassForward", "source": "src/list", "namespaceKind": null, "namespace": null,
     "forwardPrefix": "list-", "visibilityFilterKind": "hide",
     "visibilityFilterNames": ["x", "y"]},
    {"kind": "sassImport", "source": "b", "namespaceKind": null, "namespace": null,
     "forwardPrefix": null, "visibilityFilterKind": null, "visibilityFilterNames": []}])"));
  // The imported 'b' must not appear here, even though its edge stands in the same edge list.
  EXPECT_EQ(json["sassModuleForwardSources"], ordered_json::array({"src/list"}));
}

TEST(ParserStyleFactsProduct, ComposesEdgesWriteANullSourceWhenNoneIsGiven) {
  const ordered_json json =
      facts_json(".a { composes: b; } .c { composes: d from './m.css'; }", StyleDialect::Css);
  // Each rule gives its own edge, with the owner taken from the selector around the declaration.
  // The key `importSource` is present in both edges, so a reader can tell a local target by its
  // null.
  EXPECT_EQ(json["cssModuleComposesEdges"], ordered_json::parse(R"([
    {"kind": "local", "ownerSelectorNames": ["a"], "targetNames": ["b"], "importSource": null},
    {"kind": "external", "ownerSelectorNames": ["c"], "targetNames": ["d"],
     "importSource": "./m.css"}])"));
}

TEST(ParserStyleFactsProduct, NamesTheDialectItIsGiven) {
  // The facts are collected as CSS but named as Less on purpose: the header's dialect must come
  // from the argument, not from the facts.
  auto facts = zavel_parser::parse::collect_style_facts(".a{}", StyleDialect::Css);
  const auto product = summarize_zavel_query_zavel_parser_style_facts_from_facts(
      std::move(facts), StyleDialect::Less);
  EXPECT_EQ(product.dialect, "less");
  // The class name survives the move into the product, which shows that the body was filled from
  // the facts passed in.
  EXPECT_EQ(product.body.class_selector_names, std::vector<std::string>{"a"});
}

TEST(ParserLexProduct, IsTheParserLexSummary) {
  // The tokens are views into the source; both calls read string literals, which outlive the
  // comparison.
  EXPECT_EQ(summarize_zavel_query_zavel_parser_lex("a{}", StyleDialect::Css),
            zavel_parser::summaries::summarize_zavel_parser_lex("a{}", StyleDialect::Css));
}

TEST(ParserCssModulesIntermediateProduct, IsTheParserIntermediateIndex) {
  // `.x` uses the value `a` in `width: a`, which makes it a selector with a value reference; the
  // custom property `--gap` does not refer to `a`.
  constexpr std::string_view source = "@value a: 1px; .x { width: a; --gap: 1px }";
  const auto product =
      summarize_zavel_query_zavel_parser_css_modules_intermediate(source, StyleDialect::Scss);
  EXPECT_EQ(product.language, "scss");
  EXPECT_EQ(product.values.selectors_with_refs_names, std::vector<std::string>{"x"});
  // The two checks above pin down single members, and this one compares the whole record, so a
  // change made by the facade to any compared member would show.
  EXPECT_EQ(product, zavel_parser::public_product::summarize_css_modules_intermediate(
                         source, StyleDialect::Scss));
}

}  // namespace
}  // namespace zavel_query::style::parser_facade
