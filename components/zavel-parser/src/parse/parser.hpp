// The recursive-descent style parser: its state, the token and node
// primitives every grammar rule uses, and the grammar rules themselves, each
// a method that consumes one construct from the current token.
//
// Invariant: parsing never fails and never backtracks. Every token is
// appended to the tree exactly once, in source order, so the tree's text is
// the source; what cannot be read is wrapped in a `Bogus` node and reported.
// Invariant: every grammar method leaves the builder's stack of open nodes as
// it found it.
//
// Private to the parser: only its own sources and tests include this header;
// everyone else reads a parse through `parse.hpp`.
#pragma once

#include "green_tree/src/builder.hpp"
#include "zavel-parser/src/extension.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-parser/src/token_cursor.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zavel_parser::diagnostics {
struct Entry;
}

namespace zavel_parser::parse {

using syntax_helpers::StopSet;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

// The selector grammar's table of token kinds (selectors.cpp).
class SelectorKinds;

/// One parse. Created over the token list of a source, driven once from an
/// entry point, then taken apart. Used by one thread.
class Parser {
public:
  /// Takes the tokens, the lexer's diagnostics and its list of unclosed
  /// braces over; the lexer's diagnostics become the first entries of the
  /// parser's list. The tokens carry the keys of their texts in the
  /// interner of `cache`, which builds the tree (`tokenize` given that
  /// interner).
  Parser(std::vector<lex::Token> tokens, std::vector<lex::SyntaxDiagnostic> diagnostics,
         std::vector<std::size_t> unclosed_braces, StyleDialect dialect,
         green_tree::NodeCache cache);

  /// Parses the whole token list from `entry` into a tree rooted at a `Root`
  /// node; returns the root and the node cache that made it.
  green_tree::GreenNodeBuilder::Finished parse_entry_point_reusing_cache(ParseEntryPoint entry);

  std::vector<lex::SyntaxDiagnostic> take_diagnostics() { return std::move(diagnostics_); }
  /// The token list, once the parse is done with it.
  std::vector<lex::Token> take_tokens() {
    tokens_ = {};
    return std::move(token_storage_);
  }

  // -- Token access ---------------------------------------------------------

  bool at_end() const { return pos_ >= tokens_.size(); }
  /// The current token's kind, or `Eof` at the end.
  SyntaxKind current() const { return at_end() ? SyntaxKind::Eof : tokens_[pos_].kind; }
  bool at(SyntaxKind kind) const { return current() == kind; }
  /// The current token's text, empty at the end.
  std::string_view current_text() const {
    return at_end() ? std::string_view() : tokens_[pos_].text();
  }
  std::size_t position() const { return pos_; }
  std::span<const lex::Token> tokens() const { return tokens_; }
  /// The index of the first token at or after `index` that is not trivia, or
  /// the number of tokens when there is none.
  std::size_t significant_from(std::size_t index) const {
    return token_cursor::TokenCursor(tokens_).skip_trivia(index);
  }
  /// The kind of the token at `index`, `Eof` past the end.
  SyntaxKind kind_at(std::size_t index) const {
    return token_cursor::TokenCursor(tokens_).kind_at(index);
  }
  /// Where a lookahead over a value goes on from the token at `index`, which
  /// exists: the end of the interpolation that opens there, whose body
  /// belongs to it alone (`#{$a, $b}`, `#{f(}`); else `index`, for any other
  /// token and for an interpolation left open, which ends where the value's
  /// stops say.
  std::size_t skip_interpolation_body(std::size_t index) const {
    if (!syntax_helpers::is_interpolation_start(tokens_[index].kind)) return index;
    return interpolation_close_index(index).value_or(index);
  }
  /// Steps `depth` over the token at `index`, of `kind`, which a lookahead
  /// over a value has read, and returns where the lookahead goes on from:
  /// `skip_interpolation_body`, in one test of the kind.
  std::size_t step_value_scan(syntax_helpers::BracketDepth& depth, SyntaxKind kind,
                              std::size_t index) const {
    switch (kind) {
    case SyntaxKind::ScssInterpolationStart:
    case SyntaxKind::LessInterpolationStart:
    case SyntaxKind::TemplateInterpolationStart:
      return interpolation_close_index(index).value_or(index);
    default:
      depth.step(kind);
      return index;
    }
  }
  StyleDialect dialect() const { return dialect_; }
  bool is_scss_like() const {
    return dialect_ == StyleDialect::Scss || dialect_ == StyleDialect::Sass;
  }

  // -- Primitives -----------------------------------------------------------

  // The token primitives are inline: every token of the source passes
  // through one of them, and a call each cost more than the rest of the work.

  /// Appends the current token to the open node and advances; nothing at the
  /// end. A token whose kind has a fixed text is stored without a text key.
  void token_current() {
    if (at_end()) return;
    append_token(pos_++);
  }
  /// Appends the current token wrapped alone in a node of `kind` and
  /// advances; at the end an empty node of `kind`.
  void wrap_current_token(SyntaxKind kind) {
    if (at_end()) {
      start_node(kind);
      finish_node();
      return;
    }
    if (zavel_syntax::is_recovery_kind(zavel_syntax::into_raw(kind))) [[unlikely]] {
      note_recovery(kind, tokens_[pos_].range);
    }
    builder_.token_node(zavel_syntax::into_raw(kind), token_child(pos_), text_len(pos_));
    ++pos_;
  }
  void bump_trivia() {
    while (!at_end() && syntax_helpers::is_trivia(tokens_[pos_].kind)) append_token(pos_++);
  }
  /// The current token's range; at the end the empty range after the last
  /// token; (0, 0) without tokens.
  lex::TextRange current_range() const;
  /// `diagnostic` at the current token.
  void record_diagnostic(const diagnostics::Entry& diagnostic);
  /// `diagnostic` at the token at `index`, which exists.
  void record_diagnostic_at(std::size_t index, const diagnostics::Entry& diagnostic);
  /// An empty node of `kind`, then `diagnostic` at the current token.
  void empty_bogus_node(SyntaxKind kind, const diagnostics::Entry& diagnostic);
  /// "expected value" at the current token.
  void error_at_current();
  /// Keeps the recovery node of `kind` over `range` for
  /// `report_unexplained_recoveries`. Out of line: valid sources never get
  /// here, and the token and node primitives that call it stay small.
  void note_recovery(SyntaxKind kind, lex::TextRange range);
  /// `note_recovery` for the innermost open node when it is a recovery
  /// node, which `finish_node` is about to close.
  void note_recovery_if_closing();
  /// A diagnostic over each recovery node that no diagnostic starts inside
  /// of, once every diagnostic of the parse is in.
  void report_unexplained_recoveries();
  /// An empty `BogusTrivia` node, then `diagnostic` at the current token.
  void missing_token_bogus_trivia(const diagnostics::Entry& diagnostic);
  /// Wraps the tokens up to the next statement boundary (`;`, `}`,
  /// `SassDedent`, `SassOptionalSemicolon`, not consumed) in `BogusRecovery`.
  void consume_until_recovery();
  /// Whether a token whose text is `text` comes before any token of `stops`.
  bool find_text_before_recovery(std::string_view text, const StopSet& stops) const;
  /// The items of a nested rule list, up to its `}` or `SassDedent`.
  void parse_rule_list_items();

  void start_node(SyntaxKind kind) {
    if (zavel_syntax::is_recovery_kind(zavel_syntax::into_raw(kind))) [[unlikely]] {
      ++open_recoveries_;
    }
    builder_.start_node(zavel_syntax::into_raw(kind));
  }
  /// Closes the innermost open node. A recovery node always comes with a
  /// diagnostic: many paths pick a `Bogus…` kind from a lookahead (a rule
  /// without a body, a declaration without a colon), and one that reports
  /// nothing itself is reported at the end of the parse.
  void finish_node() {
    if (open_recoveries_ != 0) [[unlikely]]
      note_recovery_if_closing();
    builder_.finish_node();
  }
  green_tree::Checkpoint checkpoint() const { return builder_.checkpoint(); }
  void start_node_at(green_tree::Checkpoint checkpoint, SyntaxKind kind) {
    if (zavel_syntax::is_recovery_kind(zavel_syntax::into_raw(kind))) [[unlikely]] {
      ++open_recoveries_;
    }
    builder_.start_node_at(checkpoint, zavel_syntax::into_raw(kind));
  }

  /// When `MAX_NESTING_DEPTH` nodes are open: records "nesting too deep",
  /// wraps the rest of the enclosing construct in `BogusRecovery` and returns
  /// true; the caller then returns without parsing its construct.
  bool recover_if_too_deep() {
    if (nesting_allows(0)) return false;
    recover_from_nesting_too_deep();
    return true;
  }
  /// Whether `more` nodes can open here and stay below the nesting limit.
  /// The nodes open include the list node that a declaration value read
  /// before its lookahead wraps its items in at its end, if it is a list:
  /// only near the limit does that take the lookahead.
  bool nesting_allows(std::size_t more) {
    return nodes_open_within_limits(more + 1) || nesting_allows_near_limit(more);
  }
  /// Whether `count` more nodes than are open stay below both limits.
  bool nodes_open_within_limits(std::size_t count) const {
    const std::size_t depth = builder_.depth() + count;
    return depth < MAX_NESTING_DEPTH &&
           (!group_base_ || depth - *group_base_ < MAX_GROUP_NESTING_DEPTH);
  }
  /// Marks the nodes opened while it lives as inside a group, for
  /// `MAX_GROUP_NESTING_DEPTH`; the outermost one sets where groups begin.
  class GroupNesting {
  public:
    explicit GroupNesting(Parser& parser) : parser_(parser), outermost_(!parser.group_base_) {
      if (outermost_) parser_.group_base_ = parser_.builder_.depth();
    }
    GroupNesting(const GroupNesting&) = delete;
    GroupNesting& operator=(const GroupNesting&) = delete;
    ~GroupNesting() {
      if (outermost_) parser_.group_base_.reset();
    }

  private:
    Parser& parser_;
    bool outermost_;
  };

  // -- Rules, declarations and blocks ---------------------------------------

  void parse_stylesheet_items();
  void parse_rule();
  void parse_declaration_list();
  void parse_declaration_block();
  void parse_declaration();
  void parse_variable_declaration(SyntaxKind kind);
  /// A Less variable's value up to its statement end: read as a value where
  /// it reads as one without a diagnostic, else as the balanced run of
  /// component values that Less keeps as the variable's text.
  void parse_less_variable_value();
  /// The condition of a Less guard, inside its `LessCondition` node, up to a
  /// token of `stops`: comparisons (`=`, `<`, `>`, `=<`, `>=`, `<=`) of
  /// operands, joined by `and`, `or` and `,`, under `not` and in groups.
  void parse_less_guard_condition(const StopSet& stops);
  void parse_simple_block(const StopSet& stops);
  void parse_split_important_annotation();
  bool current_scss_variable_flag_annotation() const;
  void parse_scss_variable_flag_annotation();

  // -- Values ---------------------------------------------------------------

  void parse_value_until(const StopSet& stops);
  /// A comma-separated list when a comma stands at the value's own level,
  /// else what `parse_value_until` reads.
  void parse_value_or_list_until(const StopSet& stops);
  void parse_value_list_until(const StopSet& stops, bool is_bogus);
  void parse_value_expression(uint8_t min_binding_power, const StopSet& stops);
  /// The infix operators after the operand that starts at `start`, as far
  /// as they bind at `min_binding_power` or tighter.
  void parse_value_operators(green_tree::Checkpoint start, uint8_t min_binding_power,
                             const StopSet& stops);
  void parse_value_prefix(const StopSet& stops);
  /// The call of the function named by the current token, which a `(`
  /// follows; wrapped in a `UrlValue` for `url`.
  void parse_named_function_value(const StopSet& stops);
  /// The interpolation that starts at the current token. Its body runs to
  /// its matching end; without one, it is bogus and ends at `stops`.
  void parse_interpolation(const StopSet& stops);
  void parse_parenthesized_expression(const StopSet& stops);
  void parse_scss_parenthesized_collection(const StopSet& stops);
  void parse_component_value(const StopSet& stops);
  void parse_component_value_list_until(const StopSet& stops);
  /// A custom property's value up to `stops`: any balanced run of component
  /// values, in a `CustomPropertyValue` node. The characters that the lexer
  /// reports as unexpected elsewhere (`$`, `?`, a backtick) are delimiters
  /// of it and lose their diagnostics; an invalid escape keeps its own.
  void parse_custom_property_value(const StopSet& stops);
  /// Any balanced run of component values up to `stops`, in a
  /// `ComponentValueList`, where braces may hold `;`.
  void parse_permissive_value_list(const StopSet& stops);
  /// The component values of a list whose node is open, up to `stops`.
  void parse_component_values_until(const StopSet& stops);
  /// What one lookahead over the value at the current token found, up to a
  /// token of `stops` at its own level (or a statement end of `stops` at any
  /// depth).
  struct ValueScan {
    bool has_top_level_comma = false;
    /// Whether, read as a comma-separated list, the value has an empty item.
    bool has_empty_item = false;
    /// Whether the value is a SCSS or Sass space-separated list of two or
    /// more items; always false in CSS and Less.
    bool is_scss_space_list = false;
    /// The node of the value read as a comma-separated list.
    SyntaxKind list_kind() const {
      return has_empty_item ? SyntaxKind::BogusValueList : SyntaxKind::ValueList;
    }
  };
  ValueScan scan_value(const StopSet& stops) const { return scan_value_from(pos_, stops); }
  /// The same over the value that starts at the token at `first`. The value
  /// of a declaration (`is_declaration_value`) also ends where its reading
  /// does when a name and its colon follow an item outside every group: the
  /// next declaration starts there without the semicolon before it
  /// (`a: b c: d`), and no lookahead reads on into it.
  ValueScan scan_value_from(std::size_t first, const StopSet& stops,
                            bool is_declaration_value = false) const;
  /// A flat value (flat_value.hpp) in CSS, which `scan` looked over: its
  /// items side by side, in a list when it has a comma; what the expression
  /// grammar builds for it, without the operator tests between the items.
  /// `stops` end the value.
  void parse_flat_css_value(const ValueScan& scan, const StopSet& stops);
  /// The items of a flat CSS value, inside its list node when `is_list`.
  void parse_flat_css_items(const StopSet& stops, bool is_list);
  // The items of a declaration's value, which `scan` looked over, read with
  // the expression grammar.
  void parse_declaration_value_items(const ValueScan& scan);
  // A declaration's node opened, of the kind its colon or its absence
  // calls for, and its property name read.
  void parse_declaration_head(bool is_composes);
  // The items of a declaration's value from the current token on, the list
  // node that `scan` calls for already open; `has_item` when an item was
  // read before.
  void parse_declaration_value_rest(const ValueScan& scan, bool has_item);
  // A declaration's value in plain CSS.
  void parse_css_declaration_value();
  // Whether a legacy filter of old browsers, no expression of any dialect,
  // starts at `index`: `progid:DXImageTransform.Microsoft.gradient(a=1)`.
  bool starts_legacy_filter(std::size_t index) const;
  // The lookahead over the value that `unscanned_value_` names, taken once.
  const ValueScan& unscanned_value_scan();

  // -- Function calls -------------------------------------------------------

  /// The function call whose name is the current token.
  void parse_function_call(const StopSet& stops);

  /// What a lookahead over a call's arguments needs of a group nested in
  /// them: the tokens after its opener, all bracket kinds counted as one
  /// depth and interpolation bodies passed over, up to the closer that ends
  /// it. Below that level only the statement ends among its stops end the
  /// lookahead, and only brackets and call-breaking tokens
  /// (`CALL_BREAKING_KINDS`) count.
  struct NestedGroupFlags {
    bool has_brackets = false;  // a `[`, `]`, `{` or `}`
    bool is_breaking = false;   // a token of `CALL_BREAKING_KINDS`
  };
  // Token indices are 32-bit here, as they are in the tree: a deep source
  // holds as many summaries as groups.
  struct NestedGroupSummary {
    /// The closer, if the group has one.
    std::optional<uint32_t> close;
    /// Over the group's tokens, its closer included.
    NestedGroupFlags flags;
    /// The first statement end of each kind in the group, its closer
    /// included, and the flags of the group's tokens before it; in the order
    /// of `syntax_helpers::is_statement_end`'s kinds.
    struct StatementEnd {
      uint32_t at = 0;
      NestedGroupFlags before;
    };
    std::array<std::optional<StatementEnd>, 4> first_statement_ends;
    /// The first of `first_statement_ends` whose kind is among `stops`.
    std::optional<StatementEnd> first_stop(const StopSet& stops) const;
  };
  /// The summary of the group whose opener (`(`, `[` or `{`) is the token at
  /// `open`. Each group is summed up once, with every group nested in it:
  /// calls nested in calls then read each token of their arguments once, not
  /// once per call around it.
  const NestedGroupSummary& nested_group(std::size_t open) const;

  // -- Selectors ------------------------------------------------------------

  /// A rule header's selector list when `stops` is empty, a pseudo-class
  /// argument's when it starts with `RightParen`.
  void parse_selector_list_until(const StopSet& stops);
  void parse_pseudo_selector(SyntaxKind kind);
  void parse_strict_selector_list_until();
  void parse_relative_selector_list_until();
  void parse_nth_selector_argument();
  void parse_language_selector_argument();
  void parse_directionality_selector_argument();
  /// The selector grammar's table for a rule header or, `in_argument`, a
  /// pseudo-class argument, in this dialect.
  const SelectorKinds& selector_kinds(bool in_argument) const;
  /// Whether the pseudo-class argument that starts at the current token is
  /// one that Less keeps as written, where a selector list would be read.
  bool less_argument_is_raw() const;
  /// Whether a Less `:extend(` starts at `index`.
  bool less_extend_at(std::size_t index) const;
  /// Whether the Less extend at the current token has nothing of its
  /// selector before it (`:extend(.a);`).
  bool less_extend_stands_alone() const;
  /// After a Less extend, which must end its selector: a diagnostic when
  /// more of the selector follows (`.a:extend(.b).c`).
  void check_less_extend_ends_selector(const SelectorKinds& kinds);
  /// Whether a Less class whose name starts with a digit (`.3d`, one
  /// numeric token) stands at `index`.
  bool less_numeric_class_at(std::size_t index) const;
  /// Whether a Less id with an interpolated name (`#@{name}`) starts at
  /// `index`.
  bool less_interpolated_id_at(std::size_t index) const;
  /// Whether an SCSS placeholder whose name starts with an interpolation
  /// (`%#{$tag}`) starts at `index`: the lexer keeps its `%` apart, as the
  /// operator it is in a value.
  bool scss_interpolated_placeholder_at(std::size_t index) const;
  /// Whether a `-` that an interpolation goes on from stands at `index`
  /// (`.-#{$p}`, `:-#{$p}`): no name alone, but in SCSS the start of one.
  bool scss_dash_before_interpolation_at(std::size_t index) const;
  /// Whether a compound starts at `index` with a token whose kind alone
  /// starts none, as the token after it decides: a Less `.3d` or
  /// `#@{name}`, an SCSS `%#{name}` or `-#{name}`.
  bool starts_compound_by_context_at(std::size_t index) const;
  /// Whether a namespace source (a string or a url) starts at `index`.
  static bool namespace_source_starts_at(std::span<const lex::Token> tokens, std::size_t index,
                                         SyntaxKind kind);

  // -- At-rules -------------------------------------------------------------

  void parse_at_rule();
  /// A known CSS at-rule at its at-keyword, its body read in the form
  /// `spec` gives (which keyframes change for an `@media` among them).
  void parse_at_rule_of(const extension::AtRuleSpec& spec);
  /// The prelude of a known CSS at-rule of node kind `rule_kind`.
  void parse_at_rule_prelude(SyntaxKind rule_kind);
  void consume_at_rule_prelude_tokens();
  void consume_at_rule_prelude_tokens_without_wrapping();
  void parse_balanced_parenthesized_prelude_until(std::optional<SyntaxKind> wrapper,
                                                  const StopSet& stops);
  /// The index of the `)` that closes the group at `index`; pure.
  static std::optional<std::size_t>
  parenthesized_prelude_close_index(std::span<const lex::Token> tokens, std::size_t index);
  void parse_keyframes_block();
  void parse_sass_indented_at_rule_block(extension::AtRuleBodyForm form);

  // -- At-rule preludes -----------------------------------------------------

  void parse_media_query_list();
  static bool media_query_starts_at(std::span<const lex::Token> tokens, std::size_t index,
                                    SyntaxKind kind);
  bool supports_condition_starts_at(std::size_t index, SyntaxKind kind) const;
  static bool container_condition_starts_at(std::span<const lex::Token> tokens, std::size_t index,
                                            SyntaxKind kind);

  // -- SCSS and Sass at-rules -----------------------------------------------

  void parse_dialect_at_rule();
  /// Whether the current token starts one of the shorthands of indented Sass
  /// for `@mixin` and `@include`: `=` or `+` with a name right after it
  /// (`=m($a)`, `+m(1)`); `+ li`, with a space, is a selector.
  bool current_starts_sass_callable_shorthand() const {
    return dialect_ == StyleDialect::Sass && (at(SyntaxKind::Equals) || at(SyntaxKind::Plus)) &&
           kind_at(pos_ + 1) == SyntaxKind::Ident;
  }
  /// The mixin declaration (`=`) or include (`+`) whose shorthand starts at
  /// the current token: the node `@mixin` or `@include` makes, with the `=`
  /// or `+` as its first token.
  void parse_sass_callable_shorthand();
  bool is_dialect_at_rule(std::string_view at_keyword) const;
  void parse_dialect_condition_until(SyntaxKind condition_kind, SyntaxKind bogus_kind,
                                     const StopSet& stops);

  // -- CSS Modules value rules ----------------------------------------------

  void parse_css_module_value_rule();
  void parse_css_module_token_definitions_until(const StopSet& stops);
  void parse_css_module_from_clause(const StopSet& stops);

private:
  // -- Value and function grammar helpers (values.cpp, functions.cpp) -------

  // In SCSS and Sass, the index of the member when a module member written
  // without spaces starts at `index` (`math.div`, `config.$primary`).
  // Inline, as every call and name of a value asks, mostly in other dialects.
  std::optional<std::size_t> module_member_at(std::size_t index) const {
    if (!is_scss_like()) return std::nullopt;
    return scss_module_member_at(index);
  }
  // `module_member_at` in SCSS and Sass.
  std::optional<std::size_t> scss_module_member_at(std::size_t index) const;
  // The arguments of a SCSS or Sass call up to `stops`, in a list node of
  // `list_kind` when they are a comma-separated list: keyword arguments
  // (`$name: value`), rest arguments (`$list...`) and values.
  void parse_scss_arguments(const StopSet& stops, std::optional<SyntaxKind> list_kind);
  // Whether the comma-separated arguments at the current token, which end at
  // `stops`, have an empty one; a comma may end them.
  bool scss_arguments_have_empty_one(const StopSet& stops) const;
  // The keyword argument whose variable is the current token and whose colon
  // follows; its value ends at `stops`.
  void parse_scss_keyword_argument(const StopSet& stops);
  // When the current token starts the three dots that spread an argument,
  // the rest argument of what was read since `argument_start` and the dots.
  void parse_scss_rest_marker(green_tree::Checkpoint argument_start);
  // A module member: a function call, a variable reference or a name.
  void parse_module_member(std::size_t member, const StopSet& stops);
  // Whether the token at `index` is the `@` of a Less variable variable
  // (`@@name`): a Less variable of that text alone, with a variable right
  // after it.
  bool less_variable_variable_starts_at(std::size_t index) const {
    return kind_at(index) == SyntaxKind::LessVariable && tokens_[index].text() == "@" &&
           kind_at(index + 1) == SyntaxKind::LessVariable;
  }

  // A Less mixin call or lookup read as a value (`.m()`, `#ns.m(1)`,
  // `.alias[@a]`, `@map[key][sub]`): where its parts end.
  struct LessValueCallScan {
    // The last `.name` or `#name` segment, the mixin called; or the variable.
    std::size_t callee;
    // After the callee and its arguments.
    std::size_t call_end;
    // After the lookups, `call_end` without any.
    std::size_t end;
  };
  // The Less mixin call or lookup that starts at `index`, if one does. A
  // mixin named without arguments and without a lookup is no call there, as
  // Less reads it (`.a`), nor is a variable without a lookup.
  std::optional<LessValueCallScan> less_value_call_at(std::size_t index) const;
  void parse_less_value_call(const LessValueCallScan& scan);

  // What a lookahead over the group opened at `open_index` found, nesting of
  // its own bracket kind counted: whether its closer comes before a token of
  // `stops` at its own level, and whether a comma or colon stands there.
  struct GroupScan {
    bool is_closed = false;
    bool has_comma = false;
    bool has_colon = false;
  };
  GroupScan scan_group(std::size_t open_index, SyntaxKind close, const StopSet& stops) const;
  // The index of the end of the interpolation opened at `open`, nested
  // interpolations of its kind counted; none when it is left open. The
  // interpolations left open are remembered, so a lookahead may ask too.
  std::optional<std::size_t> interpolation_close_index(std::size_t open) const;
  // A SCSS map or list whose `(` is the current token; `scan` is the
  // lookahead over it, which found a comma or a colon.
  void parse_scss_collection(GroupScan scan, const StopSet& stops);
  // One entry of a SCSS map; `item_stops` end the entry and the map.
  void parse_scss_map_entry(const StopSet& item_stops);
  // The expressions of a value up to `stops`, wrapped in `ScssList` when
  // `is_space_list`.
  void parse_value_sequence_until(const StopSet& stops, bool is_space_list);
  void parse_bracketed_value(const StopSet& stops);
  // The operator at the current token and its operand.
  void parse_unary_expression(const StopSet& stops);

  // -- Selector grammar helpers (selectors.cpp) ------------------------------

  // The items of a selector list and the commas between them, up to the
  // list's end, which `kinds` tells; each valid item is an `item_kind` node
  // over a complex selector. Forgiving in a pseudo-class argument.
  // The items of a selector list, up to its end; returns how many.
  std::size_t parse_selector_list_items(const SelectorKinds& kinds, SyntaxKind item_kind);
  // The invalid item of a forgiving list, up to its end.
  void parse_bogus_selector_until(const SelectorKinds& kinds);
  // The compounds and combinators of one item.
  void parse_complex_selector_until(const SelectorKinds& kinds);
  // The simple selectors of one compound, up to whitespace, an explicit
  // combinator or the end of the item.
  void parse_compound_selector_items(const SelectorKinds& kinds);
  // A token of a compound that names no part of a selector, kept as it
  // came and counted in `stray_selector_tokens_`.
  void append_stray_selector_token();
  // A type or universal selector with a namespace prefix; the current token
  // is the prefix, or the `|` of an empty prefix, and a name follows the `|`.
  void parse_namespace_qualified_selector();
  void parse_class_selector();
  // A placeholder with its name, which interpolations may make in whole or
  // in part; the current token is its `%` or `%name`.
  void parse_placeholder_selector();
  void parse_attribute_selector();
  // The argument of a pseudo selector, by the text after its colon; empty
  // for pseudo-elements, which take raw arguments.
  void parse_pseudo_selector_argument(std::string_view name);
  void parse_less_extend();
  // Where the selector item that starts at `index` ends (the index of its
  // terminator, or the number of tokens), or none when the item is empty or
  // holds a token that cannot be part of a selector.
  std::optional<std::size_t> selector_item_end_from(std::size_t index,
                                                    const SelectorKinds& kinds) const;
  // Whether any item of the pseudo-class argument list at the current token
  // would be parsed as an invalid item.
  bool selector_argument_list_has_bogus_item() const;

  // -- At-rule prelude helpers (preludes.cpp) --------------------------------

  // A String source, or a Url token wrapped in `UrlValue`.
  void bump_import_source_token();
  // A node of `kind` around the rest of the prelude, groups and
  // interpolations included.
  void wrap_at_rule_prelude(SyntaxKind kind);
  // The prelude wrapped as `kind` when it passed its check, else
  // `diagnostic` at the current token and the prelude wrapped as `bogus_kind`.
  void wrap_checked_at_rule_prelude(bool is_valid, SyntaxKind kind, SyntaxKind bogus_kind,
                                    const diagnostics::Entry& diagnostic);
  // The generic prelude, after `diagnostic` at the current token when the
  // prelude failed its check.
  void consume_checked_at_rule_prelude(bool is_valid, const diagnostics::Entry& diagnostic);
  // A prelude that names the at-rule with one token of `name_kind`; an empty
  // prelude is left alone.
  void parse_at_rule_name_prelude(SyntaxKind name_kind, const diagnostics::Entry& diagnostic);
  // One query of a media query list, up to its comma or the prelude's end.
  void parse_media_query();
  // Whether a Less lookup into a mixin (`#ns.m()[@v]`, `.m[]`) starts at
  // `index`.
  bool less_lookup_at(std::size_t index) const;
  void parse_layer_prelude();
  void parse_import_prelude();
  // The `layer` or `supports` part of an `@import` at the current keyword,
  // with the group that follows the keyword directly.
  void parse_import_tail_part(bool is_valid, SyntaxKind kind, SyntaxKind bogus_kind,
                              const diagnostics::Entry& diagnostic);

  // -- SCSS and Sass at-rule helpers (dialect_at_rules.cpp) ------------------

  // The rule that `spec` describes, from its at-keyword or the shorthand
  // that stands for it at the current token.
  void parse_dialect_at_rule_of(const extension::AtRuleSpec& spec);
  // Lookahead checks of a `@use` (`is_use`) or `@forward` prelude that
  // continues at the current token: the source, then every `as`, `with`,
  // `show` and `hide` clause. Records diagnostics; consumes nothing.
  void check_module_prelude(bool is_use);
  // The tokens of a module prelude up to its end, the configuration clause
  // as a node and interpolations as nodes.
  void parse_module_prelude();
  // The configuration clause whose `with` is current and followed by `(`.
  void parse_module_config();
  // Whether, from the `with` at the current token, the parentheses balance
  // up to the end of the prelude.
  bool module_config_is_balanced() const;
  // Whether the prelude of the control rule of `kind`, which continues at
  // the current token, has the parts the rule requires.
  bool control_prelude_is_valid(SyntaxKind kind) const;

  // -- At-rule grammar helpers (at_rules.cpp) --------------------------------

  void parse_at_rule_body(extension::AtRuleBodyForm form);
  void consume_flat_block();
  bool keyframe_selectors_are_valid(std::size_t first, std::size_t brace) const;
  // Opens the node of the keyframe whose selectors start at the current
  // token and run to the opener of its `block`, checking them; without a
  // block, a `BogusKeyframeBlock`.
  void start_keyframe_block(std::optional<std::size_t> block);
  // The selector tokens of a keyframe up to the token at `end`,
  // interpolations as nodes.
  void bump_keyframe_selectors(std::size_t end);
  // In SCSS and indented Sass, a statement that may stand among keyframes
  // at the current token: a control rule, a mixin include, an `@at-root` or
  // an `@media`, whose block holds keyframes, a debug rule, or a variable
  // declaration or declaration. False, with nothing consumed, for anything
  // else and in the other dialects.
  bool parse_scss_keyframes_statement();
  // A declaration or nested property among keyframes, told from a keyframe
  // by the block that a keyframe has before any colon. False, with nothing
  // consumed, for a keyframe.
  bool parse_scss_keyframes_declaration();
  // The keyframe blocks of an indented `@keyframes` body, each its selectors
  // and an indented block of declarations, up to the body's dedent.
  void parse_sass_keyframe_blocks();

  // -- Statement grammar helpers ---------------------------------------------

  // The work of `recover_if_too_deep` once the limit is reached.
  void recover_from_nesting_too_deep();
  // `nesting_allows` a node short of the limit.
  [[gnu::noinline]] bool nesting_allows_near_limit(std::size_t more);

  // Sets `in_declaration_list_` for the items of one list and restores it.
  class ListContext {
  public:
    ListContext(Parser& parser, bool in_declaration_list)
        : parser_(parser), outer_(parser.in_declaration_list_) {
      parser_.in_declaration_list_ = in_declaration_list;
    }
    ~ListContext() { parser_.in_declaration_list_ = outer_; }
    ListContext(const ListContext&) = delete;
    ListContext& operator=(const ListContext&) = delete;

  private:
    Parser& parser_;
    bool outer_;
  };
  // The items of a group rule's body: a declaration list when the rule is
  // nested in a style rule, else a rule list.
  void parse_group_rule_items();

  // The length of the text of the token at `index`.
  uint32_t text_len(std::size_t index) const {
    return static_cast<uint32_t>(tokens_[index].text().size());
  }
  // Appends the token at `index` to the open node.
  void append_token(std::size_t index) { builder_.token(token_child(index), text_len(index)); }
  // The tree child of the token at `index`: its kind and its text key, 0
  // for a kind of fixed text.
  green_tree::GreenChild token_child(std::size_t index) const {
    const lex::Token& token = tokens_[index];
    return green_tree::GreenChild::token(zavel_syntax::into_raw(token.kind), token.text_key);
  }
  // The statement dispatch shared by the top-level loop, the nested rule
  // list and the declaration list: an at-rule of any kind.
  void parse_any_at_rule();
  // A rule, or a shorthand of indented Sass for `@mixin` or `@include`,
  // which the statement loops meet where a rule may start.
  void parse_rule_or_sass_callable_shorthand();
  // Bodies of rules and nested properties.
  void parse_rule_body();
  // An indented Sass rule that no body follows, which sass compiles to
  // nothing: a `Rule` when its selectors end at the line's end and hold no
  // stray token, else a `BogusRule` that lacks its body.
  void parse_sass_rule_without_body();
  void parse_sass_indented_block(const diagnostics::Entry& missing_dedent, bool with_marker);
  void parse_scss_nested_property();
  // The tokens of a property name, interpolations included, up to its colon
  // or the statement end.
  void bump_property_name_tokens();
  // What a lookahead over the Less statement at `start` found. A mixin's
  // arguments are counted as a group: a `;` or a brace inside them does not
  // end the statement (`.m(1; 2);`, `.m({ a: b });`).
  struct LessStatementScan {
    std::size_t start = 0;
    // The token that ends the statement (`;`, `{`, `}`, `SassDedent`,
    // `SassOptionalSemicolon`), or the number of tokens.
    std::size_t end = 0;
    // Whether the statement begins as a mixin does: a `.name` or `#name`
    // path followed by its arguments, or a variable followed by `(`.
    bool is_mixin_shaped = false;
    // Where the mixin call starts when the statement is one: the last
    // segment of its path (`.m` of `#ns > .m()`), or its variable.
    std::optional<std::size_t> call;
    // Whether the mixin's arguments are not closed before the end.
    bool has_open_arguments = false;
    // The `when` of a guard, outside every group.
    std::optional<std::size_t> guard;
    // Whether an `:extend(…)` stands outside every group.
    bool has_extend = false;
    // Where the mixin's arguments first mix `;` and `,` as their
    // delimiters, if they do: a named argument after a `,` in a list whose
    // arguments a `;` separates (`.m(@a: 1; @b: 2, @c: 3)`).
    std::optional<std::size_t> mixed_delimiter;
  };
  // The delimiters met so far among a mixin's arguments, at their own level.
  struct LessArgumentDelimiters {
    bool has_semicolon = false;
    bool has_comma_in_group = false;
    bool has_named_after_comma = false;
    // Steps over a token of `kind`, a named argument's variable when
    // `is_named`; whether the delimiters mix there.
    bool mixes_at(SyntaxKind kind, bool is_named);
  };
  // The lookahead over the statement at the current token; taken once per
  // statement.
  const LessStatementScan& less_statement_scan();
  // Whether the statement ends where a body opens.
  bool less_statement_has_body(const LessStatementScan& scan) const {
    return kind_at(scan.end) == SyntaxKind::LeftBrace;
  }
  // Whether the statement at the current token of a Less declaration list
  // is a mixin definition or call, a namespace access, an extend statement
  // or a nested rule: `parse_rule` reads them, as the generic dispatch would
  // misread their arguments, paths, guards and extends.
  bool current_starts_less_statement();
  // A variable declaration, or the call of the detached ruleset that a
  // variable names (`@detached();`).
  void parse_less_variable_statement();
  // The `)` that closes the call of a function standing alone as a Less
  // statement at the current token (`each(@list, { … });`, a plugin's
  // `f();`), if one starts there.
  std::optional<std::size_t> less_call_statement_close() const;
  // That call, whose arguments `close` closes: values, detached rulesets and
  // anonymous mixins; then the semicolon that ends the statement.
  void parse_less_call_statement(std::size_t close);
  // The call alone, up to its `)` at `close`.
  void parse_less_call(std::size_t close);
  void parse_less_call_argument_value();
  // `#(@v, @k) { … }` or `.(@v) { … }`, from its `#` or `.`.
  void parse_less_anonymous_mixin();
  // Whether the value that would start at `index` may be empty: Less lets
  // a semicolon follow the colon directly (`margin: ;`, `@a: ;`).
  bool less_allows_empty_value_at(std::size_t index) const;
  // `{ … }` as a Less value, from its `{`.
  void parse_less_detached_ruleset();
  // A Less statement that `parse_rule` reads, as `scan` found it.
  void parse_less_rule(const LessStatementScan& scan);
  // The mixin call that starts at the current token and ends at `scan.end`.
  void parse_less_mixin_call(const LessStatementScan& scan);
  // The tokens up to `scan.end`, the guard at `scan.guard` as a node that
  // takes its condition and every token after it.
  void bump_less_header_tokens(const LessStatementScan& scan);
  // The guard whose `when` is the current token, up to the end of its header.
  void parse_less_guard();
  // One operand of a guard condition, or a comparison or logical
  // expression whose operators bind at `min_binding_power` or tighter.
  void parse_less_guard_expression(uint8_t min_binding_power, const StopSet& stops);
  void parse_less_guard_operand(const StopSet& stops);
  // How the operator at the current token of a guard binds, if it is one.
  std::optional<syntax_helpers::ValueInfixOperatorBinding> less_guard_operator() const;
  void parse_composes_targets(std::size_t colon_index);
  bool has_second_top_level_from(std::size_t first) const;
  void record_composes_scope_violation();
  // How an item of a declaration list that starts with a name (an
  // identifier, a custom property name, `*` or an interpolation) stands to
  // its body, if it has one: what tells a declaration, a nested property and
  // a nested rule apart.
  enum class NamedItemShape : uint8_t {
    // No body opener comes before the statement end (`color: red;`).
    WithoutBody,
    // Neither a colon nor a body opener does (`b;`, `b c`): a declaration
    // that lacks its colon, but in indented Sass a style rule with no body,
    // which sass compiles to nothing.
    WithoutColonOrBody,
    // The body opener comes before any colon (`a { … }`, `#{$s} { … }`).
    BodyBeforeColon,
    // White space or the body follows the first colon (`font: bold { … }`,
    // `font: { … }`).
    SpacedColonThenBody,
    // Anything else follows it (`a:hover { … }`).
    TightColonThenBody,
  };
  // Lookahead over the statement that starts at the current token, up to
  // its body opener or its end (`statement_boundary`); the colons of
  // interpolations are their own.
  NamedItemShape scan_named_item();
  // A declaration list item that starts with an identifier, `*` or an
  // interpolation.
  void parse_named_item();
  // Whether the current token starts a nested rule whose selector begins
  // with something no declaration can: a class, an id, a pseudo selector,
  // an attribute, `&`, a placeholder or a combinator.
  bool current_starts_nested_rule();
  // Whether a token of `kind` ends a statement or opens a body: `;`, `}`,
  // `{` and their indented-Sass forms.
  bool is_statement_boundary(SyntaxKind kind) const;
  // The first such token at or after the current one, or the number of
  // tokens.
  std::size_t statement_boundary();
  // Whether `statement_boundary_` answers for the current token.
  bool knows_statement_boundary() const { return statement_boundary_.answers(pos_); }
  // Whether, in Less, a pseudo-class `:extend(` comes before `boundary`, the
  // boundary of the statement at the current token: such a statement extends
  // (`a:extend(.b);`, `pre:hover:extend(div pre) {}`), however its name starts.
  bool less_extend_before(std::size_t boundary);
  // Whether the statement at the current token has a body: its boundary
  // opens one.
  bool body_opener_before_statement_end();
  // Whether the simple block opened at the current token is whole: its closer
  // comes before any token of `stops` at its own level.
  bool simple_block_is_closed_before(const StopSet& stops);
  bool brace_is_closed_later(std::size_t open_index) const {
    return kind_at(open_index) == SyntaxKind::LeftBrace &&
           !std::ranges::binary_search(unclosed_braces_, open_index);
  }

  // The tokens, read through a view: its size is a stored count, where the
  // vector's is a subtraction and a division by the token size, and the
  // parser asks for it at nearly every step of every token.
  std::vector<lex::Token> token_storage_;
  std::span<const lex::Token> tokens_;
  // Where a forward search found what it looked for (or gave up), and where
  // it began: no token between is what it looked for, so a search from
  // anywhere between finds the same. The items of a statement written
  // without its semicolons (`a{b:c d:e …}`) each search from further on, and
  // are answered from here instead of searching to the same place again.
  struct ForwardSearch {
    // An empty range until the first search.
    std::size_t from = 1;
    std::size_t at = 0;

    bool answers(std::size_t index) const { return from <= index && index <= at; }
  };
  // The last statement boundary found.
  ForwardSearch statement_boundary_;
  // The last Less `:extend(` found, or the statement boundary the search
  // gave up at.
  ForwardSearch less_extend_;
  // Every `{` that no `}` matches, braces counted, in order: usually none.
  // Decided once for the whole list, by the lexer, so that nested blocks do
  // not rescan it.
  std::vector<std::size_t> unclosed_braces_;
  // The simple-block lookahead: walks to each block's closer while they
  // stay cheap; past a budget, every `{`, `(` and `[` with whether it is
  // closed and the kinds met directly inside it, from one pass.
  std::vector<SyntaxKind> block_lookahead_stack_;
  std::size_t block_lookahead_steps_ = 0;
  struct BlockLookahead {
    uint32_t opener;
    bool is_closed;
    uint64_t direct_kinds;  // bits of `StopSet::kind_bit`
  };
  std::vector<BlockLookahead> block_lookaheads_;
  bool has_block_lookaheads_ = false;
  green_tree::GreenNodeBuilder builder_;
  // The declaration value being read before its lookahead, by where it
  // starts, and the lookahead once something asked for it.
  struct UnscannedValue {
    std::size_t first;
    std::optional<ValueScan> scan;
  };
  std::optional<UnscannedValue> unscanned_value_;
  // The interpolations from the first one left open to the end of the
  // source, each with the index of its end, found in one pass: without it,
  // each later interpolation left open would scan to the end again.
  struct UnclosedInterpolations {
    std::size_t first;
    // Every interpolation start from `first` on, in order, and its end.
    std::vector<std::pair<std::size_t, std::optional<std::size_t>>> closes;

    static UnclosedInterpolations from(std::span<const lex::Token> tokens, std::size_t first);
    // The end of the interpolation opened at `open`, at or after `first`.
    std::optional<std::size_t> close_index(std::size_t open) const;
  };
  mutable std::optional<UnclosedInterpolations> unclosed_interpolations_;
  // The nested groups summed up so far, by opener.
  mutable std::unordered_map<std::size_t, NestedGroupSummary> nested_groups_;
  // The colon after the last property name that is the `--` of a custom
  // property completed by an interpolation (`--#{$prefix}x`), which makes
  // the declaration of that colon a custom property's.
  std::size_t interpolated_custom_property_colon_ = SIZE_MAX;
  // Whether the call read last is closed and its arguments plain
  // (`CALL_BREAKING_KINDS`): it ends where a lookahead over the value
  // around it sees it end.
  bool last_call_is_plain_ = false;
  std::vector<lex::SyntaxDiagnostic> diagnostics_;
  // The recovery nodes made so far, for `report_unexplained_recoveries`.
  struct Recovery {
    SyntaxKind kind;
    lex::TextRange range;
  };
  std::vector<Recovery> recoveries_;
  // How many recovery nodes are open: while none is, closing a node needs
  // no look at its kind.
  std::size_t open_recoveries_ = 0;
  // How many tokens the compound selectors so far took as they came, naming
  // no part of a selector (`b(c)`, `b!`): what an indented Sass rule without
  // a body, which has no block to show it a selector, is checked by.
  std::size_t stray_selector_tokens_ = 0;
  // The depth at which the outermost open group began, if one is open.
  std::optional<std::size_t> group_base_;
  // How many entries at the front of `diagnostics_` the lexer made; they
  // stand in source order.
  std::size_t lexer_diagnostic_count_;
  // Where the tree's text starts in the source (after a byte order mark):
  // the tree counts offsets from there, the tokens from the source's start.
  uint32_t tree_source_start_;
  std::size_t pos_ = 0;
  StyleDialect dialect_;
  // The lookahead over the last Less statement asked about.
  std::optional<LessStatementScan> less_scan_;
  // The `when` of the guard that ends the Less rule header being read: the
  // selector list stops before it and holds it.
  std::optional<std::size_t> less_guard_;
  // Whether the statement being read is an item of a declaration list. A
  // group rule such as `@media` nested in a style rule holds declarations
  // and nested rules, as the style rule does; anywhere else it holds rules.
  bool in_declaration_list_ = false;
  // Whether the value being read is a permissive one (a custom property's,
  // or a Less variable's that no value reads), where braces hold any
  // balanced run of tokens, `;` included.
  bool in_permissive_value_ = false;
  // Whether the value being read is a Less property's, whose parentheses
  // hold one operation (a variable's may hold more).
  bool in_less_property_value_ = false;
  // The blocks open at the last composes declaration, outermost first, and
  // the number of tokens read for them so far.
  struct ComposesBlock {
    enum class Marker : uint8_t { None, Global, Other };
    std::size_t open;
    // The scope marker of the outermost block, this one or one around it,
    // whose header has one.
    Marker outermost_marker;
    // Whether its header is global only; read when first needed.
    std::optional<bool> is_global_only = std::nullopt;
  };
  std::vector<ComposesBlock> composes_blocks_;
  std::size_t composes_scanned_ = 0;
};

}  // namespace zavel_parser::parse
