// Selector facts: class, id and placeholder names declared by rule headers,
// read from the flat token list, and the CSS Modules scope tests of headers.
//
// Invariant: works on token lists, never on trees, so that it behaves the
// same in every dialect and on damaged input. Text comparisons of scope words
// ("@nest", "local", "global") are exact and case-sensitive.
// Invariant: the block scan keeps its pending blocks on the heap, so no
// nesting of the input, however deep, grows the call stack.
#pragma once

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-parser/src/selector_scan.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_parser::facts::selectors {

using selector_scan::HeaderClassName;
using selector_scan::TokenIndexRange;

/// One subject class name of a rule's selector after ampersand resolution;
/// the branches of a rule are the parents of the rules nested in its block.
/// `simple_root` is set for the lone class of a rule without parents and is
/// copied by a suffix branch from its parent; only such branches take a
/// nested ampersand suffix (`&-x`, `&__x`).
struct SelectorBranch {
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0;
  bool simple_root = false;
  bool operator==(const SelectorBranch&) const = default;
};

/// The deduplication set of one scan: one key (name, start, end, kind) per
/// fact pushed. One set serves the whole scan of a source. It keeps its own
/// copies of the names, so it may outlive the tokens it was filled from.
/// A flat table rather than a node per key: a scan of a large sheet asks it
/// once or twice per name of every rule header.
class SelectorFactKeySet {
public:
  /// Records the key; false when it was there already.
  bool insert(std::string_view name, uint32_t start, uint32_t end, ParsedSelectorFactKind kind);
  std::size_t size() const { return size_; }
  /// Makes room for `count` keys, so that a scan that knows about how many
  /// facts it will push does not rehash the table as it fills.
  void reserve(std::size_t count);

private:
  // Offsets are 32-bit, as a parse's are: a rule whose list names thousands
  // of classes asks for a slot per class.
  struct Slot {
    uint32_t name_offset = 0;  // into `names_`
    uint32_t name_size = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    ParsedSelectorFactKind kind = ParsedSelectorFactKind::Class;
    bool is_used = false;
  };
  static_assert(sizeof(Slot) == 20, "a slot per key, kept small");
  // Whether `count` keys fit `slot_count` slots: at most three quarters
  // full, which linear probing on spans, nearly all distinct, still reads in
  // a few steps.
  static bool fits(std::size_t count, std::size_t slot_count);
  static std::size_t hash(uint32_t start, uint32_t end, ParsedSelectorFactKind kind);
  void grow();
  // Rehashes the keys into a table of `slot_count` slots, a power of two.
  void rehash(std::size_t slot_count);

  std::vector<Slot> slots_;  // open addressing; the size is zero or a power of two
  std::string names_;        // the names of the keys, back to back
  std::size_t size_ = 0;
};

/// Appends the selector facts of the blocks in [first, end) of `tokens` to
/// `out`: the class names of rule headers, their branches resolved against
/// `parents` (nested ampersand suffixes included), id names and placeholder
/// names, recursing into the blocks of style rules, `@nest` and the wrapper
/// at-rules (`style_wrapper_at_rule`). `marker` is the CSS Modules scope
/// inherited from an enclosing block ("global", "local" or none); nothing is
/// pushed inside a global block. Every push goes through `seen`, so `out`
/// holds each (name, span, kind) once, in first-discovery order. Never fails:
/// an unclosed block reaches to `end`, stray closers and statements are
/// stepped over.
void collect_selector_facts_in_range(std::span<const lex::Token> tokens, std::size_t first,
                                     std::size_t end, std::span<const SelectorBranch> parents,
                                     std::optional<std::string_view> marker,
                                     SelectorFactKeySet& seen,
                                     std::vector<ParsedSelectorFact>& out);
/// The same over all the token views of a parse, read in place, with no
/// parents and no marker; `marks` are their statement marks
/// (`TokenCensus::statement_marks`), which spares the scan a pass of its own.
void collect_selector_facts(const scan::SourceTokens& tokens,
                            std::span<const scan::StatementMark> marks, SelectorFactKeySet& seen,
                            std::vector<ParsedSelectorFact>& out);

/// Appends the fact (name, start, end, kind) to `out` when its key is not in
/// `seen` yet, and records the key; otherwise drops `name`.
void push_selector_fact(std::vector<ParsedSelectorFact>& out, SelectorFactKeySet& seen,
                        std::string name, uint32_t start, uint32_t end,
                        ParsedSelectorFactKind kind = ParsedSelectorFactKind::Class);

/// The groups of the selector list [first, end): the ranges between commas
/// outside parentheses and brackets. An empty range is one empty group.
std::vector<TokenIndexRange> split_selector_groups(std::span<const lex::Token> tokens,
                                                   std::size_t first, std::size_t end);

/// The branches of the selector group [first, end) under `parents`: the names
/// of a leading `:local(...)` with the group's own class names, or the
/// parents extended by an ampersand suffix (a name right after the `&`, with
/// no trivia between: `&-x`, not `& x`), or the class names of the last
/// compound selector.
std::vector<SelectorBranch> resolve_selector_group(std::span<const lex::Token> tokens,
                                                   std::size_t first, std::size_t end,
                                                   std::span<const SelectorBranch> parents);

/// The class names of the header [first, end): a `Dot` outside parentheses
/// and brackets followed by an `Ident` or `CustomPropertyName`.
std::vector<HeaderClassName>
collect_class_selector_names_from_header(std::span<const lex::Token> tokens, std::size_t first,
                                         std::size_t end);

/// Pushes every class name of `collect_class_selector_names_from_header`
/// over [first, end) as a `Class` fact.
void push_class_selector_facts_from_header(std::vector<ParsedSelectorFact>& out,
                                           SelectorFactKeySet& seen,
                                           std::span<const lex::Token> tokens, std::size_t first,
                                           std::size_t end);

/// The id names of the header [first, end): every `Hash` token outside
/// parentheses and brackets, its text without the leading `#` characters,
/// with the span of the whole token.
std::vector<HeaderClassName>
collect_id_selector_facts_from_header(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end);

/// For a header that starts with the functional local form (":local("), the
/// class names inside its parentheses; the range is expected to end with the
/// closing parenthesis. None for any other header.
std::optional<std::vector<HeaderClassName>>
collect_local_function_selector_names(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end);

/// The CSS Modules scope tests of a header, which the grammar asks too.
using selector_scan::css_module_block_scope_marker_in_header;
using selector_scan::css_module_header_is_global_only;

}  // namespace zavel_parser::facts::selectors
