/*
 * Renders one mixin call or accessor at a time and checks the kind of outcome along with its text,
 * value or mixin names. Each case is built into a module whose last rule, `.probe`, holds the
 * statement under test, so the last collected call or accessor is the one to render. The rendering
 * then gets the probe's scope and a context made from the module's declarations. A separate test
 * runs a very long chain of mixins into the depth limit.
 */
#include "zavel-scss-eval/src/less/less_mixin_render.hpp"

#include "zavel-scss-eval/src/less/less_mixins.hpp"
#include "zavel-scss-eval/tests/less_module.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_mixin_render {
namespace {

using Kind = model::StaticLessMixinCallRenderOutcome::Kind;
using AccessorKind = model::StaticLessMixinAccessorRenderOutcome::Kind;

// `declarations` and a probe rule holding `statement`; what the probe's
// call (or accessor) renders to.
struct Probe {
  // The probe rule must come last: declarations may contain calls of their own, such as `.a() {
  // .b(); }`, and the methods below pick the last item found.
  explicit Probe(std::string_view declarations, std::string_view statement)
      : module(std::string(declarations) + "\n.probe { " + std::string(statement) + " }") {
    EXPECT_TRUE(module.ok);
    auto collected =
        less_mixins::collect_static_less_mixin_declarations(module.source, module.tokens);
    EXPECT_TRUE(collected.has_value());
    // The expectation above does not stop the constructor, so a refused collection must not be
    // dereferenced here.
    if (collected) mixins = std::move(*collected);
    probe_at = module.source.rfind(".probe");
  }
  StaticLessMixinRenderContext context() const {
    return less_mixin_values::make_static_less_mixin_render_context(module.source, mixins,
                                                                    module.context(), {});
  }
  // The search starts at the probe because the declarations before it contain the same brace
  // marker.
  std::size_t scope() const { return module.scope_at("{ ", probe_at); }

  model::StaticLessMixinCallRenderOutcome call() const {
    const auto calls = less_mixins::collect_static_less_mixin_calls(module.source, module.tokens);
    // The position check proves that the call belongs to the probe rule; if the probe's statement
    // were not collected, the last call could come from a declaration body.
    EXPECT_TRUE(calls && !calls->empty() && calls->back().start > probe_at);
    StaticLessMixinActiveSet active;
    auto rendered = render_static_less_mixin_call(calls->back(), scope(), context(), active);
    // Rendering must leave the active set as it found it, for refused and recursive calls as much
    // as for rendered ones. A leftover name or depth would count against the next call that shares
    // the set.
    EXPECT_TRUE(active.names.empty());
    EXPECT_EQ(active.depth, 0u);
    return rendered;
  }
  model::StaticLessMixinAccessorRenderOutcome accessor() const {
    const auto accessors =
        less_mixins::collect_static_less_mixin_accessors(module.source, module.tokens);
    EXPECT_TRUE(accessors && !accessors->empty());
    return render_static_less_mixin_accessor(accessors->back(), scope(), context());
  }

  testing::LessModule module;
  std::vector<model::StaticLessMixinDeclaration> mixins;
  std::size_t probe_at = 0;
};

TEST(LessMixinRender, CallsRenderTheirBodiesOrSayWhyNot) {
  struct Case {
    std::string_view declarations;
    std::string_view call;
    Kind kind;
    std::string_view text;  // the rendered text, or the names joined by ","
  };
  const std::string_view guarded = ".m(@x) when (@x > 0) { a: @x; }";
  // `default()` holds when no other declaration takes the call. With -1 the first guard fails and
  // the result is `b: 0`; with 1 the first guard holds, so the default body is left out.
  const std::string_view with_default =
      ".m(@x) when (@x > 0) { a: @x; } .m(@x) when (default()) { b: 0; }";
  // Matching bodies are joined by a space, which with their own outer spaces makes three between
  // `a: 1;` and `b: 2;`. Parameter defaults see earlier parameters: @w is 2px, so @a is 2px and @b
  // is 4px. A removed local such as `@l: 1px;` leaves the spaces on both sides of it. A
  // namespace's own parameters do not reach its inner mixins, so `@c` is the module's blue and not
  // the default red, and a namespace called with arguments stays unresolved. Cycles are caught
  // through detached rulesets too.
  const Case cases[] = {
      {".m() { color: red; }", ".m();", Kind::Rendered, " color: red; "},
      {".m() { a: 1; } .m() { b: 2; }", ".m();", Kind::Rendered, " a: 1;   b: 2; "},
      {guarded, ".m(-1);", Kind::GuardsFalse, ".m"},
      {guarded, ".m(2);", Kind::Rendered, " a: 2; "},
      {with_default, ".m(-1);", Kind::Rendered, " b: 0; "},
      {with_default, ".m(1);", Kind::Rendered, " a: 1; "},
      {".m() when (default()) { a: 1; } .m() when not (default()) { b: 1; }", ".m();",
       Kind::Unresolved, ""},
      {".m() { .m(); }", ".m();", Kind::Unresolved, ""},
      {".a() { .b(); } .b() { c: 1; }", ".a();", Kind::Rendered, "  c: 1;  "},
      {".m(@a) { x: @a; }", ".m(1) !important;", Kind::Rendered, "x: 1 !important;"},
      {"#ns() { .m() { a: 1; } }", "#ns > .m();", Kind::Rendered, " a: 1; "},
      {"@c: blue; #ns(@c: red) { .m() { a: @c; } }", "#ns > .m();", Kind::Rendered, " a: blue; "},
      {"#ns(@c) { .m() { a: @c; } }", "#ns(red) > .m();", Kind::Unresolved, ""},
      {"#ns() { .m() { a: 1; } }", "#ns(2) > .m();", Kind::Unresolved, ""},
      {".m() { a { b: c; } }", ".m();", Kind::Unresolved, ""},
      {".n() { a: 1; }", ".m();", Kind::NoDeclaration, ""},
      {".m(dark; @c) { color: @c; } .m(light; @c) { color: white; }", ".m(dark; red);",
       Kind::Rendered, " color: red; "},
      {"@w: 2px; .m(@a: @w; @b: @a * 2) { w: @b; @l: 1px; h: @l; }", ".m();", Kind::Rendered,
       " w: 4px;  h: 1px; "},
      {".m(@a; @x) { v: @arguments; }", ".m(1 2; @x: 3);", Kind::Rendered, " v: 1 2 3; "},
      {".s(@a: 1; @b: 2) { v: @arguments; }", ".s(@b: 5);", Kind::Rendered, " v: 1 5; "},
      {".m(@a; @rest...) { r: @rest; }", ".m(1, 2, 3);", Kind::Rendered, " r: 2 3; "},
      {".m() { width: 2px; height: $width; }", ".m();", Kind::Rendered,
       " width: 2px; height: 2px; "},
      {".m() { @r(); }", ".m();", Kind::Unresolved, ""},
      {"@r: { a: 1; }; .m() { @r(); }", ".m();", Kind::Rendered, "  a: 1;  "},
      {"@r: { a: 1; }; .m(@x) { @x(); }", ".m(@r);", Kind::Rendered, "  a: 1;  "},
      {"@r: { .m(); }; .m() { @r(); }", ".m();", Kind::Unresolved, ""},
      // A guarded ruleset is no mixin: a path through it stays as written
      // (Less refuses it when the guard fails).
      {"@mode: light; #ns when (@mode = dark) { .pad() { p: 1px; } }", "#ns > .pad();",
       Kind::NoDeclaration, ""},
      {"@mode: light; #ns() when (@mode = dark) { .pad() { p: 1px; } }", "#ns > .pad();",
       Kind::GuardsFalse, "#ns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.declarations) + " | " + std::string(c.call));
    const Probe probe(c.declarations, c.call);
    const auto rendered = probe.call();
    EXPECT_EQ(static_cast<int>(rendered.kind), static_cast<int>(c.kind));
    // The text is compared for rendered calls alone; the unresolved and undeclared rows leave it
    // empty as unused.
    if (c.kind == Kind::Rendered) {
      EXPECT_EQ(rendered.result.text, c.text);
    }
    if (c.kind == Kind::GuardsFalse) {
      // The whole text of the row is taken as a single mixin name.
      EXPECT_EQ(rendered.result.mixin_names, (std::set<std::string>{std::string(c.text)}));
    }
  }
}

TEST(LessMixinRender, RenderedCallsNameTheMixinsTheyExpanded) {
  const auto names_of = [](std::string_view declarations, std::string_view call) {
    const Probe probe(declarations, call);
    return probe.call().result.mixin_names;
  };
  // A nested call adds its name to that of the caller, since both declarations went into the
  // result.
  EXPECT_EQ(names_of(".a() { .b(); } .b() { c: 1; }", ".a();"),
            (std::set<std::string>{".a", ".b"}));
  // A path through a namespace reports the namespace and not the inner `.m`.
  EXPECT_EQ(names_of("#ns() { .m() { a: 1; } }", "#ns > .m();"), (std::set<std::string>{"#ns"}));
}

TEST(LessMixinRender, AccessorsFindOneValue) {
  struct Case {
    std::string_view declarations;
    std::string_view accessor;
    AccessorKind kind;
    std::string_view value;
  };
  // The lookup reads what the body declares, not the parameters: `[@w]` on `.m(@w: 10px) { a: @w;
  // }` is unresolved. A body local beats an argument of the same name, so `.m(5px)[@w]` gives 2px,
  // while `@h: @w` does read the argument and gives 5px instead of the default 10px. Two
  // declarations of the mixin, or a body that calls another mixin, are unsupported.
  const Case cases[] = {
      {".m() { @w: 10px; }", "a: .m()[@w];", AccessorKind::Found, "10px"},
      {".m() { @w: 10px; }", "a: .m()[@h];", AccessorKind::Unresolved, ""},
      {".m(@w: 10px) { a: @w; }", "a: .m()[@w];", AccessorKind::Unresolved, ""},
      {".m(@w: 10px) { @w: 2px; }", "a: .m(5px)[@w];", AccessorKind::Found, "2px"},
      {".m(@w: 10px) { @h: @w; }", "a: .m(5px)[@h];", AccessorKind::Found, "5px"},
      {".m() { @w: 10px; } .m() { @w: 20px; }", "a: .m()[@w];", AccessorKind::Unsupported, ""},
      {".m(@a) { width: @a * 2; }", "a: .m(3px)[width];", AccessorKind::Found, "6px"},
      {".m() { .n(); }", "a: .m()[@w];", AccessorKind::Unsupported, ""},
      {".n() { @w: 1; }", "a: .m()[@w];", AccessorKind::NoDeclaration, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.declarations) + " | " + std::string(c.accessor));
    const Probe probe(c.declarations, c.accessor);
    const auto found = probe.accessor();
    EXPECT_EQ(static_cast<int>(found.kind), static_cast<int>(c.kind));
    if (c.kind == AccessorKind::Found) {
      // Fatal because the result is dereferenced right below.
      ASSERT_TRUE(found.result.has_value());
      EXPECT_EQ(found.result->value, c.value);
      EXPECT_EQ(found.result->mixin_name, ".m");
    }
  }
}

TEST(LessMixinRender, LongChainsOfMixinsStopAtTheDepthBudget) {
  std::string declarations;
  // Each mixin calls the next, from `.m0` up to `.m9999`, so the starting point alone sets how
  // deep a call goes.
  for (int at = 0; at < 10000; ++at) {
    declarations += ".m" + std::to_string(at) + "() { .m" + std::to_string(at + 1) + "(); }\n";
  }
  // The chain must end in a real body; otherwise even the short call would fail, for lack of a
  // declaration, and the test would say nothing about depth.
  declarations += ".m10000() { a: 1; }\n";
  const Probe deep(declarations, ".m0();");
  EXPECT_EQ(deep.call().kind, Kind::Unresolved);
  // The same declarations entered near the end expand eleven mixins, `.m9990` to `.m10000`, which
  // fits the budget. The limit therefore counts nesting in one call, not mixins in the module.
  const Probe shallow(declarations, ".m9990();");
  EXPECT_EQ(shallow.call().kind, Kind::Rendered);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_mixin_render
