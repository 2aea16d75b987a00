#include "zavel-scss-eval/src/less/less_evaluation.hpp"

#include "zavel-scss-eval/src/less/less_detached_ruleset_edits.hpp"
#include "zavel-scss-eval/src/less/less_detached_rulesets.hpp"
#include "zavel-scss-eval/src/less/less_mixin_edits.hpp"
#include "zavel-scss-eval/src/module_evaluation.hpp"
#include "zavel-scss-eval/tests/less_module.hpp"
#include "zavel-scss-eval/tests/less_oracle.hpp"

#include "base/tests/node_script.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_evaluation {
namespace {

using edits::StaticStylesheetEvaluationEdit;

// The edits the Less steps plan for a module whose references all stand in
// declarations: every variable declaration removed, the rulesets and mixins
// evaluated, and the mixins they used up removed.
std::vector<StaticStylesheetEvaluationEdit> planned(const testing::LessModule& module) {
  std::vector<StaticStylesheetEvaluationEdit> planned;
  for (const auto& [key, declaration] : module.variables) {
    for (const auto& range : declaration.ranges) planned.push_back({"", range.start, range.end});
  }
  const auto mixins = module.mixin_declaration_ranges();
  const auto rulesets = module.ruleset_declaration_ranges();
  const auto context = module.render_context();
  const auto called =
      less_detached_ruleset_edits::collect_static_less_detached_ruleset_evaluation_edits(
          less_detached_rulesets::collect_static_less_detached_ruleset_calls(module.source,
                                                                             module.tokens),
          mixins, {}, context);
  const auto mixin_calls = less_mixin_edits::collect_static_less_mixin_evaluation_edits(
      module.tokens, {.mixin_declarations = mixins, .detached_ruleset_declarations = rulesets},
      context);
  EXPECT_TRUE(called && mixin_calls);
  if (!called || !mixin_calls) return {};
  planned.insert(planned.end(), called->edits.begin(), called->edits.end());
  planned.insert(planned.end(), mixin_calls->edits.begin(), mixin_calls->edits.end());
  auto resolved = mixin_calls->resolved_mixin_names;
  resolved.insert(called->expanded_mixin_names.begin(), called->expanded_mixin_names.end());
  for (auto& removal : less_mixin_edits::collect_static_less_mixin_declaration_removal_edits(
           *module.mixins, resolved, mixin_calls->unresolved_mixin_names)) {
    planned.push_back(std::move(removal));
  }
  return planned;
}

struct Case {
  std::string source;
  std::string without;  // the text with every planned edit
  std::string with;     // the text once the still-named declarations are kept
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"@c: red; .m() { color: @c; &:hover { color: blue; } } .x { .m(); }",
       " .m() { color: @c; &:hover { color: blue; } } .x { .m(); }",
       "@c: red; .m() { color: @c; &:hover { color: blue; } } .x { .m(); }"},
      {".b() { x: 1; } .a() { .b(); &:hover { y: 2; } } .x { .a(); } .y { .b(); }",
       " .a() { .b(); &:hover { y: 2; } } .x { .a(); } .y {  x: 1;  }",
       ".b() { x: 1; } .a() { .b(); &:hover { y: 2; } } .x { .a(); } .y {  x: 1;  }"},
      {"@flag: true; .f() when (@flag) { b: 1; } .y { .f(); }",
       " .f() when (@flag) { b: 1; } .y { .f(); }",
       "@flag: true; .f() when (@flag) { b: 1; } .y { .f(); }"},
      // "@@" may read any variable.
      {"@name: c; @c: red; @d: blue; .m() { a: @@name; b { c: d; } } .x { .m(); }",
       "   .m() { a: @@name; b { c: d; } } .x { .m(); }",
       "@name: c; @c: red; @d: blue; .m() { a: @@name; b { c: d; } } .x { .m(); }"},
      // A kept mixin keeps the ruleset it runs, which keeps its variable.
      {"@c: red; @r: { a: @c; }; .m() { @r(); b { c: d; } } .x { .m(); }",
       "  .m() { @r(); b { c: d; } } .x { .m(); }",
       "@c: red; @r: { a: @c; }; .m() { @r(); b { c: d; } } .x { .m(); }"},
      // Names in a string interpolation and in a kept call's arguments.
      {"@n: x; @w: 2px; .m(@a) { b: \"@{n}\"; c { d: @a; } } .x { .m(@w); }",
       "  .m(@a) { b: \"@{n}\"; c { d: @a; } } .x { .m(@w); }",
       "@n: x; @w: 2px; .m(@a) { b: \"@{n}\"; c { d: @a; } } .x { .m(@w); }"},
      // Less reads a variable written alone in url().
      {"@v: \"x.png\"; .a { q: url(@v); }", " .a { q: url(@v); }",
       "@v: \"x.png\"; .a { q: url(@v); }"},
      // Nothing that stays names these.
      {"@a: 1; @b: @a; .x { c: 1; }", "  .x { c: 1; }", "  .x { c: 1; }"},
      {"@c: red; .m() { color: @c; } .x { .m(); }", "  .x {  color: red;  }",
       "  .x {  color: red;  }"},
  };
  return table;
}

TEST(LessEvaluation, DeclarationsThatKeptTextNamesStay) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.source);
    const testing::LessModule module{c.source};
    ASSERT_TRUE(module.ok && module.mixins);
    const auto edits = planned(module);
    EXPECT_EQ(edits::apply_static_stylesheet_evaluation_edits(c.source, edits), c.without);
    const auto kept = keep_static_less_declarations_still_named(module.tokens, edits,
                                                                module.context(), *module.mixins);
    EXPECT_EQ(edits::apply_static_stylesheet_evaluation_edits(c.source, kept), c.with);
  }
}

TEST(LessEvaluation, LessCompilesTheTextWithTheDeclarationsKept) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  std::vector<std::string> sources;
  for (const Case& c : cases()) {
    sources.push_back(c.source);
    sources.push_back(c.with);
    sources.push_back(c.without);
  }
  const auto answers = testing::ask_less(sources);
  ASSERT_TRUE(answers.has_value()) << answers.error();
  for (std::size_t at = 0; at + 2 < answers->size(); at += 3) {
    SCOPED_TRACE(sources[at]);
    ASSERT_TRUE((*answers)[at].contains("css")) << (*answers)[at].dump();
    EXPECT_EQ((*answers)[at + 1], (*answers)[at]);
    // Each kept declaration is one Less needs.
    if (sources[at + 1] != sources[at + 2]) {
      EXPECT_TRUE((*answers)[at + 2].contains("error")) << (*answers)[at + 2].dump();
    }
  }
}

// Less evaluates every variable statement, used or not, so one it cannot
// evaluate must stay for Less to refuse the module as it refuses the source.
TEST(LessEvaluation, DeclarationsLessCannotEvaluateStay) {
  struct Case {
    std::string source;
    std::string with;
  };
  const Case cases[] = {
      {"@x: @undefined; .a { b: c; }", "@x: @undefined; .a { b: c; }"},
      {"@x: @y; @y: @x; .a { b: c; }", "@x: @y; @y: @x; .a { b: c; }"},
      {".a { @x: \"@{nope}\"; b: c; }", ".a { @x: \"@{nope}\"; b: c; }"},
      {"@x: @undefined; @x: 1; .a { b: c; }", "@x: @undefined; @x: 1; .a { b: c; }"},
      {"@x: $nope; .a { b: c; }", "@x: $nope; .a { b: c; }"},
      {"@w: 1px; @x: @w @undefined; .a { b: c; }", "@w: 1px; @x: @w @undefined; .a { b: c; }"},
      {"@e: 14px; @s: (18 / 14); @x: unit(round(@s * @e) / @e, em); .a { b: c; }",
       "@e: 14px; @s: (18 / 14); @x: unit(round(@s * @e) / @e, em); .a { b: c; }"},
      {"@x: percentage(1 / 2); @x: 1; .a { b: c; }", "@x: percentage(1 / 2); @x: 1; .a { b: c; }"},
      {"@y: 1; @x: @y; .a { b: c; }", "  .a { b: c; }"},
      {"@x: lighten(#000, 50%); .a { b: c; }", " .a { b: c; }"},
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const testing::LessModule module{c.source};
    ASSERT_TRUE(module.ok && module.mixins);
    const auto kept = keep_static_less_declarations_still_named(module.tokens, planned(module),
                                                                module.context(), *module.mixins);
    const auto text = edits::apply_static_stylesheet_evaluation_edits(c.source, kept);
    EXPECT_EQ(text, c.with);
    if (text) pairs.emplace_back(c.source, *text);
  }
  if (base::testing::node_on_path()) testing::expect_less_prints_alike(pairs);
}

// A reference is replaced only by a text Less reads as it reads the
// reference where it stands; elsewhere it stays, and so does its
// declaration. None: the module stays as written.
TEST(LessEvaluation, ReferencesAreSplicedAsLessReadsThemWhereTheyStand) {
  struct Case {
    std::string source;
    std::optional<std::string> evaluated;
  };
  const Case cases[] = {
      // An escape is a string to a colour function, a number or an operator.
      {"@v: e('red'); .a { c: lighten(@v, 10%); b: @v; }",
       " .a { c: lighten(~\"red\", 10%); b: red; }"},
      {"@n: v; @v: ~\"red\"; .a { c: lighten(@@n, 10%); }", "  .a { c: lighten(~\"red\", 10%); }"},
      {".a { c: ~\"red\"; d: lighten($c, 10%); }", ".a { c: red; d: lighten(~\"red\", 10%); }"},
      {"@v: e('red'); @n: darken(@v, 10%); .a { c: @n; }",
       "@v: e('red'); @n: darken(@v, 10%); .a { c: darken(~\"red\", 10%); }"},
      {"@v: ~'a\"b'; @w: ~\"a, b\"; .a { b: foo(@v); c: length(@w); }",
       "  .a { b: foo(~'a\"b'); c: length(~\"a, b\"); }"},
      {"@v: ~\"1px\"; .a { b: @v + 1px; }", std::nullopt},
      {"@p: ~\"(max-width: 100px)\"; @w: ~\"100px\"; @media @p { .a { b: c; } } "
       "@media (max-width: @w) { .a { b: c; } }",
       "@p: ~\"(max-width: 100px)\";  @media @p { .a { b: c; } } "
       "@media (max-width: ~\"100px\") { .a { b: c; } }"},
      // A variable alone in url() is read by Less.
      {"@v: ~\"x\"; .a { q: url(@v); }", std::nullopt},
      {"@v: \"x.png\"; @w: 2px; .a { q: url(@v); w: @w; }",
       "@v: \"x.png\";  .a { q: url(@v); w: 2px; }"},
      // A list is one argument where a call reads it from a variable.
      {"@list: a, b, c; .a { p: length(@list); q: @list; }",
       "@list: a, b, c; .a { p: length(@list); q: a, b, c; }"},
      {"@list: a, b, c; @i: 2; .a { p: extract(@list, @i); }",
       "@list: a, b, c;  .a { p: extract(@list, 2); }"},
      {"@list: a, b, c; @n: length(@list); .a { c: @n; }", std::nullopt},
      {"@list: 1px, 2px; .a { p: max(@list); }", std::nullopt},
      // A value stays one value beside its neighbours.
      {"@a: 1px + 1em; .a { b: @a * 2; }", std::nullopt},
      {"@a: 1px + 1em; @b: @a * 2; .a { c: @b; }", std::nullopt},
      {"@a: 1px 2px; .a { b: -@a; }", std::nullopt},
      {"@a: -2px; @b: -@a; .a { c: @b; }", std::nullopt},
      {"@a: 1px; .a { b: @a@a; }", std::nullopt},
      {"@a: 1px; .a { b: 1px@a; }", std::nullopt},
      {"@v: #336699; .a { c: -@v; }", std::nullopt},
      {"@v: ~\"red\"; @x: @v * 2; .a { c: @x; }", std::nullopt},
      {"@v: \"x.png\"; .a { c: (@v); }", std::nullopt},
      {"@v: 1px 2px; .a { c: (@v); }", std::nullopt},
      {"@v: 1px + 1em; .a { c: length(@v); d: isnumber(@v); }", std::nullopt},
      {"@v: 2px; @x: url(@v); .a { c: @x; }", std::nullopt},
      // An at-rule's prelude reads a value as media query text.
      {"@v: #336699; @media @v { .a { b: c; } }", std::nullopt},
      {"@a: 2px; @b: 1 + 1; .a { b: -@a; c: 3 - @b; d: @a * 2; e: @a @a; }",
       "  .a { b: -2px; c: 3 - 2; d: 2px * 2; e: 2px 2px; }"},  // A mixin's parameter is written
                                                                // into its body by the same rule;
                                                                // where
      // the reference would stay, so does the call.
      {"@v: e(\"red\"); .m(@a) { w: lighten(@a, 10%); } .x { .m(@v); }",
       "  .x {  w: lighten(~\"red\", 10%);  }"},
      {"@v: e(\"red\"); .m(@a) { w: @a; } .x { .m(@v); }", "  .x {  w: red;  }"},
      {".m(@a) { w: lighten(@a, 10%); } .x { .m(~\"red\"); }",
       " .x {  w: lighten(~\"red\", 10%);  }"},
      {"@a: 1px + 1em; .m(@x) { w: length(@x); } .x { .m(@a); }",
       "@a: 1px + 1em; .m(@x) { w: length(@x); } .x { .m(@a); }"},
      {"@a: 1px + 1em; .m(@x) { w: @x; } .x { .m(@a); }", "  .x {  w: 1px + 1em;  }"},
      {"@l: a, b, c; .m(@x) { w: length(@x); } .x { .m(@l); }",
       "@l: a, b, c; .m(@x) { w: length(@x); } .x { .m(@l); }"},
      {"@w: 2px; .m(@x) { w: @x * 2; h: -@x; } .x { .m(@w); }", "  .x {  w: 4px; h: -2px;  }"},
      {"@v: e(\"red\"); .m(@a) when (iscolor(@a)) { w: y; } .x { .m(@v); }",
       " .m(@a) when (iscolor(@a)) { w: y; } .x { .m(~\"red\"); }"},
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto record = module_evaluation::derive_static_stylesheet_module_evaluation(
        c.source, zavel_syntax::StyleDialect::Less);
    ASSERT_EQ(record.has_value(), c.evaluated.has_value());
    if (!record) continue;
    EXPECT_EQ(record->evaluated_css, *c.evaluated);
    pairs.emplace_back(c.source, record->evaluated_css);
  }
  if (base::testing::node_on_path()) testing::expect_less_prints_alike(pairs);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_evaluation
