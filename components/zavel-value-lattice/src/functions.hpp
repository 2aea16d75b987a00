// Function calls inside CSS value texts: the argument lists and inner texts of
// whole calls, the parenthesis that closes a call, and the generic dispatcher
// that folds the calls of a caller's function table innermost first.
//
// Invariants: texts are read as written, with the string and bracket rules of
// the top-level scanner; function names compare with ASCII letters folded.
// Nothing fails loudly: what cannot be read is absent and the caller keeps the
// text. The dispatcher owns no functions: callers pass tables of names and
// handlers. Nothing here recurses, and a substitution pass reads each byte of
// the value a bounded number of times for a given table, so deeply nested
// calls cost no more than flat text. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_value_lattice::functions {

/// Whether `value` calls var(), env() or attr() anywhere, nested calls
/// included: the name (ASCII case folded) right before a "(" and not the tail
/// of a longer name ("myvar(", "x-env("). Such a value is known only once the
/// reference is substituted, at computed-value time. Quoted strings are not
/// skipped: a name inside one counts, which errs on the side of reading the
/// value as unknown.
bool calls_substitution_function(std::string_view value);

/// The comma-separated top-level arguments of `value`, trimmed and copied;
/// absent under the same rules as the top-level scanner's comma mode.
std::optional<std::vector<std::string>> split_top_level_value_arguments(std::string_view value);

/// The white-space-separated top-level components of `value`, copied.
std::optional<std::vector<std::string>>
split_top_level_whitespace_value_components(std::string_view value);

/// The text between "(" and the final ")" of a trimmed `value` that begins
/// with `function_name` (ASCII case folded) immediately followed by "(" and
/// ends with ")"; a view into `value`, untrimmed, empty for "f()". The final
/// ")" is not checked to close the first "(": a caller that splits the inner
/// text finds out.
std::optional<std::string_view> parse_whole_function_value_inner(std::string_view value,
                                                                 std::string_view function_name);

/// The inner text of a whole call of `function_name`, split on top-level
/// commas and copied.
std::optional<std::vector<std::string>>
parse_whole_function_value_arguments(std::string_view value, std::string_view function_name);

/// The byte index of the ")" that closes the "(" at `open_index`, counting
/// parentheses only and skipping quoted strings (with backslash escapes);
/// absent when no "(" is there or the text ends first.
std::optional<std::size_t> matching_function_call_end(std::string_view value,
                                                      std::size_t open_index);

/// Folds one whole call (from the first byte of its name to its closing ")")
/// into its replacement text, or declines with absent. A plain function, so
/// that tables of handlers are constant data.
using StaticFunctionHandler = std::optional<std::string> (*)(std::string_view call);

/// One row of a caller's function table. `name` is the function name as
/// written in CSS, possibly namespaced ("math.abs"); a table is an ordered
/// list of rows, and the first row that matches a call serves it.
struct StaticFunctionRow {
  std::string_view name;
  StaticFunctionHandler handler = nullptr;
  bool operator==(const StaticFunctionRow&) const = default;
};

/// An ordered function table with an index of its names, so that finding
/// the row that serves a call costs one read of the name and one look-up,
/// however long the table. Immutable after construction, any thread. Build
/// it once beside the rows it indexes: it borrows them, and they must
/// outlive it.
///
/// Every row name is non-empty and made of name bytes (ASCII letters,
/// digits, "-", "." and "_"), so a name followed by "(" is exactly the run
/// of name bytes before that "("; or it is the lone "%" of Less's format
/// function, which no name byte continues.
class StaticFunctionTable {
public:
  explicit StaticFunctionTable(std::span<const StaticFunctionRow> rows);

  std::span<const StaticFunctionRow> rows() const { return rows_; }

  /// The first row whose name equals `name` with ASCII letters folded, or
  /// none.
  std::optional<StaticFunctionRow> find(std::string_view name) const;

private:
  std::span<const StaticFunctionRow> rows_;
  // Lower-cased names with the index of the first row of that name, sorted
  // by name.
  std::vector<std::pair<std::string, std::size_t>> index_;
  std::size_t longest_name_ = 0;
};

/// The first byte at or after `from` that is a quote or may start a call:
/// `static_css_function_at` finds no call at any byte before it, so a scan
/// for calls outside strings may step straight there. The value's size when
/// neither is left.
std::size_t next_call_start_or_quote(std::string_view value, std::size_t from);

/// The first row of `table` whose name (ASCII case folded) starts a call at
/// byte `position` of `value`: the name is followed there by "(". None when
/// the byte before `position` is an ASCII letter, a digit, "-", "." or "_"
/// (the position is inside a longer name, as "abs" in "x-abs(" or
/// "math.abs("), or when `position` is past the end.
std::optional<StaticFunctionRow> static_css_function_at(std::string_view value,
                                                        std::size_t position,
                                                        const StaticFunctionTable& table);

/// One pass over `value` that replaces each innermost call of `table` outside
/// quoted strings by its handler's text. A call that holds another call of the
/// table is left for a later pass; a call whose handler declines stays, and
/// the calls inside it are still folded. Unbalanced calls stay as written.
/// Absent when nothing was replaced, and when a string ends in a lone
/// backslash at the very end of the value. Replacement texts are taken as
/// they are, not scanned again in the same pass.
std::optional<std::string>
substitute_static_css_function_references_in_value(std::string_view value,
                                                   const StaticFunctionTable& table);

/// Passes of `substitute_static_css_function_references_in_value`, each over
/// the previous result, until one changes nothing or
/// `MAX_SUBSTITUTION_PASSES` have run; the last text that differs from its
/// input. Absent when the first pass changes nothing. So at most that many
/// levels of nested calls fold in one call of this function.
std::optional<std::string>
substitute_static_css_function_references_in_value_until_stable(std::string_view value,
                                                                const StaticFunctionTable& table);

/// How many passes the until-stable substitution runs at most.
inline constexpr std::size_t MAX_SUBSTITUTION_PASSES = 8;

}  // namespace zavel_value_lattice::functions
