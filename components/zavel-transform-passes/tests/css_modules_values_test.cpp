/*
 * Follows CSS Modules @value names through reading, resolving, substituting, reachability and
 * removal. The first half works on tokens and text: statements are collected, local definitions
 * resolved to final values, and the pass returns new text with a count of edits. The second half
 * lowers a source to an IR, reads its value module, works out which names are still reached from
 * kept rules and requested names, and removes the rest from that IR in place. Most tests are
 * tables run by a shared loop, with the source or a case name as the trace.
 */
#include "zavel-transform-passes/src/domains/css_modules_values.hpp"

#include "fake_closed_world_rules.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/helpers/css_modules_imports.hpp"
#include "zavel-transform-passes/src/helpers/css_modules_values.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::css_modules_values {
namespace css_modules_values_test {
namespace {

using helpers::css_modules_imports::StaticCssModulesValueImportBinding;
using zavel_syntax::StyleDialect;
using Resolutions = std::vector<TransformCssModuleValueResolutionV0>;
using Names = std::vector<std::string>;

TransformIrV0 lower(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, dialect, "test");
}

// A statement with a comment in it, without its closing ";" or not at the start of a statement is
// passed over instead of being half read. The keyword matches in any case and needs no space after
// the colon, which is why "@VALUE b:c;" counts.
TEST(CssModulesValueStatements, ReadOnlyPlainTopLevelStatements) {
  const std::string source = "@value a: 1px solid;\n"
                             "@VALUE b:c;\n"
                             "@value d: x /* c */;\n"
                             "@value e: @f;\n"
                             ".r { @value g: 1px; }\n"
                             "@value h 2px;\n"
                             "@value x, y as z, x from './a.css';\n"
                             "@value p: q from './b.css';\n"
                             "@value from 'c';\n"
                             "@value w from;\n"
                             "@value v from 'x' /* c */;\n"
                             "q @value late: 1px;\n"
                             "@value last: 1";
  const auto tokens = runtime::lex_cache::materialize_lex_tokens(source, StyleDialect::Css);
  const auto definitions =
      helpers::css_modules_values::collect_static_local_css_modules_value_definitions(tokens);
  std::vector<std::pair<std::string, std::string>> read;
  for (const auto& definition : definitions) read.emplace_back(definition.name, definition.value);
  // The colon decides between the two forms: "p: q from './b.css'" is a definition whose value
  // happens to contain from, so it is listed here and not among the imports below.
  EXPECT_EQ(read, (std::vector<std::pair<std::string, std::string>>{
                      {"a", "1px solid"}, {"b", "c"}, {"p", "q from './b.css'"}}));
  ASSERT_FALSE(definitions.empty());
  // The half-open span takes in the closing ";", so removing a definition by its span removes the
  // whole statement.
  EXPECT_EQ(source.substr(definitions[0].start, definitions[0].end - definitions[0].start),
            "@value a: 1px solid;");

  const auto imports =
      helpers::css_modules_imports::collect_static_css_modules_value_import_statements(tokens);
  ASSERT_EQ(imports.size(), 1u);
  // Local names are the names the sheet can use: "y as z" contributes z, and the second x of "x, y
  // as z, x" adds neither a name nor a binding.
  EXPECT_EQ(imports[0].local_names, (std::vector<std::string>{"x", "z"}));
  EXPECT_EQ(imports[0].source_clause, "from './a.css'");
  ASSERT_EQ(imports[0].bindings.size(), 2u);
  const StaticCssModulesValueImportBinding& renamed = imports[0].bindings[1];
  EXPECT_EQ(renamed.source, "y as z");
  // Each binding has its own span within the statement, apart from the commas, which lets one name
  // be told from its neighbours when only part of an import goes.
  EXPECT_EQ(source.substr(renamed.start, renamed.end - renamed.start), "y as z");
}

// A value made of several words is resolved only when it refers to another definition: "1px solid
// red" alone gives no entry, while "base solid red" becomes "1px solid red". A cycle such as a to
// b to a gives no entry for either name.
TEST(CssModulesValueResolution, ResolvesOnlyUniqueStaticDefinitions) {
  struct Case {
    std::string_view source;
    // Entries are expected in name order, not source order: c, n, i, d, h in the sheet come out as
    // c, d, h, i, n.
    Resolutions resolved;
  };
  const Case cases[] = {
      {"@value a: b; @value b: a;", {}},
      {"@value a: 10PX;", {{"a", "10PX"}}},
      {"@value a: 2mm;", {}},
      {"@value a: 1px solid red;", {}},
      {"@value base: 1px; @value gap: base solid red;",
       {{"base", "1px"}, {"gap", "1px solid red"}}},
      {"@value base: 4px; @value double: base base;", {{"base", "4px"}, {"double", "4px 4px"}}},
      // A duplicated name is no local definition, so it reads as a keyword.
      {"@value a: 1px; @value a: 2px; @value b: a;", {{"b", "a"}}},
      {"@value c: #F0a; @value n: tomato; @value i: auto; @value d: .x; @value h: #x;",
       {{"c", "#F0a"}, {"d", ".x"}, {"h", "#x"}, {"i", "auto"}, {"n", "tomato"}}},
      {"@value d: . x; @value e: #abcd;", {{"e", "#abcd"}}},
      // A function name is no use of a value.
      {"@value rgb: 1px; @value c: rgb(1 2 3);", {{"rgb", "1px"}}},
      {"@value self: self;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    runtime::lex_cache::TransformLexCacheScope scope;
    EXPECT_EQ(
        resolve_static_css_modules_local_value_resolutions_from_source(c.source, StyleDialect::Css),
        c.resolved);
  }
}

// Each definition names the previous one twice, so the text doubles at each step. v0 is 3
// characters and vN would be 4 * 2^N - 1, which makes v14 65535 characters and v15 131071. Without
// a limit v40 would need trillions of characters.
TEST(CssModulesValueResolution, DoublingDefinitionsStopGrowing) {
  std::string source = "@value v0: 1px;";
  for (int i = 1; i <= 40; ++i) {
    source += " @value v" + std::to_string(i) + ": v" + std::to_string(i - 1) + " v" +
              std::to_string(i - 1) + ";";
  }
  const auto resolved =
      resolve_static_css_modules_local_value_resolutions_from_source(source, StyleDialect::Css);
  // The limit drops a resolution rather than cutting its text short. There are 41 definitions, v0
  // to v40, so fewer than 41 results means at least one was given up; which ones is left open.
  for (const auto& resolution : resolved) EXPECT_LE(resolution.resolved_value.size(), 65536u);
  EXPECT_LT(resolved.size(), 41u);
}

// One run of the text pass. A declaration that is rewritten is printed anew as "name: value;", so
// the expected text gains a semicolon even where the source had none before the brace.
struct PassCase {
  std::string_view source;
  std::string_view expected;
  // Counts edits, not names. A rewritten declaration is one edit however many names it held, a
  // prelude counts each name, and a definition or import statement that is dropped or shortened is
  // one more. The @scope case thus gives 4: two definitions and two prelude names.
  uint64_t count = 0;
  // Values handed in by the caller. They also serve names with duplicated local definitions: a
  // with 3px is written into the use, while both definitions of a stay in the sheet.
  Resolutions resolutions{};
  StyleDialect dialect = StyleDialect::Css;
};

void check(std::span<const PassCase> cases) {
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.source);
    runtime::lex_cache::TransformLexCacheScope scope;
    const RewriteResult result =
        resolve_static_css_modules_values_with_lexer(c.source, c.dialect, c.resolutions);
    EXPECT_EQ(result.text, c.expected);
    EXPECT_EQ(result.count, c.count);
  }
}

// Where two imported names are both resolved, "brand accent" is one edit and the emptied import
// statement the other, giving 2. With brand alone resolved, the statement is kept for accent, and
// that shortening is also one edit.
TEST(CssModulesValuePass, SubstitutesAndDropsResolvedDefinitions) {
  const PassCase cases[] = {
      {"@value primary: #f00;\na{color: primary}", "\na{color: #f00;}", 2},
      {"@value a: 1px;\n@value a: 2px;\nb{c: a}", "@value a: 1px;\n@value a: 2px;\nb{c: a}", 0},
      {"@value a: 1px;\n@value a: 2px;\nb{c: a}",
       "@value a: 1px;\n@value a: 2px;\nb{c: 3px;}",
       1,
       {{"a", "3px"}}},
      {"@value base: 1px;\n@value gap: base solid red;\na{ border: gap; }",
       "\n\na{ border: 1px solid red; }", 3},
      {"@value brand, accent from './c.css';\na{color: brand}",
       "@value accent from './c.css';\na{color: #00f;}",
       2,
       {{"brand", "#00f"}}},
      {"@value brand, accent from './c.css';\na{color: brand accent}",
       "\na{color: #00f red;}",
       2,
       {{"brand", "#00f"}, {"accent", "red"}}},
      {"@value bp: 40em;\n@media screen and (min-width: bp) { a { b: c } }",
       "\n@media screen and (min-width: 40em) { a { b: c } }", 2},
      {"@value card: .c;\n@value content: .d;\n@scope (card) to (content) { a { b: c } }",
       "\n\n@scope (.c) to (.d) { a { b: c } }", 4},
      {"@value w: 10px;\n@media (width >= w) { a { b: w !important } }",
       "\n@media (width >= 10px) { a { b: 10px !important; } }", 3},
      {"@value a: 1px; b { COLOR: a; --x: a }", " b { COLOR: 1px; --x: 1px; }", 3},
      {":export { Primary: a }\n@value a: red;", ":export { Primary: red; }\n", 2},
      {"a { b: c }", "a { b: c }", 0},
      // A statement between two that touch it leaves them apart.
      {"x{}@value a: 1px;y{}", "x{} y{}", 1},
  };
  check(cases);
}

// A definition goes only when no use is left behind, and a caller's value
// that could not stand in a declaration is not written.
TEST(CssModulesValuePass, KeepsWhatAUseStillNeeds) {
  // Uses are judged one by one: the declaration with a comment keeps its name and so holds the
  // definition, while the clean one beside it is still replaced. A class called .primary holds the
  // definition too. A substituted value is not looked up again, so a becomes b and not 1px, and
  // the import of b must stay.
  const PassCase cases[] = {
      {"@value primary: red;\na{color: primary /* c */}\nb{color: primary}",
       "@value primary: red;\na{color: primary /* c */}\nb{color: red;}", 1},
      {"@value primary: red;\n.primary{color: primary}",
       "@value primary: red;\n.primary{color: red;}", 1},
      {"@value rgb: 1px;\na{color: rgb(1,2,3)}", "@value rgb: 1px;\na{color: rgb(1,2,3)}", 0},
      // The duplicated definition stays with its value, so what it uses stays.
      {"@value base: 1px;\n@value x: base;\n@value x: 2px;\na{b: base}",
       "@value base: 1px;\n@value x: base;\n@value x: 2px;\na{b: 1px;}", 1},
      // A caller's value that names an import keeps that import.
      {"@value a, b from './c.css';\nx{y: a}",
       "@value b from './c.css';\nx{y: b;}",
       2,
       {{"a", "b"}, {"b", "1px"}}},
      {"@value brand from './c.css';\n@value x: brand;\na{b: x}",
       "@value brand from './c.css';\n\na{b: brand;}", 2},
      {"a{b: x}", "a{b: x}", 0, {{"x", "1px;color:red"}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", "/* x"}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", "'open"}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", "f(1"}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", "a\\"}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", "1px // x"}}, StyleDialect::Scss},
      {"a{b: x}", "a{b: 1px / 2px;}", 1, {{"x", "1px / 2px"}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", " "}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", "@x"}}},
      // A value a declaration could not hold there stays a name.
      {"@value s: .x;\na { b: s }", "@value s: .x;\na { b: s }", 0, {}, StyleDialect::Scss},
      {"@value s: .x;\na { b: s }", "\na { b: .x; }", 2},
      {"@value s: :x;\na { b: s }\n@media (w: s) {}",
       "@value s: :x;\na { b: s }\n@media (w: :x) {}", 1},
      // An @value statement runs to its ";", braces and all: what looks
      // like a block inside it is its text, and a use there stays.
      {"@value gap: 4px;\n@value pad.m{a:1: gap g}a\n",
       "@value gap: 4px;\n@value pad.m{a:1: gap g}a\n", 0},
      {"@value gap: 4px;\n@value pad{a: gap}\n@media (w: gap) {}",
       "@value gap: 4px;\n@value pad{a: gap}\n@media (w: gap) {}", 0},
      {"@value gap: 4px;\n@value pad: {a: b};\nc{d: gap}", "\n@value pad: {a: b};\nc{d: 4px;}", 2},
  };
  check(cases);
}

// Where the parser recovers, a rewrite could change what the recovery
// reads: such a sheet is left as written, whether its tokens show the
// trouble or only its grammar does. A sheet just like it that reads
// cleanly is still rewritten.
TEST(CssModulesValuePass, LeavesSheetsTheParserRecoversIn) {
  // In these cases a refusal covers the whole sheet, including uses far from the trouble: "a { b:
  // p }" stays unchanged because of the empty @media prelude after it. Values from the caller do
  // not lift this.
  const PassCase cases[] = {
      {"@value p:4;@media{r:p}", "@value p:4;@media{r:p}", 0},
      {"@value p:4;@media{r:p}", "@value p:4;@media{r:p}", 0, {}, StyleDialect::Sass},
      {"@value p:4;@media{r:p;}", "@value p:4;@media{r:p;}", 0},
      {"@value p: 4;\n@media screen { a: p }", "@value p: 4;\n@media screen { a: p }", 0},
      {"@value p: 4;\na { b: p }\n@media { c: d }", "@value p: 4;\na { b: p }\n@media { c: d }", 0},
      {"@value p: 4;\na..b { c: p }", "@value p: 4;\na..b { c: p }", 0},
      {"@value p: 4;\na { b: p }\n}", "@value p: 4;\na { b: p }\n}", 0},
      {"@value p: 4;\na { b: p; c: 'x }", "@value p: 4;\na { b: p; c: 'x }", 0},
      {"@value p: 4\na\n  b: p\n c: d", "@value p: 4\na\n  b: p\n c: d", 0, {}, StyleDialect::Sass},
      {"a { b: p }\n@media { c: d }", "a { b: p }\n@media { c: d }", 0, {{"p", "1px"}}},
      // The same uses where every statement reads cleanly.
      {"@value p:4;@media screen{a{r:p}}", "@media screen{a{r: 4;}}", 2},
      {"@value p:4;a{r:p}", "a{r: 4;}", 2},
      {"@value p: 4;\na:hover { b: p !important }", "\na:hover { b: 4 !important; }", 2},
      {"@value p: 4;\n.a, b c { d: p; e: f(p) }", "\n.a, b c { d: 4; e: f(4); }", 3},
      {"@value p: 4;\na { b: p }", "\na { b: 4; }", 2, {}, StyleDialect::Scss},
  };
  check(cases);
}

TEST(CssModulesValuePrelude, NamesStandAfterAColonOrBesideAComparison) {
  struct Case {
    std::string_view prelude;
    std::string_view identifier;
    bool reference;
  };
  // In a prelude the same kind of word can be a feature or a value, and its position decides:
  // max-width before the colon is a feature, tablet after it is a name to replace. Beside a
  // comparison either side may hold the name, so "tablet <= width" counts as well as "width >=
  // tablet".
  const Case cases[] = {
      {"@media (max-width: tablet)", "tablet", true},
      {"@media (max-width: tablet)", "max-width", false},
      {"@media (width >= tablet)", "tablet", true},
      {"@media (width >= tablet)", "width", false},
      {"@media (tablet <= width)", "tablet", true},
      {"@media screen", "screen", false},
      {"@media (color: c)", "color", false},
      {"@scope (card) to (content)", "card", true},
      {"@scope (card) to (content)", "content", true},
      {"@scope (card) to (content)", "to", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prelude) + " / " + std::string(c.identifier));
    const auto tokens = runtime::lex_cache::materialize_lex_tokens(c.prelude, StyleDialect::Css);
    std::optional<std::size_t> index;
    for (std::size_t at = 0; at < tokens.size(); ++at) {
      // The last match wins, which is harmless here as each identifier occurs once in its prelude.
      if (tokens[at].text == c.identifier) index = at;
    }
    ASSERT_TRUE(index);
    // tokens[0] is the at-keyword, so the prelude itself begins at token 1, and the keyword text
    // is passed separately because @scope takes names in bare parentheses while @media does not.
    EXPECT_EQ(query_prelude_ident_is_css_modules_value_reference(tokens, *index, 1, tokens[0].text),
              c.reference);
  }
}

// Text that cannot be tied to a rule with known classes counts as a use, since removing a value it
// needs would break the sheet. That is why p is reached from .btn with a comment inside even when
// btn is not kept, and from declarations beside a nested rule.
TEST(CssModulesValueReachability, CountsWhatKeptRulesAndUnjudgedTextUse) {
  struct Case {
    std::string_view name;
    std::string_view source;
    Names values;
    Names classes;
    Names reachable;
    // No value and an empty list differ: without an answer the body of any @keyframes counts, so d
    // is reached, while an empty list says that none is referenced and d is not.
    std::optional<Names> referenced_keyframes = std::nullopt;
    Names keyframes = {};
  };
  // An export entry is followed only when its own name is requested: x leads to a, but y beside it
  // does not lead to b. A kept rule that uses y reaches the @value y, not the export entry of that
  // name. The keyframes name "\73 pin" is compared unescaped, as spin.
  const Case cases[] = {
      {"chain", "@value a: b; @value b: c; @value c: 1px;", {"a"}, {}, {"a", "b", "c"}},
      {"self", "@value a: a;", {"a"}, {}, {"a"}},
      {"descriptor and unkept rule",
       "@value f: x; @value g: red; @font-face { font-family: f } .hidden { color: g }",
       {},
       {},
       {"f"}},
      {"kept rule", "@value g: red; .shown { color: g }", {}, {"shown"}, {"g"}},
      {"prelude over unkept rules",
       "@value bp: 1px; @media (min-width: bp) { .hidden { color: red } }",
       {},
       {},
       {}},
      {"prelude over kept rules",
       "@value bp: 1px; @media (min-width: bp) { .shown { color: red } }",
       {},
       {"shown"},
       {"bp"}},
      {"custom-media statement",
       "@value bp: 1px; @custom-media --small (max-width: bp);",
       {},
       {},
       {"bp"}},
      {"commented kept rule", "@value p: red; .btn{/*c*/color:p}", {}, {"btn"}, {"p"}},
      {"commented unkept rule", "@value p: red; .btn{/*c*/color:p}", {}, {}, {"p"}},
      {"declarations beside a nested rule",
       "@value p: red; .hidden { color: p; .x { } }",
       {},
       {},
       {"p"}},
      {"exported by name",
       ":export { x: a; y: b } @value a: 1px; @value b: 2px;",
       {"x"},
       {},
       {"a", "x"}},
      {"an export only the world names counts",
       ":export { y: b } @value y: 1px; @value b: 2px; .k { c: y }",
       {},
       {"k"},
       {"y"}},
      {"keyframes without an answer",
       "@value d: 1s; @keyframes spin { from { opacity: d } }",
       {},
       {},
       {"d"}},
      {"unreferenced keyframes",
       "@value d: 1s; @keyframes spin { from { opacity: d } }",
       {},
       {},
       {},
       Names{}},
      {"keyframes the world names",
       "@value d: 1s; @keyframes spin { from { opacity: d } }",
       {},
       {},
       {"d"},
       Names{},
       {"spin"}},
      {"keyframes referenced by another spelling",
       "@value d: 1s; @keyframes \\73 pin { from { opacity: d } }",
       {},
       {},
       {"d"},
       Names{"spin"}},
      {"an unread statement", "@value p: red; @value q: p /* c */;", {}, {}, {"p"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransformIrV0 ir = lower(c.source);
    // The module is read from this very IR and passed along with it, so the IR must not change
    // between the two calls.
    const CssModulesValueIrModuleV0 module =
        read_css_modules_value_ir_module(ir, StyleDialect::Css);
    fakes::FakeClosedWorldRuleQueries queries;
    queries.referenced_keyframes = c.referenced_keyframes;
    // The requested names go in as values, keyframes, classes, which is not the order of the
    // fields in Case.
    EXPECT_EQ(collect_reachable_css_modules_value_names_from_ir(
                  ir, module, {c.values, c.keyframes, c.classes}, StyleDialect::Css, queries),
              c.reachable);
  }
}

// removed holds local names in the order they are reported, so "y as z" appears as z. values and
// classes are the names still wanted from outside and default to none.
struct ShakeCase {
  std::string_view name;
  std::string_view source;
  std::string_view shaken;
  Names removed;
  Names values = {};
  Names classes = {};
};

void check_shaking(std::span<const ShakeCase> cases) {
  for (const ShakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TransformIrV0 ir = lower(c.source);
    const fakes::FakeClosedWorldRuleQueries queries;
    // The IR is edited in place and the call returns what it took out, so both the new source and
    // the list of names are compared.
    const auto removals = tree_shake_css_modules_values_with_ir_transaction_on_ir(
        ir, StyleDialect::Css, c.values, {}, c.classes, queries);
    ASSERT_TRUE(removals);
    Names removed;
    for (const auto& removal : *removals) removed.push_back(removal.name);
    EXPECT_EQ(ir.source, c.shaken);
    EXPECT_EQ(removed, c.removed);
  }
}

TEST(CssModulesValueTreeShake, RemovesWhatTheWorldDoesNotReach) {
  // A name with two definitions is left alone even when nothing reaches it, as with a2. An import
  // keeps the bindings still needed and goes entirely once none is, and an :export rule likewise
  // goes with its last entry. A rule that is not kept does not hold a value: other goes although
  // .h still names it.
  const ShakeCase cases[] = {
      {"nothing reachable",
       "@value a: 1px;\n@value a2: 3px;\n@value a2: 4px;\n@value x, y as z from './m.css';\n.k {}",
       "\n@value a2: 3px;\n@value a2: 4px;\n\n.k {}",
       {"a", "x", "z"}},
      {"some bindings reachable",
       "@value a, b as c, d from './m.css';\n.k { e: c }",
       "@value b as c from './m.css';\n.k { e: c }",
       {"a", "d"},
       {},
       {"k"}},
      {"an export entry", ":export { x: 1px; y: 2px }", ":export { x: 1px; }", {"y"}, {"x"}},
      {"a whole export rule", "a{}:export { x: 1px; y: 2px }", "a{}", {"x", "y"}},
      {"an export named as written",
       ":export { Primary: red }",
       ":export { Primary: red }",
       {},
       {"Primary"}},
      {"uses of kept rules",
       "@value base: 1px;\n@value gap: base;\n@value other: red;\n.k { margin: gap }\n.h { color: "
       "other }",
       "@value base: 1px;\n@value gap: base;\n\n.k { margin: gap }\n.h { color: other }",
       {"other"},
       {},
       {"k"}},
  };
  check_shaking(cases);

  // The product's rule answer keeps every rule while no class is reachable,
  // so only what nothing uses goes; with reachable classes, a rule none of
  // whose owners is among them uses nothing.
  const struct {
    Names classes;
    std::string_view output;
  } product_cases[] = {
      {{}, "@value used: 1px;  @value other: 3px; .x { a: used } .y { b: other }"},
      {{"x"}, "@value used: 1px;   .x { a: used } .y { b: other }"},
  };
  // These calls leave out the queries argument and so use the default rule answer. Each removed
  // statement leaves the spaces on both sides of it, hence two spaces in the first output and
  // three in the second.
  for (const auto& c : product_cases) {
    TransformIrV0 ir =
        lower("@value used: 1px; @value unused: 2px; @value other: 3px; .x { a: used } .y { b: "
              "other }");
    const auto removals = tree_shake_css_modules_values_with_ir_transaction_on_ir(
        ir, StyleDialect::Css, {}, {}, c.classes);
    ASSERT_TRUE(removals);
    ASSERT_FALSE(removals->empty());
    // With x reachable, other is removed as well, yet unused still comes first: the list follows
    // the sheet here, not the alphabet.
    EXPECT_EQ((*removals)[0].name, "unused");
    EXPECT_EQ((*removals)[0].symbol_kind, "cssModuleValue");
    EXPECT_EQ(ir.source, c.output);
  }
}

TEST(CssModulesValueTreeShake, FailsBeforeAnyCommitWhenADeletionHasNoNode) {
  // The trailing space gives the node room to grow: the statement ends at 14 and the source at 15,
  // so the lengthened node still lies within the text but no longer matches the span to delete.
  TransformIrV0 ir = lower("@value a: 1px; ");
  // A node that runs past its statement, as a recovered parse may leave.
  ir.nodes[ir.roots[0]].end += 1;
  // A full copy lets the later comparison cover the nodes as well as the source text, so a partly
  // applied edit would show.
  const TransformIrV0 before = ir;
  // The commit counter lives outside the IR and keeps its count between calls, so it is cleared
  // before the call under test.
  helpers::ir_transaction::reset_structural_ir_transaction_telemetry();
  const auto removals =
      tree_shake_css_modules_values_with_ir_transaction_on_ir(ir, StyleDialect::Css, {}, {}, {});
  ASSERT_FALSE(removals);
  EXPECT_TRUE(
      std::holds_alternative<helpers::ir_transaction::NoReplacementTarget>(removals.error().shape));
  EXPECT_EQ(ir, before);
  // An unchanged IR could also come from a commit that was undone; a count of 0 shows that the
  // failure came before any commit.
  EXPECT_EQ(helpers::ir_transaction::structural_ir_transaction_telemetry().transaction_commit_count,
            0u);
}

// The sheet holds the import first, then the export, then the definition, and the result reverses
// that. No two facts here share a kind, so the kind alone settles their order.
TEST(CssModulesValueFacts, ComeOrderedByKindNameAndStart) {
  const TransformIrV0 ir = lower("@value b from './m.css';\n:export { e: 1px }\n@value a: red;");
  std::vector<std::pair<std::string_view, std::string>> facts;
  for (const auto& fact : collect_css_modules_value_semantic_facts_from_ir(ir, StyleDialect::Css)) {
    // The kind is kept as a view while name and value are copied into a new string. The collected
    // list is gone once the loop ends, so the text of kind has to outlive it for the comparison
    // below.
    facts.emplace_back(fact.kind, fact.name + "=" + fact.value);
  }
  EXPECT_EQ(facts, (std::vector<std::pair<std::string_view, std::string>>{
                       {"css-module-value-definition", "a=red"},
                       {"css-module-value-export", "e=1px"},
                       {"css-module-value-import", "b=b from './m.css'"},
                   }));
}

}  // namespace
}  // namespace css_modules_values_test
}  // namespace zavel_transform_passes::domains::css_modules_values
