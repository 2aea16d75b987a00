#include "zavel-scss-eval/src/value_eval/numeric.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::value_eval::numeric {
namespace {

namespace functions = zavel_value_lattice::functions;
namespace number = zavel_value_lattice::number;
using zavel_value_lattice::is_white_space;
using zavel_value_lattice::trim_white_space;

constexpr functions::StaticFunctionRow LESS_NUMERIC_FUNCTION_ROWS[] = {
    {"min", number::parse_reducible_min_value},   {"max", number::parse_reducible_max_value},
    {"abs", number::parse_reducible_abs_value},   {"mod", number::parse_reducible_mod_value},
    {"sqrt", number::parse_reducible_sqrt_value}, {"pow", number::parse_reducible_pow_value},
};

const functions::StaticFunctionTable& less_numeric_functions() {
  static const functions::StaticFunctionTable TABLE(LESS_NUMERIC_FUNCTION_ROWS);
  return TABLE;
}

// The trimmed text folded as one expression, or its inside when it is one
// parenthesised group that does not fold whole.
std::optional<std::string> fold_numeric_expression(std::string_view trimmed) {
  if (auto folded = number::reduce_static_numeric_expression(trimmed)) return folded;
  if (trimmed.size() > 1 && trimmed.front() == '(' && trimmed.back() == ')') {
    return number::reduce_static_numeric_expression(
        trim_white_space(trimmed.substr(1, trimmed.size() - 2)));
  }
  return std::nullopt;
}

// A lone number with its unit, shortest, but with the zero that Less keeps
// before a leading point.
std::optional<std::string> less_number_text(std::string_view trimmed) {
  if (!number::parse_numeric_value_with_unit(trimmed)) return std::nullopt;
  const auto end = number::numeric_prefix_end(trimmed);
  if (!end) return std::nullopt;
  std::string text = number::compress_number_prefix(trimmed.substr(0, *end));
  if (text.starts_with('.')) {
    text.insert(0, 1, '0');
  } else if (text.starts_with("-.")) {
    text.insert(1, 1, '0');
  }
  text += trimmed.substr(*end);
  return text;
}

// sass reads a "-" with white space before it and a number right after it as
// the sign of a new list item when an operand ends before it: "1px -2px" is
// a two-item list, not a difference, and "-15px -15px" stays as written,
// while "1px - 2px", "1px-2px" and "2 * -3" are arithmetic.
bool has_signed_list_item(std::string_view text) {
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != '-' || !is_white_space(static_cast<unsigned char>(text[i - 1]))) continue;
    const char next = text[i + 1];
    if (!std::isdigit(static_cast<unsigned char>(next)) && next != '.') continue;
    const std::string_view before = trim_white_space(text.substr(0, i));
    if (before.empty()) continue;
    const char last = before.back();
    if (std::isalnum(static_cast<unsigned char>(last)) || last == '%' || last == ')') return true;
  }
  return false;
}

// Whether every number written in `text` has at most six decimals and no
// exponent, so that a result picked from them, or rounded from them, has
// no digit that six decimals drop.
bool numbers_have_six_decimals(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) continue;
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end < text.size() && text[end] == '.') {
      const std::size_t point = end++;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      if (end - point - 1 > 6) return false;
    }
    const bool exponent = end + 1 < text.size() && (text[end] == 'e' || text[end] == 'E') &&
                          (std::isdigit(static_cast<unsigned char>(text[end + 1])) ||
                           text[end + 1] == '-' || text[end + 1] == '+');
    if (exponent) return false;
    at = end;
  }
  return true;
}

// The math functions whose result is one of their arguments, or an integer
// or a remainder made from them: exact at six decimals when they are.
constexpr std::string_view PICKING_MATH_FUNCTIONS[] = {"min",   "max",  "clamp", "abs", "sign",
                                                       "round", "ceil", "floor", "mod", "rem"};

// A CSS math call folded by the lattice's row of its name, where sass writes
// the result as the fold does.
std::optional<std::string> fold_math_call_with_sass_digits(std::string_view call) {
  const auto row =
      number::static_math_function_table().find(trim_white_space(call.substr(0, call.find('('))));
  if (!row) return std::nullopt;
  auto folded = row->handler(call);
  if (folded && !static_math_call_fold_has_sass_digits(call, *folded)) return std::nullopt;
  return folded;
}

// The lattice's math functions, each checked against sass's digits.
const functions::StaticFunctionTable& scss_math_functions() {
  static const std::vector<functions::StaticFunctionRow> ROWS = [] {
    std::vector<functions::StaticFunctionRow> rows;
    for (const auto& row : number::static_math_function_table().rows()) {
      rows.push_back({.name = row.name, .handler = fold_math_call_with_sass_digits});
    }
    return rows;
  }();
  static const functions::StaticFunctionTable TABLE(ROWS);
  return TABLE;
}

}  // namespace

bool static_numeric_fold_has_sass_digits(std::string_view expression, const std::string& folded) {
  if (!number::parse_numeric_value_with_unit(folded)) return true;  // not one number
  const auto residue = number::reduce_static_numeric_expression(
      "((" + std::string(expression) + ") - " + folded + ") * 10000000000");
  const auto scaled = residue ? number::parse_numeric_value_with_unit(*residue) : std::nullopt;
  return scaled && std::fabs(scaled->value) < 0.5;
}

bool static_math_call_fold_has_sass_digits(std::string_view call, const std::string& folded) {
  const std::size_t open = call.find('(');
  if (open == std::string_view::npos || !call.ends_with(')')) return false;
  const zavel_syntax::keyword::CssKeywordText name(trim_white_space(call.substr(0, open)));
  if (name.equals("calc")) {
    return static_numeric_fold_has_sass_digits(call.substr(open + 1, call.size() - open - 2),
                                               folded);
  }
  return numbers_have_six_decimals(call) &&
         std::ranges::any_of(PICKING_MATH_FUNCTIONS,
                             [&](std::string_view known) { return name.equals(known); });
}

std::string reduce_static_numeric_value(std::string text) {
  const std::string_view trimmed = trim_white_space(text);
  if (auto substituted = functions::substitute_static_css_function_references_in_value_until_stable(
          trimmed, scss_math_functions())) {
    return std::move(*substituted);
  }
  if (has_signed_list_item(trimmed)) return text;
  if (auto folded = fold_numeric_expression(trimmed)) {
    if (static_numeric_fold_has_sass_digits(trimmed, *folded)) return std::move(*folded);
  }
  return text;
}

std::string reduce_static_less_numeric_value(std::string text) {
  const std::string_view trimmed = trim_white_space(text);
  if (auto substituted = functions::substitute_static_css_function_references_in_value_until_stable(
          trimmed, less_numeric_functions())) {
    return std::move(*substituted);
  }
  if (auto number_text = less_number_text(trimmed)) return std::move(*number_text);
  if (auto folded = fold_numeric_expression(trimmed)) return std::move(*folded);
  return text;
}

}  // namespace zavel_scss_eval::value_eval::numeric
