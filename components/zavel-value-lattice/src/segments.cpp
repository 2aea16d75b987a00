#include "zavel-value-lattice/src/segments.hpp"

#include "zavel-syntax/src/split.hpp"

namespace zavel_value_lattice {

std::optional<std::vector<ValueSegmentV0>>
split_top_level_segments(std::string_view value, uint64_t base_offset, SplitMode mode) {
  namespace split = zavel_syntax::split;
  const split::TopLevelSplit how{
      .separator = mode == SplitMode::Comma ? ',' : split::WHITE_SPACE,
      .nesting = split::PARENTHESES | split::BRACKETS | split::BRACES | split::STRINGS,
      .balance = split::Balance::Strict,
      .empty = mode == SplitMode::Comma ? split::EmptyPiece::Fails : split::EmptyPiece::Skipped};
  std::vector<ValueSegmentV0> segments;
  const bool held =
      split::for_each_top_level_piece(value, how, [&](std::string_view text, std::size_t start) {
        const uint64_t text_start = base_offset + start;
        segments.push_back({.text = text, .start = text_start, .end = text_start + text.size()});
      });
  if (!held || segments.empty()) return std::nullopt;
  return segments;
}

std::optional<std::vector<ValueSegmentV0>> split_top_level_value_arguments(std::string_view value,
                                                                           uint64_t base_offset) {
  return split_top_level_segments(value, base_offset, SplitMode::Comma);
}

}  // namespace zavel_value_lattice
