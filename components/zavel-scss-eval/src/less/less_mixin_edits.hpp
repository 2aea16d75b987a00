// The edits that evaluate a Less module's mixin calls and accessors: a call
// becomes the declarations it renders to, a call whose guards are all false
// disappears, an accessor becomes the value it looks up; and the removal of
// every mixin declaration that was used and that nothing left as written
// still calls.
//
// Invariants: what cannot be decided stays as written: a call or accessor
// of a declared mixin that does not render is counted and names its mixin
// as unresolved, so the declaration stays; one of an undeclared mixin is
// neither edited nor counted. A call or accessor outside every scope, or
// outside the supported subset, gives none for the whole builder. Calls and
// accessors inside a mixin or ruleset declaration are rendered with that
// body, not on their own. Pure functions, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/less/less_mixin_values.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_mixin_edits {

/// What both builders give.
struct StaticLessMixinEvaluationEdits {
  std::vector<edits::StaticStylesheetEvaluationEdit> edits;  // in the order of the constructs
  uint64_t kept_count = 0;
  std::set<std::string> resolved_mixin_names;    // uses rendered
  std::set<std::string> unresolved_mixin_names;  // uses left as written
  bool operator==(const StaticLessMixinEvaluationEdits&) const = default;
};

/// The byte ranges a module's mixin builders pass over: those of its mixin
/// declarations and of its detached ruleset declarations.
struct StaticLessMixinSkippedRanges {
  const declarations::StaticStylesheetByteRangeSet& mixin_declarations;
  const declarations::StaticStylesheetByteRangeSet& detached_ruleset_declarations;
};

/// The call edits of the module whose render context is `context` (lexed
/// as `tokens`). Calls written with a suffix the renderer does not handle
/// (`.m() foo;`) are counted as kept.
std::optional<StaticLessMixinEvaluationEdits> collect_static_less_mixin_evaluation_edits(
    std::span<const zavel_parser::lex::Token> tokens, StaticLessMixinSkippedRanges skipped,
    const less_mixin_values::StaticLessMixinRenderContext& context);

/// The accessor edits of the module.
std::optional<StaticLessMixinEvaluationEdits> collect_static_less_mixin_accessor_evaluation_edits(
    std::span<const zavel_parser::lex::Token> tokens, StaticLessMixinSkippedRanges skipped,
    const less_mixin_values::StaticLessMixinRenderContext& context);

/// The removal of each of `declarations`, in order, whose trimmed name is in
/// `resolved` and not in `unresolved`: a mixin used once as rendered and
/// once left as written keeps its declaration.
std::vector<edits::StaticStylesheetEvaluationEdit>
collect_static_less_mixin_declaration_removal_edits(
    std::span<const model::StaticLessMixinDeclaration> declarations,
    const std::set<std::string>& resolved, const std::set<std::string>& unresolved);

}  // namespace zavel_scss_eval::static_stylesheet::less_mixin_edits
