// Slices of a source text as the product records cut them: on code-point
// boundaries only, trimmed of Unicode white space.
//
// Invariant: pure functions over byte strings; a slice never cuts a code
// point, so every text they return is as well-formed as the source.
#pragma once

#include "zavel-parser/src/spans.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_parser::public_product {

/// The length of the Unicode white space code point that starts at `at`, or
/// 0: the ASCII controls tab to carriage return, space, U+0085, U+00A0,
/// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000,
/// matched on their UTF-8 bytes.
std::size_t white_space_length_at(std::string_view text, std::size_t at);

/// The length of the white space code point that ends at `end`, or 0.
std::size_t white_space_length_before(std::string_view text, std::size_t end);

std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space(std::string_view text);

/// The pieces of `text` between runs of white space, joined by one space.
std::string collapse_white_space(std::string_view text);

/// The text of `source` from `start` to `end`; none when the range is
/// reversed, runs past the source or cuts a code point (as `utf8` decodes it).
std::optional<std::string_view> source_slice(std::string_view source, uint64_t start, uint64_t end);

/// The trimmed `source_slice` under `span`; none without a span or a slice.
/// A view into `source`.
std::optional<std::string_view> trimmed_source_slice(std::string_view source,
                                                     std::optional<spans::ParserByteSpanV0> span);

/// The same, copied.
std::optional<std::string> trimmed_source_text(std::string_view source,
                                               std::optional<spans::ParserByteSpanV0> span);

}  // namespace zavel_parser::public_product
