/*
 * Works out the Less string functions e(), escape(), %() and replace() from their source text
 * alone, giving nullopt when the operands do not settle the answer. A call is split by the value
 * lattice's function parsers, and its operands are then read as quoted, "~" escaped or bare
 * identifier-like strings. For %() and replace() the text built goes back through render of the
 * first operand, whose quoting decides the form of the result and may still refuse it. The code
 * keeps no state between calls, so the functions can be called in any order.
 */
#include "zavel-scss-eval/src/less/less_strings.hpp"

#include "zavel-scss-eval/src/less/less_values.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <cstddef>

namespace zavel_scss_eval::static_stylesheet::less_strings {
namespace {

namespace functions = zavel_value_lattice::functions;
using zavel_syntax::keyword::fold_ascii;
using zavel_value_lattice::trim_white_space;

bool is_line_break(char byte) { return byte == '\n' || byte == '\r' || byte == '\f'; }

bool is_ascii_alphanumeric(char byte) {
  return zavel_syntax::keyword::is_ascii_letter(byte) || (byte >= '0' && byte <= '9');
}

// Empty text fails, as does a non-ASCII byte, but a leading digit passes: "10" and "1px" count,
// while "1.5" fails on its dot.
bool is_identifier_like(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char byte) {
    return is_ascii_alphanumeric(byte) || byte == '_' || byte == '-';
  });
}

// `text` with each byte outside the ASCII letters, digits and `kept` as "%"
// and two upper-case hexadecimal digits.
std::string percent_encode(std::string_view text, std::string_view kept) {
  constexpr char HEX[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char byte : text) {
    if (is_ascii_alphanumeric(byte) || kept.find(byte) != std::string_view::npos) {
      encoded += byte;
      continue;
    }
    // The cast stops a byte from 0x80 up from being negative where char is signed, which would
    // index outside HEX. "é" in UTF-8 is C3 A9 and becomes "%C3%A9".
    const auto code = static_cast<unsigned char>(byte);
    encoded += '%';
    encoded += HEX[code >> 4];
    encoded += HEX[code & 0xF];
  }
  return encoded;
}

// The content of a quoted `text`, or the trimmed text itself.
std::string quoted_content_or_text(std::string_view text) {
  if (auto quoted = static_less_quoted_string(text)) return std::move(quoted->content);
  return std::string(trim_white_space(text));
}

// The text one placeholder of %() inserts for an argument.
struct FormatInsertion {
  std::string text;
  bool is_quoted = false;  // a quoted, not escaped, string argument
};

// Strings and identifier-like text are taken first, so "1px" leaves here as it stands. Only other
// text, such as "1.5px" or "#fff", goes on to the checks below.
std::optional<FormatInsertion> format_insertion(std::string_view argument) {
  if (auto string = static_less_string_argument(argument)) {
    // True for "a" in quotes, false for ~"a" and for bare a. The caller needs the difference
    // because %d and %a would print the quotes too.
    return FormatInsertion{.text = std::move(string->text),
                           .is_quoted = string->quote.has_value() && !string->escaped};
  }
  const std::string_view raw = trim_white_space(argument);
  if (std::ranges::any_of(raw, is_line_break)) return std::nullopt;
  // The compiler inserts the value as it prints it, which is not its text
  // for a call or group it evaluates ("rgb(1, 2, 3)" as #010203, "(1px +
  // 2px)" as 3px) or a number it writes otherwise ("1.50px" as 1.5px).
  if (raw.find('(') != std::string_view::npos) return std::nullopt;
  if (const auto number = zavel_value_lattice::number::parse_numeric_value_with_unit(raw)) {
    if (less_values::format_static_less_channel_number(number->value) + std::string(number->unit) !=
        raw) {
      return std::nullopt;
    }
  }
  return FormatInsertion{.text = std::string(raw)};
}

// Guards case-insensitive replacing, since fold_ascii leaves letters such as "É" and "é" distinct.
bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text,
                             [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// Whether `pattern` matches `string` at `at`, ASCII letters folded when
// `case_insensitive`. UTF-8 continuation bytes never equal a lead or ASCII
// byte, so a match of valid text starts and ends on character boundaries.
bool matches_at(std::string_view string, std::size_t at, std::string_view pattern,
                bool case_insensitive) {
  // Must come before the loop, which reads string[at + i] unchecked.
  if (at + pattern.size() > string.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char left = string[at + i];
    const char right = pattern[i];
    if (case_insensitive ? fold_ascii(left) != fold_ascii(right) : left != right) return false;
  }
  return true;
}

}  // namespace

// Succeeds only when the trimmed text is one whole string. The closing quote has to be its last
// byte, so two strings side by side are refused at the first one's end.
std::optional<StaticLessQuotedString> static_less_quoted_string(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || (trimmed.front() != '"' && trimmed.front() != '\'')) return std::nullopt;
  StaticLessQuotedString quoted{.quote = trimmed.front(), .content = {}};
  for (std::size_t at = 1; at < trimmed.size(); ++at) {
    const char byte = trimmed[at];
    if (is_line_break(byte)) return std::nullopt;
    // The backslash and its next byte are taken together, so an escaped quote does not close the
    // string: "a\" uses up its last quote and ends in the nullopt after the loop.
    if (byte == '\\') {
      if (at + 1 == trimmed.size() || is_line_break(trimmed[at + 1])) return std::nullopt;
      quoted.content += trimmed[++at];
    } else if (byte == quoted.quote) {
      if (at + 1 != trimmed.size()) return std::nullopt;
      return quoted;
    } else {
      quoted.content += byte;
    }
  }
  return std::nullopt;
}

// Writes new_text in the form this argument had. An escaped or bare argument yields bare text,
// which must be identifier-like, so an empty result is refused there but gives an empty pair of
// quotes for a quoted argument.
std::optional<std::string> StaticLessStringArgument::render(std::string_view new_text) const {
  if (escaped || !quote) {
    if (!is_identifier_like(new_text)) return std::nullopt;
    return std::string(new_text);
  }
  // These bytes would need escaping inside the quotes, so the result is refused instead. The text
  // a"b fails between double quotes but passes between single ones.
  if (std::ranges::any_of(new_text, [&](char byte) {
        return byte == *quote || byte == '\\' || is_line_break(byte);
      })) {
    return std::nullopt;
  }
  std::string rendered;
  rendered.reserve(new_text.size() + 2);
  rendered += *quote;
  rendered += new_text;
  rendered += *quote;
  return rendered;
}

std::optional<StaticLessStringArgument> static_less_string_argument(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.starts_with('~')) {
    auto quoted = static_less_quoted_string(trimmed.substr(1));
    if (!quoted) return std::nullopt;
    return StaticLessStringArgument{
        .text = std::move(quoted->content), .quote = quoted->quote, .escaped = true};
  }
  if (auto quoted = static_less_quoted_string(trimmed)) {
    return StaticLessStringArgument{.text = std::move(quoted->content), .quote = quoted->quote};
  }
  if (is_identifier_like(trimmed))
    return StaticLessStringArgument{.text = std::string(trimmed), .quote = std::nullopt};
  return std::nullopt;
}

// The quotes are dropped: e("a b") gives a b. A "~" string is refused, being neither quoted at its
// first byte nor identifier-like.
std::optional<std::string> parse_static_less_escape_value(std::string_view value) {
  const auto inner = functions::parse_whole_function_value_inner(value, "e");
  if (!inner) return std::nullopt;
  const std::string_view argument = trim_white_space(*inner);
  if (auto quoted = static_less_quoted_string(argument)) return std::move(quoted->content);
  if (is_identifier_like(argument)) return std::string(argument);
  return std::nullopt;
}

std::optional<std::string> parse_static_less_url_escape_value(std::string_view value) {
  const auto inner = functions::parse_whole_function_value_inner(value, "escape");
  if (!inner) return std::nullopt;
  return percent_encode_static_less_escape_value(quoted_content_or_text(*inner));
}

std::string percent_encode_static_less_escape_value(std::string_view text) {
  // Unlike encodeURI, this also encodes "=", ":", "#", ";" and parentheses, so "a=(b)" becomes
  // "a%3D%28b%29".
  return percent_encode(text, "!$&'*+,-./?@_~");
}

std::string percent_encode_static_less_format_argument(std::string_view text) {
  // The set encodeURIComponent leaves alone. "a/b(c)" becomes "a%2Fb(c)" here, whereas escape()
  // gives "a/b%28c%29".
  return percent_encode(text, "-_.!~*'()");
}

std::optional<std::string> parse_static_less_format_value(std::string_view call) {
  const auto arguments = functions::parse_whole_function_value_arguments(call, "%");
  if (!arguments || arguments->empty()) return std::nullopt;
  const auto format = static_less_string_argument(arguments->front());
  if (!format) return std::nullopt;
  // Index 0 is the format itself. The index moves on only when a placeholder takes an argument, so
  // "%%" uses none up.
  std::size_t next_argument = 1;
  std::string output;
  const std::string_view text = format->text;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A "%" that ends the format has no letter after it and is copied as it is.
    if (text[at] != '%' || at + 1 == text.size()) {
      output += text[at];
      continue;
    }
    const char letter = text[++at];
    if (letter == '%') {
      output += '%';
      continue;
    }
    const char lower = fold_ascii(letter);
    if (lower != 'd' && lower != 's' && lower != 'a') return std::nullopt;
    // Placeholders beyond the last argument stay as written: %("%d %d", 1) gives "1 %d".
    if (next_argument == arguments->size()) {
      output += '%';
      output += letter;
      continue;
    }
    auto insertion = format_insertion((*arguments)[next_argument++]);
    // A quoted argument is accepted for %s alone, which inserts its content without the quotes.
    if (!insertion || (insertion->is_quoted && lower != 's')) return std::nullopt;
    // An upper-case letter asks for encoding: %("%S", "a/b") gives "a%2Fb", and with %s it gives
    // "a/b".
    output += letter == lower ? insertion->text
                              : percent_encode_static_less_format_argument(insertion->text);
  }
  return format->render(output);
}

// Empty text gives both flags off. A repeated letter, as in "gg", is refused.
std::optional<StaticLessReplaceFlags> static_less_replace_flags(std::string_view text) {
  StaticLessReplaceFlags flags;
  for (const char byte : text) {
    bool& flag = byte == 'g' ? flags.global : flags.case_insensitive;
    // Any byte but "g" was bound to case_insensitive above, so this test has to reject strangers
    // before the flag is set.
    if ((byte != 'g' && byte != 'i') || flag) return std::nullopt;
    flag = true;
  }
  return flags;
}

std::string static_less_replace_literal(std::string_view string, std::string_view pattern,
                                        std::string_view replacement,
                                        StaticLessReplaceFlags flags) {
  // An empty pattern matches once, at the start: "ab" with "x" gives "xab". Without this return, a
  // global replace would loop forever, as at would not advance past an empty match.
  if (pattern.empty()) return std::string(replacement) + std::string(string);
  std::string output;
  std::size_t copied = 0;
  std::size_t at = 0;
  while (at < string.size()) {
    if (!matches_at(string, at, pattern, flags.case_insensitive)) {
      ++at;
      continue;
    }
    output.append(string.substr(copied, at - copied));
    output += replacement;
    // Both positions jump past the match, so matches do not overlap: replacing "aa" by "b"
    // globally in "aaa" gives "ba".
    copied = at = at + pattern.size();
    if (!flags.global) break;
  }
  output.append(string.substr(copied));
  return output;
}

std::optional<std::string> parse_static_less_replace_value(std::string_view call) {
  const auto arguments = functions::parse_whole_function_value_arguments(call, "replace");
  if (!arguments || arguments->size() < 3 || arguments->size() > 4) return std::nullopt;
  const auto string = static_less_string_argument((*arguments)[0]);
  const auto pattern = static_less_string_argument((*arguments)[1]);
  const auto replacement = static_less_string_argument((*arguments)[2]);
  if (!string || !pattern || !replacement) return std::nullopt;
  constexpr std::string_view PATTERN_SPECIALS = "\n\f\r$()*+.?[\\]^{|}";
  // Less reads the pattern as a regular expression. Literal matching gives the same answer only
  // when none of these characters occurs in it.
  if (pattern->text.find_first_of(PATTERN_SPECIALS) != std::string::npos) return std::nullopt;
  // In a JavaScript replacement "$" can start a reference such as "$&", which literal insertion
  // would not expand.
  if (replacement->text.find_first_of("$\n\r\f") != std::string::npos) return std::nullopt;
  StaticLessReplaceFlags flags;
  if (arguments->size() == 4) {
    const auto flags_argument = static_less_string_argument((*arguments)[3]);
    if (!flags_argument) return std::nullopt;
    const auto parsed = static_less_replace_flags(flags_argument->text);
    if (!parsed) return std::nullopt;
    flags = *parsed;
  }
  if (flags.case_insensitive &&
      !(is_ascii(string->text) && is_ascii(pattern->text) && is_ascii(replacement->text))) {
    return std::nullopt;
  }
  // A global empty pattern matches between all characters, "ab" becoming "xaxbx", but
  // static_less_replace_literal inserts just once.
  if (flags.global && pattern->text.empty()) return std::nullopt;
  return string->render(
      static_less_replace_literal(string->text, pattern->text, replacement->text, flags));
}

// Applies only to a "~" string holding "@{", and returns it with its "~" and quotes, so the
// interpolation stays in the text. A plain ~"ab" gives nullopt.
std::optional<less_values::StaticLessValueText>
preserve_static_less_dynamic_escaped_string_value(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (!trimmed.starts_with('~')) return std::nullopt;
  const auto quoted = static_less_quoted_string(trimmed.substr(1));
  if (!quoted || quoted->content.find("@{") == std::string::npos) return std::nullopt;
  return less_values::StaticLessValueText{.text = std::string(trimmed), .escaped = true};
}

}  // namespace zavel_scss_eval::static_stylesheet::less_strings
