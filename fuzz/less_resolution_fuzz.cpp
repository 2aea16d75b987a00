// Fuzz target for the Less resolvers, collectors, guards and mixin
// rendering: the input, any bytes, is one Less source. Every variable and
// property reference is resolved (as text and abstractly), the mixin
// declarations, calls, accessors and call suffixes are collected, every call
// and accessor is rendered, and the whole input is also read as an argument
// list and as a guard, all on one evaluation memo. Besides crashes, hangs
// and sanitizer reports, a finding is an active set left non-empty after a
// top-level resolution or render, and a resolved or rendered text longer
// than the input's output budget (the memo must cut a doubling chain off).
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz less-resolution-fuzz
//   build-fuzz/fuzz/less-resolution-fuzz build-fuzz/fuzz/less-resolution-corpus \
//     -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/less/less_evaluation.hpp"
#include "zavel-scss-eval/src/less/less_guard.hpp"
#include "zavel-scss-eval/src/less/less_literal_edits.hpp"
#include "zavel-scss-eval/src/less/less_mixin_arguments.hpp"
#include "zavel-scss-eval/src/less/less_mixin_render.hpp"
#include "zavel-scss-eval/src/less/less_mixins.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/output_budget.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace ss = zavel_scss_eval::static_stylesheet;
using zavel_syntax::StyleDialect;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "less-resolution-fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  (void)ss::less_mixin_arguments::split_static_less_mixin_arguments_with_options(source, true);
  (void)ss::less_guard::static_less_value_condition_matches(source);

  const auto tokens = zavel_parser::parse::tokenize(source, StyleDialect::Less).tokens;
  const auto declared = ss::less_mixins::collect_static_less_mixin_declarations(source, tokens);
  const auto calls = ss::less_mixins::collect_static_less_mixin_calls(source, tokens);
  const auto accessors = ss::less_mixins::collect_static_less_mixin_accessors(source, tokens);
  (void)ss::less_mixins::collect_static_less_unsupported_mixin_call_suffix_ranges(source, tokens);
  const auto scopes = ss::scopes::collect_static_stylesheet_scopes(source, StyleDialect::Less);
  if (!scopes || !declared) return 0;

  std::vector<ss::declarations::StaticStylesheetByteRange> skipped;
  for (const auto& declaration : *declared) skipped.push_back({declaration.start, declaration.end});
  for (const auto& accessor : accessors.value_or(decltype(accessors)::value_type{})) {
    skipped.push_back({accessor.start, accessor.end});
  }
  const auto facts = zavel_parser::parse::collect_style_facts(source, StyleDialect::Less);
  const auto variables = ss::declarations::collect_static_less_variable_declarations(
      source, facts.variables, *scopes, skipped, ss::less_evaluation::StaticLessDynamicValues());
  const auto properties =
      ss::declarations::collect_static_less_property_declarations_with_body_start(source, tokens,
                                                                                  *scopes, false);
  if (!variables || !properties) return 0;
  ss::less_variables::StaticLessEvaluationMemo memo(size);
  const ss::less_variables::StaticLessLookupContext module{
      .scopes = *scopes, .variables = *variables, .properties = *properties, .memo = &memo};
  const std::size_t budget = ss::output_budget::evaluation_output_budget(size);
  const ss::declarations::StaticStylesheetByteRangeSet excluded =
      ss::declarations::StaticStylesheetByteRangeSet(skipped).joined(
          ss::declarations::StaticStylesheetByteRangeSet::of_less_declarations(*variables));
  (void)ss::less_evaluation::collect_static_less_indirect_variable_reference_edits(source, module,
                                                                                   excluded);
  (void)ss::less_literal_edits::collect_static_less_literal_value_edits(tokens, excluded);

  for (const auto& fact : facts.variables) {
    if (fact.kind != zavel_parser::facts::ParsedVariableFactKind::LessReference) continue;
    const std::size_t scope =
        ss::scopes::static_stylesheet_innermost_scope(*scopes, fact.start).value_or(0);
    ss::less_variables::StaticLessActiveSet active;
    const auto text = ss::less_variables::resolve_static_less_variable_value_in_scope(
        fact.name, scope, module, active);
    const auto abstract = ss::less_variables::resolve_static_less_variable_abstract_value_in_scope(
        fact.name, scope, module, active, 128);
    if (!active.keys.empty() || active.depth != 0) fail("active set left non-empty");
    if ((text && text->text.size() > budget) ||
        (abstract.rendered_value && abstract.rendered_value->size() > budget)) {
      fail("a resolved text is longer than the output budget");
    }
  }

  const auto context =
      ss::less_mixin_values::make_static_less_mixin_render_context(source, *declared, module, {});
  // Calls inside a mixin body are rendered with their mixin, as a module
  // evaluation renders them.
  const ss::declarations::StaticStylesheetByteRangeSet bodies(skipped);
  for (const auto& call : calls.value_or(decltype(calls)::value_type{})) {
    if (bodies.contains(call.start)) continue;
    const std::size_t scope =
        ss::scopes::static_stylesheet_innermost_scope(*scopes, call.start).value_or(0);
    ss::less_mixin_render::StaticLessMixinActiveSet active;
    const auto rendered =
        ss::less_mixin_render::render_static_less_mixin_call(call, scope, context, active);
    if (active.depth != 0) fail("render depth left non-zero");
    if (rendered.result.text.size() > budget) fail("a render is longer than the output budget");
  }
  for (const auto& accessor : accessors.value_or(decltype(accessors)::value_type{})) {
    const std::size_t scope =
        ss::scopes::static_stylesheet_innermost_scope(*scopes, accessor.start).value_or(0);
    (void)ss::less_mixin_render::render_static_less_mixin_accessor(accessor, scope, context);
  }
  return 0;
}
