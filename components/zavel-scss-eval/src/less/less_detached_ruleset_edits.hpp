// The edits that evaluate a Less module's detached rulesets: every accessor
// replaced by the value it reads, every call by the declarations it renders
// to, and every declaration removed that no call or accessor left as written
// still needs.
//
// Invariants: all or nothing: an accessor or call outside every scope, of
// an undeclared ruleset, or outside the supported subset gives none, and the
// module is then not evaluated. What is well formed but not decidable (a
// body whose call stays, a lookup the body does not declare) stays as
// written, is counted, and keeps its declaration. Calls and accessors inside
// a mixin or ruleset declaration are left to whoever renders that body.
// Pure functions, any thread.
#pragma once

#include "zavel-scss-eval/src/less/less_mixin_values.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_detached_ruleset_edits {

/// (scope index, name) of ruleset declarations that text left as written
/// still needs.
using StaticLessDetachedRulesetKeys = std::set<std::pair<uint64_t, std::string>>;

/// What the accessor step gives.
struct StaticLessDetachedRulesetAccessorEdits {
  std::vector<edits::StaticStylesheetEvaluationEdit> edits;
  uint64_t kept_count = 0;
  StaticLessDetachedRulesetKeys referenced;
};

/// What the call step gives.
struct StaticLessDetachedRulesetCallEdits {
  std::vector<edits::StaticStylesheetEvaluationEdit> edits;  // calls, then removals
  uint64_t kept_count = 0;
  std::set<std::string> expanded_mixin_names;
};

/// The accessor edits of a module: `context` is the module's render context
/// (its source, mixin declarations, lookup data with the rulesets), and
/// `mixin_declaration_ranges` the ranges of its mixin declarations.
std::optional<StaticLessDetachedRulesetAccessorEdits>
collect_static_less_detached_ruleset_accessor_evaluation_edits(
    std::span<const model::StaticLessDetachedRulesetAccessor> accessors,
    const declarations::StaticStylesheetByteRangeSet& mixin_declaration_ranges,
    const less_mixin_values::StaticLessMixinRenderContext& context);

/// The call edits of a module, then the removal of each declaration (outside
/// mixin declarations) that neither a call left as written nor the
/// accessor step's `referenced` keys still need.
std::optional<StaticLessDetachedRulesetCallEdits>
collect_static_less_detached_ruleset_evaluation_edits(
    std::span<const model::StaticLessDetachedRulesetCall> calls,
    const declarations::StaticStylesheetByteRangeSet& mixin_declaration_ranges,
    const StaticLessDetachedRulesetKeys& referenced,
    const less_mixin_values::StaticLessMixinRenderContext& context);

}  // namespace zavel_scss_eval::static_stylesheet::less_detached_ruleset_edits
