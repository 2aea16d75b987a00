/*
 * Checks how the records of the parser's index summary are turned into JSON and how they are
 * ordered. A record goes through write_json into either a tree writer or a text writer, and the
 * tests compare the key order, the treatment of absent values and the agreement of the two
 * outputs. One populated summary serves the tests that need nested records to be present; the
 * others build small records in place. The last test leaves JSON aside and sorts records with
 * their own comparison operators.
 */
#include "zavel-parser/src/public_product/index_records.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace zavel_parser::public_product;
using zavel_parser::spans::ParserByteSpanV0;
using zavel_parser::spans::ParserRangeV0;
using Json = nlohmann::ordered_json;
using Keys = std::vector<std::string>;

// The record is written through the same write_json call as in compact_text_of, with only the
// writer changed. That is what lets the tests hold the two outputs against each other. The tree
// has to be taken after the write, when the document is complete.
template <class Record> Json tree_of(const Record& record) {
  json_writer::TreeWriter tree;
  write_json(tree, record);
  return tree.take();
}

// Compact layout puts no spaces or line breaks between tokens, so the result can be compared byte
// for byte with a literal or with dump() of the tree.
template <class Record> std::string compact_text_of(const Record& record) {
  json_writer::TextWriter text(json_writer::Layout::Compact);
  write_json(text, record);
  return text.take_text();
}

// Gives the keys in the order they were written. This relies on Json being the ordered variant:
// the default nlohmann::json sorts its keys, and a change in member order would then go unnoticed.
Keys keys_of(const Json& object) {
  Keys keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Every member below `object`, recursively, is an empty array or the count 0.
void expect_only_empty_lists_and_zeros(const Json& object, const std::string& path) {
  // Objects are descended into and other values are judged as leaves. The path grows on the way
  // down, so a failure names the full place, such as
  // "sass.sameFileResolution.resolvedVariableRefNames".
  for (const auto& [key, value] : object.items()) {
    SCOPED_TRACE(path + "." + key);
    if (value.is_object()) {
      expect_only_empty_lists_and_zeros(value, path + "." + key);
    } else {
      // A null, a false or an empty string fails here, because nlohmann compares values of
      // different types as unequal; only numbers are compared across number types.
      EXPECT_TRUE(value == Json::array() || value == 0) << value.dump();
    }
  }
}

// SPAN and RANGE describe the same single character, the second on the first line, once as byte
// offsets and once as line and character, both counted from zero.
constexpr ParserByteSpanV0 SPAN{.start = 1, .end = 2};
constexpr ParserRangeV0 RANGE{.start = {.line = 0, .character = 1},
                              .end = {.line = 0, .character = 2}};

// A summary with one entry in every list of records, so that every record
// shape appears in its JSON form.
ParserIndexSummaryV0 populated_summary() {
  // Fields not named in the initializers keep their defaults, so optional members stay absent. The
  // key test addresses element 0 of these lists, which means a new list of records needs an entry
  // here as well as a row there.
  ParserIndexSummaryV0 summary{.language = "scss"};
  summary.selectors.definition_facts.push_back({.name = "a", .nested_safety_kind = "flat"});
  summary.values.decl_facts.push_back({.name = "v", .value = "red"});
  // The imported name equals the local one and no span is given for it, so this entry has the
  // short form with eight keys. The longer form has a test of its own.
  summary.values.import_facts.push_back({.name = "x", .imported_name = "x", .from = "./a.css"});
  summary.values.ref_facts.push_back({.name = "v", .source = "declaration"});
  // One context is copied into both a declaration and a reference, which gives the key test a
  // wrapperAtRules element to look into.
  const ParserIndexAtRuleContextV0 media{.name = "media", .params = "print"};
  summary.custom_properties.decl_facts.push_back({.name = "--c", .wrapper_at_rules = {media}});
  summary.custom_properties.ref_facts.push_back({.name = "--c", .wrapper_at_rules = {media}});
  summary.sass.symbol_decl_facts.push_back(
      {.symbol_kind = "mixin", .name = "m", .role = "declaration"});
  summary.sass.selector_symbol_facts.push_back({.selector_name = "a",
                                                .symbol_kind = "variable",
                                                .name = "$x",
                                                .role = "reference",
                                                .resolution = "resolved"});
  summary.sass.module_use_edges.push_back({.source = "sass:math"});
  // The visibility member has a name but no symbol kind; the key list for it still expects
  // "symbolKind".
  summary.sass.module_forward_edges.push_back(
      {.source = "src/list", .visibility_kind = "show", .visibility_members = {{.name = "x"}}});
  summary.keyframes.decl_facts.push_back({.name = "spin"});
  summary.keyframes.ref_facts.push_back({.name = "spin", .property = "animation"});
  // The class token is there for its shape: without it, the pointer ending in "classTokens/0"
  // would lead nowhere.
  summary.composes.edges.push_back(
      {.kind = "local", .target_names = {"b"}, .class_tokens = {{.class_name = "b"}}});
  return summary;
}

// Compares the complete key list of each addressed object, so a missing, added or moved member
// fails the row. Members that are written only when present are not in these lists, because the
// populated summary leaves them unset.
TEST(IndexRecords, EveryRecordWritesItsMembersInOrder) {
  const Json json = to_json(populated_summary());
  struct Case {
    // A JSON pointer: the empty string is the whole document, a name steps into an object and a
    // number into an array. "/composes/edges/0/classTokens/0" is thus the first token of the first
    // edge.
    std::string pointer;
    Keys keys;
  };
  const Case cases[] = {
      {"",
       {"schemaVersion", "language", "selectors", "values", "customProperties", "sass", "keyframes",
        "composes", "wrappers"}},
      {"/selectors",
       {"names", "definitionFacts", "bemSuffixParentNames", "bemSuffixSafeNames",
        "nestedUnsafeNames", "selectorsWithValueRefsNames", "selectorsWithAnimationRefNames",
        "selectorsWithAnimationNameRefNames", "bemSuffixCount", "nestedSafetyCounts"}},
      {"/selectors/nestedSafetyCounts", {"flat", "bemSuffixSafe", "nestedUnsafe"}},
      {"/selectors/definitionFacts/0",
       {"name", "sourceOrder", "byteSpan", "range", "ruleByteSpan", "ruleRange", "fullSelector",
        "declarations", "nestedSafetyKind", "underMedia", "underSupports", "underLayer"}},
      {"/values",
       {"declNames",
        "declFacts",
        "declNamesWithLocalRefs",
        "declNamesWithImportedRefs",
        "importNames",
        "importFacts",
        "importSources",
        "importAliasCount",
        "refNames",
        "refFacts",
        "localRefNames",
        "importedRefNames",
        "importedRefSources",
        "declarationRefNames",
        "declarationImportedRefSources",
        "valueDeclRefNames",
        "valueDeclImportedRefSources",
        "selectorsWithRefsNames",
        "selectorsWithLocalRefsNames",
        "selectorsWithImportedRefsNames",
        "selectorsWithRefsUnderMediaNames",
        "selectorsWithRefsUnderSupportsNames",
        "selectorsWithRefsUnderLayerNames",
        "selectorsWithLocalRefsUnderMediaNames",
        "selectorsWithLocalRefsUnderSupportsNames",
        "selectorsWithLocalRefsUnderLayerNames",
        "selectorsWithImportedRefsUnderMediaNames",
        "selectorsWithImportedRefsUnderSupportsNames",
        "selectorsWithImportedRefsUnderLayerNames"}},
      {"/values/declFacts/0",
       {"name", "value", "sourceOrder", "byteSpan", "range", "ruleByteSpan", "ruleRange"}},
      {"/values/importFacts/0",
       {"name", "importedName", "from", "sourceOrder", "byteSpan", "range", "ruleByteSpan",
        "ruleRange"}},
      {"/values/refFacts/0", {"name", "source", "sourceOrder", "byteSpan", "range"}},
      {"/customProperties",
       {"declNames", "declFacts", "declContextSelectors", "declNamesUnderMedia",
        "declNamesUnderSupports", "declNamesUnderLayer", "refNames", "refFacts",
        "selectorsWithRefsNames", "selectorsWithRefsUnderMediaNames",
        "selectorsWithRefsUnderSupportsNames", "selectorsWithRefsUnderLayerNames"}},
      {"/customProperties/declFacts/0",
       {"name", "value", "sourceOrder", "byteSpan", "range", "ruleByteSpan", "ruleRange",
        "selectorContexts", "wrapperAtRules", "underMedia", "underSupports", "underLayer"}},
      {"/customProperties/declFacts/0/wrapperAtRules/0", {"name", "params", "byteSpan", "range"}},
      {"/customProperties/refFacts/0",
       {"name", "sourceOrder", "byteSpan", "range", "selectorContexts", "wrapperAtRules",
        "underMedia", "underSupports", "underLayer"}},
      {"/sass",
       {"variableDeclNames",
        "symbolDeclFacts",
        "variableParameterNames",
        "variableRefNames",
        "selectorsWithVariableRefsNames",
        "selectorsWithResolvedVariableRefsNames",
        "selectorsWithUnresolvedVariableRefsNames",
        "mixinDeclNames",
        "mixinIncludeNames",
        "selectorsWithMixinIncludesNames",
        "selectorsWithResolvedMixinIncludesNames",
        "selectorsWithUnresolvedMixinIncludesNames",
        "functionDeclNames",
        "functionCallNames",
        "selectorsWithFunctionCallsNames",
        "selectorSymbolFacts",
        "moduleUseSources",
        "moduleUseEdges",
        "moduleForwardSources",
        "moduleForwardEdges",
        "moduleImportSources",
        "sameFileResolution"}},
      {"/sass/symbolDeclFacts/0", {"symbolKind", "name", "role", "byteSpan", "range"}},
      {"/sass/selectorSymbolFacts/0",
       {"selectorName", "symbolKind", "name", "namespace", "role", "resolution", "byteSpan",
        "range"}},
      {"/sass/moduleUseEdges/0", {"source", "namespaceKind", "namespace", "byteSpan", "range"}},
      {"/sass/moduleForwardEdges/0",
       {"source", "prefix", "visibilityKind", "visibilityMembers", "byteSpan", "range",
        "ruleByteSpan", "ruleRange"}},
      {"/sass/moduleForwardEdges/0/visibilityMembers/0", {"name", "symbolKind"}},
      {"/sass/sameFileResolution",
       {"resolvedVariableRefNames", "unresolvedVariableRefNames", "resolvedMixinIncludeNames",
        "unresolvedMixinIncludeNames", "resolvedFunctionCallNames"}},
      {"/keyframes",
       {"names", "declFacts", "namesUnderMedia", "namesUnderSupports", "namesUnderLayer",
        "animationRefNames", "animationNameRefNames", "refFacts", "selectorsWithAnimationRefNames",
        "selectorsWithAnimationNameRefNames", "selectorsWithAnimationRefsUnderMediaNames",
        "selectorsWithAnimationRefsUnderSupportsNames", "selectorsWithAnimationRefsUnderLayerNames",
        "selectorsWithAnimationNameRefsUnderMediaNames",
        "selectorsWithAnimationNameRefsUnderSupportsNames",
        "selectorsWithAnimationNameRefsUnderLayerNames"}},
      {"/keyframes/declFacts/0",
       {"name", "sourceOrder", "byteSpan", "range", "ruleByteSpan", "ruleRange"}},
      {"/keyframes/refFacts/0", {"name", "property", "sourceOrder", "byteSpan", "range"}},
      {"/composes",
       {"edges",
        "selectorsWithComposesNames",
        "selectorsWithComposesUnderMediaNames",
        "selectorsWithComposesUnderSupportsNames",
        "selectorsWithComposesUnderLayerNames",
        "localSelectorNames",
        "importedSelectorNames",
        "globalSelectorNames",
        "localSelectorNamesUnderMedia",
        "localSelectorNamesUnderSupports",
        "localSelectorNamesUnderLayer",
        "importedSelectorNamesUnderMedia",
        "importedSelectorNamesUnderSupports",
        "importedSelectorNamesUnderLayer",
        "globalSelectorNamesUnderMedia",
        "globalSelectorNamesUnderSupports",
        "globalSelectorNamesUnderLayer",
        "importSources",
        "importSourcesUnderMedia",
        "importSourcesUnderSupports",
        "importSourcesUnderLayer",
        "classNameCount",
        "localClassNameCount",
        "importedClassNameCount",
        "globalClassNameCount"}},
      {"/composes/edges/0",
       {"kind", "ownerSelectorNames", "targetNames", "importSource", "classTokens", "byteSpan",
        "range"}},
      {"/composes/edges/0/classTokens/0", {"className", "byteSpan", "range"}},
      {"/wrappers",
       {"selectorsUnderMediaNames", "selectorsUnderSupportsNames", "selectorsUnderLayerNames"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    // Looking up with at() throws when the pointer leads nowhere, so a record lacking from the
    // summary fails the test instead of being read as an empty object.
    EXPECT_EQ(keys_of(json.at(Json::json_pointer(c.pointer))), c.keys);
  }
}

// The version and the language are strings, which the helper for empty lists and zeros would
// reject. They are therefore checked by themselves, and the helper is run on the sections only.
TEST(IndexRecords, EmptySummaryHasEmptyListsAndZeroCounts) {
  const ParserIndexSummaryV0 summary{.language = "less"};
  const Json json = to_json(summary);
  EXPECT_EQ(json.at("schemaVersion"), "0");
  EXPECT_EQ(json.at("language"), "less");
  for (const char* section :
       {"selectors", "values", "customProperties", "sass", "keyframes", "composes", "wrappers"}) {
    expect_only_empty_lists_and_zeros(json.at(section), section);
  }
  // The helper accepts an empty array or a zero in any order. The exact text also fixes that these
  // three members are integers and in which order they stand.
  EXPECT_EQ(json.at("selectors").at("nestedSafetyCounts").dump(),
            R"({"flat":0,"bemSuffixSafe":0,"nestedUnsafe":0})");
}

// An import under its own name has no separate place for the imported name, so the two members are
// left out, not written as null. For an alias they stand between "range" and "ruleByteSpan", which
// takes the record from eight members to ten.
TEST(IndexRecords, ValueImportWritesImportedNameSpanOnlyForAnAlias) {
  ParserIndexValueImportFactV0 fact{.name = "primary",
                                    .imported_name = "primary",
                                    .from = "./colors.css",
                                    .byte_span = SPAN,
                                    .range = RANGE,
                                    .rule_byte_span = {.start = 0, .end = 30}};
  EXPECT_EQ(tree_of(fact).size(), 8u);

  // The name and its two positions are set together, turning the same record into an alias. The
  // span 8..12 is four bytes long, the length of "blue". Of the range only the key is checked, so
  // reusing RANGE is enough.
  fact.imported_name = "blue";
  fact.imported_name_byte_span = ParserByteSpanV0{.start = 8, .end = 12};
  fact.imported_name_range = RANGE;
  const Json json = tree_of(fact);
  EXPECT_EQ(keys_of(json),
            (Keys{"name", "importedName", "from", "sourceOrder", "byteSpan", "range",
                  "importedNameByteSpan", "importedNameRange", "ruleByteSpan", "ruleRange"}));
  EXPECT_EQ(json.at("importedNameByteSpan").dump(), R"({"start":8,"end":12})");
}

// The same record is written without and then with a parent. Absence removes the key entirely,
// unlike the namespaces and sources of the next test, which are written as null.
TEST(IndexRecords, SelectorDefinitionWritesBemParentOnlyWhenPresent) {
  ParserIndexSelectorDefinitionFactV0 fact{.name = "card__title",
                                           .nested_safety_kind = "bemSuffixSafe"};
  EXPECT_FALSE(tree_of(fact).contains("bemSuffixParentName"));
  EXPECT_EQ(tree_of(fact).size(), 12u);

  fact.bem_suffix_parent_name = "card";
  const Json json = tree_of(fact);
  EXPECT_EQ(json.size(), 13u);
  // Position 9, counted from zero, is directly after "nestedSafetyKind" and before "underMedia".
  // The size alone would not show a member written in the wrong place.
  EXPECT_EQ(keys_of(json).at(9), "bemSuffixParentName");
  EXPECT_EQ(json.at("bemSuffixParentName"), "card");
}

// For these members the key is present even when there is no value. at() throws on a missing key,
// so the null checks below prove both that the key was written and that its value is null.
TEST(IndexRecords, AbsentNamespacesSourcesAndKindsAreWrittenAsNull) {
  const ParserIndexComposesEdgeFactV0 local{.kind = "local", .target_names = {"base"}};
  // The whole text is spelled out, which also fixes how untouched fields appear: lists as "[]",
  // and spans and ranges as zeros, not null.
  EXPECT_EQ(compact_text_of(local),
            R"({"kind":"local","ownerSelectorNames":[],"targetNames":["base"],)"
            R"("importSource":null,"classTokens":[],"byteSpan":{"start":0,"end":0},)"
            R"("range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}}})");
  const ParserIndexComposesEdgeFactV0 external{.kind = "external", .import_source = "./b.css"};
  EXPECT_EQ(tree_of(external).at("importSource"), "./b.css");

  EXPECT_TRUE(tree_of(ParserIndexSassModuleUseFactV0{.source = "a"}).at("namespace").is_null());
  // The field is called namespace_name because "namespace" is a C++ keyword; the JSON key is the
  // plain word.
  EXPECT_EQ(tree_of(ParserIndexSassModuleUseFactV0{
                        .source = "a", .namespace_kind = "alias", .namespace_name = "b"})
                .at("namespace"),
            "b");
  EXPECT_TRUE(tree_of(ParserIndexSassSelectorSymbolFactV0{}).at("namespace").is_null());

  EXPECT_EQ(compact_text_of(ParserIndexSassModuleForwardMemberV0{.name = "m"}),
            R"({"name":"m","symbolKind":null})");
  EXPECT_EQ(
      compact_text_of(ParserIndexSassModuleForwardMemberV0{.name = "x", .symbol_kind = "variable"}),
      R"({"name":"x","symbolKind":"variable"})");
}

// Compares the text writer with the tree in two ways. The pretty text is parsed back and compared
// as data, and the compact text must equal the dump of the tree byte for byte.
TEST(IndexRecords, TextAndTreeWritersAgree) {
  ParserIndexSummaryV0 summary = populated_summary();
  // The second name exercises string escaping: its quote must be escaped, while dump() by default
  // leaves the accented letter as UTF-8, so the compact text has to do the same.
  summary.selectors.names = {"a", "é\"q"};
  // Adds the optional member and a true flag, two forms that the populated summary does not
  // contain.
  summary.selectors.definition_facts.front().bem_suffix_parent_name = "p";
  summary.selectors.definition_facts.front().under_layer = true;
  json_writer::TextWriter pretty(json_writer::Layout::Pretty);
  write_json(pretty, summary);
  EXPECT_EQ(Json::parse(pretty.text()), to_json(summary));
  // Parsing discards white space, so the comparison above says nothing about layout. The start of
  // the text is checked for its line breaks and two-space indent, and a failure prints only the
  // first 60 bytes of a long document.
  EXPECT_TRUE(
      pretty.text().starts_with("{\n  \"schemaVersion\": \"0\",\n  \"language\": \"scss\",\n"))
      << pretty.text().substr(0, 60);
  EXPECT_EQ(compact_text_of(summary), to_json(summary).dump());
}

// The source orders run against the expected result on purpose. "b" has the lowest, 0, yet goes
// last by name, and among the "a" records "declaration" with 9 goes before "valueDecl" with 5, so
// source order decides only between 9 and 10.
TEST(IndexRecords, NaturalOrderComparesFieldsInOrder) {
  using Ref = ParserIndexValueRefFactV0;
  const Ref b_first{.name = "b", .source = "valueDecl", .source_order = 0};
  const Ref a_later{.name = "a", .source = "valueDecl", .source_order = 5};
  const Ref a_decl{.name = "a", .source = "declaration", .source_order = 9};
  const Ref a_decl_again = a_decl;
  const Ref a_decl_other_occurrence{.name = "a", .source = "declaration", .source_order = 10};

  std::vector<Ref> refs = {b_first, a_later, a_decl, a_decl_again, a_decl_other_occurrence};
  std::sort(refs.begin(), refs.end());
  // std::unique drops only equal neighbours, so it depends on the sort having brought equal
  // records together. Of the five records just the exact copy of a_decl goes, which leaves four.
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
  // Name first, then source; another occurrence (source order) is kept.
  EXPECT_EQ(refs, (std::vector<Ref>{a_decl, a_decl_other_occurrence, a_later, b_first}));

  // An absent optional value sorts before a present one; spans by start.
  const ParserIndexSelectorDefinitionFactV0 plain{.name = "a"};
  // The parent is an empty string, which is still a present value. The names are equal and the
  // other fields keep their defaults, so only presence can tell the two records apart.
  const ParserIndexSelectorDefinitionFactV0 with_parent{.name = "a", .bem_suffix_parent_name = ""};
  EXPECT_LT(plain, with_parent);
  // The ends run the other way, 9 against 3, so comparing by end would reverse the result; the
  // starts 1 and 2 have to decide first.
  const ParserIndexKeyframesDeclFactV0 early{.name = "k", .byte_span = {.start = 1, .end = 9}};
  const ParserIndexKeyframesDeclFactV0 late{.name = "k", .byte_span = {.start = 2, .end = 3}};
  EXPECT_LT(early, late);
}

}  // namespace
