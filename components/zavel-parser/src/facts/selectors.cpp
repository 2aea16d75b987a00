#include "zavel-parser/src/facts/selectors.hpp"

#include "zavel-parser/src/syntax_helpers.hpp"

#include <cassert>
#include <limits>
#include <memory>
#include <tuple>

namespace zavel_parser::facts::selectors {
namespace {

using zavel_syntax::SyntaxKind;
using Tokens = std::span<const lex::Token>;

// The first token at or after `index` and before `end` that is not trivia, or
// `end`.
std::size_t next_significant(std::span<const lex::Token> tokens, std::size_t index,
                             std::size_t end) {
  while (index < end && syntax_helpers::is_trivia(tokens[index].kind)) ++index;
  return index;
}

bool is_ident_with_text(std::span<const lex::Token> tokens, std::size_t index, std::size_t end,
                        std::string_view text) {
  return index < end && tokens[index].kind == SyntaxKind::Ident && tokens[index].text == text;
}

bool is_kind(std::span<const lex::Token> tokens, std::size_t index, std::size_t end,
             SyntaxKind kind) {
  return index < end && tokens[index].kind == kind;
}

bool is_class_name_kind(SyntaxKind kind) {
  return kind == SyntaxKind::Ident || kind == SyntaxKind::CustomPropertyName;
}

// `text` without its leading `sigil` characters.
std::string_view without_leading(std::string_view text, char sigil) {
  const std::size_t first = text.find_first_not_of(sigil);
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// Records the key (name, start, kind, end) in `seen`; false when it was
// there already. The name is copied only for a new key.
bool record_key(SelectorFactKeySet& seen, std::string_view name, uint32_t start, uint32_t end,
                ParsedSelectorFactKind kind) {
  const SelectorFactKeyLess::View key{name, start, kind, end};
  const auto at = seen.lower_bound(key);
  if (at != seen.end() && !seen.key_comp()(key, *at)) return false;
  seen.emplace_hint(at, SelectorFactKey{std::string(name), start, kind, end});
  return true;
}

void push_fact(std::vector<ParsedSelectorFact>& out, SelectorFactKeySet& seen,
               std::string_view name, uint32_t start, uint32_t end, ParsedSelectorFactKind kind) {
  if (record_key(seen, name, start, end, kind)) {
    out.push_back({std::string(name), start, end, kind});
  }
}

// -- Blocks ----------------------------------------------------------------------

// The CSS Modules scope a scan carries into nested blocks.
enum class Scope : uint8_t { None, Global, Local };

Scope scope_from_marker(std::optional<std::string_view> marker) {
  if (!marker) return Scope::None;
  // Any marker other than "global" scopes names in, as "local" does.
  return *marker == "global" ? Scope::Global : Scope::Local;
}

constexpr std::size_t NO_MATCH = std::numeric_limits<std::size_t>::max();

// `find_block_after_header` answered in time proportional to the header: the
// matching closer of every opener of the scanned range is found once, up
// front. Counting an opener's own kind forward from it reaches zero at the
// closer that a stack match over the whole range pairs with it, so the
// answers are those of `find_block_after_header` over any subrange, while a
// scan of deeply nested blocks stays linear instead of rescanning every
// block once per enclosing level.
class BlockFinder {
public:
  BlockFinder(Tokens tokens, std::size_t first, std::size_t end)
      : tokens_(tokens), first_(first), closers_(end - first, NO_MATCH) {
    std::vector<std::size_t> braces;
    std::vector<std::size_t> indents;
    for (std::size_t i = first; i < end; ++i) {
      switch (tokens[i].kind) {
      case SyntaxKind::LeftBrace:
        braces.push_back(i);
        break;
      case SyntaxKind::SassIndent:
        indents.push_back(i);
        break;
      case SyntaxKind::RightBrace:
        if (!braces.empty()) {
          closers_[braces.back() - first] = i;
          braces.pop_back();
        }
        break;
      case SyntaxKind::SassDedent:
        if (!indents.empty()) {
          closers_[indents.back() - first] = i;
          indents.pop_back();
        }
        break;
      default:
        break;
      }
    }
  }

  // The opener and closer of the block after the header at `first`, or none
  // when a statement end comes first or the block is not closed before `end`.
  std::optional<std::pair<std::size_t, std::size_t>> find(std::size_t first,
                                                          std::size_t end) const {
    for (std::size_t i = first; i < end; ++i) {
      const SyntaxKind kind = tokens_[i].kind;
      if (syntax_helpers::is_statement_end(kind)) return std::nullopt;
      if (kind != SyntaxKind::LeftBrace && kind != SyntaxKind::SassIndent) continue;
      const std::size_t closer = closers_[i - first_];
      if (closer == NO_MATCH || closer >= end) return std::nullopt;
      return std::pair{i, closer};
    }
    return std::nullopt;
  }

private:
  Tokens tokens_;
  std::size_t first_;
  std::vector<std::size_t> closers_;  // by index - first_; NO_MATCH when unclosed
};

using SharedBranches = std::shared_ptr<const std::vector<SelectorBranch>>;

// One block still to scan: the rest [next, end) of its range, its parents
// (null when there are none; shared, as wrapper at-rules hand theirs on
// unchanged) and its scope.
struct PendingBlock {
  std::size_t next = 0;
  std::size_t end = 0;
  SharedBranches parents;
  Scope scope = Scope::None;
  std::size_t depth = 0;  // blocks around this one
};

// Blocks nested deeper than the parser reads are not scanned either. Each
// level can lengthen the names of suffix rules (`&-x`), so without a bound
// hostile nesting would make the names grow with the square of the depth.
constexpr std::size_t MAX_BLOCK_DEPTH = parse::MAX_NESTING_DEPTH;

std::span<const SelectorBranch> branches_of(const SharedBranches& parents) {
  return parents ? std::span<const SelectorBranch>(*parents) : std::span<const SelectorBranch>{};
}

SharedBranches share(std::vector<SelectorBranch> branches) {
  if (branches.empty()) return nullptr;
  return std::make_shared<const std::vector<SelectorBranch>>(std::move(branches));
}

// The branches of every group of the header [first, end), in group order.
std::vector<SelectorBranch> resolve_header(Tokens tokens, std::size_t first, std::size_t end,
                                           std::span<const SelectorBranch> parents) {
  std::vector<SelectorBranch> branches;
  for (const auto& [group_first, group_end] : split_selector_groups(tokens, first, end)) {
    std::vector<SelectorBranch> group =
        resolve_selector_group(tokens, group_first, group_end, parents);
    branches.insert(branches.end(), std::make_move_iterator(group.begin()),
                    std::make_move_iterator(group.end()));
  }
  return branches;
}

void push_branches(std::vector<ParsedSelectorFact>& out, SelectorFactKeySet& seen,
                   const std::vector<SelectorBranch>& branches) {
  for (const SelectorBranch& branch : branches) {
    push_fact(out, seen, branch.name, branch.start, branch.end, ParsedSelectorFactKind::Class);
  }
}

void push_ids(std::vector<ParsedSelectorFact>& out, SelectorFactKeySet& seen, Tokens tokens,
              std::size_t first, std::size_t end) {
  for (const HeaderClassName& id : collect_id_selector_facts_from_header(tokens, first, end)) {
    push_fact(out, seen, id.name, id.start, id.end, ParsedSelectorFactKind::Id);
  }
}

// The ids inside every functional local (`:local(#id)`) of the header.
void push_local_function_ids(std::vector<ParsedSelectorFact>& out, SelectorFactKeySet& seen,
                             Tokens tokens, std::size_t first, std::size_t end) {
  std::size_t i = first;
  while (i < end) {
    if (tokens[i].kind != SyntaxKind::Colon) {
      ++i;
      continue;
    }
    const std::size_t word = next_significant(tokens, i + 1, end);
    const std::size_t paren = is_ident_with_text(tokens, word, end, "local")
                                  ? next_significant(tokens, word + 1, end)
                                  : end;
    if (!is_kind(tokens, paren, end, SyntaxKind::LeftParen)) {
      ++i;
      continue;
    }
    std::size_t close = paren;
    for (std::size_t depth = 0; close < end; ++close) {
      if (tokens[close].kind == SyntaxKind::LeftParen) ++depth;
      if (tokens[close].kind == SyntaxKind::RightParen && --depth == 0) break;
    }
    // An unclosed parenthesis reaches to the end of the header.
    push_ids(out, seen, tokens, paren + 1, close);
    i = close + 1;
  }
}

void push_placeholders(std::vector<ParsedSelectorFact>& out, SelectorFactKeySet& seen,
                       Tokens tokens, std::size_t first, std::size_t end) {
  syntax_helpers::BracketDepth depth;
  for (std::size_t i = first; i < end; ++i) {
    const lex::Token& token = tokens[i];
    if (token.kind == SyntaxKind::ScssPlaceholder && depth.is_top_level()) {
      push_fact(out, seen, without_leading(token.text, '%'), token.range.start, token.range.end,
                ParsedSelectorFactKind::Placeholder);
    }
    depth.step(token.kind);
  }
}

// Pushes the facts of the rule whose header starts at the significant token
// `head` and whose block is (open, close), and returns the block to scan for
// nested rules, or none when its content is not read.
std::optional<PendingBlock> visit_block(Tokens tokens, std::size_t head, std::size_t open,
                                        std::size_t close, const SharedBranches& parents,
                                        Scope scope, SelectorFactKeySet& seen,
                                        std::vector<ParsedSelectorFact>& out) {
  const lex::Token& first = tokens[head];
  if (first.kind == SyntaxKind::AtKeyword) {
    if (first.text == "@nest") {
      if (scope == Scope::Global) return PendingBlock{open + 1, close, nullptr, Scope::Global};
      std::vector<SelectorBranch> branches =
          resolve_header(tokens, head + 1, open, branches_of(parents));
      push_class_selector_facts_from_header(out, seen, tokens, head + 1, open);
      push_branches(out, seen, branches);
      return PendingBlock{open + 1, close, share(std::move(branches)), scope};
    }
    if (syntax_helpers::style_wrapper_at_rule(first.text)) {
      return PendingBlock{open + 1, close, parents, scope};
    }
    return std::nullopt;  // keyframes, font faces, mixin and function bodies
  }
  const Scope rule_scope =
      scope != Scope::None
          ? scope
          : scope_from_marker(css_module_block_scope_marker_in_header(tokens, head, open));
  if (rule_scope == Scope::Global) return PendingBlock{open + 1, close, nullptr, Scope::Global};
  std::vector<SelectorBranch> branches = resolve_header(tokens, head, open, branches_of(parents));
  push_class_selector_facts_from_header(out, seen, tokens, head, open);
  push_branches(out, seen, branches);
  push_ids(out, seen, tokens, head, open);
  push_local_function_ids(out, seen, tokens, head, open);
  push_placeholders(out, seen, tokens, head, open);
  return PendingBlock{open + 1, close, share(std::move(branches)), rule_scope};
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
std::size_t last_compound_start(Tokens tokens, std::size_t first, std::size_t end) {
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
        if (following <= i) following = next_significant(tokens, i + 1, end);
        if (following < end && starts_compound(tokens[following].kind)) compound = i + 1;
      }
    }
    if (!syntax_helpers::is_trivia(kind)) previous = i;
    depth.step(kind);
  }
  return compound;
}

}  // namespace

void collect_selector_facts_in_range(std::span<const lex::Token> tokens, std::size_t first,
                                     std::size_t end, std::span<const SelectorBranch> parents,
                                     std::optional<std::string_view> marker,
                                     SelectorFactKeySet& seen,
                                     std::vector<ParsedSelectorFact>& out) {
  assert(first <= end && end <= tokens.size() && "range beyond the token list");
  if (first >= end) return;
  const BlockFinder blocks(tokens, first, end);
  // The blocks being scanned, innermost last: a nested block is scanned to
  // its end before the enclosing one resumes after it, which is the order of
  // the recursive description, with the pending ranges on the heap.
  std::vector<PendingBlock> pending;
  pending.push_back({first, end, share(std::vector<SelectorBranch>(parents.begin(), parents.end())),
                     scope_from_marker(marker)});
  while (!pending.empty()) {
    PendingBlock& block = pending.back();
    const std::size_t head = next_significant(tokens, block.next, block.end);
    if (head >= block.end) {
      pending.pop_back();
      continue;
    }
    std::size_t open = 0;
    std::size_t close = 0;
    if (const auto found = blocks.find(head, block.end)) {
      std::tie(open, close) = *found;
    } else {
      std::size_t stop = head;
      while (stop < block.end && tokens[stop].kind != SyntaxKind::LeftBrace &&
             !syntax_helpers::is_statement_end(tokens[stop].kind)) {
        ++stop;
      }
      if (stop == block.end) {  // a statement without an end: nothing follows
        pending.pop_back();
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
    std::optional<PendingBlock> nested =
        visit_block(tokens, head, open, close, block.parents, block.scope, seen, out);
    if (!nested || nested->next >= nested->end) continue;
    nested->depth = block.depth + 1;
    // When nothing but trivia follows the nested block, the enclosing block
    // is done: the nested one takes its place, so that a run of blocks each
    // closing its parent (or never closed at all) keeps one pending entry.
    if (next_significant(tokens, block.next, block.end) >= block.end) {
      block = std::move(*nested);
    } else {
      pending.push_back(std::move(*nested));
    }
  }
}

void push_selector_fact(std::vector<ParsedSelectorFact>& out, SelectorFactKeySet& seen,
                        std::string name, uint32_t start, uint32_t end,
                        ParsedSelectorFactKind kind) {
  if (record_key(seen, name, start, end, kind)) {
    out.push_back({std::move(name), start, end, kind});
  }
}

std::vector<TokenIndexRange> split_selector_groups(std::span<const lex::Token> tokens,
                                                   std::size_t first, std::size_t end) {
  std::vector<TokenIndexRange> groups;
  std::size_t group = first;
  syntax_helpers::BracketDepth depth;
  for (std::size_t i = first; i < end; ++i) {
    if (tokens[i].kind == SyntaxKind::Comma && depth.is_top_level()) {
      groups.emplace_back(group, i);
      group = i + 1;
    }
    depth.step(tokens[i].kind);
  }
  groups.emplace_back(group, end);
  return groups;
}

std::vector<SelectorBranch> resolve_selector_group(std::span<const lex::Token> tokens,
                                                   std::size_t first, std::size_t end,
                                                   std::span<const SelectorBranch> parents) {
  std::vector<SelectorBranch> branches;
  if (auto names = collect_local_function_selector_names(tokens, first, end)) {
    // The names of the functional local, then the group's own class names
    // outside parentheses.
    const std::vector<HeaderClassName> own =
        collect_class_selector_names_from_header(tokens, first, end);
    names->insert(names->end(), own.begin(), own.end());
    const bool simple_root = parents.empty() && names->size() == 1;
    for (const HeaderClassName& name : *names) {
      branches.push_back({std::string(name.name), name.start, name.end, simple_root});
    }
    return branches;
  }
  const std::size_t compound =
      next_significant(tokens, last_compound_start(tokens, first, end), end);
  if (is_kind(tokens, compound, end, SyntaxKind::Ampersand)) {
    const std::size_t suffix = next_significant(tokens, compound + 1, end);
    if (suffix < end && is_class_name_kind(tokens[suffix].kind)) {
      const lex::Token& token = tokens[suffix];
      for (const SelectorBranch& parent : parents) {
        if (!parent.simple_root) continue;
        std::string name;
        name.reserve(parent.name.size() + token.text.size());
        name.append(parent.name).append(token.text);
        branches.push_back({std::move(name), token.range.start, token.range.end, true});
      }
      return branches;
    }
  }
  const std::vector<HeaderClassName> names =
      collect_class_selector_names_from_header(tokens, compound, end);
  bool simple_root = false;
  if (parents.empty() && names.size() == 1 && is_kind(tokens, compound, end, SyntaxKind::Dot)) {
    // A lone `.name`: a dot, the name, then nothing but trivia.
    const std::size_t name = next_significant(tokens, compound + 1, end);
    simple_root = name < end && is_class_name_kind(tokens[name].kind) &&
                  next_significant(tokens, name + 1, end) == end;
  }
  for (const HeaderClassName& name : names) {
    branches.push_back({std::string(name.name), name.start, name.end, simple_root});
  }
  return branches;
}

void push_class_selector_facts_from_header(std::vector<ParsedSelectorFact>& out,
                                           SelectorFactKeySet& seen,
                                           std::span<const lex::Token> tokens, std::size_t first,
                                           std::size_t end) {
  for (const HeaderClassName& name : collect_class_selector_names_from_header(tokens, first, end)) {
    push_fact(out, seen, name.name, name.start, name.end, ParsedSelectorFactKind::Class);
  }
}

std::vector<HeaderClassName>
collect_id_selector_facts_from_header(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end) {
  std::vector<HeaderClassName> ids;
  syntax_helpers::BracketDepth depth;
  for (std::size_t i = first; i < end; ++i) {
    const lex::Token& token = tokens[i];
    if (token.kind == SyntaxKind::Hash && depth.is_top_level()) {
      ids.push_back({without_leading(token.text, '#'), token.range.start, token.range.end});
    }
    depth.step(token.kind);
  }
  return ids;
}

std::vector<HeaderClassName>
collect_class_selector_names_from_header(std::span<const lex::Token> tokens, std::size_t first,
                                         std::size_t end) {
  std::vector<HeaderClassName> names;
  syntax_helpers::BracketDepth depth;
  for (std::size_t i = first; i < end; ++i) {
    if (tokens[i].kind == SyntaxKind::Dot && depth.is_top_level()) {
      const std::size_t name = next_significant(tokens, i + 1, end);
      if (is_kind(tokens, name, end, SyntaxKind::Ident) ||
          is_kind(tokens, name, end, SyntaxKind::CustomPropertyName)) {
        names.push_back({tokens[name].text, tokens[name].range.start, tokens[name].range.end});
      }
    }
    depth.step(tokens[i].kind);
  }
  return names;
}

std::optional<std::vector<HeaderClassName>>
collect_local_function_selector_names(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end) {
  const std::size_t colon = next_significant(tokens, first, end);
  if (!is_kind(tokens, colon, end, SyntaxKind::Colon)) return std::nullopt;
  const std::size_t word = next_significant(tokens, colon + 1, end);
  if (!is_ident_with_text(tokens, word, end, "local")) return std::nullopt;
  const std::size_t paren = next_significant(tokens, word + 1, end);
  if (!is_kind(tokens, paren, end, SyntaxKind::LeftParen)) return std::nullopt;
  // The names lie between the parenthesis and the last token of the range.
  return collect_class_selector_names_from_header(tokens, paren + 1, end > 0 ? end - 1 : end);
}

std::optional<std::string_view>
css_module_block_scope_marker_in_header(std::span<const lex::Token> tokens, std::size_t first,
                                        std::size_t end) {
  const std::size_t colon = next_significant(tokens, first, end);
  if (!is_kind(tokens, colon, end, SyntaxKind::Colon)) return std::nullopt;
  const std::size_t word = next_significant(tokens, colon + 1, end);
  std::optional<std::string_view> marker;
  if (is_ident_with_text(tokens, word, end, "local")) marker = "local";
  if (is_ident_with_text(tokens, word, end, "global")) marker = "global";
  if (!marker) return std::nullopt;
  // The functional forms scope only their argument.
  if (is_kind(tokens, next_significant(tokens, word + 1, end), end, SyntaxKind::LeftParen)) {
    return std::nullopt;
  }
  return marker;
}

bool css_module_header_is_global_only(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end) {
  if (is_kind(tokens, next_significant(tokens, first, end), end, SyntaxKind::AtKeyword)) {
    return false;
  }
  bool has_global = false;
  for (std::size_t i = first; i < end && !has_global; ++i) {
    has_global = tokens[i].kind == SyntaxKind::Colon &&
                 is_ident_with_text(tokens, next_significant(tokens, i + 1, end), end, "global");
  }
  if (!has_global) return false;
  if (!collect_class_selector_names_from_header(tokens, first, end).empty()) return false;
  const auto local_names = collect_local_function_selector_names(tokens, first, end);
  return !local_names || local_names->empty();
}

}  // namespace zavel_parser::facts::selectors
