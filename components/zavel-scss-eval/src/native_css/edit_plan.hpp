// The plan of text edits that folds what is statically certain in a plain
// CSS text: "@when" and "@if" rules to the block their known condition
// keeps, if() calls to their selected value, custom-function calls to their
// static result. The edits are normalised into sorted, disjoint ranges (a
// fold nested in a folded rule's kept block is carried into that block's
// text) and applied.
//
// The plan comes from a CSS text, or from a transform IR for the structural
// pass that applies the edits in one IR transaction: that caller relies on
// them being sorted by start, pairwise disjoint and byte offsets into the
// IR's source. Edits that cannot be normalised give no plan at all, never a
// partial one. Pure functions, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/native_css/native_css.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_transform_cst::transform_ir {
struct IrNodeV0;
struct TransformIrV0;
}  // namespace zavel_transform_cst::transform_ir

namespace zavel_scss_eval::native_css::edit_plan {

using Edits = std::vector<ZavelScssEvalNativeCssStaticEditV0>;

/// `edits` sorted by start (equal starts keep their order), repeats of the
/// edit before dropped, and every edit that starts inside an earlier one
/// dropped, unless the earlier one folds a rule to a non-empty block whose
/// text occurs exactly once in the rule's range: then the nested edit is
/// carried into that replacement when it lies within it. None when an edit
/// is inverted, leaves the text, ends past the edit it starts in, or is
/// carried off a character boundary.
std::optional<Edits> normalize_native_css_static_edits(std::string_view text, Edits edits);

/// The plan of `text`; none unless `dialect` is CSS, or when its edits
/// cannot be normalised.
std::optional<ZavelScssEvalNativeCssStaticEditPlanV0>
summarize_native_css_static_edit_plan(std::string_view text, zavel_syntax::StyleDialect dialect);

/// The plan of the IR's source, its candidates read from the IR's nodes
/// that are not deleted (declarations and rules from its at-rule nodes,
/// if() and function calls from its value, declaration and at-rule nodes).
std::optional<ZavelScssEvalNativeCssStaticEditPlanV0>
summarize_native_css_static_edit_plan_from_transform_ir(
    const zavel_transform_cst::transform_ir::TransformIrV0& ir, zavel_syntax::StyleDialect dialect);

/// The CSS tokens of `text[start, end)` with offsets into `text`; none when
/// the range is inverted, leaves the text or splits a character.
std::optional<std::vector<zavel_parser::lex::Token>>
lex_native_css_transform_ir_span(std::string_view text, uint64_t start, uint64_t end);

}  // namespace zavel_scss_eval::native_css::edit_plan
