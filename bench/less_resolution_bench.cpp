// The Less resolvers and mixin rendering on an application-sized source:
// collect what a module evaluation reads (tokens, facts, scopes, mixin
// declarations and calls, variable and property declarations), then resolve
// every variable reference and render every mixin call (outside mixin
// bodies) of
// bench/fixtures/app.less (goal: at most 20 ms on one core). The 1x, 2x and
// 4x copies of the fixture show the growth, which must stay within n log n.
// The declaration collectors refuse a module with a detached ruleset (which
// the resolvers leave to their own step), an "!important" property or a ";"
// in an unquoted url(), so the fixture is read with those blanked out.
#include "fixture.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/less/less_evaluation.hpp"
#include "zavel-scss-eval/src/less/less_mixin_render.hpp"
#include "zavel-scss-eval/src/less/less_mixins.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-scss-eval/tests/less_sources.hpp"

#include <benchmark/benchmark.h>

#include <regex>
#include <string>
#include <vector>

namespace {

namespace ss = zavel_scss_eval::static_stylesheet;
using zavel_syntax::StyleDialect;

struct Counts {
  std::size_t references = 0;
  std::size_t resolved = 0;
  std::size_t calls = 0;
  std::size_t rendered = 0;
};

// `text` with every "!important" and every detached ruleset declaration
// ("@name: {" to its "};") turned into spaces, and every ";" of an unquoted
// url() into ",".
std::string without_detached_rulesets_and_flags(std::string text) {
  text = zavel_scss_eval::testing::without_refused_less_flags(std::move(text));
  static const std::regex DETACHED(R"(@[A-Za-z0-9_-]+:\s*\{)");
  std::smatch match;
  std::size_t from = 0;
  while (std::regex_search(text.cbegin() + static_cast<std::ptrdiff_t>(from), text.cend(), match,
                           DETACHED)) {
    const std::size_t start = from + static_cast<std::size_t>(match.position(0));
    std::size_t end = start + static_cast<std::size_t>(match.length(0));
    for (int depth = 1; end < text.size() && depth > 0; ++end) {
      depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
    }
    if (end < text.size() && text[end] == ';') ++end;
    for (std::size_t at = start; at < end; ++at) {
      if (text[at] != '\n') text[at] = ' ';
    }
    from = end;
  }
  return text;
}

// One pass over `source`; none of the collectors may refuse it.
Counts resolve_and_render(const std::string& source) {
  Counts counts;
  const auto tokens = zavel_parser::parse::tokenize(source, StyleDialect::Less).tokens;
  const auto facts = zavel_parser::parse::collect_style_facts(source, StyleDialect::Less);
  const auto scopes = ss::scopes::collect_static_stylesheet_scopes(source, StyleDialect::Less);
  const auto declared = ss::less_mixins::collect_static_less_mixin_declarations(source, tokens);
  const auto calls = ss::less_mixins::collect_static_less_mixin_calls(source, tokens);
  if (!scopes || !declared || !calls) return counts;
  std::vector<ss::declarations::StaticStylesheetByteRange> skipped;
  for (const auto& declaration : *declared) skipped.push_back({declaration.start, declaration.end});
  const auto variables = ss::declarations::collect_static_less_variable_declarations(
      source, facts.variables, *scopes, skipped, ss::less_evaluation::StaticLessDynamicValues());
  const auto properties =
      ss::declarations::collect_static_less_property_declarations_with_body_start(source, tokens,
                                                                                  *scopes, false);
  if (!variables || !properties) return counts;
  const ss::less_variables::StaticLessLookupContext module{
      .scopes = *scopes, .variables = *variables, .properties = *properties};
  for (const auto& fact : facts.variables) {
    if (fact.kind != zavel_parser::facts::ParsedVariableFactKind::LessReference) continue;
    const auto scope = ss::scopes::static_stylesheet_innermost_scope(*scopes, fact.start);
    if (!scope) continue;
    ++counts.references;
    ss::less_variables::StaticLessActiveSet active;
    counts.resolved += ss::less_variables::resolve_static_less_variable_value_in_scope(
                           fact.name, *scope, module, active)
                           .has_value();
  }
  const auto context =
      ss::less_mixin_values::make_static_less_mixin_render_context(source, *declared, module, {});
  // Calls inside a mixin body are rendered with their mixin, as a module
  // evaluation renders them.
  const ss::declarations::StaticStylesheetByteRangeSet bodies(skipped);
  for (const auto& call : *calls) {
    if (bodies.contains(call.start)) continue;
    const auto scope = ss::scopes::static_stylesheet_innermost_scope(*scopes, call.start);
    if (!scope) continue;
    ++counts.calls;
    ss::less_mixin_render::StaticLessMixinActiveSet active;
    const auto rendered =
        ss::less_mixin_render::render_static_less_mixin_call(call, *scope, context, active);
    counts.rendered += rendered.kind == ss::model::StaticLessMixinCallRenderOutcome::Kind::Rendered;
  }
  return counts;
}

void BM_LessResolveAndRenderApp(benchmark::State& state) {
  const auto fixture = zavel_bench::read_fixture("app.less");
  if (!fixture) {
    state.SkipWithError("bench/fixtures/app.less is missing");
    return;
  }
  const std::string readable = without_detached_rulesets_and_flags(*fixture);
  // Each copy's mixins and namespaces get names of their own: copies that
  // shared them would give every call one more candidate per copy, which
  // grows the work of the input, not of the renderer.
  static const std::regex NAMED(R"(([.#])([A-Za-z_][A-Za-z0-9_-]*)(\s*[({>]))");
  std::string source;
  for (int64_t copy = 0; copy < state.range(0); ++copy) {
    source += std::regex_replace(readable, NAMED, "$1c" + std::to_string(copy) + "-$2$3") + "\n";
  }
  Counts counts;
  for (auto _ : state) {
    counts = resolve_and_render(source);
    benchmark::DoNotOptimize(counts);
  }
  if (counts.references == 0 || counts.calls == 0) {
    state.SkipWithError("a collector refused the fixture");
    return;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
  state.counters["references"] = static_cast<double>(counts.references);
  state.counters["resolved"] = static_cast<double>(counts.resolved);
  state.counters["calls"] = static_cast<double>(counts.calls);
  state.counters["rendered"] = static_cast<double>(counts.rendered);
}
BENCHMARK(BM_LessResolveAndRenderApp)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
