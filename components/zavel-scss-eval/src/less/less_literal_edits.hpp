// The Less escaped strings ("~" and a quoted string) written directly in a
// declaration value, unwrapped into the plain text they stand for:
// `width: ~"calc(100% - 2px)"` becomes `width: calc(100% - 2px)`.
//
// Invariants: only a string in a declaration value (a ":" before it in its
// statement) changes; one in a selector, one that interpolates, one with a
// backslash or with blanks at an end or two in a row (which Less writes out
// byte for byte), and one in a range another step owns stay as written. Pure function, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/less/less_evaluation.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"

#include <span>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_literal_edits {

/// One edit per escaped string of `tokens` (a source lexed as Less)
/// whose reduced text differs from its written text, outside `excluded`.
std::vector<edits::StaticStylesheetEvaluationEdit>
collect_static_less_literal_value_edits(std::span<const zavel_parser::lex::Token> tokens,
                                        const declarations::StaticStylesheetByteRangeSet& excluded);

}  // namespace zavel_scss_eval::static_stylesheet::less_literal_edits
