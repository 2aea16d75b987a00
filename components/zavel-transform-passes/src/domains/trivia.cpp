#include "zavel-transform-passes/src/domains/trivia.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/kind_set.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::domains::trivia {
namespace {

using runtime::lex_cache::LexToken;
using runtime::lex_cache::LexTokenList;
using zavel_syntax::KindSet;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

constexpr KindSet COMMENT_KINDS{SyntaxKind::LineComment, SyntaxKind::BlockComment,
                                SyntaxKind::ScssSilentComment};
constexpr KindSet TRIVIA_KINDS{SyntaxKind::Whitespace, SyntaxKind::LineComment,
                               SyntaxKind::BlockComment, SyntaxKind::ScssSilentComment,
                               SyntaxKind::SassIndentedNewline};
// White space after these, or before the second set, separates nothing. The
// sets differ on purpose: the space after ")" or "]" and before "(" or "["
// can separate words ("and (", "a [x]").
constexpr KindSet DROPS_SPACE_AFTER{
    SyntaxKind::Comma,      SyntaxKind::Colon,     SyntaxKind::Semicolon,  SyntaxKind::LeftBrace,
    SyntaxKind::RightBrace, SyntaxKind::LeftParen, SyntaxKind::LeftBracket};
constexpr KindSet DROPS_SPACE_BEFORE{
    SyntaxKind::Comma,      SyntaxKind::Colon,      SyntaxKind::Semicolon,   SyntaxKind::LeftBrace,
    SyntaxKind::RightBrace, SyntaxKind::RightParen, SyntaxKind::RightBracket};

// The tokens that end a statement, and the tokens the main walk of the
// white-space pass stops at: these and the trivia.
constexpr KindSet STATEMENT_ENDS{SyntaxKind::Semicolon, SyntaxKind::LeftBrace,
                                 SyntaxKind::RightBrace};
constexpr KindSet STOPS_STEP([](SyntaxKind kind) {
  return TRIVIA_KINDS.contains(kind) || STATEMENT_ENDS.contains(kind);
});

// The length of the copies of kept text that need no call.
constexpr std::size_t SHORT_COPY = 16;

// U+FEFF in UTF-8: at the start of a text a byte-order mark, elsewhere a
// name character.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool is_bang(const LexToken& token) { return token.kind == SyntaxKind::Delim && token.text == "!"; }

bool is_important_word(const LexToken& token) {
  return token.kind == SyntaxKind::Ident &&
         zavel_syntax::keyword::CssKeywordText(token.text).equals("important");
}

bool has_line_break(std::string_view text) {
  return text.find_first_of("\n\r\f") != std::string_view::npos;
}

// What a statement is, read from its first significant token and from the
// token that ends it: a colon means different things in each.
enum class StatementShape : uint8_t {
  Declaration,    // ends at ";" or "}", or runs to the end of the text
  Selector,       // a rule prelude: ends at "{"
  AtRulePrelude,  // starts with an at-keyword and ends at "{"
};

// The walk of the white-space pass: the nearest significant tokens on both
// sides of the current token, and the shape of the statement it sits in,
// each found once per token list so that the walk stays linear. `Tokens` is
// a view of the tokens, held by value (see `normalize_whitespace`).
template <class Tokens> class SignificantNeighbours {
public:
  SignificantNeighbours(Tokens tokens, StyleDialect dialect)
      : tokens_(tokens), tracks_less_variables_(dialect == StyleDialect::Less) {}

  // The nearest significant token after `index`, or none.
  std::optional<std::size_t> next_after(std::size_t index) {
    if (next_ <= index) next_ = next_significant_from(index + 1).value_or(tokens_.size());
    if (next_ >= tokens_.size()) return std::nullopt;
    return next_;
  }

  // The nearest significant token after `index` that is no ";", or none:
  // every ";" of a run that a "}" ends closes nothing, so all of them go in
  // one run of the pass.
  std::optional<std::size_t> next_after_semicolons(std::size_t index) {
    if (after_semicolons_ <= index) {
      std::optional<std::size_t> next = next_after(index);
      while (next && tokens_[*next].kind == SyntaxKind::Semicolon) {
        next = next_significant_from(*next + 1);
      }
      after_semicolons_ = next.value_or(tokens_.size());
    }
    if (after_semicolons_ >= tokens_.size()) return std::nullopt;
    return after_semicolons_;
  }

  // Called for every significant token in order, so that the statement
  // start is known. Inline: the walk calls it for most tokens, and the work
  // only Less needs at a brace or semicolon stays in a call of its own.
  [[gnu::always_inline]] void pass_significant(SyntaxKind kind) {
    if (kind == SyntaxKind::LeftBrace || kind == SyntaxKind::RightBrace ||
        kind == SyntaxKind::Semicolon) {
      if (tracks_less_variables_) end_less_statement(kind);
      statement_started_ = false;
      return;
    }
    if (!statement_started_) {
      statement_started_ = true;
      statement_is_at_rule_ = kind == SyntaxKind::AtKeyword || kind == SyntaxKind::LessVariable;
      statement_is_less_variable_ = kind == SyntaxKind::LessVariable;
    }
  }

  // Whether the statement walked now began with an at-keyword or a Less
  // variable.
  bool in_at_keyword_statement() const { return statement_started_ && statement_is_at_rule_; }

  // Whether the statement walked now is the text of a Less variable, also
  // after a block that its value holds.
  bool in_less_variable_statement() const {
    return continues_less_variable_ || (statement_started_ && statement_is_less_variable_);
  }

  // The shape of the statement that the token at `index` belongs to.
  StatementShape statement_shape(std::size_t index) {
    if (terminator_ < index || !terminator_known_) {
      // Counted in a local: a store to the member could change the list's
      // size as far as the compiler knows, which would be read again per token.
      const std::size_t size = tokens_.size();
      std::size_t at = index;
      while (at < size && !is_terminator(tokens_[at].kind)) ++at;
      terminator_ = at;
      terminator_known_ = true;
    }
    const bool opens_block =
        terminator_ < tokens_.size() && tokens_[terminator_].kind == SyntaxKind::LeftBrace;
    if (!opens_block) return StatementShape::Declaration;
    return statement_started_ && statement_is_at_rule_ ? StatementShape::AtRulePrelude
                                                       : StatementShape::Selector;
  }

private:
  // At a "{", "}" or ";" of Less: the blocks open are told apart by
  // whether they stand in a variable's text.
  void end_less_statement(SyntaxKind kind) {
    if (kind == SyntaxKind::LeftBrace) {
      open_blocks_.push_back(in_less_variable_statement());
      continues_less_variable_ = false;
    } else if (kind == SyntaxKind::RightBrace) {
      // A block inside a Less variable's value leaves the variable's text
      // open: only its semicolon ends it.
      continues_less_variable_ = !open_blocks_.empty() && open_blocks_.back();
      if (!open_blocks_.empty()) open_blocks_.pop_back();
    } else {
      continues_less_variable_ = false;
    }
  }

  static bool is_terminator(SyntaxKind kind) { return STATEMENT_ENDS.contains(kind); }

  std::optional<std::size_t> next_significant_from(std::size_t index) const {
    while (index < tokens_.size() && TRIVIA_KINDS.contains(tokens_[index].kind)) ++index;
    if (index >= tokens_.size()) return std::nullopt;
    return index;
  }

  const Tokens tokens_;
  const bool tracks_less_variables_;
  std::size_t next_ = 0;
  std::size_t after_semicolons_ = 0;
  std::size_t terminator_ = 0;
  bool terminator_known_ = false;
  bool statement_started_ = false;
  bool statement_is_at_rule_ = false;
  bool statement_is_less_variable_ = false;
  // After a "}": whether the block closed stood in a Less variable's text.
  bool continues_less_variable_ = false;
  // Per open block: whether it stands in a Less variable's text.
  std::vector<bool> open_blocks_;
};

constexpr KindSet SASS_LINE_KINDS{SyntaxKind::SassIndentedNewline, SyntaxKind::SassIndent,
                                  SyntaxKind::SassDedent, SyntaxKind::SassOptionalSemicolon};

// A list read by index, as a view small enough to pass by value.
struct ListTokens {
  const LexTokenList& list;
  std::size_t size() const { return list.size(); }
  LexToken operator[](std::size_t index) const { return list[index]; }
};

// Whether the token at `index` stands right beside a line break or an
// indentation token of the indented syntax.
template <class Tokens> bool touches_line_structure(const Tokens tokens, std::size_t index) {
  return (index > 0 && SASS_LINE_KINDS.contains(tokens[index - 1].kind)) ||
         (index + 1 < tokens.size() && SASS_LINE_KINDS.contains(tokens[index + 1].kind));
}

// The bytes of `may_join`, one load per gap.
constexpr std::array<bool, 256> MAY_JOIN = [] {
  std::array<bool, 256> bytes{};
  for (const char byte : std::string_view("\\:/#@$"))
    bytes[static_cast<unsigned char>(byte)] = true;
  return bytes;
}();

// Whether a text ending in the byte `before` ("\\0" for no text) can run
// together with what follows it: the first test of `would_join`, and the only
// one most gaps need, so that the token after is read only behind it.
bool may_join(char before) { return MAY_JOIN[static_cast<unsigned char>(before)]; }

// Whether a text ending in the byte `before` and `after` side by side would
// read as another token: a "\\" escaping what follows, ":" ":" as "::", "/"
// before "/" or "*" as a comment, and "#", "@" or "$" before "{" as an
// interpolation.
bool would_join(char before, std::string_view after) {
  if (!may_join(before) || after.empty()) return false;
  if (before == '\\') return true;  // an escape takes the byte after it
  if (before == ':') return after.front() == ':';
  if (before == '/') return after.front() == '/' || after.front() == '*';
  return after.front() == '{';
}

// What stays of a comment whose removal could join the tokens around it.
constexpr std::string_view EMPTY_COMMENT = "/**/";

// Punctuation that never runs into the token after it, and that never runs
// into the token before it: a comment beside one of these may go whatever
// stands on its other side. "(" is in the first set only ("a/**/(" would
// become a call), and a ":" only where the other side is no ":".
constexpr KindSet ENDS_CLEANLY{SyntaxKind::Comma,       SyntaxKind::Semicolon,
                               SyntaxKind::LeftBrace,   SyntaxKind::RightBrace,
                               SyntaxKind::LeftParen,   SyntaxKind::RightParen,
                               SyntaxKind::LeftBracket, SyntaxKind::RightBracket};
constexpr KindSet STARTS_CLEANLY{SyntaxKind::Comma,       SyntaxKind::Semicolon,
                                 SyntaxKind::LeftBrace,   SyntaxKind::RightBrace,
                                 SyntaxKind::RightParen,  SyntaxKind::LeftBracket,
                                 SyntaxKind::RightBracket};

// Whether the tokens on both sides of the run of comments that ends at
// `last` could read as other tokens once side by side. Told by their kinds
// alone, not their texts, so that the answer stays when later passes
// respell them: "10PX/**/00.5vw" would join as written, "10px/**/.5vw"
// would not, and both keep their comment. No run beside white space, the
// text's ends or clean punctuation joins anything.
bool may_join_across_comments(const LexTokenList& tokens, std::size_t last) {
  std::size_t first = last;
  while (first > 0 && COMMENT_KINDS.contains(tokens[first - 1].kind)) --first;
  if (first == 0 || last + 1 >= tokens.size()) return false;
  const SyntaxKind before = tokens[first - 1].kind;
  const SyntaxKind after = tokens[last + 1].kind;
  if (TRIVIA_KINDS.contains(before) || TRIVIA_KINDS.contains(after)) return false;
  if (before == SyntaxKind::Colon || after == SyntaxKind::Colon) {
    return before == SyntaxKind::Colon && after == SyntaxKind::Colon;
  }
  return !ENDS_CLEANLY.contains(before) && !STARTS_CLEANLY.contains(after);
}

// Whether the "!important" rules could drop the run between tokens of kinds
// `before` and `after`: only beside an "!important" token or a "!", told
// by the kinds alone, so that most runs never read the tokens' texts.
bool may_join_important(SyntaxKind before, SyntaxKind after) {
  return after == SyntaxKind::Important || after == SyntaxKind::Delim ||
         before == SyntaxKind::Delim;
}

// Whether the "!important" rules drop the run between the tokens at
// `before` and `next`.
template <class Tokens>
bool joins_important(const Tokens tokens, std::size_t before, std::size_t next,
                     SignificantNeighbours<Tokens>& neighbours) {
  const LexToken previous = tokens[before];
  const LexToken following = tokens[next];
  if (following.kind == SyntaxKind::Important) return true;
  if (is_bang(previous) && is_important_word(following)) return true;
  if (!is_bang(following) || next + 1 >= tokens.size()) return false;
  const std::optional<std::size_t> after_bang = neighbours.next_after(next);
  return after_bang && is_important_word(tokens[*after_bang]);
}

// The replacement of one white-space run after the significant token at
// `previous`, when there is one: empty, or one space.
template <class Tokens>
std::string_view replace_whitespace(const Tokens tokens, std::size_t index,
                                    std::optional<std::size_t> previous, StyleDialect dialect,
                                    SignificantNeighbours<Tokens>& neighbours) {
  // After punctuation that needs no separator, a colon aside, the run goes
  // whatever follows: the case of most runs, settled by the kind before
  // alone.
  if (!previous) return "";
  const SyntaxKind previous_kind = tokens[*previous].kind;
  if (DROPS_SPACE_AFTER.contains(previous_kind) && previous_kind != SyntaxKind::Colon) return "";
  const std::optional<std::size_t> next = neighbours.next_after(index);
  if (!next) return "";
  // Told by kinds: the texts matter only to the "!important" rules.
  const SyntaxKind before = previous_kind;
  const SyntaxKind after = tokens[*next].kind;
  const bool colon_after = before == SyntaxKind::Colon;
  const bool colon_before = after == SyntaxKind::Colon;
  const bool drops = drops_white_space_between(before, after);
  // Most runs stand beside no "!": their tokens' texts are not read.
  const bool important =
      may_join_important(before, after) && joins_important(tokens, *previous, *next, neighbours);
  // Away from a colon the "!important" rules only matter where the
  // punctuation around would keep the run, and most runs stand beside such
  // punctuation.
  if (!colon_after && !colon_before) return drops || important ? "" : " ";
  if (important) return "";
  // A colon of a selector has a descendant combinator before it, and where
  // the statement's shape is unknown (the indented syntax has no braces) the
  // space around a colon is kept.
  const StatementShape shape =
      dialect == StyleDialect::Sass ? StatementShape::Selector : neighbours.statement_shape(index);
  const bool keep =
      shape == StatementShape::Selector || (shape == StatementShape::AtRulePrelude && colon_before);
  if (keep) {
    const bool dropped_by_other_side =
        colon_after ? DROPS_SPACE_BEFORE.contains(after) && after != SyntaxKind::Colon
                    : DROPS_SPACE_AFTER.contains(before) && before != SyntaxKind::Colon;
    return dropped_by_other_side ? "" : " ";
  }
  return drops ? "" : " ";
}

// The white-space pass over the tokens of `text`: the stored tokens of a
// list, which the loop reads without a check of the list's kind per token, or
// a list read by index (`ListTokens`). The view is a value of the loop's own,
// so that the bytes written, which could alias anything in memory, never make
// the compiler read its fields again.
template <class Tokens>
RewriteResult normalize_whitespace(std::string_view text, const Tokens tokens,
                                   StyleDialect dialect) {
  const std::size_t count = tokens.size();
  // Most tokens stay as they are: the text between changes is copied in one
  // piece, bytes no token covers (a byte-order mark) included. No
  // replacement is longer than its token, so the output fits the input's
  // size.
  RewriteResult result;
  result.text.resize(text.size());
  char* const first = result.text.data();
  char* out = first;
  std::size_t copied = 0;
  // The last byte of the output up to the byte `at` of the text ("\0" for
  // none), for the joining checks: the text not yet copied where there is
  // any, else the last byte written.
  const auto last_written = [&](std::size_t at) -> char {
    if (at > copied) return text[at - 1];
    return out == first ? '\0' : out[-1];
  };
  const auto replace = [&](const LexToken& token, std::string_view replacement) {
    assert(replacement.size() <= token.text.size() && "a replacement longer than its token");
    assert(replacement.size() <= 1 && "a replacement of more than one byte");
    const std::size_t kept = token.range.start - copied;
    // The text kept between two changes is mostly a few bytes: copied as one
    // block of fixed size where the text goes on that far, as the output
    // never runs ahead of the text, and the bytes beyond are written over
    // or cut off at the end.
    if (kept <= SHORT_COPY && copied + SHORT_COPY <= text.size()) {
      std::memcpy(out, text.data() + copied, SHORT_COPY);
      out += kept;
    } else {
      out = std::copy_n(text.data() + copied, kept, out);
    }
    if (!replacement.empty()) *out++ = replacement.front();
    copied = token.range.end;
    ++result.count;
  };
  SignificantNeighbours<Tokens> neighbours(tokens, dialect);
  // The index of the nearest significant token before the current one, when
  // there is one. Most tokens are significant, and are told apart by their
  // kind alone: only the tokens the pass changes are read whole.
  std::optional<std::size_t> previous;
  for (std::size_t index = 0; index < count; ++index) {
    const SyntaxKind kind = tokens[index].kind;
    switch (kind) {
    case SyntaxKind::Whitespace: {
      const LexToken token = tokens[index];
      const SyntaxKind kind_before = index > 0 ? tokens[index - 1].kind : SyntaxKind::Unknown;
      std::string_view replacement;
      if (kind_before == SyntaxKind::LineComment && has_line_break(token.text)) {
        // The line break ends the comment before it.
        replacement = "\n";
      } else if (kind_before == SyntaxKind::Delim && text[token.range.start - 1] == '\\' &&
                 has_line_break(token.text)) {
        // A "\\" before a line break escapes nothing, before a space or the
        // next token it would.
        replacement = "\n";
      } else if (dialect == StyleDialect::Sass &&
                 (has_line_break(token.text) || touches_line_structure(tokens, index))) {
        // Line breaks, indentation and the blanks around them are the
        // structure of the indented syntax, even where the lexer calls them
        // plain white space.
        replacement = token.text;
      } else {
        replacement = replace_whitespace(tokens, index, previous, dialect, neighbours);
        // The tokens on both sides must not run together into another one,
        // and a U+FEFF that a name starts with must not become the first
        // character of the text, where it would be read as a byte-order mark.
        if (replacement.empty() && index + 1 < count) {
          const char before = last_written(token.range.start);
          if ((may_join(before) && would_join(before, tokens[index + 1].text)) ||
              (out == first && token.range.start == copied &&
               tokens[index + 1].text.starts_with(BYTE_ORDER_MARK))) {
            replacement = " ";
          }
        }
      }
      if (replacement != token.text) replace(token, replacement);
      continue;
    }
    case SyntaxKind::Semicolon: {
      const LexToken token = tokens[index];
      // A Less variable's value runs to its ";" (an "!" in it needs one), and
      // Less reads an empty value only before one.
      bool keeps_semicolon = false;
      if (const char before = last_written(token.range.start); may_join(before)) {
        std::size_t after = index + 1;
        while (after < count && tokens[after].kind == SyntaxKind::Whitespace) ++after;
        keeps_semicolon = after < count && would_join(before, tokens[after].text);
      }
      keeps_semicolon =
          keeps_semicolon ||
          (dialect == StyleDialect::Less &&
           (neighbours.in_at_keyword_statement() || neighbours.in_less_variable_statement() ||
            (previous && tokens[*previous].kind == SyntaxKind::Colon)));
      const std::optional<std::size_t> next = neighbours.next_after_semicolons(index);
      if (!keeps_semicolon && next && tokens[*next].kind == SyntaxKind::RightBrace) {
        replace(token, "");
        neighbours.pass_significant(kind);
        previous = index;
        continue;
      }
      break;
    }
    case SyntaxKind::LineComment:
    case SyntaxKind::BlockComment:
    case SyntaxKind::ScssSilentComment:
    case SyntaxKind::SassIndentedNewline:
      // The other trivia stays, the line breaks of the indented syntax
      // included: they are its structure.
      continue;
    default:
      break;
    }
    // Every significant token stays.
    neighbours.pass_significant(kind);
    // Inside a statement, the significant tokens up to the next trivia,
    // semicolon or brace change nothing and tell the walk nothing new: most
    // tokens are stepped over by their kind alone.
    if (!STATEMENT_ENDS.contains(kind)) {
      while (index + 1 < count && !STOPS_STEP.contains(tokens[index + 1].kind)) ++index;
    }
    previous = index;
  }
  out = std::copy(text.begin() + static_cast<std::ptrdiff_t>(copied), text.end(), out);
  result.text.resize(static_cast<std::size_t>(out - first));
  return result;
}

}  // namespace

bool drops_white_space_between(SyntaxKind before, SyntaxKind after) {
  return DROPS_SPACE_AFTER.contains(before) || DROPS_SPACE_BEFORE.contains(after);
}

RewriteResult strip_css_comments_with_lexer(std::string_view text, StyleDialect dialect) {
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  const LexTokenList& list = *tokens;
  helpers::source_rewrite::AppliedRewrites applied;
  helpers::source_rewrite::TokenRewriter rewriter(text, &applied);
  // Every comment starts with "/*" or "//": the tokens are looked up, by
  // halving the list, only where the text holds one of those, and most of
  // a sheet's tokens are never read.
  std::size_t at = 0;  // no token before it starts at or after the slash at hand
  for (std::size_t slash = text.find('/'); slash != std::string_view::npos;
       slash = text.find('/', slash)) {
    if (slash + 1 >= text.size() || (text[slash + 1] != '*' && text[slash + 1] != '/')) {
      ++slash;
      continue;
    }
    at = helpers::tokens::first_token_starting_from(list, at, slash);
    if (at >= list.size()) break;
    const LexToken token = list[at];
    if (token.range.start != slash || !COMMENT_KINDS.contains(token.kind)) {
      ++slash;
      continue;
    }
    // The last comment of a run between two tokens that could read as one
    // ("1px/**/2px", ".a/**/b", "red/**/hsl(") stays, empty.
    if (token.kind == SyntaxKind::BlockComment && at + 1 < list.size() &&
        !COMMENT_KINDS.contains(list[at + 1].kind) && may_join_across_comments(list, at)) {
      if (token.text != EMPTY_COMMENT) rewriter.replace(token, EMPTY_COMMENT);
    } else {
      rewriter.replace(token, "");
    }
    slash = token.range.end;
  }
  RewriteResult result = std::move(rewriter).finish();
  // A U+FEFF that starts a name must not come first, where it would be read
  // as a byte-order mark: where the comments that began the text stood
  // before one, a space stays.
  if (!tokens->empty() && tokens->front().range.start == 0 &&
      COMMENT_KINDS.contains(tokens->front().kind) && result.text.starts_with(BYTE_ORDER_MARK)) {
    result.text.insert(0, 1, ' ');
    return result;
  }
  helpers::source_rewrite::splice_rewritten_tokens(dialect, text, result.text, applied);
  return result;
}

RewriteResult normalize_css_whitespace_with_lexer(std::string_view text, StyleDialect dialect) {
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  if (const std::optional<LexTokenList::StoredTokens> stored = tokens->stored_tokens()) {
    return normalize_whitespace(text, *stored, dialect);
  }
  return normalize_whitespace(text, ListTokens{*tokens}, dialect);
}

}  // namespace zavel_transform_passes::domains::trivia
