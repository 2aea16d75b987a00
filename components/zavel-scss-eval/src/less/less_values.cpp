#include "zavel-scss-eval/src/less/less_values.hpp"

#include "zavel-scss-eval/src/less/less_colors.hpp"
#include "zavel-scss-eval/src/less/less_numbers.hpp"
#include "zavel-scss-eval/src/less/less_predicates.hpp"
#include "zavel-scss-eval/src/less/less_strings.hpp"
#include "zavel-scss-eval/src/value_eval/numeric.hpp"
#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_values {
namespace {

namespace functions = zavel_value_lattice::functions;
namespace number = zavel_value_lattice::number;
using namespace less_colors;
using namespace less_numbers;
using namespace less_predicates;
using functions::StaticFunctionRow;
using less_strings::parse_static_less_format_value;
using less_strings::parse_static_less_replace_value;

constexpr StaticFunctionRow STATIC_LESS_FUNCTIONS[] = {
    {"unit", parse_static_less_unit_value},
    {"get-unit", parse_static_less_get_unit_value},
    {"convert", parse_static_less_convert_value},
    {"if", parse_static_less_if_value},
    {"boolean", parse_static_less_boolean_value},
    {"percentage", parse_static_less_percentage_value},
    {"red", parse_static_less_red_value},
    {"green", parse_static_less_green_value},
    {"blue", parse_static_less_blue_value},
    {"alpha", parse_static_less_alpha_value},
    {"hue", parse_static_less_hue_value},
    {"saturation", parse_static_less_saturation_value},
    {"lightness", parse_static_less_lightness_value},
    {"hsv", parse_static_less_hsv_value},
    {"hsva", parse_static_less_hsva_value},
    {"hsvhue", parse_static_less_hsvhue_value},
    {"hsvsaturation", parse_static_less_hsvsaturation_value},
    {"hsvvalue", parse_static_less_hsvvalue_value},
    {"luma", parse_static_less_luma_value},
    {"luminance", parse_static_less_luminance_value},
    {"contrast", parse_static_less_contrast_value},
    {"color", parse_static_less_color_value},
    {"argb", parse_static_less_argb_value},
    {"fade", parse_static_less_fade_value},
    {"fadein", parse_static_less_fadein_value},
    {"fadeout", parse_static_less_fadeout_value},
    {"mix", parse_static_less_mix_value},
    {"tint", parse_static_less_tint_value},
    {"shade", parse_static_less_shade_value},
    {"multiply", parse_static_less_multiply_value},
    {"screen", parse_static_less_screen_value},
    {"overlay", parse_static_less_overlay_value},
    {"softlight", parse_static_less_softlight_value},
    {"hardlight", parse_static_less_hardlight_value},
    {"difference", parse_static_less_difference_value},
    {"exclusion", parse_static_less_exclusion_value},
    {"average", parse_static_less_average_value},
    {"negation", parse_static_less_negation_value},
    {"lighten", parse_static_less_lighten_value},
    {"darken", parse_static_less_darken_value},
    {"saturate", parse_static_less_saturate_value},
    {"desaturate", parse_static_less_desaturate_value},
    {"spin", parse_static_less_spin_value},
    {"greyscale", parse_static_less_greyscale_value},
    {"ceil", number::parse_reducible_ceil_value},
    {"floor", number::parse_reducible_floor_value},
    {"round", parse_static_less_round_value},
    {"pi", parse_static_less_pi_value},
    {"sin", parse_static_less_sin_value},
    {"cos", parse_static_less_cos_value},
    {"tan", parse_static_less_tan_value},
    {"asin", parse_static_less_asin_value},
    {"acos", parse_static_less_acos_value},
    {"atan", parse_static_less_atan_value},
    {"isnumber", parse_static_less_isnumber_value},
    {"iscolor", parse_static_less_iscolor_value},
    {"isstring", parse_static_less_isstring_value},
    {"iskeyword", parse_static_less_iskeyword_value},
    {"isurl", parse_static_less_isurl_value},
    {"isdefined", parse_static_less_isdefined_value},
    {"isruleset", parse_static_less_isruleset_value},
    {"ispixel", parse_static_less_ispixel_value},
    {"ispercentage", parse_static_less_ispercentage_value},
    {"isem", parse_static_less_isem_value},
    {"isunit", parse_static_less_isunit_value},
    {"length", parse_static_less_length_value},
    {"extract", parse_static_less_extract_value},
    {"range", parse_static_less_range_value},
    {"replace", parse_static_less_replace_value},
    {"%", parse_static_less_format_value},
};
static_assert(std::size(STATIC_LESS_FUNCTIONS) == 70, "one row per Less built-in");

// The compiler prints every number with at most this many fraction digits.
constexpr int COMPILER_FRACTION_DIGITS = 8;

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

bool is_ascii_white_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

// The index of the quote that closes the string opened at `open` (a
// backslash skips the byte after it), or the end of `text`.
std::size_t closing_quote(std::string_view text, std::size_t open) {
  std::size_t at = open + 1;
  for (; at < text.size() && text[at] != text[open]; ++at) {
    if (text[at] == '\\') ++at;
  }
  return std::min(at, text.size());
}

// Whether Less reads the trimmed `value` as something other than one
// arithmetic expression: a "+" or "-" after white space and directly before
// a number starts a new list item ("-15px -15px" is two lengths), and a "/"
// outside parentheses is kept as written. Arithmetic inside parentheses
// still folds.
bool is_list_or_unparenthesised_division(std::string_view value) {
  std::size_t depth = 0;
  for (std::size_t at = 0; at < value.size(); ++at) {
    const char byte = value[at];
    if (byte == '"' || byte == '\'') {
      at = closing_quote(value, at);
    } else if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      if (depth > 0) --depth;
    } else if (depth == 0 && byte == '/') {
      return true;
    } else if (depth == 0 && (byte == '+' || byte == '-') && at > 0 &&
               is_ascii_white_space(value[at - 1])) {
      const std::string_view rest = value.substr(at + 1);
      if (!rest.empty() &&
          (is_digit(rest.front()) || (rest.size() > 1 && rest[0] == '.' && is_digit(rest[1])))) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::span<const StaticFunctionRow> static_less_function_rows() { return STATIC_LESS_FUNCTIONS; }

const functions::StaticFunctionTable& static_less_functions() {
  static const functions::StaticFunctionTable TABLE(STATIC_LESS_FUNCTIONS);
  return TABLE;
}

namespace {

constexpr StaticFunctionRow UNROUNDED_COLORS[] = {
    {"rgb", round_static_less_unrounded_color},
    {"rgba", round_static_less_unrounded_color},
};

const functions::StaticFunctionTable& unrounded_colors() {
  static const functions::StaticFunctionTable TABLE(UNROUNDED_COLORS);
  return TABLE;
}

// The calls that read a colour argument's channels: the built-ins, and the
// colour functions that take a colour ("hsla(@c, 0.5)").
constexpr StaticFunctionRow COLOR_CONSTRUCTORS[] = {
    {"rgb", nullptr},
    {"rgba", nullptr},
    {"hsl", nullptr},
    {"hsla", nullptr},
};

const functions::StaticFunctionTable& color_constructors() {
  static const functions::StaticFunctionTable TABLE(COLOR_CONSTRUCTORS);
  return TABLE;
}

bool is_name_byte(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || is_digit(byte) ||
         byte == '-' || byte == '_' || byte == '.';
}

// What a call does with its arguments, as far as a colour or a string in
// them goes.
enum class CallKind : uint8_t {
  Prints,   // not a Less function, or a group: prints them
  Formats,  // "%": prints them into its string
  Reads,    // a built-in or colour constructor: computes with them
};

// Walks `text` left to right outside quoted strings, keeping the calls
// around each byte; `visit(at, innermost, reads)` sees each byte with the
// innermost call's kind and whether any call around it reads, and answers
// where to go on (`at`, or past a stretch it took).
template <class Visit> void walk_with_enclosing_calls(std::string_view text, Visit visit) {
  std::vector<CallKind> calls;
  std::size_t reading = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (byte == '"' || byte == '\'') {
      at = closing_quote(text, at);
      continue;
    }
    const std::size_t next =
        visit(at, calls.empty() ? CallKind::Prints : calls.back(), reading > 0);
    if (next != at) {
      at = next;
      continue;
    }
    if (byte == '(') {
      std::size_t name = at;
      while (name > 0 && is_name_byte(text[name - 1])) --name;
      const std::string_view called = text.substr(name, at - name);
      CallKind kind = CallKind::Prints;
      if (called.empty() && name > 0 && text[name - 1] == '%') {
        kind = CallKind::Formats;
      } else if (static_less_functions().find(called) || color_constructors().find(called)) {
        kind = CallKind::Reads;
      }
      calls.push_back(kind);
      reading += kind == CallKind::Reads;
    } else if (byte == ')' && !calls.empty()) {
      reading -= calls.back() == CallKind::Reads;
      calls.pop_back();
    }
  }
}

// Whether the stretch [start, end) of `text` stands beside an arithmetic
// operator, blanks apart. The compiler computes with a colour's unrounded
// channels ("darken(#808080, 10%) * 2" is #cdcdcd, "#676767 * 2" #cecece),
// so such an operand stays unrounded for it.
bool is_arithmetic_operand(std::string_view text, std::size_t start, std::size_t end) {
  constexpr std::string_view BLANKS = " \t\n\r\f";
  const auto is_operator_at = [&](std::size_t at) {
    return at != std::string_view::npos &&
           (text[at] == '*' || text[at] == '/' || text[at] == '+' || text[at] == '-');
  };
  return (start > 0 && is_operator_at(text.find_last_not_of(BLANKS, start - 1))) ||
         is_operator_at(text.find_first_not_of(BLANKS, end));
}

// `text` with each colour a call left unrounded printed as a Less colour,
// where it is output: not inside a call that reads it, nor beside an
// operator, where the compiler would use the unrounded channels
// (mix(screen(a, b), c) kept as written must mix the exact screen(a, b),
// not its rounding). A colour inside a call that only prints it
// (linear-gradient()) is output too.
std::string round_unrounded_colors_where_output(const std::string& text) {
  std::string out;
  std::size_t copied = 0;
  walk_with_enclosing_calls(text, [&](std::size_t at, CallKind, bool reads) {
    if (reads || !functions::static_css_function_at(text, at, unrounded_colors())) return at;
    const auto end = functions::matching_function_call_end(text, text.find('(', at));
    if (!end || is_arithmetic_operand(text, at, *end + 1)) return at;
    const auto rounded =
        round_static_less_unrounded_color(std::string_view(text).substr(at, *end + 1 - at));
    if (!rounded) return at;
    out.append(text, copied, at - copied);
    out += *rounded;
    copied = *end + 1;
    return *end;
  });
  return out.append(text, copied);
}

// Whether `text` gives an argb() call straight to a call that reads it as a
// colour or a type. The compiler's argb() answers a string there, which its
// colour functions refuse or keep ("contrast(argb(white), ...)" prints as a
// call), but which a variable holding it reads back as the colour it
// spells; so the value stays as written rather than have argb() fold into
// a colour such a call would read.
bool gives_argb_to_a_reader(std::string_view text) {
  static constexpr StaticFunctionRow ARGB[] = {{"argb", nullptr}};
  static const functions::StaticFunctionTable TABLE(ARGB);
  bool given = false;
  walk_with_enclosing_calls(text, [&](std::size_t at, CallKind innermost, bool) {
    given = given ||
            (innermost == CallKind::Reads && functions::static_css_function_at(text, at, TABLE));
    return at;
  });
  return given;
}

bool is_keyword_start(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_';
}

bool is_hex_digit(char byte) {
  return is_digit(byte) || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
}

// Whether the compiler reads `word` bare as written, among other words when
// `alone` is false: a keyword (a letter, "_", or "-" and one of them first;
// then letters, digits, "-" and "_", and when alone the "%" and two
// hexadecimal digits of a percent-encoded byte) or a number of digits with a
// unit of letters or "%", ending in a "," when another word follows. What
// else a word may hold, it may compute with ("1-1", "2*3", "1.50" printed as
// 1.5, "007" as 7), split ("1e3" after a word as 1e 3, "10%20 x" as 10% 20), read as a
// reference ("@b", "$b"), space ("a/b"), drop (a last ",") or refuse ("a.b",
// "a'b", "x a%20b").
bool word_reads_back_bare(std::string_view word, bool alone, bool last) {
  if (!last && word.ends_with(',')) word.remove_suffix(1);
  if (word.empty()) return false;
  const bool keyword =
      is_keyword_start(word[0]) || (word[0] == '-' && word.size() > 1 && is_keyword_start(word[1]));
  if (!keyword) {
    // Digits, no leading zero ("007" after a word reads as 7), then a unit
    // of letters or "%".
    std::size_t at = 0;
    while (at < word.size() && is_digit(word[at])) ++at;
    if (at == 0 || (at > 1 && word[0] == '0')) return false;
    if (word.substr(at) == "%") return true;
    return std::all_of(word.begin() + at, word.end(), is_keyword_start) &&
           word.find('_', at) == std::string_view::npos;
  }
  for (std::size_t at = 0; at < word.size(); ++at) {
    const char byte = word[at];
    if (byte == '%' && alone && at + 2 < word.size() && is_hex_digit(word[at + 1]) &&
        is_hex_digit(word[at + 2])) {
      at += 2;
      continue;
    }
    if (!(is_digit(byte) || is_keyword_start(byte) || byte == '-')) return false;
  }
  return true;
}

// Whether `text` is one calc() the compiler keeps as written: it does no
// arithmetic inside calc(), but would print "1.50px" as 1.5px.
bool is_plain_calc(std::string_view text) {
  const auto inner = functions::parse_whole_function_value_inner(text, "calc");
  if (!inner || !text.starts_with("calc(")) return false;
  std::size_t depth = 0;
  for (const char byte : *inner) {
    if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      if (depth == 0) return false;
      --depth;
    } else if (!(is_digit(byte) || is_keyword_start(byte) || byte == '-' || byte == '%' ||
                 byte == '+' || byte == '*' || byte == '/' || byte == ' ')) {
      return false;
    }
  }
  return depth == 0;
}

// Whether an escape's `text`, written bare where the escape stood, reads back
// as the same value: empty, one plain calc(), or words that read back bare
// apart by single spaces.
bool escaped_text_reads_back_bare(std::string_view text) {
  if (text.empty() || is_plain_calc(text)) return true;
  const bool alone = text.find(' ') == std::string_view::npos;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = text.find(' ', start);
    const bool last = space == std::string_view::npos;
    if (!word_reads_back_bare(text.substr(start, space - start), alone, last)) return false;
    if (last) return true;
    start = space + 1;
  }
}

// The escapes of a whole value: e(), "~" and a quoted string, escape(). An
// escape whose text would not read back bare stays as written (for
// escape(), its call is left to the general reduction), since the text
// would parse as something else or not at all ("x/y?z&w").
std::optional<StaticLessValueText> reduce_static_less_escape(const std::string& value) {
  const auto unwrapped = [&](std::string text) {
    if (!escaped_text_reads_back_bare(text)) return StaticLessValueText{.text = value};
    return StaticLessValueText{.text = std::move(text), .escaped = true};
  };
  if (auto escaped = less_strings::parse_static_less_escape_value(value)) {
    return unwrapped(std::move(*escaped));
  }
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(value);
  if (trimmed.starts_with('~')) {
    if (auto quoted = less_strings::static_less_quoted_string(trimmed.substr(1))) {
      return unwrapped(std::move(quoted->content));
    }
  }
  // A call inside escape() is folded first; its text is encoded after.
  const auto inner = functions::parse_whole_function_value_inner(value, "escape");
  if (inner && !less_strings::static_less_quoted_string(*inner) &&
      inner->find('(') != std::string_view::npos) {
    return std::nullopt;
  }
  if (auto encoded = less_strings::parse_static_less_url_escape_value(value)) {
    if (!escaped_text_reads_back_bare(*encoded)) return std::nullopt;
    return StaticLessValueText{.text = std::move(*encoded)};
  }
  return std::nullopt;
}

}  // namespace

StaticLessValueText reduce_static_less_value_with_escape_flag(std::string value) {
  if (auto escaped = reduce_static_less_escape(value)) return std::move(*escaped);
  if (gives_argb_to_a_reader(value)) return StaticLessValueText{.text = std::move(value)};
  std::string text =
      is_list_or_unparenthesised_division(zavel_value_lattice::trim_white_space(value))
          ? std::move(value)
          : value_eval::numeric::reduce_static_less_numeric_value(std::move(value));
  if (auto substituted = functions::substitute_static_css_function_references_in_value_until_stable(
          text, static_less_functions())) {
    // An escape whose argument was a call ("e(%('%d', 1))") applies once
    // the call is folded.
    if (auto escaped = reduce_static_less_escape(*substituted)) return std::move(*escaped);
    text = std::move(*substituted);
    // The folded colours are printed only now, so that each call read the
    // unrounded colour of the call inside it.
    text = round_unrounded_colors_where_output(text);
  }
  if (const auto color = zavel_value_lattice::color::parse_static_rgb_function_color_with_alpha(
          zavel_value_lattice::trim_white_space(text))) {
    text = format_static_less_color(StaticLessColor{.red = double(color->color.red),
                                                    .green = double(color->color.green),
                                                    .blue = double(color->color.blue),
                                                    .alpha = color->alpha.value_or(1)});
  }
  return StaticLessValueText{.text = std::move(text)};
}

std::string format_static_less_number(double value) {
  return number::format_css_number_with_fraction_digits(value, 6);
}

std::string format_static_less_channel_number(double value) {
  return format_static_less_number_to_places(value, COMPILER_FRACTION_DIGITS);
}

std::string format_static_less_number_to_places(double value, int places) {
  return number::format_css_number_with_fraction_digits(
      value, std::clamp(places, 0, COMPILER_FRACTION_DIGITS));
}

}  // namespace zavel_scss_eval::static_stylesheet::less_values
