// Test support: the Less evaluator's services with the steps the product
// does not bind yet answered as for a stylesheet that has none of their
// constructs (no detached rulesets, no interpolation, no call or accessor
// expanded), so that the Less pipeline and summary can run whole.
#pragma once

#include "zavel-scss-eval/src/less/less_services.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::testing {

class FakeLessServices : public static_stylesheet::less_services::StaticLessEvaluatorServices {
  using Declaration = static_stylesheet::model::StaticLessDetachedRulesetDeclaration;
  using Call = static_stylesheet::model::StaticLessDetachedRulesetCall;
  using Accessor = static_stylesheet::model::StaticLessDetachedRulesetAccessor;
  using CallEdits = static_stylesheet::less_services::StaticLessCallEvaluationEdits;
  using AccessorEdits = static_stylesheet::less_services::StaticLessDetachedRulesetAccessorEdits;
  using Tokens = static_stylesheet::less_services::Tokens;
  using Module = static_stylesheet::less_services::StaticLessModule;
  using Edits = std::vector<static_stylesheet::edits::StaticStylesheetEvaluationEdit>;

public:
  /// The mixin-call step's answer; none lets the pipeline go on without it.
  std::optional<CallEdits> mixin_edits = CallEdits{};

  std::optional<std::vector<Declaration>> collect_static_less_detached_ruleset_declarations(
      std::string_view, Tokens,
      std::span<const static_stylesheet::scopes::StaticStylesheetScope>) const override {
    return std::vector<Declaration>{};
  }
  std::optional<std::vector<Call>>
  collect_static_less_detached_ruleset_calls(std::string_view, Tokens) const override {
    return std::vector<Call>{};
  }
  std::optional<std::vector<Accessor>>
  collect_static_less_detached_ruleset_accessors(std::string_view, Tokens) const override {
    return std::vector<Accessor>{};
  }
  std::optional<Edits> collect_static_less_interpolation_edits(const Module&) const override {
    return Edits{};
  }
  std::optional<AccessorEdits>
  collect_static_less_detached_ruleset_accessor_evaluation_edits(const Module&) const override {
    return AccessorEdits{};
  }
  std::optional<CallEdits> collect_static_less_detached_ruleset_evaluation_edits(
      const Module&, const std::set<std::pair<std::size_t, std::string>>&) const override {
    return CallEdits{};
  }
  std::optional<CallEdits>
  collect_static_less_mixin_accessor_evaluation_edits(const Module&) const override {
    return CallEdits{};
  }
  std::optional<CallEdits>
  collect_static_less_mixin_evaluation_edits(const Module&) const override {
    return mixin_edits;
  }
};

}  // namespace zavel_scss_eval::testing
