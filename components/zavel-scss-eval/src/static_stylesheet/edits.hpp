// Text edits on a stylesheet or on a body text being rendered: every step of
// the static evaluator gives its result as such edits, and this module turns
// the edits of many steps into one text.
//
// Invariants: an edit list is applied whole or not at all; overlapping edits
// and edits outside the text are refused, never clipped. Offsets are bytes,
// and an edit that would cut a UTF-8 character in two is refused too, so the
// result of valid text is valid text. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::edits {

/// Replace the bytes from `start` to `end` (exclusive) by `replacement`; an
/// empty replacement removes them, and `start` equal to `end` inserts.
struct StaticStylesheetEvaluationEdit {
  std::string replacement;
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const StaticStylesheetEvaluationEdit&) const = default;
};

/// `edits` ordered by start (a stable sort, so insertions at one offset keep
/// the order they were appended in), with each edit equal to the one before
/// it dropped. None when two edits overlap (touching is fine), an edit ends
/// before it starts or past the end of `text`, or an offset falls inside a
/// UTF-8 character of `text`.
std::optional<std::vector<StaticStylesheetEvaluationEdit>>
normalize_static_stylesheet_evaluation_edits(std::string_view text,
                                             std::vector<StaticStylesheetEvaluationEdit> edits);

/// `text` with normalized `edits` applied; insertions at one offset come out
/// in list order.
std::string apply_normalized_static_stylesheet_evaluation_edits(
    std::string_view text, const std::vector<StaticStylesheetEvaluationEdit>& edits);

/// Normalizes then applies; none when normalizing refuses. No edits give a
/// copy of `text`.
std::optional<std::string>
apply_static_stylesheet_evaluation_edits(std::string_view text,
                                         std::vector<StaticStylesheetEvaluationEdit> edits);

}  // namespace zavel_scss_eval::static_stylesheet::edits
