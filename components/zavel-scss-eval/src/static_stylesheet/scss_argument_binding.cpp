/*
 * Matches a call to its callable in two passes. The first walks the arguments and fills one slot
 * per parameter; the second walks the parameters, fills empty slots from defaults and builds the
 * pairs. The cursor marks the next positional parameter, and the second pass reads it to tell
 * which patterns were tested.
 */
#include "zavel-scss-eval/src/static_stylesheet/scss_argument_binding.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cstddef>

namespace zavel_scss_eval::static_stylesheet::scss_argument_binding {

using scss_arguments::StaticScssFunctionArgument;
using scss_arguments::StaticScssFunctionParameter;

std::optional<StaticScssBoundArguments>
bind_static_scss_callable_arguments(std::span<const StaticScssFunctionParameter> parameters,
                                    std::span<const StaticScssFunctionArgument> arguments) {
  // Bound texts by parameter index; parameter lists are short, so a linear
  // search by name costs less than a map.
  std::vector<std::optional<std::string>> bound(parameters.size());
  const auto index_of = [&](const std::string& name) -> std::optional<std::size_t> {
    for (std::size_t at = 0; at < parameters.size(); ++at) {
      if (!parameters[at].pattern && parameters[at].name == name) return at;
    }
    return std::nullopt;
  };
  std::size_t cursor = 0;
  bool after_keyword = false;
  for (const StaticScssFunctionArgument& argument : arguments) {
    if (argument.name) {
      const std::optional<std::size_t> at = index_of(*argument.name);
      // Calling ($a, $b) with (1, $a: 2) ends here, as the slot of $a is already taken.
      if (!at || bound[*at]) return std::nullopt;
      bound[*at] = argument.value;
      after_keyword = true;
      continue;
    }
    if (after_keyword || cursor >= parameters.size()) return std::nullopt;
    const StaticScssFunctionParameter& parameter = parameters[cursor];
    if (parameter.pattern) {
      if (zavel_syntax::utf8::trim_white_space(argument.value) !=
          zavel_syntax::utf8::trim_white_space(*parameter.pattern)) {
        return std::nullopt;
      }
      ++cursor;
      continue;
    }
    // Bound under its name, so a keyword argument for the same name clashes
    // with it as it would with a positional one.
    const std::size_t at = index_of(parameter.name).value_or(cursor);
    // The cursor stays on a variadic parameter, so later positional arguments are appended to it:
    // ($a, $rest...) called with (1, 2, 3) binds "2, 3" to the second.
    if (parameter.variadic) {
      bound[at] = bound[at] ? *bound[at] + ", " + argument.value : argument.value;
      continue;
    }
    if (bound[at]) return std::nullopt;
    bound[at] = argument.value;
    ++cursor;
  }
  StaticScssBoundArguments pairs;
  pairs.reserve(parameters.size());
  for (std::size_t at = 0; at < parameters.size(); ++at) {
    const StaticScssFunctionParameter& parameter = parameters[at];
    if (parameter.pattern) {
      // The cursor passes a pattern only once an argument has matched it, so a pattern at or
      // beyond the cursor was never matched.
      if (at >= cursor) return std::nullopt;
      continue;
    }
    const std::optional<std::size_t> owner = index_of(parameter.name);
    // This refers into `bound`, so parameters of one name share the first one's slot, and a
    // default stored for the first is also what the second gets.
    std::optional<std::string>& text = bound[owner.value_or(at)];
    if (!text) {
      if (!parameter.default_value || parameter.variadic) return std::nullopt;
      text = *parameter.default_value;
    }
    pairs.emplace_back(parameter.name, *text);
  }
  return pairs;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_argument_binding
