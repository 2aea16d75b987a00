// White-space normalisation of short texts.
#pragma once

#include <string>
#include <string_view>

namespace zavel_transform_passes::helpers::ascii {

/// `text` with A to Z folded onto a to z.
std::string ascii_lowercase(std::string_view text);

/// The non-empty pieces of `text` between runs of white space (the Unicode
/// White_Space set), joined with one space; empty for a blank text.
std::string normalize_ascii_whitespace(std::string_view text);

}  // namespace zavel_transform_passes::helpers::ascii
