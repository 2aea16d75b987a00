/*
 * Compares the path's end with each known ending in turn; the dot in ".css" keeps it from matching
 * "a.scss".
 */
#include "zavel-query/src/style/language.hpp"

namespace zavel_query::style::language {

std::optional<StyleLanguage> from_module_path(std::string_view path) {
  if (path.ends_with(".css")) return StyleLanguage::Css;
  if (path.ends_with(".scss")) return StyleLanguage::Scss;
  if (path.ends_with(".less")) return StyleLanguage::Less;
  return std::nullopt;
}

}  // namespace zavel_query::style::language
