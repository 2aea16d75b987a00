// Selector facts: class, id and placeholder names declared by rule headers,
// read from the flat token list, and the CSS Modules scope tests of headers.
//
// Invariant: works on token lists, never on trees, so that it behaves the
// same in every dialect and on damaged input. Text comparisons of scope words
// ("@nest", "local", "global") are exact and case-sensitive.
// Invariant: the block scan keeps its pending blocks on the heap, so no
// nesting of the input, however deep, grows the call stack.
#pragma once

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/lex.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_parser::facts::selectors {

/// One name found in a header with the byte range of the token that carries
/// it: for a class, the text of the identifier after the dot (escapes kept);
/// for an id, the hash token's text without its leading `#`.
struct HeaderClassName {
  std::string_view name;  // a view into the source of the tokens
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const HeaderClassName&) const = default;
};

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

/// The key of one pushed selector fact: (name, start, kind, end).
struct SelectorFactKey {
  std::string name;
  uint32_t start = 0;
  ParsedSelectorFactKind kind = ParsedSelectorFactKind::Class;
  uint32_t end = 0;
  bool operator==(const SelectorFactKey&) const = default;
};

/// Orders fact keys; transparent, so a key can be looked up by a borrowed
/// name before any text is copied.
struct SelectorFactKeyLess {
  using is_transparent = void;
  struct View {
    std::string_view name;
    uint32_t start = 0;
    ParsedSelectorFactKind kind = ParsedSelectorFactKind::Class;
    uint32_t end = 0;
  };
  static View view(const SelectorFactKey& key) { return {key.name, key.start, key.kind, key.end}; }
  static View view(const View& key) { return key; }
  static bool less(const View& a, const View& b) {
    // Spans first: they differ far more often than names and compare faster.
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.name < b.name;
  }
  template <typename A, typename B> bool operator()(const A& a, const B& b) const {
    return less(view(a), view(b));
  }
};

/// The deduplication set of one scan: one key per fact pushed. One set
/// serves the whole scan of a source.
using SelectorFactKeySet = std::set<SelectorFactKey, SelectorFactKeyLess>;

/// A half-open index range [first, end) of a token list.
using TokenIndexRange = std::pair<std::size_t, std::size_t>;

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
/// parents extended by an ampersand suffix, or the class names of the last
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

/// "global" or "local" when the header is the bare scope marker ":global" or
/// ":local" (whatever follows it, except a parenthesis); none otherwise,
/// also for an at-rule header.
std::optional<std::string_view>
css_module_block_scope_marker_in_header(std::span<const lex::Token> tokens, std::size_t first,
                                        std::size_t end);

/// Whether the header names nothing local: it holds ":global" and no class
/// name outside parentheses, and no local function with names.
bool css_module_header_is_global_only(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end);

}  // namespace zavel_parser::facts::selectors
