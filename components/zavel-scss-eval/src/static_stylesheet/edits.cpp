/*
 * Sorts a batch of byte-range replacements, checks them against the text in one walk and splices
 * them in during a second walk. The splicing walk relies on the order and bounds that the checking
 * walk establishes, so a list has to be normalized against the same text before it is applied.
 */
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cassert>

namespace zavel_scss_eval::static_stylesheet::edits {

using zavel_syntax::utf8::is_boundary;

std::optional<std::vector<StaticStylesheetEvaluationEdit>>
normalize_static_stylesheet_evaluation_edits(std::string_view text,
                                             std::vector<StaticStylesheetEvaluationEdit> edits) {
  std::stable_sort(edits.begin(), edits.end(),
                   [](const auto& left, const auto& right) { return left.start < right.start; });
  // Only neighbours are compared: A, A at one offset becomes A, while A, B, A keeps all three.
  // This has to come before the overlap check, where a repeated replacement of 3..5 would fail
  // with its start 3 below the previous end 5.
  edits.erase(std::unique(edits.begin(), edits.end()), edits.end());
  std::size_t previous_end = 0;
  for (const StaticStylesheetEvaluationEdit& edit : edits) {
    if (edit.start < previous_end || edit.end < edit.start || edit.end > text.size()) {
      return std::nullopt;
    }
    if (!is_boundary(text, edit.start) || !is_boundary(text, edit.end)) {
      return std::nullopt;
    }
    previous_end = edit.end;
  }
  return edits;
}

std::string apply_normalized_static_stylesheet_evaluation_edits(
    std::string_view text, const std::vector<StaticStylesheetEvaluationEdit>& edits) {
  // Forward, copying the text between edits: the same result as replacing
  // from the last edit back, in one pass.
  std::string output;
  std::size_t copied = 0;
  for (const StaticStylesheetEvaluationEdit& edit : edits) {
    assert(copied <= edit.start && edit.start <= edit.end && edit.end <= text.size() &&
           "edits applied without normalizing them");
    // For "abcdef" with 2..4 replaced by "X" this appends "ab", then "X", and leaves "ef" for the
    // tail.
    output.append(text.substr(copied, edit.start - copied));
    output += edit.replacement;
    copied = edit.end;
  }
  output.append(text.substr(copied));
  return output;
}

std::optional<std::string>
apply_static_stylesheet_evaluation_edits(std::string_view text,
                                         std::vector<StaticStylesheetEvaluationEdit> edits) {
  const auto normalized = normalize_static_stylesheet_evaluation_edits(text, std::move(edits));
  if (!normalized) return std::nullopt;
  return apply_normalized_static_stylesheet_evaluation_edits(text, *normalized);
}

}  // namespace zavel_scss_eval::static_stylesheet::edits
