// The SCSS value reducer: the one operation through which a value text whose
// variables are already replaced is folded to what sass would print, as far
// as that is known from the text alone. Built-in handlers, truthiness and the
// control-flow values all reduce through it, so they agree on what a text
// means.
#pragma once

#include <string>

namespace zavel_scss_eval::value_eval {

/// `text` folded as far as it statically can be: trimmed, the string and
/// unit built-in calls evaluated, numeric expressions folded. What cannot be
/// reduced stays as written; never fails.
std::string reduce_static_scss_value(std::string text);

}  // namespace zavel_scss_eval::value_eval
