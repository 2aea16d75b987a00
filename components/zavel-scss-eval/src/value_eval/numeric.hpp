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
#include <string_view>

namespace zavel_scss_eval::value_eval::numeric {

/// `text` with the calls of the CSS math functions folded (innermost first,
/// a bounded number of passes); otherwise the whole trimmed text folded as
/// one expression, or else its inside when it is one parenthesised group.
/// The text as given, untrimmed, when nothing folds, or when the folded
/// number, written with the lattice's six decimals, is not what sass writes
/// with its ten ("1.23456789012px", "1in + 10px" stay).
std::string reduce_static_numeric_value(std::string text);

/// Whether sass writes the number the numeric `expression` makes as
/// `folded`, the lattice's fold of it, reads: `folded` has six decimals and
/// sass writes ten, so the two agree when the difference, scaled by 1e10,
/// rounds to zero. True when `folded` is not one number; false when the
/// difference does not fold.
bool static_numeric_fold_has_sass_digits(std::string_view expression, const std::string& folded);

/// The same for `folded`, the lattice's fold of the CSS math call `call`:
/// a calc() whose expression checks so, or a function that picks one of its
/// arguments, or rounds one or takes a remainder ("min", "abs", "round",
/// "mod" …), of numbers with six decimals at most. False for the others
/// ("sqrt(2)", "pow(2, .5)"), which are left to sass.
bool static_math_call_fold_has_sass_digits(std::string_view call, const std::string& folded);

/// As `reduce_static_numeric_value`, with the numeric Less built-ins (min,
/// max, abs, mod, sqrt, pow) as the functions; a lone number with its unit is
/// written shortest but with the zero before its point kept ("0.50px" is
/// "0.5px", "-.5em" is "-0.5em"), as Less prints it.
std::string reduce_static_less_numeric_value(std::string text);

}  // namespace zavel_scss_eval::value_eval::numeric
