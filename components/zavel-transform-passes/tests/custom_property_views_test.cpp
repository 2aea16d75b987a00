#include "zavel-transform-passes/src/domains/custom_property.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/domains/custom_property_icss.hpp"
#include "zavel-transform-passes/src/domains/keyframes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::domains::custom_property {
namespace custom_property_views_test {
namespace {

using custom_property_icss::custom_property_icss_export_is_reachable;
using custom_property_icss::CustomPropertyIcssExportDeclaration;
using custom_property_icss::CustomPropertyIcssExportRule;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using Form = CustomPropertyAtRulePreludeForm;
using Names = std::vector<std::string>;

TransformIrV0 lower(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, dialect, "test");
}

// The span of the first node of `kind` whose text is `text`.
std::pair<uint64_t, uint64_t> span_of(const TransformIrV0& ir, IrNodeKindV0 kind,
                                      std::string_view text) {
  for (const IrNodeV0& node : ir.nodes) {
    if (node.kind == kind && ir.source.substr(node.start, node.end - node.start) == text) {
      return {node.start, node.end};
    }
  }
  ADD_FAILURE() << "no node '" << text << "'";
  return {0, 0};
}

struct ReadDeclaration {
  std::string name;
  std::string value;
  bool important = false;
  std::string text;  // of the span
  bool operator==(const ReadDeclaration&) const = default;
};

void PrintTo(const ReadDeclaration& read, std::ostream* out) {
  *out << "{" << read.name << " | " << read.value << " | " << read.important << " | '" << read.text
       << "'}";
}

std::vector<ReadDeclaration> read_back(std::string_view source,
                                       std::span<const CustomPropertyDeclarationIrViewV0> views) {
  std::vector<ReadDeclaration> read;
  for (const auto& view : views) {
    read.push_back({.name = view.name,
                    .value = view.value,
                    .important = view.important,
                    .text = std::string(source.substr(view.start, view.end - view.start))});
  }
  return read;
}

TEST(CustomPropertyDeclarationViews, ReadEachDeclarationNodeOfTheRange) {
  const struct {
    std::string_view source;
    std::vector<ReadDeclaration> expected;
  } cases[] = {
      {".a{ b : c !important ;; }", {{"b", "c !important", true, "b : c !important ;"}}},
      {".a{b:a!important}", {{"b", "a!important", false, "b:a!important"}}},
      {".a{b:A !IMPORTANT}", {{"b", "A !IMPORTANT", true, "b:A !IMPORTANT"}}},
      {".a{b:x\t!important\n}", {{"b", "x\t!important", true, "b:x\t!important\n"}}},
      {".a{b:!important-ish x}", {{"b", "!important-ish x", false, "b:!important-ish x"}}},
      {".a{COLOR:Red;--Brand:Blue}",
       {{"color", "Red", false, "COLOR:Red;"}, {"--Brand", "Blue", false, "--Brand:Blue"}}},
      {".a{--x: var(--y, 1) ;\n  --z:2}",
       {{"--x", "var(--y, 1)", false, "--x: var(--y, 1) ;"}, {"--z", "2", false, "--z:2"}}},
      {".a{b:c /* note */; d:e}", {{"d", "e", false, "d:e"}}},
      {".a{b:url(x;y);c:d}", {{"b", "url(x;y)", false, "b:url(x;y);"}, {"c", "d", false, "c:d"}}},
      {"@font-face{font-family:F;src:url(f.woff)}",
       {{"font-family", "F", false, "font-family:F;"},
        {"src", "url(f.woff)", false, "src:url(f.woff)"}}},
      {".a{}", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    TransformIrV0 ir = lower(c.source);
    const auto read = collect_simple_declarations_between_from_ir(ir, 0, ir.source.size());
    EXPECT_EQ(read_back(ir.source, read), c.expected);
    // An IR a transaction changed is read by another route: the same views.
    ir.revision = 1;
    EXPECT_EQ(collect_simple_declarations_between_from_ir(ir, 0, ir.source.size()), read);
  }
}

TEST(CustomPropertyDeclarationViews, KeepToTheRangeAndToLiveNodes) {
  const std::string_view source = ".a{x:1}\n@media print{.b{y:2;z:3}}\n.c{w:4}";
  for (const uint64_t revision : {0, 1}) {
    SCOPED_TRACE(revision);
    TransformIrV0 ir = lower(source);
    ir.revision = revision;
    const auto names = [&](uint64_t start, uint64_t end) {
      Names read;
      for (const auto& view : collect_simple_declarations_between_from_ir(ir, start, end)) {
        read.push_back(view.name);
      }
      return read;
    };
    const auto media = span_of(ir, IrNodeKindV0::AtRule, "@media print{.b{y:2;z:3}}");
    EXPECT_EQ(names(media.first, media.second), (Names{"y", "z"}));
    const auto y = span_of(ir, IrNodeKindV0::Declaration, "y:2;");
    EXPECT_EQ(names(y.first, y.second), (Names{"y"}));
    EXPECT_EQ(names(y.first + 1, y.second), (Names{}));  // starts before the range
    EXPECT_EQ(names(y.first, y.second - 1), (Names{}));  // ends after it
    EXPECT_EQ(names(0, source.size()), (Names{"x", "y", "z", "w"}));
    EXPECT_EQ(names(5, 5), (Names{}));

    // A deleted node takes its subtree: the rule's declarations go with it.
    for (IrNodeV0& node : ir.nodes) {
      const std::string text = ir.source.substr(node.start, node.end - node.start);
      if (text == ".b{y:2;z:3}" || text == "w:4") node.deleted = true;
    }
    EXPECT_EQ(names(0, source.size()), (Names{"x"}));
  }
}

TEST(CustomPropertyDeclarationViews, ReadACommittedIrAsTheTextItPrints) {
  TransformIrV0 ir = lower(".a{--x:1}\n@media print{.b{--y:2;c:d}}\n.e{--z:3}");
  const std::vector<IrNodeIdV0> ids = {0};
  ASSERT_EQ(span_of(ir, IrNodeKindV0::Rule, ".a{--x:1}"),
            std::pair(ir.nodes[0].start, ir.nodes[0].end));
  ASSERT_EQ(helpers::ir_transaction::delete_ir_nodes_in_ir(ir, "test", ids), 1U);
  ASSERT_GT(ir.revision, 0U);
  const TransformIrV0 printed = lower(ir.source);
  EXPECT_EQ(collect_simple_declarations_between_from_ir(ir, 0, ir.source.size()),
            collect_simple_declarations_between_from_ir(printed, 0, printed.source.size()));
  EXPECT_EQ(
      read_back(ir.source, collect_simple_declarations_between_from_ir(ir, 0, ir.source.size())),
      (std::vector<ReadDeclaration>{
          {"--y", "2", false, "--y:2;"}, {"c", "d", false, "c:d"}, {"--z", "3", false, "--z:3"}}));
}

TEST(CustomPropertyAtRulePreludes, EndWhereTheFirstTopLevelSemicolonOrBraceStands) {
  const struct {
    std::string_view text;
    Form form;
    std::size_t at;  // npos: the end
  } cases[] = {
      {" screen { a{} }", Form::Block, 8},
      {" screen;", Form::Statement, 7},
      {" url(a;b) print;", Form::Statement, 15},
      {" url(a{b) print{}", Form::Block, 15},
      {" [x;{] { }", Form::Block, 7},
      {" 'a;{' b;", Form::Statement, 8},
      {" \"a\\\";{\" {", Form::Block, 9},
      {" /* ; { */ screen {", Form::Block, 18},
      {" /* ; { unclosed", Form::Open, std::string_view::npos},
      {" 'unclosed ; {", Form::Open, std::string_view::npos},
      {" screen", Form::Open, std::string_view::npos},
      {" (a:b))) ;", Form::Statement, 9},  // a stray ")" does not go below zero
      {"", Form::Open, std::string_view::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const CustomPropertyAtRulePreludeEnd end =
        at_rule_prelude_terminator_from_source(c.text, 0, c.text.size());
    EXPECT_EQ(end.form, c.form);
    EXPECT_EQ(end.at, c.at == std::string_view::npos ? c.text.size() : c.at);
  }
  // The scan keeps to [from, end).
  const std::string_view text = "a;b{c";
  EXPECT_EQ(at_rule_prelude_terminator_from_source(text, 2, text.size()).form, Form::Block);
  const CustomPropertyAtRulePreludeEnd cut = at_rule_prelude_terminator_from_source(text, 2, 3);
  EXPECT_EQ(cut.form, Form::Open);
  EXPECT_EQ(cut.at, 3U);
}

TEST(CustomPropertyAtRulePreludes, RecordEachLiveAtRuleInPreludeOrder) {
  const std::string source =
      "@import url(\"a;b.css\") screen;\n"
      "@media (min-width: var(--bp)) { .a{color:red} }\n"
      "@supports (--x: {}) and (display:grid) { @font-face{font-family:F} }\n"
      "@layer base;\n"
      "@container card style(--t: dark){.b{}}";
  TransformIrV0 ir = lower(source);
  struct Record {
    Form form;
    std::string keyword;
    std::string prelude;
    std::string block;  // from the "{" to one past the last "}"
    bool operator==(const Record&) const = default;
  };
  const auto records = [&] {
    std::vector<Record> read;
    uint64_t previous = 0;
    for (const auto& view : collect_custom_property_at_rule_preludes_from_ir(ir)) {
      EXPECT_GE(view.prelude_start, previous);
      previous = view.prelude_start;
      EXPECT_EQ(ir.source.substr(view.prelude_start, view.prelude.size()), view.prelude);
      read.push_back({view.form, std::string(view.keyword), std::string(view.prelude),
                      view.form == Form::Block
                          ? ir.source.substr(view.block_start, view.block_end - view.block_start)
                          : ""});
    }
    return read;
  };
  const std::vector<Record> expected = {
      {Form::Statement, "@import", " url(\"a;b.css\") screen;", ""},
      {Form::Block, "@media", " (min-width: var(--bp)) ", "{ .a{color:red} }"},
      {Form::Block, "@supports", " (--x: {}) and (display:grid) ", "{ @font-face{font-family:F} }"},
      {Form::Block, "@font-face", "", "{font-family:F}"},
      {Form::Statement, "@layer", " base;", ""},
      {Form::Block, "@container", " card style(--t: dark)", "{.b{}}"},
  };
  EXPECT_EQ(records(), expected);

  for (IrNodeV0& node : ir.nodes) {
    if (node.kind == IrNodeKindV0::AtRule && source.substr(node.start, 9) == "@supports") {
      node.deleted = true;
    }
  }
  std::vector<Record> without = expected;
  without.erase(without.begin() + 2, without.begin() + 4);
  EXPECT_EQ(records(), without);
}

TEST(CustomPropertyAtRulePreludes, AreOpenWithoutAClosingBrace) {
  TransformIrV0 ir = lower("@media screen {");
  const auto views = collect_custom_property_at_rule_preludes_from_ir(ir);
  ASSERT_EQ(views.size(), 1U);
  EXPECT_EQ(views[0].form, Form::Open);
  EXPECT_EQ(views[0].keyword, "@media");
  EXPECT_EQ(views[0].prelude, " screen {");
}

struct Registration {
  std::string name;
  std::optional<std::string> syntax;
  std::optional<std::string> inherits;
  std::optional<std::string> initial_value;
  std::string text;  // of its span
  bool operator==(const Registration&) const = default;
};

TEST(CustomPropertyRegistrationsFromIr, ReadBlockFormPropertyRulesAsTheirTokensRead) {
  const struct {
    std::string_view source;
    std::vector<Registration> expected;
  } cases[] = {
      {"@property --x{syntax:\"<length>\";inherits:false}",
       {{"--x", "\"<length>\"", "false", std::nullopt,
         "@property --x{syntax:\"<length>\";inherits:false}"}}},
      {"@property x{syntax:'*';inherits:true}", {}},
      {"@property --x;", {}},
      {"@property --{inherits:true}", {}},
      {"@property --x{INHERITS: true; Initial-Value: 1px}",
       {{"--x", std::nullopt, "true", "1px", "@property --x{INHERITS: true; Initial-Value: 1px}"}}},
      {"@property --x{inherits:true !important;inherits:false}",
       {{"--x", std::nullopt, "false", std::nullopt,
         "@property --x{inherits:true !important;inherits:false}"}}},
      {"@property --x{syntax:'*';syntax:'<color>'}",
       {{"--x", "'*'", std::nullopt, std::nullopt, "@property --x{syntax:'*';syntax:'<color>'}"}}},
      {"  @PROPERTY  --z  { initial-value: var(--s) }",
       {{"--z", std::nullopt, std::nullopt, "var(--s)",
         "@PROPERTY  --z  { initial-value: var(--s) }"}}},
      {"@media print{@property --y{inherits:false}} @property --a{}",
       {{"--y", std::nullopt, "false", std::nullopt, "@property --y{inherits:false}"},
        {"--a", std::nullopt, std::nullopt, std::nullopt, "@property --a{}"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const TransformIrV0 ir = lower(c.source);
    const auto read = [&](std::span<const CustomPropertyRegistrationRule> rules) {
      std::vector<Registration> registrations;
      for (const auto& rule : rules) {
        registrations.push_back({rule.name, rule.syntax, rule.inherits, rule.initial_value,
                                 ir.source.substr(rule.start, rule.end - rule.start)});
      }
      return registrations;
    };
    EXPECT_EQ(read(collect_custom_property_registration_rules_from_ir(ir)), c.expected);
    const auto tokens = runtime::lex_cache::active_lex_tokens(c.source, StyleDialect::Css);
    EXPECT_EQ(read(collect_custom_property_registration_rules(*tokens)), c.expected);
  }
}

TEST(CustomPropertyIcssExports, ReadExportRulesWithEntries) {
  const std::string source = ":export{primary:var(--brand);--Second : 2px}\n"
                             ".x{a:1}\n"
                             ":EXPORT { Third: x }\n"
                             ":export{}\n"
                             ":export .y{a:1}\n"
                             ":export{.nested{a:1}}\n"
                             "/* note */ :export{hidden:1}";
  const TransformIrV0 ir = lower(source);
  const auto entry = [&](std::string name, std::string value, std::string_view text) {
    const auto [start, end] = span_of(ir, IrNodeKindV0::Declaration, text);
    return CustomPropertyIcssExportDeclaration{
        .name = std::move(name), .value = std::move(value), .start = start, .end = end};
  };
  const auto rule = [&](std::string_view text, std::vector<CustomPropertyIcssExportDeclaration> d) {
    const auto [start, end] = span_of(ir, IrNodeKindV0::Rule, text);
    return CustomPropertyIcssExportRule{.declarations = std::move(d), .start = start, .end = end};
  };
  const std::vector<CustomPropertyIcssExportRule> expected = {
      rule(":export{primary:var(--brand);--Second : 2px}",
           {entry("primary", "var(--brand)", "primary:var(--brand);"),
            entry("--Second", "2px", "--Second : 2px")}),
      rule(":EXPORT { Third: x }", {entry("third", "x", "Third: x ")}),
  };
  EXPECT_EQ(custom_property_icss::collect_custom_property_icss_export_rules_from_ir(ir), expected);
}

TEST(CustomPropertyIcssExports, MatchANameWithOrWithoutItsDoubleHyphen) {
  const struct {
    std::string_view name;
    Names reachable;
    bool expected;
  } cases[] = {
      {"primary", {"--primary"}, true},
      {"--primary", {"primary"}, true},
      {"primary", {"primary"}, true},
      {"--primary", {"--primary"}, true},
      {"primary", {" --primary "}, true},
      {"primary", {"--other", "--primary"}, true},
      {"primary", {}, false},
      {"primary", {"--Primary"}, false},
      {"-primary", {"--primary"}, false},
      {"primary", {"-primary"}, false},
      {"---a", {"-a"}, true},
      {"-", {"--"}, false},
      {"-", {"-"}, true},
      {"primary", {"--primary-x"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(custom_property_icss_export_is_reachable(c.name, c.reachable), c.expected);
  }
}

TEST(CustomPropertyKeyframeSlices, ReadStepRulesInSourcePositions) {
  const std::string source = "a{} @keyframes k{from{--a:1;color:red}to{--a:2}}";
  const TransformIrV0 ir = lower(source);
  const auto rules = keyframes::collect_keyframes_rules_from_ir(ir);
  const auto slices =
      collect_keyframe_declaration_rule_slices_from_ir(ir, StyleDialect::Css, rules);
  ASSERT_EQ(slices.size(), 2U);
  const auto text = [&](uint64_t start, uint64_t end) { return source.substr(start, end - start); };
  EXPECT_EQ(slices[0].rule.selector, "from");
  EXPECT_EQ(text(slices[0].rule.start, slices[0].rule.end), "from{--a:1;color:red}");
  EXPECT_EQ(slices[0].rule.block, "--a:1;color:red");
  EXPECT_EQ(text(slices[0].rule.block_start, slices[0].rule.block_end), "{--a:1;color:red");
  EXPECT_EQ(text(slices[0].rule.context_start, slices[0].rule.context_end),
            "{from{--a:1;color:red}to{--a:2}}");
  EXPECT_EQ(read_back(source, slices[0].declarations),
            (std::vector<ReadDeclaration>{{"--a", "1", false, "--a:1;"},
                                          {"color", "red", false, "color:red"}}));
  EXPECT_EQ(slices[1].rule.selector, "to");
  EXPECT_EQ(read_back(source, slices[1].declarations),
            (std::vector<ReadDeclaration>{{"--a", "2", false, "--a:2"}}));

  // A step with a comment in its block is no slice: it is not read whole.
  const TransformIrV0 commented = lower("@keyframes k{from{--a:1 /* c */;b:2}to{c:3}}");
  const auto steps = collect_keyframe_declaration_rule_slices_from_ir(
      commented, StyleDialect::Css, keyframes::collect_keyframes_rules_from_ir(commented));
  ASSERT_EQ(steps.size(), 1U);
  EXPECT_EQ(steps[0].rule.selector, "to");
}

TEST(CustomPropertyKeyframeSlices, GiveEachDeclarationTheSpanOfItsNode) {
  const std::string_view sources[] = {
      "@keyframes k{from{--a:1;color:red}to{--a:2}}",
      "@keyframes k {\n  from { --a: 1 ; color : red ; }\n  50% , 75%{ --b : x }\n"
      "  to {\n    --a: 2 !important\n  }\n}",
      "@media print { @-webkit-keyframes k { 0%{--c:var(--d);;} } }\n@keyframes j{to{a:b}}",
      "@keyframes k{from{}to{--e:url(a;b)}}",
  };
  for (const std::string_view source : sources) {
    SCOPED_TRACE(source);
    const TransformIrV0 ir = lower(source);
    const auto rules = keyframes::collect_keyframes_rules_from_ir(ir);
    ASSERT_FALSE(rules.empty());
    std::vector<CustomPropertyDeclarationIrViewV0> read;
    for (const auto& slice :
         collect_keyframe_declaration_rule_slices_from_ir(ir, StyleDialect::Css, rules)) {
      read.insert(read.end(), slice.declarations.begin(), slice.declarations.end());
    }
    std::vector<CustomPropertyDeclarationIrViewV0> nodes;
    for (const auto& rule : rules) {
      const auto inside = collect_simple_declarations_between_from_ir(ir, rule.start, rule.end);
      nodes.insert(nodes.end(), inside.begin(), inside.end());
    }
    EXPECT_FALSE(read.empty());
    EXPECT_EQ(read_back(ir.source, read), read_back(ir.source, nodes));
    EXPECT_EQ(read, nodes);
  }
}

TEST(CustomPropertyKeyframeSlices, LexOnlyTextOfTheSource) {
  const TransformIrV0 ir = lower("@keyframes k{to{a:b}}");
  const auto lexed = lex_ir_source_slice_with_offset(ir, StyleDialect::Css, 13, 20);
  ASSERT_TRUE(lexed);
  EXPECT_EQ(lexed->text, "to{a:b}");
  EXPECT_EQ(lexed->offset, 13U);
  ASSERT_GT(lexed->tokens->size(), 0U);
  EXPECT_EQ((*lexed->tokens)[0].text, "to");
  EXPECT_EQ((*lexed->tokens)[0].range.start, 0U);
  EXPECT_FALSE(lex_ir_source_slice_with_offset(ir, StyleDialect::Css, 13, 99));
  EXPECT_FALSE(lex_ir_source_slice_with_offset(ir, StyleDialect::Css, 14, 13));
}

struct Fact {
  std::string name;
  std::string value;
  std::string_view kind;
  std::string text;  // of its span
  bool operator==(const Fact&) const = default;
};

void PrintTo(const Fact& fact, std::ostream* out) {
  *out << "{" << fact.name << " | " << fact.value << " | " << fact.kind << " | '" << fact.text
       << "'}";
}

TEST(CustomPropertySemanticFacts, NameEachRegistrationAndExportEntry) {
  constexpr std::string_view REGISTRATION = "custom-property-registration";
  constexpr std::string_view EXPORT = "custom-property-export";
  const struct {
    std::string_view source;
    std::vector<Fact> expected;
  } cases[] = {
      {"@property --x{syntax:\"<length>\";inherits:false}",
       {{"--x", "syntax=\"<length>\";inherits=false;initial=", REGISTRATION,
         "@property --x{syntax:\"<length>\";inherits:false}"}}},
      {"@property x{syntax:'*';inherits:false}", {}},
      {"@property --x;", {}},
      {"@property --x{INHERITS: true}",
       {{"--x", "syntax=;inherits=true;initial=", REGISTRATION, "@property --x{INHERITS: true}"}}},
      {"@property --x{initial-value:1px !important;initial-value:2px}",
       {{"--x", "syntax=;inherits=;initial=2px", REGISTRATION,
         "@property --x{initial-value:1px !important;initial-value:2px}"}}},
      {":export{a:1;b:2}", {{"a", "1", EXPORT, "a:1;"}, {"b", "2", EXPORT, "b:2"}}},
      {":export{}", {}},
      {"@property --b{syntax:'*'} :export{z:var(--b)} @property --a{}",
       {{"z", "var(--b)", EXPORT, "z:var(--b)"},
        {"--a", "syntax=;inherits=;initial=", REGISTRATION, "@property --a{}"},
        {"--b", "syntax='*';inherits=;initial=", REGISTRATION, "@property --b{syntax:'*'}"}}},
      {":export{b:2} :export{a:1;b:3}",
       {{"a", "1", EXPORT, "a:1;"}, {"b", "2", EXPORT, "b:2"}, {"b", "3", EXPORT, "b:3"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const TransformIrV0 ir = lower(c.source);
    std::vector<Fact> facts;
    for (const auto& fact : collect_css_custom_property_semantic_facts_from_ir(ir)) {
      facts.push_back(
          {fact.name, fact.value, fact.kind, ir.source.substr(fact.start, fact.end - fact.start)});
    }
    EXPECT_EQ(facts, c.expected);
  }
}

}  // namespace
}  // namespace custom_property_views_test
}  // namespace zavel_transform_passes::domains::custom_property
