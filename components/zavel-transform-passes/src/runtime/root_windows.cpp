#include "zavel-transform-passes/src/runtime/root_windows.hpp"

#include "zavel-parser/src/extension.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace zavel_transform_passes::runtime::root_windows {
namespace {

using text_local::TransformTextLocalWindowV0;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

// What a token means to the walks, one table entry per kind, read once per
// token: most tokens mean nothing to them, and a chain of tests per token
// (or a call returning an optional closer through memory) cost more than the
// rest of the walk. A group token carries the number of its group, so that
// a closer is matched with the opener on top of the stack by one comparison.
namespace role {
constexpr uint16_t GROUP = 0x07;   // the group of an opener or closer
constexpr uint16_t OPENS = 0x08;   // opens a group
constexpr uint16_t CLOSES = 0x10;  // closes a group
constexpr uint16_t SEMICOLON = 0x20;
// The parser's recovery, or a reading the walks do not follow, may set the
// top-level statements apart otherwise after such a token.
constexpr uint16_t UNSURE = 0x40;
// Indented Sass structure: the indented walk reads it, the other is unsure
// of it.
constexpr uint16_t INDENTATION = 0x80;
// In a Less prelude, a token of a mixin definition or a guard.
constexpr uint16_t LESS_MIXIN = 0x100;
}  // namespace role

// The groups by number; group 0 is the block.
struct GroupKinds {
  SyntaxKind opener;
  SyntaxKind closer;
};
// The closers of interpolations are the parser's to say.
constexpr GroupKinds interpolation_group(SyntaxKind start) {
  return {start, *zavel_parser::syntax_helpers::interpolation_end_of(start)};
}
constexpr GroupKinds GROUPS[] = {
    {SyntaxKind::LeftBrace, SyntaxKind::RightBrace},
    {SyntaxKind::LeftParen, SyntaxKind::RightParen},
    {SyntaxKind::LeftBracket, SyntaxKind::RightBracket},
    interpolation_group(SyntaxKind::ScssInterpolationStart),
    interpolation_group(SyntaxKind::LessInterpolationStart),
    interpolation_group(SyntaxKind::TemplateInterpolationStart),
};
static_assert(std::size(GROUPS) <= role::GROUP + 1, "a group number fits its bits");
constexpr uint16_t BLOCK_GROUP = 0;

constexpr std::array<uint16_t, zavel_syntax::SYNTAX_KIND_RAW_LIMIT> ROLES = [] {
  std::array<uint16_t, zavel_syntax::SYNTAX_KIND_RAW_LIMIT> roles{};
  const auto set = [&](SyntaxKind kind, uint16_t bits) {
    roles[zavel_syntax::into_raw(kind)] |= bits;
  };
  for (uint16_t group = 0; group < std::size(GROUPS); ++group) {
    set(GROUPS[group].opener, role::OPENS | group);
    set(GROUPS[group].closer, role::CLOSES | group);
  }
  set(SyntaxKind::Semicolon, role::SEMICOLON);
  for (const SyntaxKind kind :
       {SyntaxKind::BadString, SyntaxKind::BadUrl, SyntaxKind::Cdo, SyntaxKind::Cdc,
        SyntaxKind::ScssSilentComment, SyntaxKind::IfBranchSemicolon,
        SyntaxKind::LessDetachedRuleset, SyntaxKind::LessJavaScriptEscape,
        SyntaxKind::TemplatePlaceholder}) {
    set(kind, role::UNSURE);
  }
  for (const SyntaxKind kind : {SyntaxKind::SassIndentedNewline, SyntaxKind::SassIndent,
                                SyntaxKind::SassDedent, SyntaxKind::SassOptionalSemicolon}) {
    set(kind, role::INDENTATION);
  }
  for (const SyntaxKind kind :
       {SyntaxKind::LeftParen, SyntaxKind::LessMixinGuardWhen, SyntaxKind::KeywordWhen}) {
    set(kind, role::LESS_MIXIN);
  }
  return roles;
}();

uint16_t role_of(SyntaxKind kind) {
  const uint32_t raw = zavel_syntax::into_raw(kind);
  assert(raw < ROLES.size() && "a token's kind is a kind");
  return ROLES[raw];
}

// Whether `text` is `word` under ASCII case folding.
bool equals_lowered(std::string_view text, std::string_view word) {
  return zavel_syntax::keyword::CssKeywordText(text).equals(word);
}

// At-rules that the parser reads apart from the generic shape: `@value`
// statements become CSS Modules nodes, and outside SCSS the walk does not
// follow the control rules a dialect may read as such.
bool is_unsure_at_rule(std::string_view name) {
  for (const std::string_view word :
       {"@value", "@else", "@elseif", "@if", "@each", "@for", "@while"}) {
    if (equals_lowered(name, word)) return true;
  }
  return false;
}

// Whether a statement starting at `first` opens a CSS Modules block
// (`:export`, `:import(...)`), which lowers to other nodes.
bool opens_css_module_block(const lex_cache::LexTokenList& tokens, std::size_t first) {
  if (tokens[first].kind != SyntaxKind::Colon) return false;
  std::size_t next = first + 1;
  while (next < tokens.size() && zavel_syntax::is_trivia(tokens[next].kind)) ++next;
  if (next == tokens.size() || tokens[next].kind != SyntaxKind::Ident) return false;
  return equals_lowered(tokens[next].text, "export") || equals_lowered(tokens[next].text, "import");
}

// Whether `name` is an SCSS control rule: the parser keeps no node of its
// own for it, so the statements of its block stand at the root. The
// parser's own table decides, since it names them in lower case only and
// reads `@IF` as an at-rule of its own.
bool is_scss_control_rule(std::string_view name) {
  const std::optional<zavel_parser::extension::AtRuleSpec> spec =
      zavel_parser::extension::scss_at_rule_spec(name);
  if (!spec) return false;
  switch (spec->kind) {
  case SyntaxKind::ScssControlIf:
  case SyntaxKind::ScssControlElse:
  case SyntaxKind::ScssControlEach:
  case SyntaxKind::ScssControlFor:
  case SyntaxKind::ScssControlWhile:
    return true;
  default:
    return false;
  }
}

// One walk over the statements of a statement list, pushing the spans of
// its rules and at-rules.
class StatementWalk {
public:
  StatementWalk(const lex_cache::LexTokenList& tokens, StyleDialect dialect)
      : tokens_(tokens), dialect_(dialect) {}

  // Reads the statements of tokens [at, end); false when unsure.
  bool read(std::size_t at, std::size_t end) {
    while (at < end) {
      const lex_cache::LexToken first = tokens_[at];
      if (zavel_syntax::is_trivia(first.kind) || first.kind == SyntaxKind::Semicolon) {
        ++at;
        continue;
      }
      if ((role_of(first.kind) & role::CLOSES) != 0 || opens_css_module_block(tokens_, at)) {
        return false;
      }
      const bool is_at_rule = first.kind == SyntaxKind::AtKeyword;
      const bool is_control = is_at_rule && is_scss_like() && is_scss_control_rule(first.text);
      if (is_at_rule && !is_control && is_unsure_at_rule(first.text)) return false;
      const std::optional<Statement> statement = read_statement(at, end, first);
      if (!statement) return false;
      const bool is_variable =
          first.kind == SyntaxKind::ScssVariable || first.kind == SyntaxKind::LessVariable;
      if (is_control) {
        if (!statement->block_open || !read(*statement->block_open + 1, statement->last)) {
          return false;
        }
      } else if (is_variable) {
        // A detached ruleset or a map in braces holds rules of its own.
        if (statement->block_open) return false;
      } else if (is_at_rule || statement->block_open) {
        roots_.push_back({first.range.start, tokens_[statement->last].range.end});
      } else {
        // A statement without a block that is no at-rule is read by recovery.
        return false;
      }
      at = statement->last + 1;
    }
    return true;
  }

  std::vector<TransformTextLocalWindowV0> take_roots() && { return std::move(roots_); }
  const std::vector<TransformTextLocalWindowV0>& roots() const { return roots_; }
  // Forgets the roots read so far, keeping the walk's buffers for the next
  // read.
  void forget_roots() { roots_.clear(); }

private:
  struct Statement {
    std::size_t last = 0;                   // its `;` or the `}` of its block
    std::optional<std::size_t> block_open;  // the `{` of its block
  };

  bool is_scss_like() const {
    return dialect_ == StyleDialect::Scss || dialect_ == StyleDialect::Sass;
  }

  // The statement starting with `first` at `at`: it runs to its `;` or to
  // the `}` that closes its block, before `end`.
  std::optional<Statement> read_statement(std::size_t at, std::size_t end,
                                          const lex_cache::LexToken& first) {
    Statement statement;
    open_.clear();
    // A Less mixin definition or guarded rule is no plain style rule; only
    // the prelude of a statement that is no at-rule can be one.
    uint16_t refused = role::UNSURE | role::INDENTATION;
    if (dialect_ == StyleDialect::Less && first.kind != SyntaxKind::AtKeyword) {
      refused |= role::LESS_MIXIN;
    }
    for (std::size_t last = at; last < end; ++last) {
      const uint16_t bits = role_of(tokens_[last].kind);
      if (bits == 0) continue;
      if ((bits & refused) != 0) return std::nullopt;
      if ((bits & role::SEMICOLON) != 0) {
        if (!open_.empty()) continue;
        statement.last = last;
        return statement;
      }
      const auto group = static_cast<uint8_t>(bits & role::GROUP);
      if ((bits & role::OPENS) != 0) {
        if (open_.empty() && group == BLOCK_GROUP) {
          statement.block_open = last;
          refused &= ~role::LESS_MIXIN;
        }
        open_.push_back(group);
        continue;
      }
      if ((bits & role::CLOSES) == 0) continue;
      if (open_.empty() || open_.back() != group) return std::nullopt;
      open_.pop_back();
      if (open_.empty() && statement.block_open) {
        statement.last = last;
        return statement;
      }
    }
    // A statement the text ends inside.
    return std::nullopt;
  }

  const lex_cache::LexTokenList& tokens_;
  StyleDialect dialect_;
  std::vector<TransformTextLocalWindowV0> roots_;
  // The groups open inside the current statement, innermost last.
  std::vector<uint8_t> open_;
};

// The root rules of an indented Sass sheet: a statement whose line is
// followed by deeper ones owns them as its block, and its span runs to where
// its block ends (the dedent, after the block's last line break). Only
// rules, at-rules and mixin shorthands with a block, and variables, are
// read; anything else gives no answer.
std::optional<std::vector<TransformTextLocalWindowV0>>
indented_root_rule_spans(const lex_cache::LexTokenList& tokens) {
  std::vector<TransformTextLocalWindowV0> roots;
  std::vector<uint8_t> open;  // the groups open in the statement, innermost last
  const std::size_t count = tokens.size();
  for (std::size_t at = 0; at < count;) {
    const lex_cache::LexToken first = tokens[at];
    if (zavel_syntax::is_trivia(first.kind) || first.kind == SyntaxKind::SassIndentedNewline) {
      ++at;
      continue;
    }
    if (first.kind == SyntaxKind::AtKeyword &&
        (is_unsure_at_rule(first.text) || is_scss_control_rule(first.text))) {
      return std::nullopt;
    }
    // The statement's line, then its block when deeper lines follow.
    open.clear();
    std::size_t last = at;
    std::size_t depth = 0;  // indents of the block not yet closed
    bool has_block = false;
    for (; last < count; ++last) {
      const SyntaxKind kind = tokens[last].kind;
      const uint16_t bits = role_of(kind);
      const auto group = static_cast<uint8_t>(bits & role::GROUP);
      const bool is_group = (bits & (role::OPENS | role::CLOSES)) != 0;
      if ((bits & role::UNSURE) != 0 || (is_group && group == BLOCK_GROUP)) return std::nullopt;
      if (kind == SyntaxKind::SassIndent || kind == SyntaxKind::SassDedent) {
        if (!open.empty()) return std::nullopt;
        if (kind == SyntaxKind::SassIndent) {
          has_block = true;
          ++depth;
          continue;
        }
        if (depth == 0) return std::nullopt;
        if (--depth == 0) break;
        continue;
      }
      if (!has_block && open.empty() &&
          (kind == SyntaxKind::SassOptionalSemicolon || kind == SyntaxKind::Semicolon)) {
        break;
      }
      if ((bits & role::OPENS) != 0) {
        open.push_back(group);
        continue;
      }
      if ((bits & role::CLOSES) == 0) continue;
      if (open.empty() || open.back() != group) return std::nullopt;
      open.pop_back();
    }
    if (last == count) return std::nullopt;
    if (has_block) {
      if (first.kind == SyntaxKind::ScssVariable) return std::nullopt;
      roots.push_back({first.range.start, tokens[last].range.start});
    } else if (first.kind != SyntaxKind::ScssVariable) {
      return std::nullopt;
    }
    at = last + 1;
  }
  return roots;
}

static_assert(std::is_same_v<decltype(lex_cache::LexToken::range.start), uint32_t>,
              "a memo's root spans are a token's offsets");

// Keeps `roots`, found in the list `list_id`, for the next text.
void remember_roots(RootSpanMemo& memo, uint64_t list_id, StyleDialect dialect,
                    std::span<const TransformTextLocalWindowV0> roots) {
  memo.list_id = list_id;
  memo.dialect = dialect;
  memo.roots.clear();
  memo.roots.reserve(roots.size());
  for (const TransformTextLocalWindowV0& root : roots) {
    memo.roots.push_back({static_cast<uint32_t>(root.start), static_cast<uint32_t>(root.end)});
  }
}

// The index of the first token of `tokens` that starts at `offset` or after.
std::size_t first_token_from(const lex_cache::LexTokenList& tokens, uint64_t offset) {
  return static_cast<std::size_t>(std::partition_point(tokens.begin(), tokens.end(),
                                                       [offset](const lex_cache::LexToken& t) {
                                                         return t.range.start < offset;
                                                       }) -
                                  tokens.begin());
}

// The roots of `tokens`, spliced from a list whose roots were `old_roots` by
// lexing `relexed` again; none when the new text reads otherwise than a walk
// of it could tell. A root no window touches (nor meets at either end) reads
// as it did: its tokens are the old ones, moved, and the walk reaches its
// first token at the start of a statement, as before, when the stretch
// before it reads so. Each stretch between two such roots (or an end of the
// text) that holds a window is walked again on the new tokens, and must end
// with a statement exactly where the next untouched root begins: so a change
// that joins roots, splits one or falls between them is read as a walk of
// the whole text reads it, while one that lets a statement run on into an
// untouched root gives no answer.
std::optional<std::vector<TransformTextLocalWindowV0>>
carried_roots(const lex_cache::LexTokenList& tokens, StyleDialect dialect,
              std::span<const RootSpanMemo::Root> old_roots,
              std::span<const lex_cache::RelexedRange> relexed) {
  std::vector<TransformTextLocalWindowV0> roots;
  roots.reserve(old_roots.size());
  StatementWalk walk(tokens, dialect);
  int64_t delta = 0;  // of the windows passed
  std::size_t w = 0;
  const auto pass_window = [&] {
    delta += static_cast<int64_t>(relexed[w].new_size) -
             static_cast<int64_t>(relexed[w].old_end - relexed[w].old_start);
    ++w;
  };
  // The new offset where the stretch being read begins, and whether a
  // window lies in it.
  uint64_t stretch_start = 0;
  bool stretch_changed = false;
  // Walks the stretch again up to token `end`, keeping the roots it reads.
  const auto read_stretch = [&](std::size_t end) {
    walk.forget_roots();
    if (!walk.read(first_token_from(tokens, stretch_start), end)) return false;
    roots.insert(roots.end(), walk.roots().begin(), walk.roots().end());
    return true;
  };
  for (const RootSpanMemo::Root& root : old_roots) {
    while (w < relexed.size() && relexed[w].old_end < root.start) {
      pass_window();
      stretch_changed = true;
    }
    if (w < relexed.size() && relexed[w].old_start <= root.end) {
      stretch_changed = true;  // read again with its stretch
      continue;
    }
    const auto start = static_cast<uint64_t>(static_cast<int64_t>(root.start) + delta);
    if (stretch_changed && !read_stretch(first_token_from(tokens, start))) return std::nullopt;
    stretch_changed = false;
    stretch_start = static_cast<uint64_t>(static_cast<int64_t>(root.end) + delta);
    roots.push_back({start, stretch_start});
  }
  if (w < relexed.size()) stretch_changed = true;
  if (stretch_changed && !read_stretch(tokens.size())) return std::nullopt;
  return roots;
}

// The roots of `tokens` walked in full.
std::optional<std::vector<TransformTextLocalWindowV0>>
walked_roots(const lex_cache::LexTokenList& tokens, StyleDialect dialect) {
  if (dialect == StyleDialect::Sass) return indented_root_rule_spans(tokens);
  StatementWalk walk(tokens, dialect);
  if (!walk.read(0, tokens.size())) return std::nullopt;
  return std::move(walk).take_roots();
}

// The lineage of `tokens` that roots are carried along; none in SCSS, where
// the rules inside control rules stand at the root and a change between them
// is read through the control rule's block, so that its roots are always
// walked, as indented Sass's are.
std::optional<lex_cache::LexTokenLineage> carrying_lineage(const lex_cache::LexTokenList& tokens,
                                                           StyleDialect dialect) {
  if (dialect == StyleDialect::Scss || dialect == StyleDialect::Sass) return std::nullopt;
  return lex_cache::lex_token_lineage(tokens);
}

// Whether `memo` holds the roots of `tokens`, whose lineage is `lineage`:
// found in that list, or carried over to it now from the list it was
// spliced from.
bool carry_memo(const lex_cache::LexTokenList& tokens, StyleDialect dialect,
                const lex_cache::LexTokenLineage& lineage, RootSpanMemo& memo) {
  if (memo.list_id == 0 || memo.dialect != dialect) return false;
  if (memo.list_id == lineage.id) return true;
  if (lineage.spliced_from != memo.list_id) return false;
  const std::optional<std::vector<TransformTextLocalWindowV0>> roots =
      carried_roots(tokens, dialect, memo.roots, lineage.relexed);
  if (!roots) return false;
  remember_roots(memo, lineage.id, dialect, *roots);
  return true;
}

}  // namespace

std::optional<std::vector<TransformTextLocalWindowV0>>
root_rule_spans_from_tokens(const lex_cache::LexTokenList& tokens, StyleDialect dialect) {
  return walked_roots(tokens, dialect);
}

std::optional<std::vector<TransformTextLocalWindowV0>>
root_rule_spans_from_tokens(const lex_cache::LexTokenList& tokens, StyleDialect dialect,
                            RootSpanMemo& memo) {
  const std::optional<lex_cache::LexTokenLineage> lineage = carrying_lineage(tokens, dialect);
  if (lineage && carry_memo(tokens, dialect, *lineage, memo)) {
    std::vector<TransformTextLocalWindowV0> roots;
    roots.reserve(memo.roots.size());
    for (const RootSpanMemo::Root& root : memo.roots) roots.push_back({root.start, root.end});
    return roots;
  }
  std::optional<std::vector<TransformTextLocalWindowV0>> roots = walked_roots(tokens, dialect);
  if (lineage && roots) remember_roots(memo, lineage->id, dialect, *roots);
  return roots;
}

bool nests_no_block_in_style_rules(const lex_cache::LexTokenList& tokens, StyleDialect dialect) {
  if (dialect != StyleDialect::Css) return false;
  std::size_t at_rule_blocks = 0;  // open around the current statement
  std::vector<uint8_t> groups;     // the parentheses and brackets open, innermost last
  bool in_statement = false;       // a token of the statement has been read
  bool at_rule = false;            // the statement opened with an at-keyword
  bool in_style_rule = false;      // inside a style rule's block, whose statements go unread
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const SyntaxKind kind = tokens[at].kind;
    const uint16_t bits = role_of(kind);
    // Most tokens have no role: white space, and the tokens of a statement
    // begun or of a style rule's block, which change nothing the walk
    // tracks. Told apart first, as the walk reads every token of a sheet.
    if (bits == 0 && (in_statement || in_style_rule || zavel_syntax::is_trivia(kind))) continue;
    if ((bits & (role::UNSURE | role::INDENTATION)) != 0) return false;
    if (!in_style_rule && !in_statement) {
      in_statement = true;
      at_rule = kind == SyntaxKind::AtKeyword;
    }
    if ((bits & (role::OPENS | role::CLOSES)) == 0) {
      if ((bits & role::SEMICOLON) != 0 && !in_style_rule) {
        if (!groups.empty()) return false;
        in_statement = false;
      }
      continue;
    }
    const auto group = static_cast<uint8_t>(bits & role::GROUP);
    if (group != BLOCK_GROUP) {
      if ((bits & role::OPENS) != 0) {
        groups.push_back(group);
      } else if (groups.empty() || groups.back() != group) {
        return false;
      } else {
        groups.pop_back();
      }
      continue;
    }
    if (!groups.empty()) return false;
    if ((bits & role::OPENS) != 0) {
      if (in_style_rule) return false;
      if (at_rule) {
        ++at_rule_blocks;
      } else {
        in_style_rule = true;
      }
    } else if (in_style_rule) {
      in_style_rule = false;
    } else if (at_rule_blocks == 0) {
      return false;
    } else {
      --at_rule_blocks;
    }
    in_statement = false;
  }
  return at_rule_blocks == 0 && !in_style_rule && groups.empty();
}

void carry_root_spans(const lex_cache::LexTokenList& tokens, StyleDialect dialect,
                      RootSpanMemo& memo) {
  if (const std::optional<lex_cache::LexTokenLineage> lineage = carrying_lineage(tokens, dialect)) {
    carry_memo(tokens, dialect, *lineage, memo);
  }
}

}  // namespace zavel_transform_passes::runtime::root_windows
