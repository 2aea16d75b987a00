// The mixin edits of one SCSS or indented-syntax stylesheet: every include of
// one of its own mixins that renders statically is replaced by its rendered
// body, and the mixin and function declarations no longer needed are
// removed; an include that cannot be rendered stays as written and is
// counted.
//
// Invariants: an include uses the declaration in force where it stands, the
// last of its name ending before it; one before every declaration of its
// name is no include of a known mixin and is passed over, as are includes
// inside callable bodies (they render with their mixin) and in the excluded
// ranges. A declaration is removed only when nothing left in the stylesheet
// names it: no include, call or lookup by name outside the replaced includes
// and the removed declarations. Pure function apart from the context's memo;
// one thread per context.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/scss/scss_evaluation.hpp"
#include "zavel-scss-eval/src/scss/scss_mixin_control_flow.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_mixin_edits {

/// What the mixin step gives a stylesheet.
struct StaticScssMixinEvaluationEdits {
  /// The include replacements in include order, then the mixin removals,
  /// then the function removals.
  std::vector<edits::StaticStylesheetEvaluationEdit> edits{};
  /// Includes tried and left as written.
  uint64_t preserved_include_count = 0;
  /// Summed over the replaced includes.
  scss_mixin_control_flow::StaticScssControlFlowCounters control_flow_counters{};
  bool operator==(const StaticScssMixinEvaluationEdits&) const = default;
};

/// The mixin edits of `source` (whose tokens are `tokens`) under `context`,
/// its includes in the `excluded` ranges left alone. None when the includes
/// cannot be read.
std::optional<StaticScssMixinEvaluationEdits> collect_static_scss_mixin_evaluation_edits(
    std::string_view source, std::span<const zavel_parser::lex::Token> tokens,
    const scss_evaluation::StaticScssEvaluationContext& context,
    std::span<const declarations::StaticStylesheetByteRange> excluded);

}  // namespace zavel_scss_eval::static_stylesheet::scss_mixin_edits
