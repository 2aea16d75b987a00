/*
 * Checks helpers that read CSS text: collectors that cut rules out of a lexed sheet, functions
 * that split selector lists and find class names in them, and checks on identifiers. The
 * collectors take a source together with the tokens lexed from that same source, and their slices
 * point back into it by offset. The selector helpers give no value, rather than a partial answer,
 * when one branch cannot be used.
 */
#include "zavel-transform-passes/src/helpers/selectors.hpp"

#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::helpers::selectors {
namespace selectors_test {
namespace {

using Names = std::optional<std::vector<std::string>>;

TEST(Rules, CollectorsPickTheirRules) {
  // One rule with declarations at the top, one inside a block and one that is empty, so that each
  // collector picks a different set.
  const std::string_view source = ".a{color:red} @media x{.b{color:blue}} .c{}";
  const auto tokens =
      runtime::lex_cache::materialize_lex_tokens(source, zavel_syntax::StyleDialect::Css);
  const auto selectors_of = [](const std::vector<rules::SimpleRuleSlice>& slices) {
    std::vector<std::string> selectors;
    for (const auto& slice : slices) selectors.push_back(slice.selector);
    return selectors;
  };
  // `.b` is missing because it stands inside `@media`, and `.c` because its block is empty.
  EXPECT_EQ(selectors_of(rules::collect_top_level_ordinary_rule_slices(source, tokens)),
            (std::vector<std::string>{".a"}));
  EXPECT_EQ(selectors_of(rules::collect_ordinary_rule_selector_slices(source, tokens)),
            (std::vector<std::string>{".a", ".b", ".c"}));
  // The filter sees each selector trimmed, the rules of any depth.
  EXPECT_EQ(selectors_of(rules::collect_ordinary_rule_selector_slices(
                source, tokens, [](std::string_view selector) { return selector != ".a"; })),
            (std::vector<std::string>{".b", ".c"}));
  // Takes rules at any depth but, unlike the selector collector, leaves out the empty `.c`.
  const auto declared = rules::collect_declaration_ordinary_rule_slices(source, tokens);
  EXPECT_EQ(selectors_of(declared), (std::vector<std::string>{".a", ".b"}));
  ASSERT_EQ(declared.size(), 2u);
  // A context is the stretch of source around a rule: the whole sheet for one at the top, and the
  // enclosing block with both its braces for a nested one.
  EXPECT_EQ(declared[0].context_start, 0u);
  EXPECT_EQ(declared[0].context_end, source.size());
  EXPECT_EQ(source.substr(declared[1].context_start,
                          declared[1].context_end - declared[1].context_start),
            "{.b{color:blue}}");
  // The block text comes without its braces, while start and end span the rule from its selector
  // through the closing brace.
  EXPECT_EQ(declared[0].block, "color:red");
  EXPECT_EQ(source.substr(declared[0].start, declared[0].end - declared[0].start),
            ".a{color:red}");
}

TEST(Rules, PreludesWithCommentsAreNotOrdinary) {
  // The comment stands within the selector, between it and the brace, or where a selector should
  // be. In each case the rule is passed over whole; its selector is not patched together from the
  // rest.
  for (std::string_view source : {".a /*x*/ .b{c:d}", ".a/*x*/{b:c}", "/*x*/{b:c}"}) {
    SCOPED_TRACE(source);
    const auto tokens =
        runtime::lex_cache::materialize_lex_tokens(source, zavel_syntax::StyleDialect::Css);
    EXPECT_TRUE(rules::collect_ordinary_rule_selector_slices(source, tokens).empty());
  }
}

// A comment before a rule is no part of its selector: the rule reads the
// same before comments are stripped as after.
TEST(Rules, CommentsBeforeARuleStandOutsideIt) {
  const std::string_view source = "a{}/* x */ /*y*/\n.b{c:d}";
  const auto tokens =
      runtime::lex_cache::materialize_lex_tokens(source, zavel_syntax::StyleDialect::Css);
  // The two results differ in length, as the empty `a{}` is no top-level slice, but `.b` is the
  // last rule in both.
  for (const auto& rules : {rules::collect_ordinary_rule_selector_slices(source, tokens),
                            rules::collect_top_level_ordinary_rule_slices(source, tokens)}) {
    // Calling back() on an empty vector is undefined, so this has to end the test first.
    ASSERT_FALSE(rules.empty());
    const rules::SimpleRuleSlice& rule = rules.back();
    EXPECT_EQ(rule.selector, ".b");
    EXPECT_EQ(source.substr(rule.start, rule.end - rule.start), ".b{c:d}");
  }
}

TEST(Selectors, SplitsSelectorLists) {
  // Commas part branches only outside parentheses, brackets and strings. One empty branch, a stray
  // `)` or an unclosed string fails the whole list, so a caller never gets the good branches
  // alone.
  struct Case {
    std::string_view text;
    Names branches;
  };
  const Case cases[] = {
      {".a, .b:is(.c, .d), [x=',']", std::vector<std::string>{".a", ".b:is(.c, .d)", "[x=',']"}},
      {".a,", std::nullopt},
      {".a,,.b", std::nullopt},
      {"  ", std::nullopt},
      {".a)", std::nullopt},
      {"[x='", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(split_css_selector_list(c.text), c.branches);
  }
}

TEST(Selectors, FindsOwnerClassNames) {
  // The owner is the leftmost usable class of a branch: `div .a .b` gives `a`, and `:is(.a, .b)
  // span` gives both. Classes under `:global()` or `:not()` do not count. Names come once each, in
  // order of appearance, and a branch with no owner, like `div` in `.a, div`, leaves the whole
  // list without an answer.
  struct Case {
    std::string_view text;
    Names owners;
  };
  const Case cases[] = {
      {"div .a .b", std::vector<std::string>{"a"}},
      {":is(.a, .b) span", std::vector<std::string>{"a", "b"}},
      {":global(.x) .y", std::vector<std::string>{"y"}},
      {":global(.x)", std::nullopt},
      {"span:not(.a)", std::nullopt},
      {":LOCAL(.m) .n", std::vector<std::string>{"m"}},
      {"[data-x='.q'] .r", std::vector<std::string>{"r"}},
      {".a, .b .c, .a", std::vector<std::string>{"a", "b"}},
      {".a, div", std::nullopt},
      {"a\\.b", std::nullopt},
      {".a\\:b", std::nullopt},
      {".a [title='\\'']", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(selector_list_owner_class_names(c.text), c.owners);
  }
}

TEST(Selectors, ReadsSimpleClassSelectors) {
  // The whole text must be one class, bare or wrapped in any number of `:local()` calls, so `
  // :local( :local(.x) ) ` gives `x`. An escape is kept as written: `.a\:b` gives the name with
  // its backslash.
  struct Case {
    std::string_view text;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {":local(.button)", "button"}, {" :local( :local(.x) ) ", "x"}, {".a.b", std::nullopt},
      {".a\\:b", "a\\:b"},           {"div", std::nullopt},           {".", std::nullopt},
      {".a:hover", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(simple_class_selector_name(c.text), c.name);
  }
  EXPECT_EQ(simple_class_selector_names(".a, :local(.b)"), (Names{{"a", "b"}}));
  EXPECT_EQ(simple_class_selector_names(".a, div"), std::nullopt);
  // The second argument is the offset of the colon, and the result is the offset just past the
  // closing parenthesis: the colon is at 1 and `)` at 10, which gives 11. A call that is not
  // closed has no end.
  EXPECT_EQ(local_pseudo_function_end("x:Local(.a)", 1), 11u);
  EXPECT_EQ(global_pseudo_function_end(":global(.a", 0), std::nullopt);
}

TEST(Identifiers, ComparesAndChecksNames) {
  // `\61 ` is the escape for `a`, and the space after it ends the escape and is no part of the
  // name. Names are compared with their case.
  EXPECT_TRUE(identifiers::css_identifier_names_match("\\61 bc", "abc"));
  EXPECT_FALSE(identifiers::css_identifier_names_match("Abc", "abc"));
  EXPECT_TRUE(identifiers::css_identifier_text_is_plain("a-b_c9\xC3\xA9"));
  EXPECT_FALSE(identifiers::css_identifier_text_is_plain("a.b"));
  EXPECT_EQ(identifiers::normalize_custom_property_name(" --x "), "--x");
  // Two dashes with nothing after them do not make a property name.
  EXPECT_EQ(identifiers::normalize_custom_property_name("--"), std::nullopt);
}

}  // namespace
}  // namespace selectors_test
}  // namespace zavel_transform_passes::helpers::selectors
