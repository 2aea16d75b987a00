#include "zavel-scss-eval/src/value_eval.hpp"

#include "zavel-scss-eval/src/value_eval/numeric.hpp"
#include "zavel-scss-eval/src/value_eval/string.hpp"
#include "zavel-scss-eval/src/value_eval/unit.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <charconv>

namespace zavel_scss_eval::value_eval {
namespace {

using zavel_value_lattice::trim_white_space;
using zavel_value_lattice::functions::StaticFunctionRow;

constexpr StaticFunctionRow BUILTIN_FUNCTIONS[] = {
    {"quote", string::parse_static_scss_quote_value},
    {"string.quote", string::parse_static_scss_string_quote_value},
    {"unquote", string::parse_static_scss_unquote_value},
    {"string.unquote", string::parse_static_scss_string_unquote_value},
    {"str-length", string::parse_static_scss_str_length_value},
    {"string.length", string::parse_static_scss_string_length_value},
    {"str-index", string::parse_static_scss_str_index_value},
    {"string.index", string::parse_static_scss_string_index_value},
    {"str-insert", string::parse_static_scss_str_insert_value},
    {"string.insert", string::parse_static_scss_string_insert_value},
    {"str-slice", string::parse_static_scss_str_slice_value},
    {"string.slice", string::parse_static_scss_string_slice_value},
    {"to-upper-case", string::parse_static_scss_to_upper_case_value},
    {"string.to-upper-case", string::parse_static_scss_string_to_upper_case_value},
    {"to-lower-case", string::parse_static_scss_to_lower_case_value},
    {"string.to-lower-case", string::parse_static_scss_string_to_lower_case_value},
    {"percentage", unit::parse_static_scss_percentage_value},
    {"math.percentage", unit::parse_static_scss_math_percentage_value},
    {"unit", unit::parse_static_scss_unit_value},
    {"math.unit", unit::parse_static_scss_math_unit_value},
    {"unitless", unit::parse_static_scss_unitless_value},
    {"math.is-unitless", unit::parse_static_scss_math_is_unitless_value},
    {"comparable", unit::parse_static_scss_comparable_value},
    {"math.compatible", unit::parse_static_scss_math_compatible_value},
};

}  // namespace

std::string reduce_static_scss_value(std::string text) {
  const std::string_view trimmed = trim_white_space(text);
  auto substituted = zavel_value_lattice::functions::
      substitute_static_css_function_references_in_value_until_stable(trimmed, BUILTIN_FUNCTIONS);
  std::string reduced = numeric::reduce_static_numeric_value(substituted ? std::move(*substituted)
                                                                         : std::string(trimmed));
  // A call replaced by an empty text (an empty unquoted string) may leave
  // white space at either end.
  const std::string_view reduced_trimmed = trim_white_space(reduced);
  if (reduced_trimmed.size() == reduced.size()) return reduced;
  return std::string(reduced_trimmed);
}

std::span<const StaticFunctionRow> static_scss_builtin_function_table() {
  return BUILTIN_FUNCTIONS;
}

std::optional<int64_t> parse_static_scss_list_index(std::string_view text) {
  const std::string reduced =
      numeric::reduce_static_numeric_value(std::string(trim_white_space(text)));
  std::string_view digits = trim_white_space(reduced);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  const std::size_t first_digit = digits.starts_with('-') ? 1 : 0;
  if (digits.size() <= first_digit || digits[first_digit] < '0' || digits[first_digit] > '9') {
    return std::nullopt;
  }
  int64_t index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc() || end != digits.data() + digits.size() || index == 0) {
    return std::nullopt;
  }
  return index;
}

}  // namespace zavel_scss_eval::value_eval
