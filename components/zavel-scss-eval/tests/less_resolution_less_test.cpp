// Differential test of the Less resolvers and mixin rendering against the
// pinned Less compiler: generated modules of declarations and mixins, each
// with one probe rule. A reference the resolver answers, and a call the
// renderer renders, must print as Less prints the probe; where Less refuses
// the module (an undefined variable, recursion, an ambiguous default()), the
// resolver answers none and the call stays unresolved.
#include "zavel-scss-eval/src/less/less_mixin_render.hpp"
#include "zavel-scss-eval/src/less/less_mixins.hpp"
#include "zavel-scss-eval/src/less/less_variables.hpp"
#include "zavel-scss-eval/tests/less_module.hpp"
#include "zavel-scss-eval/tests/less_oracle.hpp"

#include "base/tests/node_script.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

// The declarations of `text` ("a: 1; b: 2"), each trimmed, joined by "; ":
// both sides print white space their own way.
std::string normalized(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find(';', from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece =
        zavel_syntax::utf8::trim_white_space(text.substr(from, end - from));
    if (!piece.empty()) out += (out.empty() ? "" : "; ") + std::string(piece);
    from = end + 1;
  }
  return out;
}

// What Less printed inside ".probe", normalized; "" when it printed no
// probe (an empty rule), none when it refused the module.
std::optional<std::string> probe_of(const nlohmann::json& answer) {
  if (!answer.contains("css")) return std::nullopt;
  const std::string css = answer["css"].get<std::string>();
  static const std::regex PROBE(R"(\.probe \{([^}]*)\})");
  std::smatch match;
  if (!std::regex_search(css, match, PROBE)) return std::string();
  return normalized(match[1].str());
}

struct Generated {
  std::string source;
  std::optional<std::string> ours;  // none: not resolved or rendered
};

// Ours for the reference "p: REF" in the probe of `source`.
std::optional<std::string> resolved(const std::string& source, std::string_view reference) {
  const testing::LessModule module{source};
  if (!module.ok) return std::nullopt;
  less_variables::StaticLessActiveSet active;
  const auto value = less_variables::resolve_static_less_variable_value_in_scope(
      reference, module.scope_at("p: "), module.context(), active);
  if (!value) return std::nullopt;
  return "p: " + value->text;
}

// Ours for the call in the probe of `source`.
std::optional<std::string> rendered(const std::string& source) {
  const testing::LessModule module{source};
  if (!module.ok) return std::nullopt;
  const auto declared =
      less_mixins::collect_static_less_mixin_declarations(module.source, module.tokens);
  const auto calls = less_mixins::collect_static_less_mixin_calls(module.source, module.tokens);
  if (!declared || !calls || calls->empty()) return std::nullopt;
  const auto context = less_mixin_values::make_static_less_mixin_render_context(
      module.source, *declared, module.context(), {});
  less_mixin_render::StaticLessMixinActiveSet active;
  const auto outcome = less_mixin_render::render_static_less_mixin_call(
      calls->back(), module.scope_at(".probe {"), context, active);
  using Kind = model::StaticLessMixinCallRenderOutcome::Kind;
  if (outcome.kind == Kind::GuardsFalse) return std::string();
  if (outcome.kind != Kind::Rendered) return std::nullopt;
  return normalized(outcome.result.text);
}

void compare_with_less(const std::vector<Generated>& cases) {
  std::vector<std::string> sources;
  for (const Generated& generated : cases) sources.push_back(generated.source);
  const auto answers = testing::ask_less(sources);
  ASSERT_TRUE(answers.has_value()) << answers.error();
  std::size_t decided = 0;
  std::size_t accepted = 0;
  for (std::size_t index = 0; index < cases.size(); ++index) {
    SCOPED_TRACE(cases[index].source);
    const auto theirs = probe_of((*answers)[index]);
    accepted += theirs.has_value();
    if (!cases[index].ours) continue;
    ++decided;
    EXPECT_TRUE(theirs.has_value()) << (*answers)[index].dump();
    if (theirs) {
      EXPECT_EQ(*cases[index].ours, *theirs);
    }
  }
  // The comparison means something only when most of what Less accepts is
  // decided here too.
  EXPECT_GT(decided * 3, accepted * 2) << decided << " of " << accepted;
}

TEST(LessResolutionAgainstLess, ReferencesResolveAsLessPrintsThem) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  const std::string_view preludes[] = {
      "@c: blue; @w: 10px; @name: c;",
      "@c: blue; @w: 10px; @name: \"w\"; .x { @c: red; }",
      "@w: @v * 2; @v: 3px; @c: ~'a b'; @name: v;",
      "@c: @d; @d: lighten(#000, 50%); @w: (@k + 1px); @k: 2px; @name: k;",
  };
  const std::string_view wrappers[] = {"%", ".a { @c: green; % }", ".a { @w: 1px; .b { % } }",
                                       ".a { width: 3px; % }"};
  const std::string_view references[] = {"@c", "@w", "@@name", "@c @w", "$width", "@missing"};
  std::vector<Generated> cases;
  for (const std::string_view prelude : preludes) {
    for (const std::string_view wrapper : wrappers) {
      for (const std::string_view reference : references) {
        std::string probe = ".probe { p: " + std::string(reference) + "; }";
        std::string body(wrapper);
        body.replace(body.find('%'), 1, probe);
        std::string source = std::string(prelude) + "\n" + body + "\n";
        // A property reference reads the enclosing block's properties, so
        // it is resolved as the probe's whole value.
        std::optional<std::string> ours;
        if (reference == "@c @w") {
          const auto c = resolved(source, "@c");
          const auto w = resolved(source, "@w");
          if (c && w) ours = *c + " " + w->substr(3);
        } else if (reference == "$width") {
          const testing::LessModule module{source};
          less_variables::StaticLessActiveSet active;
          const auto value =
              module.ok ? less_variables::resolve_static_less_property_value_text_with_position(
                              "$width", module.scope_at("p: "), module.context(), active, 0)
                        : std::nullopt;
          if (value) ours = "p: " + value->text;
        } else {
          ours = resolved(source, reference);
        }
        cases.push_back({std::move(source), std::move(ours)});
      }
    }
  }
  compare_with_less(cases);
}

TEST(LessResolutionAgainstLess, CallsRenderAsLessPrintsThem) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  const std::string_view mixins[] = {
      ".m(@a; @b: 2) { x: @a; y: @b; }",
      ".m(@x) when (@x > 0) { a: @x; } .m(@x) when (default()) { b: 0; }",
      ".m(dark; @c) { color: @c; } .m(light; @c) { color: white; } .m(@_; @c) { border: @c; }",
      ".m(@a; @rest...) { r: @rest; all: @arguments; }",
      "#ns(@p: 1px) { .m(@a: 3) { w: @a * @p; } }",
      "@p: 2px; #ns(@p: 1px) { .m(@a: 3) { w: @a * @p; } }",
      ".m(@a) when (iscolor(@a)) { c: @a; } .m(@a) when (isnumber(@a)) { n: @a; }",
      ".m(@a: 1) { .n(@a); } .n(@b) when (isnumber(@b)) { z: @b + 1; @l: @b * 2; q: @l; }",
      ".m() when (default()) { a: 1; } .m() when not (default()) { b: 1; }",
      "@k: 4px; .m(@a: @k) { width: @a; height: $width; }",
  };
  const std::string_view calls[] = {
      ".m(1);",
      ".m(1; 5);",
      ".m(-1);",
      ".m(dark; red);",
      ".m(light; red);",
      ".m(1, 2, 3);",
      ".m(red);",
      "#ns > .m();",
      "#ns(2px) > .m(4);",
      ".m() !important;",
      ".m(2) !important;",
      ".m(@a: 7);",
      ".m();",
  };
  std::vector<Generated> cases;
  for (const std::string_view declarations : mixins) {
    for (const std::string_view call : calls) {
      std::string source = std::string(declarations) + "\n.probe { " + std::string(call) + " }\n";
      auto ours = rendered(source);
      cases.push_back({std::move(source), std::move(ours)});
    }
  }
  compare_with_less(cases);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
