#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"

#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <initializer_list>

namespace zavel_scss_eval::static_stylesheet::safety {
namespace {

using zavel_value_lattice::trim_white_space;

// Non-empty and only the bytes a variable name is made of.
bool is_identifier(std::string_view text) {
  return !text.empty() &&
         variable_references::static_stylesheet_variable_name_end(text, 0) == text.size();
}

bool holds_any(std::string_view text, std::string_view bytes) {
  return text.find_first_of(bytes) != std::string_view::npos;
}

bool holds_any_folded(std::string_view body, std::initializer_list<std::string_view> markers) {
  std::string lower(body);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::any_of(markers.begin(), markers.end(), [&](std::string_view marker) {
    return lower.find(marker) != std::string::npos;
  });
}

}  // namespace

bool static_stylesheet_holds_outside_strings(std::string_view text, std::string_view bytes) {
  char quote = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (quote != 0) {
      if (c == '\\') {
        if (++at == text.size()) return false;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (bytes.find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

bool static_scss_callable_name_is_safe(std::string_view name) { return is_identifier(name); }

bool static_stylesheet_property_name_is_safe(std::string_view name) { return is_identifier(name); }

bool static_less_mixin_name_part_is_safe(std::string_view name) { return is_identifier(name); }

bool static_less_variable_name_is_safe(std::string_view name) {
  return name.starts_with('@') && is_identifier(name.substr(1));
}

bool static_stylesheet_literal_value_is_safe(std::string_view value) {
  return static_stylesheet_composite_value_is_safe(value) &&
         !holds_any(trim_white_space(value), "$@");
}

bool static_stylesheet_composite_value_is_safe(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  return !trimmed.empty() && !holds_any(trimmed, ";{}") &&
         value_eval::static_scss_bang_usage_is_comparison_only(trimmed);
}

bool static_less_mixin_argument_value_is_safe(std::string_view value) {
  return !value.empty() && value.find("...") == std::string_view::npos && !holds_any(value, ";{}");
}

bool static_stylesheet_scss_declaration_value_is_removal_safe(std::string_view value) {
  return !static_stylesheet_holds_outside_strings(value, ";{}") &&
         value_eval::static_scss_bang_usage_is_comparison_only(value);
}

bool static_stylesheet_less_declaration_value_is_removal_safe(std::string_view value,
                                                              const LessDynamicValues& less) {
  if (less.preserve_static_less_dynamic_escaped_string_value(value)) return true;
  return !static_stylesheet_holds_outside_strings(value, "!;{}");
}

bool static_scss_mixin_body_is_static_declaration_subset(std::string_view body) {
  return !holds_any(body, "{}") &&
         !holds_any_folded(body, {"@content", "@mixin", "@function", "@return", "@if", "@for",
                                  "@each", "@while"});
}

bool static_less_mixin_body_is_static_declaration_subset(std::string_view body) {
  return !holds_any(body, "{}") &&
         !holds_any_folded(body, {"when", ":extend", "@plugin", "@import"});
}

}  // namespace zavel_scss_eval::static_stylesheet::safety
