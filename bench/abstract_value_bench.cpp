// Selector projection over a large real style sheet: the class values a
// script's expressions produce, projected one after another onto the class
// names the sheet writes, as the selector projection summary does for every
// expression of a project. Values per second, and the selector tests per
// second that stand behind them.
#include "fixture.hpp"
#include "zavel-abstract-value/src/automaton.hpp"
#include "zavel-abstract-value/src/domain.hpp"
#include "zavel-abstract-value/src/selector_projection.hpp"
#include "zavel-parser/src/facts.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using zavel_abstract_value::AbstractClassValueV0;
namespace automaton = zavel_abstract_value::automaton;
namespace domain = zavel_abstract_value::domain;

// The class names `source` declares, each once, in the order they first
// appear, as the parser's selector facts give them.
std::vector<std::string> class_selector_names(const std::string& source) {
  const auto facts =
      zavel_parser::parse::collect_style_facts(source, zavel_syntax::StyleDialect::Css);
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const auto& fact : facts.selectors) {
    if (fact.kind != zavel_parser::facts::ParsedSelectorFactKind::Class) continue;
    if (seen.insert(fact.name).second) names.push_back(fact.name);
  }
  return names;
}

// Draws names from the sheet with a fixed linear congruential sequence, so
// every run projects the same values.
class NamePicker {
public:
  explicit NamePicker(const std::vector<std::string>& names) : names_(names) {}

  const std::string& next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return names_[(state_ >> 33) % names_.size()];
  }

  std::vector<std::string> next(std::size_t count) {
    std::vector<std::string> picked;
    for (std::size_t i = 0; i < count; ++i) picked.push_back(next());
    return picked;
  }

  /// `count` names that stand one after another in the sheet, which mostly
  /// share a stem ("col-1", "col-2", …) as the names a template builds do.
  std::vector<std::string> next_run(std::size_t count) {
    const std::size_t start = &next() - names_.data();
    std::vector<std::string> picked;
    for (std::size_t i = 0; i < count; ++i) picked.push_back(names_[(start + i) % names_.size()]);
    return picked;
  }

private:
  const std::vector<std::string>& names_;
  uint64_t state_ = 0x9e3779b97f4a7c15ULL;
};

// The text of `name` up to and including its first "-", or all of it.
std::string leading_segment(const std::string& name) {
  return name.substr(0, name.find('-') == std::string::npos ? name.size() : name.find('-') + 1);
}

// The text of `name` from its last "-" on, or all of it.
std::string trailing_segment(const std::string& name) {
  const std::size_t dash = name.rfind('-');
  return dash == std::string::npos ? name : name.substr(dash);
}

// 1,000 class values in the mix script code gives: mostly single names (some
// the sheet lacks) and small sets of them, then automata of larger sets, then
// the constraint shapes that template texts give, and now and then top.
std::vector<AbstractClassValueV0> class_values(const std::vector<std::string>& names) {
  NamePicker pick(names);
  std::vector<AbstractClassValueV0> values;
  for (std::size_t i = 0; i < 1000; ++i) {
    const std::size_t extra = i / 10 % 8;
    switch (i % 10) {
    case 0:
    case 1:
    case 2:
      values.push_back({.shape = AbstractClassValueV0::Exact{.value = pick.next()}});
      break;
    case 3:
      values.push_back({.shape = AbstractClassValueV0::Exact{.value = pick.next() + "-unused"}});
      break;
    case 4:
    case 5:
      values.push_back(automaton::automaton_class_value_from_values(pick.next(2 + extra), {}));
      break;
    case 6:
      values.push_back(automaton::automaton_class_value_from_values(pick.next_run(9 + extra), {}));
      break;
    case 7:
      values.push_back(domain::prefix_suffix_class_value(leading_segment(pick.next()), "", {}, {}));
      break;
    case 8:
      values.push_back(domain::prefix_suffix_class_value(leading_segment(pick.next()),
                                                         trailing_segment(pick.next()), {}, {}));
      break;
    case 9:
      values.push_back(extra == 0
                           ? AbstractClassValueV0{.shape = AbstractClassValueV0::Top{}}
                           : domain::composite_class_value({.suffix = trailing_segment(pick.next()),
                                                            .must_chars = "-",
                                                            .may_include_other_chars = true}));
      break;
    }
  }
  return values;
}

// Projects the 1,000 values onto the class names of `sheet`, a path from the
// source root into the real-world corpus that scripts/setup installs.
void project_class_values(benchmark::State& state, const char* sheet) {
  const std::optional<std::string> source =
      zavel_bench::read_fixture(std::string("../../") + sheet);
  if (!source) {
    state.SkipWithError("style sheet missing (run scripts/setup for the real-world corpus)");
    return;
  }
  const std::vector<std::string> selectors = class_selector_names(*source);
  const std::vector<AbstractClassValueV0> values = class_values(selectors);
  for (auto _ : state) {
    for (const AbstractClassValueV0& value : values) {
      auto projection = zavel_abstract_value::selector_projection::project_abstract_value_selectors(
          value, selectors);
      benchmark::DoNotOptimize(projection);
    }
  }
  state.counters["selectors"] = static_cast<double>(selectors.size());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

// Bootstrap's sheet, and the largest CSS file of the corpus.
BENCHMARK_CAPTURE(project_class_values, bootstrap, "node_modules/bootstrap/dist/css/bootstrap.css")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(project_class_values, bulma_prefixed,
                  "node_modules/bulma/css/versions/bulma-prefixed.css")
    ->Unit(benchmark::kMillisecond);

}  // namespace
