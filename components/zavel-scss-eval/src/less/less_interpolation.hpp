// Less interpolation ("@{name}") turned into native edits where the
// evaluator can place it: in a selector that opens a block (`.btn-@{name} {`),
// as a whole property name inside a block (`@{prop}: red`), and inside a
// quoted string of a declaration value, where an escaped string
// (`~"@{name}-x"`) becomes its content with the values spliced in.
//
// Invariants: all or nothing: an interpolation the evaluator can neither
// place nor resolve gives none, and the module is then not evaluated. Quoted
// interpolations inside variable, mixin and ruleset declarations stay as
// written (they are read where those are used); nothing in a comment is an
// interpolation. Every scan is linear in the source. Pure functions, any
// thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/less/less_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_interpolation {

/// Where a text's quoted strings are open, found in one scan from its
/// start: quotes open and close strings, a backslash in a string takes the
/// next byte, "/*" to "*/" and "//" to the line's end are skipped outside
/// strings, and the scan stops at a comment that never ends. A position is
/// inside a string from just after its opening quote up to and including
/// its closing quote (to the end of the text when it never closes).
/// Immutable after construction.
class StaticLessQuotedStringRanges {
public:
  explicit StaticLessQuotedStringRanges(std::string_view text);
  /// Whether a string is open at `position` (clamped to the text's length);
  /// never at 0.
  bool contains(std::size_t position) const;

private:
  std::vector<declarations::StaticStylesheetByteRange> open_;  // by start, disjoint
  std::size_t size_ = 0;
};

/// Whether a quoted string of `source` is open at `position`; one question
/// of `StaticLessQuotedStringRanges`.
bool static_less_position_is_inside_quoted_string(std::string_view source, std::size_t position);

/// The interpolation edits of `source` (lexed as `tokens`, with the lookup
/// data of `context`): first the selector and property-name edits in token
/// order, then the string edits in source order. Interpolations inside
/// `mixin_declaration_ranges` or `detached_ruleset_declaration_ranges` must
/// be quoted, and are left there. None for an interpolation that is not of
/// the plain `@{name}` shape, stands elsewhere, sits at the root as a
/// property name, names no variable or one whose value does not fit where
/// it goes; and for a block comment or string the scan cannot close.
std::optional<std::vector<edits::StaticStylesheetEvaluationEdit>>
collect_static_less_interpolation_edits(
    std::string_view source, std::span<const zavel_parser::lex::Token> tokens,
    const less_variables::StaticLessLookupContext& context,
    const declarations::StaticStylesheetByteRangeSet& mixin_declaration_ranges,
    const declarations::StaticStylesheetByteRangeSet& detached_ruleset_declaration_ranges);

}  // namespace zavel_scss_eval::static_stylesheet::less_interpolation
