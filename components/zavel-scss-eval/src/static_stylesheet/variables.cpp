#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"

#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>

namespace zavel_scss_eval::static_stylesheet::variables {

namespace {

bool is_variable_name_byte(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '_' || byte == '-';
}

std::string with_hyphens(std::string_view text) {
  std::string name(text);
  std::ranges::replace(name, '_', '-');
  return name;
}

}  // namespace

std::size_t variable_name_end(std::string_view text, std::size_t start) {
  if (start >= text.size()) return start;
  std::size_t end = start;
  while (end < text.size() && is_variable_name_byte(text[end])) ++end;
  return end;
}

std::vector<VariableReferenceSpan> variable_reference_spans(std::string_view text) {
  // Byte steps suffice: "$" and the name characters are ASCII, and no byte
  // of a multi-byte UTF-8 character is.
  std::vector<VariableReferenceSpan> spans;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '$') {
      ++at;
      continue;
    }
    const std::size_t end = variable_name_end(text, at + 1);
    spans.push_back({.start = at, .end = end});
    at = end;
  }
  return spans;
}

std::vector<std::string> variable_names_in_text_preserving_order(std::string_view text) {
  std::vector<std::string> names;
  for (const VariableReferenceSpan span : variable_reference_spans(text)) {
    if (!span.has_name()) continue;
    const std::string_view name = text.substr(span.start, span.end - span.start);
    if (std::ranges::find(names, name) == names.end()) names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> variable_names_in_text(std::string_view text) {
  std::vector<std::string> names = variable_names_in_text_preserving_order(text);
  std::ranges::sort(names);
  return names;
}

std::string canonical_scss_variable_name(std::string_view text) {
  std::string_view name = zavel_value_lattice::trim_white_space(text);
  if (name.starts_with('$')) name.remove_prefix(1);
  return "$" + with_hyphens(name);
}

std::string canonical_scss_callable_name(std::string_view name) {
  return with_hyphens(zavel_value_lattice::trim_white_space(name));
}

std::optional<zavel_abstract_value::AbstractCssValueV0>
static_scss_binding_value(const ScssVariableBindings& bindings, std::string_view name) {
  const auto found = bindings.find(canonical_scss_variable_name(name));
  if (found == bindings.end()) return std::nullopt;
  return found->second;
}

}  // namespace zavel_scss_eval::static_stylesheet::variables
