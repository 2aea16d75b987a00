/*
 * Turns the text of loop headers into plain data, giving up with an absent result when a header
 * cannot be read statically. For an @each, the header is split at "in", its source is resolved
 * through the bindings, and the resulting text is read as map entries, tuples or single items, one
 * frame per iteration. For an @for, reading the header and enumerating the integers are separate
 * steps: the bounds stay text in the first, and the caller supplies them as integers to the
 * second. Nothing is kept between calls, and callers reach the functions through one constant
 * table.
 */
#include "zavel-scss-eval/src/control_flow/loop_parsers.hpp"

#include "zavel-scss-eval/src/control_flow/loop_values.hpp"
#include "zavel-scss-eval/src/value_eval/collection.hpp"
#include "zavel-value-lattice/src/lib.hpp"

namespace zavel_scss_eval::control_flow::loop_parsers {
namespace {

namespace collection = value_eval::collection;

std::string_view trim(std::string_view text) { return zavel_value_lattice::trim_white_space(text); }

// Commas take precedence over white space: "a b, c d" gives two items, while "a b c" has no comma
// to split at and falls to the white-space split. If that also fails, the comma result is returned
// as it is, either a lone item or absent.
std::optional<std::vector<std::string>> each_single_values(std::string_view list) {
  const std::string_view trimmed = trim(list);
  const std::string_view items =
      collection::strip_static_scss_outer_container(trimmed).value_or(trimmed);
  auto commas = collection::split_static_scss_top_level(items, ',');
  if (commas && commas->size() >= 2) return commas;
  if (auto spaces = collection::split_static_scss_top_level_whitespace(items)) return spaces;
  return commas;
}

// The frames of `names` read off `source`: map entries for two names, tuples
// of as many items for more, single items for one.
std::optional<std::vector<StaticScssLoopFrame>>
frames_of_source(const std::vector<std::string>& names, std::string_view source) {
  std::vector<StaticScssLoopFrame> frames;
  if (names.size() == 2) {
    // A source that does not parse as a map falls through to the tuple reading below, so two names
    // can also be filled from a list of pairs.
    if (const auto entries = collection::parse_static_scss_map_entries(source)) {
      for (const collection::StaticScssMapEntry& entry : *entries) {
        frames.push_back({{names[0], entry.key}, {names[1], entry.value}});
      }
      return frames;
    }
  }
  const auto items = each_single_values(source);
  if (!items) return std::nullopt;
  for (const std::string& item : *items) {
    if (names.size() == 1) {
      frames.push_back({{names[0], item}});
      continue;
    }
    const std::string_view tuple =
        collection::strip_static_scss_outer_container(item).value_or(item);
    auto parts = collection::split_static_scss_top_level(tuple, ',');
    if (!parts || parts->size() < 2)
      parts = collection::split_static_scss_top_level_whitespace(tuple);
    // One item of the wrong length makes the whole result absent, so no partial list of iterations
    // gets out. With three names, "x 1 2" fills a frame but "x 1" rejects the source.
    if (!parts || parts->size() != names.size()) return std::nullopt;
    StaticScssLoopFrame& frame = frames.emplace_back();
    for (std::size_t at = 0; at < names.size(); ++at) frame.emplace_back(names[at], (*parts)[at]);
  }
  return frames;
}

std::optional<std::vector<StaticScssLoopFrame>>
each_loop_binding_frames(std::string_view header, const variables::ScssVariableBindings& bindings) {
  const auto split = loop_values::split_header_at_keyword(header, "in");
  if (!split) return std::nullopt;
  const std::vector<std::string> names =
      variables::variable_names_in_text_preserving_order(split->first);
  const std::string_view source = trim(split->second);
  if (names.empty() || source.empty()) return std::nullopt;
  // When the bindings give no static text, the source is read as written.
  const std::string text =
      loop_values::static_each_source_text(source, bindings).value_or(std::string(source));
  auto frames = frames_of_source(names, text);
  // A list that is too long is dropped whole, not cut to the limit: 64 frames pass, 65 give none.
  if (frames && frames->size() > MAX_STATIC_LOOP_VALUES) return std::nullopt;
  return frames;
}

std::optional<StaticScssForLoopHeader> for_loop_header(std::string_view header) {
  const auto from = loop_values::split_header_at_keyword(header, "from");
  if (!from) return std::nullopt;
  const std::vector<std::string> names =
      variables::variable_names_in_text_preserving_order(from->first);
  if (names.size() != 1) return std::nullopt;
  // Whichever of "to" and "through" comes first ends the start bound.
  auto bounds = loop_values::split_header_at_keyword(from->second, "to");
  bool inclusive = false;
  const auto through = loop_values::split_header_at_keyword(from->second, "through");
  // Both first parts start at the same character, so the shorter one belongs to the earlier
  // keyword.
  if (through && (!bounds || through->first.size() < bounds->first.size())) {
    bounds = through;
    inclusive = true;
  }
  if (!bounds) return std::nullopt;
  StaticScssForLoopHeader read{.variable = names.front(),
                               .start = std::string(trim(bounds->first)),
                               .end = std::string(trim(bounds->second)),
                               .inclusive = inclusive};
  if (read.start.empty() || read.end.empty()) return std::nullopt;
  return read;
}

// The direction follows the bounds: 3 to 1 exclusive has step -1 and last 2, so count is 2 and the
// values are 3, 2; inclusive adds 1. The arithmetic is 64-bit because the distance between two
// int32_t bounds can overflow 32 bits.
std::optional<std::vector<int32_t>> for_loop_values(int32_t start, int32_t end, bool inclusive) {
  const int64_t step = end < start ? -1 : 1;
  const int64_t last = inclusive ? int64_t{end} : int64_t{end} - step;
  const int64_t count = inclusive || start != end ? (last - start) * step + 1 : 0;
  // Tested before the vector is filled, so a huge range costs nothing.
  if (count > static_cast<int64_t>(MAX_STATIC_LOOP_VALUES)) return std::nullopt;
  std::vector<int32_t> values;
  for (int64_t at = 0; at < count; ++at) values.push_back(static_cast<int32_t>(start + at * step));
  return values;
}

// The initialisers must keep the order in which the struct declares its fields.
constexpr ScssStaticLoopParsers STAND_IN_PARSERS{
    .each_loop_binding_frames = each_loop_binding_frames,
    .each_single_values = each_single_values,
    .for_loop_header = for_loop_header,
    .for_loop_values = for_loop_values,
};

}  // namespace

// The table has static storage, so the reference stays valid for the whole program.
const ScssStaticLoopParsers& static_scss_loop_parsers() { return STAND_IN_PARSERS; }

}  // namespace zavel_scss_eval::control_flow::loop_parsers
