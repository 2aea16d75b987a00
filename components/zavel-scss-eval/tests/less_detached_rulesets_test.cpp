/*
 * Tests how Less detached rulesets are collected, looked up and expanded. The collector tests fix
 * what counts as a declaration, a call or an accessor, and when a source is refused as a whole,
 * which is a different answer from an empty list. The edit tests run the accessor step and then
 * the call step over a module and compare the rewritten text and the number of uses left in place.
 * One table serves both edit tests: the first checks the rewritten text literally, the second has
 * Less compile source and result and compares the output.
 */
#include "zavel-scss-eval/src/less/less_detached_ruleset_edits.hpp"
#include "zavel-scss-eval/src/less/less_detached_ruleset_render.hpp"
#include "zavel-scss-eval/src/less/less_detached_rulesets.hpp"
#include "zavel-scss-eval/tests/less_module.hpp"
#include "zavel-scss-eval/tests/less_oracle.hpp"

#include "base/tests/node_script.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_detached_rulesets {
namespace {

using zavel_syntax::StyleDialect;

std::vector<zavel_parser::lex::Token> lexed(std::string_view source) {
  return zavel_parser::parse::tokenize(source, StyleDialect::Less).tokens;
}

TEST(LessDetachedRulesetCollectors, DeclarationsAreBlocksEndedBySemicolons) {
  struct Case {
    std::string_view source;
    std::optional<std::vector<std::string>> names;  // none: the source is refused
  };
  // Without the semicolon after its brace, or with a rule nested in its body, one ruleset makes
  // the whole source refused. A mixin parameter with a default is no ruleset, so the last row
  // expects an empty list and not a refusal.
  const Case cases[] = {
      {"@dr: { color: red; };", {{"@dr"}}},
      {"@a: 1px; .x { @dr: { b: @a; } ; }", {{"@dr"}}},
      {"@dr: { color: red; } .x { }", std::nullopt},
      {"@dr: { .x { a: 1; } };", std::nullopt},
      {"@a: 1; .m(@b: 2) { c: @b; }", {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto tokens = lexed(c.source);
    const auto scopes = scopes::collect_static_stylesheet_scopes(c.source, StyleDialect::Less);
    ASSERT_TRUE(scopes.has_value());
    const auto found = collect_static_less_detached_ruleset_declarations(c.source, tokens, *scopes);
    // Both sides must agree on refusal before either is dereferenced below.
    ASSERT_EQ(found.has_value(), c.names.has_value());
    if (!found) continue;
    std::vector<std::string> names;
    for (const auto& declaration : *found) names.push_back(declaration.name);
    EXPECT_EQ(names, *c.names);
  }
  const std::string_view source = "@a: 1; .x { @dr: { b: 2; }; }";
  const auto scopes = scopes::collect_static_stylesheet_scopes(source, StyleDialect::Less);
  const auto found =
      collect_static_less_detached_ruleset_declarations(source, lexed(source), *scopes);
  ASSERT_TRUE(found && found->size() == 1);
  const auto& declaration = found->front();
  // Scope 0 is the root, so the block of `.x` is 1. The declaration's range takes in the closing
  // semicolon, so cutting it out leaves no stray one behind, while the body's range leaves out
  // both braces.
  EXPECT_EQ(declaration.scope, 1u);
  EXPECT_EQ(source.substr(declaration.start, declaration.end - declaration.start),
            "@dr: { b: 2; };");
  EXPECT_EQ(source.substr(declaration.body_start, declaration.body_end - declaration.body_start),
            " b: 2; ");
}

TEST(LessDetachedRulesetCollectors, CallsAreStatementsWithEmptyParentheses) {
  struct Case {
    std::string_view source;
    std::vector<std::string_view> calls;
  };
  // A call needs its parenthesis right after the name, nothing but white space inside, and a
  // semicolon of its own. White space within the parentheses is fine, and the collected range
  // includes the semicolon.
  const Case cases[] = {
      {".a { @dr(); @other( ); }", {"@dr();", "@other( );"}},
      {"@dr();", {"@dr();"}},
      {".a { @dr(x); }", {}},
      // Less reads these as at-rules and prints them.
      {".a { @dr (); }", {}},
      {".a { @dr() }", {}},
      {".a { } @dr();", {}},
      {".a { b: @dr(); }", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<std::string_view> calls;
    for (const auto& call : collect_static_less_detached_ruleset_calls(c.source, lexed(c.source))) {
      calls.push_back(c.source.substr(call.start, call.end - call.start));
    }
    EXPECT_EQ(calls, c.calls);
  }
}

TEST(LessDetachedRulesetCollectors, AccessorsLookUpAVariableOrAProperty) {
  struct Case {
    std::string_view source;
    std::optional<std::vector<std::pair<std::string, std::string>>> accessors;
  };
  // White space around the lookup is dropped, and a leading `@` is kept because it tells a
  // variable from a property. An empty, dotted or unclosed lookup refuses the source, whereas
  // `@dr` without brackets is simply no accessor.
  const Case cases[] = {
      {".a { b: @dr[color]; c: @dr[ @size ] @x; }", {{{"@dr", "color"}, {"@dr", "@size"}}}},
      {".a { b: @dr[]; }", std::nullopt},
      {".a { b: @dr[a.b]; }", std::nullopt},
      {".a { b: @dr[color; }", std::nullopt},
      {".a { b: @dr; }", {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto found = collect_static_less_detached_ruleset_accessors(c.source, lexed(c.source));
    ASSERT_EQ(found.has_value(), c.accessors.has_value());
    if (!found) continue;
    std::vector<std::pair<std::string, std::string>> accessors;
    for (const auto& accessor : *found) accessors.emplace_back(accessor.name, accessor.lookup);
    EXPECT_EQ(accessors, *c.accessors);
  }
}

TEST(LessDetachedRulesetCollectors, ANameMeansTheLastDeclarationOfTheInnermostScope) {
  // Each `^` marks a place to look up from. The first is in `.y`, which declares nothing, so the
  // search moves out to `.x` and finds 3. The second is in `.z` and gets to the root, where the
  // later of two declarations wins with 2.
  const testing::LessModule module{
      "@dr: { a: 1; }; @dr: { a: 2; }; .x { @dr: { a: 3; }; .y { ^ } } .z { ^ }"};
  ASSERT_TRUE(module.ok);
  const auto body_of = [&](std::size_t scope) -> std::string {
    const auto* found =
        find_static_less_detached_ruleset_declaration("@dr", scope, module.scopes, module.rulesets);
    if (!found) return "none";
    return module.source.substr(found->body_start, found->body_end - found->body_start);
  };
  // The second lookup starts one past this offset; otherwise it would find the first mark again.
  const std::size_t first = module.source.find('^');
  EXPECT_EQ(body_of(module.scope_at("^")), " a: 3; ");
  EXPECT_EQ(body_of(module.scope_at("^", first + 1)), " a: 2; ");
  EXPECT_EQ(
      find_static_less_detached_ruleset_declaration("@other", 0, module.scopes, module.rulesets),
      nullptr);
}

// What the accessor and call steps make of a module: its text with their
// edits applied, and how many calls and accessors stayed as written; none
// when a step refuses the module.
struct Evaluated {
  std::string text;
  uint64_t kept = 0;
};

// Runs the steps in the order they depend on each other: the accessor step reports which
// declarations it referenced, and the call step takes that set. Any step that gives none ends the
// run with none, as does a module that could not be set up or edits that cannot be applied.
std::optional<Evaluated> evaluate(const std::string& source) {
  const testing::LessModule module{source};
  if (!module.ok || !module.mixins) return std::nullopt;
  const auto context = module.render_context();
  const declarations::StaticStylesheetByteRangeSet mixin_set = module.mixin_declaration_ranges();
  const auto accessors = collect_static_less_detached_ruleset_accessors(source, module.tokens);
  if (!accessors) return std::nullopt;
  const auto read =
      less_detached_ruleset_edits::collect_static_less_detached_ruleset_accessor_evaluation_edits(
          *accessors, mixin_set, context);
  if (!read) return std::nullopt;
  const auto calls = collect_static_less_detached_ruleset_calls(source, module.tokens);
  const auto called =
      less_detached_ruleset_edits::collect_static_less_detached_ruleset_evaluation_edits(
          calls, mixin_set, read->referenced, context);
  if (!called) return std::nullopt;
  auto all = called->edits;
  // Both steps worked from the same unedited source, so their edits are merged and applied in one
  // go. Applying one set first would shift the offsets the other relies on.
  all.insert(all.end(), read->edits.begin(), read->edits.end());
  auto text = edits::apply_static_stylesheet_evaluation_edits(source, std::move(all));
  if (!text) return std::nullopt;
  return Evaluated{.text = std::move(*text), .kept = read->kept_count + called->kept_count};
}

struct EditCase {
  std::string source;
  std::optional<std::string> text;  // none: the module is refused
  // How many calls and accessors are expected to stay as written.
  uint64_t kept = 0;
  // False where only the rest of the pipeline makes the text whole: a
  // ruleset called inside a mixin is expanded with the mixin's call.
  bool prints_alike = true;
};

// The table of what the steps do, each evaluated text also compiled against
// its source: Less must print both alike.
const std::vector<EditCase>& edit_cases() {
  // A use that cannot be resolved stays, and so does its declaration: `@dr[width]` finds no such
  // property, so nothing changes and one use is kept. The same holds for a ruleset whose mixin is
  // missing or calls itself. A name with no ruleset at all refuses the module. Variables may be
  // declared after their use: in the last row `@w` is 3px, so `@v` is 6px both in the accessor and
  // in the expanded call.
  static const std::vector<EditCase> cases = {
      {"@dr: { color: red; };\n.a { @dr(); }", "\n.a {  color: red;  }"},
      {"@dr: { color: red; c: lighten(#000, 50%); };\n.a { @dr(); } .b { @dr(); }",
       "\n.a {  color: red; c: #808080;  } .b {  color: red; c: #808080;  }"},
      {"@dr: { color: red; @size: 2px; };\n.a { b: @dr[color]; c: @dr[@size]; }",
       "\n.a { b: red; c: 2px; }"},
      {"@dr: { color: red; };\n.a { b: @dr[width]; }",
       "@dr: { color: red; };\n.a { b: @dr[width]; }", 1},
      {"@dr: { a: 1; };\n@dr: { a: 2; };\n.x { @dr(); }", "\n\n.x {  a: 2;  }"},
      {".m() { @dr(); }\n@dr: { a: 1; };\n.x { .m(); }", ".m() { @dr(); }\n\n.x { .m(); }", 0,
       false},
      {".n() { a: 1; }\n@dr: { .n(); };\n.x { @dr(); }", ".n() { a: 1; }\n\n.x {   a: 1;   }"},
      {"@dr: { .n(); };\n.x { @dr(); }", "@dr: { .n(); };\n.x { @dr(); }", 1},
      {".n() { .n(); }\n@dr: { .n(); };\n.x { @dr(); }",
       ".n() { .n(); }\n@dr: { .n(); };\n.x { @dr(); }", 1},
      {".x { @nope(); }", std::nullopt},
      {".x { a: @nope[b]; }", std::nullopt},
      // Less reads a ruleset's variables where it was declared first, then
      // where it is called; properties come from the calling block.
      {"@x: 1;\n@dr: { a: @x; };\n.a { @x: 2; @dr(); }", "@x: 1;\n\n.a { @x: 2;  a: 1;  }"},
      {"@dr: { a: @z; };\n.a { @z: 2; @dr(); }", "\n.a { @z: 2;  a: 2;  }"},
      {"@dr: { b: $color; };\n.a { color: red; @dr(); }", "\n.a { color: red;  b: red;  }"},
      {"@dr: { @v: @w * 2; w: @v; };\n@w: 3px;\n.a { c: @dr[@v]; @dr(); }",
       "\n@w: 3px;\n.a { c: 6px;   w: 6px;  }"},
  };
  return cases;
}

TEST(LessDetachedRulesetEdits, CallsAndAccessorsAreReplacedAndUnusedDeclarationsRemoved) {
  for (const EditCase& c : edit_cases()) {
    SCOPED_TRACE(c.source);
    const auto evaluated = evaluate(c.source);
    ASSERT_EQ(evaluated.has_value(), c.text.has_value());
    // For a refused module the match on refusal is the whole check.
    if (!evaluated) continue;
    EXPECT_EQ(evaluated->text, *c.text);
    EXPECT_EQ(evaluated->kept, c.kept);
  }
}

TEST(LessDetachedRulesetEdits, LessPrintsTheEvaluatedTextAsItsSource) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const EditCase& c : edit_cases()) {
    // A refused module has no text to compile. The row marked as not printing alike still calls
    // `@dr` inside a mixin after its declaration was removed, so that text cannot stand on its
    // own.
    if (c.text && c.prints_alike) pairs.emplace_back(c.source, *c.text);
  }
  testing::expect_less_prints_alike(pairs);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_detached_rulesets
