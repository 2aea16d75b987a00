// The dialect names that the parser modes read from their input records.
#pragma once

#include "base/src/result.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <string>
#include <string_view>

namespace veridrive::main::dialect {

/// "css", "scss", "sass" (the indented syntax) or "less", exactly, to the
/// dialect. Any other text, the empty text and other letter cases included,
/// fails with "unsupported zavel parser style dialect: " and the text as given.
base::Result<zavel_syntax::StyleDialect> parse_zavel_parser_style_dialect(std::string_view text);

}  // namespace veridrive::main::dialect
