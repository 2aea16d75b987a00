#include "zavel-parser/src/lex.hpp"

#include "green_tree/src/interner.hpp"
#include "zavel-parser/src/diagnostics.hpp"
#include "zavel-syntax/src/kind_set.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The scanners of the common tokens run once per token; keep them in the
// main loop.
#if defined(__GNUC__)
#define ZAVEL_LEX_INLINE [[gnu::always_inline]] inline
#else
#define ZAVEL_LEX_INLINE inline
#endif

namespace zavel_parser::lex {

using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;

namespace {

// The kinds whose tokens all have one text, which the tree knows by kind: the
// tokenizer interns no text of theirs.
constexpr zavel_syntax::KindSet FIXED_TEXT_KINDS(zavel_syntax::has_static_text);

// Bytes that are not UTF-8 are read by the one rule of `utf8`: each is a code
// point one byte long, whose value `INVALID_BYTE` belongs to the class of code
// points from U+0080 up that are not whitespace. It is a name-start code
// point, so it extends or starts an identifier like any other non-ASCII
// letter. Every byte therefore lies in exactly one code point, the tokens stay
// contiguous, and no read goes past the end of the buffer.
using zavel_syntax::utf8::CodePoint;

// The code point at `offset` (which must be before `size`). Never inlined:
// the main loop is flattened, and would otherwise get a copy of this rare
// path at every use.
[[gnu::noinline]] CodePoint decode_at(const unsigned char* data, std::size_t size,
                                      std::size_t offset) {
  return zavel_syntax::utf8::decode(std::string_view(reinterpret_cast<const char*>(data), size),
                                    offset);
}

using zavel_syntax::utf8::is_non_ascii_white_space;

// Whether a code point from U+0080 up is a name-start (and so a name) code
// point. Whitespace separates tokens, so U+00A0, U+3000 and the other
// non-ASCII spaces end a name; the line and paragraph separators U+2028 and
// U+2029 are the exception: inside a word they belong to the word (they stay
// whitespace where a token starts, because the whitespace row of the main loop
// comes first).
constexpr bool is_non_ascii_name(uint32_t cp) {
  return !is_non_ascii_white_space(cp) || cp == 0x2028 || cp == 0x2029;
}

// Byte classes for the ASCII fast paths. Bytes from 0x80 up have no bit: they
// are decoded and classified as code points.
enum ByteClass : unsigned char {
  NAME = 1 << 0,        // name code point: letter, digit, "_", "-", U+0000
  NAME_START = 1 << 1,  // letter, "_", U+0000
  DIGIT = 1 << 2,
  HEX = 1 << 3,
  WHITESPACE = 1 << 4,           // U+0009 to U+000D, U+0020
  WHITESPACE_NO_BREAK = 1 << 5,  // the same without U+000A and U+000D (Sass runs)
  STRING_SPECIAL = 1 << 6,       // the bytes a string scan stops at
  URL_BAD = 1 << 7,              // quotes, "(" and non-printables in a url
};

constexpr std::array<unsigned char, 256> make_byte_classes() {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 128; ++b) {
    unsigned char bits = 0;
    const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    const bool digit = b >= '0' && b <= '9';
    if (letter || b == '_' || b == 0) bits |= NAME_START | NAME;
    if (digit || b == '-') bits |= NAME;
    if (digit) bits |= DIGIT;
    if (digit || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F')) bits |= HEX;
    if ((b >= 0x09 && b <= 0x0D) || b == ' ') {
      bits |= WHITESPACE;
      if (b != '\n' && b != '\r') bits |= WHITESPACE_NO_BREAK;
    }
    if (b == '"' || b == '\'' || b == '\\' || b == '\n' || b == '\r' || b == '\f') {
      bits |= STRING_SPECIAL;
    }
    if (b == '"' || b == '\'' || b == '(' || (b >= 0x01 && b <= 0x08) || (b >= 0x0E && b <= 0x1F) ||
        b == 0x7F) {
      bits |= URL_BAD;
    }
    table[b] = bits;
  }
  return table;
}

constexpr std::array<unsigned char, 256> BYTE_CLASSES = make_byte_classes();

bool has_class(unsigned char byte, unsigned char bits) { return (BYTE_CLASSES[byte] & bits) != 0; }

#if defined(__SSE2__)
// Bit k set when byte k of the sixteen at `p` is an ASCII name byte (letter,
// digit, "_", "-", U+0000).
ZAVEL_LEX_INLINE unsigned name_byte_mask(const unsigned char* p) {
  // A byte lies in [low, low + count) when adding 0x80 - low moves it into
  // the lowest `count` values of a signed byte: one addition and one
  // comparison per range. Bytes from 0x80 up land above them, as they must.
  const __m128i to_letters = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
  const __m128i past_letters = _mm_set1_epi8(static_cast<char>(0x80 + 26));
  const __m128i to_digits = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m128i past_digits = _mm_set1_epi8(static_cast<char>(0x80 + 10));
  const __m128i case_bit = _mm_set1_epi8(0x20);
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i letter =
      _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(x, case_bit), to_letters), past_letters);
  const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(x, to_digits), past_digits);
  const __m128i other = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('_')), _mm_cmpeq_epi8(x, _mm_set1_epi8('-'))),
      _mm_cmpeq_epi8(x, _mm_setzero_si128()));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), other)));
}

// `skip_name_bytes` past its first sixteen bytes. Out of line: inlined, its
// loop would have the constants of `name_byte_mask` loaded into registers
// ahead of every name, although most names end within sixteen bytes.
[[gnu::noinline]] std::size_t skip_long_name_bytes(const unsigned char* data, std::size_t size,
                                                   std::size_t i) {
  for (; i + 16 <= size; i += 16) {
    const unsigned mask = name_byte_mask(data + i);
    if (mask != 0xFFFF) return i + static_cast<std::size_t>(__builtin_ctz(~mask));
  }
  while (i < size && has_class(data[i], NAME)) ++i;
  return i;
}
#endif

// The first offset from `i` whose byte is not an ASCII name byte (letter,
// digit, "_", "-", U+0000), or `size`. Sixteen bytes at a time where they are
// available: a name's end is then found without a branch per byte, which
// matters because name lengths are what the branch predictor cannot learn.
ZAVEL_LEX_INLINE std::size_t skip_name_bytes(const unsigned char* data, std::size_t size,
                                             std::size_t i) {
#if defined(__SSE2__)
  if (i + 16 <= size) {
    const unsigned mask = name_byte_mask(data + i);
    if (mask != 0xFFFF) return i + static_cast<std::size_t>(__builtin_ctz(~mask));
    return skip_long_name_bytes(data, size, i + 16);
  }
#endif
  while (i < size && has_class(data[i], NAME)) ++i;
  return i;
}

// The first offset from `i` whose byte is not ASCII whitespace, or `size`;
// with `stop_at_line_breaks`, U+000A and U+000D end the run too.
ZAVEL_LEX_INLINE std::size_t skip_whitespace_bytes(const unsigned char* data, std::size_t size,
                                                   std::size_t i, bool stop_at_line_breaks) {
#if defined(__SSE2__)
  // U+0009 to U+000D by an addition and a comparison, as in `skip_name_bytes`.
  const __m128i to_controls = _mm_set1_epi8(static_cast<char>(0x80 - 0x09));
  const __m128i past_controls = _mm_set1_epi8(static_cast<char>(0x80 + 5));
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i carriage_return = _mm_set1_epi8('\r');
  while (i + 16 <= size) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i white = _mm_or_si128(_mm_cmplt_epi8(_mm_add_epi8(x, to_controls), past_controls),
                                 _mm_cmpeq_epi8(x, space));
    if (stop_at_line_breaks) {
      white = _mm_andnot_si128(
          _mm_or_si128(_mm_cmpeq_epi8(x, line_feed), _mm_cmpeq_epi8(x, carriage_return)), white);
    }
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(white));
    if (mask != 0xFFFF) return i + static_cast<std::size_t>(__builtin_ctz(~mask));
    i += 16;
  }
#endif
  const unsigned char bits = stop_at_line_breaks ? WHITESPACE_NO_BREAK : WHITESPACE;
  while (i < size && has_class(data[i], bits)) ++i;
  return i;
}

// The first offset from `i` whose byte is not " ", looking at the sixteen
// bytes from `i` only: `i + 16` when they are all spaces, and `i` when fewer
// than sixteen bytes are left. The caller goes on with `consume_whitespace`
// when the run may continue; for the indentation after a line break, which
// mostly ends at a token within sixteen bytes, it need not.
ZAVEL_LEX_INLINE std::size_t skip_indentation_spaces(const unsigned char* data, std::size_t size,
                                                     std::size_t i) {
#if defined(__SSE2__)
  if (i + 16 <= size) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const unsigned spaces =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' '))));
    return i + static_cast<std::size_t>(__builtin_ctz(~spaces));
  }
#endif
  return i;
}

bool is_line_break_byte(unsigned char byte) { return byte == '\n' || byte == '\f' || byte == '\r'; }

bool is_whitespace_code_point(uint32_t cp) {
  return cp < 0x80 ? has_class(static_cast<unsigned char>(cp), WHITESPACE)
                   : is_non_ascii_white_space(cp);
}

// The at-names that stay `AtKeyword` in Less (compared ASCII case-insensitively);
// every other Less at-name is a variable.
constexpr std::string_view LESS_AT_KEYWORDS[] = {
    "@charset",
    "@container",
    "@font-face",
    "@font-feature-values",
    "@function",
    "@font-palette-values",
    "@import",
    "@keyframes",
    "@layer",
    "@media",
    "@namespace",
    "@page",
    "@property",
    "@scope",
    "@starting-style",
    "@supports",
    "@counter-style",
    "@custom-media",
    "@color-profile",
    "@nest",
    "@position-try",
    "@view-transition",
    "@stylistic",
    "@styleset",
    "@character-variant",
    "@swash",
    "@ornaments",
    "@annotation",
    "@historical-forms",
    "@when",
    "@else",
};
static_assert(std::size(LESS_AT_KEYWORDS) == 31);

// For each text length, the set of the `LESS_AT_KEYWORDS` of that length as
// bits by index: a Less variable, the common at-name there, is then compared
// with a handful of names at most instead of all of them.
constexpr std::size_t LESS_AT_KEYWORD_MAX_LENGTH = 20;
constexpr std::array<uint32_t, LESS_AT_KEYWORD_MAX_LENGTH + 1> make_less_at_keywords_by_length() {
  std::array<uint32_t, LESS_AT_KEYWORD_MAX_LENGTH + 1> table{};
  for (std::size_t index = 0; index < std::size(LESS_AT_KEYWORDS); ++index) {
    table[LESS_AT_KEYWORDS[index].size()] |= uint32_t(1) << index;
  }
  return table;
}
constexpr std::array<uint32_t, LESS_AT_KEYWORD_MAX_LENGTH + 1> LESS_AT_KEYWORDS_BY_LENGTH =
    make_less_at_keywords_by_length();
static_assert(std::ranges::all_of(LESS_AT_KEYWORDS, [](std::string_view name) {
  return name.size() <= LESS_AT_KEYWORD_MAX_LENGTH;
}));

bool is_less_at_keyword(std::string_view text) {
  if (text.size() > LESS_AT_KEYWORD_MAX_LENGTH) return false;
  for (uint32_t candidates = LESS_AT_KEYWORDS_BY_LENGTH[text.size()]; candidates != 0;
       candidates &= candidates - 1) {
    const std::string_view name = LESS_AT_KEYWORDS[std::countr_zero(candidates)];
    // The letter after "@" first (the names are in lower case): it tells most
    // names of one length apart.
    if (zavel_syntax::keyword::fold_ascii(text[1]) == name[1] &&
        CssKeywordText(text).equals(name)) {
      return true;
    }
  }
  return false;
}

// Whether a `SassOptionalSemicolon` may follow a line ending in `kind`: not
// after a token that cannot end a statement (separators, operators, openers)
// nor after another indentation token.
bool allows_optional_semicolon_after(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::Comma:
  case SyntaxKind::Colon:
  case SyntaxKind::LeftBrace:
  case SyntaxKind::LeftParen:
  case SyntaxKind::LeftBracket:
  case SyntaxKind::Plus:
  case SyntaxKind::Minus:
  case SyntaxKind::Star:
  case SyntaxKind::Slash:
  case SyntaxKind::Equals:
  case SyntaxKind::Tilde:
  case SyntaxKind::Pipe:
  case SyntaxKind::Caret:
  case SyntaxKind::GreaterThan:
  case SyntaxKind::LessThan:
  case SyntaxKind::PlusEquals:
  case SyntaxKind::MinusEquals:
  case SyntaxKind::SlashEquals:
  case SyntaxKind::DoubleColon:
  case SyntaxKind::DoubleAmpersand:
  case SyntaxKind::Arrow:
  case SyntaxKind::IncludesMatch:
  case SyntaxKind::DashMatch:
  case SyntaxKind::PrefixMatch:
  case SyntaxKind::SuffixMatch:
  case SyntaxKind::SubstringMatch:
  case SyntaxKind::ColumnCombinator:
  case SyntaxKind::SassIndent:
  case SyntaxKind::SassDedent:
  case SyntaxKind::SassOptionalSemicolon:
    return false;
  default:
    return true;
  }
}

}  // namespace

bool is_custom_property_name_text(std::string_view text) {
  if (text.size() < 3 || text[0] != '-' || text[1] != '-') return false;
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char third = data[2];
  if (third == '\\') return text.size() >= 4 && !is_line_break_byte(data[3]);
  if (third < 0x80) return has_class(third, NAME);
  return is_non_ascii_name(decode_at(data, text.size(), 2).value);
}

// ---------------------------------------------------------------------------
// Scanners. Each reads the bytes of a source from an offset and returns the
// offset after what it read; none reads at or past `size`. They hold no state,
// so the main loop can keep its offset in a register.

namespace {

struct Bytes {
  const unsigned char* data;
  std::size_t size;

  bool is(std::size_t offset, unsigned char byte) const {
    return offset < size && data[offset] == byte;
  }
  bool has(std::size_t offset, unsigned char bits) const {
    return offset < size && has_class(data[offset], bits);
  }
  CodePoint at(std::size_t offset) const { return decode_at(data, size, offset); }
};

// A "\" at `offset` followed by a code point that is not a line break; a "\"
// at the very end is no escape.
bool escape_starts_at(Bytes b, std::size_t offset) {
  return offset + 1 < b.size && b.data[offset] == '\\' && !is_line_break_byte(b.data[offset + 1]);
}

bool name_start_at(Bytes b, std::size_t offset) {
  if (offset >= b.size) return false;
  const unsigned char c = b.data[offset];
  if (c < 0x80) return has_class(c, NAME_START);
  return is_non_ascii_name(b.at(offset).value);
}

bool name_code_point_at(Bytes b, std::size_t offset) {
  if (offset >= b.size) return false;
  const unsigned char c = b.data[offset];
  if (c < 0x80) return has_class(c, NAME);
  return is_non_ascii_name(b.at(offset).value);
}

bool starts_ident_sequence_at(Bytes b, std::size_t offset) {
  if (offset >= b.size) return false;
  const unsigned char c = b.data[offset];
  if (c == '-') {
    return name_start_at(b, offset + 1) || b.is(offset + 1, '-') || escape_starts_at(b, offset + 1);
  }
  if (c == '\\') return escape_starts_at(b, offset);
  return name_start_at(b, offset);
}

// Whether the code point after the one at `offset` is an ASCII digit.
bool char_after_offset_is_ascii_digit(Bytes b, std::size_t offset) {
  if (offset >= b.size) return false;
  return b.has(offset + b.at(offset).length, DIGIT);
}

ZAVEL_LEX_INLINE bool starts_number_at(Bytes b, std::size_t offset) {
  if (offset >= b.size) return false;
  const unsigned char c = b.data[offset];
  if (has_class(c, DIGIT)) return true;
  if (c == '.') return char_after_offset_is_ascii_digit(b, offset);
  if (c == '+' || c == '-') {
    return char_after_offset_is_ascii_digit(b, offset) ||
           (b.is(offset + 1, '.') && char_after_offset_is_ascii_digit(b, offset + 1));
  }
  return false;
}

// "u" or "U" at `offset`, then "+", then a hex digit or "?".
bool starts_unicode_range(Bytes b, std::size_t offset) {
  return b.is(offset + 1, '+') && (b.has(offset + 2, HEX) || b.is(offset + 2, '?'));
}

// One escape at a "\" (the caller checked that one starts there): up to six
// hex digits and one whitespace code point after them, or the one code point
// after the "\". Escapes are kept as written; nothing is decoded here. Never
// inlined, as `decode_at`.
[[gnu::noinline]] std::size_t consume_name_escape(Bytes b, std::size_t offset) {
  std::size_t i = offset + 1;
  const std::size_t hex_end = std::min(b.size, i + 6);
  while (i < hex_end && has_class(b.data[i], HEX)) ++i;
  if (i >= b.size) return i;
  const CodePoint cp = b.at(i);
  if (i > offset + 1) {
    // Of a carriage return and line feed only the carriage return.
    return is_whitespace_code_point(cp.value) ? i + cp.length : i;
  }
  return i + cp.length;
}

// Name code points and escapes.
ZAVEL_LEX_INLINE std::size_t consume_name_continue_sequence(Bytes b, std::size_t i) {
  for (;;) {
    i = skip_name_bytes(b.data, b.size, i);
    if (i >= b.size) return i;
    const unsigned char c = b.data[i];
    if (c >= 0x80) {
      const CodePoint cp = b.at(i);
      if (!is_non_ascii_name(cp.value)) return i;
      i += cp.length;
    } else if (c == '\\' && escape_starts_at(b, i)) {
      i = consume_name_escape(b, i);
    } else {
      return i;
    }
  }
}

// Name code points only (at-names and prefixed names take no escapes).
std::size_t consume_name_code_points(Bytes b, std::size_t i) {
  for (;;) {
    i = skip_name_bytes(b.data, b.size, i);
    if (i >= b.size || b.data[i] < 0x80) return i;
    const CodePoint cp = b.at(i);
    if (!is_non_ascii_name(cp.value)) return i;
    i += cp.length;
  }
}

// Whether the name of a SCSS placeholder starts at `offset`, after its `%`: a
// name, or a `-` that a name, a second `-`, an escape or an interpolation
// goes on from (`%-a`, `%--a`, `%-#{$b}`). No name starts with a `-` that
// anything else follows: that `-` is the sign of a modulo's right operand
// (`($i)%-2`, `($i)%-$n`).
bool starts_placeholder_name_at(Bytes b, std::size_t offset) {
  if (!b.is(offset, '-')) return name_start_at(b, offset);
  return name_start_at(b, offset + 1) || b.is(offset + 1, '-') || escape_starts_at(b, offset + 1) ||
         (b.is(offset + 1, '#') && b.is(offset + 2, '{'));
}

// Whether the name after the `%` at `percent` is a function's, called
// (`%length(`) or a module's member (`%math.div(`, `%math.$pi`): no selector
// goes on with a `(` or a `$` after a placeholder or a class.
bool names_function_after_percent(Bytes b, std::size_t percent) {
  std::size_t end = consume_name_code_points(b, percent + 1);
  if (b.is(end, '.')) {
    if (b.is(end + 1, '$')) return true;
    end = consume_name_code_points(b, end + 1);
  }
  return b.is(end, '(');
}

// Whitespace code points; ASCII ones only when their class has a bit of
// `mask`, so that a Sass run stops before a line break.
ZAVEL_LEX_INLINE std::size_t consume_whitespace(Bytes b, std::size_t i, unsigned char mask) {
  for (;;) {
    i = skip_whitespace_bytes(b.data, b.size, i, mask == WHITESPACE_NO_BREAK);
    if (i >= b.size || b.data[i] < 0x80) return i;
    const CodePoint cp = b.at(i);
    if (!is_non_ascii_white_space(cp.value)) return i;
    i += cp.length;
  }
}

std::size_t skip_whitespace_from(Bytes b, std::size_t i) {
  return consume_whitespace(b, i, WHITESPACE);
}

using detail::Scanned;

// A number after its sign, if any, with its percent sign or unit: `i` is at a
// digit or at a "." before one.
ZAVEL_LEX_INLINE Scanned consume_unsigned_number(Bytes b, std::size_t i) {
  const unsigned char* d = b.data;
  while (i < b.size && has_class(d[i], DIGIT)) ++i;
  if (b.is(i, '.') && b.has(i + 1, DIGIT)) {
    i += 2;
    while (i < b.size && has_class(d[i], DIGIT)) ++i;
  }
  if (b.is(i, 'e') || b.is(i, 'E')) {
    std::size_t digits = i + 1;
    if (b.is(digits, '+') || b.is(digits, '-')) ++digits;
    if (b.has(digits, DIGIT)) {
      i = digits + 1;
      while (i < b.size && has_class(d[i], DIGIT)) ++i;
    }
  }
  if (b.is(i, '%')) return {i + 1, SyntaxKind::Percentage};
  if (starts_ident_sequence_at(b, i)) {
    return {consume_name_continue_sequence(b, i), SyntaxKind::Dimension};
  }
  return {i, SyntaxKind::Number};
}

// A number from an optional sign, with its percent sign or unit.
Scanned consume_number(Bytes b, std::size_t i) {
  if (b.data[i] == '+' || b.data[i] == '-') ++i;
  return consume_unsigned_number(b, i);
}

// Up to six hex digits, or question marks where allowed.
std::size_t consume_unicode_range_codepoints(Bytes b, std::size_t i, bool question_marks_allowed) {
  const std::size_t limit = std::min(b.size, i + 6);
  while (i < limit && (has_class(b.data[i], HEX) || (question_marks_allowed && b.data[i] == '?'))) {
    ++i;
  }
  return i;
}

std::size_t consume_unicode_range(Bytes b, std::size_t start) {
  std::size_t i = consume_unicode_range_codepoints(b, start + 2, true);  // past "u+"
  if (b.is(i, '-') && b.has(i + 1, HEX)) i = consume_unicode_range_codepoints(b, i + 1, false);
  return i;
}

// The end of a block comment whose "/*" is at `start`: past its "*/" (never
// the "*" of its "/*", so "/*/" does not close itself); none when it runs to
// the end of the text.
ZAVEL_LEX_INLINE std::optional<std::size_t> block_comment_end(Bytes b, std::size_t start) {
  std::size_t i = start + 2;
  while (i < b.size) {
    const void* star = std::memchr(b.data + i, '*', b.size - i);
    if (star == nullptr) break;
    const std::size_t at =
        static_cast<std::size_t>(static_cast<const unsigned char*>(star) - b.data);
    if (b.is(at + 1, '/')) return at + 2;
    i = at + 1;
  }
  return std::nullopt;
}

// The end of a line comment whose "//" is at `start`: its line break, which it
// does not take, or the end of the text.
std::size_t line_comment_end(Bytes b, std::size_t start) {
  std::size_t i = start + 2;
  while (i < b.size && b.data[i] != '\n' && b.data[i] != '\r') ++i;
  return i;
}

// The rest of a bad url: through the next ")" or to the end.
std::size_t consume_bad_url(Bytes b, std::size_t i) {
  while (i < b.size) {
    const unsigned char c = b.data[i];
    if (c == ')') return i + 1;
    if (c == '\\' && escape_starts_at(b, i)) {
      i = consume_name_escape(b, i);
    } else {
      i += b.at(i).length;
    }
  }
  return i;
}

// "!important" in any letter case, not followed by a name code point.
bool important_at(Bytes b, std::size_t start) {
  constexpr std::string_view IMPORTANT = "!important";
  if (b.size - start < IMPORTANT.size()) return false;
  // A byte ORed with 0x20 is a given lowercase letter only when it was that
  // letter in either case, so the folded bytes after "!" equal "important"
  // exactly when the text does in any letter case. Eight bytes compare at once.
  uint64_t head = 0;
  uint64_t want = 0;
  std::memcpy(&head, b.data + start + 1, 8);
  std::memcpy(&want, IMPORTANT.data() + 1, 8);
  return (head | 0x2020202020202020) == want && (b.data[start + 9] | 0x20) == 't' &&
         !name_code_point_at(b, start + IMPORTANT.size());
}

// The handlers of the main loop, by the first byte of a token: the common
// tokens of real style sheets each have one of their own, and `Other` reads
// the rest. The one-byte tokens of a fixed kind get one each too, since what
// follows ";" (a line break) is not what follows "(" (a name or a number).
enum class Handler : unsigned char {
  Other,
  Space,      // "\t", "\v", "\f", " "
  LineBreak,  // "\n", "\r"
  Name,       // ASCII letters but "u" and "U", "_", U+0000
  LetterU,    // "u", "U": a name, a url or a unicode range
  Digit,
  LeftParen,
  RightParen,
  LeftBracket,
  RightBracket,
  LeftBrace,
  Comma,
  Semicolon,
  GreaterThan,
  Colon,
  Dot,
  Minus,
  Hash,
  RightBrace,
  Bang,
};
constexpr std::size_t HANDLER_COUNT = std::size_t(Handler::Bang) + 1;

constexpr std::array<Handler, 256> make_handlers() {
  std::array<Handler, 256> table{};
  for (int b = 0; b < 128; ++b) {
    if (BYTE_CLASSES[b] & NAME_START) table[b] = Handler::Name;
    if (BYTE_CLASSES[b] & DIGIT) table[b] = Handler::Digit;
    if (BYTE_CLASSES[b] & WHITESPACE) table[b] = Handler::Space;
  }
  table['\n'] = Handler::LineBreak;
  table['\r'] = Handler::LineBreak;
  table['u'] = Handler::LetterU;
  table['U'] = Handler::LetterU;
  table['('] = Handler::LeftParen;
  table[')'] = Handler::RightParen;
  table['['] = Handler::LeftBracket;
  table[']'] = Handler::RightBracket;
  table['{'] = Handler::LeftBrace;
  table[','] = Handler::Comma;
  table[';'] = Handler::Semicolon;
  table['>'] = Handler::GreaterThan;
  table[':'] = Handler::Colon;
  table['.'] = Handler::Dot;
  table['-'] = Handler::Minus;
  table['#'] = Handler::Hash;
  table['}'] = Handler::RightBrace;
  table['!'] = Handler::Bang;
  return table;
}

constexpr std::array<Handler, 256> HANDLERS = make_handlers();

}  // namespace

// ---------------------------------------------------------------------------
// Construction and the main loop.

template <extension::DialectExtensionType Extension, TokenStore Tokens>
Tokenizer<Extension, Tokens>::Tokenizer(std::string_view source, StyleDialect dialect,
                                        green_tree::Interner* interner, SourceStart source_start,
                                        Tokens buffer)
    : source_(source), data_(reinterpret_cast<const unsigned char*>(source.data())),
      size_(source.size()), dialect_(dialect),
      is_scss_like_(dialect == StyleDialect::Scss || dialect == StyleDialect::Sass),
      is_sass_(dialect == StyleDialect::Sass),
      ws_mask_(dialect == StyleDialect::Sass ? WHITESPACE_NO_BREAK : WHITESPACE),
      interner_(interner), tokens_(std::move(buffer)), source_start_(source_start) {
  assert(uint64_t(source.size()) < (uint64_t(1) << 32) && "sources must be shorter than 4 GiB");
  assert((!std::same_as<Tokens, RangeTokenSink> || interner == nullptr) &&
         "a tokenizer writing to a sink takes no interner");
  tokens_.clear();
  // Only the indented syntax measures indentation.
  if (is_sass_) indent_stack_.push_back(0);
  // Realistic style sheets average three to five bytes per token, but some
  // take two and others ten: no one ratio sizes a large source well. So the
  // vector is sized for the first `SIZED_PREFIX_BYTES` at three bytes a
  // token, which a small source never passes, and `grow_tokens` sizes the
  // rest of a larger one by what the lexer has met so far.
  tokens_.reserve(std::min(size_, SIZED_PREFIX_BYTES) / 3 + 16);
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
void Tokenizer<Extension, Tokens>::tokenize() {
  if (tokenized_) return;
  tokenized_ = true;
  // A sink keeps no text keys, so it gets no interner.
  if constexpr (std::same_as<Tokens, RangeTokenSink>) {
    scan_tokens<false>();
  } else if (interner_ != nullptr) {
    scan_tokens<true>();
  } else {
    scan_tokens<false>();
  }
  if (is_sass_) finish_sass_indentation();
  if (has_if_call_) mark_if_branch_semicolons();
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
template <bool Interning>
void Tokenizer<Extension, Tokens>::scan_tokens() {
  const Bytes b{data_, size_};
  const unsigned char* const d = data_;
  const std::size_t n = size_;
  std::size_t start = 0;  // where the token being read begins
  if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) {
    start = 3;  // a byte order mark at offset 0 belongs to no token
  }
  // The handler labels in `Handler` order.
  static const void* const HANDLER_LABELS[] = {
      &&other,      &&space,      &&line_break,  &&name,         &&letter_u,
      &&number,     &&left_paren, &&right_paren, &&left_bracket, &&right_bracket,
      &&left_brace, &&comma,      &&semicolon,   &&greater_than, &&colon,
      &&dot,        &&minus,      &&hash,        &&right_brace,  &&bang,
  };
  static_assert(std::size(HANDLER_LABELS) == HANDLER_COUNT);
  // The label of every byte, so that a dispatch is one load and one jump
  // rather than two dependent loads: one table for the indented syntax, one
  // for Less and one for the rest. Label addresses are no constants, so the
  // tables are built by the first pass; values are tokenized one by one, by
  // the million, and a table per pass would cost more than a short value.
  struct ByteLabels {
    std::array<std::array<const void*, 256>, 3> by_variant;
    ByteLabels(const void* const* handlers, const void* sass_line_break,
               const void* less_left_paren, const void* less_right_paren) {
      for (std::size_t byte = 0; byte < 256; ++byte) {
        by_variant[0][byte] = handlers[static_cast<unsigned char>(HANDLERS[byte])];
      }
      // Indented Sass reads a line break with the indentation after it.
      by_variant[1] = by_variant[0];
      by_variant[1][std::size_t{'\n'}] = sass_line_break;
      by_variant[1][std::size_t{'\r'}] = sass_line_break;
      // Less counts parentheses, which tell its variables from its at-rules.
      by_variant[2] = by_variant[0];
      by_variant[2][std::size_t{'('}] = less_left_paren;
      by_variant[2][std::size_t{')'}] = less_right_paren;
    }
  };
  static const ByteLabels BYTE_LABELS(HANDLER_LABELS, &&sass_line_break, &&less_left_paren,
                                      &&less_right_paren);
  const void* const* const byte_labels =
      BYTE_LABELS.by_variant[is_sass_                         ? 1
                             : dialect_ == StyleDialect::Less ? 2
                                                              : 0]
          .data();

  // The pass is threaded: every handler ends by jumping straight to the
  // handler of the next token's first byte (GCC and clang label addresses).
  // Each handler thus has an indirect jump of its own, and the branch
  // predictor learns what follows what (after ":" a space, after a name ":"
  // or a space), which one jump shared by all tokens cannot. The empty `asm`
  // differs at every use (`__COUNTER__`), so that GCC cannot merge the
  // identical jumps back into one, which it otherwise does for most of them.
#define ZAVEL_LEX_DISPATCH()                                                                       \
  do {                                                                                             \
    if (start >= n) goto done;                                                                     \
    const void* target = byte_labels[d[start]];                                                    \
    asm("" : "+r"(target) : "i"(__COUNTER__));                                                     \
    goto* target;                                                                                  \
  } while (false)
  // Appends the token from `start` to `END` and moves past it.
#define ZAVEL_LEX_APPEND(KIND, END)                                                                \
  const std::size_t token_end = (END);                                                             \
  assert(token_end > start && "every token read here has a code point, so the pass ends");         \
  append<Interning>((KIND), start, token_end);                                                     \
  start = token_end
  // Appends the token from `start` to `END`, then reads the next one.
#define ZAVEL_LEX_NEXT(KIND, END)                                                                  \
  do {                                                                                             \
    ZAVEL_LEX_APPEND(KIND, END);                                                                   \
    ZAVEL_LEX_DISPATCH();                                                                          \
  } while (false)

  // The same, then a lone space after the token (one that no more white
  // space follows) as a token of its own: after ":" and "," nearly always
  // comes one space, which then takes no dispatch of its own, and the
  // dispatch after it learns what follows the ":" or the ",".
#define ZAVEL_LEX_NEXT_AND_SPACE(KIND, END)                                                        \
  do {                                                                                             \
    ZAVEL_LEX_APPEND(KIND, END);                                                                   \
    if (start + 1 < n && d[start] == ' ' && static_cast<signed char>(d[start + 1]) > ' ') {        \
      append<Interning>(SyntaxKind::Whitespace, start, start + 1);                                 \
      start += 1;                                                                                  \
    }                                                                                              \
    ZAVEL_LEX_DISPATCH();                                                                          \
  } while (false)

  // Handlers are labels, not blocks: these are declared before the first
  // jump so that no jump crosses an initialisation.
  std::size_t end;
  Scanned scanned;
  ZAVEL_LEX_DISPATCH();

space:
  end = start + 1;
  // Most runs are one space before a name or a number. A longer one goes on
  // with a byte up to " " (ASCII whitespace) or from 0x80 up (non-ASCII
  // whitespace), which are the bytes up to " " when read as signed: one test
  // ends the common run.
  if (end < n && static_cast<signed char>(d[end]) <= ' ') {
    while (end < n && has_class(d[end], ws_mask_)) ++end;
    if (end < n && d[end] >= 0x80) end = consume_whitespace(b, end, ws_mask_);
  }
  ZAVEL_LEX_NEXT(SyntaxKind::Whitespace, end);
sass_line_break:
  start = consume_sass_line_break(start);
  ZAVEL_LEX_DISPATCH();
line_break:
  // Mostly a line break, an indentation of spaces, then a token. The run goes
  // on only at a byte up to " " or from 0x80 up, as in `space`.
  end = skip_indentation_spaces(d, n, start + 1);
  if (end < n && static_cast<signed char>(d[end]) <= ' ') {
    end = consume_whitespace(b, end, WHITESPACE);
  } else if (d[start] == '\n' && Interning) {
    // A line feed and spaces: its key comes from the keys by indentation.
    append_keyed(SyntaxKind::Whitespace, start, end, indentation_key(start, end - start - 1));
    start = end;
    ZAVEL_LEX_DISPATCH();
  }
  ZAVEL_LEX_NEXT(SyntaxKind::Whitespace, end);
name:
  // The common identifier of ASCII name bytes is read here; an escape or a
  // non-ASCII code point takes the full path.
  end = skip_name_bytes(d, n, start + 1);
  if (end < n && (d[end] >= 0x80 || d[end] == '\\')) goto ident_like;
  ZAVEL_LEX_NEXT(SyntaxKind::Ident, end);
letter_u:
  if (starts_unicode_range(b, start)) {
    ZAVEL_LEX_NEXT(SyntaxKind::UnicodeRange, consume_unicode_range(b, start));
  }
  // As in `name`, but "url(" takes the full path too.
  end = skip_name_bytes(d, n, start + 1);
  if (end < n && (d[end] >= 0x80 || d[end] == '\\' || (d[end] == '(' && end - start == 3))) {
    goto ident_like;
  }
  ZAVEL_LEX_NEXT(SyntaxKind::Ident, end);
minus:
  if (b.has(start + 1, NAME_START) || (b.is(start + 1, '-') && !b.is(start + 2, '>'))) {
    // A name as in `name`, but never a url; a custom property name when it
    // begins with "--" and goes on (its third byte is a name byte).
    end = skip_name_bytes(d, n, start + 1);
    if (end < n && (d[end] >= 0x80 || d[end] == '\\')) goto ident_like;
    ZAVEL_LEX_NEXT(d[start + 1] == '-' && end - start >= 3 ? SyntaxKind::CustomPropertyName
                                                           : SyntaxKind::Ident,
                   end);
  }
  if (b.is(start + 1, '-') && b.is(start + 2, '>')) ZAVEL_LEX_NEXT(SyntaxKind::Cdc, start + 3);
  if (b.is(start + 1, '=')) ZAVEL_LEX_NEXT(SyntaxKind::MinusEquals, start + 2);
  if (starts_number_at(b, start)) {
    end = start + 1;
    goto number_after_sign;
  }
  if (starts_ident_sequence_at(b, start)) goto ident_like;
  ZAVEL_LEX_NEXT(SyntaxKind::Minus, start + 1);
ident_like:
  scanned = consume_ident_like(start);
  ZAVEL_LEX_NEXT(scanned.kind, scanned.end);
number:
  end = start + 1;  // past the first digit
number_after_sign:
  // `end` is at a digit or at the "." before one.
  scanned = consume_unsigned_number(b, end);
  ZAVEL_LEX_NEXT(scanned.kind, scanned.end);
left_paren:
  // One test of the byte before, which is rarely an "f", for the calls of
  // `if` that need their semicolons marked after the pass.
  if (start >= 2 && (d[start - 1] | 0x20) == 'f' && (d[start - 2] | 0x20) == 'i') {
    has_if_call_ = true;
  }
  ZAVEL_LEX_NEXT(SyntaxKind::LeftParen, start + 1);
right_paren:
  ZAVEL_LEX_NEXT(SyntaxKind::RightParen, start + 1);
less_left_paren:
  ++less_paren_depth_;
  ZAVEL_LEX_NEXT(SyntaxKind::LeftParen, start + 1);
less_right_paren:
  if (less_paren_depth_ > 0) --less_paren_depth_;
  ZAVEL_LEX_NEXT(SyntaxKind::RightParen, start + 1);
left_bracket:
  ZAVEL_LEX_NEXT(SyntaxKind::LeftBracket, start + 1);
right_bracket:
  ZAVEL_LEX_NEXT(SyntaxKind::RightBracket, start + 1);
left_brace:
  ZAVEL_LEX_NEXT(SyntaxKind::LeftBrace, start + 1);
comma:
  ZAVEL_LEX_NEXT_AND_SPACE(SyntaxKind::Comma, start + 1);
semicolon:
  ZAVEL_LEX_NEXT(SyntaxKind::Semicolon, start + 1);
greater_than:
  ZAVEL_LEX_NEXT(SyntaxKind::GreaterThan, start + 1);
colon:
  if (b.is(start + 1, ':')) ZAVEL_LEX_NEXT(SyntaxKind::DoubleColon, start + 2);
  ZAVEL_LEX_NEXT_AND_SPACE(SyntaxKind::Colon, start + 1);
dot:
  if (b.has(start + 1, DIGIT)) {
    end = start;
    goto number_after_sign;
  }
  ZAVEL_LEX_NEXT(SyntaxKind::Dot, start + 1);
hash:
  if (is_scss_like_ && b.is(start + 1, '{')) {
    ++scss_interpolation_depth_;
    ZAVEL_LEX_NEXT(SyntaxKind::ScssInterpolationStart, start + 2);
  }
  if (name_code_point_at(b, start + 1) || escape_starts_at(b, start + 1)) {
    ZAVEL_LEX_NEXT(SyntaxKind::Hash, consume_name_continue_sequence(b, start + 1));
  }
  ZAVEL_LEX_NEXT(SyntaxKind::Delim, start + 1);
right_brace:
  if (scss_interpolation_depth_ > 0) {
    --scss_interpolation_depth_;
    ZAVEL_LEX_NEXT(SyntaxKind::ScssInterpolationEnd, start + 1);
  }
  if (less_interpolation_depth_ > 0) {
    --less_interpolation_depth_;
    ZAVEL_LEX_NEXT(SyntaxKind::LessInterpolationEnd, start + 1);
  }
  ZAVEL_LEX_NEXT(SyntaxKind::RightBrace, start + 1);
bang:
  if (important_at(b, start)) ZAVEL_LEX_NEXT(SyntaxKind::Important, start + 10);
  ZAVEL_LEX_NEXT(SyntaxKind::Delim, start + 1);
other:
  scanned = scan_other_token(start);
  ZAVEL_LEX_NEXT(scanned.kind, scanned.end);

#undef ZAVEL_LEX_NEXT_AND_SPACE
#undef ZAVEL_LEX_NEXT
#undef ZAVEL_LEX_APPEND
#undef ZAVEL_LEX_DISPATCH
done:
  return;
}

// The tokens whose first byte has the `Other` handler: rare in real style
// sheets, so they share one switch outside the main loop.
template <extension::DialectExtensionType Extension, TokenStore Tokens>
detail::Scanned Tokenizer<Extension, Tokens>::scan_other_token(std::size_t start) {
  const Bytes b{data_, size_};
  const unsigned char c = data_[start];
  switch (c) {
  case '"':
  case '\'':
    return consume_string(start, false);
  case '$':
    if (is_scss_like_) return consume_prefixed_name(start, SyntaxKind::ScssVariable);
    if (b.is(start + 1, '=')) return {start + 2, SyntaxKind::SuffixMatch};
    // Less interpolates a property's value into a property name (`${name}: v`)
    // as it does a variable's (`@{name}`).
    if (dialect_ == StyleDialect::Less && b.is(start + 1, '{')) {
      ++less_interpolation_depth_;
      return {start + 2, SyntaxKind::LessInterpolationStart};
    }
    if (dialect_ == StyleDialect::Less && (name_start_at(b, start + 1) || b.is(start + 1, '-'))) {
      return consume_prefixed_name(start, SyntaxKind::LessPropertyVariableToken);
    }
    return {unexpected_character(start), SyntaxKind::Delim};
  case '%':
    if (is_scss_like_ && starts_placeholder_name_at(b, start + 1) &&
        !follows_modulo_operand(start)) {
      return consume_prefixed_name(start, SyntaxKind::ScssPlaceholder);
    }
    return {start + 1, SyntaxKind::Percent};
  case '&':
    // Less has no `&&` operator: two parent references stand side by side
    // in a selector (`&&-active`).
    if (b.is(start + 1, '&') && dialect_ != StyleDialect::Less) {
      return {start + 2, SyntaxKind::DoubleAmpersand};
    }
    return {start + 1, SyntaxKind::Ampersand};
  case '*':
    if (b.is(start + 1, '=')) return {start + 2, SyntaxKind::SubstringMatch};
    return {start + 1, SyntaxKind::Star};
  case '+':
    if (b.is(start + 1, '=')) return {start + 2, SyntaxKind::PlusEquals};
    if (starts_number_at(b, start)) return consume_number(b, start);
    return {start + 1, SyntaxKind::Plus};
  case '/':
    if (b.is(start + 1, '*')) return consume_block_comment(start);
    if (b.is(start + 1, '/') && dialect_ != StyleDialect::Css) {
      return {line_comment_end(b, start), SyntaxKind::LineComment};
    }
    if (b.is(start + 1, '=')) return {start + 2, SyntaxKind::SlashEquals};
    return {start + 1, SyntaxKind::Slash};
  case '<':
    if (b.is(start + 1, '!') && b.is(start + 2, '-') && b.is(start + 3, '-')) {
      return {start + 4, SyntaxKind::Cdo};
    }
    return {start + 1, SyntaxKind::LessThan};
  case '=':
    if (b.is(start + 1, '>')) return {start + 2, SyntaxKind::Arrow};
    return {start + 1, SyntaxKind::Equals};
  case '@':
    if (dialect_ == StyleDialect::Less && b.is(start + 1, '{')) {
      ++less_interpolation_depth_;
      return {start + 2, SyntaxKind::LessInterpolationStart};
    }
    return consume_at_name(start);
  case '\\':
    if (!escape_starts_at(b, start)) return {unexpected_character(start), SyntaxKind::Delim};
    // An escape then a name: always `Ident`, never a url or a custom
    // property name.
    return {consume_name_continue_sequence(b, consume_name_escape(b, start)), SyntaxKind::Ident};
  case '^':
    if (b.is(start + 1, '=')) return {start + 2, SyntaxKind::PrefixMatch};
    return {start + 1, SyntaxKind::Caret};
  case '~':
    if (dialect_ == StyleDialect::Less && (b.is(start + 1, '"') || b.is(start + 1, '\''))) {
      return consume_string(start, true);
    }
    if (dialect_ == StyleDialect::Less && b.is(start + 1, '`')) {
      return consume_javascript_escape(start);
    }
    if (b.is(start + 1, '=')) return {start + 2, SyntaxKind::IncludesMatch};
    return {start + 1, SyntaxKind::Tilde};
  case '|':
    if (b.is(start + 1, '=')) return {start + 2, SyntaxKind::DashMatch};
    if (b.is(start + 1, '|')) return {start + 2, SyntaxKind::ColumnCombinator};
    return {start + 1, SyntaxKind::Pipe};
  case '`':
    if (dialect_ == StyleDialect::Less) return consume_javascript_escape(start);
    return {unexpected_character(start), SyntaxKind::Delim};
  default:
    if (c >= 0x80) {
      const CodePoint cp = b.at(start);
      if (is_non_ascii_white_space(cp.value)) {
        return {consume_whitespace(b, start + cp.length, ws_mask_), SyntaxKind::Whitespace};
      }
      return consume_ident_like(start);
    }
    // U+0001 to U+0008, U+000E to U+001F, "?" and U+007F.
    return {unexpected_character(start), SyntaxKind::Delim};
  }
}

// ---------------------------------------------------------------------------
// Token and diagnostic output.

// Inlined with its `push_back` into the main loop, which is flattened for
// that: as a call per token it costs more than most tokens.
template <extension::DialectExtensionType Extension, TokenStore Tokens>
template <bool Interning>
ZAVEL_LEX_INLINE void Tokenizer<Extension, Tokens>::append(SyntaxKind kind, std::size_t start,
                                                           std::size_t end) {
  // Most kinds come as constants, and the test of a fixed text folds away.
  // Interning inline, with the text's bytes just read, costs less than a
  // call, around which the main loop would have to save its registers.
  const uint32_t text_key =
      !Interning || FIXED_TEXT_KINDS.contains(kind)
          ? 0
          : interner_->get_or_intern(std::string_view(source_.data() + start, end - start));
  append_keyed(kind, start, end, text_key);
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
ZAVEL_LEX_INLINE void Tokenizer<Extension, Tokens>::append_keyed(SyntaxKind kind, std::size_t start,
                                                                 std::size_t end,
                                                                 uint32_t text_key) {
  if (kind == SyntaxKind::LeftBrace) {
    unclosed_braces_.push_back(tokens_.size());
  } else if (kind == SyntaxKind::RightBrace && !unclosed_braces_.empty()) {
    unclosed_braces_.pop_back();
  }
  // Growing out of line before `push_back` leaves its own growth path cold,
  // so that the main loop keeps no registers for it: the copies of the token
  // fields it needs cost instructions at every token otherwise.
  if (tokens_.size() == tokens_.capacity()) [[unlikely]]
    grow_tokens(start);
  const TextRange range{static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
  if constexpr (std::same_as<Tokens, RangeTokenSink>) {
    tokens_.push_back(RangeToken{.range = range, .kind = kind});
  } else {
    tokens_.push_back(Token{
        .text_start = source_.data() + start, .range = range, .kind = kind, .text_key = text_key});
  }
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
ZAVEL_LEX_INLINE uint32_t Tokenizer<Extension, Tokens>::indentation_key(std::size_t start,
                                                                        std::size_t spaces) {
  assert(spaces <= MAX_KEYED_INDENTATION && "a line break reads at most sixteen spaces at once");
  uint32_t& key = indentation_keys_[spaces];
  if (key == 0)
    key = interner_->get_or_intern(std::string_view(source_.data() + start, spaces + 1));
  return key;
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
void Tokenizer<Extension, Tokens>::grow_tokens(std::size_t read) {
  // A doubling vector copies all it holds at each step and ends up to twice
  // the size it needs: on a source of megabytes, that is tens of megabytes
  // of fresh pages, and past malloc's reuse ceiling they are fresh on every
  // lex. The tokens of the bytes read so far foretell those of the rest
  // well (sheets are much alike from end to end), so the vector grows once,
  // to that estimate with an eighth to spare. No token but the indented
  // syntax's empty ones is shorter than a byte, which bounds the estimate;
  // a quarter more than the capacity at least keeps an estimate that falls
  // short (a long comment first, a denser end) amortized linear.
  const std::size_t made = tokens_.size();
  const std::size_t left = size_ - read;
  const double per_byte =
      static_cast<double>(made) / static_cast<double>(std::max<std::size_t>(read, 1));
  const std::size_t rest =
      std::min(left, static_cast<std::size_t>(per_byte * static_cast<double>(left)));
  const std::size_t capacity = tokens_.capacity();
  tokens_.reserve(std::max(made + rest + rest / 8 + 16, capacity + capacity / 4 + 16));
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
void Tokenizer<Extension, Tokens>::push(SyntaxKind kind, std::size_t start, std::size_t end) {
  assert(start <= end && end <= size_ && "token range out of the source");
  if (interner_ != nullptr) {
    append<true>(kind, start, end);
  } else {
    append<false>(kind, start, end);
  }
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
void Tokenizer<Extension, Tokens>::record(const diagnostics::Entry& diagnostic, std::size_t start,
                                          std::size_t end) {
  diagnostics_.push_back(SyntaxDiagnostic{
      .message = diagnostic.message,
      .range = TextRange{static_cast<uint32_t>(start), static_cast<uint32_t>(end)},
      .code = diagnostic.code,
  });
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
std::size_t Tokenizer<Extension, Tokens>::unexpected_character(std::size_t start) {
  const std::size_t end = start + decode_at(data_, size_, start).length;
  record(diagnostics::UNEXPECTED_CHARACTER, start, end);
  return end;
}

// ---------------------------------------------------------------------------
// Identifiers, urls, strings, comments, at-names and prefixed names.

template <extension::DialectExtensionType Extension, TokenStore Tokens>
detail::Scanned Tokenizer<Extension, Tokens>::consume_ident_like(std::size_t start) {
  const Bytes b{data_, size_};
  const std::size_t end = consume_name_continue_sequence(b, start);
  const std::size_t length = end - start;
  if (length == 3 && b.is(end, '(') &&
      CssKeywordText(std::string_view(source_.data() + start, 3)).equals("url")) {
    const std::size_t after_space = skip_whitespace_from(b, end + 1);
    // A quoted url is "url" as an identifier; the "(" and the string follow as
    // tokens of their own.
    if (!b.is(after_space, '"') && !b.is(after_space, '\'')) return consume_url(start, after_space);
  }
  const bool custom_property =
      length >= 3 && data_[start] == '-' &&
      is_custom_property_name_text(std::string_view(source_.data() + start, length));
  return {end, custom_property ? SyntaxKind::CustomPropertyName : SyntaxKind::Ident};
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
detail::Scanned Tokenizer<Extension, Tokens>::consume_url(std::size_t start,
                                                          std::size_t after_space) {
  const Bytes b{data_, size_};
  std::size_t i = after_space;  // past "url(" and the whitespace after it
  for (;;) {
    if (i >= size_) {
      record(diagnostics::UNTERMINATED_URL, start, size_);
      return {size_, SyntaxKind::BadUrl};
    }
    const unsigned char c = data_[i];
    if (c == ')') return {i + 1, SyntaxKind::Url};
    CodePoint cp{c, 1};
    if (c >= 0x80) cp = b.at(i);
    if (is_whitespace_code_point(cp.value)) {
      // Whitespace must be followed by the closing ")"; anything else, the
      // end of the text included, makes the url bad. Less reads on: its url
      // may hold whitespace, as a data url broken over lines does.
      i = skip_whitespace_from(b, i);
      if (b.is(i, ')')) return {i + 1, SyntaxKind::Url};
      if (dialect_ == StyleDialect::Less && i < size_) continue;
      break;
    }
    if (c < 0x80 && has_class(c, URL_BAD)) break;
    if (c == '\\') {
      if (!escape_starts_at(b, i)) break;
      i = consume_name_escape(b, i);
      continue;
    }
    i += cp.length;  // U+0000 included
  }
  const std::size_t end = consume_bad_url(b, i);
  record(diagnostics::BAD_URL, start, end);
  return {end, SyntaxKind::BadUrl};
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
detail::Scanned Tokenizer<Extension, Tokens>::consume_string(std::size_t start, bool less_escaped) {
  // `start` is the quote, or the "~" before it for a Less escaped string.
  std::size_t i = less_escaped ? start + 1 : start;
  const unsigned char quote = data_[i];
  ++i;
  while (i < size_) {
    const unsigned char c = data_[i];
    if (!has_class(c, STRING_SPECIAL)) {
      ++i;  // bytes from 0x80 up never equal a special byte, so bytes suffice
      continue;
    }
    ++i;
    if (c == quote) return {i, less_escaped ? SyntaxKind::LessEscapedString : SyntaxKind::String};
    if (c == '\\') {
      // Whatever follows is part of the string, one code point of it; of an
      // escaped carriage return and line feed only the carriage return.
      if (i < size_) i += decode_at(data_, size_, i).length;
      continue;
    }
    if (is_line_break_byte(c)) break;  // a bad string includes its line break
    // Otherwise the other quote character, which is plain content.
  }
  record(less_escaped ? diagnostics::UNTERMINATED_LESS_ESCAPED_STRING
                      : diagnostics::UNTERMINATED_STRING,
         start, i);
  return {i, SyntaxKind::BadString};
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
detail::Scanned Tokenizer<Extension, Tokens>::consume_javascript_escape(std::size_t start) {
  // `start` is the backquote, or the "~" before it. The code inside is kept
  // as written: no escape and no interpolation is read there.
  std::size_t i = data_[start] == '~' ? start + 2 : start + 1;
  // The code runs to the next backquote, over any number of lines, as Less
  // reads it: a function written out in full spans many.
  if (const void* close = std::memchr(data_ + i, '`', size_ - i)) {
    return {static_cast<std::size_t>(static_cast<const unsigned char*>(close) - data_) + 1,
            SyntaxKind::LessJavaScriptEscape};
  }
  // Without one, a line break ends it as it ends a bad string, so that a
  // stray backquote spoils one line and not the rest of the file. No
  // backquote follows this one, so the search above fails once per file.
  while (i < size_) {
    const unsigned char c = data_[i];
    ++i;
    if (is_line_break_byte(c)) break;
  }
  record(diagnostics::UNTERMINATED_LESS_JAVASCRIPT_ESCAPE, start, i);
  return {i, SyntaxKind::BadString};
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
detail::Scanned Tokenizer<Extension, Tokens>::consume_block_comment(std::size_t start) {
  if (const std::optional<std::size_t> end = block_comment_end(Bytes{data_, size_}, start)) {
    return {*end, SyntaxKind::BlockComment};
  }
  record(diagnostics::UNTERMINATED_BLOCK_COMMENT, start, size_);
  return {size_, SyntaxKind::BlockComment};
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
detail::Scanned Tokenizer<Extension, Tokens>::consume_at_name(std::size_t start) {
  const std::size_t end = consume_name_code_points(Bytes{data_, size_}, start + 1);
  if (dialect_ != StyleDialect::Less) return {end, SyntaxKind::AtKeyword};
  const std::string_view text(source_.data() + start, end - start);
  if (is_less_at_keyword(text) || (end > start + 1 && less_at_name_starts_rule(end))) {
    return {end, SyntaxKind::AtKeyword};
  }
  return {end,
          Extension::classify_variable_token(dialect_, text).value_or(SyntaxKind::LessVariable)};
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
bool Tokenizer<Extension, Tokens>::less_at_name_starts_rule(std::size_t end) const {
  // A variable is declared (`@a: 1`), called (`@detached();`) or stands in a
  // value, a prelude or parentheses; an at-rule begins a statement. The
  // common declaration has its ":" right after the name. A call has its "("
  // right after the name too: one past white space opens an at-rule's
  // prelude (`@plugin (option) "p";`).
  const Bytes b{data_, size_};
  if (less_paren_depth_ > 0 || b.is(end, ':') || b.is(end, '(')) return false;
  std::size_t before = tokens_.size();
  while (before > 0 && zavel_syntax::is_trivia(tokens_[before - 1].kind)) --before;
  if (before == 0) {
    if (source_start_ == SourceStart::Value) return false;
  } else {
    const SyntaxKind kind = tokens_[before - 1].kind;
    if (kind != SyntaxKind::Semicolon && kind != SyntaxKind::LeftBrace &&
        kind != SyntaxKind::RightBrace) {
      return false;
    }
  }
  // What follows, past white space and comments: these are read again as
  // tokens right after, so each byte is looked at twice at most.
  std::size_t i = end;
  for (;;) {
    i = skip_whitespace_from(b, i);
    if (b.is(i, '/') && b.is(i + 1, '*')) {
      const std::optional<std::size_t> comment_end = block_comment_end(b, i);
      if (!comment_end) return true;
      i = *comment_end;
    } else if (b.is(i, '/') && b.is(i + 1, '/')) {
      i = line_comment_end(b, i);
    } else {
      return !b.is(i, ':');
    }
  }
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
bool Tokenizer<Extension, Tokens>::follows_modulo_operand(std::size_t percent) const {
  std::size_t i = tokens_.size();
  if (i > 0 && tokens_[i - 1].kind == SyntaxKind::Whitespace) --i;
  if (i == 0) return false;
  switch (tokens_[i - 1].kind) {
  case SyntaxKind::ScssVariable:
  case SyntaxKind::Number:
  case SyntaxKind::Percentage:
  case SyntaxKind::Dimension:
  case SyntaxKind::String:
    return true;
  // These end a compound selector as well (`a%b`, `:not(.a)%b`, `[x]%b`,
  // `#{$a}%b`), except inside an interpolation, which holds a value alone,
  // and before a function, which no selector holds (`($i + 1)%length($c)`).
  case SyntaxKind::Ident:
  case SyntaxKind::RightParen:
  case SyntaxKind::RightBracket:
  case SyntaxKind::ScssInterpolationEnd:
    return scss_interpolation_depth_ > 0 ||
           names_function_after_percent(Bytes{data_, size_}, percent);
  default:
    return false;
  }
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
detail::Scanned Tokenizer<Extension, Tokens>::consume_prefixed_name(std::size_t start,
                                                                    SyntaxKind kind) {
  // The prefix is "$" or "%", one byte.
  const std::size_t end = consume_name_code_points(Bytes{data_, size_}, start + 1);
  const std::string_view text(source_.data() + start, end - start);
  return {end, Extension::classify_variable_token(dialect_, text).value_or(kind)};
}

// ---------------------------------------------------------------------------
// Indented Sass: line breaks, indentation and the end of the text.

template <extension::DialectExtensionType Extension, TokenStore Tokens>
std::optional<SyntaxKind> Tokenizer<Extension, Tokens>::sass_last_significant_kind() {
  std::size_t i = tokens_.size();
  while (i > sass_scan_index_) {
    --i;
    const SyntaxKind kind = tokens_[i].kind;
    if (!zavel_syntax::is_trivia(kind) && kind != SyntaxKind::SassIndentedNewline) {
      sass_scan_kind_ = kind;
      break;
    }
  }
  sass_scan_index_ = tokens_.size();
  return sass_scan_kind_;
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
bool Tokenizer<Extension, Tokens>::sass_statement_is_selector() {
  if (sass_statement_is_selector_) return *sass_statement_is_selector_;
  const auto significant_from = [this](std::size_t i) {
    while (i < tokens_.size() && (zavel_syntax::is_trivia(tokens_[i].kind) ||
                                  tokens_[i].kind == SyntaxKind::SassIndentedNewline)) {
      ++i;
    }
    return i;
  };
  const auto kind_at = [this](std::size_t i) {
    return i < tokens_.size() ? tokens_[i].kind : SyntaxKind::Unknown;
  };
  const std::size_t first = significant_from(sass_statement_start_);
  bool is_selector = false;
  switch (kind_at(first)) {
  case SyntaxKind::AtKeyword: {
    // `@at-root` takes a selector, unless a query in parentheses comes first.
    const TextRange range = tokens_[first].range;
    is_selector = source_.substr(range.start, range.end - range.start) == "@at-root" &&
                  kind_at(significant_from(first + 1)) != SyntaxKind::LeftParen;
    break;
  }
  case SyntaxKind::Ident:
  case SyntaxKind::Star:
  case SyntaxKind::ScssInterpolationStart: {
    // A name may begin a declaration: sass takes it for one when white
    // space or a value that is no identifier follows its colon (`b: c,`,
    // `b:1px,`), and for a selector when an identifier does (`a:hover,`).
    // The colons inside interpolations are theirs.
    is_selector = true;
    std::size_t interpolations = 0;
    for (std::size_t i = first; i < tokens_.size(); ++i) {
      const SyntaxKind kind = tokens_[i].kind;
      if (kind == SyntaxKind::ScssInterpolationStart) {
        ++interpolations;
      } else if (kind == SyntaxKind::ScssInterpolationEnd && interpolations > 0) {
        --interpolations;
      } else if (kind == SyntaxKind::Colon && interpolations == 0) {
        const SyntaxKind next = kind_at(i + 1);
        is_selector = next == SyntaxKind::Ident || next == SyntaxKind::ScssInterpolationStart;
        break;
      }
    }
    break;
  }
  // What else begins a compound selector or a relative one; a `+` that
  // begins a statement includes a mixin, and a percentage names a keyframe.
  case SyntaxKind::Hash:
  case SyntaxKind::Dot:
  case SyntaxKind::Colon:
  case SyntaxKind::DoubleColon:
  case SyntaxKind::LeftBracket:
  case SyntaxKind::Ampersand:
  case SyntaxKind::ScssPlaceholder:
  case SyntaxKind::GreaterThan:
  case SyntaxKind::Tilde:
  case SyntaxKind::Percentage:
    is_selector = true;
    break;
  default:
    break;
  }
  sass_statement_is_selector_ = is_selector;
  return is_selector;
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
std::size_t Tokenizer<Extension, Tokens>::consume_sass_line_break(std::size_t start) {
  std::size_t i = start;
  uint64_t width = 0;
  // A line that is blank or holds spaces alone has no indentation of its
  // own: the next line with content sets it.
  do {
    if (data_[i] == '\r' && i + 1 < size_ && data_[i + 1] == '\n') ++i;
    ++i;  // one line break
    width = 0;
    for (; i < size_; ++i) {
      if (data_[i] == ' ') {
        width += 1;
      } else if (data_[i] == '\t') {
        width += 4;
      } else {
        break;
      }
    }
  } while (i < size_ && (data_[i] == '\n' || data_[i] == '\r'));
  const std::optional<SyntaxKind> last = sass_last_significant_kind();
  // A selector list goes on after a line that ends in "," whatever the next
  // line's indentation, which then neither opens nor closes a block: the
  // rule's block is measured from the rule's first line.
  if (last == SyntaxKind::Comma && sass_statement_is_selector()) {
    push(SyntaxKind::SassIndentedNewline, start, i);
    return i;
  }
  const uint64_t top = indent_stack_.empty() ? 0 : indent_stack_.back();
  if (top < width) {
    push(SyntaxKind::SassIndentedNewline, start, i);
    indent_stack_.push_back(width);
    push(SyntaxKind::SassIndent, i, i);
    begin_sass_statement();
    return i;
  }
  const bool ends_statement = last && allows_optional_semicolon_after(*last);
  if (ends_statement) push(SyntaxKind::SassOptionalSemicolon, start, start);
  push(SyntaxKind::SassIndentedNewline, start, i);
  bool closes_block = false;
  while (indent_stack_.size() >= 2 && width < indent_stack_.back()) {
    indent_stack_.pop_back();
    push(SyntaxKind::SassDedent, i, i);
    closes_block = true;
  }
  if (ends_statement || closes_block) begin_sass_statement();
  if (width != indent_stack_.back()) record(diagnostics::INCONSISTENT_SASS_INDENTATION, i, i);
  return i;
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
void Tokenizer<Extension, Tokens>::begin_sass_statement() {
  sass_statement_start_ = tokens_.size();
  sass_statement_is_selector_.reset();
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
void Tokenizer<Extension, Tokens>::finish_sass_indentation() {
  while (indent_stack_.size() > 1) {
    indent_stack_.pop_back();
    push(SyntaxKind::SassDedent, size_, size_);
  }
}

template <extension::DialectExtensionType Extension, TokenStore Tokens>
void Tokenizer<Extension, Tokens>::mark_if_branch_semicolons() {
  // One pass with the open groups on a stack: the semicolons met inside an
  // open `if(` wait until it closes, so that nested and interrupted groups
  // cost no second walk.
  struct Group {
    bool is_if;
    std::size_t first_pending;
  };
  std::vector<Group> groups;
  std::vector<std::size_t> pending;
  std::size_t open_ifs = 0;
  for (std::size_t i = 0; i < tokens_.size(); ++i) {
    switch (tokens_[i].kind) {
    case SyntaxKind::LeftParen: {
      const TextRange before = i > 0 ? tokens_[i - 1].range : TextRange{};
      const bool is_if =
          i > 0 && tokens_[i - 1].kind == SyntaxKind::Ident &&
          before.end == tokens_[i].range.start &&
          CssKeywordText(source_.substr(before.start, before.end - before.start)).equals("if");
      groups.push_back({is_if, pending.size()});
      open_ifs += is_if ? 1 : 0;
      break;
    }
    case SyntaxKind::RightParen:
      if (groups.empty()) break;
      if (groups.back().is_if) {
        for (std::size_t p = groups.back().first_pending; p < pending.size(); ++p) {
          tokens_[pending[p]].kind = SyntaxKind::IfBranchSemicolon;
        }
        pending.resize(groups.back().first_pending);
        --open_ifs;
      }
      groups.pop_back();
      break;
    case SyntaxKind::Semicolon:
      if (open_ifs > 0) pending.push_back(i);
      break;
    case SyntaxKind::LeftBrace:
    case SyntaxKind::RightBrace:
      groups.clear();
      pending.clear();
      open_ifs = 0;
      break;
    default:
      break;
    }
  }
}

template class Tokenizer<extension::BuiltinDialectExtension>;
template class Tokenizer<extension::BuiltinDialectExtension, RangeTokenSink>;

}  // namespace zavel_parser::lex
