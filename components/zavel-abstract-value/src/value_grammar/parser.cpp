// The value-definition syntax parser: a tokenizer into a flat token list,
// then recursive descent over it, loosest binding first ("|", "||", "&&",
// juxtaposition). The descent recurses once per group, function or
// parenthesis, and multipliers wrap the tree one level each, so both count
// against `MAX_GRAMMAR_NESTING`.
#include "zavel-abstract-value/src/value_grammar.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_abstract_value::value_grammar {
namespace {

using zavel_value_lattice::trim_white_space;

// White space yields no token, so the parser cannot tell "a *" from "a*". End is appended once by
// `tokenize`, as the last token.
enum class VdsTokenKind : uint8_t {
  Word,
  Reference,
  Literal,
  OpenBracket,
  CloseBracket,
  OpenParen,
  CloseParen,
  Bar,
  DoubleBar,
  DoubleAmpersand,
  QuestionMark,
  Asterisk,
  Plus,
  Hash,
  Exclamation,
  Range,
  End,
};

// The payload borrows from the syntax text, so a token is only usable while that text lives. The
// bounds are filled for Range alone; an absent `range_max` there means no upper bound, as in
// "{2,}", while "{2}" stores 2 in both.
struct VdsToken {
  VdsTokenKind kind = VdsTokenKind::End;
  std::string_view payload;  // Word, Reference, Literal: a view into the syntax text
  uint64_t range_min = 0;
  std::optional<uint64_t> range_max;
  uint32_t offset = 0;
};

VdsParseError parse_error(std::string_view code, std::string message, std::size_t offset) {
  return {.message = std::move(message),
          .code = std::string(code),
          .offset = static_cast<uint32_t>(offset)};
}

// Decodes the whole character at `offset`, so that a multi-byte one is quoted complete in the
// message. The nesting cap reports through here too, quoting the character of the token that went
// one level too deep.
VdsParseError unsupported_character(std::string_view syntax, std::size_t offset) {
  const std::size_t length = zavel_syntax::utf8::decode(syntax, offset).length;
  return parse_error(
      "unsupportedGrammarCharacter",
      "unsupported grammar character '" + std::string(syntax.substr(offset, length)) + "'", offset);
}

// Punctuation that stands for itself without quotes. "&" is in the list, so `tokenize` has to try
// "&&" before asking this.
bool is_single_character_literal(char byte) {
  return std::string_view("$&,/:;=@^~").find(byte) != std::string_view::npos;
}

// Non-ASCII characters other than white space count as word characters. Of ASCII, the listed
// punctuation is refused, which leaves letters, digits and marks such as "-", "." and "%".
bool is_word_character(uint32_t code_point) {
  if (zavel_value_lattice::is_white_space(code_point)) return false;
  if (code_point >= 0x80) return true;
  // The cast loses nothing, because code points from 0x80 up have already returned.
  return std::string_view("!#$&'()*+,/:;<=>?@[]^{|}~\"").find(static_cast<char>(code_point)) ==
         std::string_view::npos;
}

/// A range part as written in messages: between double quotes, with quotes,
/// backslashes and control characters escaped.
std::string quoted_part(std::string_view part) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char byte : part) {
    // Where `char` is signed, a byte of a multi-byte character is negative and would pass the `<
    // 0x20` test below; as unsigned it is copied unchanged.
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += byte;
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (code < 0x20 || code == 0x7F) {
      out += "\\u{";
      if (code >= 0x10) out += HEX[code >> 4];
      out += HEX[code & 0xF];
      out += '}';
    } else {
      out += byte;
    }
  }
  out += '"';
  return out;
}

/// An optional "+" then ASCII digits, within 64 bits.
std::optional<uint64_t> parse_range_number(std::string_view part) {
  // `std::from_chars` accepts no leading "+", so one is removed by hand. A second sign is left in
  // place and makes the conversion fail.
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // The whole part must be consumed: "3x" converts 3 but stops before the "x" and is refused. A
  // number too large for 64 bits sets `error`.
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

/// Fills the bounds of the "{...}" token whose inner text is `inner`.
std::optional<VdsParseError> read_range(std::string_view inner, std::size_t offset,
                                        VdsToken& token) {
  const auto invalid = [&](std::string message) {
    return parse_error("invalidGrammarRange", std::move(message), offset);
  };
  const std::size_t comma = inner.find(',');
  // Without a comma, `substr(0, npos)` takes all of `inner`, so "{3}" and "{3,}" share this path.
  // A missing minimum, as in "{,3}" or "{}", is refused, and so is a second comma.
  const std::string_view first = trim_white_space(inner.substr(0, comma));
  if (first.empty() ||
      (comma != std::string_view::npos && inner.find(',', comma + 1) != std::string_view::npos)) {
    return invalid("invalid repeat range {" + std::string(inner) + "}");
  }
  const std::optional<uint64_t> min = parse_range_number(first);
  if (!min) return invalid("invalid repeat range minimum " + quoted_part(first));
  token.range_min = *min;
  if (comma == std::string_view::npos) {
    // A lone number is an exact count: "{3}" gives minimum 3 and maximum 3.
    token.range_max = *min;
    return std::nullopt;
  }
  const std::string_view second = trim_white_space(inner.substr(comma + 1));
  // "{2,}" ends here with the minimum set and `range_max` left empty, meaning unbounded.
  if (second.empty()) return std::nullopt;
  const std::optional<uint64_t> max = parse_range_number(second);
  if (!max) return invalid("invalid repeat range maximum " + quoted_part(second));
  if (*max < *min)
    return invalid("repeat range maximum precedes minimum in {" + std::string(inner) + "}");
  token.range_max = *max;
  return std::nullopt;
}

// Scans the whole text before any parsing, so a lexical error anywhere wins over a grammar error
// earlier in the text. The order of the branches matters: doubled "|" and "&" are tried first,
// then the delimited forms, then single characters, and whatever is left must be a word.
std::variant<std::vector<VdsToken>, VdsParseError> tokenize(std::string_view syntax) {
  std::vector<VdsToken> tokens;
  std::size_t at = 0;
  while (at < syntax.size()) {
    const zavel_syntax::utf8::CodePoint code_point = zavel_syntax::utf8::decode(syntax, at);
    if (zavel_value_lattice::is_white_space(code_point.value)) {
      at += code_point.length;
      continue;
    }
    VdsToken token;
    token.offset = static_cast<uint32_t>(at);
    const char byte = syntax[at];
    const char next = at + 1 < syntax.size() ? syntax[at + 1] : '\0';
    std::size_t end = at + 1;
    if ((byte == '|' || byte == '&') && next == byte) {
      token.kind = byte == '|' ? VdsTokenKind::DoubleBar : VdsTokenKind::DoubleAmpersand;
      end = at + 2;
    } else if (byte == '\'' || byte == '"') {
      // A backslash steps over the character after it, so an escaped quote does not close the
      // string. The step of 2 can go past the end, which is why the check below uses `>=`.
      std::size_t scan = at + 1;
      while (scan < syntax.size() && syntax[scan] != byte) scan += syntax[scan] == '\\' ? 2 : 1;
      if (scan >= syntax.size())
        return parse_error("unclosedGrammarString", "missing closing quote", at);
      token.kind = VdsTokenKind::Literal;
      // The payload is the raw text between the quotes; backslashes stay in it.
      token.payload = syntax.substr(at + 1, scan - at - 1);
      end = scan + 1;
    } else if (byte == '<' || byte == '{') {
      const char close = byte == '<' ? '>' : '}';
      // The first closing character ends the token whatever lies between, so references and ranges
      // do not nest.
      const std::size_t found = syntax.find(close, at + 1);
      if (found == std::string_view::npos) {
        return byte == '<' ? parse_error("unclosedGrammarReference", "missing closing >", at)
                           : parse_error("unclosedGrammarRange", "missing closing }", at);
      }
      const std::string_view inner = syntax.substr(at + 1, found - at - 1);
      if (byte == '<') {
        token.kind = VdsTokenKind::Reference;
        token.payload = trim_white_space(inner);
      } else {
        token.kind = VdsTokenKind::Range;
        if (auto error = read_range(inner, at, token)) return *std::move(error);
      }
      end = found + 1;
    } else if (is_single_character_literal(byte)) {
      token.kind = VdsTokenKind::Literal;
      token.payload = syntax.substr(at, 1);
    } else if (byte == '[' || byte == ']' || byte == '(' || byte == ')' || byte == '|' ||
               byte == '?' || byte == '*' || byte == '+' || byte == '#' || byte == '!') {
      static constexpr std::pair<char, VdsTokenKind> SINGLE[] = {
          {'[', VdsTokenKind::OpenBracket}, {']', VdsTokenKind::CloseBracket},
          {'(', VdsTokenKind::OpenParen},   {')', VdsTokenKind::CloseParen},
          {'|', VdsTokenKind::Bar},         {'?', VdsTokenKind::QuestionMark},
          {'*', VdsTokenKind::Asterisk},    {'+', VdsTokenKind::Plus},
          {'#', VdsTokenKind::Hash},        {'!', VdsTokenKind::Exclamation},
      };
      for (const auto& [character, kind] : SINGLE) {
        if (character == byte) token.kind = kind;
      }
    } else {
      end = at;
      while (end < syntax.size()) {
        const zavel_syntax::utf8::CodePoint word = zavel_syntax::utf8::decode(syntax, end);
        if (!is_word_character(word.value)) break;
        end += word.length;
      }
      // Nothing was consumed, so the character starts no token at all, as with a stray ">" or "}".
      // Returning here also keeps the outer loop from standing still.
      if (end == at) return unsupported_character(syntax, at);
      token.kind = VdsTokenKind::Word;
      token.payload = syntax.substr(at, end - at);
    }
    tokens.push_back(token);
    at = end;
  }
  // The closing End token lets the parser look at `cursor_ + 1` whenever the current token is not
  // End, and gives errors at the end of the text an offset.
  VdsToken end_token;
  end_token.offset = static_cast<uint32_t>(syntax.size());
  tokens.push_back(end_token);
  return tokens;
}

VdsExpression make_node(VdsExpression::Kind kind, std::string text = {}) {
  VdsExpression node;
  node.kind = kind;
  node.text = std::move(text);
  return node;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& byte : out) byte = zavel_syntax::keyword::fold_ascii(byte);
  return out;
}

/// A parsed sub-expression with its height in nesting levels (groups,
/// functions, parentheses and multipliers on the path to its deepest leaf).
struct Parsed {
  VdsExpression expression;
  uint32_t height = 0;
};

// One instance parses one text: `run` moves the error and the tree out. `tokens_` is never changed
// after construction, so references to tokens stay valid while `cursor_` advances, and `cursor_`
// only steps over tokens that are not End.
class Parser {
public:
  Parser(std::string_view syntax, std::vector<VdsToken> tokens)
      : syntax_(syntax), tokens_(std::move(tokens)) {}

  // `parse_choice` stops at the first token it cannot use, so anything but End here is left over,
  // such as the "]" in "a ]". The error is checked first because a failed descent also leaves
  // tokens behind.
  VdsParseResult run() {
    Parsed parsed = parse_choice();
    if (error_) return *std::move(error_);
    if (current().kind != VdsTokenKind::End) {
      return parse_error("unexpectedGrammarToken", "unexpected trailing grammar token",
                         current().offset);
    }
    // The explicit move is needed because a member of a local is not moved implicitly on return;
    // without it the tree would be copied.
    return std::move(parsed.expression);
  }

private:
  const VdsToken& current() const { return tokens_[cursor_]; }

  // Keeps the first error only. Later failures while the descent unwinds cannot replace the one
  // that caused them.
  void fail(VdsParseError error) {
    if (!error_) error_ = std::move(error);
  }

  /// Operands of `parse_operand` joined by `separator`; one operand stands
  /// for itself, several make a `kind` list.
  template <class ParseOperand>
  Parsed parse_joined(VdsTokenKind separator, VdsExpression::Kind kind,
                      ParseOperand parse_operand) {
    // `parse_operand` handles the next tighter binding, which gives the precedence: "a b | c && d"
    // becomes a Choice of the Sequence a b and the AllInAnyOrder of c and d.
    Parsed first = (this->*parse_operand)();
    if (error_ || current().kind != separator) return first;
    Parsed list{make_node(kind), first.height};
    list.expression.items.push_back(std::move(first.expression));
    while (!error_ && current().kind == separator) {
      ++cursor_;
      Parsed operand = (this->*parse_operand)();
      // A list adds no height of its own; it is as high as its highest operand.
      list.height = std::max(list.height, operand.height);
      list.expression.items.push_back(std::move(operand.expression));
    }
    return list;
  }

  Parsed parse_choice() {
    return parse_joined(VdsTokenKind::Bar, VdsExpression::Kind::Choice,
                        &Parser::parse_one_or_more_in_any_order);
  }
  Parsed parse_one_or_more_in_any_order() {
    return parse_joined(VdsTokenKind::DoubleBar, VdsExpression::Kind::OneOrMoreInAnyOrder,
                        &Parser::parse_all_in_any_order);
  }
  Parsed parse_all_in_any_order() {
    return parse_joined(VdsTokenKind::DoubleAmpersand, VdsExpression::Kind::AllInAnyOrder,
                        &Parser::parse_sequence);
  }

  // Juxtaposed terms, each with its multipliers applied first, so "a b*" repeats only b. It must
  // find at least one term: "a |", "[]" and a leading "*" all end in `missingGrammarTerm`.
  Parsed parse_sequence() {
    std::vector<VdsExpression> items;
    uint32_t height = 0;
    while (!error_ && starts_primary(current().kind)) {
      Parsed item = parse_primary();
      if (error_) break;
      apply_multipliers(item);
      height = std::max(height, item.height);
      items.push_back(std::move(item.expression));
    }
    if (error_) return {};
    if (items.empty()) {
      fail(parse_error("missingGrammarTerm", "expected a grammar term", current().offset));
      return {};
    }
    // A single term gets no Sequence around it, so "[a]" yields the same tree as "a", only with a
    // greater height.
    if (items.size() == 1) return {std::move(items.front()), height};
    Parsed sequence{make_node(VdsExpression::Kind::Sequence), height};
    sequence.expression.items = std::move(items);
    return sequence;
  }

  static bool starts_primary(VdsTokenKind kind) {
    return kind == VdsTokenKind::Word || kind == VdsTokenKind::Reference ||
           kind == VdsTokenKind::Literal || kind == VdsTokenKind::OpenBracket ||
           kind == VdsTokenKind::OpenParen;
  }

  /// The choice inside a group opened by the current token, which must be
  /// closed by `close`; the group's own level counts against the cap.
  Parsed parse_enclosed(VdsTokenKind close, std::string_view code, std::string_view message) {
    // Counted before descending, which bounds the recursion itself and not just the finished tree.
    if (++depth_ > MAX_GRAMMAR_NESTING) {
      fail(unsupported_character(syntax_, current().offset));
      return {};
    }
    ++cursor_;
    Parsed inner;
    // Empty parentheses are allowed and give an empty Sequence, as in "f()". Empty brackets are
    // not, since they go on to `parse_choice`, which needs a term.
    if (close == VdsTokenKind::CloseParen && current().kind == VdsTokenKind::CloseParen) {
      inner.expression = make_node(VdsExpression::Kind::Sequence);
    } else {
      inner = parse_choice();
    }
    --depth_;
    if (error_) return {};
    if (current().kind != close) {
      fail(parse_error(code, std::string(message), current().offset));
      return {};
    }
    ++cursor_;
    // The level moves from `depth_` to the height, so their sum is the same before and after the
    // group closes, and multipliers behind it are measured against the full nesting.
    ++inner.height;
    return inner;
  }

  Parsed parse_primary() {
    const VdsToken& token = current();
    switch (token.kind) {
    case VdsTokenKind::Word:
      // Looking one token ahead is in bounds because End, not a Word, is last. A name not followed
      // by "(" falls through and becomes a Literal, just like quoted text.
      if (tokens_[cursor_ + 1].kind == VdsTokenKind::OpenParen) {
        std::string name(token.payload);
        ++cursor_;
        Parsed body = parse_enclosed(VdsTokenKind::CloseParen, "unclosedGrammarFunction",
                                     "missing closing )");
        if (error_) return {};
        VdsExpression function = make_node(VdsExpression::Kind::Function, std::move(name));
        function.items.push_back(std::move(body.expression));
        // `parse_enclosed` has already counted the parentheses, so the function node adds nothing
        // to `body.height`.
        return {std::move(function), body.height};
      }
      [[fallthrough]];
    case VdsTokenKind::Literal:
      ++cursor_;
      return {make_node(VdsExpression::Kind::Literal, std::string(token.payload)), 0};
    case VdsTokenKind::Reference:
      ++cursor_;
      // `token` still refers to the reference itself after the cursor has moved on.
      return {parse_reference(token), 0};
    case VdsTokenKind::OpenBracket:
      return parse_enclosed(VdsTokenKind::CloseBracket, "unclosedGrammarGroup",
                            "missing closing ]");
    case VdsTokenKind::OpenParen:
      return parse_enclosed(VdsTokenKind::CloseParen, "unclosedGrammarFunction",
                            "missing closing )");
    default:
      break;
    }
    assert(false && "parse_primary called on a token that starts no primary");
    return {};
  }

  /// Wraps `item` in each multiplier that follows it, in order.
  void apply_multipliers(Parsed& item) {
    while (!error_) {
      const VdsToken& token = current();
      VdsExpression wrapper = make_node(VdsExpression::Kind::Repeat);
      switch (token.kind) {
      case VdsTokenKind::QuestionMark:
        wrapper.max = 1;
        break;
      case VdsTokenKind::Asterisk:
        break;
      case VdsTokenKind::Plus:
        wrapper.min = 1;
        break;
      case VdsTokenKind::Range:
        wrapper.min = token.range_min;
        wrapper.max = token.range_max;
        break;
      case VdsTokenKind::Hash:
        wrapper.comma_separated = true;
        wrapper.min = 1;
        // A range right after "#" sets the bounds of the same comma-separated list, so "a#{1,4}"
        // makes one node. Otherwise it would be taken as a second, separate multiplier on the next
        // turn.
        if (tokens_[cursor_ + 1].kind == VdsTokenKind::Range) {
          ++cursor_;
          wrapper.min = current().range_min;
          wrapper.max = current().range_max;
        }
        break;
      case VdsTokenKind::Exclamation:
        wrapper.kind = VdsExpression::Kind::Required;
        break;
      default:
        return;
      }
      // Checks the deepest path, counted from the root, before wrapping. In "[a?]*" the "?" sees 1
      // open group + 0 + 1 = 2, and the "*" sees 0 open groups + 2 + 1 = 3.
      if (depth_ + item.height + 1 > MAX_GRAMMAR_NESTING) {
        fail(unsupported_character(syntax_, token.offset));
        return;
      }
      ++cursor_;
      wrapper.items.push_back(std::move(item.expression));
      item.expression = std::move(wrapper);
      ++item.height;
    }
  }

  // Splits the trimmed text between "<" and ">" into a name and, if bracketed, a numeric range. On
  // failure it records the error and returns an empty node, which the callers drop once they see
  // `error_`.
  VdsExpression parse_reference(const VdsToken& token) {
    const std::string_view content = token.payload;
    const auto reference_error = [&](std::string_view code, std::string message) {
      fail(parse_error(code, std::move(message), token.offset));
      return VdsExpression{};
    };
    if (content.empty()) return reference_error("emptyGrammarReference", "empty grammar reference");
    VdsExpression reference = make_node(VdsExpression::Kind::Reference);
    // The size test keeps a lone quote out: it would match as both front and back, and `size() -
    // 2` would wrap around.
    if (content.size() > 1 && content.front() == '\'' && content.back() == '\'') {
      reference.text = lower_ascii(content.substr(1, content.size() - 2));
      reference.reference_kind = VdsReferenceKind::Property;
      return reference;
    }
    const std::size_t open = content.find('[');
    std::string_view name = content;
    if (open != std::string_view::npos) {
      const std::string quoted = std::string(content);
      const std::size_t close = content.rfind(']');
      if (close == std::string_view::npos) {
        return reference_error("unclosedReferenceRange", "missing ] in reference <" + quoted + ">");
      }
      // Once "]" is known to be the last character, the "[" found above must lie before it, so the
      // lengths computed below cannot go negative.
      if (close + 1 != content.size()) {
        return reference_error("trailingReferenceRangeContent",
                               "unexpected content after range in <" + quoted + ">");
      }
      name = trim_white_space(content.substr(0, open));
      const std::string_view inner = content.substr(open + 1, close - open - 1);
      const std::size_t comma = inner.find(',');
      // Exactly one comma is required. "<length [0,∞]>" gives the name "length", the lower bound
      // "0" and no upper bound.
      const bool two_parts =
          comma != std::string_view::npos && inner.find(',', comma + 1) == std::string_view::npos;
      if (name.empty() || !two_parts || trim_white_space(inner.substr(0, comma)).empty()) {
        return reference_error("invalidReferenceRange",
                               "invalid numeric range in <" + quoted + ">");
      }
      const auto bound = [](std::string_view part) -> std::optional<std::string> {
        part = trim_white_space(part);
        // Infinity of either sign becomes an absent bound; its side follows from its position in
        // the pair. Other bounds are kept as text and not converted to numbers.
        if (part == "∞" || part == "+∞" || part == "-∞") return std::nullopt;
        return std::string(part);
      };
      reference.range = NumericRange(bound(inner.substr(0, comma)), bound(inner.substr(comma + 1)));
    }
    reference.text = lower_ascii(name);
    // The parentheses stay part of the name: "<calc()>" is stored as "calc()".
    if (reference.text.ends_with("()"))
      reference.reference_kind = VdsReferenceKind::FunctionReference;
    return reference;
  }

  std::string_view syntax_;
  std::vector<VdsToken> tokens_;
  std::size_t cursor_ = 0;
  uint32_t depth_ = 0;  // groups, functions and parentheses open around the cursor
  std::optional<VdsParseError> error_;
};

}  // namespace

VdsParseResult VdsParser::parse(std::string_view syntax) {
  auto tokens = tokenize(syntax);
  // The error lives inside `tokens`, so it is moved out before that goes away.
  if (auto* error = std::get_if<VdsParseError>(&tokens)) return std::move(*error);
  return Parser(syntax, std::get<std::vector<VdsToken>>(std::move(tokens))).run();
}

}  // namespace zavel_abstract_value::value_grammar
