/*
 * Reads the `@value` statements and `composes` declarations of a parsed sheet into facts (single
 * names with their spans) and edges (which name depends on which). Each collector walks only the
 * nodes that hold a relevant word, copies the node's tokens into a list and works on indices into
 * that list. `@value` rules are first split at their top-level colon and `from`, and path aliases
 * are gathered from all rules before any import is resolved. Composes edges also need the class
 * names that own a declaration, which a chain of enclosing scopes works out on demand.
 */
#include "zavel-parser/src/facts/css_modules.hpp"

#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/facts/selectors.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <functional>
#include <iterator>
#include <unordered_set>

namespace zavel_parser::facts::css_modules {
namespace {

using green_tree::TextRange;
using syntax_helpers::BracketDepth;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;

// `CssKeywordText` compares without regard to ASCII case, so `FROM` and `As` act as keywords too.
bool is_keyword(const lex::Token& token, std::string_view keyword) {
  return CssKeywordText(token.text()).equals(keyword);
}

// A name token that is not one of the two words of `@value` syntax.
bool is_value_name_token(const lex::Token& token) {
  return is_css_module_name_token(token) && !is_keyword(token, "as") && !is_keyword(token, "from");
}

// A token that can name a source after `from`.
bool is_source_token(const lex::Token& token) {
  // An identifier counts because `from global` and, in `composes`, a bare word after `from` are
  // read as a source.
  return token.kind == SyntaxKind::Ident || token.kind == SyntaxKind::String ||
         token.kind == SyntaxKind::Url;
}

// The first significant token at or after `index`, when it lies before `end`.
std::optional<std::size_t> significant_before(std::span<const lex::Token> tokens, std::size_t index,
                                              std::size_t end) {
  // The search may run past `end`, or to the end of the list when nothing is left; both come back
  // as none, so callers never index outside their range.
  const std::size_t next = scan::next_significant(tokens, index);
  if (next < end) return next;
  return std::nullopt;
}

// Whether the significant token before `index` (at or after `first`) is `as`:
// then the name at `index` is the local half of an `a as b` pair.
bool follows_as(std::span<const lex::Token> tokens, std::size_t index, std::size_t first) {
  // The lower bound `first` keeps an `as` that stands before the examined names from being taken
  // for part of a pair.
  const std::optional<std::size_t> previous = scan::previous_significant(tokens, index);
  return previous && *previous >= first && is_keyword(tokens[*previous], "as");
}

// The end offset of token `last`, or `fallback` when the list has no such
// token.
uint32_t token_end_or(std::span<const lex::Token> tokens, std::size_t last, uint32_t fallback) {
  return last < tokens.size() ? tokens[last].range.end : fallback;
}

// Common keywords of CSS values that name no `@value` definition.
constexpr std::array<std::string_view, 24> VALUE_REFERENCE_STOP_WORDS = {
    "initial",     "inherit",      "unset", "revert", "revert-layer", "none",   "auto", "normal",
    "transparent", "currentcolor", "black", "white",  "red",          "green",  "blue", "yellow",
    "magenta",     "cyan",         "solid", "dashed", "block",        "inline", "flex", "grid"};

// The stop words apply to uses only. After `@value red: #f00` the name `red` is recorded as a
// definition, but `color: red` gives no reference.
bool is_value_reference_stop_word(std::string_view text) {
  const CssKeywordText keyword(text);
  return std::ranges::any_of(VALUE_REFERENCE_STOP_WORDS,
                             [&](std::string_view word) { return keyword.equals(word); });
}

// -- @value statements -----------------------------------------------------------

// The kinds the parser gives `@value` rules; ICSS blocks share the first two.
bool is_value_rule(const scan::WalkedNode& node) {
  // Because of the shared kinds this test alone does not prove a `@value` rule;
  // `read_value_statement` drops the nodes that have no `@value` keyword.
  return node.is(SyntaxKind::CssModuleExportBlock) || node.is(SyntaxKind::CssModuleImportBlock) ||
         node.is(SyntaxKind::BogusCssModuleBlock);
}

// The parts of one `@value` rule, as indices into its token list.
struct ValueStatement {
  // Definition edges begin at this token, so their span covers the whole statement and not just
  // its value.
  std::size_t at_keyword = 0;
  std::size_t value_start = 0;       // the first significant token after `@value`
  std::size_t value_end = 0;         // `css_module_value_statement_end` from `value_start`
  std::optional<std::size_t> colon;  // the first top-level `:` of the value
  // Recorded even when it follows the colon. `@value a: b from c` has both parts with the colon
  // first and is a definition; `@value a from "./x.css"` has only this one and is an import;
  // `@value a b` has neither and merely declares its names.
  std::optional<std::size_t> from;   // the first top-level `from` of the value

  // `@value name: value`, a `from` after the colon being part of the value.
  bool is_definition() const { return colon && (!from || *colon < *from); }
  // `@value names from source`.
  bool is_import() const { return from && (!colon || *from < *colon); }
};

// One `@value` rule with the tokens its indices point into.
struct ValueRule {
  // A copy owned by the rule: the indices in `statement` point into this list, so the two must be
  // kept and moved together.
  std::vector<lex::Token> tokens;
  ValueStatement statement;
};

// The parts of the `@value` rule in `tokens`; none without a `@value` keyword
// or with an empty value.
std::optional<ValueStatement> read_value_statement(std::span<const lex::Token> tokens) {
  const auto at_keyword = std::ranges::find_if(tokens, [](const lex::Token& token) {
    return token.kind == SyntaxKind::AtKeyword && is_keyword(token, "@value");
  });
  if (at_keyword == tokens.end()) return std::nullopt;
  ValueStatement statement;
  statement.at_keyword = static_cast<std::size_t>(at_keyword - tokens.begin());
  // For `@value;` the start is the `;` itself and the end is the same index, so the range is
  // empty. With nothing after the keyword both are the size of the list, with the same outcome.
  statement.value_start = scan::next_significant(tokens, statement.at_keyword + 1);
  statement.value_end = css_module_value_statement_end(tokens, statement.value_start);
  if (statement.value_start >= statement.value_end) return std::nullopt;
  BracketDepth depth;
  for (std::size_t i = statement.value_start; i < statement.value_end && !statement.colon; ++i) {
    if (tokens[i].kind == SyntaxKind::Colon && depth.is_top_level()) statement.colon = i;
    depth.step(tokens[i].kind);
  }
  // Searches the whole value and not just the part before the colon, since the order of the two
  // decides between definition and import.
  statement.from = syntax_helpers::top_level_token_text_index(tokens, statement.value_start,
                                                              statement.value_end, "from");
  return statement;
}

// Every `@value` rule of the sheet, in document order.
std::vector<ValueRule> read_value_rules(std::string_view source, const parse::ParseResult& result,
                                        const scan::TokenCensus& census) {
  const std::vector<parse::SyntaxTokenView>& views = result.token_views();
  const std::vector<uint32_t> at_keywords =
      scan::at_keyword_starts(source, views, census, {"@value"});
  // Most of the work is skipped for a sheet without `@value`: no node is walked.
  if (at_keywords.empty()) return {};
  std::vector<ValueRule> rules;
  std::vector<lex::Token> tokens;
  scan::walk_nodes_holding(result, at_keywords, [&](const scan::WalkedNode& node) {
    if (is_value_rule(node)) {
      scan::tokens_in_range(source, views, node.range, tokens);
      if (std::optional<ValueStatement> statement = read_value_statement(tokens)) {
        // `tokens` is a buffer refilled for the next node, so the rule takes a copy here; a span
        // would end up pointing at another rule's tokens.
        rules.push_back({tokens, *statement});
      }
    }
    return true;
  });
  return rules;
}

// Runs over all rules before any import is resolved, so an alias works even when it is declared
// after the import that uses it. Rules that are no alias are passed over.
CssModuleValuePathAliases path_aliases_of(std::span<const ValueRule> rules) {
  CssModuleValuePathAliases aliases;
  for (const ValueRule& rule : rules) {
    const ValueStatement& statement = rule.statement;
    // `@value name: './x.css' from y` imports; it declares no alias.
    if (!statement.colon || statement.from) continue;
    if (std::optional<CssModuleValuePathAlias> alias = css_module_value_path_alias_from_tokens(
            rule.tokens, statement.value_start, *statement.colon, statement.value_end)) {
      // The last declaration of a name wins: after `@value p: './a.css'` and `@value p:
      // './b.css'`, `p` stands for `./b.css` throughout the sheet, also in an import between the
      // two.
      aliases.insert_or_assign(std::move(alias->name), std::move(alias->path));
    }
  }
  return aliases;
}

// Needs a statement with `from`, which `is_import` guarantees. `@value a as b, c from "./x.css"`
// gives a reference `a`, the definitions `b` and `c`, and the import source `./x.css`. The words
// `as` and `from` are never recorded as names.
void push_value_import_facts(const ValueRule& rule, const CssModuleValuePathAliases& aliases,
                             std::vector<ParsedCssModuleValueFact>& facts,
                             CssModuleValueFactKeySet& seen) {
  const std::span<const lex::Token> tokens = rule.tokens;
  const std::size_t first = rule.statement.value_start;
  const std::size_t from = *rule.statement.from;
  for (std::size_t i = first; i < from; ++i) {
    if (!is_value_name_token(tokens[i])) continue;
    // In `a as b`, a names the definition in the other sheet and b binds it here.
    const std::optional<std::size_t> next = significant_before(tokens, i + 1, from);
    // The `follows_as` test settles a chain such as `a as b as c`: `b` has an `as` on both sides
    // and stays a local definition instead of becoming a remote name.
    const bool is_remote = next && is_keyword(tokens[*next], "as") && !follows_as(tokens, i, first);
    push_css_module_value_fact(facts, seen,
                               is_remote ? ParsedCssModuleValueFactKind::Reference
                                         : ParsedCssModuleValueFactKind::Definition,
                               std::string(tokens[i].text()), tokens[i].range.start,
                               tokens[i].range.end);
  }
  // The names above are recorded whether or not a source is found here; the import edge collector,
  // by contrast, drops the whole statement when there is none. For an alias the fact holds the
  // path as its text, but the span of the alias name.
  if (std::optional<CssModuleValueImportSource> source = css_module_value_import_edge_source(
          tokens, from + 1, rule.statement.value_end, aliases)) {
    push_css_module_value_fact(facts, seen, ParsedCssModuleValueFactKind::ImportSource,
                               std::move(source->text), source->start, source->end);
  }
}

void push_value_definition_facts(const ValueRule& rule,
                                 std::vector<ParsedCssModuleValueFact>& facts,
                                 CssModuleValueFactKeySet& seen) {
  const std::span<const lex::Token> tokens = rule.tokens;
  const ValueStatement& statement = rule.statement;
  const std::size_t colon = *statement.colon;
  // A path alias gives no fact at all. Its name is therefore missing from the defined names that
  // declarations are later searched for, and is used only to resolve imports.
  if (css_module_value_path_alias_from_tokens(tokens, statement.value_start, colon,
                                              statement.value_end)) {
    return;
  }
  // Each name before the colon is a definition, so `@value a, b: 1px` defines both `a` and `b`.
  collect_css_module_value_definition_facts(tokens, statement.value_start, colon, facts, seen);
  BracketDepth depth;
  for (std::size_t i = colon + 1; i < statement.value_end; ++i) {
    // Stepping first keeps the names inside parentheses and brackets out.
    depth.step(tokens[i].kind);
    // In `@value a: calc(b) c` only `c` is pushed: `calc` is followed by a parenthesis and `b`
    // lies inside it. The definition edges differ here, as they list names at any depth.
    if (depth.is_top_level() && css_module_value_reference_token_can_be_name(tokens, i)) {
      push_css_module_value_fact(facts, seen, ParsedCssModuleValueFactKind::Reference,
                                 std::string(tokens[i].text()), tokens[i].range.start,
                                 tokens[i].range.end);
    }
  }
}

// Hashes names for lookups by a borrowed text.
struct TextHash {
  using is_transparent = void;
  // Together with `is_transparent` and the `std::equal_to<>` of the set, this lets `contains` take
  // a `std::string_view` without building a string. Stored strings are hashed through the same
  // function, so equal texts hash equally.
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

// The names the `@value` rules of a sheet define. Every name token of the
// sheet is looked up, so the set hashes.
using DefinedValueNames = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// The `Reference` facts of one declaration's value: the names outside
// parentheses and brackets that the sheet defines with `@value`.
void push_declaration_reference_facts(std::span<const lex::Token> tokens,
                                      const DefinedValueNames& defined,
                                      std::vector<ParsedCssModuleValueFact>& facts,
                                      CssModuleValueFactKeySet& seen) {
  // A node without a proper property and value yields nothing, so selectors or nested blocks that
  // contain a colon are not mistaken for uses.
  const std::optional<std::size_t> colon = declaration_colon_index(tokens, 0, tokens.size());
  if (!colon || *colon + 1 >= tokens.size()) return;
  BracketDepth depth;
  for (std::size_t i = *colon + 1; i < tokens.size(); ++i) {
    // Stepping before the test puts an opening bracket's contents at a deeper level from the very
    // next token on.
    depth.step(tokens[i].kind);
    // The set lookup comes last, after the cheaper depth test and the name test that rules out
    // function names and stop words. It compares exactly, so `Primary` does not match a defined
    // `primary`.
    if (depth.is_top_level() && css_module_value_reference_token_can_be_name(tokens, i) &&
        defined.contains(tokens[i].text())) {
      push_css_module_value_fact(facts, seen, ParsedCssModuleValueFactKind::Reference,
                                 std::string(tokens[i].text()), tokens[i].range.start,
                                 tokens[i].range.end);
    }
  }
}

// -- composes ------------------------------------------------------------------------

// Calls `visit` with every composed class name token of [first, end), in
// order: each name token other than `from`, those inside `global(...)`
// included.
template <class Visit>
void for_each_composes_target(std::span<const lex::Token> tokens, std::size_t first,
                              std::size_t end, Visit&& visit) {
  // For `a global(b c) d` the visits are `a`, `b`, `c` and `d`, but not `global` itself. When the
  // parenthesis is missing or never closed no range is found, and `global` is visited like any
  // other name, followed by the names after it.
  for (std::size_t i = first; i < end;) {
    if (const auto global = css_module_global_composes_function_range(tokens, i, end)) {
      for (std::size_t j = global->first + 1; j < global->second; ++j) {
        if (is_css_module_name_token(tokens[j]) && !is_keyword(tokens[j], "from")) {
          visit(tokens[j]);
        }
      }
      // Jumps past the closing parenthesis; otherwise the names inside would be visited a second
      // time.
      i = global->second + 1;
      continue;
    }
    if (is_css_module_name_token(tokens[i]) && !is_keyword(tokens[i], "from")) visit(tokens[i]);
    ++i;
  }
}

// The token that names the source after the `from` at `from`, before `end`.
std::optional<std::size_t> composes_source_token_index(std::span<const lex::Token> tokens,
                                                       std::size_t from, std::size_t end) {
  // Only the first significant token after `from` is considered. If that is something else, such
  // as a number, there is no source, even when a string follows later.
  const std::optional<std::size_t> source = significant_before(tokens, from + 1, end);
  if (source && is_source_token(tokens[*source])) return source;
  return std::nullopt;
}

// The first `composes` identifier of the list, at any depth.
std::optional<std::size_t> first_composes_index(std::span<const lex::Token> tokens) {
  const auto composes = std::ranges::find_if(tokens, [](const lex::Token& token) {
    return token.kind == SyntaxKind::Ident && is_keyword(token, "composes");
  });
  // None here makes `push_composes_facts` give up on the node, so a node of the right kind without
  // the word adds nothing.
  if (composes == tokens.end()) return std::nullopt;
  return static_cast<std::size_t>(composes - tokens.begin());
}

// A node's tokens without the zero-width tokens at their start. In indented
// Sass the indent that opens a block, and the dedents that close the blocks
// before it, sit at the offset where the block's first statement starts, so
// they fall inside that statement's range without belonging to it; read as
// the statement's own, an indent would end a rule's header before it began.
std::span<const lex::Token> without_leading_zero_width_tokens(std::span<const lex::Token> tokens) {
  std::size_t first = 0;
  while (first < tokens.size() && tokens[first].range.start == tokens[first].range.end) ++first;
  // A view into the caller's list, valid only until that list is refilled.
  return tokens.subspan(first);
}

// The facts of the `composes` declaration node whose tokens are `tokens`.
void push_composes_facts(std::span<const lex::Token> tokens,
                         std::vector<ParsedCssModuleComposesFact>& facts,
                         CssModuleComposesFactKeySet& seen) {
  // Traced on `composes: a b from "./x.css"`: the value starts after the colon, `from` ends the
  // targets, so `a` and `b` become targets and `./x.css` the import source. With `from global` the
  // source text is `global`. Without `from` all names up to the end of the statement are targets.
  const std::optional<std::size_t> composes = first_composes_index(tokens);
  if (!composes) return;
  const std::size_t colon = scan::next_significant(tokens, *composes + 1);
  if (colon == tokens.size() || tokens[colon].kind != SyntaxKind::Colon) return;
  const std::size_t value_start = colon + 1;
  // If the colon is the last token, the value is an empty range at the end of the list and no
  // target is found.
  const std::size_t value_end = css_module_value_statement_end(tokens, value_start);
  const std::optional<std::size_t> from =
      syntax_helpers::top_level_token_text_index(tokens, value_start, value_end, "from");
  collect_css_module_composes_targets(tokens, value_start, from.value_or(value_end), facts, seen);
  // The targets are already recorded at this point, so a declaration with a missing or unreadable
  // source still keeps them.
  if (!from) return;
  if (const auto index = composes_source_token_index(tokens, *from, value_end)) {
    const lex::Token& token = tokens[*index];
    push_css_module_composes_fact(facts, seen, ParsedCssModuleComposesFactKind::ImportSource,
                                  std::string(trim_css_module_source_quotes(token.text())),
                                  token.range.start, token.range.end);
  }
}

// `Unset` means that no enclosing block has named a scope so far. For the edges it counts the same
// as `Local`; only `Global` suppresses them.
enum class ComposesScope : uint8_t { Unset, Local, Global };

// What the rules enclosing a `composes` declaration make of it: the class
// names that own it and the CSS Modules scope of the innermost marked block.
struct ComposesOwners {
  // Already resolved against the rules further out, so the innermost rule's branches are all that
  // an edge needs.
  std::vector<selectors::SelectorBranch> branches;
  // Going inward, a scope once set is kept by rules and local blocks; only a global block replaces
  // an earlier `Local`. Nothing turns `Global` back into `Local`.
  ComposesScope scope = ComposesScope::Unset;
};

// The nodes that scope the `composes` declarations inside them.
enum class ComposesScopeNode : uint8_t { Rule, NestRule, LocalBlock, GlobalBlock };

// Other nodes have no say in ownership. A `composes` inside a `@media` block that stands in `.a {
// }` therefore still belongs to `a`.
std::optional<ComposesScopeNode> composes_scope_node(const scan::WalkedNode& node) {
  if (node.is(SyntaxKind::Rule)) return ComposesScopeNode::Rule;
  if (node.is(SyntaxKind::NestRule)) return ComposesScopeNode::NestRule;
  if (node.is(SyntaxKind::CssModuleLocalBlock)) return ComposesScopeNode::LocalBlock;
  if (node.is(SyntaxKind::CssModuleGlobalBlock)) return ComposesScopeNode::GlobalBlock;
  return std::nullopt;
}

// These two kinds carry a selector header, so only for them does the chain read tokens.
bool is_rule(ComposesScopeNode scope) {
  return scope == ComposesScopeNode::Rule || scope == ComposesScopeNode::NestRule;
}

// The owners inside a node of a scope kind, given the owners outside it;
// `tokens` are the node's tokens (only rules read them).
ComposesOwners owners_inside(ComposesScopeNode scope, std::span<const lex::Token> tokens,
                             ComposesOwners owners) {
  // Takes the outer owners by value and returns them changed, which leaves the outer scope's own
  // copy intact for its other children. Rules replace the branches by those of their header, local
  // blocks keep them, and global blocks remove them.
  if (scope == ComposesScopeNode::LocalBlock) {
    if (owners.scope == ComposesScope::Unset) owners.scope = ComposesScope::Local;
    return owners;
  }
  if (scope == ComposesScopeNode::GlobalBlock) {
    // Class names in a global scope own no composition, so the branches go along with the change
    // of scope. The collector checks both and emits no edge here.
    owners.branches.clear();
    owners.scope = ComposesScope::Global;
    return owners;
  }
  const auto opener = std::ranges::find_if(tokens, [](const lex::Token& token) {
    return token.kind == SyntaxKind::LeftBrace || token.kind == SyntaxKind::SassIndent;
  });
  // Without a block opener there is no telling where the header ends, so the rule leaves the outer
  // owners as they are.
  if (opener == tokens.end()) return owners;
  const auto header_end = static_cast<std::size_t>(opener - tokens.begin());
  std::size_t header_start = 0;
  // In `@nest .a & { }` the selector begins after the at-keyword; read from index 0, the keyword
  // would be handed on as part of the selector.
  if (scope == ComposesScopeNode::NestRule) {
    const auto at_keyword = std::find_if(tokens.begin(), opener, [](const lex::Token& token) {
      return token.kind == SyntaxKind::AtKeyword;
    });
    if (at_keyword != opener) {
      header_start = static_cast<std::size_t>(at_keyword - tokens.begin()) + 1;
    }
  }
  // The header is asked for a marker only while no outer block has set a scope, so `:local` within
  // a global scope does not bring owners back.
  if (owners.scope == ComposesScope::Unset) {
    const std::optional<std::string_view> marker =
        selectors::css_module_block_scope_marker_in_header(tokens, header_start, header_end);
    if (marker == "global") owners.scope = ComposesScope::Global;
    if (marker == "local") owners.scope = ComposesScope::Local;
  }
  if (owners.scope == ComposesScope::Global) {
    owners.branches.clear();
    return owners;
  }
  // Collected in a separate list because each group of a selector list such as `.a, .b` is
  // resolved against the outer branches. Writing into `owners.branches` directly would let the
  // first group change what the second one is resolved against.
  std::vector<selectors::SelectorBranch> branches;
  for (const auto& [first, end] :
       selectors::split_selector_groups(tokens, header_start, header_end)) {
    std::ranges::move(selectors::resolve_selector_group(tokens, first, end, owners.branches),
                      std::back_inserter(branches));
  }
  owners.branches = std::move(branches);
  return owners;
}

// The scope nodes enclosing the node a preorder walk is at, outermost first,
// with the owners inside each worked out only when a `composes` declaration
// asks for them. A node's owners depend only on those of the nodes outside
// it, so they stay valid as long as the node stays on the chain, and every
// rule's header is read once however many declarations its block holds.
class ComposesScopeChain {
public:
  // Keeps views of both arguments, so the source and the parse result must outlive the chain.
  ComposesScopeChain(std::string_view source, const parse::ParseResult& result)
      : source_(source), views_(result.token_views()) {}

  /// Moves the chain to `node`: drops the scopes that do not enclose it, and
  /// adds the node when it is a scope itself. Nodes must come in preorder.
  void enter(const scan::WalkedNode& node) {
    while (!links_.empty() && !encloses(links_.back().range, node.range)) links_.pop_back();
    // Owners of dropped links are no longer valid. With three resolved links and two dropped, the
    // count falls from 3 to 1, so a link added next at index 1 is worked out afresh. Without this
    // line it would pass for resolved and return empty owners.
    resolved_ = std::min(resolved_, links_.size());
    if (const std::optional<ComposesScopeNode> scope = composes_scope_node(node)) {
      // Pushed with empty owners and left beyond `resolved_`, so no header is read for a scope
      // unless `owners` is called while it is on the chain.
      links_.push_back({*scope, node.range, {}});
    }
  }

  /// The owners inside every scope of the chain.
  const ComposesOwners& owners() {
    // Works from the outside in, since each link starts from the owners of the link before it. A
    // second `composes` in the same rule finds all links resolved and reads nothing.
    for (; resolved_ < links_.size(); ++resolved_) {
      Link& link = links_[resolved_];
      // Local and global blocks read no header, so the list must be emptied for them too;
      // otherwise they would be given the tokens of the previous rule.
      tokens_.clear();
      if (is_rule(link.scope)) read_header_tokens(link.range);
      link.owners = owners_inside(link.scope, without_leading_zero_width_tokens(tokens_),
                                  resolved_ == 0 ? ComposesOwners{} : links_[resolved_ - 1].owners);
    }
    // The reference points into `links_` and holds only until the next call of `enter`, which may
    // drop or move the links.
    return links_.empty() ? outside_ : links_.back().owners;
  }

private:
  // One scope on the chain: its kind and range are set on entry, its owners only on demand.
  struct Link {
    ComposesScopeNode scope;
    TextRange range;
    ComposesOwners owners;  // valid for the first `resolved_` links
  };

  // Fills `tokens_` with the tokens of the rule `range` up to the opener of
  // its block: all its owners depend on, however long its block.
  void read_header_tokens(TextRange range) {
    const std::span<const parse::SyntaxTokenView> views = scan::views_in_range(views_, range);
    // The first loop steps over zero-width tokens at the start of the rule. In indented Sass an
    // indent may stand there, and the second loop would take it for the opener of this rule's
    // block and find an empty header.
    std::size_t end = 0;
    while (end < views.size() && views[end].start == views[end].end) ++end;
    while (end < views.size() && views[end].kind != SyntaxKind::LeftBrace &&
           views[end].kind != SyntaxKind::SassIndent) {
      ++end;
    }
    // Includes the opener itself, because `owners_inside` looks for it to find the end of the
    // header. When there is none, `end` equals the size and the minimum keeps the count within the
    // list.
    for (const parse::SyntaxTokenView& view : views.first(std::min(end + 1, views.size()))) {
      tokens_.push_back(token_from_view(source_, view));
    }
  }

  // Sibling nodes never overlap, so the nodes whose ranges hold a node's
  // range are its ancestors; an empty node right after a scope may pass for
  // its child, which changes nothing, since it holds no declaration.
  static bool encloses(TextRange outer, TextRange inner) {
    // Equal bounds count as enclosing, so a child that is exactly as wide as its parent does not
    // push the parent off the chain.
    return outer.start <= inner.start && inner.end <= outer.end;
  }

  std::string_view source_;
  std::span<const parse::SyntaxTokenView> views_;
  // Outermost scope first; each link encloses the one after it.
  std::vector<Link> links_;
  // How many links, counted from the outermost, have valid owners. Never more than the number of
  // links: `enter` lowers it when links go, `owners` raises it.
  std::size_t resolved_ = 0;
  std::vector<lex::Token> tokens_;  // reused for every header read
  // The answer for a declaration outside every scope: no branches, and hence no edges.
  ComposesOwners outside_;
};

// The sorted, distinct class names of the owners.
std::vector<std::string> owner_names_of(const ComposesOwners& owners) {
  std::vector<std::string> names;
  names.reserve(owners.branches.size());
  for (const selectors::SelectorBranch& branch : owners.branches) names.push_back(branch.name);
  // Sorting has to come first, as `std::unique` removes only neighbouring duplicates. `.b, .a, .b`
  // ends up as `a`, `b`.
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Appends the edges of the `composes` declarations in `tokens` that stand
// outside any nested block.
void push_composes_edges(std::span<const lex::Token> tokens,
                         const std::vector<std::string>& owner_names,
                         std::vector<ParsedCssModuleComposesEdgeFact>& edges) {
  // Counts the blocks opened since the start of the list. The caller must strip a leading indent
  // first: counted here, it would raise the depth to 1 and hide the declaration itself.
  std::size_t depth = 0;
  for (std::size_t i = 0; i < tokens.size();) {
    const lex::Token& token = tokens[i];
    if (token.kind == SyntaxKind::LeftBrace || token.kind == SyntaxKind::SassIndent) {
      ++depth;
    } else if (token.kind == SyntaxKind::RightBrace || token.kind == SyntaxKind::SassDedent) {
      // Closers without an opener in this list are ignored, which keeps the unsigned depth from
      // wrapping round.
      if (depth > 0) --depth;
    }
    if (depth != 0 || token.kind != SyntaxKind::Ident || !is_keyword(token, "composes")) {
      ++i;
      continue;
    }
    const std::size_t colon = scan::next_significant(tokens, i + 1);
    // A `composes` without a colon is just a word; the scan goes on with the next token.
    if (colon == tokens.size() || tokens[colon].kind != SyntaxKind::Colon) {
      ++i;
      continue;
    }
    const std::size_t value_start = colon + 1;
    const std::size_t value_end =
        std::min(css_module_value_statement_end(tokens, value_start), tokens.size());
    const std::optional<std::size_t> from =
        syntax_helpers::top_level_token_text_index(tokens, value_start, value_end, "from");
    std::vector<std::string> targets;
    for_each_composes_target(tokens, value_start, from.value_or(value_end),
                             [&](const lex::Token& target) {
                               // Keeps the first occurrence and the written order: `a b a` gives
                               // `a`, `b`. The facts of the same declaration are collected
                               // separately, with a span for each name.
                               if (std::ranges::find(targets, target.text()) == targets.end()) {
                                 targets.emplace_back(target.text());
                               }
                             });
    // A value without any name, such as an empty one, makes no edge.
    if (!targets.empty()) {
      std::optional<std::string> import_source;
      // Stays `Local` when there is no `from`, and also when no source can be read after it; the
      // edge then has no import source.
      auto kind = ParsedCssModuleComposesEdgeKind::Local;
      if (const auto source =
              from ? composes_source_token_index(tokens, *from, value_end) : std::nullopt) {
        import_source = trim_css_module_source_quotes(tokens[*source].text());
        // Compared letter for letter, after any quotes have been trimmed. Every other source is
        // taken to be another sheet.
        kind = *import_source == "global" ? ParsedCssModuleComposesEdgeKind::Global
                                          : ParsedCssModuleComposesEdgeKind::External;
      }
      // The span runs from the word `composes` to the last token of the value, without the
      // terminator. Each edge gets its own copy of the owner names, as one list may serve several
      // declarations.
      edges.push_back({
          .owner_names = owner_names,
          .target_names = std::move(targets),
          .import_source = std::move(import_source),
          .start = token.range.start,
          .end = token_end_or(tokens, value_end - 1, token.range.end),
          .kind = kind,
      });
    }
    depth = 0;
    // Continues on the token that ended the value and not after it, so that a `{` found there is
    // still counted as a nested block. It always lies beyond `i`, so the loop advances.
    i = value_end;
  }
}

}  // namespace

// -- Shared scans ------------------------------------------------------------------

void push_css_module_value_fact(std::vector<ParsedCssModuleValueFact>& facts,
                                CssModuleValueFactKeySet& seen, ParsedCssModuleValueFactKind kind,
                                std::string name, uint32_t start, uint32_t end) {
  push_unique_fact(facts, seen, kind, std::move(name), start, end);
}

void push_css_module_composes_fact(std::vector<ParsedCssModuleComposesFact>& facts,
                                   CssModuleComposesFactKeySet& seen,
                                   ParsedCssModuleComposesFactKind kind, std::string name,
                                   uint32_t start, uint32_t end) {
  push_unique_fact(facts, seen, kind, std::move(name), start, end);
}

// Custom property names count, so `--gap` can be defined, imported and composed like a plain
// identifier. Strings and variables do not.
bool is_css_module_name_token(const lex::Token& token) {
  return token.kind == SyntaxKind::Ident || token.kind == SyntaxKind::CustomPropertyName;
}

std::string_view trim_css_module_source_quotes(std::string_view text) {
  const std::size_t first = text.find_first_not_of("\"'");
  // A text of nothing but quotes, or an empty one, gives an empty view at its end;
  // `find_last_not_of` is then never reached without a match.
  if (first == std::string_view::npos) return text.substr(text.size());
  return text.substr(first, text.find_last_not_of("\"'") + 1 - first);
}

// Gives the index of the terminator, or the size of the list when the statement is not terminated.
// In `(a; b); c` the first semicolon lies inside the parentheses and is passed over; the second
// one ends the value.
std::size_t css_module_value_statement_end(std::span<const lex::Token> tokens, std::size_t start) {
  if (start >= tokens.size()) return start;
  BracketDepth depth;
  for (std::size_t i = start; i < tokens.size(); ++i) {
    const SyntaxKind kind = tokens[i].kind;
    // Tested before the token is stepped: a top-level `{` has to end the value here, not count as
    // one more open bracket.
    if (depth.is_top_level() && (syntax_helpers::is_statement_end(kind) ||
                                 kind == SyntaxKind::LeftBrace || kind == SyntaxKind::SassIndent)) {
      return i;
    }
    depth.step(kind);
  }
  return tokens.size();
}

// Looks at the token and the one after it, not at nesting; callers that want only top-level names
// track the depth themselves. Unlike `is_value_name_token` it lets `as` and `from` through, since
// after a colon they are ordinary words.
bool css_module_value_reference_token_can_be_name(std::span<const lex::Token> tokens,
                                                  std::size_t index) {
  assert(index < tokens.size() && "the token must be inside the list");
  const lex::Token& token = tokens[index];
  if (!is_css_module_name_token(token)) return false;
  const std::size_t next = scan::next_significant(tokens, index + 1);
  // A name before a parenthesis is a function call; insignificant tokens between the two make no
  // difference.
  if (next < tokens.size() && tokens[next].kind == SyntaxKind::LeftParen) return false;
  return !is_value_reference_stop_word(token.text());
}

std::vector<std::string>
collect_css_module_value_definition_edge_names(std::span<const lex::Token> tokens,
                                               std::size_t first, std::size_t end) {
  // Unlike the reference facts, this takes names at any depth, so `calc(b + c)` yields `b` and
  // `c`. Duplicates are dropped and the first order is kept.
  std::vector<std::string> names;
  for (std::size_t i = first; i < end; ++i) {
    if (css_module_value_reference_token_can_be_name(tokens, i) &&
        std::ranges::find(names, tokens[i].text()) == names.end()) {
      names.emplace_back(tokens[i].text());
    }
  }
  return names;
}

std::optional<std::size_t> declaration_colon_index(std::span<const lex::Token> tokens,
                                                   std::size_t first, std::size_t end) {
  // Only the first colon outside brackets is judged. If it does not qualify the answer is none,
  // and later colons are not tried.
  BracketDepth depth;
  std::size_t colon = first;
  while (colon < end && !(tokens[colon].kind == SyntaxKind::Colon && depth.is_top_level())) {
    depth.step(tokens[colon].kind);
    ++colon;
  }
  if (colon == end) return std::nullopt;
  const std::optional<std::size_t> property = scan::previous_significant(tokens, colon);
  if (!property || *property < first) return std::nullopt;
  // The token just before the colon must be a property or variable name. In `.a > :hover` it is a
  // `>`, so that colon is rejected.
  switch (tokens[*property].kind) {
  case SyntaxKind::Ident:
  case SyntaxKind::CustomPropertyName:
  case SyntaxKind::ScssVariable:
  case SyntaxKind::LessVariable:
  case SyntaxKind::LessPropertyVariableToken:
    break;
  default:
    return std::nullopt;
  }
  const std::optional<std::size_t> value = significant_before(tokens, colon + 1, end);
  // Rejects an empty value and a colon followed at once by a block, as in the nested SCSS
  // properties `font: { family: x }`.
  if (!value || syntax_helpers::is_block_opener(tokens[*value].kind)) return std::nullopt;
  return colon;
}

// -- @value --------------------------------------------------------------------------

std::optional<CssModuleValuePathAlias>
css_module_value_path_alias_from_tokens(std::span<const lex::Token> tokens, std::size_t first,
                                        std::size_t colon, std::size_t end) {
  // The first significant token must be the name, and the first one after the colon must be the
  // path; what follows either of them is not examined.
  const std::optional<std::size_t> name = significant_before(tokens, first, colon);
  if (!name || !is_value_name_token(tokens[*name])) return std::nullopt;
  const std::optional<std::size_t> path_token = significant_before(tokens, colon + 1, end);
  if (!path_token || (tokens[*path_token].kind != SyntaxKind::String &&
                      tokens[*path_token].kind != SyntaxKind::Url)) {
    return std::nullopt;
  }
  const std::string_view path = trim_css_module_source_quotes(tokens[*path_token].text());
  // The lower-case copy serves the tests only. `./Theme.CSS` passes as a style sheet, while the
  // returned path keeps its letters as written.
  std::string folded(path);
  std::ranges::transform(folded, folded.begin(), zavel_syntax::keyword::fold_ascii);
  const bool is_relative_or_rooted =
      folded.starts_with("/") || folded.starts_with("./") || folded.starts_with("../");
  const bool names_style_sheet = folded.ends_with(".css") || folded.ends_with(".scss") ||
                                 folded.ends_with(".sass") || folded.ends_with(".less");
  // Both conditions are needed: `theme.css` lacks the leading `./`, and `./logo.png` is no style
  // sheet. Values that fail here are treated as ordinary definitions by the caller.
  if (!is_relative_or_rooted || !names_style_sheet) return std::nullopt;
  return CssModuleValuePathAlias{.name = std::string(tokens[*name].text()),
                                 .path = std::string(path)};
}

CssModuleValuePathAliases
collect_css_module_value_path_aliases_from_cst_nodes(std::string_view source,
                                                     const parse::ParseResult& result) {
  return path_aliases_of(read_value_rules(source, result, scan::take_census(source, result)));
}

std::optional<CssModuleValueImportSource>
css_module_value_import_edge_source(std::span<const lex::Token> tokens, std::size_t first,
                                    std::size_t end, const CssModuleValuePathAliases& aliases) {
  // Resolves what stands after `from`: a quoted source gives its own text, a bare name the path of
  // its alias. After `@value p: './x.css'`, `@value a from p` gives `./x.css` with the span of
  // `p`.
  const std::optional<std::size_t> index = significant_before(tokens, first, end);
  if (!index) return std::nullopt;
  const lex::Token& token = tokens[*index];
  if (is_value_name_token(token)) {
    const auto alias = aliases.find(token.text());
    // A bare name without an alias names no known sheet, so there is no source and the import has
    // no edge.
    if (alias == aliases.end()) return std::nullopt;
    return CssModuleValueImportSource{
        .text = alias->second, .start = token.range.start, .end = token.range.end};
  }
  if (token.kind != SyntaxKind::String && token.kind != SyntaxKind::Url) return std::nullopt;
  return CssModuleValueImportSource{.text =
                                        std::string(trim_css_module_source_quotes(token.text())),
                                    .start = token.range.start,
                                    .end = token.range.end};
}

void collect_css_module_value_definition_facts(std::span<const lex::Token> tokens,
                                               std::size_t first, std::size_t end,
                                               std::vector<ParsedCssModuleValueFact>& facts,
                                               CssModuleValueFactKeySet& seen) {
  // Serves two cases: the names before a colon, and a whole statement that has neither colon nor
  // `from`. Commas and other tokens that are no names are skipped.
  for (std::size_t i = first; i < end; ++i) {
    if (!is_value_name_token(tokens[i])) continue;
    push_css_module_value_fact(facts, seen, ParsedCssModuleValueFactKind::Definition,
                               std::string(tokens[i].text()), tokens[i].range.start,
                               tokens[i].range.end);
  }
}

std::vector<ParsedCssModuleValueFact>
collect_css_module_value_facts_from_cst(std::string_view source, const parse::ParseResult& result) {
  return collect_css_module_value_facts_from_cst(source, result, scan::take_census(source, result));
}

std::vector<ParsedCssModuleValueFact>
collect_css_module_value_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                        const scan::TokenCensus& census) {
  // Works in two passes. The `@value` rules are read first and give definitions, references and
  // import sources; the declarations come second, because a word in them counts as a use only once
  // all defined names are known.
  const std::vector<ValueRule> rules = read_value_rules(source, result, census);
  const CssModuleValuePathAliases aliases = path_aliases_of(rules);

  std::vector<ParsedCssModuleValueFact> facts;
  CssModuleValueFactKeySet seen;
  for (const ValueRule& rule : rules) {
    const ValueStatement& statement = rule.statement;
    if (statement.is_definition()) {
      push_value_definition_facts(rule, facts, seen);
    } else if (statement.is_import()) {
      push_value_import_facts(rule, aliases, facts, seen);
    } else {
      collect_css_module_value_definition_facts(rule.tokens, statement.value_start,
                                                statement.value_end, facts, seen);
    }
  }

  // Includes the local names bound by imports, since those are definition facts as well. In
  // `@value a as b from "./x.css"` that is `b`; the remote name `a` is left out.
  DefinedValueNames defined;
  for (const ParsedCssModuleValueFact& fact : facts) {
    if (fact.kind == ParsedCssModuleValueFactKind::Definition) defined.insert(fact.name);
  }
  if (defined.empty()) return facts;
  // Only the declarations that hold a defined name can use one.
  const std::vector<parse::SyntaxTokenView>& views = result.token_views();
  std::vector<uint32_t> uses;
  // This needs a pass of its own over the views: the census was taken before the names were known.
  // Words inside the `@value` rules match too, and the node kinds checked in the walk decide what
  // is read.
  for (const parse::SyntaxTokenView& view : views) {
    if ((view.kind == SyntaxKind::Ident || view.kind == SyntaxKind::CustomPropertyName) &&
        defined.contains(token_from_view(source, view).text())) {
      uses.push_back(view.start);
    }
  }
  std::vector<lex::Token> tokens;
  scan::walk_nodes_holding(result, uses, [&](const scan::WalkedNode& node) {
    // `composes` declarations have a node kind of their own, so they must be named here for a
    // value used in them to be found.
    if (node.is(SyntaxKind::Declaration) || node.is(SyntaxKind::CssModuleComposesDeclaration)) {
      scan::tokens_in_range(source, views, node.range, tokens);
      push_declaration_reference_facts(tokens, defined, facts, seen);
    }
    return true;
  });
  return facts;
}

std::vector<ParsedCssModuleValueImportEdgeFact>
collect_css_module_value_import_edge_facts_from_cst(std::string_view source,
                                                    const parse::ParseResult& result) {
  return collect_css_module_value_import_edge_facts_from_cst(source, result,
                                                             scan::take_census(source, result));
}

std::vector<ParsedCssModuleValueImportEdgeFact> collect_css_module_value_import_edge_facts_from_cst(
    std::string_view source, const parse::ParseResult& result, const scan::TokenCensus& census) {
  // Pairs each imported name with its local one. For `@value a as b, c from "./x.css"` the edges
  // are `a` to `b`, and `c` to itself with equal spans on both sides.
  const std::vector<ValueRule> rules = read_value_rules(source, result, census);
  const CssModuleValuePathAliases aliases = path_aliases_of(rules);
  std::vector<ParsedCssModuleValueImportEdgeFact> edges;
  for (const ValueRule& rule : rules) {
    const ValueStatement& statement = rule.statement;
    if (!statement.is_import()) continue;
    const std::span<const lex::Token> tokens = rule.tokens;
    const std::size_t from = *statement.from;
    const std::optional<CssModuleValueImportSource> import_source =
        css_module_value_import_edge_source(tokens, from + 1, statement.value_end, aliases);
    // An edge needs the sheet it leads to, so a statement with an unresolved source contributes
    // none.
    if (!import_source) continue;
    for (std::size_t i = statement.value_start; i < from;) {
      // A name right after an `as` is the local half of a pair. Complete pairs are consumed below;
      // this catches one whose remote half is missing, as in `@value as b from "./x.css"`.
      if (!is_value_name_token(tokens[i]) || follows_as(tokens, i, statement.value_start)) {
        ++i;
        continue;
      }
      const lex::Token& imported = tokens[i];
      // Without a usable `as` the name is bound under itself. The pointer refers to the rule's
      // token list, which does not change during the loop.
      const lex::Token* local = &imported;
      std::size_t next = i + 1;
      const std::optional<std::size_t> as = significant_before(tokens, i + 1, from);
      if (as && is_keyword(tokens[*as], "as") && *as + 1 < from) {
        const std::optional<std::size_t> bound = significant_before(tokens, *as + 1, from);
        if (bound && is_value_name_token(tokens[*bound])) {
          local = &tokens[*bound];
          // Moves past the local half, so that `b` in `a as b` does not start an edge of its own.
          next = *bound + 1;
        }
      }
      edges.push_back({
          .imported_name = std::string(imported.text()),
          .local_name = std::string(local->text()),
          .import_source = import_source->text,
          .local_start = local->range.start,
          .local_end = local->range.end,
          .imported_start = imported.range.start,
          .imported_end = imported.range.end,
          .binding_start = imported.range.start,
          .binding_end = imported.range.end,
      });
      i = next;
    }
  }
  return edges;
}

std::vector<ParsedCssModuleValueDefinitionEdgeFact>
collect_css_module_value_definition_edge_facts_from_cst(std::string_view source,
                                                        const parse::ParseResult& result) {
  return collect_css_module_value_definition_edge_facts_from_cst(source, result,
                                                                 scan::take_census(source, result));
}

std::vector<ParsedCssModuleValueDefinitionEdgeFact>
collect_css_module_value_definition_edge_facts_from_cst(std::string_view source,
                                                        const parse::ParseResult& result,
                                                        const scan::TokenCensus& census) {
  std::vector<ParsedCssModuleValueDefinitionEdgeFact> edges;
  for (const ValueRule& rule : read_value_rules(source, result, census)) {
    const ValueStatement& statement = rule.statement;
    if (!statement.is_definition()) continue;
    const std::span<const lex::Token> tokens = rule.tokens;
    const std::size_t colon = *statement.colon;
    // The list belongs to the whole statement, so `@value a, b: x y` gives two edges, one for `a`
    // and one for `b`, both with the references `x` and `y`.
    const std::vector<std::string> references =
        collect_css_module_value_definition_edge_names(tokens, colon + 1, statement.value_end);
    // A definition such as `@value gap: 4px`, or a path alias with only a quoted path, refers to
    // no name and makes no edge.
    if (references.empty()) continue;
    const lex::Token& at_keyword = tokens[statement.at_keyword];
    const uint32_t end = token_end_or(tokens, statement.value_end - 1, at_keyword.range.end);
    std::vector<std::string_view> defined;
    for (std::size_t i = statement.value_start; i < colon; ++i) {
      // A name repeated before the colon gets a single edge.
      if (is_value_name_token(tokens[i]) &&
          std::ranges::find(defined, tokens[i].text()) == defined.end()) {
        defined.push_back(tokens[i].text());
      }
    }
    for (std::string_view name : defined) {
      edges.push_back({.definition_name = std::string(name),
                       .reference_names = references,
                       .start = at_keyword.range.start,
                       .end = end});
    }
  }
  return edges;
}

// -- composes --------------------------------------------------------------------------

std::optional<std::pair<std::size_t, std::size_t>>
css_module_global_composes_function_range(std::span<const lex::Token> tokens, std::size_t index,
                                          std::size_t end) {
  // Gives the indices of the parentheses, not of the word. In `global((a))` the tokens are
  // numbered 0 to 5, the depth runs 1, 2, 1, 0, and the result is the pair 1 and 5.
  if (index >= end || tokens[index].kind != SyntaxKind::Ident ||
      !is_keyword(tokens[index], "global")) {
    return std::nullopt;
  }
  const std::optional<std::size_t> open = significant_before(tokens, index + 1, end);
  if (!open || tokens[*open].kind != SyntaxKind::LeftParen) return std::nullopt;
  // Counting starts on the opening parenthesis itself, so the depth is at least 1 before any
  // closing one is met and cannot drop below zero.
  std::size_t depth = 0;
  for (std::size_t i = *open; i < end; ++i) {
    if (tokens[i].kind == SyntaxKind::LeftParen) {
      ++depth;
    } else if (tokens[i].kind == SyntaxKind::RightParen && --depth == 0) {
      return std::pair{*open, i};
    }
  }
  // Not closed before `end`, so it is no function; the caller then reads its tokens one by one.
  return std::nullopt;
}

void collect_css_module_composes_targets(std::span<const lex::Token> tokens, std::size_t first,
                                         std::size_t end,
                                         std::vector<ParsedCssModuleComposesFact>& facts,
                                         CssModuleComposesFactKeySet& seen) {
  for_each_composes_target(tokens, first, end, [&](const lex::Token& target) {
    push_css_module_composes_fact(facts, seen, ParsedCssModuleComposesFactKind::Target,
                                  std::string(target.text()), target.range.start, target.range.end);
  });
}

std::vector<ParsedCssModuleComposesFact>
collect_css_module_composes_facts_from_cst(std::string_view source,
                                           const parse::ParseResult& result) {
  return collect_css_module_composes_facts_from_cst(source, result,
                                                    scan::take_census(source, result));
}

std::vector<ParsedCssModuleComposesFact> collect_css_module_composes_facts_from_cst(
    std::string_view source, const parse::ParseResult& result, const scan::TokenCensus& census) {
  // The census already lists where the word `composes` stands, so a sheet without it returns
  // before any node is walked.
  const std::vector<uint32_t>& composes_words = census.composes_words;
  if (composes_words.empty()) return {};
  std::vector<ParsedCssModuleComposesFact> facts;
  CssModuleComposesFactKeySet seen;
  const std::vector<parse::SyntaxTokenView>& views = result.token_views();
  std::vector<lex::Token> tokens;
  scan::walk_nodes_holding(result, composes_words, [&](const scan::WalkedNode& node) {
    // Records targets and sources whatever rule surrounds them, so a `composes` in a global scope
    // has facts even though it has no edge.
    if (node.is(SyntaxKind::CssModuleComposesDeclaration)) {
      scan::tokens_in_range(source, views, node.range, tokens);
      push_composes_facts(tokens, facts, seen);
    }
    return true;
  });
  return facts;
}

std::vector<ParsedCssModuleComposesEdgeFact>
collect_css_module_composes_edge_facts_from_cst(std::string_view source,
                                                const parse::ParseResult& result) {
  return collect_css_module_composes_edge_facts_from_cst(source, result,
                                                         scan::take_census(source, result));
}

std::vector<ParsedCssModuleComposesEdgeFact> collect_css_module_composes_edge_facts_from_cst(
    std::string_view source, const parse::ParseResult& result, const scan::TokenCensus& census) {
  const std::vector<uint32_t>& composes_words = census.composes_words;
  if (composes_words.empty()) return {};
  std::vector<ParsedCssModuleComposesEdgeFact> edges;
  ComposesScopeChain chain(source, result);
  const std::vector<parse::SyntaxTokenView>& views = result.token_views();
  std::vector<lex::Token> tokens;
  scan::walk_nodes_holding(result, composes_words, [&](const scan::WalkedNode& node) {
    // Has to see every node of the walk, before the kind test below: the chain drops the scopes
    // left behind by comparing ranges, and a skipped rule would be missing from the owners.
    chain.enter(node);
    if (!node.is(SyntaxKind::CssModuleComposesDeclaration)) return true;
    const ComposesOwners& owners = chain.owners();
    // An edge must have an owner. Global scopes and declarations outside any class rule are left
    // out, without reading their tokens.
    if (owners.scope != ComposesScope::Global && !owners.branches.empty()) {
      scan::tokens_in_range(source, views, node.range, tokens);
      push_composes_edges(without_leading_zero_width_tokens(tokens), owner_names_of(owners), edges);
    }
    return true;
  });
  return edges;
}

}  // namespace zavel_parser::facts::css_modules
