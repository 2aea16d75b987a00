#include "zavel-cascade/src/custom_property_least_fixed_point.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace zavel_cascade::custom_property_least_fixed_point {
namespace {

using model::CascadeValue;

bool is_guaranteed_invalid(const CascadeValue& value) {
  return std::holds_alternative<CascadeValue::GuaranteedInvalid>(value.variant);
}

// Whether every value reached from `value` through composite parts satisfies
// `holds`; a stack instead of recursion, since parts nest without limit.
template <class Predicate> bool every_part(const CascadeValue& value, Predicate holds) {
  std::vector<const CascadeValue*> pending{&value};
  while (!pending.empty()) {
    const CascadeValue& next = *pending.back();
    pending.pop_back();
    if (!holds(next)) return false;
    if (const auto* composite = std::get_if<CascadeValue::Composite>(&next.variant)) {
      for (const CascadeValue& piece : composite->pieces) pending.push_back(&piece);
    }
  }
  return true;
}

// Holds no var() at any depth.
bool is_settled(const CascadeValue& value) {
  return every_part(value, [](const CascadeValue& part) {
    return !std::holds_alternative<CascadeValue::Var>(part.variant);
  });
}

// A literal, or a composite of fully literal parts.
bool is_fully_literal(const CascadeValue& value) {
  return every_part(value, [](const CascadeValue& part) {
    return std::holds_alternative<CascadeValue::Literal>(part.variant) ||
           std::holds_alternative<CascadeValue::Composite>(part.variant);
  });
}

// Substitution as a machine over two stacks, so that the depth of a value
// (composites in composites, fallbacks in fallbacks, references through
// references) costs heap, not call stack. Steps are popped from `steps_`;
// each finished value is pushed on `results_`, where the steps that wait for
// it (a composite for its parts, a reference for its binding) find it.
//
// The names in `visiting_` point into the values being walked (the input, the
// environment's bindings and their fallbacks), which outlive the run.
class Substitution {
public:
  explicit Substitution(const CustomPropertyEnvironment& environment) : environment_(environment) {}

  CascadeValue run(const CascadeValue& value) {
    steps_.clear();
    results_.clear();
    visiting_.clear();
    uint64_t budget = MAX_SUBSTITUTION_STEPS;
    steps_.push_back({.kind = Step::Kind::Substitute, .value = &value});
    while (!steps_.empty()) {
      const Step step = steps_.back();
      steps_.pop_back();
      switch (step.kind) {
      case Step::Kind::Substitute:
        if (budget-- == 0) return {CascadeValue::Indeterminate{}};
        substitute(*step.value);
        break;
      case Step::Kind::Compose:
        compose(step.count);
        break;
      case Step::Kind::AfterBinding:
        after_binding(step.name, step.value);
        break;
      case Step::Kind::Release:
        visiting_.erase(step.name);
        break;
      }
    }
    assert(results_.size() == 1 && "a substitution ends with exactly its one result");
    return std::move(results_.back());
  }

private:
  struct Step {
    enum class Kind : uint8_t {
      Substitute,    // substitute `value` and push the outcome
      Compose,       // join the last `count` outcomes into a composite
      AfterBinding,  // the binding of `name` is substituted: keep it or try `value`, the fallback
      Release,       // `name` is no longer being substituted
    } kind = Kind::Substitute;
    const CascadeValue* value = nullptr;
    std::size_t count = 0;
    std::string_view name{};
  };

  void substitute(const CascadeValue& value) {
    if (const auto* composite = std::get_if<CascadeValue::Composite>(&value.variant)) {
      steps_.push_back({.kind = Step::Kind::Compose, .count = composite->pieces.size()});
      for (auto piece = composite->pieces.rbegin(); piece != composite->pieces.rend(); ++piece) {
        steps_.push_back({.kind = Step::Kind::Substitute, .value = &*piece});
      }
      return;
    }
    const auto* reference = std::get_if<CascadeValue::Var>(&value.variant);
    if (reference == nullptr) {
      results_.push_back(value);  // literals and keywords stand for themselves
      return;
    }
    const std::string_view name = reference->name;
    if (!visiting_.insert(name).second) {
      // A cycle: the name is already being substituted further out, and stays
      // so until that outer reference releases it.
      results_.emplace_back(CascadeValue::GuaranteedInvalid{});
      return;
    }
    const auto binding = environment_.find(name);
    if (binding != environment_.end() &&
        !std::holds_alternative<CascadeValue::Unset>(binding->second.variant)) {
      steps_.push_back(
          {.kind = Step::Kind::AfterBinding, .value = reference->fallback.get(), .name = name});
      steps_.push_back({.kind = Step::Kind::Substitute, .value = &binding->second});
      return;
    }
    fall_back(name, reference->fallback.get());
  }

  // The reference to `name` has no usable binding: its fallback, substituted
  // while `name` is still visited, or guaranteed-invalid without one.
  void fall_back(std::string_view name, const CascadeValue* fallback) {
    if (fallback == nullptr) {
      visiting_.erase(name);
      results_.emplace_back(CascadeValue::GuaranteedInvalid{});
      return;
    }
    steps_.push_back({.kind = Step::Kind::Release, .name = name});
    steps_.push_back({.kind = Step::Kind::Substitute, .value = fallback});
  }

  void after_binding(std::string_view name, const CascadeValue* fallback) {
    if (!is_guaranteed_invalid(results_.back())) {
      visiting_.erase(name);
      return;
    }
    results_.pop_back();
    fall_back(name, fallback);
  }

  void compose(std::size_t count) {
    const auto first = results_.end() - static_cast<std::ptrdiff_t>(count);
    const bool invalid = std::any_of(first, results_.end(), is_guaranteed_invalid);
    CascadeValue joined{CascadeValue::GuaranteedInvalid{}};
    if (!invalid) {
      joined = CascadeValue::composite(std::vector<CascadeValue>(
          std::make_move_iterator(first), std::make_move_iterator(results_.end())));
    }
    results_.erase(first, results_.end());
    results_.push_back(std::move(joined));
  }

  const CustomPropertyEnvironment& environment_;
  std::vector<Step> steps_;
  std::vector<CascadeValue> results_;
  std::unordered_set<std::string_view> visiting_;
};

}  // namespace

CascadeValue substitute_custom_properties(const CascadeValue& value,
                                          const CustomPropertyEnvironment& environment) {
  return Substitution(environment).run(value);
}

CustomPropertyLeastFixedPointRun
compute_custom_property_env_least_fixed_point(const CustomPropertyEnvironment& environment) {
  const uint64_t key_count = environment.size();
  CustomPropertyLeastFixedPointRun run{
      .environment = environment,
      .iteration_bound =
          key_count == std::numeric_limits<uint64_t>::max() ? key_count : key_count + 1};
  Substitution substitution(run.environment);
  for (uint64_t iteration = 1; iteration <= run.iteration_bound; ++iteration) {
    CustomPropertyEnvironment next;
    CustomPropertyLeastFixedPointIterationV0 record{.iteration = iteration};
    for (const auto& [name, given] : environment) {
      CascadeValue value = substitution.run(given);
      record.changed_count += value != given;
      record.settled_count += is_settled(value);
      record.guaranteed_invalid_count += is_guaranteed_invalid(value);
      next.emplace_hint(next.end(), name, std::move(value));
    }
    run.trace.push_back(record);
    run.iteration_count = iteration;
    if (next == run.environment) {
      run.reached_fixed_point = true;
      break;
    }
    // `substitution` reads the approximation through its reference, so the
    // next step sees the new one.
    run.environment = std::move(next);
  }
  return run;
}

CustomPropertyEnvironment
resolve_custom_property_env_least_fixed_point(const CustomPropertyEnvironment& environment) {
  return compute_custom_property_env_least_fixed_point(environment).environment;
}

CustomPropertyLeastFixedPointSummaryV0
summarize_custom_property_least_fixed_point(const CustomPropertyEnvironment& environment) {
  CustomPropertyLeastFixedPointRun run = compute_custom_property_env_least_fixed_point(environment);
  CustomPropertyLeastFixedPointSummaryV0 summary{
      .input_count = environment.size(),
      .iteration_count = run.iteration_count,
      .iteration_bound = run.iteration_bound,
      .reached_fixed_point = run.reached_fixed_point,
      .monotone_witness_valid = std::ranges::is_sorted(
          run.trace, {}, &CustomPropertyLeastFixedPointIterationV0::settled_count),
      .iteration_trace = std::move(run.trace)};
  summary.entries.reserve(environment.size());
  auto resolved = run.environment.begin();
  for (const auto& [name, input] : environment) {
    CascadeValue& final_value = (resolved++)->second;
    CustomPropertyLeastFixedPointEntryV0 entry{.name = name,
                                               .input = input,
                                               .changed = input != final_value,
                                               .guaranteed_invalid =
                                                   is_guaranteed_invalid(final_value)};
    entry.resolved = std::move(final_value);
    summary.resolved_count += is_fully_literal(entry.resolved);
    summary.guaranteed_invalid_count += entry.guaranteed_invalid;
    summary.entries.push_back(std::move(entry));
  }
  return summary;
}

}  // namespace zavel_cascade::custom_property_least_fixed_point
