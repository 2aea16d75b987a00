#include "zavel-parser/src/public_product/syntax_index.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/marked_source.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace syntax_index_test {
namespace {

using zavel_parser::public_product::syntax_index::collect_parser_declaration_syntax_facts;
using zavel_parser::public_product::syntax_index::CssModuleValueEntryV0;
using zavel_parser::public_product::syntax_index::ParserDeclarationSelectorContextV0;
using zavel_parser::public_product::syntax_index::ParserDeclarationSyntaxFactV0;
using zavel_parser::public_product::syntax_index::ProductSyntaxIndexV0;
using zavel_parser::spans::ParserByteSpanV0;
using zavel_parser::testing::Marked;
using zavel_parser::testing::marked;
using D = zavel_syntax::StyleDialect;

ProductSyntaxIndexV0 full_index(std::string_view source, D dialect) {
  return ProductSyntaxIndexV0::from_parse(source, zavel_parser::parse::parse(source, dialect));
}

ParserByteSpanV0 span(uint64_t start, uint64_t end) { return {.start = start, .end = end}; }

// "property: value", with " !important" when the fact says so.
std::string declaration_text(const ParserDeclarationSyntaxFactV0& fact) {
  return fact.property + ": " + fact.value + (fact.important ? " !important" : "");
}

// The context of a fact: each selector context as "[a, b]" (with "@at-root"
// before the selectors of an at-root context), then each wrapper as
// "in HEADER".
std::string context_text(const ParserDeclarationSyntaxFactV0& fact) {
  std::string text;
  for (const ParserDeclarationSelectorContextV0& context : fact.selector_contexts) {
    if (!text.empty()) text += ' ';
    text += context.at_root ? "@at-root [" : "[";
    for (std::size_t i = 0; i < context.selectors.size(); ++i) {
      text += (i == 0 ? "" : ", ") + context.selectors[i];
    }
    text += ']';
  }
  for (const std::string& wrapper : fact.wrapper_at_rules) {
    text += (text.empty() ? "in " : " in ") + wrapper;
  }
  return text;
}

template <class Describe>
std::vector<std::string> describe_all(const std::vector<ParserDeclarationSyntaxFactV0>& facts,
                                      Describe describe) {
  std::vector<std::string> texts;
  for (const ParserDeclarationSyntaxFactV0& fact : facts) texts.push_back(describe(fact));
  return texts;
}

TEST(SyntaxIndex, NormalizesPropertyAndValue) {
  struct Case {
    std::string_view source;
    D dialect;
    std::vector<std::string> declarations;
  };
  const Case cases[] = {
      {"a { Color : RED /* c */ !important; }", D::Css, {"color: RED !important"}},
      {"a { color: red ! important }", D::Css, {"color: red !important"}},
      // A comment is one space, and nothing after white space; white space
      // itself is kept as written until the ends are trimmed.
      {"a { mar/**/gin: 0 }", D::Css, {"mar gin: 0"}},
      {"a { mar /**/gin: 0 }", D::Css, {"mar gin: 0"}},
      {"a { color: red/*x*/blue }", D::Css, {"color: red blue"}},
      {"a { color: red /* x */ blue; }", D::Css, {"color: red  blue"}},
      {"a { color: red // c\n; }", D::Scss, {"color: red"}},
      // Only ASCII letters of the property are lowered; the value keeps its case.
      {"a { --Brand-Ä: Teal; }", D::Css, {"--brand-Ä: Teal"}},
      // Unicode white space is trimmed like ASCII white space.
      {"a { color:\u00A0red\u3000; }", D::Css, {"color: red"}},
      // No colon, or nothing before it: no fact.
      {"a { color; : red; width: 1px }", D::Css, {"width: 1px"}},
      {"a\n  color: red\n  width: 1px\n", D::Sass, {"color: red", "width: 1px"}},
      {"a { b: c { d: e } }", D::Scss, {"d: e"}},
      // A semicolon nested in a function belongs to the value.
      {"a { color: if(style(--a): red; else: blue); }",
       D::Css,
       {"color: if(style(--a): red; else: blue)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(describe_all(full_index(c.source, c.dialect).declarations, declaration_text),
              c.declarations);
  }
}

TEST(SyntaxIndex, SpansEndAtTheAnnotationAndTheOwnSemicolon) {
  struct Case {
    std::string_view written;  // marks: start, value start, value end, end
    D dialect;
  };
  const Case cases[] = {
      {"a { ^Color :^ RED /* c */ ^!important^; }", D::Css},
      {"a { ^color:^ red ^^}", D::Css},
      {"a { ^color:^ if(x: y; z) ^^; }", D::Css},
      {"a\n  ^color:^ red^^\n  b: c\n", D::Sass},
      // A byte order mark comes before every offset.
      {"\xEF\xBB\xBF"
       "a { ^b:^ c^^; }",
       D::Css},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const Marked source = marked(c.written);
    const std::vector<ParserDeclarationSyntaxFactV0> facts =
        full_index(source.text, c.dialect).declarations;
    ASSERT_FALSE(facts.empty());
    EXPECT_EQ(facts[0].byte_span, span(source.marks[0], source.marks[3]));
    EXPECT_EQ(facts[0].value_byte_span, span(source.marks[1], source.marks[2]));
  }
}

TEST(SyntaxIndex, SourceOrderCountsFactsOnly) {
  const std::vector<ParserDeclarationSyntaxFactV0> facts =
      full_index("a { : x; color: red } b { top; left: 0 }", D::Css).declarations;
  ASSERT_EQ(facts.size(), 2u);
  EXPECT_EQ(facts[0].property, "color");
  EXPECT_EQ(facts[0].source_order, 0u);
  EXPECT_EQ(facts[1].property, "left");
  EXPECT_EQ(facts[1].source_order, 1u);
}

TEST(SyntaxIndex, RecordsEnclosingRulesAndConditions) {
  struct Case {
    std::string_view source;
    D dialect;
    std::vector<std::string> contexts;
  };
  const Case cases[] = {
      {".a, .b { .c { x: y } z: w }", D::Css, {"[.a, .b] [.c]", "[.a, .b]"}},
      // Equal neighbours are recorded once, with white space runs made one space.
      {"@media screen  and (x) { @media screen  and (x) { a { b: c } } }",
       D::Css,
       {"[a] in @media screen and (x)"}},
      {".p { @media a { @supports b { @media a { x: y } } } }",
       D::Scss,
       {"[.p] in @media a in @supports b in @media a"}},
      {"@layer base { a { b: c } }", D::Css, {"[a]"}},
      {"@keyframes spin { from { a: b } }", D::Css, {"in @keyframes spin"}},
      {"@mixin m($a) { x: y } .p { @include m { z: w } }",
       D::Scss,
       {"in @mixin m($a)", "[.p] in @include m"}},
      {".p { @at-root .x { a: b } @at-root { c: d } @at-root (without: rule) { e: f } }",
       D::Scss,
       {"[.p] @at-root [.x]", "[.p]", "[.p]"}},
      {"@at-root.x { a: b }", D::Scss, {""}},
      // Empty selectors add no context.
      {", { a: b }", D::Css, {""}},
      {"  { a: b }", D::Css, {""}},
      // The header of an indented block ends at the indent: a brace further in
      // opens a nested rule and is no part of it.
      {"@media screen\n  .a { color: red }\n  .b\n    x: y\n", D::Sass, {"[.a]", "[.b]"}},
      // A line break inside a braced header is no indented block.
      {"@supports (a:\n  b) { .c { d: e } }\n", D::Sass, {"[.c] in @supports (a: b)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(describe_all(full_index(c.source, c.dialect).declarations, context_text), c.contexts);
  }
}

TEST(SyntaxIndex, FullIndexRecordsTheSpansOfItsRules) {
  const Marked scss = marked("^@forward \"a\";^ "
                             "@mixin m(^$a: (1, 2), $b^) { x: y } "
                             "@function f(^^) { @return 1; } "
                             "@mixin bare { (a) } "
                             "^@keyframes k { from { a: b } }^");
  const ProductSyntaxIndexV0 index = full_index(scss.text, D::Scss);
  EXPECT_EQ(index.sass_forward_rule_spans, (std::vector{span(scss.marks[0], scss.marks[1])}));
  EXPECT_EQ(index.sass_callable_parameter_spans,
            (std::vector{span(scss.marks[2], scss.marks[3]), span(scss.marks[4], scss.marks[5])}));
  EXPECT_EQ(index.keyframes_rule_spans, (std::vector{span(scss.marks[6], scss.marks[7])}));

  const Marked css = marked("^@value primary:^ red^;^ ^@value a, b from \"./x.css\";^");
  EXPECT_EQ(full_index(css.text, D::Css).css_module_values,
            (std::vector<CssModuleValueEntryV0>{
                {.value_span = span(css.marks[1], css.marks[2]),
                 .rule_span = span(css.marks[0], css.marks[3])},
                {.value_span = std::nullopt, .rule_span = span(css.marks[4], css.marks[5])},
            }));
}

TEST(SyntaxIndex, BothBuildersAgreeOnDeclarations) {
  const std::string_view source = "@media x { .a { color: red; .b { top: 0 !important } } }";
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse(source, D::Scss);
  const std::vector<ParserDeclarationSyntaxFactV0> declarations =
      ProductSyntaxIndexV0::declarations_from_parse(source, parse);
  EXPECT_EQ(declarations.size(), 2u);
  EXPECT_EQ(declarations, ProductSyntaxIndexV0::from_parse(source, parse).declarations);
  EXPECT_EQ(collect_parser_declaration_syntax_facts(source, D::Scss), declarations);
}

TEST(SyntaxIndex, SpansOnlyIndexDiffersOnlyInValuesAndContexts) {
  struct Case {
    std::string_view source;
    D dialect;
  };
  const Case cases[] = {
      {"@media x { .a, .b { color: Red; --c: { d: e } } }", D::Css},
      {"@value x: 1px; @keyframes k { from { top: 0 } } .a { b: c !important }", D::Css},
      {"@forward \"x\"; @mixin m($a) { .b { c: d } } .e { @at-root .f { g: h } }", D::Scss},
      {"@supports (x: y)\n  .a\n    b: c\n", D::Sass},
      {".a { b: c; } .d { .mixin(); e: f }", D::Less},
      // The spans walk reads a value's subtrees only for an `!important`.
      {".a { b: f(c !important) d; e: \"!\" g; h: i(j) ! important }", D::Css},
      {".a { #{$p}-x: y; b: if(c: d; else: e); }", D::Scss},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse(c.source, c.dialect);
    ProductSyntaxIndexV0 expected = ProductSyntaxIndexV0::from_parse(c.source, parse);
    ASSERT_FALSE(expected.declarations.empty());
    for (ParserDeclarationSyntaxFactV0& fact : expected.declarations) {
      fact.value.clear();
      fact.selector_contexts.clear();
      fact.wrapper_at_rules.clear();
    }
    EXPECT_EQ(ProductSyntaxIndexV0::spans_from_parse(c.source, parse), expected);
  }
}

// Records whose subtree holds few tokens of any kind: each is still found,
// however deep it stands.
TEST(SyntaxIndex, FindsRecordsWhoseSubtreesHoldFewTokens) {
  struct Case {
    std::string_view source;
    D dialect;
    std::vector<std::string> properties;
    std::size_t value_rules = 0;
    std::size_t keyframes_rules = 0;
    std::size_t parameter_lists = 0;
  };
  const Case cases[] = {
      {".a { --c: { d: e } }", D::Css, {"--c"}},
      {".a { font: { family: x; } }", D::Scss, {"family"}},
      {":export { a: b }", D::Css, {"a"}, 1},
      {"@value x;", D::Css, {}, 1},
      {"@media x { @keyframes k {} }", D::Css, {}, 0, 1},
      {"=m($a)\n  b: c\n", D::Sass, {"b"}, 0, 0, 1},
      {"@function f() { @return 1; }", D::Scss, {}, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const zavel_parser::parse::ParseResult parse =
        zavel_parser::parse::parse_with_token_views(c.source, c.dialect);
    // The spans walk skips subtrees by their tokens; the full walk does not.
    for (const ProductSyntaxIndexV0& index :
         {ProductSyntaxIndexV0::from_parse(c.source, parse),
          ProductSyntaxIndexV0::spans_from_parse(c.source, parse)}) {
      std::vector<std::string> properties;
      for (const ParserDeclarationSyntaxFactV0& fact : index.declarations) {
        properties.push_back(fact.property);
      }
      EXPECT_EQ(properties, c.properties);
      EXPECT_EQ(index.css_module_values.size(), c.value_rules);
      EXPECT_EQ(index.keyframes_rule_spans.size(), c.keyframes_rules);
      EXPECT_EQ(index.sass_callable_parameter_spans.size(), c.parameter_lists);
    }
  }
}

TEST(SyntaxIndex, ValueTextsComeFromTheInnermostContainingSpan) {
  const Marked css = marked("@value ^primary:  red ;  ^@value a, b from \"./x.css\";^ "
                            ".x { ^color: ^Blue !important; }");
  const ProductSyntaxIndexV0 index = full_index(css.text, D::Css);
  EXPECT_EQ(index.css_module_value_text(css.text, css.marks[0]), "red");
  // A rule without a colon, and an offset outside every rule.
  EXPECT_EQ(index.css_module_value_text(css.text, css.marks[1]), std::nullopt);
  EXPECT_EQ(index.css_module_value_text(css.text, css.marks[2]), std::nullopt);
  EXPECT_EQ(index.declaration_value_text(css.text, css.marks[3]), "Blue");
  EXPECT_EQ(index.declaration_value_text(css.text, css.marks[4]), "Blue");
  EXPECT_EQ(index.declaration_value_text(css.text, css.marks[0]), std::nullopt);

  // Spans as a caller may hold them: nested, equal, and one reaching past
  // the source. Shorter wins, then the earlier one.
  const std::string source = "0123456789";
  ProductSyntaxIndexV0 nested;
  nested.css_module_values = {
      {.value_span = span(0, 1), .rule_span = span(0, 10)},
      {.value_span = span(2, 3), .rule_span = span(2, 6)},
      {.value_span = span(4, 5), .rule_span = span(2, 6)},
      {.value_span = span(7, 20), .rule_span = span(7, 9)},
  };
  EXPECT_EQ(nested.css_module_value_text(source, 1), "0");
  EXPECT_EQ(nested.css_module_value_text(source, 3), "2");
  EXPECT_EQ(nested.css_module_value_text(source, 6), "0");
  EXPECT_EQ(nested.css_module_value_text(source, 8), std::nullopt);
  EXPECT_EQ(nested.css_module_value_text(source, 10), std::nullopt);
}

// A reader given offsets lists only the declarations whose nodes hold one,
// so that the innermost declaration at each offset is the one the whole
// list gives: in a declaration after one not looked up, in a nested
// property, and at an offset in no declaration.
TEST(SpansIndexReader, ListsTheDeclarationsHoldingTheOffsetsWithTheSameInnermost) {
  const Marked source =
      marked(".a { color: red; ^--x: 1; font: { ^family: x; size: 2px; } ^weight: bold; }\n"
             "^.b { margin: 0; --y: ^2 }");
  const zavel_parser::parse::ParseResult parse =
      zavel_parser::parse::parse_with_token_views(source.text, D::Scss);
  const ProductSyntaxIndexV0 whole = ProductSyntaxIndexV0::spans_from_parse(source.text, parse);
  zavel_parser::public_product::syntax_index::SpansIndexReader reader(source.text, parse,
                                                                      source.marks);
  reader.read();
  const ProductSyntaxIndexV0 held = std::move(reader).take();
  std::vector<std::string> properties;
  for (const ParserDeclarationSyntaxFactV0& fact : held.declarations) {
    properties.push_back(fact.property);
  }
  EXPECT_EQ(properties, (std::vector<std::string>{"--x", "family", "weight", "--y"}));
  for (const uint64_t offset : source.marks) {
    SCOPED_TRACE(offset);
    const ParserDeclarationSyntaxFactV0* expected = whole.innermost_declaration(offset);
    const ParserDeclarationSyntaxFactV0* found = held.innermost_declaration(offset);
    ASSERT_EQ(found == nullptr, expected == nullptr);
    if (found != nullptr) {
      EXPECT_EQ(found->byte_span, expected->byte_span);
    }
  }
}

}  // namespace
}  // namespace syntax_index_test
