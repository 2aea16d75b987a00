/*
 * Folds calls of the Sass string functions, taken as text and given back as text. Each named
 * handler passes its call to a shared worker, which splits it into arguments, decodes those that
 * are strings, works on the decoded text and writes out the result. Positions are computed in
 * characters and become byte offsets only for cutting and inserting. An empty optional at one of
 * these steps goes straight back to the caller and leaves the call as it is; that differs from a
 * folded result that is an empty text. No state is kept between calls.
 */
#include "zavel-scss-eval/src/value_eval/string.hpp"

#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/src/value_eval/collection.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/color_names.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zavel_scss_eval::value_eval::string {
namespace {

namespace utf8 = zavel_syntax::utf8;
using zavel_value_lattice::trim_white_space;

// Stands in for a backslash with nothing after it and for a hexadecimal escape that names no
// usable code point.
constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked `is_hex_digit` first. Digits sort below letters in ASCII, so one
// comparison tells them apart, and setting bit 0x20 lowers a capital: 'B' becomes 'b' and gives
// 11.
uint32_t hex_digit_value(char c) {
  if (c <= '9') return static_cast<uint32_t>(c - '0');
  return static_cast<uint32_t>((c | 0x20) - 'a' + 10);
}

bool is_line_break(char c) { return c == '\n' || c == '\r' || c == '\f'; }

// The white space that may end a hexadecimal escape.
bool ends_hex_escape(char c) { return c == ' ' || c == '\t' || is_line_break(c); }

// The inside of a quoted string with its escapes decoded as sass decodes
// them: a hexadecimal escape of up to six digits (one white-space character
// after it is part of it; zero, a surrogate or a value above U+10FFFF reads
// as U+FFFD), an escaped line break that joins two lines, or any other
// escaped character as itself. Nothing for an unescaped line break, which
// sass refuses, and for "#{", whose interpolation only sass can evaluate.
std::optional<std::string> decode_quoted_inside(std::string_view inside) {
  std::string text;
  // A first guess, not a bound: the two bytes of \0 decode to the three bytes of U+FFFD.
  text.reserve(inside.size());
  std::size_t at = 0;
  while (at < inside.size()) {
    const char c = inside[at];
    // An escaped line break never gets here, since the branch below consumes it together with its
    // backslash.
    if (is_line_break(c)) return std::nullopt;
    if (c == '#' && at + 1 < inside.size() && inside[at + 1] == '{') return std::nullopt;
    // Copying byte by byte keeps longer characters whole, because no byte of a multi-byte UTF-8
    // sequence equals a backslash, a hash or a line break.
    if (c != '\\') {
      text += c;
      ++at;
      continue;
    }
    // Steps past the backslash; when nothing follows it, there is no character to escape and
    // reading on would leave the view.
    if (++at == inside.size()) {
      utf8::append(text, REPLACEMENT_CHARACTER);
      break;
    }
    const char escaped = inside[at];
    if (is_line_break(escaped)) {
      ++at;
      // An escaped \r\n is one line break; if only the \r were taken, the \n would be met as an
      // unescaped break and the string refused.
      if (escaped == '\r' && at < inside.size() && inside[at] == '\n') ++at;
    } else if (is_hex_digit(escaped)) {
      uint32_t value = 0;
      // Six digits keep the value within 24 bits, so it cannot overflow. In \41 b the digits give
      // 4, then 4 * 16 + 1 = 65, the space after them is swallowed and the text becomes Ab. A
      // seventh digit is ordinary text.
      for (int digits = 0; digits < 6 && at < inside.size() && is_hex_digit(inside[at]); ++digits) {
        value = value * 16 + hex_digit_value(inside[at++]);
      }
      if (at < inside.size() && ends_hex_escape(inside[at])) ++at;
      const bool is_scalar = value != 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
      utf8::append(text, is_scalar ? value : REPLACEMENT_CHARACTER);
    } else {
      // The whole code point is taken, not just its first byte, so that an escaped é keeps both
      // its bytes.
      const uint32_t length = utf8::decode(inside, at).length;
      text.append(inside.substr(at, length));
      at += length;
    }
  }
  return text;
}

// A code point that may stand in a plain identifier beyond ASCII; the
// non-ASCII white space is left out, since trimming would cut it where sass
// keeps it.
bool is_non_ascii_name_code_point(uint32_t value) {
  // The lower bound leaves out the control characters U+0080 to U+009F, and the second test
  // refuses bytes that are not valid UTF-8.
  return value >= 0xA0 && value != utf8::INVALID_BYTE && !utf8::is_white_space(value);
}

// Whether sass reads `word` as an unquoted string: an identifier (an optional
// "-", then a letter, "_" or non-ASCII character, then those, digits and "-")
// without escapes that is no keyword, operator or colour name.
bool is_plain_unquoted_word(std::string_view word) {
  // Only one leading dash is skipped. A lone "-" then has nothing left and fails below, "--x"
  // fails because a dash may not stand first after the skipped one, and "-1" fails because a digit
  // may not either.
  std::size_t at = word.starts_with('-') ? 1 : 0;
  bool first = true;
  if (at == word.size()) return false;
  while (at < word.size()) {
    const char c = word[at];
    const bool is_name_start = zavel_syntax::keyword::is_ascii_letter(c) || c == '_';
    if (static_cast<unsigned char>(c) >= 0x80) {
      const utf8::CodePoint code_point = utf8::decode(word, at);
      if (!is_non_ascii_name_code_point(code_point.value)) return false;
      at += code_point.length;
    } else if (is_name_start || (!first && ((c >= '0' && c <= '9') || c == '-'))) {
      ++at;
    } else {
      return false;
    }
    first = false;
  }
  // Compared with case, so "true" is refused while "TRUE" counts as a plain word.
  constexpr std::string_view KEYWORDS[] = {"true", "false", "null", "not", "and", "or"};
  if (std::find(std::begin(KEYWORDS), std::end(KEYWORDS), word) != std::end(KEYWORDS)) {
    return false;
  }
  return !zavel_value_lattice::color_names::parse_basic_named_srgb_color(word) &&
         !zavel_syntax::keyword::CssKeywordText(word).equals("transparent");
}

// Whether an unquoted result reads back as the same text: the empty text, or
// plain words separated by single spaces. Anything else (a number, a keyword,
// brackets, operators) would be folded or evaluated again by whoever reads
// the reduced text, where sass keeps a string.
bool reads_back_as_plain_words(std::string_view text) {
  if (text.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    // Without a further space `space - start` is a huge count, which substr cuts to the end of the
    // text. A leading, trailing or doubled space yields an empty word, which is no plain word, so
    // the text is refused.
    if (!is_plain_unquoted_word(text.substr(start, space - start))) return false;
    if (space == std::string_view::npos) return true;
    start = space + 1;
  }
}

// The gate for unquoted results: "a b" passes, while "12px" or "red" gives nothing, so that a call
// making them stays unfolded.
std::optional<std::string> write_unquoted(std::string text) {
  if (!reads_back_as_plain_words(text)) return std::nullopt;
  return text;
}

// The result text of a string function: quoted like the string it came
// from.
std::optional<std::string> write_string(std::string text, bool quoted) {
  // Quoting can fail too, on a control character, and the call is then left alone.
  if (quoted) return static_scss_quote_string(text);
  return write_unquoted(std::move(text));
}

// Counts code points rather than bytes: "aé" has three bytes and two characters. The loop ends
// only because decoding advances by at least one byte.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += utf8::decode(text, at).length) ++count;
  return count;
}

// The byte offset of character `index` (from 0) of `text`; the size of the
// text at or past its end.
std::size_t character_offset(std::string_view text, std::size_t index) {
  // For index 2 in "aéb" it steps over one byte and then two, giving offset 3. The result is a
  // character boundary, so cutting there splits no character.
  std::size_t at = 0;
  for (; index > 0 && at < text.size(); --index) at += utf8::decode(text, at).length;
  return at;
}

// The string arguments of a whole call of `function_name` with `count`
// arguments, of which the first `strings` are read as strings; the rest are
// left as texts.
struct CallArguments {
  std::vector<std::string> texts;
  std::vector<StaticScssString> strings;
};

// `strings` must not exceed `min_count`, or the loop could read past the arguments the call really
// has. One argument that does not read as a string refuses the whole call.
std::optional<CallArguments> read_call(std::string_view call, std::string_view function_name,
                                       std::size_t min_count, std::size_t max_count,
                                       std::size_t strings) {
  auto texts =
      zavel_value_lattice::functions::parse_whole_function_value_arguments(call, function_name);
  if (!texts || texts->size() < min_count || texts->size() > max_count) return std::nullopt;
  CallArguments arguments{.texts = std::move(*texts), .strings = {}};
  for (std::size_t index = 0; index < strings; ++index) {
    auto string = parse_static_scss_string_argument(arguments.texts[index]);
    if (!string) return std::nullopt;
    arguments.strings.push_back(std::move(*string));
  }
  return arguments;
}

}  // namespace

// Dynamic text is ruled out first. Text that is one quoted string is then decoded, and a failure
// there is final rather than a reason to try it as a plain word. The quoted flag is kept so that a
// result can be written like its source.
std::optional<StaticScssString> parse_static_scss_string_argument(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || collection::static_scss_text_is_dynamic(trimmed)) return std::nullopt;
  if (const auto inside = static_scss_quoted_string_text(trimmed)) {
    auto decoded = decode_quoted_inside(*inside);
    if (!decoded) return std::nullopt;
    return StaticScssString{.text = std::move(*decoded), .quoted = true};
  }
  if (!is_plain_unquoted_word(trimmed)) return std::nullopt;
  return StaticScssString{.text = std::string(trimmed), .quoted = false};
}

// The view points into the caller's text, which must outlive it. A size below two is refused
// because a lone quote character would otherwise serve as both its opening and its closing quote.
std::optional<std::string_view> static_scss_quoted_string_text(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.size() < 2 || (trimmed.front() != '"' && trimmed.front() != '\'')) {
    return std::nullopt;
  }
  // The string opened by the first quote must also end the text. `"a" + "b"` starts and ends with
  // a quote, but its first string closes after 3 of 9 characters, so it is refused.
  if (collection::static_scss_quoted_value_end(trimmed, 0, trimmed.front()) != trimmed.size()) {
    return std::nullopt;
  }
  return trimmed.substr(1, trimmed.size() - 2);
}

// Takes decoded text, so a backslash in it is a real character and is escaped again: a"b becomes
// "a\"b". Text that still holds escapes would get them doubled.
std::optional<std::string> static_scss_quote_string(std::string_view text) {
  std::string quoted = "\"";
  quoted.reserve(text.size() + 2);
  for (std::size_t at = 0; at < text.size();) {
    const utf8::CodePoint code_point = utf8::decode(text, at);
    if (code_point.value <= 0x1F || (code_point.value >= 0x7F && code_point.value <= 0x9F)) {
      return std::nullopt;
    }
    // Looking at one byte is enough, since both characters are ASCII and never occur inside a
    // longer UTF-8 sequence.
    if (text[at] == '"' || text[at] == '\\') quoted += '\\';
    quoted.append(text.substr(at, code_point.length));
    at += code_point.length;
  }
  quoted += '"';
  return quoted;
}

// Decoding and then quoting again brings both quote styles to one form: quote(foo) gives "foo",
// and quote('a"b') gives "a\"b".
std::optional<std::string> parse_static_scss_quote_value_with_name(std::string_view call,
                                                                   std::string_view function_name) {
  const auto arguments = read_call(call, function_name, 1, 1, 1);
  if (!arguments) return std::nullopt;
  return static_scss_quote_string(arguments->strings[0].text);
}

// Quotes are dropped only when the bare text stays plain words: unquote("a b") folds to a b, while
// unquote("1 + 2") stays a call.
std::optional<std::string>
parse_static_scss_unquote_value_with_name(std::string_view call, std::string_view function_name) {
  auto arguments = read_call(call, function_name, 1, 1, 1);
  if (!arguments) return std::nullopt;
  return write_unquoted(std::move(arguments->strings[0].text));
}

// Counts after decoding, so an escape is one character: "\41 b" has length 2.
std::optional<std::string>
parse_static_scss_string_length_value_with_name(std::string_view call,
                                                std::string_view function_name) {
  const auto arguments = read_call(call, function_name, 1, 1, 1);
  if (!arguments) return std::nullopt;
  return std::to_string(character_count(arguments->strings[0].text));
}

// Works on bytes, which is sound because bytes of multi-byte characters lie outside both letter
// ranges; é stays as it is.
std::optional<std::string>
parse_static_scss_string_case_value_with_name(std::string_view call, std::string_view function_name,
                                              LetterCase letter_case) {
  auto arguments = read_call(call, function_name, 1, 1, 1);
  if (!arguments) return std::nullopt;
  StaticScssString& string = arguments->strings[0];
  for (char& c : string.text) {
    if (letter_case == LetterCase::Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (letter_case == LetterCase::Lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  // The new spelling is checked again when unquoted: TRUE is a plain word, but its lower-case form
  // is a keyword, so to-lower-case(TRUE) stays unfolded.
  return write_string(std::move(string.text), string.quoted);
}

// The search yields a byte offset, which is turned into a position by counting the characters
// before it. For "b" in "aéb" the offset is 3, two characters precede it, and the result is 3.
std::optional<std::string>
parse_static_scss_string_index_value_with_name(std::string_view call,
                                               std::string_view function_name) {
  const auto arguments = read_call(call, function_name, 2, 2, 2);
  if (!arguments) return std::nullopt;
  const std::string& string = arguments->strings[0].text;
  const std::string& substring = arguments->strings[1].text;
  if (substring.empty()) return std::nullopt;
  const std::size_t found = string.find(substring);
  // A missing substring is a folded answer, the Sass value null as text, and not a failure to
  // fold.
  if (found == std::string::npos) return "null";
  return std::to_string(character_count(std::string_view(string).substr(0, found)) + 1);
}

// Only the first two arguments are strings; the index is read from its raw text. The result is
// quoted like the first string, whatever the quoting of the insert.
std::optional<std::string>
parse_static_scss_string_insert_value_with_name(std::string_view call,
                                                std::string_view function_name) {
  auto arguments = read_call(call, function_name, 3, 3, 2);
  if (!arguments) return std::nullopt;
  const auto index = parse_static_scss_list_index(arguments->texts[2]);
  if (!index) return std::nullopt;
  StaticScssString& string = arguments->strings[0];
  // Signed, because a negative index is added to it and the sum may fall below zero before it is
  // clamped. In "abcd", index 2 gives point 1 and "aXbcd", index -2 gives 4 - 2 + 1 = 3 and
  // "abcXd", and index -100 gives 0.
  const auto length = static_cast<int64_t>(character_count(string.text));
  // A positive index puts the insert before that character, a negative one
  // after it, so that the insert stands at the index in the result.
  const int64_t point = *index > 0 ? std::min(*index - 1, length)
                                   : std::clamp(length + *index + 1, int64_t{0}, length);
  string.text.insert(character_offset(string.text, static_cast<std::size_t>(point)),
                     arguments->strings[1].text);
  return write_string(std::move(string.text), string.quoted);
}

// Both indexes become a half-open range counted from 0, `first` included and `last` not. For
// "abcde" from 2 to -2, `first` is 1 and `last` is 5 - 2 + 1 = 4, which gives "bcd".
std::optional<std::string>
parse_static_scss_string_slice_value_with_name(std::string_view call,
                                               std::string_view function_name) {
  const auto arguments = read_call(call, function_name, 2, 3, 1);
  if (!arguments) return std::nullopt;
  const auto start = parse_static_scss_list_index(arguments->texts[1]);
  // A missing end means -1, the last character. An end that is given but cannot be read leaves the
  // optional empty, and the call unfolded.
  const auto end =
      arguments->texts.size() == 3 ? parse_static_scss_list_index(arguments->texts[2]) : -1;
  if (!start || !end) return std::nullopt;
  const StaticScssString& string = arguments->strings[0];
  const auto length = static_cast<int64_t>(character_count(string.text));
  const int64_t first =
      *start > 0 ? std::min(*start - 1, length) : std::max(length + *start, int64_t{0});
  const int64_t last =
      *end > 0 ? std::min(*end, length) : std::clamp(length + *end + 1, int64_t{0}, length);
  std::string slice;
  // An empty or reversed range leaves the slice empty. Without this test `to - from` could wrap
  // around and copy the rest of the string.
  if (first < last) {
    const std::size_t from = character_offset(string.text, static_cast<std::size_t>(first));
    const std::size_t to = character_offset(string.text, static_cast<std::size_t>(last));
    slice = string.text.substr(from, to - from);
  }
  return write_string(std::move(slice), string.quoted);
}

// The handlers from here on only bind a name. A global name and its "string." form need one each,
// because the worker accepts a call of exactly the name it is given.
std::optional<std::string> parse_static_scss_quote_value(std::string_view call) {
  return parse_static_scss_quote_value_with_name(call, "quote");
}

std::optional<std::string> parse_static_scss_string_quote_value(std::string_view call) {
  return parse_static_scss_quote_value_with_name(call, "string.quote");
}

std::optional<std::string> parse_static_scss_unquote_value(std::string_view call) {
  return parse_static_scss_unquote_value_with_name(call, "unquote");
}

std::optional<std::string> parse_static_scss_string_unquote_value(std::string_view call) {
  return parse_static_scss_unquote_value_with_name(call, "string.unquote");
}

// The global and module names differ in more than the prefix here, as with index, insert and
// slice, so one cannot be derived from the other by adding "string.".
std::optional<std::string> parse_static_scss_str_length_value(std::string_view call) {
  return parse_static_scss_string_length_value_with_name(call, "str-length");
}

std::optional<std::string> parse_static_scss_string_length_value(std::string_view call) {
  return parse_static_scss_string_length_value_with_name(call, "string.length");
}

std::optional<std::string> parse_static_scss_str_index_value(std::string_view call) {
  return parse_static_scss_string_index_value_with_name(call, "str-index");
}

std::optional<std::string> parse_static_scss_string_index_value(std::string_view call) {
  return parse_static_scss_string_index_value_with_name(call, "string.index");
}

std::optional<std::string> parse_static_scss_str_insert_value(std::string_view call) {
  return parse_static_scss_string_insert_value_with_name(call, "str-insert");
}

std::optional<std::string> parse_static_scss_string_insert_value(std::string_view call) {
  return parse_static_scss_string_insert_value_with_name(call, "string.insert");
}

std::optional<std::string> parse_static_scss_str_slice_value(std::string_view call) {
  return parse_static_scss_string_slice_value_with_name(call, "str-slice");
}

std::optional<std::string> parse_static_scss_string_slice_value(std::string_view call) {
  return parse_static_scss_string_slice_value_with_name(call, "string.slice");
}

std::optional<std::string> parse_static_scss_to_upper_case_value(std::string_view call) {
  return parse_static_scss_string_case_value_with_name(call, "to-upper-case", LetterCase::Upper);
}

std::optional<std::string> parse_static_scss_string_to_upper_case_value(std::string_view call) {
  return parse_static_scss_string_case_value_with_name(call, "string.to-upper-case",
                                                       LetterCase::Upper);
}

std::optional<std::string> parse_static_scss_to_lower_case_value(std::string_view call) {
  return parse_static_scss_string_case_value_with_name(call, "to-lower-case", LetterCase::Lower);
}

std::optional<std::string> parse_static_scss_string_to_lower_case_value(std::string_view call) {
  return parse_static_scss_string_case_value_with_name(call, "string.to-lower-case",
                                                       LetterCase::Lower);
}

}  // namespace zavel_scss_eval::value_eval::string
