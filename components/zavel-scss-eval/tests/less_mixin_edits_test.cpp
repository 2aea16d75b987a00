/*
 * Evaluates small Less modules and checks the rewritten source, the number of uses left as
 * written, and the mixin names that were resolved or not. Accessors and calls are collected as two
 * separate sets of edits; their names are merged, and the merged names decide which declarations
 * are removed before everything is applied to the source at once. One table serves both tests: the
 * first compares our own result with it, the second has Less itself print source and expected text
 * and compares the output.
 */
#include "zavel-scss-eval/src/less/less_mixin_edits.hpp"

#include "zavel-scss-eval/tests/less_module.hpp"
#include "zavel-scss-eval/tests/less_oracle.hpp"

#include "base/tests/node_script.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_mixin_edits {
namespace {

// A module after its mixin accessors and calls are evaluated and the mixins
// they used up removed: the text, what stayed as written, and the names.
struct Evaluated {
  std::string text;
  uint64_t kept = 0;
  // A name can be in both sets, when one use of a mixin was evaluated and another had to stay.
  std::set<std::string> resolved;
  std::set<std::string> unresolved;
};

std::optional<Evaluated> evaluate(const std::string& source) {
  const testing::LessModule module{source};
  // The render context needs the collected mixins, so a module without them has to leave here.
  if (!module.ok || !module.mixins) return std::nullopt;
  const auto mixins = module.mixin_declaration_ranges();
  const auto rulesets = module.ruleset_declaration_ranges();
  const auto context = module.render_context();
  // These ranges keep uses inside declaration bodies out of the result: in `.m() { .m(); }`
  // followed by `.x { .m(); }` the kept count is 1, for the call in `.x`.
  const StaticLessMixinSkippedRanges skipped{.mixin_declarations = mixins,
                                             .detached_ruleset_declarations = rulesets};
  auto accessors =
      collect_static_less_mixin_accessor_evaluation_edits(module.tokens, skipped, context);
  auto calls = collect_static_less_mixin_evaluation_edits(module.tokens, skipped, context);
  if (!accessors || !calls) return std::nullopt;
  Evaluated result{.text = {},
                   .kept = accessors->kept_count + calls->kept_count,
                   .resolved = accessors->resolved_mixin_names,
                   .unresolved = accessors->unresolved_mixin_names};
  // Both passes must be merged before removals are chosen. With `.m(1)[@w]` evaluated by the
  // accessor pass and `.m(abc)` kept by the call pass, looking at the accessors alone would drop a
  // declaration that is still called.
  result.resolved.insert(calls->resolved_mixin_names.begin(), calls->resolved_mixin_names.end());
  result.unresolved.insert(calls->unresolved_mixin_names.begin(),
                           calls->unresolved_mixin_names.end());
  // Both passes read the same unedited tokens, so their edits go to the source together with the
  // removals; applying one set first would move the text the others refer to.
  auto all = accessors->edits;
  all.insert(all.end(), calls->edits.begin(), calls->edits.end());
  for (auto& removal : collect_static_less_mixin_declaration_removal_edits(
           *module.mixins, result.resolved, result.unresolved)) {
    all.push_back(std::move(removal));
  }
  auto text = edits::apply_static_stylesheet_evaluation_edits(source, std::move(all));
  if (!text) return std::nullopt;
  result.text = std::move(*text);
  return result;
}

struct Case {
  std::string source;
  // Empty when the evaluation as a whole is refused; the fields below are then not compared.
  std::optional<std::string> text;
  uint64_t kept = 0;
  std::set<std::string> resolved;
  std::set<std::string> unresolved;
};

const std::vector<Case>& cases() {
  const std::string guarded = ".m(@x) when (@x > 0) { a: @x; }\n";
  // A call with no declaration stays without being counted, while `.m() foo;` counts as kept but
  // names no mixin. A guard that fails still resolves the call: it becomes empty text, leaving the
  // two spaces in `.a {  }`, and the declaration goes. Replaced calls keep the spaces of the
  // bodies they came from, so two nested expansions give `{   c: 1;   }`. Two declarations that
  // both offer `@w` refuse the whole module.
  static const std::vector<Case> table = {
      {".a { .m(); }", ".a { .m(); }", 0, {}, {}},
      {".m() { x: 1; }\n.a { .m() foo; }", ".m() { x: 1; }\n.a { .m() foo; }", 1, {}, {}},
      {guarded + ".a { .m(-1); }", "\n.a {  }", 0, {".m"}, {}},
      // A keyword compared with a number is no guard the evaluator decides.
      {guarded + ".a { .m(-1); } .b { .m(abc); }",
       guarded + ".a {  } .b { .m(abc); }",
       1,
       {".m"},
       {".m"}},
      {".m() { .m(); }\n.x { .m(); }", ".m() { .m(); }\n.x { .m(); }", 1, {}, {".m"}},
      {"#ns() { .m() { a: 1; } }\n.x { #ns > .m(); }", "\n.x {  a: 1;  }", 0, {"#ns"}, {}},
      {".m() { .n(); }\n.n() { c: 1; }\n.x { .m(); }", "\n\n.x {   c: 1;   }", 0, {".m", ".n"}, {}},
      {".m() { @w: 10px; }\n.x { a: .m()[@w]; }", "\n.x { a: 10px; }", 0, {".m"}, {}},
      {".m(@a) when (@a > 0) { @w: @a; }\n.x { a: .m(1)[@w]; .m(abc); }",
       ".m(@a) when (@a > 0) { @w: @a; }\n.x { a: 1; .m(abc); }",
       1,
       {".m"},
       {".m"}},
      {".m() { a { b: c; } }\n.x { .m(); }", ".m() { a { b: c; } }\n.x { .m(); }", 1, {}, {".m"}},
      {".m() { a: 1; } .x { b: .m()[@nope]; }",
       ".m() { a: 1; } .x { b: .m()[@nope]; }",
       1,
       {},
       {".m"}},
      {".m() { @w: 1; } .m() { @w: 2; } .x { b: .m()[@w]; }", std::nullopt, 0, {}, {}},
  };
  return table;
}

TEST(LessMixinEdits, CallsAndAccessorsRenderOrStayAndNameTheirMixins) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.source);
    const auto evaluated = evaluate(c.source);
    // Must be fatal: past this point both optionals are dereferenced on the strength of this
    // check.
    ASSERT_EQ(evaluated.has_value(), c.text.has_value());
    if (!evaluated) continue;
    EXPECT_EQ(evaluated->text, *c.text);
    EXPECT_EQ(evaluated->kept, c.kept);
    EXPECT_EQ(evaluated->resolved, c.resolved);
    EXPECT_EQ(evaluated->unresolved, c.unresolved);
  }
}

TEST(LessMixinEdits, LessPrintsTheEvaluatedTextAsItsSource) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const Case& c : cases()) {
    // Refused modules have no evaluated text to set against their source. The pairs use the text
    // from the table, which the test above ties to the evaluator's real output.
    if (c.text) pairs.emplace_back(c.source, *c.text);
  }
  testing::expect_less_prints_alike(pairs);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_mixin_edits
