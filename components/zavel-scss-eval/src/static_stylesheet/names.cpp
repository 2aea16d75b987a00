/*
 * Variable comparison and module export share one canonical form, the control-flow key without its
 * leading "$", so they can't disagree on spelling, whereas Less mixin names are just trimmed.
 */
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"

#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-value-lattice/src/lib.hpp"

namespace zavel_scss_eval::static_stylesheet::names {

std::string canonical_static_scss_variable_name(std::string_view name) {
  // The control-flow bindings key the same canonical name behind a "$".
  return static_stylesheet::variables::canonical_scss_variable_name(name).substr(1);
}

bool static_scss_variable_names_equal(std::string_view left, std::string_view right) {
  return canonical_static_scss_variable_name(left) == canonical_static_scss_variable_name(right);
}

std::optional<std::string> static_scss_public_module_variable_name(std::string_view name) {
  // The name is tested as written, before any trimming, so " $a", a lone "$" and "$_a" give none.
  if (name.size() < 2 || name[0] != '$' || name[1] == '-' || name[1] == '_') return std::nullopt;
  // "$my_var" is passed on as "my_var" and comes back as "my-var".
  return canonical_static_scss_variable_name(name.substr(1));
}

std::string canonical_static_less_mixin_name(std::string_view name) {
  return std::string(zavel_value_lattice::trim_white_space(name));
}

}  // namespace zavel_scss_eval::static_stylesheet::names
