// The dialect names that the parser modes read from their input records.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace veridrive::main::dialect {

/// "css", "scss", "sass" (the indented syntax) or "less", exactly, to the
/// dialect. Any other text, the empty text and other letter cases included,
/// fails with "unsupported zavel parser style dialect: " and the text as given.
tl::expected<zavel_syntax::StyleDialect, std::string>
parse_zavel_parser_style_dialect(std::string_view text);

}  // namespace veridrive::main::dialect
