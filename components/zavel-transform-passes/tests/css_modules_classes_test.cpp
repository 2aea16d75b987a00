#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"

#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-syntax/src/ident.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/registry.hpp"
#include "zavel-transform-passes/src/runtime/semantic_preservation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zavel_transform_passes::domains::css_modules_classes {
namespace {

using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using Rewrites = std::vector<TransformClassNameRewriteV0>;

// A pair for every name the tables use, each renamed to its upper case.
const Rewrites EVERY_NAME = {
    {"a", "A"},         {"b", "B"},       {"c", "C"},         {"x", "X"},
    {"btn", "BTN"},     {"card", "CARD"}, {"title", "TITLE"}, {"content", "CONTENT"},
    {"mixin", "MIXIN"}, {"ns", "NS"},
};

TransformIrV0 lower(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, dialect, "test");
}

// The live style-rule node whose selector is `selector`.
const IrNodeV0& rule_node(const TransformIrV0& ir, std::string_view selector) {
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted || node.kind != IrNodeKindV0::Rule) continue;
    if (style_rule_selector_from_ir(ir, node) == selector) return node;
  }
  ADD_FAILURE() << "no rule " << selector;
  return ir.nodes.front();
}

// The blocks as "<selector>@<start>", `selector` read back from the source.
std::vector<std::string> described_blocks(const TransformIrV0& ir) {
  std::vector<std::string> described;
  for (const CssModulesScopeWrapperRule& block : collect_css_module_scope_blocks_from_ir(ir)) {
    EXPECT_EQ(ir.source[block.body_start - 1], '{');
    EXPECT_EQ(ir.source[block.body_end], '}');
    described.push_back(std::string(block.global ? "global" : "local") + "@" +
                        std::to_string(block.start));
  }
  return described;
}

TEST(CssModuleScopeBlocks, CollectsWrapperRulesOfAnyDepthSortedByStart) {
  struct Case {
    std::string_view source;
    std::vector<std::string> blocks;
  };
  const Case cases[] = {
      {":global { .a {} }", {"global@0"}},
      {":GLOBAL { :Local { .a {} } }", {"global@0", "local@10"}},
      {".x {} :local { } @media print { :global { .b {} } }", {"local@6", "global@32"}},
      // Only the whole selector makes a wrapper.
      {":global .a {} :global(.b) {} :local, .c {}", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(described_blocks(lower(c.source)), c.blocks);
  }
}

TEST(CssModuleScopeBlocks, InnermostBlockDecidesWhetherASpanIsGlobal) {
  const std::vector<CssModulesScopeWrapperRule> blocks = {
      {.start = 0, .end = 100, .body_start = 9, .body_end = 99, .global = true},
      {.start = 10, .end = 50, .body_start = 18, .body_end = 49, .global = false},
      {.start = 60, .end = 80, .body_start = 69, .body_end = 79, .global = true},
      {.start = 60, .end = 80, .body_start = 69, .body_end = 79, .global = false},
  };
  struct Case {
    uint64_t start = 0;
    uint64_t end = 0;
    std::optional<uint64_t> innermost_start{};
    bool global = false;
  };
  const Case cases[] = {
      {.start = 2, .end = 8, .innermost_start = 0, .global = true},
      {.start = 20, .end = 30, .innermost_start = 10, .global = false},  // local inside global
      {.start = 10, .end = 50, .innermost_start = 10, .global = false},  // the block itself
      {.start = 40, .end = 55, .innermost_start = 0, .global = true},    // crosses the inner end
      {.start = 61, .end = 70, .innermost_start = 60, .global = true},   // equal widths: first
      {.start = 100, .end = 120, .innermost_start = std::nullopt, .global = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    const auto innermost = innermost_css_module_scope_block(blocks, c.start, c.end);
    EXPECT_EQ(innermost ? std::optional(innermost->start) : std::nullopt, c.innermost_start);
    EXPECT_EQ(css_module_span_is_global(blocks, c.start, c.end), c.global);
  }
}

TEST(StyleRuleViews, ReadSelectorAndBodyByTheNodesBlock) {
  // A "{" or "}" in an attribute string would mislead a search of the text.
  const TransformIrV0 ir = lower("[title=\"{\"] .a  { color: red }\n.b{}");
  const IrNodeV0& first = rule_node(ir, "[title=\"{\"] .a");
  const auto body = style_rule_body_bounds_from_ir(ir, first);
  ASSERT_TRUE(body);
  EXPECT_EQ(ir.source.substr(body->start, body->end - body->start), " color: red ");

  const IrNodeV0& empty = rule_node(ir, ".b");
  const auto empty_body = style_rule_body_bounds_from_ir(ir, empty);
  ASSERT_TRUE(empty_body);
  EXPECT_EQ(empty_body->start, empty_body->end);
}

TEST(StyleRuleViews, RulesWithoutBracesHaveNoSelectorOrBody) {
  const TransformIrV0 ir = lower(".a\n  color: red\n", StyleDialect::Sass);
  for (const IrNodeV0& node : ir.nodes) {
    if (node.kind != IrNodeKindV0::Rule) continue;
    EXPECT_EQ(style_rule_selector_from_ir(ir, node), std::nullopt);
    EXPECT_EQ(style_rule_body_bounds_from_ir(ir, node), std::nullopt);
    EXPECT_EQ(style_rule_slice_from_ir(ir, node), std::nullopt);
  }
}

TEST(StyleRuleViews, ContextIsTheParentsBlockWithItsBracesOrTheWholeSource) {
  const std::string source = "@media print { .a { } }\n.b { .c { } }";
  TransformIrV0 ir = lower(source);
  const uint64_t media_open = source.find('{');
  const uint64_t media_close = source.find('}', source.find('}') + 1);
  const uint64_t b_open = source.find('{', source.find(".b"));
  struct Case {
    std::string_view selector;
    StyleRuleContext context;
  };
  const Case cases[] = {
      {".a", {.start = media_open, .end = media_close + 1}},
      {".b", {.start = 0, .end = source.size()}},  // no parent
      {".c", {.start = b_open, .end = source.size()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    const IrNodeV0& node = rule_node(ir, c.selector);
    EXPECT_EQ(style_rule_context_from_ir(ir, node.parent), c.context);
    const auto slice = style_rule_slice_from_ir(ir, node);
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->selector, c.selector);
    EXPECT_EQ(ir.source[slice->block_start], '{');
    EXPECT_EQ(ir.source[slice->block_end], '}');
    EXPECT_EQ(std::pair(slice->context_start, slice->context_end),
              std::pair(c.context.start, c.context.end));
  }
  EXPECT_EQ(style_rule_context_from_ir(ir, ir.nodes.size()),
            (StyleRuleContext{.start = 0, .end = source.size()}));

  // A parent without body bounds gives the whole source.
  const IrNodeV0& a = rule_node(ir, ".a");
  const IrNodeIdV0 media = *a.parent;
  ir.nodes[media].block_index.reset();
  EXPECT_EQ(style_rule_context_from_ir(ir, media),
            (StyleRuleContext{.start = 0, .end = source.size()}));
}

TEST(StyleRuleViews, SliceHoldsTheTrimmedBodyOfAnyRule) {
  const TransformIrV0 ir = lower(".a { /* c */ color: red; .b { } }");
  const auto slice = style_rule_slice_from_ir(ir, rule_node(ir, ".a"));
  ASSERT_TRUE(slice);
  EXPECT_EQ(slice->block, "/* c */ color: red; .b { }");
  EXPECT_EQ(slice->start, 0u);
  EXPECT_EQ(slice->end, ir.source.size());
}

TEST(ComposesValues, GlobalPartsNameOnePlainClass) {
  struct Case {
    std::string_view word;
    std::optional<std::string_view> name;
  };
  const Case cases[] = {
      {"global(b)", "b"},
      {"GLOBAL( .b )", "b"},
      {"global(b-1_\xc3\xa9)", "b-1_\xc3\xa9"},
      {"global()", std::nullopt},
      {"global(.)", std::nullopt},
      {"global(b)c", std::nullopt},
      {"global(b.c)", std::nullopt},
      {"global(b", std::nullopt},
      {"global", std::nullopt},
      {"globals(b)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(parse_global_composes_part(c.word), c.name);
  }
}

TEST(ComposesValues, LocalWordsOnlyForValuesNamingThisModulesClasses) {
  using Words = std::vector<ComposesValueWord>;
  struct Case {
    std::string_view value;
    std::optional<Words> words;
  };
  const Case cases[] = {
      {"a  global(b)\tc", Words{{"a"}, {"global(b)", "b"}, {"c"}}},
      {"a\\:b", Words{{"a\\:b"}}},  // an escaped name is taken as written
      {"a b from \"./x.css\"", std::nullopt},
      {"a from global", std::nullopt},
      {"a GLOBAL", std::nullopt},
      {"a, b", std::nullopt},
      {"a.b", std::nullopt},
      {"", Words{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(local_composes_value_words(c.value), c.words);
  }
}

// ---- Renaming ---------------------------------------------------------------

struct RewriteCase {
  std::string_view text;
  std::optional<std::string_view> rewritten;
};

// Each case's text through `rewrite` (a text and the renames of every name
// the tables use).
template <class Rewrite> void check_rewrites(std::span<const RewriteCase> cases, Rewrite rewrite) {
  const CssModuleClassRenames renames(EVERY_NAME);
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> rewritten = rewrite(c.text, renames);
    EXPECT_EQ(rewritten ? std::optional<std::string_view>(*rewritten) : std::nullopt, c.rewritten);
  }
}

TEST(CssModuleClassRenames, LooksUpNormalizedPairsAsWrittenFirstThenByIdentity) {
  const Rewrites rewrites = {
      {".btn ", "b1"},
      {"btn", "b2"},  // the first pair wins
      {"skip", "."},
      {"skip", " "},  // no rewritten name
      {"\\61 x", "decoded"},
      {"ax", "as-written"},  // "ax" written out wins over its escape
      {"a\\:hover", "hover-escaped"},
      {"q:r", "colon"},
      {"", "empty"},
  };
  const CssModuleClassRenames renames(rewrites);
  struct Case {
    std::string_view name;
    std::optional<std::string> rewritten;
  };
  const Case cases[] = {
      {"btn", "b1"},
      {"skip", std::nullopt},
      {"ax", "as-written"},
      {"\\61 x", "decoded"},
      {"\\61x", "decoded"},  // decodes to "ax": the first pair of that identity
      {"a\\:hover", "hover-escaped"},
      {"q\\:r", "colon"},
      {"BTN", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rewritten_class_name_for(c.name, renames), c.rewritten);
  }
}

TEST(CssModuleClassRenames, RewritesClassSelectorsAndUnwrapsScopes) {
  using namespace std::string_view_literals;
  const RewriteCase cases[] = {
      {".a:global(.b) .c", ".A.b .C"},
      {":global .x", ":global .X"},
      {":local(.a .b):hover", ".A .B:hover"},
      {":LOCAL(.a :global(.b) :local(.c))", ".A .b .C"},
      {":local(.unknown)", ".unknown"},  // unwrapping alone is a change
      {":global(.a)", ".a"},
      {"[title=\".a\"].a", "[title=\".a\"].A"},
      {"[title='\\'.a'] .a", "[title='\\'.a'] .A"},
      {"[data-x=x.y]", std::nullopt},
      {"[a=:global(.b)]", std::nullopt},
      {".a\\:hover", std::nullopt},  // one name, and no pair for it
      {"div > .unknown, #a", std::nullopt},
      {".", std::nullopt},
      {".1a .b", ".1a .B"},
      {":global(.a", ":global(.A"},  // does not close: no wrapper
      {":local(:local(.a) .b)", ".A .B"},
      {":local([a).b", "[a.B"},  // the inside is read as a selector of its own
      {":local", std::nullopt},
      {":local(.a)b .c", ":local(.a)b .C"},  // unwrapped, it would read ".Ab"
      {".c:global(.a)b", ".C:global(.a)b"},
      {":local(.a)\0 .c"sv, ":local(.a)\0 .C"sv},  // U+0000 continues a name too
      {".:global(a) .b", ".:global(a) .B"},        // unwrapped, it would read ".a"
      {"::global(.a)", "::global(.A)"},            // a pseudo-element, no wrapper
      {":global( ) .a", ":global( ) .A"},          // nothing to select by unwrapped
      {":global(/)*.r", std::nullopt},             // unwrapped, "/*" would open a comment
      {"/:global(*.r)", std::nullopt},
      // A ")" after a hex escape becomes the space that closes it: dropped,
      // the white space or name after it would join the escape (".ab").
      {":global(.\\61) b", ".\\61  b"},
      {":global(.\\61).c", ".\\61 .C"},
      {":local(.c .\\64)\tb", ".C .\\64 \tb"},
      {":global(.\\61 ) .c", ".\\61  .C"},
      {".\\64:global( .b)", std::nullopt},  // unwrapped, the escape would take the space
      // An unquoted url is one token to its ")", a quoted one a function.
      {"url(:global(.a).b).c", "url(:global(.a).B).C"},
      {"URL(.a\\).b).c", "URL(.a\\).b).C"},
      {"url( \".a\" :global(.b)) .c", "url( \".a\" .b) .C"},
      {"x-url(.a)", "x-url(.A)"},
  };
  check_rewrites(cases, rewrite_class_selectors_in_selector);
}

// A rewritten name is trimmed, so one ending in a hex escape has lost the
// space that closes it: written as it is, "b" or "f" after it would join
// the escape and make another class.
TEST(CssModuleClassRenames, ClosesAHexEscapeThatEndsARewrittenName) {
  const Rewrites rewrites = {{"x", "\\31 "}, {"y", "a\\\\31"}, {"z", "\\66"}};
  const CssModuleClassRenames renames(rewrites);
  const RewriteCase cases[] = {
      {".x b", ".\\31  b"},
      {".x f", ".\\31  f"},
      {".x.c", ".\\31 .c"},
      {".y b", ".a\\\\31 b"},            // an escaped backslash opens no escape
      {":local(.z .x)f", std::nullopt},  // a wrapper a name follows stays
      {".z:hover f", ".\\66 :hover f"},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rewrite_class_selectors_in_selector(c.text, renames), c.rewritten);
  }
}

TEST(CssModuleClassRenames, RewritesSelectorFunctionsOfSupportsPreludes) {
  const RewriteCase cases[] = {
      {" selector(.a) and selector(.b) ", " selector(.A) and selector(.B) "},
      {" not SELECTOR(:global(.a) .b)", " not SELECTOR(.a .B)"},
      {" notselector(.a)", std::nullopt},
      {" -selector(.a) or _selector(.a)", std::nullopt},
      {" (display: grid) and \"selector(.a)\"", std::nullopt},
      {" selector (.a)", std::nullopt},
      {" selector(.unknown)", std::nullopt},
      {" selector(.a) and selector(.b", std::nullopt},  // one does not close
  };
  check_rewrites(cases, rewrite_supports_selector_functions);
}

TEST(CssModuleClassRenames, RewritesLocalComposesValues) {
  const RewriteCase cases[] = {
      {"a global(b)", "A global(b)"},
      {"a\n  unknown\tb", "A unknown B"},
      {"global(a) unknown", std::nullopt},
      {"a, b", std::nullopt},
      {"a b from \"./x.css\"", std::nullopt},
      {"a from global", std::nullopt},
      {"a b.c", std::nullopt},
  };
  check_rewrites(cases, rewrite_local_composes_value);
}

TEST(CssModuleClassRenames, ReadsComposesDeclarationsFromBodySegments) {
  // The body starts at offset 100 of its source.
  const std::string_view body = " color: red; composes: a b ;; \n COMPOSES :  c  ;  composes: ;";
  struct Case {
    std::string_view segment;  // a piece of `body`
    std::optional<std::string_view> declaration{};
    std::string_view value{};
  };
  const Case cases[] = {
      {" color: red;"},
      {" composes: a b ;;", "composes: a b ;;", "a b"},
      {" \n COMPOSES :  c  ;", "COMPOSES :  c  ;", "c"},
      {"  composes: ;"},
      {"  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.segment);
    const uint64_t start = body.find(c.segment);
    ASSERT_NE(start, std::string_view::npos);
    const auto view =
        composes_declaration_from_body_segment(body, 100, start, start + c.segment.size());
    ASSERT_EQ(view.has_value(), c.declaration.has_value());
    if (!view) continue;
    EXPECT_EQ(view->property, "composes");
    EXPECT_EQ(view->value, c.value);
    EXPECT_EQ(body.substr(view->start - 100, view->end - view->start), *c.declaration);
  }
}

TEST(CssModuleClassRenames, TellsLessMixinDefinitions) {
  struct Case {
    std::string_view selector;
    bool mixin = false;
  };
  const Case cases[] = {
      {".mixin(@a) when (@a > 0)", true},
      {"#ns()", true},
      {" .m (@a; @b: 2) ", true},
      {".m() WHEN (default())", true},
      {".m()", true},
      {".m", false},
      {".m() .n", false},
      {".m(", false},
      {".(a)", false},
      {"a()", false},
      {".a:hover()", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(less_rule_selector_is_mixin_definition(c.selector), c.mixin);
  }
}

// ---- The pass ---------------------------------------------------------------

struct HashCase {
  std::string_view source;
  std::string_view hashed;
  Rewrites rewrites = EVERY_NAME;
  StyleDialect dialect = StyleDialect::Css;
};

void check_hashing(std::span<const HashCase> cases) {
  for (const HashCase& c : cases) {
    SCOPED_TRACE(c.source);
    TransformIrV0 ir = lower(c.source, c.dialect);
    const auto count = registry::rewrite_css_module_class_names_in_ir(ir, c.dialect, c.rewrites);
    if (!count) {
      ADD_FAILURE() << "refused: " << testing::PrintToString(count.error());
      continue;
    }
    EXPECT_EQ(ir.source, c.hashed);
    EXPECT_EQ(*count == 0, c.hashed == c.source);
  }
}

TEST(CssModuleClassHashing, RenamesSelectorsAndUnwrapsScopes) {
  const HashCase cases[] = {
      {".a:global(.b) .c {}", ".A.b .C {}"},
      {":global .x {}", ":global .X {}"},
      {":global { .a{} }", " .a{} ", {}},
      {":global { .a {} :local { .b {} } }", " .a {}  .B {}  "},
      {":local { .a {} }", " .A {} "},
      {":global { :local { :global { .b {} } .c {} } }", "   .b {}  .C {}  "},
      {":global { :local { } }", ""},                      // nothing left but white space
      {":local { t: 0 } .c {}", ":local { t: 0 } .C {}"},  // no rules to put in its place
      {":global { /* c */ .a {} }", " /* c */ .a {} "},
      {".x {} :global { .a {} } .b {}", ".X {}  .a {}  .B {}"},
      {"[title=\".a\"].a {}", "[title=\".a\"].A {}"},
      {"[data-x=x.y] {}", "[data-x=x.y] {}"},
      {".a\\:hover {}", ".h {}", {{"a:hover", "h"}}},
      {".btn {}", ".h {}", {{".btn ", "h"}}},
      {".btn {}", ".btn {}", {{"btn", "."}}},
      {".btn { /* c */ color: red }", ".BTN { /* c */ color: red }"},
      {".card { color: red; .title { } }", ".CARD { color: red; .TITLE { } }"},
      {".a { .b { .c {} } }", ".A { .B { .C {} } }"},
      {"@media print { .a, .b > .c { d: e } }", "@media print { .A, .B > .C { d: e } }"},
      {"::global(.a) {}", "::global(.A) {}"},
      {":global(.\\61) b {}", ".\\61  b {}"},
  };
  check_hashing(cases);
}

// A selector nested in a selector (the argument of ":not(" or ":is(") is a
// node of its own, inside the node of the selector around it.
TEST(CssModuleClassHashing, RenamesSelectorsNestedInSelectors) {
  const HashCase cases[] = {
      {".a > :not(.b:first-child) + .c, .a {}", ".A > :not(.B:first-child) + .C, .A {}"},
      {":is(.a, .b) :where(:not(.c)) {}", ":is(.A, .B) :where(:not(.C)) {}"},
      {".unknown:not(.a) { /* c */ d: e }", ".unknown:not(.A) { /* c */ d: e }"},
      {".a:not(.unknown) {}", ".A:not(.unknown) {}"},
      {"@media print { .a:not(.b), .c { d: e } }", "@media print { .A:not(.B), .C { d: e } }"},
      {".a:not(.b) { d: e; .c:is(.a) { } .c { } }", ".A:not(.B) { d: e; .C:is(.A) { } .C { } }"},
      {".a { d: e; .b:not(.c) { } }", ".A { d: e; .B:not(.C) { } }"},
      {":local { .a:not(.b) {} } .c:not(.a) {}", " .A:not(.B) {}  .C:not(.A) {}"},
      {":global { .a:not(.b) {} }", " .a:not(.b) {} "},
      {".a:not(:global(.b)) { composes: c }", ".A:not(.b) { composes: C; }"},
  };
  check_hashing(cases);
}

// A class inside ":local()", ":not()" or ":is()" is a selector node of its
// own in the IR, which the printer cannot find again once renamed: such a
// rule is lowered again from its renamed text.
TEST(CssModuleClassHashing, RenamesClassesOfNestedSelectors) {
  const HashCase cases[] = {
      {":local(.a) .b { c: d }", ".A .B { c: d }"},
      {".a :local(.b) {}", ".A .B {}"},
      {".a:not(.b) { c: d }", ".A:not(.B) { c: d }"},
      {".x:is(.a, .unknown) {}", ".X:is(.A, .unknown) {}"},
      {".a:not(.b) { composes: c }", ".A:not(.B) { composes: C; }"},
      {".card { color: red; .a:not(.b) { } }", ".CARD { color: red; .A:not(.B) { } }"},
      {"@media print { :local(.a) {} } .b {}", "@media print { .A {} } .B {}"},
      {":global { :local(.a) {} } :local(.b) {}", " :local(.a) {}  .B {}"},
      {".card { &:not(.a) { c: d } }", ".CARD { &:not(.A) { c: d } }", EVERY_NAME,
       StyleDialect::Scss},
  };
  check_hashing(cases);
}

// Lowered again, the text of a wrapper or rule with a parse error in it
// could read as other rules than it did; where it would hold more parse
// errors, or would read as no rule in the block it stands in, it is left as
// written, with all inside it.
TEST(CssModuleClassHashing, LeavesNoMoreParseErrorsThanItFound) {
  using namespace std::string_view_literals;
  const HashCase cases[] = {
      {":global { .x\x01\0\0margin: 0 } :local { .a { b: c } } }\n.b {}"sv,
       ":global { .x\x01\0\0margin: 0 }  .A { b: c }  }\n.B {}"sv},
      {":local { .a :; } .b {}", ":local { .a :; } .B {}"},
      {".a:not(.b) { c: d; :; } .c {}", ".A:not(.B) { c: d; :; } .C {}"},
      // Unwrapped, "o: .a{}" alone is a rule, but a declaration in a block.
      {"{o:global(:) .a{}", "{o:global(:) .a{}"},
      {".x{o:global(:) .a{}}", ".X{o:global(:) .a{}}"},
      // In a block, SCSS reads "\0.x:{}" as no rule at all.
      {".a{\0:global(.x):{}}"sv, ".A{\0:global(.x):{}}"sv, EVERY_NAME, StyleDialect::Scss},
      // Unwrapped, the rule would join a neighbour: the declaration before
      // it that has no ";", or the "{}" or "}" after it.
      {"{o:{}e:global(.b).a{}", "{o:{}e:global(.b).a{}", EVERY_NAME, StyleDialect::Less},
      {":local{.a}{}", ":local{.a}{}", EVERY_NAME, StyleDialect::Less},
      {":local{,.a{}}", ":local{,.a{}}"},
      {":global(><) .a{}", ":global(><) .a{}"},  // no selector to unwrap
      // A preprocessor reads "/.x{}" in a rule's block with an error more,
      // though not at the top level.
      {".a{:global(/.x) &{}}", ".A{:global(/.x) &{}}", EVERY_NAME, StyleDialect::Scss},
      {".a{@media print{:global(/.x) .b{}}}", ".A{@media print{:global(/.x) .b{}}}", EVERY_NAME,
       StyleDialect::Less},
      {":global(/.x) .a{}", "/.x .A{}", EVERY_NAME, StyleDialect::Scss},
      // Unwrapped, "\x15" reads its block with the "\x18" after it otherwise.
      {".a{:global(\x15){r: }\x18}", ".A{:global(\x15){r: }\x18}", EVERY_NAME, StyleDialect::Scss},
      // Each unwrapped alone reads no worse, but both together (or beside a
      // renamed neighbour) would: then nothing is unwrapped.
      {"{:global(/).c{:global(k){}0} }\xc0-b", "{:global(/).c{:global(k){}0} }\xc0-b", EVERY_NAME,
       StyleDialect::Scss},
      {"{o{}t{:global(/):{t{}}.b{composes:a}}.a{n{}}}",
       "{o{}t{:global(/):{t{}}.B{composes: A;}}.A{n{}}}", EVERY_NAME, StyleDialect::Scss},
      // Closed at the end of the text, a wrapper is given its last rule's "}".
      {":local{.a{}", ".A{}"},
      // Recovery gives the rule the block of "{composes: a}": its selector
      // runs over a "{", and it is left as written, body and all.
      {".a{b:{{composes:a}}\n", ".a{b:{{composes:a}}\n"},
  };
  for (const HashCase& c : cases) {
    SCOPED_TRACE(c.source);
    TransformIrV0 ir = lower(c.source, c.dialect);
    const uint64_t errors = ir.parse_error_count;
    ASSERT_NE(errors, 0u);
    const auto count = registry::rewrite_css_module_class_names_in_ir(ir, c.dialect, c.rewrites);
    ASSERT_TRUE(count) << testing::PrintToString(count.error());
    EXPECT_EQ(ir.source, c.hashed);
    EXPECT_LE(lower(ir.source, c.dialect).parse_error_count, errors);
  }
}

TEST(CssModuleClassHashing, RenamesLocalComposesOfFlatBodies) {
  const HashCase cases[] = {
      {".r { composes: a global(b) }", ".r { composes: A global(b); }"},
      {".a { color: red; composes: b c; }", ".A { color: red; composes: B C; }"},
      {".r { composes: a, b }", ".r { composes: a, b }"},
      {".r { composes: a b from \"./x.css\" }", ".r { composes: a b from \"./x.css\" }"},
      {".r { /* c */ composes: a }", ".r { /* c */ composes: a }"},
      {":global { .r { composes: a } }", " .r { composes: a } "},
  };
  check_hashing(cases);
}

TEST(CssModuleClassHashing, KeepsLessMixinDefinitions) {
  const HashCase cases[] = {
      {".mixin(@a) when (@a > 0) { b: c }", ".mixin(@a) when (@a > 0) { b: c }", EVERY_NAME,
       StyleDialect::Less},
      {"#ns() { .a { b: c } }", "#ns() { .A { b: c } }", EVERY_NAME, StyleDialect::Less},
      {".ns() { .a { b: c } }", ".ns() { .A { b: c } }", EVERY_NAME, StyleDialect::Less},
      {".a { b: c }", ".A { b: c }", EVERY_NAME, StyleDialect::Less},
      {".mixin(@a) when (@a > 0) { b: c }", ".MIXIN(@a) when (@a > 0) { b: c }"},
      {".ns() { b: c }", ".NS() { b: c }"},
  };
  check_hashing(cases);
}

TEST(CssModuleClassHashing, RenamesScopeAndSupportsPreludes) {
  const HashCase cases[] = {
      {"@supports selector(.a) and selector(.b) { .c {} }",
       "@supports selector(.A) and selector(.B) { .C {} }"},
      {"@supports notselector(.a) {}", "@supports notselector(.a) {}"},
      {"@scope (.card) to (.content) { .title {} }", "@scope (.CARD) to (.CONTENT) { .TITLE {} }"},
      {":global { @scope (.card) { } }", " @scope (.card) { } "},
  };
  check_hashing(cases);
}

// The rules of a dropped wrapper, and a rule whose selector nests a
// selector, lowered again, take their places in the IR: the executor's
// semantic observation reads the committed IR as it reads its printed
// text, which a later observed pass compares its output with.
TEST(CssModuleClassHashing, LoweredAgainRulesLeaveAnIrObservedAsItsText) {
  namespace semantics = runtime::semantic_preservation;
  const std::string_view sources[] = {
      ":global { .a { color: red } .b { margin: 0 } }\n.c { color: blue }",
      ":global { :local { .a { color: red } } }",
      "@media print { :global { .a { color: red } } }",
      ".a:not(.b) { color: red }\n.c { color: blue }",
      "@media print { .x { color: red } .a:is(.b, .c) { margin: 0 } }",
  };
  for (const std::string_view source : sources) {
    SCOPED_TRACE(source);
    TransformIrV0 after = lower(source);
    ASSERT_TRUE(
        registry::rewrite_css_module_class_names_in_ir(after, StyleDialect::Css, EVERY_NAME));
    EXPECT_TRUE(collect_css_module_scope_blocks_from_ir(after).empty());
    const auto observed = [](const TransformIrV0& ir) {
      return semantics::semantic_observation(ir, {});
    };
    const std::string_view pass_id = "css-modules-class-hashing";
    EXPECT_TRUE(semantics::compare_semantic_observations(pass_id, observed(lower(after.source)),
                                                         observed(after))
                    .preserved);
  }
}

// The live nodes of `ir` by span and kind, in document order (a node before
// those inside it), as a lowered IR lists them already.
std::vector<std::tuple<uint64_t, uint64_t, IrNodeKindV0>> live_nodes(const TransformIrV0& ir) {
  std::vector<std::tuple<uint64_t, uint64_t, IrNodeKindV0>> live;
  for (const IrNodeV0& node : ir.nodes) {
    if (!node.deleted) live.emplace_back(node.start, UINT64_MAX - node.end, node.kind);
  }
  if (!std::ranges::is_sorted(live)) std::ranges::sort(live);
  return live;
}

// Class names are renamed in place where nothing else in their selector
// changes, and otherwise through transactions, which also take every edit
// of an IR the in-place commit refuses (here one not known to read
// cleanly): both print the same text, and in a clean sheet, renamed in
// place, the live nodes are those that text lowers to. Over small sheets
// and the corpus, each class renamed.
TEST(CssModuleClassHashing, RenamesInPlaceAsTransactionsDo) {
  std::vector<zavel_parser::testing::CorpusFile> sheets;
  std::vector<std::string> sources;
  for (const std::string_view source :
       {".a, .b:not(.c) > .d\\.5 { e: f; .g { } }\n@media print { .a:is(.b) {} }",
        ":local(.a) .b {} .c:global(.d) {} :global { .e { } } .f\\:g { composes: a }",
        "@supports selector(.a) { .b {} } @scope (.c) { .d {} }"}) {
    sheets.push_back({.path = std::string(source)});
    sources.emplace_back(source);
  }
  for (zavel_parser::testing::CorpusFile& file : zavel_parser::testing::real_world_corpus_files()) {
    sources.push_back(zavel_parser::testing::read_corpus_source(file));
    sheets.push_back(std::move(file));
  }
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    const StyleDialect dialect = sheets[k].dialect;
    SCOPED_TRACE(sheets[k].path);
    Rewrites rewrites;
    for (const auto& name : zavel_syntax::ident::class_selector_names(sources[k]))
      rewrites.push_back({name.name.raw, "h_" + name.name.raw});
    TransformIrV0 in_place = lower(sources[k], dialect);
    // What the in-place commit takes: a sheet that reads cleanly.
    const bool clean = in_place.source_parses_cleanly && in_place.parse_error_count == 0;
    TransformIrV0 transacted = in_place;
    transacted.source_parses_cleanly = false;
    const auto renamed =
        registry::rewrite_css_module_class_names_in_ir(in_place, dialect, rewrites);
    const auto through_transactions =
        registry::rewrite_css_module_class_names_in_ir(transacted, dialect, rewrites);
    // Transactions place no selector nested in one they renamed: a sheet
    // whose rules they cannot lower again is refused whole.
    if (!through_transactions) continue;
    ASSERT_TRUE(renamed) << testing::PrintToString(renamed.error());
    EXPECT_EQ(in_place.source, transacted.source);
    if (clean) {
      EXPECT_EQ(live_nodes(in_place), live_nodes(lower(in_place.source, dialect)));
    }
  }
}

// A wrapper whose contents hold a comment stays one node with a new text,
// which its nested wrapper, gone from that text, cannot be placed in: the
// second commit fails, and the renames committed before it are undone.
TEST(CssModuleClassHashing, AFailingUnwrapLeavesTheIrAsItWas) {
  TransformIrV0 ir = lower(".x {} :global { :local { } /* c */ .a {} }");
  const TransformIrV0 before = ir;
  helpers::ir_transaction::reset_structural_ir_transaction_telemetry();
  EXPECT_FALSE(registry::rewrite_css_module_class_names_in_ir(ir, StyleDialect::Css, EVERY_NAME));
  EXPECT_EQ(ir, before);
  EXPECT_EQ(helpers::ir_transaction::structural_ir_transaction_telemetry(),
            helpers::ir_transaction::TransformStructuralIrTransactionTelemetryV0{});
  EXPECT_TRUE(
      helpers::ir_transaction::take_structural_ir_transaction_mutation_span_batches().empty());
}

TEST(CssModuleClassHashing, NothingToEditIsNoTransaction) {
  TransformIrV0 ir = lower(".unknown { color: red }");
  const TransformIrV0 before = ir;
  const auto count =
      registry::rewrite_css_module_class_names_in_ir(ir, StyleDialect::Css, EVERY_NAME);
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 0u);
  EXPECT_EQ(ir, before);
}

}  // namespace
}  // namespace zavel_transform_passes::domains::css_modules_classes
