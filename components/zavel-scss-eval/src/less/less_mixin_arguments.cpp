/*
 * Turns the text between a mixin's parentheses into argument records, and builds parameters,
 * pattern matching and binding on top of them. Declarations and calls share one splitter and one
 * piece parser; a declaration is read as arguments first and each argument is then recast as a
 * parameter. Pattern matching only rules a declaration out, while counts, names and defaults are
 * left to the shared binder. Failure at any stage gives an empty optional instead of a partial
 * list.
 */
#include "zavel-scss-eval/src/less/less_mixin_arguments.hpp"

#include "zavel-scss-eval/src/static_stylesheet/arguments.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-syntax/src/split.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <set>
#include <string>

namespace zavel_scss_eval::static_stylesheet::less_mixin_arguments {
namespace {

std::string_view trim(std::string_view text) { return zavel_syntax::utf8::trim_white_space(text); }

using NestingScan = static_stylesheet::arguments::ScssArgumentNestingScan;

// Searches raw bytes, so punctuation inside quotes counts too: `"a;b"` is refused as a value.
bool holds_statement_punctuation(std::string_view text) {
  return text.find_first_of(";{}") != std::string_view::npos;
}

namespace split = zavel_syntax::split;

// Arguments as `NestingScan` reads them.
constexpr uint8_t ARGUMENT_NESTING = split::PARENTHESES | split::BRACKETS | split::STRINGS;
// Strict balance and failing empty pieces make the split itself reject lists such as "1;;2" or
// "1;", so the piece parser need not detect them.
constexpr split::TopLevelSplit SEMICOLONS{.separator = ';',
                                          .nesting = ARGUMENT_NESTING,
                                          .balance = split::Balance::Strict,
                                          .empty = split::EmptyPiece::Fails};
constexpr split::TopLevelSplit COMMAS{.separator = ',',
                                      .nesting = ARGUMENT_NESTING,
                                      .balance = split::Balance::Strict,
                                      .empty = split::EmptyPiece::Fails};

// The split description is a template argument, fixed at compile time, which is why the run-time
// separator is mapped to one of two instantiations further down.
template <split::TopLevelSplit HOW>
std::optional<std::vector<StaticScssFunctionArgument>> split_arguments(std::string_view text,
                                                                       bool allow_rest) {
  std::vector<StaticScssFunctionArgument> arguments;
  bool parsed = true;
  const bool held =
      split::for_each_top_level_piece<HOW>(text, [&](std::string_view piece, std::size_t) {
        // The callback has no way to stop the split, so after the first bad piece the remaining
        // ones are skipped here and the flag is checked at the end.
        if (!parsed) return;
        auto argument = parse_static_less_mixin_argument(piece, allow_rest);
        parsed = argument.has_value();
        if (parsed) arguments.push_back(std::move(*argument));
      });
  if (!held || !parsed) return std::nullopt;
  return arguments;
}

}  // namespace

std::optional<std::vector<StaticScssFunctionArgument>>
split_static_less_mixin_arguments_with_options(std::string_view text, bool allow_rest) {
  const std::string_view trimmed = trim(text);
  // Answered before splitting, since the splitter would treat blank text as one empty piece and
  // fail.
  if (trimmed.empty()) return std::vector<StaticScssFunctionArgument>{};
  NestingScan scan;
  for (const char byte : trimmed) {
    if (!scan.step(byte)) return std::nullopt;
    // The first top-level ";" decides for the whole text, so commas before it become part of a
    // value: in "1, 2; 3" the scan stops after "1, 2". The rest has not been scanned at this
    // point; the strict split checks its nesting.
    if (byte == ';' && scan.at_top_level()) {
      return split_static_less_mixin_arguments_with_separator(trimmed, ';', allow_rest);
    }
  }
  if (!scan.is_closed()) return std::nullopt;
  return split_static_less_mixin_arguments_with_separator(trimmed, ',', allow_rest);
}

std::optional<std::vector<StaticScssFunctionArgument>>
split_static_less_mixin_arguments_with_separator(std::string_view text, char separator,
                                                 bool allow_rest) {
  if (separator == ';') return split_arguments<SEMICOLONS>(text, allow_rest);
  // Everything but ";" is split at commas; the assertion holds callers to the two separators in
  // builds that keep assertions.
  assert(separator == ',' && "mixin arguments are separated by semicolons or commas");
  return split_arguments<COMMAS>(text, allow_rest);
}

std::optional<StaticScssFunctionArgument> parse_static_less_mixin_argument(std::string_view text,
                                                                           bool allow_rest) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return std::nullopt;
  const auto colon = scss_arguments::static_scss_top_level_colon_index(trimmed);
  using Kind = scss_arguments::StaticScssTopLevelColon::Kind;
  if (colon.kind == Kind::Malformed) return std::nullopt;
  // Once a top-level colon is found the piece is either a valid named argument or refused; it
  // never falls back to a positional one.
  if (colon.kind == Kind::Found) {
    const std::string_view label = trim(trimmed.substr(0, colon.index));
    const std::string_view value = trim(trimmed.substr(colon.index + 1));
    if (!safety::static_less_variable_name_is_safe(label) || value.empty() ||
        value.find("...") != std::string_view::npos || holds_statement_punctuation(value)) {
      return std::nullopt;
    }
    return StaticScssFunctionArgument{.value = std::string(value), .name = std::string(label)};
  }
  // The dots stay in the value, and the parameter collector recognises a rest parameter by them.
  // Blanks before the dots are accepted, as in "@rest ...".
  if (allow_rest && trimmed.size() >= 3 && trimmed.ends_with("...") &&
      safety::static_less_variable_name_is_safe(trim(trimmed.substr(0, trimmed.size() - 3)))) {
    return StaticScssFunctionArgument{.value = std::string(trimmed), .name = std::nullopt};
  }
  if (trimmed.find("...") != std::string_view::npos || holds_statement_punctuation(trimmed)) {
    return std::nullopt;
  }
  return StaticScssFunctionArgument{.value = std::string(trimmed), .name = std::nullopt};
}

std::optional<std::vector<StaticScssFunctionParameter>>
collect_static_less_mixin_parameters(std::string_view source,
                                     std::span<const zavel_parser::lex::Token> tokens,
                                     std::size_t first, std::size_t close) {
  // Equal indexes are allowed: the text between them is then empty and the result is an empty
  // parameter list, not a failure.
  if (close >= tokens.size() || first > close) return std::nullopt;
  const std::size_t start = tokens[first].range.start;
  const std::size_t end = tokens[close].range.start;
  // The end offset is where the closing token starts, so the ")" is left out. Rest parameters are
  // admitted because this is a declaration.
  const auto arguments =
      split_static_less_mixin_arguments_with_options(source.substr(start, end - start), true);
  if (!arguments) return std::nullopt;
  std::vector<StaticScssFunctionParameter> parameters;
  parameters.reserve(arguments->size());
  std::set<std::string_view> names;
  bool after_default = false;
  for (const StaticScssFunctionArgument& argument : *arguments) {
    // Checked at the start of each further argument, so a variadic parameter passes only if
    // nothing comes after it.
    if (!parameters.empty() && parameters.back().variadic) return std::nullopt;
    StaticScssFunctionParameter parameter;
    // What reads as a named argument at a call is a default here: "@a: 10px" gives the name "@a"
    // and the default "10px".
    if (argument.name) {
      parameter.name = *argument.name;
      parameter.default_value = argument.value;
    } else if (argument.value.ends_with("...")) {
      // Trimmed again after the dots are cut off, so "@rest ..." is named "@rest" without the
      // blank.
      parameter.name =
          std::string(trim(std::string_view(argument.value).substr(0, argument.value.size() - 3)));
      if (!safety::static_less_variable_name_is_safe(parameter.name)) return std::nullopt;
      parameter.variadic = true;
    } else if (safety::static_less_variable_name_is_safe(argument.value)) {
      parameter.name = argument.value;
    } else {
      parameter.pattern = argument.value;
    }
    // "@a: 1, @b" is refused, while "@a: 1, @rest..." passes. A literal pattern after a default is
    // refused as well, since it has no default.
    if (after_default && !parameter.default_value && !parameter.variadic) return std::nullopt;
    after_default = after_default || parameter.default_value.has_value();
    parameters.push_back(std::move(parameter));
  }
  // Runs after the list is complete because the set holds views into the parameters' own names,
  // which must not move any more. Patterns are left out: their name is never set, so two of them
  // would count as duplicates.
  for (const StaticScssFunctionParameter& parameter : parameters) {
    if (!parameter.pattern && !names.insert(parameter.name).second) return std::nullopt;
  }
  return parameters;
}

bool static_less_mixin_parameter_patterns_match(
    std::span<const StaticScssFunctionParameter> parameters,
    std::span<const StaticScssFunctionArgument> arguments) {
  // Counts the parameters consumed by positional arguments. Names never advance it, so a pattern
  // can be met by position only.
  std::size_t index = 0;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const StaticScssFunctionArgument& argument = arguments[at];
    if (argument.name) {
      const bool positional_follows =
          std::any_of(arguments.begin() + static_cast<std::ptrdiff_t>(at) + 1, arguments.end(),
                      [](const StaticScssFunctionArgument& later) { return !later.name; });
      if (positional_follows) return true;
      // Only named arguments remain, and they cannot fill a pattern. With parameters "@a, dark"
      // and the call "@a: 1", the index stays 0, "dark" is left over and the answer is false.
      break;
    }
    // Surplus arguments are not a pattern mismatch; the binding judges the count.
    if (index >= parameters.size()) return true;
    const StaticScssFunctionParameter& parameter = parameters[index];
    if (parameter.pattern && trim(*parameter.pattern) != trim(argument.value)) return false;
    ++index;
    // A variadic parameter takes all later positional arguments, and the collector guarantees that
    // no pattern can follow it.
    if (parameter.variadic) return true;
  }
  // Only leftover patterns reject the call. A leftover plain parameter does not, as it may have a
  // default, which the binding looks up.
  return std::none_of(
      parameters.begin() + static_cast<std::ptrdiff_t>(std::min(index, parameters.size())),
      parameters.end(),
      [](const StaticScssFunctionParameter& parameter) { return parameter.pattern.has_value(); });
}

std::optional<scss_argument_binding::StaticScssBoundArguments>
bind_static_less_mixin_arguments(std::span<const StaticScssFunctionParameter> parameters,
                                 std::span<const StaticScssFunctionArgument> arguments) {
  // The emptiness test must come first, because back() on an empty span is undefined.
  if (parameters.empty() || !parameters.back().variadic) {
    return scss_argument_binding::bind_static_scss_callable_arguments(parameters, arguments);
  }
  // The rest parameter is last, so the positional arguments from its index
  // on are all its own: join them with one space into one argument and let
  // the shared binder do the rest. A positional argument after a named one
  // is refused first, as the binder would refuse it before the join.
  const std::size_t rest_index = parameters.size() - 1;
  std::vector<StaticScssFunctionArgument> joined;
  joined.reserve(arguments.size());
  std::size_t positional = 0;
  bool after_named = false;
  // An index into the joined list instead of a pointer, so it stays valid while the list grows. It
  // stays empty when no argument reaches the rest parameter, and the binder then sees the
  // arguments unchanged.
  std::optional<std::size_t> rest_at;
  for (const StaticScssFunctionArgument& argument : arguments) {
    if (argument.name) {
      after_named = true;
      joined.push_back(argument);
      continue;
    }
    if (after_named) return std::nullopt;
    // With parameters "@a, @rest..." and the call "1, 2, 3", the rest index is 1: "1" is copied,
    // "2" opens the rest slot and "3" is appended to it, so the binder receives "1" and "2 3".
    if (positional++ < rest_index) {
      joined.push_back(argument);
    } else if (rest_at) {
      joined[*rest_at].value += " " + argument.value;
    } else {
      rest_at = joined.size();
      joined.push_back(argument);
    }
  }
  return scss_argument_binding::bind_static_scss_callable_arguments(parameters, joined);
}

}  // namespace zavel_scss_eval::static_stylesheet::less_mixin_arguments
