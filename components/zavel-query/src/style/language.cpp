#include "zavel-query/src/style/language.hpp"

namespace zavel_query::style::language {

std::optional<StyleLanguage> from_module_path(std::string_view path) {
  if (path.ends_with(".css")) return StyleLanguage::Css;
  if (path.ends_with(".scss")) return StyleLanguage::Scss;
  if (path.ends_with(".less")) return StyleLanguage::Less;
  return std::nullopt;
}

zavel_syntax::StyleDialect dialect_for_path(std::string_view path) {
  if (path.ends_with(".sass")) return zavel_syntax::StyleDialect::Sass;
  if (path.ends_with(".scss")) return zavel_syntax::StyleDialect::Scss;
  if (path.ends_with(".less")) return zavel_syntax::StyleDialect::Less;
  return zavel_syntax::StyleDialect::Css;
}

}  // namespace zavel_query::style::language
