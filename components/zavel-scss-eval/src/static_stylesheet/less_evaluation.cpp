#include "zavel-scss-eval/src/static_stylesheet/less_evaluation.hpp"

#include "zavel-scss-eval/src/static_stylesheet/less_strings.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-syntax/src/utf8.hpp"

namespace zavel_scss_eval::static_stylesheet::less_evaluation {

using declarations::StaticStylesheetByteRange;

std::optional<std::string>
StaticLessDynamicValues::preserve_static_less_dynamic_escaped_string_value(
    std::string_view value) const {
  auto kept = less_strings::preserve_static_less_dynamic_escaped_string_value(value);
  if (!kept) return std::nullopt;
  return std::move(kept->text);
}

std::optional<std::pair<std::string, std::size_t>>
static_less_indirect_variable_reference_at(std::string_view source, std::size_t position) {
  if (position + 2 >= source.size() || source.compare(position, 2, "@@") != 0) return std::nullopt;
  const std::size_t end =
      variable_references::static_stylesheet_variable_name_end(source, position + 2);
  if (end == position + 2) return std::nullopt;
  return std::pair{std::string(source.substr(position, end - position)), end};
}

bool static_less_variable_reference_is_indirect_inner(std::string_view source,
                                                      std::size_t position) {
  return position > 0 && position <= source.size() && source[position - 1] == '@';
}

std::optional<StaticLessIndirectReferenceEdits>
collect_static_less_indirect_variable_reference_edits(
    std::string_view source, const less_variables::StaticLessLookupContext& context,
    const declarations::StaticStylesheetByteRangeSet& excluded) {
  StaticLessIndirectReferenceEdits result;
  std::size_t at = 0;
  while (at < source.size()) {
    const char byte = source[at];
    if (byte == '"' || byte == '\'') {
      ++at;
      while (at < source.size() && source[at] != byte) at += source[at] == '\\' ? 2 : 1;
      ++at;
      continue;
    }
    if (source.compare(at, 2, "/*") == 0) {
      const std::size_t close = source.find("*/", at + 2);
      if (close == std::string_view::npos) return std::nullopt;
      at = close + 2;
      continue;
    }
    if (source.compare(at, 2, "//") == 0) {
      const std::size_t line_end = source.find('\n', at + 2);
      at = line_end == std::string_view::npos ? source.size() : line_end;
      continue;
    }
    const auto reference = static_less_indirect_variable_reference_at(source, at);
    if (!reference) {
      ++at;
      continue;
    }
    const auto& [name, end] = *reference;
    if (!excluded.contains(at)) {
      const auto scope = scopes::static_stylesheet_innermost_scope(context.scopes, at);
      if (!scope) return std::nullopt;
      less_variables::StaticLessActiveSet active;
      auto value = less_variables::resolve_static_less_variable_value_in_scope(name, *scope,
                                                                               context, active);
      if (!value) return std::nullopt;
      result.replacements.push_back(
          reports::resolved_replacement_value(name, at, end, value->text));
      result.edits.push_back({.replacement = std::move(value->text), .start = at, .end = end});
      result.covered.push_back({.start = at, .end = end});
    }
    at = end;
  }
  return result;
}

}  // namespace zavel_scss_eval::static_stylesheet::less_evaluation
