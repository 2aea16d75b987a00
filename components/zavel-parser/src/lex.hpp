// The tokenizer of style sheets: one forward pass over a source in one of the
// four dialects, giving tokens that cover the source without gaps or overlaps
// and a list of lexer diagnostics.
//
// Invariant: the pass never fails and never backtracks; malformed input becomes
// a `BadString`, `BadUrl` or `Delim` token plus a diagnostic.
// Invariant: a token whose kind has a fixed text has exactly that text.
#pragma once

#include "zavel-parser/src/extension.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <array>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace green_tree {
class Interner;
}

namespace zavel_parser::diagnostics {
struct Entry;
}

namespace zavel_parser::lex {

/// A half-open byte range of the source.
struct TextRange {
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const TextRange&) const = default;
};

/// One lexer or parser diagnostic. `message` and `code` are those of an entry
/// of the catalogue (`diagnostics.hpp`).
struct SyntaxDiagnostic {
  std::string_view message;
  TextRange range;
  uint8_t code = 0;
  bool operator==(const SyntaxDiagnostic&) const = default;
};

/// A token as the tokenizer produces it: its text is a view into the source
/// the tokenizer was given, exactly the bytes of `range`.
struct Token {
  /// Where the text starts in the source; its length is that of `range`. A
  /// parse holds a token for every three to four bytes of source, so the
  /// token keeps no length of its own. Null for a token without text: one
  /// made from a range that does not fit the source it was read against.
  const char* text_start = nullptr;
  TextRange range;
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
  /// The key of the text in the interner the tokenizer was given; 0 for a
  /// kind of fixed text, and for every token of a tokenizer given none.
  uint32_t text_key = 0;

  /// The token's text, a view into the source it was read from.
  std::string_view text() const {
    if (text_start == nullptr) return {};
    return std::string_view(text_start, range.end - range.start);
  }
  /// Tokens are equal when their texts are, wherever those lie.
  bool operator==(const Token& other) const {
    return text() == other.text() && range == other.range && kind == other.kind &&
           text_key == other.text_key;
  }
};
static_assert(sizeof(Token) == 24, "a parse holds one token per few bytes of source");

/// A token without its text, for a caller that keeps the source itself: its
/// range and kind, half a `Token`.
struct RangeToken {
  TextRange range;
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
  bool operator==(const RangeToken&) const = default;
};
static_assert(sizeof(RangeToken) == 12, "a range token is two offsets and a kind");

/// Storage that a caller owns and a tokenizer writes `RangeToken`s into, so
/// that the tokens land where the caller keeps them: a cache that holds
/// ranges and kinds alone then needs no list of `Token`s to convert. The
/// caller's `grow` gives the room: it moves the `made` tokens at `tokens`
/// into storage for at least `capacity` of them and returns that storage.
/// The tokenizer asks a few times per source, never per token.
class RangeTokenSink {
public:
  using Grow = RangeToken* (*)(void* owner, RangeToken* tokens, std::size_t made,
                               std::size_t capacity);

  RangeTokenSink() = default;
  RangeTokenSink(void* owner, Grow grow) : owner_(owner), grow_(grow) {}

  std::size_t size() const { return static_cast<std::size_t>(end_ - data_); }
  std::size_t capacity() const { return static_cast<std::size_t>(capacity_end_ - data_); }
  bool empty() const { return end_ == data_; }
  RangeToken* data() const { return data_; }
  RangeToken& operator[](std::size_t at) { return data_[at]; }
  const RangeToken& operator[](std::size_t at) const { return data_[at]; }

  void clear() { end_ = data_; }
  void reserve(std::size_t capacity) {
    if (capacity <= this->capacity()) return;
    assert(grow_ != nullptr && "a sink that grows needs a grow function");
    const std::size_t made = size();
    data_ = grow_(owner_, data_, made, capacity);
    end_ = data_ + made;
    capacity_end_ = data_ + capacity;
  }
  /// Appends a token; there must be room for it (the tokenizer reserves
  /// before it appends).
  void push_back(const RangeToken& token) {
    assert(end_ != capacity_end_ && "a sink is appended to within its capacity");
    *end_++ = token;
  }

private:
  RangeToken* data_ = nullptr;
  RangeToken* end_ = nullptr;
  RangeToken* capacity_end_ = nullptr;
  void* owner_ = nullptr;
  Grow grow_ = nullptr;
};

/// Where a tokenizer writes its tokens: a vector of `Token`s, or a caller's
/// sink of `RangeToken`s.
template <typename Tokens>
concept TokenStore =
    std::same_as<Tokens, std::vector<Token>> || std::same_as<Tokens, RangeTokenSink>;

/// The owned form of a `Token`.
struct LexedToken {
  std::string text;
  TextRange range;
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
  bool operator==(const LexedToken&) const = default;
};

/// Tokens with their own texts, the lexer diagnostics and the dialect; valid
/// after the source text is gone.
struct LexResult {
  std::vector<LexedToken> tokens;
  std::vector<SyntaxDiagnostic> diagnostics;
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css;
};

/// True when `text` is a custom property name: at least three bytes, "--"
/// first, and its third code point a name code point (a digit included), or
/// a "\" followed by a code point other than U+000A, U+000C and U+000D. So
/// "--a", "--0a", "---" and "--\41" are custom property names; "--" (reserved)
/// and "-a" are not. Bytes that are not valid UTF-8 count as name-start code
/// points.
bool is_custom_property_name_text(std::string_view text);

/// Where in the grammar a source begins. Only Less reads it: an at-name at
/// the start of a style sheet begins an at-rule (`@plugin "x";`), while at
/// the start of a value it names a variable.
enum class SourceStart : uint8_t {
  Statements = 0,  // a style sheet, rules or declarations
  Value = 1,       // a value, component values or a simple block
};

namespace detail {
/// Where a scanned token ends and what kind it is.
struct Scanned {
  std::size_t end = 0;
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
};
}  // namespace detail

/// The tokenizer of one source in one dialect. Use it once: construct it over
/// the source, call `tokenize`, then take the tokens and the diagnostics.
///
/// The tokens are views into `source`, which must outlive them. They cover the
/// source in order without gaps or overlaps, except a byte order mark at
/// offset 0, which no token covers; only `SassIndent`, `SassDedent` and
/// `SassOptionalSemicolon` are empty. Any byte sequence is accepted: a byte
/// that does not begin a well-formed UTF-8 sequence is read as a code point of
/// its own, one byte long, that is a name-start code point and not
/// whitespace. Non-ASCII whitespace separates tokens, except that U+2028 and
/// U+2029 inside a name belong to the name. The source must be shorter than
/// 4 GiB. Not thread-safe; distinct tokenizers are independent.
///
/// `Tokens` is where the tokens go: a vector of `Token`s, or a caller's
/// `RangeTokenSink`, whose tokens are the same but for their texts and text
/// keys (a tokenizer writing to a sink takes no interner).
template <extension::DialectExtensionType Extension = extension::BuiltinDialectExtension,
          TokenStore Tokens = std::vector<Token>>
class Tokenizer {
public:
  /// With an `interner`, the texts of the tokens of a kind without a fixed
  /// text go into it as they are read, and each token carries its key: the
  /// parser then needs no pass of its own over the tokens to intern them.
  /// The tokens go into `buffer`'s storage, emptied first: a caller reading
  /// many short sources passes back what `take_tokens` gave it and allocates
  /// once instead of once per source.
  Tokenizer(std::string_view source, zavel_syntax::StyleDialect dialect,
            green_tree::Interner* interner = nullptr,
            SourceStart source_start = SourceStart::Statements, Tokens buffer = {});
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;
  Tokenizer(Tokenizer&&) noexcept = default;
  Tokenizer& operator=(Tokenizer&&) noexcept = default;

  /// Runs the whole pass. A second call does nothing.
  void tokenize();

  /// The tokens, views into the source; empty before `tokenize`.
  const Tokens& tokens() const { return tokens_; }
  /// The diagnostics recorded so far, in recording order.
  const std::vector<SyntaxDiagnostic>& diagnostics() const { return diagnostics_; }

  /// Moves the tokens out; the tokenizer is left with none.
  Tokens take_tokens() { return std::move(tokens_); }
  /// Moves the diagnostics out; the tokenizer is left with none.
  std::vector<SyntaxDiagnostic> take_diagnostics() { return std::move(diagnostics_); }
  /// Moves out the indices of the `LeftBrace` tokens that no later
  /// `RightBrace` matches, braces counted alone, in order: usually none.
  std::vector<std::size_t> take_unclosed_braces() { return std::move(unclosed_braces_); }

private:
  // The main loop. Everything it calls is inlined into it, `push_back` above
  // all (as a call per token it would cost more than the rest of a short
  // token); the rare paths it takes are `noinline` and stay calls. It keeps
  // the read offset in a local: the scanners below take the offset of the
  // token they read and return where it ends and its kind, recording its
  // diagnostic, and the loop appends the token.
  //
  // It is made twice, for a tokenizer with an interner and for one without:
  // `Interning` is then a constant, and no token tests the interner.
  template <bool Interning> [[gnu::flatten]] void scan_tokens();
  using Scanned = detail::Scanned;
  std::size_t unexpected_character(std::size_t start);
  [[gnu::noinline]] Scanned scan_other_token(std::size_t start);
  [[gnu::noinline]] Scanned consume_ident_like(std::size_t start);
  Scanned consume_url(std::size_t start, std::size_t after_space);
  Scanned consume_string(std::size_t start, bool less_escaped);
  Scanned consume_javascript_escape(std::size_t start);
  Scanned consume_block_comment(std::size_t start);
  Scanned consume_at_name(std::size_t start);
  // Whether a Less at-name that ends at `end` and is not a known at-rule
  // begins an at-rule rather than naming a variable: it starts a statement,
  // outside parentheses, and no ":" or "(" follows it.
  bool less_at_name_starts_rule(std::size_t end) const;
  Scanned consume_prefixed_name(std::size_t start, zavel_syntax::SyntaxKind kind);
  // Whether the SCSS or Sass `%` at `percent`, read now, follows an
  // operand, maybe past spaces, so that it is the modulo operator even where
  // a name follows it (`$i%length($c)`, `$i %-2`) rather than the start of a
  // placeholder. The tokenizer cannot tell a value from a selector, so only
  // the tokens that end a value and never a selector count, but inside an
  // interpolation, which holds a value alone, so do those that end either
  // (`f()`, `a`), and so do they before the name of a function, which no
  // selector holds (`f($i)%length($c)`).
  bool follows_modulo_operand(std::size_t percent) const;
  void record(const diagnostics::Entry& diagnostic, std::size_t start, std::size_t end);
  // Appends a token and keeps the unmatched braces; inlined into the main
  // loop, where the kind is mostly a constant and the brace tests fold away.
  // `Interning` says whether the tokenizer has an interner.
  template <bool Interning>
  void append(zavel_syntax::SyntaxKind kind, std::size_t start, std::size_t end);
  // The same with the token's text key given.
  void append_keyed(zavel_syntax::SyntaxKind kind, std::size_t start, std::size_t end,
                    uint32_t text_key);
  // The text key of a line feed followed by `spaces` spaces, the source from
  // `start` on, interned the first time.
  uint32_t indentation_key(std::size_t start, std::size_t spaces);
  // Grows `tokens_` for the tokens still to come after the byte offset
  // `read`, as estimated from those before it.
  [[gnu::noinline]] void grow_tokens(std::size_t read);
  // Indented Sass gives several tokens at a line break; these push them
  // through `push`.
  void push(zavel_syntax::SyntaxKind kind, std::size_t start, std::size_t end);
  [[gnu::noinline]] std::size_t consume_sass_line_break(std::size_t start);
  // The kind of the last token that is neither trivia nor a line break;
  // none before the first.
  std::optional<zavel_syntax::SyntaxKind> sass_last_significant_kind();
  // Whether the statement under way, a line of which ends in ",", is the
  // selector list of a style rule or of `@at-root`: sass reads the next line
  // as more of the list, whatever its indentation.
  bool sass_statement_is_selector();
  // A statement begins after the indentation tokens or the optional
  // semicolon a line break pushed.
  void begin_sass_statement();
  void finish_sass_indentation();
  // Gives the semicolons inside each closed `if(` group, whose branches they
  // separate, the kind `IfBranchSemicolon`; a group that a brace or the end
  // of the text interrupts keeps its semicolons.
  void mark_if_branch_semicolons();

  std::string_view source_;
  const unsigned char* data_;
  std::size_t size_;
  zavel_syntax::StyleDialect dialect_;
  bool is_scss_like_;               // `Scss` or `Sass`
  bool is_sass_;                    // the indented syntax: line breaks are rule 13
  unsigned char ws_mask_;           // which byte-class bit a whitespace run continues on
  green_tree::Interner* interner_;  // none: the tokens keep no text keys
  Tokens tokens_;
  std::vector<SyntaxDiagnostic> diagnostics_;
  // The `LeftBrace` tokens not matched so far, innermost last. Kept while
  // the tokens are made, so that the parser needs no pass of its own over
  // them to find the braces no `}` closes.
  std::vector<std::size_t> unclosed_braces_;
  // Widths are 64-bit: a source under 4 GiB of tabs measures up to 16 Gi.
  std::vector<uint64_t> indent_stack_;
  uint32_t scss_interpolation_depth_ = 0;
  uint32_t less_interpolation_depth_ = 0;
  // Open parentheses in Less, counted alone; a stray ")" leaves it at 0.
  uint32_t less_paren_depth_ = 0;
  SourceStart source_start_;
  // The look-back at a line break skips trivia and `SassIndentedNewline`;
  // remembering the last significant kind up to `sass_scan_index_` keeps
  // runs of blank or comment lines linear instead of quadratic.
  std::size_t sass_scan_index_ = 0;
  std::optional<zavel_syntax::SyntaxKind> sass_scan_kind_;
  // Where the statement under way begins: after the last indentation token
  // or optional semicolon that a line break pushed. Whether it is a selector
  // list is asked once, at its first line that ends in ",", and kept, so a
  // list of many lines is read once.
  std::size_t sass_statement_start_ = 0;
  std::optional<bool> sass_statement_is_selector_;
  bool tokenized_ = false;
  // Whether a "(" followed "if" outside Less: the one case that needs
  // `mark_if_branch_semicolons`.
  bool has_if_call_ = false;
  // Most line breaks of a style sheet are a line feed and an indentation of
  // spaces: the keys of those texts by the number of spaces, 0 until met.
  static constexpr std::size_t MAX_KEYED_INDENTATION = 16;
  // How much of the source the first reservation of `tokens_` covers.
  static constexpr std::size_t SIZED_PREFIX_BYTES = 8 * 1024;
  std::array<uint32_t, MAX_KEYED_INDENTATION + 1> indentation_keys_{};
};

// lex.cpp holds the member definitions and instantiates them for the built-in
// extension only, with both stores; another extension needs its own explicit
// instantiation there.
extern template class Tokenizer<extension::BuiltinDialectExtension>;
extern template class Tokenizer<extension::BuiltinDialectExtension, RangeTokenSink>;

}  // namespace zavel_parser::lex
