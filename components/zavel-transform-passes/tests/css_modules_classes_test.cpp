#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::css_modules_classes {
namespace {

using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::IrNodeKindV0;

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

}  // namespace
}  // namespace zavel_transform_passes::domains::css_modules_classes
