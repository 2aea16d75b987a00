/*
 * Finds a dialect by comparing the text with the name dialect_name gives each listed one, so no
 * second spelling table is kept; unmatched text becomes an error quoting it.
 */
#include "veridrive/src/main/dialect.hpp"

namespace veridrive::main::dialect {

base::Result<zavel_syntax::StyleDialect> parse_zavel_parser_style_dialect(std::string_view text) {
  using zavel_syntax::StyleDialect;
  for (const StyleDialect dialect :
       {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Sass, StyleDialect::Less}) {
    if (zavel_syntax::dialect_name(dialect) == text) return dialect;
  }
  return tl::make_unexpected("unsupported zavel parser style dialect: " + std::string(text));
}

}  // namespace veridrive::main::dialect
