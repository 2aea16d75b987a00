/*
 * Checks how composes declarations are read, followed and removed, from a single value up to a
 * whole sheet. A value is split into class names, names form edges between classes, and edges are
 * walked into the full export list of a class; the registry entry points do this on a lowered IR.
 * In the table of sheets the resolutions are computed first and then handed to the deleting step,
 * which edits the same IR in place. The reverse order would leave no declarations to read.
 */
#include "zavel-transform-passes/src/domains/css_modules_composes.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"
#include "zavel-transform-passes/src/registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::css_modules_composes {
namespace css_modules_composes_test {
namespace {

using zavel_syntax::StyleDialect;
using Names = std::vector<std::string>;
using Resolutions = std::vector<TransformCssModuleComposesResolutionV0>;

TransformIrV0 lower(std::string_view source) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, StyleDialect::Css, "test");
}

// One word the reader does not accept empties the whole list: "a b.c" gives nothing, not even a. A
// repeated name keeps its first place, so "b global(g) b" reads as b, g.
TEST(CssModuleComposesNames, ReadOnlyLocalWordLists) {
  const struct {
    std::string_view value;
    Names local;
    Names with_global;
  } cases[] = {
      {"b c", {"b", "c"}, {"b", "c"}},
      {"b global(g) b", {"b"}, {"b", "g"}},
      {"global(.g)", {}, {"g"}},
      {"a\xC2\xA0"
       "b\n\tc",
       {"a", "b", "c"},
       {"a", "b", "c"}},  // Unicode white space between words
      {"a\\:b", {"a\\:b"}, {"a\\:b"}},
      {"a, b", {}, {}},
      {"a from \"./x.css\"", {}, {}},
      {"a FROM './x.css'", {}, {}},
      {"a from global", {}, {}},
      {"a Global", {}, {}},
      {"a b.c", {}, {}},
      {"global(g h)", {}, {}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // With false a global(...) word is skipped without spoiling the words around it; with true its
    // bare name joins the list in its place, and "global(.g)" gives g without the dot.
    EXPECT_EQ(local_composes_names(c.value, false), c.local);
    EXPECT_EQ(local_composes_names(c.value, true), c.with_global);
  }
}

// Both entry points over one module: what the sheet resolves to (merged
// with what the context gives) and the sheet once those resolutions have
// removed the declarations they stand for.
TEST(CssModuleComposesEntryPoints, ResolveTransitivelyAndDeleteWhatIsResolved) {
  // In the breadth-first case a lists itself, then its direct names b and c, then d and f one step
  // further, then e. A depth-first walk would put d and e before c, which changes the exported
  // order.
  const struct {
    std::string_view name;
    std::string_view source;
    // A key may be written like a selector: ".a " with its dot and trailing space still stands for
    // class a, and it comes back spelled the same way.
    Resolutions given;
    Resolutions expected;
    // The removed text includes the declaration's semicolon. An entry for the class is not enough:
    // in ".a .b" both classes have one, yet the declaration stays because the selector is not a
    // plain class or a list of them.
    std::string_view resolved;
  } cases[] = {
      {"followed through local classes",
       ".a{composes:b c} .b{composes:d}",
       {},
       {{"a", {"a", "b", "c", "d"}}, {"b", {"b", "d"}}},
       ".a{} .b{}"},
      {"breadth first",
       ".a{composes:b c} .b{composes:d} .c{composes:f} .d{composes:e}",
       {},
       {{"a", {"a", "b", "c", "d", "f", "e"}},
        {"b", {"b", "d", "e"}},
        {"c", {"c", "f"}},
        {"d", {"d", "e"}}},
       ".a{} .b{} .c{} .d{}"},
      {"a global name exported, never followed",
       ".a{composes:b global(g)} .g{composes:h}",
       {},
       {{"a", {"a", "b", "g"}}, {"g", {"g", "h"}}},
       ".a{} .g{}"},
      {"a cycle",
       ".a{composes:b} .b{composes:a}",
       {},
       {{"a", {"a", "b"}}, {"b", {"b", "a"}}},
       ".a{} .b{}"},
      {"the later rule of a class counts; both lose the declaration",
       ".a{composes:b} .a{composes:c}",
       {},
       {{"a", {"a", "c"}}},
       ".a{} .a{}"},
      {"a list of classes",
       ".a, .b{composes:c; color: red}",
       {},
       {{"a", {"a", "c"}}, {"b", {"b", "c"}}},
       ".a, .b{ color: red}"},
      {":local(...) reads as its class",
       ":local(.a){composes:b}",
       {},
       {{"a", {"a", "b"}}},
       ":local(.a){}"},
      {"a descendant selector",
       ".a .b{composes:c}",
       {{"a", {"a", "x"}}, {"b", {"b", "y"}}},
       {{"a", {"a", "x"}}, {"b", {"b", "y"}}},
       ".a .b{composes:c}"},
      {"after a comment",
       "/* note */ .a{composes:b}",
       {{"a", {"a", "x"}}},
       {{"a", {"a", "x"}}},
       "/* note */ .a{composes:b}"},
      {"inside a :global wrapper",
       ":global { .a{composes:b} }",
       {{"a", {"a", "x"}}},
       {{"a", {"a", "x"}}},
       ":global { .a{composes:b} }"},
      {"inside a :local wrapper nested in a :global one",
       ":global { :local { .a{composes:b} } }",
       {},
       {{"a", {"a", "b"}}},
       ":global { :local { .a{} } }"},
      {"another module's classes need the context",
       ".a{composes: b from \"./x.css\"} .c{composes: d from \"./x.css\"}",
       {{".a ", {"a", "x_b"}}},
       {{".a ", {"a", "x_b"}}},
       ".a{} .c{composes: d from \"./x.css\"}"},
      {"the context's names appended",
       ".a{composes:b}",
       {{"a", {"a", "x", "b"}}},
       {{"a", {"a", "b", "x"}}},
       ".a{}"},
      {"a context entry without edges passes through",
       ".q{color:red}",
       {{"z", {"z", "q"}}},
       {{"z", {"z", "q"}}},
       ".q{color:red}"},
      {"an unusable resolution deletes nothing",
       ".a{composes: b from \"./x.css\"}",
       {{"a", {"a", " . "}}},
       {{"a", {"a", " . "}}},
       ".a{composes: b from \"./x.css\"}"},
      {"an escaped class matches its resolution",
       ".\\61{composes: b from \"./x.css\"}",
       {{"a", {"a", "x_b"}}},
       {{"a", {"a", "x_b"}}},
       ".\\61{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransformIrV0 ir = lower(c.source);
    // Merging puts the sheet's own names first and adds what the context has beyond them: a, b
    // from the sheet and a, x, b from the context make a, b, x.
    const Resolutions resolutions =
        registry::css_module_composes_resolutions_for_ir(ir, StyleDialect::Css, c.given);
    EXPECT_EQ(resolutions, c.expected);
    // The merged list drives the deletion, not c.given, so edges found in the sheet count as much
    // as those of the context.
    ASSERT_TRUE(registry::resolve_css_module_composes_in_ir(ir, StyleDialect::Css, resolutions));
    EXPECT_EQ(ir.source, c.resolved);
  }
}

// The deleting step does not work out local edges itself. This sheet alone would resolve a to a,
// b, but with an empty list the declaration stays, and that is a success with a count of 0, not an
// error.
TEST(CssModuleComposesEntryPoints, WithoutResolutionsNothingIsDeleted) {
  TransformIrV0 ir = lower(".a{composes:b}");
  const auto deleted = registry::resolve_css_module_composes_in_ir(ir, StyleDialect::Css, {});
  ASSERT_TRUE(deleted);
  EXPECT_EQ(*deleted, 0u);
  EXPECT_EQ(ir.source, ".a{composes:b}");
}

TEST(CssModuleComposesResolutions, ALongChainIsFollowedToItsEnd) {
  // c0 composes c1, which composes c2, and so on: each class exports the
  // rest of the chain, in order.
  constexpr int LENGTH = 200;
  std::vector<LocalCssModuleComposesEdge> edges;
  // Edges go in from the tail, c199 first, so c0 at the front of the result shows that the output
  // does not simply keep the input order.
  for (int at = LENGTH - 1; at >= 0; --at) {
    const std::string name = "c" + std::to_string(at);
    const std::string next = "c" + std::to_string(at + 1);
    edges.push_back({.class_name = name, .local_names = {next}, .exported_names = {name, next}});
  }
  const Resolutions resolutions = local_css_module_composes_resolutions_from_edges(edges);
  // There are 200 resolutions but 201 names in the first one: c200 is composed by c199 and has no
  // edge of its own, so it is exported without getting an entry.
  ASSERT_EQ(resolutions.size(), static_cast<std::size_t>(LENGTH));
  EXPECT_EQ(resolutions.front().local_class_name, "c0");
  const Names& first = resolutions.front().exported_class_names;
  ASSERT_EQ(first.size(), static_cast<std::size_t>(LENGTH + 1));
  for (int at = 0; at <= LENGTH; ++at) EXPECT_EQ(first[at], "c" + std::to_string(at));
}

TEST(CssModuleViews, FlatRulesAndTheirDeclarations) {
  const TransformIrV0 ir = lower(".a { color: red; COMPOSES : b ; } .p { x: y; .q { z: w } }\n"
                                 "/* c */ .c { d: e } .e {} .f { /* g */ h: i }");
  std::vector<std::string> selectors;
  for (const auto& view : collect_css_module_flat_rule_views_from_ir(ir)) {
    selectors.push_back(view.rule.selector);
  }
  // The nested rule is flat; the rule that holds it, the one after the
  // comment and the one with a comment inside are not.
  EXPECT_EQ(selectors, (Names{".a", ".q", ".e"}));
  const auto views = collect_css_module_flat_rule_views_from_ir(ir);
  ASSERT_FALSE(views.empty());
  const auto declarations = collect_css_module_rule_declaration_views_from_ir(ir, views.front());
  // The property is compared in lower case and the value without the white space around it, though
  // the sheet writes "COMPOSES : b ".
  ASSERT_EQ(declarations.size(), 2u);
  EXPECT_EQ(declarations[0].property, "color");
  EXPECT_EQ(declarations[0].value, "red");
  EXPECT_EQ(declarations[1].property, "composes");
  EXPECT_EQ(declarations[1].value, "b");
  // The span is half-open and keeps the source spelling up to and including the semicolon, so
  // cutting it out leaves no stray ";" behind.
  EXPECT_EQ(ir.source.substr(declarations[1].start, declarations[1].end - declarations[1].start),
            "COMPOSES : b ;");
}

}  // namespace
}  // namespace css_modules_composes_test
}  // namespace zavel_transform_passes::domains::css_modules_composes
