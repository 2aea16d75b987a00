/*
 * Maps a run-time split mode to one of two compile-time configurations of the shared splitter and
 * collects the pieces it reports. Each piece becomes a view into the input, its offsets shifted by
 * the caller's base. The comma-only entry point takes the same path.
 */
#include "zavel-value-lattice/src/segments.hpp"

#include "zavel-syntax/src/split.hpp"

namespace zavel_value_lattice {
namespace {

namespace split = zavel_syntax::split;

constexpr uint8_t VALUE_NESTING =
    split::PARENTHESES | split::BRACKETS | split::BRACES | split::STRINGS;
constexpr split::TopLevelSplit COMMAS{.separator = ',',
                                      .nesting = VALUE_NESTING,
                                      .balance = split::Balance::Strict,
                                      .empty = split::EmptyPiece::Fails};
constexpr split::TopLevelSplit WORDS{.separator = split::WHITE_SPACE,
                                     .nesting = VALUE_NESTING,
                                     .balance = split::Balance::Strict,
                                     .empty = split::EmptyPiece::Skipped};

template <split::TopLevelSplit HOW>
std::optional<std::vector<ValueSegmentV0>> split_segments(std::string_view value,
                                                          uint64_t base_offset) {
  std::vector<ValueSegmentV0> segments;
  const bool held =
      split::for_each_top_level_piece<HOW>(value, [&](std::string_view text, std::size_t start) {
        // The reported start counts from the first byte of `value`: 3 bytes found at 5 with a base
        // of 100 get start 105 and end 108.
        const uint64_t text_start = base_offset + start;
        segments.push_back({.text = text, .start = text_start, .end = text_start + text.size()});
      });
  // Pieces may already be collected when the splitter reports failure, so they are dropped here. A
  // blank value in white-space mode skips its empty pieces without failing; the second test makes
  // it absent too.
  if (!held || segments.empty()) return std::nullopt;
  return segments;
}

}  // namespace

std::optional<std::vector<ValueSegmentV0>>
split_top_level_segments(std::string_view value, uint64_t base_offset, SplitMode mode) {
  return mode == SplitMode::Comma ? split_segments<COMMAS>(value, base_offset)
                                  : split_segments<WORDS>(value, base_offset);
}

std::optional<std::vector<ValueSegmentV0>> split_top_level_value_arguments(std::string_view value,
                                                                           uint64_t base_offset) {
  return split_top_level_segments(value, base_offset, SplitMode::Comma);
}

}  // namespace zavel_value_lattice
