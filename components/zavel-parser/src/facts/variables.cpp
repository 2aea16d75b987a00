#include "zavel-parser/src/facts/variables.hpp"

#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-parser/src/token_cursor.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <algorithm>
#include <cassert>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace zavel_parser::facts::variables {
namespace {

using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;

// Where a backward read from a variable stops: the start of its statement.
constexpr syntax_helpers::StopSet STATEMENT_STARTS{
    SyntaxKind::Semicolon,  SyntaxKind::LeftBrace,  SyntaxKind::RightBrace,
    SyntaxKind::SassIndent, SyntaxKind::SassDedent, SyntaxKind::SassOptionalSemicolon};

bool starts_statement_after(SyntaxKind kind) { return STATEMENT_STARTS.contains(kind); }

// What the tokens of a statement before a variable say about that variable:
// the nearest at-keyword, whether the `in` of `@each` or the `from` of `@for`
// already stands between it and the variable, and whether the statement
// declares a mixin or a function. Fed every token of a list in order, it
// answers for the next token what a backward read to the start of the
// statement would, so one pass serves every variable of the list.
class StatementPrefix {
public:
  /// Whether `step` reads the text of a token of `kind`; every other token
  /// may be stepped over with an empty text.
  bool reads_text_of(SyntaxKind kind) const {
    return kind == SyntaxKind::AtKeyword || (kind == SyntaxKind::Ident && at_keyword_);
  }

  void step(SyntaxKind kind, std::string_view text) {
    // Statement starts are most of the tokens stepped; keeping their reset
    // apart from the switch lets it inline into the scan.
    if (starts_statement_after(kind)) {
      *this = {};
      return;
    }
    step_within_statement(kind, text);
  }

  /// The text of the at-keyword nearest before the next token, if the
  /// statement holds one.
  std::optional<std::string_view> at_keyword() const { return at_keyword_; }

  /// Whether the next variable is a loop variable of `@each` or `@for`.
  bool is_loop_variable() const {
    if (!at_keyword_) return false;
    const CssKeywordText word(*at_keyword_);
    return (word.equals("@each") && !has_in_) || (word.equals("@for") && !has_from_);
  }

  bool declares_callable() const { return declares_callable_; }

private:
  void step_within_statement(SyntaxKind kind, std::string_view text) {
    switch (kind) {
    case SyntaxKind::AtKeyword: {
      const CssKeywordText word(text);
      at_keyword_ = text;
      paren_depth_ = 0;
      has_in_ = false;
      has_from_ = false;
      declares_callable_ = declares_callable_ || word.equals("@mixin") || word.equals("@function");
      return;
    }
    case SyntaxKind::LeftParen:
      ++paren_depth_;
      return;
    case SyntaxKind::RightParen:
      if (paren_depth_ > 0) --paren_depth_;
      return;
    case SyntaxKind::Ident:
      if (at_keyword_ && paren_depth_ == 0) {
        const CssKeywordText word(text);
        has_in_ = has_in_ || word.equals("in");
        has_from_ = has_from_ || word.equals("from");
      }
      return;
    default:
      return;
    }
  }

  std::optional<std::string_view> at_keyword_;
  std::size_t paren_depth_ = 0;  // since `at_keyword_`
  bool has_in_ = false;          // at depth 0 since `at_keyword_`
  bool has_from_ = false;
  bool declares_callable_ = false;  // `@mixin` or `@function` anywhere before
};

// `next` is the kind of the significant token after the variable, `Eof` at
// the end.
bool is_scss_declaration(const StatementPrefix& prefix, SyntaxKind next) {
  if (prefix.is_loop_variable()) return true;
  if (next == SyntaxKind::Colon) return true;
  if (next == SyntaxKind::Comma || next == SyntaxKind::RightParen) {
    return prefix.declares_callable();
  }
  return false;
}

// The variables of a node below the root, read from the parse's token views
// at the variable tokens the census listed; texts are sliced from the source
// only where a rule reads them. Each variable reads the tokens of its own
// statement before it, and the parentheses of a `var(` from its opener to
// its closer, so a sheet costs in proportion to its variables, not its
// tokens.
class VariableScan {
public:
  /// `views` are the token views of the node, from index `first` of all the
  /// views of the parse; `marks` are the statement marks of the node, with
  /// indices into all the views.
  /// `settles_fallbacks`: whether the facts of `var()` references learn if
  /// the reference has a fallback.
  VariableScan(std::string_view source, std::span<const parse::SyntaxTokenView> views,
               std::size_t first, std::span<const scan::StatementMark> marks,
               bool settles_fallbacks, std::vector<ParsedVariableFact>& facts)
      : source_(source), views_(views), first_(first), marks_(marks),
        settles_fallbacks_(settles_fallbacks), facts_(facts) {}

  /// Reads the variable token at `index` of `views`; indices ascend from one
  /// call to the next.
  void read(std::size_t index) {
    step_prefix_to(index);
    switch (views_[index].kind) {
    case SyntaxKind::CustomPropertyName:
      push_custom_property(index);
      return;
    case SyntaxKind::ScssVariable:
      push(index, is_scss_declaration(prefix_, cursor_.kind_after(index))
                      ? ParsedVariableFactKind::ScssDeclaration
                      : ParsedVariableFactKind::ScssReference);
      return;
    case SyntaxKind::LessVariable:
      push(index, cursor_.kind_after(index) == SyntaxKind::Colon
                      ? ParsedVariableFactKind::LessDeclaration
                      : ParsedVariableFactKind::LessReference);
      return;
    default:
      assert(false && "only variable tokens are read");
      return;
    }
  }

  /// Settles the fallbacks of the `var(` references still open after the
  /// last variable.
  void finish() {
    step_parens_to(views_.size());
    // A `var(` left open has its fallback if a comma followed it at all.
    while (!open_parens_.empty()) close_innermost_paren();
  }

private:
  // Brings `prefix_` to what it says for the token at `index`: stepped over
  // the tokens of the statement before it. Every statement mark is one of
  // `STATEMENT_STARTS`, at which a step resets the prefix, so stepping from
  // the last mark before `index` gives what stepping from the node's start
  // would. A later variable of the same statement goes on from where an
  // earlier one stopped.
  void step_prefix_to(std::size_t index) {
    while (next_mark_ < marks_.size() && marks_[next_mark_].index < first_ + index) ++next_mark_;
    const std::size_t statement_start =
        next_mark_ == 0 ? 0 : marks_[next_mark_ - 1].index + 1 - first_;
    if (prefix_end_ < statement_start) {
      prefix_ = {};
      prefix_end_ = statement_start;
    }
    for (; prefix_end_ < index; ++prefix_end_) {
      const SyntaxKind kind = views_[prefix_end_].kind;
      prefix_.step(kind, prefix_.reads_text_of(kind) ? text_at(prefix_end_) : std::string_view{});
    }
  }

  // An open parenthesis, and the `var()` reference whose fallback flag waits
  // for it to close: a comma directly inside it is that fallback.
  struct OpenParen {
    std::optional<std::size_t> var_reference;  // index into `facts_`
    bool has_comma = false;
  };

  // Follows the parentheses of the open `var(` references up to `index`.
  // With none open, the parentheses before the next `var(` cannot touch it,
  // so they are not read.
  void step_parens_to(std::size_t index) {
    for (; parens_end_ < index && open_var_references_ > 0; ++parens_end_) {
      switch (views_[parens_end_].kind) {
      case SyntaxKind::LeftParen:
        open_parens_.push_back({});
        break;
      case SyntaxKind::RightParen:
        if (!open_parens_.empty()) close_innermost_paren();
        break;
      case SyntaxKind::Comma:
        if (!open_parens_.empty()) open_parens_.back().has_comma = true;
        break;
      default:
        break;
      }
    }
  }

  // Waits for the `(` at `paren` to close to settle the fallback of the
  // fact at `fact`.
  void await_var_paren(std::size_t paren, std::size_t fact) {
    step_parens_to(paren);
    if (open_var_references_ == 0) open_parens_.clear();
    open_parens_.push_back({.var_reference = fact});
    ++open_var_references_;
    parens_end_ = paren + 1;
  }

  std::string_view text_at(std::size_t index) const {
    return token_from_view(source_, views_[index]).text();
  }

  void close_innermost_paren() {
    const OpenParen& paren = open_parens_.back();
    if (paren.var_reference) {
      facts_[*paren.var_reference].has_fallback = paren.has_comma;
      --open_var_references_;
    }
    open_parens_.pop_back();
  }

  void push(std::size_t index, ParsedVariableFactKind kind) {
    // Made with its name, not assigned one: an assignment to the empty
    // name costs more than making the name whole.
    facts_.push_back({.name = std::string(text_at(index)),
                      .start = views_[index].start,
                      .end = views_[index].end,
                      .kind = kind});
  }

  void push_custom_property(std::size_t index) {
    const std::optional<std::size_t> before = cursor_.previous_significant(index);
    const auto before_is = [&](SyntaxKind kind) { return before && views_[*before].kind == kind; };
    // `.--x` and `&--x` are class names that only look like custom properties.
    if (before_is(SyntaxKind::Dot) || before_is(SyntaxKind::Ampersand)) return;
    if (std::optional<std::string_view> at_keyword = prefix_.at_keyword()) {
      if (*at_keyword == "@property") push(index, ParsedVariableFactKind::CustomDeclaration);
      return;
    }
    if (cursor_.kind_after(index) == SyntaxKind::Colon) {
      push(index, ParsedVariableFactKind::CustomDeclaration);
      return;
    }
    push(index, ParsedVariableFactKind::CustomReference);
    // A fallback is read from the reference's parentheses up to their
    // closer: most of the tokens a sheet of `var()` values holds.
    if (!settles_fallbacks_ || !before_is(SyntaxKind::LeftParen)) return;
    const std::optional<std::size_t> function = cursor_.previous_significant(*before);
    if (function && views_[*function].kind == SyntaxKind::Ident &&
        CssKeywordText(text_at(*function)).equals("var")) {
      await_var_paren(*before, facts_.size() - 1);
    }
  }

  std::string_view source_;
  std::span<const parse::SyntaxTokenView> views_;
  token_cursor::TokenCursor<std::span<const parse::SyntaxTokenView>> cursor_{views_};
  std::size_t first_ = 0;
  std::span<const scan::StatementMark> marks_;
  bool settles_fallbacks_ = true;
  std::vector<ParsedVariableFact>& facts_;
  StatementPrefix prefix_;
  std::size_t prefix_end_ = 0;  // the tokens before it are stepped into `prefix_`
  std::size_t next_mark_ = 0;   // the first mark at or after the last variable read
  std::vector<OpenParen> open_parens_;
  std::size_t parens_end_ = 0;           // the tokens before it are followed into `open_parens_`
  std::size_t open_var_references_ = 0;  // the parens of `open_parens_` with a reference
};

struct ScssVariableDeclarationMetadata {
  std::optional<std::string> value_text;
  bool is_default = false;
  bool is_top_level = false;
};

using DeclarationKey = std::pair<uint32_t, uint32_t>;  // the declared variable's span

std::string_view trim_white_space(std::string_view text) {
  constexpr std::string_view WHITE_SPACE = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(WHITE_SPACE);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(WHITE_SPACE) + 1 - first);
}

// The declared variable and the value of the tokens of one
// `ScssVariableDeclaration`; none when no variable is followed by a colon.
std::optional<std::pair<DeclarationKey, ScssVariableDeclarationMetadata>>
declaration_metadata(std::span<const lex::Token> tokens) {
  const auto variable = std::ranges::find(tokens, SyntaxKind::ScssVariable, &lex::Token::kind);
  if (variable == tokens.end()) return std::nullopt;
  const auto colon = std::find_if(variable + 1, tokens.end(), [](const lex::Token& token) {
    return token.kind == SyntaxKind::Colon;
  });
  if (colon == tokens.end()) return std::nullopt;

  const std::size_t value_start = static_cast<std::size_t>(colon - tokens.begin()) + 1;
  std::size_t value_end = tokens.size();
  ScssVariableDeclarationMetadata metadata;
  for (std::size_t i = value_start; i < tokens.size(); ++i) {
    if (syntax_helpers::is_semicolon_like(tokens[i].kind)) {
      value_end = std::min(value_end, i);
      break;
    }
    if (tokens[i].kind != SyntaxKind::Delim || tokens[i].text() != "!") continue;
    const std::size_t flag = scan::next_significant(tokens, i + 1);
    if (flag == tokens.size() || tokens[flag].kind != SyntaxKind::Ident) continue;
    const CssKeywordText word(tokens[flag].text());
    const bool is_default = word.equals("default");
    if (!is_default && !word.equals("global")) continue;
    value_end = std::min(value_end, i);
    metadata.is_default = metadata.is_default || is_default;
  }
  std::string value;
  for (std::size_t i = value_start; i < value_end; ++i) value += tokens[i].text();
  if (std::string_view trimmed = trim_white_space(value); !trimmed.empty()) {
    metadata.value_text = std::string(trimmed);
  }
  return std::pair{DeclarationKey{variable->range.start, variable->range.end}, metadata};
}

bool is_style_sheet_kind(SyntaxKind kind) {
  return kind == SyntaxKind::Stylesheet || kind == SyntaxKind::LessStylesheet ||
         kind == SyntaxKind::ScssStylesheet;
}

// Copies the value, `!default` and top-level position of every SCSS variable
// declaration onto the facts of its declared variable.
void attach_scss_declaration_metadata(std::string_view source, const parse::ParseResult& result,
                                      std::vector<ParsedVariableFact>& facts) {
  // A declaration's key is one of its SCSS variables, so only nodes around
  // one can give metadata that lands on a fact. Facts are in source order.
  std::vector<uint32_t> scss_variable_starts;
  for (const ParsedVariableFact& fact : facts) {
    if (fact.kind == ParsedVariableFactKind::ScssDeclaration ||
        fact.kind == ParsedVariableFactKind::ScssReference) {
      scss_variable_starts.push_back(fact.start);
    }
  }
  std::map<DeclarationKey, ScssVariableDeclarationMetadata> metadata;
  std::vector<lex::Token> tokens;
  const std::vector<parse::SyntaxTokenView>& views = result.token_views();
  scan::walk_nodes_holding(result, scss_variable_starts, [&](const scan::WalkedNode& node) {
    if (!node.is(SyntaxKind::ScssVariableDeclaration)) return true;
    scan::tokens_in_range(source, views, node.range, tokens);
    if (auto entry = declaration_metadata(tokens)) {
      entry->second.is_top_level = node.parent_kind && is_style_sheet_kind(*node.parent_kind);
      metadata.insert_or_assign(entry->first, std::move(entry->second));
    }
    return true;
  });
  for (ParsedVariableFact& fact : facts) {
    const auto found = metadata.find({fact.start, fact.end});
    if (found == metadata.end()) continue;
    fact.value_text = found->second.value_text;
    fact.is_default = found->second.is_default;
    fact.is_top_level = found->second.is_top_level;
  }
}

}  // namespace

std::vector<ParsedVariableFact> collect_variable_facts_from_cst(std::string_view source,
                                                                const parse::ParseResult& result,
                                                                const scan::TokenCensus& census,
                                                                VariableDetail detail) {
  const bool all = detail == VariableDetail::All;
  // Each token is read once, in one list, so every fact is distinct.
  std::vector<ParsedVariableFact> facts;
  facts.reserve(census.variable_tokens.size());  // a fact at most per variable token
  const std::vector<parse::SyntaxTokenView>& views = result.token_views();
  std::span<const uint32_t> variables = census.variable_tokens;
  // Tokens lying directly under the root (none after a whole-sheet parse)
  // belong to no statement and are not read.
  scan::walk_preorder(result, [&](const scan::WalkedNode& node) {
    if (!node.parent_kind) return true;
    if (variables.empty()) return false;
    const std::span<const parse::SyntaxTokenView> node_views =
        scan::views_in_range(views, node.range);
    const std::size_t first = static_cast<std::size_t>(node_views.data() - views.data());
    const std::size_t end = first + node_views.size();
    const auto below = [](std::size_t index) {
      return [index](const scan::StatementMark& mark) { return mark.index < index; };
    };
    const std::span<const scan::StatementMark> marks = census.statement_marks;
    const auto marks_first = std::ranges::partition_point(marks, below(first));
    const auto marks_end = std::partition_point(marks_first, marks.end(), below(end));
    VariableScan scan(source, node_views, first, {marks_first, marks_end}, all, facts);
    for (; !variables.empty() && variables.front() < end; variables = variables.subspan(1)) {
      if (variables.front() >= first) scan.read(variables.front() - first);
    }
    scan.finish();
    return false;
  });

  if (!all) return facts;
  const bool is_scss = result.dialect == zavel_syntax::StyleDialect::Scss ||
                       result.dialect == zavel_syntax::StyleDialect::Sass;
  const bool has_scss_declaration = std::ranges::any_of(facts, [](const ParsedVariableFact& fact) {
    return fact.kind == ParsedVariableFactKind::ScssDeclaration;
  });
  if (is_scss && has_scss_declaration) attach_scss_declaration_metadata(source, result, facts);
  return facts;
}

bool scss_variable_token_is_declaration(std::span<const lex::Token> tokens, std::size_t index) {
  assert(index < tokens.size() && "the index names a token of the list");
  std::size_t statement_start = index;
  while (statement_start > 0 && !starts_statement_after(tokens[statement_start - 1].kind)) {
    --statement_start;
  }
  StatementPrefix prefix;
  for (std::size_t i = statement_start; i < index; ++i)
    prefix.step(tokens[i].kind, tokens[i].text());
  return is_scss_declaration(prefix, token_cursor::TokenCursor(tokens).kind_after(index));
}

}  // namespace zavel_parser::facts::variables
