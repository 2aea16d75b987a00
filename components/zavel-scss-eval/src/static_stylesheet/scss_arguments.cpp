/*
 * Turns the text of a parenthesised list into arguments or parameters. A list is cut into pieces,
 * each piece is divided at its first top-level colon, and label and value are then tested
 * separately. Parameter lists take the same path as argument lists and are reinterpreted
 * afterwards, so a change to what an argument may hold also changes which defaults are accepted.
 * One bad piece discards the whole list.
 */
#include "zavel-scss-eval/src/static_stylesheet/scss_arguments.hpp"

#include "zavel-scss-eval/src/static_stylesheet/arguments.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>

namespace zavel_scss_eval::static_stylesheet::scss_arguments {

namespace {

using zavel_syntax::utf8::trim_white_space;

// A `$name` label or parameter: "$", then (after blanks) an ASCII name; the
// canonical name, or none.
std::optional<std::string> canonical_variable_label(std::string_view label) {
  if (label.empty() || label.front() != '$') return std::nullopt;
  std::string name(trim_white_space(label.substr(1)));
  // The dots of a rest parameter such as "$args..." fail this test, which is how such parameters
  // are refused.
  if (!safety::static_scss_callable_name_is_safe(name)) return std::nullopt;
  // "$a_b" and "$a-b" both become "a-b", so a plain string comparison is enough to find duplicates
  // later.
  std::ranges::replace(name, '_', '-');
  return name;
}

}  // namespace

StaticScssTopLevelColon static_scss_top_level_colon_index(std::string_view text) {
  static_stylesheet::arguments::ScssArgumentNestingScan scan;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    // The scan must take in the byte before the colon test, so that the nesting state asked about
    // below is current.
    if (!scan.step(byte)) return {.kind = StaticScssTopLevelColon::Kind::Malformed};
    // The search ends at the first hit, so a bracket left open after it, as in "$a: (1", is not
    // reported by this function.
    if (byte == ':' && scan.at_top_level()) {
      return {.kind = StaticScssTopLevelColon::Kind::Found, .index = at};
    }
  }
  if (!scan.is_closed()) return {.kind = StaticScssTopLevelColon::Kind::Malformed};
  return {};
}

bool static_scss_function_argument_is_safe(std::string_view value) {
  return static_stylesheet::arguments::scss_call_argument_is_safe(value) &&
         value.find(':') == std::string_view::npos;
}

std::optional<StaticScssFunctionArgument>
parse_static_scss_function_argument(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty()) return std::nullopt;
  const StaticScssTopLevelColon colon = static_scss_top_level_colon_index(text);
  switch (colon.kind) {
  case StaticScssTopLevelColon::Kind::None:
    // No top-level colon does not mean no colon: "(a: 1)" gets this far and is refused because the
    // safety test looks for one at any depth.
    if (!static_scss_function_argument_is_safe(text)) return std::nullopt;
    return StaticScssFunctionArgument{.value = std::string(text), .name = std::nullopt};
  case StaticScssTopLevelColon::Kind::Malformed:
    return std::nullopt;
  case StaticScssTopLevelColon::Kind::Found:
    break;
  }
  std::optional<std::string> name =
      canonical_variable_label(trim_white_space(text.substr(0, colon.index)));
  const std::string_view value = trim_white_space(text.substr(colon.index + 1));
  // Only the first top-level colon divides the piece, so "$a: b:c" leaves the value "b:c", which
  // the safety test refuses.
  if (!name || !static_scss_function_argument_is_safe(value)) return std::nullopt;
  return StaticScssFunctionArgument{.value = std::string(value), .name = std::move(name)};
}

std::optional<std::vector<StaticScssFunctionArgument>>
split_static_scss_function_arguments(std::string_view text) {
  // The shared splitter cuts at the same commas and refuses the same
  // brackets and quotes; every piece it drops as unsafe would fail the
  // argument parse below as well.
  const std::optional<std::vector<std::string>> pieces =
      static_stylesheet::arguments::split_scss_call_arguments(text);
  // Blank text is not this case: it yields an empty list, which counts as success.
  if (!pieces) return std::nullopt;
  std::vector<StaticScssFunctionArgument> arguments;
  arguments.reserve(pieces->size());
  for (const std::string& piece : *pieces) {
    std::optional<StaticScssFunctionArgument> argument = parse_static_scss_function_argument(piece);
    if (!argument) return std::nullopt;
    arguments.push_back(std::move(*argument));
  }
  return arguments;
}

std::optional<std::vector<StaticScssFunctionParameter>>
collect_static_scss_function_parameters(std::string_view source,
                                        std::span<const zavel_parser::lex::Token> tokens,
                                        std::size_t first, std::size_t close) {
  if (first >= tokens.size()) return std::nullopt;
  const std::size_t start = tokens[first].range.start;
  // For "()" the first token inside is the closing parenthesis itself, so start and end coincide
  // and the list is empty.
  const std::size_t end = close < tokens.size() ? tokens[close].range.start : start;
  // An end before the start would make the unsigned length below wrap round and take in text far
  // beyond the list.
  if (end < start || end > source.size()) return std::nullopt;
  const std::string_view text = trim_white_space(source.substr(start, end - start));
  const std::optional<std::vector<StaticScssFunctionArgument>> arguments =
      split_static_scss_function_arguments(text);
  if (!arguments) return std::nullopt;
  std::vector<StaticScssFunctionParameter> parameters;
  parameters.reserve(arguments->size());
  for (const StaticScssFunctionArgument& argument : *arguments) {
    StaticScssFunctionParameter parameter;
    // "$a: 1" comes back from the argument parser as a keyword argument, so its label is the
    // parameter name and its value the default. A bare "$a" comes back as a positional value that
    // still has to be read as a label; "10px" fails there.
    if (argument.name) {
      parameter.name = *argument.name;
      parameter.default_value = argument.value;
    } else {
      std::optional<std::string> name = canonical_variable_label(argument.value);
      if (!name) return std::nullopt;
      parameter.name = std::move(*name);
    }
    // Looking at the last parameter alone is enough: since this test ran for the earlier ones too,
    // a default anywhere before means the last one has a default. "$a: 1, $b" is refused at $b.
    if (!parameter.default_value && !parameters.empty() && parameters.back().default_value) {
      return std::nullopt;
    }
    const auto same_name = [&](const StaticScssFunctionParameter& earlier) {
      return earlier.name == parameter.name;
    };
    if (std::ranges::any_of(parameters, same_name)) return std::nullopt;
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

std::optional<std::vector<std::string>>
collect_static_scss_content_parameters(std::string_view source,
                                       std::span<const zavel_parser::lex::Token> tokens,
                                       std::size_t first, std::size_t close) {
  const std::optional<std::vector<StaticScssFunctionParameter>> parameters =
      collect_static_scss_function_parameters(source, tokens, first, close);
  if (!parameters) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(parameters->size());
  for (const StaticScssFunctionParameter& parameter : *parameters) {
    // The collector above leaves `pattern` and `variadic` unset, so for its results the default is
    // what decides.
    if (parameter.default_value || parameter.pattern || parameter.variadic) return std::nullopt;
    names.push_back(parameter.name);
  }
  return names;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_arguments
