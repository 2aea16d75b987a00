// The structural passes on the transform IR. Goals: the @media, @supports
// and @container passes together over the real-world sheet lowered to the
// IR at 50 MB/s or more on one core, their transactions included; 1,000
// nested always-true @media levels unwrapped, and 1,000 nested undecided
// levels each given the range form, each within 100 ms (decided in one walk
// down the rules and committed once); 10,000 imports
// against 10,000 records inlined over tokens within 50 ms, which needs an
// index of the records rather than a scan per import. @value resolution of
// 10,000 definitions and 100,000 uses, and design-token routing of 100,000
// references through 10,000 routes, each within 50 ms and growing no faster
// than n log n (the sizes below step by 2); nesting unwrap of 10,000 rules
// nested three deep at 20 MB/s or more, linear at 1x, 2x and 4x. CSS
// Modules: class hashing of the real-world sheet with a rename for each of
// its classes, and class tree shaking of it with every other class
// reachable, each at 50 MB/s or more, and keyframes tree shaking and
// custom-property tree shaking (planned and applied) of it with the same
// reachable classes, each at 50 MB/s or more; the composes closure of 10,000
// classes each composing three others within 50 ms, growing no faster than
// n log n (the classes form a tree, so the closures themselves add up to
// n log n names). Custom properties: the names the real-world sheet can
// read with every other class reachable at 50 MB/s or more, and those of a
// sheet of 20,000 custom properties in one dependency chain within 50 ms.
// Rule deduplication and empty-rule removal of the real-world sheet, each
// at 50 MB/s or more with its transactions, and empty-rule removal of 1,000
// nested empty @media levels within 100 ms. Rule merging and selector
// merging of the real-world sheet at 50 MB/s or more each, their commits
// included. Layer and scope flattening of the real-world sheet as it is (no
// @layer or @scope in it) and wrapped in one @layer or @scope (:root) block,
// and in one @layer block it unwraps, each at 50 MB/s or more with its
// transaction; the layer-inversion pairs of 10,000 layered declarations of
// 1,000 properties in two layers within 50 ms, over the IR and over tokens.
#include "real_world_css.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/domains/cascade_flatten.hpp"
#include "zavel-transform-passes/src/domains/css_modules_composes.hpp"
#include "zavel-transform-passes/src/domains/css_modules_values.hpp"
#include "zavel-transform-passes/src/domains/custom_property.hpp"
#include "zavel-transform-passes/src/domains/design_token.hpp"
#include "zavel-transform-passes/src/domains/import_inline.hpp"
#include "zavel-transform-passes/src/domains/nesting.hpp"
#include "zavel-transform-passes/src/domains/rule_cleanup.hpp"
#include "zavel-transform-passes/src/domains/rule_merge.hpp"
#include "zavel-transform-passes/src/domains/static_eval.hpp"
#include "zavel-transform-passes/src/registry.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace lowering = zavel_transform_cst::transform_ir::lowering;
namespace static_eval = zavel_transform_passes::domains::static_eval;
namespace import_inline = zavel_transform_passes::domains::import_inline;
namespace css_modules_values = zavel_transform_passes::domains::css_modules_values;
namespace custom_property = zavel_transform_passes::domains::custom_property;
namespace design_token = zavel_transform_passes::domains::design_token;
namespace nesting = zavel_transform_passes::domains::nesting;
namespace rule_cleanup = zavel_transform_passes::domains::rule_cleanup;
namespace rule_merge = zavel_transform_passes::domains::rule_merge;
namespace css_modules_composes = zavel_transform_passes::domains::css_modules_composes;
namespace cascade_flatten = zavel_transform_passes::domains::cascade_flatten;
namespace registry = zavel_transform_passes::registry;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::TransformIrV0;

// Gives `ir` a fresh copy of `lowered` for one run, outside the timing, and
// frees the last run's result there too: a pass is timed, not the copying
// or freeing of the IR it works on. The result is freed before the copy so
// that the copy's arrays are as new as a caller's would be, not the grown
// ones of the last run.
void copy_untimed(benchmark::State& state, TransformIrV0& ir, const TransformIrV0& lowered) {
  state.PauseTiming();
  ir = TransformIrV0{};
  ir = lowered;
  state.ResumeTiming();
}

// `levels` @media rules with `prelude`, each inside the one before, around
// `innermost`.
std::string nested_media_sheet(std::size_t levels, std::string_view prelude,
                               std::string_view innermost) {
  std::string sheet;
  for (std::size_t i = 0; i < levels; ++i) {
    sheet += "@media ";
    sheet += prelude;
    sheet += " {\n";
  }
  sheet += innermost;
  sheet += "\n";
  for (std::size_t i = 0; i < levels; ++i) sheet += "}\n";
  return sheet;
}

void BM_StaticConditionPassesRealWorld(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::read_real_world_css();
  if (!sheet) {
    state.SkipWithError("real-world sheet missing under node_modules/ (scripts/setup installs it)");
    return;
  }
  const TransformIrV0 lowered =
      lowering::lower_transform_ir_from_source(*sheet, StyleDialect::Css, "bench");
  uint64_t changes = 0;
  TransformIrV0 ir;
  for (auto _ : state) {
    copy_untimed(state, ir, lowered);
    const auto media = static_eval::evaluate_static_media_rules_with_ir_transaction_on_ir(
        ir, StyleDialect::Css, false);
    const auto supports = static_eval::evaluate_static_supports_rules_with_ir_transaction_on_ir(
        ir, StyleDialect::Css, std::nullopt);
    const auto container = static_eval::evaluate_static_container_rules_with_ir_transaction_on_ir(
        ir, StyleDialect::Css);
    if (!media || !supports || !container) {
      state.SkipWithError("a pass was refused");
      return;
    }
    changes = *media + *supports + *container;
    benchmark::DoNotOptimize(ir.source.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
  state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_StaticConditionPassesRealWorld)->Unit(benchmark::kMillisecond);

// Times the @media pass over `levels` nested levels of `prelude`, each of
// which it changes once.
void change_nested_media(benchmark::State& state, std::string_view prelude,
                         std::string_view innermost) {
  const auto levels = static_cast<std::size_t>(state.range(0));
  const TransformIrV0 lowered = lowering::lower_transform_ir_from_source(
      nested_media_sheet(levels, prelude, innermost), StyleDialect::Css, "bench");
  TransformIrV0 ir;
  for (auto _ : state) {
    copy_untimed(state, ir, lowered);
    const auto count = static_eval::evaluate_static_media_rules_with_ir_transaction_on_ir(
        ir, StyleDialect::Css, false);
    if (!count || *count != levels) {
      state.SkipWithError("the levels were not all changed");
      return;
    }
    benchmark::DoNotOptimize(ir.source.data());
  }
}

// A chain of always-true @media levels, each unwrapped: about as deep as the
// parser's nesting limit lets a sheet of @media rules go.
void BM_NestedAlwaysTrueMedia(benchmark::State& state) {
  change_nested_media(state, "all", "a { color: red }");
}
BENCHMARK(BM_NestedAlwaysTrueMedia)->Arg(1000)->Unit(benchmark::kMillisecond);

// The levels around an empty rule that the empty-rule removal below takes:
// none applies always or never, and each prelude takes the range form.
void BM_NestedUndecidedMedia(benchmark::State& state) {
  change_nested_media(state, "(min-width: 1px)", "a { }");
}
BENCHMARK(BM_NestedUndecidedMedia)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ImportInlineTokens(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string sheet;
  std::vector<import_inline::TransformImportInlineV0> records;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = "f" + std::to_string(i) + ".css";
    sheet += "@import '" + name + "';\n";
    records.push_back({name, ".c" + std::to_string(i) + " { color: red }"});
  }
  for (auto _ : state) {
    const auto result = import_inline::inline_css_imports_with_lexer_mode(sheet, StyleDialect::Css,
                                                                          records, nullptr);
    if (result.count != count) {
      state.SkipWithError("not every import was inlined");
      return;
    }
    benchmark::DoNotOptimize(result.text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet.size()));
}
BENCHMARK(BM_ImportInlineTokens)->Arg(10000)->Unit(benchmark::kMillisecond);

// A module of `definitions` @value definitions used ten times as often.
void BM_CssModulesValueResolution(benchmark::State& state) {
  const auto definitions = static_cast<std::size_t>(state.range(0));
  std::string sheet;
  for (std::size_t i = 0; i < definitions; ++i) {
    sheet += "@value v" + std::to_string(i) + ": " + std::to_string(i % 97) + "px;\n";
  }
  for (std::size_t j = 0; j < definitions * 5; ++j) {
    sheet += ".r" + std::to_string(j) + " { margin: v" + std::to_string(j % definitions) +
             "; padding: v" + std::to_string((j * 7) % definitions) + " }\n";
  }
  uint64_t count = 0;
  for (auto _ : state) {
    // A fresh cache each time: every lookup lexes, as on a first run.
    zavel_transform_passes::runtime::lex_cache::TransformLexCacheScope scope;
    const auto result = css_modules_values::resolve_static_css_modules_values_with_lexer(
        sheet, StyleDialect::Css, {});
    count = result.count;
    benchmark::DoNotOptimize(result.text.data());
  }
  if (count != definitions * 11) state.SkipWithError("not every use was resolved");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet.size()));
}
BENCHMARK(BM_CssModulesValueResolution)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// `routes` design tokens referenced ten times as often, on the IR.
void BM_DesignTokenRouting(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<design_token::TransformDesignTokenRouteV0> routes;
  for (std::size_t i = 0; i < count; ++i) {
    routes.push_back({"--t" + std::to_string(i), "#" + std::to_string(100000 + i % 900000)});
  }
  std::string sheet;
  for (std::size_t j = 0; j < count * 5; ++j) {
    sheet += ".r" + std::to_string(j) + " { color: var(--t" + std::to_string(j % count) +
             "); border-color: var(--t" + std::to_string((j * 7) % count) + ", red) }\n";
  }
  const TransformIrV0 lowered =
      lowering::lower_transform_ir_from_source(sheet, StyleDialect::Css, "bench");
  uint64_t routed = 0;
  TransformIrV0 ir;
  for (auto _ : state) {
    copy_untimed(state, ir, lowered);
    zavel_transform_passes::runtime::lex_cache::TransformLexCacheScope scope;
    const auto result = design_token::route_design_token_values_with_ir_transaction_on_ir(
        ir, StyleDialect::Css, routes);
    if (!result) {
      state.SkipWithError("the routing was refused");
      return;
    }
    routed = *result;
    benchmark::DoNotOptimize(ir.source.data());
  }
  if (routed != count * 10) state.SkipWithError("not every reference was routed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet.size()));
}
BENCHMARK(BM_DesignTokenRouting)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// `rules` rules, each holding a nested rule that holds another.
void BM_NestingUnwrap(benchmark::State& state) {
  const auto rules = static_cast<std::size_t>(state.range(0));
  std::string sheet;
  for (std::size_t i = 0; i < rules; ++i) {
    sheet += ".a" + std::to_string(i) +
             " { color: red; & .b { color: blue; &:hover { color: green; } } }\n";
  }
  const TransformIrV0 lowered =
      lowering::lower_transform_ir_from_source(sheet, StyleDialect::Css, "bench");
  TransformIrV0 ir;
  for (auto _ : state) {
    copy_untimed(state, ir, lowered);
    const auto unwrapped =
        nesting::unwrap_css_nesting_with_ir_transaction_on_ir(ir, StyleDialect::Css);
    if (!unwrapped || *unwrapped != rules) {
      state.SkipWithError("not every rule was unwrapped");
      return;
    }
    benchmark::DoNotOptimize(ir.source.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet.size()));
}
BENCHMARK(BM_NestingUnwrap)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The class names of `sheet`, each once: every identifier right after a ".".
std::vector<std::string> class_names_of(const std::string& sheet) {
  const auto tokens =
      zavel_transform_passes::runtime::lex_cache::materialize_lex_tokens(sheet, StyleDialect::Css);
  std::set<std::string, std::less<>> names;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind == zavel_syntax::SyntaxKind::Dot &&
        tokens[i + 1].kind == zavel_syntax::SyntaxKind::Ident &&
        tokens[i + 1].range.start == tokens[i].range.end) {
      names.emplace(tokens[i + 1].text);
    }
  }
  return {names.begin(), names.end()};
}

void BM_CssModuleClassHashingRealWorld(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::real_world_css_or_skip(state, 1);
  if (!sheet) return;
  std::vector<zavel_transform_passes::model::TransformClassNameRewriteV0> renames;
  for (const std::string& name : class_names_of(*sheet)) renames.push_back({name, "h_" + name});
  const TransformIrV0 lowered =
      lowering::lower_transform_ir_from_source(*sheet, StyleDialect::Css, "bench");
  uint64_t edits = 0;
  TransformIrV0 ir;
  for (auto _ : state) {
    copy_untimed(state, ir, lowered);
    const auto count =
        registry::rewrite_css_module_class_names_in_ir(ir, StyleDialect::Css, renames);
    if (!count || *count == 0) {
      state.SkipWithError("the hashing was refused or renamed nothing");
      return;
    }
    edits = *count;
    benchmark::DoNotOptimize(ir.source.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
  state.counters["classes"] = static_cast<double>(renames.size());
  state.counters["edits"] = static_cast<double>(edits);
}
BENCHMARK(BM_CssModuleClassHashingRealWorld)->Unit(benchmark::kMillisecond);

// `n` classes in a tree: each composes its three children, and a leaf the
// three base classes, which compose nothing.
void BM_CssModuleComposesClosure(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto name = [](std::size_t i) { return "c" + std::to_string(i); };
  std::vector<css_modules_composes::LocalCssModuleComposesEdge> edges;
  edges.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    css_modules_composes::LocalCssModuleComposesEdge edge{.class_name = name(i)};
    for (std::size_t child = 3 * i + 1; child <= 3 * i + 3; ++child) {
      edge.local_names.push_back(child < n ? name(child) : "base" + std::to_string(child % 3));
    }
    edge.exported_names.push_back(edge.class_name);
    edge.exported_names.insert(edge.exported_names.end(), edge.local_names.begin(),
                               edge.local_names.end());
    edges.push_back(std::move(edge));
  }
  std::size_t exported = 0;
  for (auto _ : state) {
    const auto resolutions =
        css_modules_composes::local_css_module_composes_resolutions_from_edges(edges);
    exported = 0;
    for (const auto& resolution : resolutions) exported += resolution.exported_class_names.size();
    benchmark::DoNotOptimize(resolutions.data());
  }
  state.SetComplexityN(static_cast<int64_t>(n));
  state.counters["exported"] = static_cast<double>(exported);
}
BENCHMARK(BM_CssModuleComposesClosure)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

// Runs `shake`, a tree shaking entry point called with the IR and the
// reachable classes, over the real-world sheet with every other class
// reachable.
template <class Shake> void shake_real_world(benchmark::State& state, Shake shake) {
  const std::optional<std::string> sheet = zavel_bench::real_world_css_or_skip(state, 1);
  if (!sheet) return;
  const std::vector<std::string> classes = class_names_of(*sheet);
  std::vector<std::string> reachable;
  for (std::size_t i = 0; i < classes.size(); i += 2) reachable.push_back(classes[i]);
  const TransformIrV0 lowered =
      lowering::lower_transform_ir_from_source(*sheet, StyleDialect::Css, "bench");
  std::size_t removed = 0;
  TransformIrV0 ir;
  for (auto _ : state) {
    copy_untimed(state, ir, lowered);
    const auto candidates = shake(ir, reachable);
    if (!candidates) {
      state.SkipWithError("the tree shaking was refused");
      return;
    }
    if (candidates->empty()) {
      state.SkipWithError("the tree shaking removed nothing");
      return;
    }
    removed = candidates->size();
    benchmark::DoNotOptimize(ir.source.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
  state.counters["classes"] = static_cast<double>(classes.size());
  state.counters["removed"] = static_cast<double>(removed);
}

void BM_CssClassTreeShakingRealWorld(benchmark::State& state) {
  shake_real_world(state, [](TransformIrV0& ir, const std::vector<std::string>& reachable) {
    return registry::tree_shake_css_class_rules_in_ir(ir, StyleDialect::Css, reachable);
  });
}
BENCHMARK(BM_CssClassTreeShakingRealWorld)->Unit(benchmark::kMillisecond);

void BM_CssKeyframesTreeShakingRealWorld(benchmark::State& state) {
  shake_real_world(state, [](TransformIrV0& ir, const std::vector<std::string>& reachable) {
    return registry::tree_shake_css_keyframes_in_ir(ir, StyleDialect::Css, {}, reachable);
  });
}
BENCHMARK(BM_CssKeyframesTreeShakingRealWorld)->Unit(benchmark::kMillisecond);

// Reads nothing into the IR, so one lowering serves every run.
void BM_CustomPropertyReachabilityRealWorld(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::real_world_css_or_skip(state, 1);
  if (!sheet) return;
  const std::vector<std::string> classes = class_names_of(*sheet);
  std::vector<std::string> reachable;
  for (std::size_t i = 0; i < classes.size(); i += 2) reachable.push_back(classes[i]);
  const TransformIrV0 ir =
      lowering::lower_transform_ir_from_source(*sheet, StyleDialect::Css, "bench");
  std::size_t names = 0;
  for (auto _ : state) {
    const auto reached = custom_property::collect_reachable_custom_property_names_from_ir(
        ir, StyleDialect::Css, {}, {}, reachable);
    names = reached.size();
    benchmark::DoNotOptimize(reached.data());
  }
  if (names == 0) state.SkipWithError("no custom property was reachable");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
  state.counters["reachable"] = static_cast<double>(names);
}
BENCHMARK(BM_CustomPropertyReachabilityRealWorld)->Unit(benchmark::kMillisecond);

// `n` custom properties of one rule, each reading the next, and a rule that
// reads the first: the closure reaches all of them one step at a time.
void BM_CustomPropertyDependencyChain(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string sheet = ":root{";
  for (std::size_t i = 0; i + 1 < n; ++i) {
    sheet += "--p" + std::to_string(i) + ":var(--p" + std::to_string(i + 1) + ");";
  }
  sheet += "--p" + std::to_string(n - 1) + ":1px}.a{width:var(--p0)}";
  const TransformIrV0 ir =
      lowering::lower_transform_ir_from_source(sheet, StyleDialect::Css, "bench");
  const std::vector<std::string> classes = {"a"};
  std::size_t names = 0;
  for (auto _ : state) {
    const auto reached = custom_property::collect_reachable_custom_property_names_from_ir(
        ir, StyleDialect::Css, {}, {}, classes);
    names = reached.size();
    benchmark::DoNotOptimize(reached.data());
  }
  if (names != n) state.SkipWithError("the chain was not reached whole");
  state.counters["reachable"] = static_cast<double>(names);
}
BENCHMARK(BM_CustomPropertyDependencyChain)->Arg(20000)->Unit(benchmark::kMillisecond);

// Runs `pass`, a structural pass called with the IR alone, over `sheet`
// lowered to the IR; `counter` names what its answer counts.
template <class Pass>
void run_ir_pass(benchmark::State& state, const std::string& sheet, const char* counter,
                 Pass pass) {
  const TransformIrV0 lowered =
      lowering::lower_transform_ir_from_source(sheet, StyleDialect::Css, "bench");
  uint64_t changed = 0;
  TransformIrV0 ir;
  for (auto _ : state) {
    copy_untimed(state, ir, lowered);
    const auto count = pass(ir);
    if (!count) {
      state.SkipWithError("the pass was refused");
      return;
    }
    changed = *count;
    benchmark::DoNotOptimize(ir.source.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet.size()));
  state.counters[counter] = static_cast<double>(changed);
}

// Runs `clean`, a rule clean-up pass, over `sheet` with its own last commit.
template <class Clean>
void clean_rules(benchmark::State& state, const std::string& sheet, Clean clean) {
  run_ir_pass(state, sheet, "deleted", [&](TransformIrV0& ir) {
    return clean(ir, StyleDialect::Css, rule_cleanup::delete_rule_cleanup_nodes);
  });
}

void BM_RuleDeduplicationRealWorld(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::real_world_css_or_skip(state, 1);
  if (!sheet) return;
  clean_rules(state, *sheet, rule_cleanup::dedupe_exact_css_rules_with_ir_transaction_on_ir);
}
BENCHMARK(BM_RuleDeduplicationRealWorld)->Unit(benchmark::kMillisecond);

void BM_EmptyRuleRemovalRealWorld(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::real_world_css_or_skip(state, 1);
  if (!sheet) return;
  clean_rules(state, *sheet, rule_cleanup::remove_empty_css_rules_with_ir_transaction_on_ir);
}
BENCHMARK(BM_EmptyRuleRemovalRealWorld)->Unit(benchmark::kMillisecond);

// Empty @media levels around one empty rule: all of them go, in one commit.
void BM_NestedEmptyMedia(benchmark::State& state) {
  const auto levels = static_cast<std::size_t>(state.range(0));
  clean_rules(state, nested_media_sheet(levels, "(min-width: 1px)", "a { }"),
              rule_cleanup::remove_empty_css_rules_with_ir_transaction_on_ir);
}
BENCHMARK(BM_NestedEmptyMedia)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CssCustomPropertyTreeShakingRealWorld(benchmark::State& state) {
  shake_real_world(state, [](TransformIrV0& ir, const std::vector<std::string>& reachable) {
    return custom_property::tree_shake_css_custom_properties_with_ir_transaction_on_ir(
        ir, StyleDialect::Css, {}, {}, reachable);
  });
}
BENCHMARK(BM_CssCustomPropertyTreeShakingRealWorld)->Unit(benchmark::kMillisecond);

// Runs `merge`, a merging pass, over the real-world sheet.
template <class Merge> void merge_real_world(benchmark::State& state, Merge merge) {
  const std::optional<std::string> sheet = zavel_bench::real_world_css_or_skip(state, 1);
  if (!sheet) return;
  run_ir_pass(state, *sheet, "merged",
              [&](TransformIrV0& ir) { return merge(ir, StyleDialect::Css); });
}

void BM_RuleMergingRealWorld(benchmark::State& state) {
  merge_real_world(state,
                   rule_merge::merge_adjacent_same_selector_css_rules_with_ir_transaction_on_ir);
}
BENCHMARK(BM_RuleMergingRealWorld)->Unit(benchmark::kMillisecond);

void BM_SelectorMergingRealWorld(benchmark::State& state) {
  merge_real_world(state,
                   rule_merge::merge_adjacent_same_block_css_selectors_with_ir_transaction_on_ir);
}
BENCHMARK(BM_SelectorMergingRealWorld)->Unit(benchmark::kMillisecond);

// The real-world sheet: as it is (0); inside one block opened by `open`
// (1), which its important declarations and @charset rules keep; and so
// without its "!important" annotations, @charset and @import rules (2),
// which a layer then gives up.
std::optional<std::string> flatten_sheet(benchmark::State& state, std::string_view open) {
  std::optional<std::string> sheet = zavel_bench::real_world_css_or_skip(state, 1);
  if (!sheet || state.range(0) == 0) return sheet;
  if (state.range(0) == 2) {
    for (const std::string_view cut : {"!important", "@charset", "@import"}) {
      for (std::size_t at = sheet->find(cut); at != std::string::npos; at = sheet->find(cut, at)) {
        // An annotation goes alone, a statement up to its ";".
        const std::size_t end = cut.front() == '@' ? sheet->find(';', at) + 1 : at + cut.size();
        sheet->erase(at, end - at);
      }
    }
  }
  return std::string(open) + " {\n" + *sheet + "\n}\n";
}

void BM_LayerFlattenRealWorld(benchmark::State& state) {
  const std::optional<std::string> sheet = flatten_sheet(state, "@layer base");
  if (!sheet) return;
  // Timed as the clean-up passes are; "deleted" counts the blocks unwrapped.
  clean_rules(state, *sheet, [](TransformIrV0& ir, StyleDialect dialect, const auto&) {
    return registry::flatten_css_layers_in_ir(ir, dialect, true);
  });
}
BENCHMARK(BM_LayerFlattenRealWorld)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ScopeFlattenRealWorld(benchmark::State& state) {
  const std::optional<std::string> sheet = flatten_sheet(state, "@scope (:root)");
  if (!sheet) return;
  clean_rules(state, *sheet, [](TransformIrV0& ir, StyleDialect dialect, const auto&) {
    return registry::flatten_css_scopes_in_ir(ir, dialect);
  });
}
BENCHMARK(BM_ScopeFlattenRealWorld)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Two layers of 500 rules each, every rule with ten declarations: 10,000
// declarations of 1,000 properties, each property five times per layer.
std::string two_layers_of_declarations() {
  std::string sheet;
  for (const std::string_view layer : {"a", "b"}) {
    sheet += "@layer " + std::string(layer) + " {\n";
    for (int rule = 0; rule < 500; ++rule) {
      sheet += ".r" + std::to_string(rule % 100) + " {";
      for (int declaration = 0; declaration < 10; ++declaration) {
        sheet += " p" + std::to_string((rule % 100) * 10 + declaration) + ": 1;";
      }
      sheet += " }\n";
    }
    sheet += "}\n";
  }
  return sheet;
}

void report_bundles(benchmark::State& state, std::size_t bundles) {
  state.counters["bundles"] = static_cast<double>(bundles);
}

void BM_LayerInversionBundlesFromIr(benchmark::State& state) {
  const TransformIrV0 ir = lowering::lower_transform_ir_from_source(two_layers_of_declarations(),
                                                                    StyleDialect::Css, "bench");
  std::size_t bundles = 0;
  for (auto _ : state) {
    bundles = cascade_flatten::collect_layer_inversion_declarations_from_ir(ir).size();
    benchmark::DoNotOptimize(bundles);
  }
  report_bundles(state, bundles);
}
BENCHMARK(BM_LayerInversionBundlesFromIr)->Unit(benchmark::kMillisecond);

// The sheet's tokens are lexed once, as the runtime's cache holds them.
void BM_LayerInversionBundlesWithLexer(benchmark::State& state) {
  const std::string sheet = two_layers_of_declarations();
  const zavel_transform_passes::runtime::lex_cache::TransformLexCacheScope scope;
  std::size_t bundles = 0;
  for (auto _ : state) {
    bundles =
        cascade_flatten::collect_layer_inversion_declarations_with_lexer(sheet, StyleDialect::Css)
            .size();
    benchmark::DoNotOptimize(bundles);
  }
  report_bundles(state, bundles);
}
BENCHMARK(BM_LayerInversionBundlesWithLexer)->Unit(benchmark::kMillisecond);

}  // namespace
