#include "zavel-parser/src/facts/selectors.hpp"

#include "zavel-parser/src/selector_scan.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-parser/src/token_cursor.hpp"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>

namespace zavel_parser::facts::selectors {
namespace {

using zavel_syntax::SyntaxKind;

// The scans below read a token list through `tokens[i]` and `tokens.size()`
// only, so that they run alike over a lexed token list and, without one being
// built, over the token views of a parse (`scan::SourceTokens`).

using selector_scan::class_names;
using selector_scan::for_each_class_name;
using selector_scan::for_each_header_name;
using selector_scan::HeaderNameKind;
using selector_scan::is_class_name_kind;
using selector_scan::is_ident_with_text;
using selector_scan::local_function_arguments;
using selector_scan::scope_marker;
using token_cursor::TokenCursor;

ParsedSelectorFactKind fact_kind(HeaderNameKind kind) {
  switch (kind) {
  case HeaderNameKind::Class:
    return ParsedSelectorFactKind::Class;
  case HeaderNameKind::Id:
    return ParsedSelectorFactKind::Id;
  case HeaderNameKind::Placeholder:
    return ParsedSelectorFactKind::Placeholder;
  }
  assert(false && "every header name kind has a fact kind");
  return ParsedSelectorFactKind::Class;
}

void push_fact(std::vector<ParsedSelectorFact>& out, SelectorFactKeySet& seen,
               std::string_view name, uint32_t start, uint32_t end, ParsedSelectorFactKind kind) {
  if (seen.insert(name, start, end, kind)) out.push_back({std::string(name), start, end, kind});
}

// -- Headers -------------------------------------------------------------------

// The header scans hand their names to a callback, so that the scan of a
// sheet keeps no list of them per header.

// Calls `visit(HeaderClassName)` for each name of kind `wanted` at the top
// level of [first, end).
template <class Tokens, class Visit>
void for_each_name_of_kind(const Tokens& tokens, std::size_t first, std::size_t end,
                           ParsedSelectorFactKind wanted, Visit&& visit) {
  for_each_header_name(tokens, first, end, [&](const HeaderClassName& name, HeaderNameKind kind) {
    if (fact_kind(kind) == wanted) visit(name);
  });
}

// Calls `visit(group_first, group_end)` for each group of the selector list
// [first, end).
template <class Tokens, class Visit>
void for_each_selector_group(const Tokens& tokens, std::size_t first, std::size_t end,
                             Visit&& visit) {
  std::size_t group = first;
  syntax_helpers::BracketDepth depth;
  for (std::size_t i = first; i < end; ++i) {
    if (tokens[i].kind == SyntaxKind::Comma && depth.is_top_level()) {
      visit(group, i);
      group = i + 1;
    }
    depth.step(tokens[i].kind);
  }
  visit(group, end);
}

bool is_compound_combinator(SyntaxKind kind) {
  return kind == SyntaxKind::Plus || kind == SyntaxKind::Tilde || kind == SyntaxKind::GreaterThan ||
         kind == SyntaxKind::DoublePipe || kind == SyntaxKind::ColumnCombinator;
}

// Kinds that can end a compound selector before a descendant combinator.
bool ends_compound(SyntaxKind kind) {
  return kind == SyntaxKind::Ident || kind == SyntaxKind::Hash || kind == SyntaxKind::RightParen ||
         kind == SyntaxKind::RightBracket || kind == SyntaxKind::Star ||
         kind == SyntaxKind::CustomPropertyName;
}

// Kinds that can start a compound selector after a descendant combinator.
bool starts_compound(SyntaxKind kind) {
  return kind == SyntaxKind::Ident || kind == SyntaxKind::Hash || kind == SyntaxKind::Dot ||
         kind == SyntaxKind::Colon || kind == SyntaxKind::LeftBracket || kind == SyntaxKind::Star ||
         kind == SyntaxKind::Ampersand || kind == SyntaxKind::DoubleColon ||
         kind == SyntaxKind::ScssPlaceholder;
}

// The index where the last compound selector of the group [first, end)
// starts: after its last combinator outside parentheses and brackets.
template <class Tokens>
std::size_t last_compound_start(const Tokens& tokens, std::size_t first, std::size_t end) {
  const TokenCursor cursor(tokens, first, end);
  std::size_t compound = first;
  std::optional<std::size_t> previous;  // the last significant token seen
  std::size_t following = first;        // cached next significant token
  syntax_helpers::BracketDepth depth;
  for (std::size_t i = first; i < end; ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (depth.is_top_level()) {
      if (is_compound_combinator(kind)) {
        compound = i + 1;
      } else if (kind == SyntaxKind::Whitespace && previous &&
                 ends_compound(tokens[*previous].kind)) {
        // A run of trivia shares one next significant token: look it up once.
        if (following <= i) following = cursor.next_significant(i);
        if (following < end && starts_compound(tokens[following].kind)) compound = i + 1;
      }
    }
    if (!syntax_helpers::is_trivia(kind)) previous = i;
    depth.step(kind);
  }
  return compound;
}

// What the branches of a header are resolved for: as the parents of the
// rules nested in its block as well as for their facts, or for the facts
// alone, when the block holds no nested rule. The facts come only from the
// branches a header's own class names do not cover, so a block without
// nested rules spares building the rest.
enum class BranchUse : uint8_t { ParentsAndFacts, FactsOnly };

// Appends the branches of the selector group [first, end) to `branches`, and
// returns how many of them, from the first appended, are not class names of
// the group at the top level of its header: the names a header's own class
// facts do not already cover. For `FactsOnly` it appends those alone.
template <class Tokens>
std::size_t resolve_group(const Tokens& tokens, std::size_t first, std::size_t end,
                          std::span<const SelectorBranch> parents,
                          std::vector<SelectorBranch>& branches, BranchUse use) {
  const std::size_t group_start = branches.size();
  const auto push = [&](const HeaderClassName& name) {
    branches.push_back({std::string(name.name), name.start, name.end, false});
  };
  // The lone branch of the group, when it has exactly one.
  const auto single_branch = [&]() -> SelectorBranch* {
    return branches.size() == group_start + 1 ? &branches.back() : nullptr;
  };
  if (const std::optional<TokenIndexRange> arguments =
          local_function_arguments(tokens, first, end)) {
    // The names of the functional local, then the group's own class names
    // outside parentheses.
    for_each_class_name(tokens, arguments->first, arguments->second, push);
    const std::size_t argument_names = branches.size() - group_start;
    if (use == BranchUse::FactsOnly) return argument_names;
    for_each_class_name(tokens, first, end, push);
    if (SelectorBranch* single = single_branch(); single && parents.empty()) {
      single->simple_root = true;
    }
    return argument_names;
  }
  // Without parents, only the branches of a functional local are uncovered.
  if (use == BranchUse::FactsOnly && parents.empty()) return 0;
  const TokenCursor cursor(tokens, first, end);
  const std::size_t compound = cursor.skip_trivia(last_compound_start(tokens, first, end));
  if (cursor.is_kind(compound, SyntaxKind::Ampersand)) {
    // Only a name written against the `&` extends the parent's: after white
    // space or a comment, `& div` is a `div` inside the parent. Less joins
    // the parent as often as `&` stands (`&&-a` under `.x` is `.x.x-a`): the
    // name extends the last one.
    std::size_t suffix = compound + 1;
    while (suffix < end && tokens[suffix].kind == SyntaxKind::Ampersand) ++suffix;
    if (suffix < end && is_class_name_kind(tokens[suffix].kind)) {
      const lex::Token& token = tokens[suffix];
      for (const SelectorBranch& parent : parents) {
        if (!parent.simple_root) continue;
        std::string name;
        name.reserve(parent.name.size() + token.text().size());
        name.append(parent.name).append(token.text());
        branches.push_back({std::move(name), token.range.start, token.range.end, true});
      }
      return branches.size() - group_start;
    }
  }
  if (use == BranchUse::FactsOnly) return 0;
  for_each_class_name(tokens, compound, end, push);
  SelectorBranch* single = single_branch();
  if (single && parents.empty() && cursor.is_kind(compound, SyntaxKind::Dot)) {
    // A lone `.name`: a dot, the name, then nothing but trivia.
    const std::size_t name = cursor.next_significant(compound);
    single->simple_root =
        name < end && is_class_name_kind(tokens[name].kind) && cursor.next_significant(name) == end;
  }
  // The class names of the last compound stand at the top level of the
  // group, which stands at the top level of the header.
  return 0;
}

// -- Blocks ----------------------------------------------------------------------

// The CSS Modules scope a scan carries into nested blocks.
enum class Scope : uint8_t { None, Global, Local };

Scope scope_from_marker(std::optional<std::string_view> marker) {
  if (!marker) return Scope::None;
  // Any marker other than "global" scopes names in, as "local" does.
  return *marker == "global" ? Scope::Global : Scope::Local;
}

// `find_block_after_header` answered without reading the header: the tokens
// a statement can stop at (openers and statement ends) are listed once, up
// front (by the census, over a whole parse), with the matching closer of
// every opener. Counting an opener's own kind forward from it reaches zero
// at the closer that a stack match over the whole range pairs with it, so
// the answers are those of
// `find_block_after_header` over any subrange, while a scan of deeply nested
// blocks stays linear instead of rescanning every block once per enclosing
// level.
class BlockFinder {
public:
  /// Over `marks`, the statement marks of a token list or of a range of it.
  explicit BlockFinder(std::span<const scan::StatementMark> marks) : marks_(marks) {}

  // Where the statement whose header starts at `first` ends, looking no
  // further than `end`. Statements are asked for in source order: `first`
  // never decreases from one call to the next.
  struct Statement {
    // The opener and closer of the block after the header; none when a
    // statement end comes first or the block is not closed before `end`.
    std::optional<std::pair<std::size_t, std::size_t>> block;
    // Whether `block` holds an opener: whether a scan of the block can meet
    // a nested one.
    bool holds_opener = false;
    // The first `{` or statement end at or after `first`, or `end`.
    std::size_t stop = 0;
  };
  Statement find(std::size_t first, std::size_t end) {
    // Statements come in source order, so the marks before `first` are done
    // with for good.
    assert((next_ == 0 || marks_[next_ - 1].index < first) && "statements come in source order");
    while (next_ < marks_.size() && marks_[next_].index < first) ++next_;
    std::size_t mark = next_;
    const auto before_end = [&] { return mark < marks_.size() && marks_[mark].index < end; };
    if (before_end()) {
      const scan::StatementMark& found = marks_[mark];
      if (is_opener(found.kind) && found.closer != scan::StatementMark::NO_CLOSER &&
          found.closer < end) {
        return {.block = std::pair{found.index, found.closer},
                .holds_opener = found.holds_opener,
                .stop = found.index};
      }
    }
    while (before_end() && marks_[mark].kind == SyntaxKind::SassIndent) ++mark;
    return {.block = std::nullopt, .stop = before_end() ? marks_[mark].index : end};
  }

private:
  static bool is_opener(SyntaxKind kind) {
    return kind == SyntaxKind::LeftBrace || kind == SyntaxKind::SassIndent;
  }

  std::span<const scan::StatementMark> marks_;  // ascending by index
  std::size_t next_ = 0;                        // the first mark a later statement can stop at
};

// The statement marks of the tokens [first, end).
template <class Tokens>
std::vector<scan::StatementMark> statement_marks(const Tokens& tokens, std::size_t first,
                                                 std::size_t end) {
  scan::StatementMarker marker;
  for (std::size_t i = first; i < end; ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (scan::StatementMarker::KINDS.contains(kind)) marker.add(i, kind);
  }
  return marker.take();
}

// The branches of the blocks being scanned, back to back: the parents of a
// block are a run of them. A block outlives every block nested in it, so the
// runs form a stack, and one buffer serves the whole scan instead of a shared
// vector per rule.
class BranchStack {
public:
  /// A run of the stack; an empty one stands for no parents.
  struct Run {
    std::size_t first = 0;
    std::size_t size = 0;
  };

  std::span<const SelectorBranch> of(Run run) const {
    return std::span<const SelectorBranch>(branches_).subspan(run.first, run.size);
  }
  /// The buffer a rule's header is resolved into: its branches refer to
  /// runs of the stack while they are made, so they cannot go onto it
  /// directly.
  std::vector<SelectorBranch>& header() { return header_; }
  /// Moves the branches of `header()` onto the stack as a new run.
  Run push_header() {
    const Run run{branches_.size(), header_.size()};
    std::ranges::move(header_, std::back_inserter(branches_));
    return run;
  }
  std::size_t height() const { return branches_.size(); }
  /// Drops the runs pushed since the stack had `height` branches.
  void cut_to(std::size_t height) { branches_.resize(height); }

private:
  std::vector<SelectorBranch> branches_;
  std::vector<SelectorBranch> header_;
};

// One block still to scan: the rest [next, end) of its range, its parents
// (wrapper at-rules hand theirs on unchanged) and its scope.
struct PendingBlock {
  std::size_t next = 0;
  std::size_t end = 0;
  BranchStack::Run parents;
  Scope scope = Scope::None;
  std::size_t depth = 0;       // blocks around this one
  std::size_t owned_from = 0;  // the branch stack's height before this block's run
};

// Blocks nested deeper than the parser reads are not scanned either. Each
// level can lengthen the names of suffix rules (`&-x`), so without a bound
// hostile nesting would make the names grow with the square of the depth.
constexpr std::size_t MAX_BLOCK_DEPTH = parse::MAX_NESTING_DEPTH;

// The branches of every group of the header [first, end), in group order,
// into `branches`, a buffer the scan keeps across rules; pushes each branch
// as a class fact. Expects the header's class names pushed already, so that
// the branches they cover, most of them, need no push of their own.
// `may_hold_local` is false when the header is known to hold no functional
// local.
template <class Tokens>
void resolve_header(const Tokens& tokens, std::size_t first, std::size_t end,
                    std::span<const SelectorBranch> parents, BranchUse use, bool may_hold_local,
                    std::vector<SelectorBranch>& branches, SelectorFactKeySet& seen,
                    std::vector<ParsedSelectorFact>& out) {
  branches.clear();
  // Without parents, the facts alone come from functional locals only.
  if (use == BranchUse::FactsOnly && parents.empty() && !may_hold_local) return;
  for_each_selector_group(tokens, first, end, [&](std::size_t group_first, std::size_t group_end) {
    const std::size_t group_start = branches.size();
    const std::size_t uncovered =
        resolve_group(tokens, group_first, group_end, parents, branches, use);
    for (std::size_t i = group_start; i < group_start + uncovered; ++i) {
      const SelectorBranch& branch = branches[i];
      push_fact(out, seen, branch.name, branch.start, branch.end, ParsedSelectorFactKind::Class);
    }
  });
}

template <class Tokens>
void push_names_of_kind(std::vector<ParsedSelectorFact>& out, SelectorFactKeySet& seen,
                        const Tokens& tokens, std::size_t first, std::size_t end,
                        ParsedSelectorFactKind kind) {
  for_each_name_of_kind(tokens, first, end, kind, [&](const HeaderClassName& name) {
    push_fact(out, seen, name.name, name.start, name.end, kind);
  });
}

// The ids inside every functional local (`:local(#id)`) of the header.
template <class Tokens>
void push_local_function_ids(std::vector<ParsedSelectorFact>& out, SelectorFactKeySet& seen,
                             const Tokens& tokens, std::size_t first, std::size_t end) {
  const TokenCursor cursor(tokens, first, end);
  std::size_t i = first;
  while (i < end) {
    if (tokens[i].kind != SyntaxKind::Colon) {
      ++i;
      continue;
    }
    const std::size_t word = cursor.next_significant(i);
    const std::size_t paren =
        is_ident_with_text(tokens, word, end, "local") ? cursor.next_significant(word) : end;
    if (!cursor.is_kind(paren, SyntaxKind::LeftParen)) {
      ++i;
      continue;
    }
    std::size_t close = paren;
    for (std::size_t depth = 0; close < end; ++close) {
      if (tokens[close].kind == SyntaxKind::LeftParen) ++depth;
      if (tokens[close].kind == SyntaxKind::RightParen && --depth == 0) break;
    }
    // An unclosed parenthesis reaches to the end of the header.
    push_names_of_kind(out, seen, tokens, paren + 1, close, ParsedSelectorFactKind::Id);
    i = close + 1;
  }
}

// A header name whose fact is pushed after the header's branches.
struct DeferredName {
  HeaderClassName name;
  ParsedSelectorFactKind kind = ParsedSelectorFactKind::Class;
};

// Pushes the facts of the rule whose header starts at the significant token
// `head` and whose block is (open, close), and returns the block to scan for
// nested rules, or none when its content is not read. `use` tells whether
// the block can hold nested rules that read the rule's branches.
template <class Tokens>
std::optional<PendingBlock>
visit_block(const Tokens& tokens, std::size_t head, std::size_t open, std::size_t close,
            BranchStack::Run parents, Scope scope, BranchUse use, BranchStack& stack,
            std::vector<DeferredName>& deferred, SelectorFactKeySet& seen,
            std::vector<ParsedSelectorFact>& out) {
  const lex::Token& first = tokens[head];
  if (first.kind == SyntaxKind::AtKeyword) {
    if (first.text() == "@nest") {
      if (scope == Scope::Global) return PendingBlock{open + 1, close, {}, Scope::Global};
      push_names_of_kind(out, seen, tokens, head + 1, open, ParsedSelectorFactKind::Class);
      resolve_header(tokens, head + 1, open, stack.of(parents), use, true, stack.header(), seen,
                     out);
      return PendingBlock{open + 1, close, stack.push_header(), scope};
    }
    if (syntax_helpers::style_wrapper_at_rule(first.text())) {
      return PendingBlock{open + 1, close, parents, scope};
    }
    return std::nullopt;  // keyframes, font faces, mixin and function bodies
  }
  const Scope rule_scope =
      scope != Scope::None ? scope : scope_from_marker(scope_marker(tokens, head, open));
  if (rule_scope == Scope::Global) return PendingBlock{open + 1, close, {}, Scope::Global};
  // One pass over the header finds its classes, ids and placeholders; the
  // facts keep their order (classes, branches, ids, functional-local ids,
  // placeholders) by holding back the ids and placeholders.
  deferred.clear();
  const bool holds_colon = for_each_header_name(
      tokens, head, open, [&](const HeaderClassName& name, HeaderNameKind name_kind) {
        const ParsedSelectorFactKind kind = fact_kind(name_kind);
        if (kind == ParsedSelectorFactKind::Class) {
          push_fact(out, seen, name.name, name.start, name.end, kind);
        } else {
          deferred.push_back({name, kind});
        }
      });
  resolve_header(tokens, head, open, stack.of(parents), use, holds_colon, stack.header(), seen,
                 out);
  const auto push_deferred = [&](ParsedSelectorFactKind kind) {
    for (const DeferredName& held : deferred) {
      if (held.kind == kind)
        push_fact(out, seen, held.name.name, held.name.start, held.name.end, kind);
    }
  };
  push_deferred(ParsedSelectorFactKind::Id);
  if (holds_colon) push_local_function_ids(out, seen, tokens, head, open);
  push_deferred(ParsedSelectorFactKind::Placeholder);
  return PendingBlock{open + 1, close, stack.push_header(), rule_scope};
}

template <class Tokens>
void scan_blocks(const Tokens& tokens, std::size_t first, std::size_t end,
                 std::span<const scan::StatementMark> marks,
                 std::span<const SelectorBranch> parents, std::optional<std::string_view> marker,
                 SelectorFactKeySet& seen, std::vector<ParsedSelectorFact>& out) {
  assert(first <= end && end <= tokens.size() && "range beyond the token list");
  if (first >= end) return;
  BlockFinder blocks(marks);
  // The blocks being scanned, innermost last: a nested block is scanned to
  // its end before the enclosing one resumes after it, which is the order of
  // the recursive description, with the pending ranges on the heap.
  std::vector<PendingBlock> pending;
  BranchStack stack;
  std::vector<DeferredName> deferred;  // kept across rules to reuse its storage
  stack.header().assign(parents.begin(), parents.end());
  pending.push_back({first, end, stack.push_header(), scope_from_marker(marker)});
  const auto finish_innermost = [&] {
    stack.cut_to(pending.back().owned_from);
    pending.pop_back();
  };
  while (!pending.empty()) {
    PendingBlock& block = pending.back();
    const std::size_t head = TokenCursor(tokens, block.next, block.end).skip_trivia(block.next);
    if (head >= block.end) {
      finish_innermost();
      continue;
    }
    std::size_t open = 0;
    std::size_t close = 0;
    BranchUse use = BranchUse::ParentsAndFacts;
    const auto statement = blocks.find(head, block.end);
    if (statement.block) {
      std::tie(open, close) = *statement.block;
      if (!statement.holds_opener) use = BranchUse::FactsOnly;
    } else {
      const std::size_t stop = statement.stop;
      if (stop == block.end) {  // a statement without an end: nothing follows
        finish_innermost();
        continue;
      }
      const SyntaxKind kind = tokens[stop].kind;
      if (kind == SyntaxKind::LeftBrace) {
        // An unclosed block reaches to the end of the range.
        open = stop;
        close = block.end;
      } else {
        // Skip the statement: past a `;`, up to a closer, and past a closer
        // the statement starts with (a stray `}`).
        std::size_t resume =
            kind == SyntaxKind::Semicolon || kind == SyntaxKind::SassOptionalSemicolon ? stop + 1
                                                                                       : stop;
        if (resume == head) resume = head + 1;
        block.next = resume;
        continue;
      }
    }
    block.next = close + 1;
    if (block.depth >= MAX_BLOCK_DEPTH) continue;
    const std::size_t height = stack.height();
    std::optional<PendingBlock> nested = visit_block(tokens, head, open, close, block.parents,
                                                     block.scope, use, stack, deferred, seen, out);
    // A block without a nested opener holds no statement with a block of its
    // own, so nothing in it makes a fact: its declarations go unread.
    if (!nested || nested->next >= nested->end || use == BranchUse::FactsOnly) {
      stack.cut_to(height);
      continue;
    }
    nested->depth = block.depth + 1;
    nested->owned_from = height;
    // When nothing but trivia follows the nested block, the enclosing block
    // is done: the nested one takes its place, so that a run of blocks each
    // closing its parent (or never closed at all) keeps one pending entry.
    // It takes over the enclosing block's branches too, which its own
    // parents may be.
    if (TokenCursor(tokens, block.next, block.end).skip_trivia(block.next) >= block.end) {
      nested->owned_from = block.owned_from;
      block = *nested;
    } else {
      pending.push_back(*nested);
    }
  }
}

}  // namespace

bool SelectorFactKeySet::insert(std::string_view name, uint32_t start, uint32_t end,
                                ParsedSelectorFactKind kind) {
  if (!fits(size_ + 1, slots_.size())) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash(start, end, kind) & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (!slot.is_used) {
      assert(names_.size() + name.size() <= std::numeric_limits<uint32_t>::max() &&
             "the names fit 32-bit offsets");
      slot = {.name_offset = static_cast<uint32_t>(names_.size()),
              .name_size = static_cast<uint32_t>(name.size()),
              .start = start,
              .end = end,
              .kind = kind,
              .is_used = true};
      names_.append(name);
      ++size_;
      return true;
    }
    if (slot.start == start && slot.end == end && slot.kind == kind &&
        std::string_view(names_).substr(slot.name_offset, slot.name_size) == name) {
      return false;
    }
  }
}

std::size_t SelectorFactKeySet::hash(uint32_t start, uint32_t end, ParsedSelectorFactKind kind) {
  // Spans tell keys apart almost always; a name is compared only on a span match.
  const uint64_t key = (static_cast<uint64_t>(start) << 32 | end) ^ static_cast<uint64_t>(kind);
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 16);
}

void SelectorFactKeySet::grow() { rehash(std::max<std::size_t>(64, 2 * slots_.size())); }

bool SelectorFactKeySet::fits(std::size_t count, std::size_t slot_count) {
  return 4 * count <= 3 * slot_count;
}

void SelectorFactKeySet::reserve(std::size_t count) {
  std::size_t slot_count = 64;
  while (!fits(count, slot_count)) slot_count *= 2;
  if (slot_count > slots_.size()) rehash(slot_count);
}

void SelectorFactKeySet::rehash(std::size_t slot_count) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slot_count));
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.is_used) continue;
    std::size_t at = hash(slot.start, slot.end, slot.kind) & mask;
    while (slots_[at].is_used) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void collect_selector_facts_in_range(std::span<const lex::Token> tokens, std::size_t first,
                                     std::size_t end, std::span<const SelectorBranch> parents,
                                     std::optional<std::string_view> marker,
                                     SelectorFactKeySet& seen,
                                     std::vector<ParsedSelectorFact>& out) {
  scan_blocks(tokens, first, end, statement_marks(tokens, first, end), parents, marker, seen, out);
}

void collect_selector_facts(const scan::SourceTokens& tokens,
                            std::span<const scan::StatementMark> marks, SelectorFactKeySet& seen,
                            std::vector<ParsedSelectorFact>& out) {
  scan_blocks(tokens, 0, tokens.size(), marks, {}, std::nullopt, seen, out);
}

void push_selector_fact(std::vector<ParsedSelectorFact>& out, SelectorFactKeySet& seen,
                        std::string name, uint32_t start, uint32_t end,
                        ParsedSelectorFactKind kind) {
  if (seen.insert(name, start, end, kind)) out.push_back({std::move(name), start, end, kind});
}

std::vector<TokenIndexRange> split_selector_groups(std::span<const lex::Token> tokens,
                                                   std::size_t first, std::size_t end) {
  std::vector<TokenIndexRange> groups;
  for_each_selector_group(tokens, first, end, [&](std::size_t group_first, std::size_t group_end) {
    groups.emplace_back(group_first, group_end);
  });
  return groups;
}

std::vector<SelectorBranch> resolve_selector_group(std::span<const lex::Token> tokens,
                                                   std::size_t first, std::size_t end,
                                                   std::span<const SelectorBranch> parents) {
  std::vector<SelectorBranch> branches;
  resolve_group(tokens, first, end, parents, branches, BranchUse::ParentsAndFacts);
  return branches;
}

void push_class_selector_facts_from_header(std::vector<ParsedSelectorFact>& out,
                                           SelectorFactKeySet& seen,
                                           std::span<const lex::Token> tokens, std::size_t first,
                                           std::size_t end) {
  push_names_of_kind(out, seen, tokens, first, end, ParsedSelectorFactKind::Class);
}

std::vector<HeaderClassName>
collect_id_selector_facts_from_header(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end) {
  std::vector<HeaderClassName> ids;
  for_each_name_of_kind(tokens, first, end, ParsedSelectorFactKind::Id,
                        [&](const HeaderClassName& id) { ids.push_back(id); });
  return ids;
}

std::vector<HeaderClassName>
collect_class_selector_names_from_header(std::span<const lex::Token> tokens, std::size_t first,
                                         std::size_t end) {
  return class_names(tokens, first, end);
}

std::optional<std::vector<HeaderClassName>>
collect_local_function_selector_names(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end) {
  return selector_scan::local_function_names(tokens, first, end);
}

}  // namespace zavel_parser::facts::selectors
