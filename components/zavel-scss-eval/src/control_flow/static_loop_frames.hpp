// The values a loop's variables take, one set per iteration, read from the
// header of an SCSS or indented-syntax `@for` or `@each` without evaluating
// anything but what the caller's resolver hands back: the `@for` header's
// parts and the integers it runs through, and the frames of an `@each` over
// a list, a map or a list of tuples. Loop unrolling, `@return`s inside
// loops and the control-flow value analysis read loops through here.
//
// Invariants: every operation answers the whole result or none, and none
// means the loop is not static (the caller leaves it as written); at most
// `MAX_STATIC_LOOP_ITERATIONS` values or frames. A value unit (a quoted
// string, a bracketed group, one character) is never cut by a splitter.
// Offsets are bytes on character boundaries; value units are scanned as the
// built-ins' collection helpers scan them. Pure functions, any thread.
#pragma once

#include "zavel-scss-eval/src/static_stylesheet/scss_arguments.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_loop_frames {

/// Values of one `@for` or frames of one `@each` past this many are not
/// enumerated: the loop is not static.
inline constexpr std::size_t MAX_STATIC_LOOP_ITERATIONS = 64;

/// An `@for` header read as «$var from START to|through END»; the bounds
/// are texts, trimmed and never empty, not yet evaluated.
struct StaticScssForLoopHeader {
  std::string variable;  // as written, with its "$"
  std::string start;
  std::string end;
  bool inclusive = false;  // "through"
  bool operator==(const StaticScssForLoopHeader&) const = default;
};

/// The bindings of one `@each` iteration: (variable as written with its
/// "$", item text trimmed), in header order.
using StaticScssLoopBindingFrame = std::vector<std::pair<std::string, std::string>>;

/// What the caller knows of an `@each` source: the list text the trimmed
/// source stands for, or none to read the source as written.
using StaticScssLoopSourceResolver = std::function<std::optional<std::string>(std::string_view)>;

/// The parts of the `@for` header `header` (the text between "@for" and the
/// block): exactly one variable before "from", then the earlier of the
/// whole words "to" and "through" (ASCII case folded) ending the start
/// bound. None otherwise, or with an empty bound.
std::optional<StaticScssForLoopHeader> parse_static_scss_for_loop_header(std::string_view header);

/// The integers from `start` towards `end` in steps of one, `end` included
/// only when `inclusive`; equal bounds give one value inclusive and none
/// exclusive. None past `MAX_STATIC_LOOP_ITERATIONS` values.
std::optional<std::vector<int32_t>> static_scss_for_loop_values(int32_t start, int32_t end,
                                                                bool inclusive);

/// The frames of the `@each` header `header` («$vars in SOURCE»), the
/// source read as `resolve` answers it: two variables a map first, two or
/// more a list of tuples, one a list of single items (1 to 64). None
/// otherwise; a header with several variables never falls back to single
/// items.
std::optional<std::vector<StaticScssLoopBindingFrame>>
parse_static_scss_each_loop_binding_frames(std::string_view header,
                                           const StaticScssLoopSourceResolver& resolve);

/// The items of `list`, read through one outer "(" or "[" container: its
/// top-level comma pieces when there are at least two, else its top-level
/// white-space pieces. None for an empty container and for a map (a piece
/// with a top-level colon), whose iterations are no single items.
std::optional<std::vector<std::string>> parse_static_scss_each_single_values(std::string_view list);

/// The (key, value) entries of `list`, a parenthesised map whose keys and
/// values are non-empty and hold no "$".
std::optional<std::vector<std::pair<std::string, std::string>>>
parse_static_scss_each_map_entries(std::string_view list);

/// The tuples of `list`, each of `arity` parts: tuples separated by top-level
/// commas, parts by commas or else white space, an outer container around a
/// list or a tuple read through; every part non-empty, without "$" and
/// without a top-level colon.
std::optional<std::vector<std::vector<std::string>>>
parse_static_scss_each_tuple_entries(std::string_view list, std::size_t arity);

/// `text` split at top-level commas into trimmed pieces; none for an empty
/// piece (so for a blank text and a trailing comma) or an unscannable unit.
std::optional<std::vector<std::string>> split_static_scss_top_level(std::string_view text);

/// `text` split at runs of top-level ASCII white space; empty pieces are
/// dropped, so a blank text gives an empty list. None for an unscannable
/// unit.
std::optional<std::vector<std::string>>
split_static_scss_top_level_whitespace(std::string_view text);

/// The first top-level ":" of `text`: none, found at its byte index, or
/// malformed when a unit before it cannot be scanned.
static_stylesheet::scss_arguments::StaticScssTopLevelColon
static_scss_top_level_separator_index(std::string_view text);

/// The trimmed inside of `text` when, trimmed, it is one "(" or "[" group
/// from its first byte to its last; none otherwise.
std::optional<std::string_view> strip_static_scss_outer_container(std::string_view text);

/// `header` split around the first whole-word `keyword` (ASCII case folded,
/// between ASCII white space or the header's ends), neither side trimmed;
/// none without one. Views into `header`.
std::optional<std::pair<std::string_view, std::string_view>>
static_scss_split_header_at_keyword(std::string_view header, std::string_view keyword);

}  // namespace zavel_scss_eval::static_loop_frames
