// Static numeric reduction of value texts: a numeric expression, a CSS math
// function call or a parenthesised expression folded to one number with its
// unit. The SCSS reduction serves the value reducer and the reading of index
// arguments; the Less reduction serves the Less evaluator, with the numeric
// Less built-ins in place of the CSS math functions.
//
// Invariants: the arithmetic, the math functions and number printing are the
// value lattice's; this module only chooses what to fold and in which order.
// Nothing fails: a text that does not fold comes back unchanged. Pure
// functions, any thread.
#pragma once

#include <string>

namespace zavel_scss_eval::value_eval::numeric {

/// `text` with the calls of the CSS math functions folded (innermost first,
/// a bounded number of passes); otherwise the whole trimmed text folded as
/// one expression, or else its inside when it is one parenthesised group.
/// The text as given, untrimmed, when nothing folds, or when the folded
/// number, written with the lattice's six decimals, is not what sass writes
/// with its ten ("1.23456789012px", "1in + 10px" stay).
std::string reduce_static_numeric_value(std::string text);

/// As `reduce_static_numeric_value`, with the numeric Less built-ins (min,
/// max, abs, mod, sqrt, pow) as the functions; a lone number with its unit is
/// written shortest but with the zero before its point kept ("0.50px" is
/// "0.5px", "-.5em" is "-0.5em"), as Less prints it.
std::string reduce_static_less_numeric_value(std::string text);

}  // namespace zavel_scss_eval::value_eval::numeric
