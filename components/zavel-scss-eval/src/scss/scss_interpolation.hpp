// "#{...}" interpolations of an SCSS or indented-syntax stylesheet: where
// they stand, and folding the ones that are a single variable in a
// declaration value into that variable's text.
//
// Invariants: an interpolation is folded only when it holds one variable
// (blanks and comments around it allowed), stands after a ":" in its
// statement, and the variable resolves as text where it stands; a quoted
// string goes in without its quotes, as interpolation writes it, and any
// other text holding a quote stays as written. Every interpolation examined
// and not folded is counted. An interpolation inside a quoted string or an
// unquoted `url(...)`, which the lexer keeps whole, is folded the same way
// when its value's text is what sass writes for it and needs no escape
// there; otherwise it stays, uncounted, and whoever removes declarations
// must see that it still reads its variable. Pure functions apart from the
// memo of the variable index; one thread per index.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/scss/scss_visibility.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_interpolation {

/// The interpolation folds of a stylesheet: one replacement per edit, in
/// the same order, named by the variable; `preserved_count` counts the
/// interpolations examined and left as written.
using StaticScssInterpolationEdits = reports::StaticStylesheetFoldEdits;

/// The byte ranges of the outermost matched interpolations among `tokens`,
/// from the "#{" to the end of its "}", in token order.
std::vector<declarations::StaticStylesheetByteRange>
collect_static_scss_interpolation_ranges(std::span<const zavel_parser::lex::Token> tokens);

/// The edits folding the single-variable interpolations among `tokens`
/// (the stylesheet's, whose scopes and declarations `variables` indexes)
/// outside the `excluded` ranges, those inside quoted strings and `url(...)`
/// tokens of a declaration value included. An unmatched "#{" is counted
/// once; an interpolation nested in another is folded only as part of it;
/// once the folds have written the sheet's output budget, the rest are
/// counted and stay as written. None only for a place that lies in no scope.
std::optional<StaticScssInterpolationEdits> collect_static_scss_interpolation_evaluation_edits(
    std::span<const zavel_parser::lex::Token> tokens,
    const scss_visibility::StaticScssVariableIndex& variables,
    std::span<const declarations::StaticStylesheetByteRange> excluded);

}  // namespace zavel_scss_eval::static_stylesheet::scss_interpolation
