// The names the static evaluator compares: SCSS variables (one variable
// however its "_" and "-" are written), public module variables, and Less
// mixins.
//
// Invariant: letter case is never folded; two variables are one exactly when
// their canonical names are equal bytes. Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::names {

/// `name` trimmed of Unicode white space, one leading "$" removed and every
/// "_" read as "-". Blanks after the "$" stay part of the name.
std::string canonical_static_scss_variable_name(std::string_view name);

/// Whether `left` and `right` name one SCSS variable.
bool static_scss_variable_names_equal(std::string_view left, std::string_view right);

/// The canonical name under which a module exports the variable written
/// `name`: none unless it is written with "$" and its name does not begin
/// with "-" or "_" (those are private to their module).
std::optional<std::string> static_scss_public_module_variable_name(std::string_view name);

/// `name` trimmed of Unicode white space.
std::string canonical_static_less_mixin_name(std::string_view name);

}  // namespace zavel_scss_eval::static_stylesheet::names
