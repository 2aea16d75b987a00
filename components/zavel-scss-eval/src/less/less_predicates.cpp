/*
 * Decides Less conditionals and type tests from the text of a call. A handler first has the call
 * split into trimmed arguments, then passes a condition to the guard code or a value to the shared
 * type test, and turns the outcome into text last. A parenthesised operation is swapped for a
 * simple number with the same unit before it is tested. The two forms with a context look a name
 * up from the given scope and treat literals as the table forms do. No state is kept between
 * calls, and a none from splitting or from an undecided condition is handed up as none.
 */
#include "zavel-scss-eval/src/less/less_predicates.hpp"

#include "zavel-scss-eval/src/less/less_detached_rulesets.hpp"
#include "zavel-scss-eval/src/less/less_guard.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/value_eval/numeric.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_predicates {
namespace {

using less_guard::StaticLessGuardOutcome;

std::string_view trim(std::string_view text) { return zavel_syntax::utf8::trim_white_space(text); }

std::string answer(bool value) { return value ? "true" : "false"; }

// The arguments of `call` as a whole call of `name`, trimmed, empty ones
// dropped; none for another value or another count than `count`.
std::optional<std::vector<std::string>> arguments_of(std::string_view call, std::string_view name,
                                                     std::size_t count) {
  auto split = zavel_value_lattice::functions::parse_whole_function_value_arguments(call, name);
  if (!split) return std::nullopt;
  std::vector<std::string> arguments;
  for (const std::string& argument : *split) {
    const std::string_view trimmed = trim(argument);
    // Emptiness is judged after trimming and before the count, so "if(a, , b)" has two arguments
    // left and fails the count of 3 instead of passing an empty branch on.
    if (!trimmed.empty()) arguments.emplace_back(trimmed);
  }
  if (arguments.size() != count) return std::nullopt;
  return arguments;
}

// Undecided has to stay apart from False: merged with it, boolean() of a condition that cannot be
// settled here would print "false" instead of staying as written.
std::optional<std::string> condition_answer(std::string_view condition) {
  const StaticLessGuardOutcome outcome = less_guard::static_less_value_condition_matches(condition);
  if (outcome == StaticLessGuardOutcome::Undecided) return std::nullopt;
  return answer(outcome == StaticLessGuardOutcome::True);
}

// `name` is both the function the call must be and the test that is run, so a handler cannot split
// one function and test for another. `count` is 2 for isunit and 1 for the others.
std::optional<std::string> value_test(std::string_view call, std::string_view name,
                                      std::size_t count) {
  const auto arguments = arguments_of(call, name, count);
  if (!arguments) return std::nullopt;
  const auto matches = static_less_value_type_test_matches(name, *arguments);
  if (!matches) return std::nullopt;
  return answer(*matches);
}

// Text that does not parse as a number gives false and not none, so ispixel(red) answers "false".
bool has_unit(std::string_view value, std::string_view unit) {
  const auto number = zavel_value_lattice::number::parse_numeric_value_with_unit(value);
  return number && zavel_syntax::keyword::CssKeywordText(number->unit).equals(unit);
}

// A lone number, or what the numeric fold makes of `text`.
std::optional<zavel_value_lattice::number::NumericValueWithUnit> number_of(std::string_view text) {
  // Tried before the fold, so a plain "10px" needs no evaluation.
  if (auto number = zavel_value_lattice::number::parse_numeric_value_with_unit(text)) {
    return number;
  }
  const std::string folded =
      value_eval::numeric::reduce_static_less_numeric_value(std::string(text));
  return zavel_value_lattice::number::parse_numeric_value_with_unit(trim(folded));
}

// The unit of a sum or difference of numbers, its operators between blanks:
// the compiler converts each operand to the first unit it meets, so
// "1px + 1" and "1px + 1em" are pixels, "1 + 1px" too. None when `text` is
// not such a sum.
std::optional<std::string> sum_unit(std::string_view text) {
  // Unset means that no operand was read yet, empty that the ones so far had no unit; in both
  // cases the next operand may still set it.
  std::optional<std::string> unit;
  std::size_t start = 0;
  while (true) {
    std::size_t end = start;
    // A sign is an operator only past the operand's first character and between two blanks, so the
    // minus in "1px + -2px" stays with its number. An operator also needs a character after it,
    // which keeps the next start inside the text.
    while (end < text.size() &&
           !((text[end] == '+' || text[end] == '-') && end > start && end + 1 < text.size() &&
             text[end - 1] == ' ' && text[end + 1] == ' ')) {
      ++end;
    }
    const auto number = number_of(trim(text.substr(start, end - start)));
    if (!number) return std::nullopt;
    // For "1 + 2px - 3em" the unit goes from "" to "px" and stays "px".
    if (!unit || unit->empty()) unit = std::string(number->unit);
    if (end == text.size()) return unit;
    start = end + 1;
  }
}

// The value a type test looks at: a parenthesised operation ("(1px + 1)")
// is tested as the number it computes, as the compiler does (the tests read
// only its kind and unit); one that does not compute here cannot be judged,
// so it gives none rather than "false".
std::optional<std::string> tested_value(std::string_view value) {
  if (!value.starts_with('(') && !value.starts_with("-(")) return std::string(value);
  // The digit 1 is arbitrary because no test reads the magnitude: "(2px * 3)", once folded to 6px,
  // is tested as "1px".
  if (const auto number = number_of(value)) return "1" + std::string(number->unit);
  // Reached when the fold gives no single number. If that happens for "(1px + 1em)", the inner
  // text is "1px + 1em", its unit is "px" and "1px" is tested, so ispixel holds and isem does not.
  const auto inner =
      zavel_value_lattice::functions::parse_whole_function_value_inner(value, "");
  if (!inner) return std::nullopt;
  const auto unit = sum_unit(trim(*inner));
  if (!unit) return std::nullopt;
  return "1" + *unit;
}

// The table's rule for isruleset(): a name needs the module, and a value
// that is no safe literal cannot be judged.
std::optional<std::string> isruleset_without_context(std::string_view argument) {
  if (argument.starts_with('@') || !safety::static_stylesheet_literal_value_is_safe(argument)) {
    return std::nullopt;
  }
  return "false";
}

}  // namespace

std::optional<bool> static_less_value_type_test_matches(std::string_view function,
                                                        std::span<const std::string> arguments) {
  const auto one = [&]() -> std::optional<std::string_view> {
    if (arguments.size() != 1) return std::nullopt;
    return trim(arguments[0]);
  };
  // Handled ahead of one(), which would turn its two arguments down. Only the first argument goes
  // through tested_value; the second is read as a unit.
  if (function == "isunit") {
    if (arguments.size() != 2) return std::nullopt;
    const auto unit = less_guard::static_less_guard_unit_text(arguments[1]);
    const auto tested = tested_value(trim(arguments[0]));
    if (!unit || !tested) return std::nullopt;
    return has_unit(trim(*tested), *unit);
  }
  const auto argument = one();
  if (!argument) return std::nullopt;
  const auto tested = tested_value(*argument);
  if (!tested) return std::nullopt;
  // `value` views the string held by `tested`, which therefore has to live until the test below is
  // done.
  const std::string_view value = trim(*tested);
  if (function == "isnumber") {
    return zavel_value_lattice::number::parse_numeric_value_with_unit(value).has_value();
  }
  if (function == "ispixel") return has_unit(value, "px");
  if (function == "isem") return has_unit(value, "em");
  if (function == "ispercentage") return has_unit(value, "%");
  if (function == "iscolor") return less_guard::static_less_guard_value_is_color(value);
  if (function == "iskeyword") return less_guard::static_less_guard_value_is_keyword(value);
  if (function == "isstring") {
    // The string must end exactly where the value ends, so "a" followed by more text is false.
    return less_guard::static_less_guard_quoted_string_end(value) == value.size();
  }
  if (function == "isurl") {
    const auto url =
        zavel_value_lattice::functions::parse_whole_function_value_arguments(value, "url");
    // A url() whose content splits into two arguments at a top-level comma is false, not none.
    return url && url->size() == 1;
  }
  return std::nullopt;
}

std::optional<std::string> parse_static_less_if_value(std::string_view call) {
  const auto arguments = arguments_of(call, "if", 3);
  if (!arguments) return std::nullopt;
  const StaticLessGuardOutcome outcome =
      less_guard::static_less_value_condition_matches((*arguments)[0]);
  if (outcome == StaticLessGuardOutcome::Undecided) return std::nullopt;
  // Index 0 holds the condition, so the branches are 1 and 2. The chosen branch is returned as
  // written apart from trimming: for if((1 < 2), 4px, 6px) a True outcome gives "4px".
  return (*arguments)[outcome == StaticLessGuardOutcome::True ? 1 : 2];
}

std::optional<std::string> parse_static_less_boolean_value(std::string_view call) {
  const auto arguments = arguments_of(call, "boolean", 1);
  if (!arguments) return std::nullopt;
  return condition_answer((*arguments)[0]);
}

std::optional<std::string> parse_static_less_isnumber_value(std::string_view call) {
  return value_test(call, "isnumber", 1);
}

std::optional<std::string> parse_static_less_iscolor_value(std::string_view call) {
  return value_test(call, "iscolor", 1);
}

std::optional<std::string> parse_static_less_isstring_value(std::string_view call) {
  return value_test(call, "isstring", 1);
}

std::optional<std::string> parse_static_less_iskeyword_value(std::string_view call) {
  return value_test(call, "iskeyword", 1);
}

std::optional<std::string> parse_static_less_isurl_value(std::string_view call) {
  return value_test(call, "isurl", 1);
}

std::optional<std::string> parse_static_less_ispixel_value(std::string_view call) {
  return value_test(call, "ispixel", 1);
}

std::optional<std::string> parse_static_less_ispercentage_value(std::string_view call) {
  return value_test(call, "ispercentage", 1);
}

std::optional<std::string> parse_static_less_isem_value(std::string_view call) {
  return value_test(call, "isem", 1);
}

std::optional<std::string> parse_static_less_isunit_value(std::string_view call) {
  return value_test(call, "isunit", 2);
}

std::optional<std::string> parse_static_less_isdefined_value(std::string_view call) {
  const auto arguments = arguments_of(call, "isdefined", 1);
  if (!arguments) return std::nullopt;
  const std::string_view argument = (*arguments)[0];
  if (argument.starts_with('@') || argument.starts_with('$')) return std::nullopt;
  return "true";
}

std::optional<std::string> parse_static_less_isruleset_value(std::string_view call) {
  const auto arguments = arguments_of(call, "isruleset", 1);
  if (!arguments) return std::nullopt;
  return isruleset_without_context((*arguments)[0]);
}

std::optional<std::string> parse_static_less_isdefined_value_with_context(
    std::string_view value, std::size_t scope,
    const declarations::StaticStylesheetVariableDeclaration* holder,
    const less_variables::StaticLessLookupContext& context) {
  // The value is trimmed here because the whole text of a value is passed in, while the table form
  // takes a call as it is.
  const auto arguments = arguments_of(trim(value), "isdefined", 1);
  if (!arguments) return std::nullopt;
  const std::string_view argument = (*arguments)[0];
  if (argument.starts_with('@')) {
    // "@@name" takes its variable's name from another variable, so finding a declaration called
    // "@name" would not answer the question.
    if (argument.starts_with("@@") || !safety::static_less_variable_name_is_safe(argument)) {
      return std::nullopt;
    }
    // Existence is enough and no value is resolved. A name that neither lookup finds is "false",
    // unlike an undeclared property below, which is none.
    return answer(less_variables::find_static_less_variable_declaration(context, scope, argument) ||
                  less_detached_rulesets::find_static_less_detached_ruleset_declaration(
                      argument, scope, context.scopes, context.detached_rulesets));
  }
  if (argument.starts_with('$')) {
    if (!safety::static_stylesheet_property_name_is_safe(argument.substr(1))) return std::nullopt;
    const std::string* property =
        less_variables::find_static_less_property_declaration(context, scope, argument);
    if (!property) return std::nullopt;
    const auto references =
        variable_references::collect_static_stylesheet_variable_references_with_options(
            *property, {.less = true, .admit_less_property = true});
    if (!references) return std::nullopt;
    // A property whose value reads the very variable being declared is not
    // defined yet where that variable's value is computed.
    for (const auto& reference : *references) {
      // Declarations are compared by address, not by name, so a variable of the same name declared
      // in another scope does not count. With "@a: isdefined($width)" and "width: @a", the
      // reference "@a" leads back to the holder and the answer is "false". A null holder skips the
      // check.
      if (holder && less_variables::find_static_less_variable_declaration(
                        context, scope, reference.name) == holder) {
        return "false";
      }
    }
    return "true";
  }
  return "true";
}

std::optional<std::string> parse_static_less_isruleset_value_with_context(
    std::string_view value, std::size_t scope,
    const less_variables::StaticLessLookupContext& context) {
  const auto arguments = arguments_of(trim(value), "isruleset", 1);
  if (!arguments) return std::nullopt;
  const std::string_view argument = (*arguments)[0];
  // A name without a visible detached ruleset is not answered "false" here: it falls through to
  // the table's rule, which gives none for every "@" argument.
  if (argument.starts_with('@') &&
      less_detached_rulesets::find_static_less_detached_ruleset_declaration(
          argument, scope, context.scopes, context.detached_rulesets)) {
    return "true";
  }
  return isruleset_without_context(argument);
}

}  // namespace zavel_scss_eval::static_stylesheet::less_predicates
