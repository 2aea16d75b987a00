// Whole CSS Modules intermediate index throughput: parse, facts, style blocks,
// syntax index and every member, per source byte. Every lookup the members
// make goes through precomputed tables, so the figure should stay within a
// small factor of the parse's own. On generated sheets of growing size the
// time must grow linearly, and a sheet minified to one line must cost no more
// than the same sheet pretty-printed. Writing the index as it is computed,
// into a sink that keeps nothing, must cost no more than computing it whole.
// On the real-world sheet, the index's goal is the whole runner process
// within the reference minifier's time (scripts/yardstick-parser-modes); its
// text as the runner formats it, kept nowhere, is timed here without the
// process and the output.
#include "fixture.hpp"
#include "json_writer/src/json_writer.hpp"
#include "real_world_css.hpp"
#include "zavel-parser/src/public_product/intermediate_index.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace {

using zavel_syntax::StyleDialect;

// The corpus the parser tests read, reached from bench/fixtures/.
constexpr const char* CORPUS = "../../components/zavel-parser/tests/fixtures/corpus/";

void summarize_fixture(benchmark::State& state, std::string fixture, StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  for (auto _ : state) {
    auto summary =
        zavel_parser::public_product::summarize_css_modules_intermediate(*source, dialect);
    benchmark::DoNotOptimize(summary);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source->size()));
}

// Keeps nothing of what it is given: the cost of the events alone.
class DiscardingSink final : public json_writer::JsonSink {
public:
  void begin_object() override {}
  void end_object() override {}
  void begin_array() override {}
  void end_array() override {}
  void key(std::string_view) override {}
  void string(std::string_view) override {}
  void unsigned_integer(uint64_t) override {}
  void signed_integer(int64_t) override {}
  void boolean(bool) override {}
  void null() override {}
  void raw_value(std::string_view) override {}
};

void write_fixture(benchmark::State& state, std::string fixture, StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  DiscardingSink sink;
  for (auto _ : state) {
    zavel_parser::public_product::write_css_modules_intermediate(sink, *source, dialect);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source->size()));
}

// Formats the events as the runner's pretty text does, then drops the
// text: the cost of the formatting without that of an output.
class DiscardingText final : public json_writer::TextFormatter {
public:
  DiscardingText() : TextFormatter(json_writer::Layout::Pretty) {
    cursor_ = buffer_;
    limit_ = buffer_ + sizeof buffer_;
  }

  void append_formatted(std::string_view) override {}

private:
  void make_room(std::size_t) override { cursor_ = buffer_; }

  char buffer_[MAX_ROOM];
};

// The real-world sheet, whose selector lists mostly hold one class or a
// few: the placing of each list's classes in its header is a cost per rule
// here, not a cost per class as in a long list. Into `Sink`, which keeps
// nothing: the events alone, or their text too.
template <class Sink> void write_real_world(benchmark::State& state) {
  const std::optional<std::string> source = zavel_bench::read_real_world_css();
  if (!source) {
    state.SkipWithError("real-world sheet missing under node_modules/ (scripts/setup installs it)");
    return;
  }
  Sink sink;
  for (auto _ : state) {
    zavel_parser::public_product::write_css_modules_intermediate(sink, *source, StyleDialect::Css);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source->size()));
}

BENCHMARK_TEMPLATE(write_real_world, DiscardingSink)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(write_real_world, DiscardingText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_fixture, app_css, "app.css", StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_fixture, app_scss, "app.scss", StyleDialect::Scss)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(summarize_fixture, app_css, "app.css", StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(summarize_fixture, app_scss, "app.scss", StyleDialect::Scss)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(summarize_fixture, app_less, "app.less", StyleDialect::Less)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(summarize_fixture, corpus_modern_css, std::string(CORPUS) + "modern.css",
                  StyleDialect::Css);
BENCHMARK_CAPTURE(summarize_fixture, corpus_components_scss,
                  std::string(CORPUS) + "components.scss", StyleDialect::Scss);
BENCHMARK_CAPTURE(summarize_fixture, corpus_layout_sass, std::string(CORPUS) + "layout.sass",
                  StyleDialect::Sass);
BENCHMARK_CAPTURE(summarize_fixture, corpus_theme_less, std::string(CORPUS) + "theme.less",
                  StyleDialect::Less);

// A CSS Modules sheet of `rule_count` rules of the kinds the index records:
// class selectors with combinators and pseudo-classes, composition, values,
// custom properties, keyframes, rules under `@media`, and a non-ASCII string
// now and then. Minified, the sheet is one line; pretty-printed, every
// declaration has a line of its own. The kinds come from a seeded generator,
// so the input does not repeat in a pattern the branch predictor could learn.
std::string generated_sheet(std::size_t rule_count, bool is_minified) {
  const std::string open = is_minified ? "{" : " {\n  ";
  const std::string next = is_minified ? ";" : ";\n  ";
  const std::string close = is_minified ? "}" : "\n}\n";
  const std::string end = is_minified ? "" : "\n";
  std::mt19937 random(20240611);
  std::string sheet;
  for (std::size_t rule = 0; rule < rule_count; ++rule) {
    const std::string n = std::to_string(rule);
    const std::string name = ".c" + n;
    switch (random() % 8) {
    case 0:
      sheet += "@media (min-width: " + n + "px)" + open + name + " .inner" + open + "margin: 0" +
               close + close;
      break;
    case 1:
      sheet +=
          name + open + "composes: base from \"./base.css\"" + next + "color: var(--tone)" + close;
      break;
    case 2:
      sheet += "@value size" + n + ": " + n + "px;" + end;
      break;
    case 3:
      sheet += ":root" + open + "--tone" + n + ": #" + std::to_string(rule % 900 + 100) + close;
      break;
    case 4:
      sheet += "@keyframes fade" + n + open + "to" + open + "opacity: 1" + close + close + name +
               open + "animation: fade" + n + " 1s" + close;
      break;
    case 5:
      // U+2192 and U+00E9.
      sheet += name + "::before" + open + "content: \"\xE2\x86\x92 \xC3\xA9\"" + close;
      break;
    default:
      sheet += name + " > " + name + "__item:hover, " + name + "--active" + open + "padding: 0 " +
               n + "px" + next + "display: flex" + close;
      break;
    }
  }
  return sheet;
}

void summarize_generated(benchmark::State& state, bool is_minified) {
  const std::string source = generated_sheet(static_cast<std::size_t>(state.range(0)), is_minified);
  for (auto _ : state) {
    auto summary =
        zavel_parser::public_product::summarize_css_modules_intermediate(source, StyleDialect::Css);
    benchmark::DoNotOptimize(summary);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
  state.SetComplexityN(state.range(0));
}

void rule_counts(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(12'500)->Arg(25'000)->Arg(50'000)->Arg(100'000);
}

// The same rules twice over, minified and pretty-printed: compare the times
// at each size.
BENCHMARK_CAPTURE(summarize_generated, one_line, true)
    ->Apply(rule_counts)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(summarize_generated, pretty, false)
    ->Apply(rule_counts)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
