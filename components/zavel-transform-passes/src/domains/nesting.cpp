#include "zavel-transform-passes/src/domains/nesting.hpp"

#include "zavel-cascade/src/selector.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/selectors.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <deque>
#include <span>

namespace zavel_transform_passes::domains::nesting {
namespace {

using helpers::ir_transaction::TransformIrSourceReplacementV0;
using zavel_syntax::StyleDialect;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;
using zavel_transform_cst::transform_ir::IrByteSpanV0;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::is_text_range;
namespace transform_ir = zavel_transform_cst::transform_ir;

constexpr std::string_view PASS_ID = "nesting-unwrap";
constexpr uint8_t RULE_TARGET = 0;

// Bounds on one expansion, and on the flat text of one rule beside its own.
constexpr std::size_t MAX_EXPANDED_SELECTORS = 4096;
constexpr std::size_t MAX_EXPANDED_BYTES = 256 * 1024;
constexpr std::size_t MIN_FLAT_BYTES = 64 * 1024;
constexpr std::size_t FLAT_GROWTH = 16;

constexpr std::array<std::string_view, 5> CONDITIONAL_GROUP_AT_KEYWORDS = {
    "@media", "@layer", "@supports", "@container", "@starting-style"};

constexpr bool is_white_space_byte(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

// The bytes that may continue a CSS name, looked up once a byte: every
// declaration's property is checked against them.
constexpr std::array<bool, 256> NAME_BYTES = [] {
  std::array<bool, 256> name{};
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    name[static_cast<std::size_t>(byte)] = zavel_syntax::keyword::is_ascii_letter(c) ||
                                           (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                                           c == '\\' || byte >= 0x80;
  }
  return name;
}();

// Whether `byte` may continue a CSS name.
constexpr bool continues_name(char byte) { return NAME_BYTES[static_cast<unsigned char>(byte)]; }

// The bytes a scan outside strings stops at: `bytes`, and the quotes, the
// backslash and the brackets that every scan must see.
using ScanStops = std::array<bool, 256>;
consteval ScanStops scan_stops(std::string_view bytes) {
  ScanStops stops{};
  for (const char byte : std::string_view("\"'\\()[]"))
    stops[static_cast<unsigned char>(byte)] = true;
  for (const char byte : bytes) stops[static_cast<unsigned char>(byte)] = true;
  return stops;
}

// Calls `visit(offset, byte, depth)` for every byte of `stops` in `text`
// outside quoted strings and escapes, with the depth of parentheses and
// brackets around it; other bytes are passed over at a table look-up each.
template <class Visit>
void scan_outside_strings(std::string_view text, const ScanStops& stops, Visit visit) {
  std::size_t depth = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (!stops[static_cast<unsigned char>(byte)]) continue;
    if (byte == '"' || byte == '\'') {
      at = helpers::values::quoted_string_close(text, at);
      continue;
    }
    if (byte == '\\') {
      ++at;
      continue;
    }
    if (byte == ')' || byte == ']') depth = depth == 0 ? 0 : depth - 1;
    visit(at, byte, depth);
    if (byte == '(' || byte == '[') ++depth;
  }
}

// Whether a combinator (white space, ">", "+" or "~") joins two compounds of
// `selector` outside parentheses and brackets.
bool holds_combinator(std::string_view selector) {
  const std::string_view trimmed = trim_white_space(selector);
  bool found = false;
  static constexpr ScanStops STOPS = scan_stops(" \t\n\r\f>+~");
  scan_outside_strings(trimmed, STOPS, [&](std::size_t, char byte, std::size_t depth) {
    found = found || (depth == 0 &&
                      (is_white_space_byte(byte) || byte == '>' || byte == '+' || byte == '~'));
  });
  return found;
}

// Whether `selector` begins with a type selector or "*", which must begin a
// compound wherever it is put.
bool begins_with_type_selector(std::string_view selector) {
  const std::string_view trimmed = trim_white_space(selector);
  if (trimmed.empty()) return false;
  const char first = trimmed.front();
  return first == '*' || first == '|' || (continues_name(first) && !(first >= '0' && first <= '9'));
}

// Calls `visit(offset)` for each "&" of `selector` outside strings and
// escapes.
template <class Visit> void for_each_nesting_selector(std::string_view selector, Visit visit) {
  static constexpr ScanStops STOPS = scan_stops("&");
  scan_outside_strings(selector, STOPS, [&](std::size_t at, char byte, std::size_t) {
    if (byte == '&') visit(at);
  });
}

bool holds_nesting_selector(std::string_view selector) {
  bool found = false;
  for_each_nesting_selector(selector, [&](std::size_t) { found = true; });
  return found;
}

// `parse_nest_at_rule_selector` as a view into `prelude`.
std::optional<std::string_view> nest_at_rule_selector(std::string_view prelude) {
  const std::string_view text = trim_white_space(prelude);
  if (text.size() <= 5 || !CssKeywordText(text.substr(0, 5)).equals("@nest") ||
      !is_white_space_byte(text[5])) {
    return std::nullopt;
  }
  const std::string_view selector = trim_white_space(text.substr(5));
  if (!holds_nesting_selector(selector) || !helpers::selectors::split_css_selector_list(selector)) {
    return std::nullopt;
  }
  return selector;
}

// Whether `selector` reads as the selector list of a rule in `dialect`
// without a diagnostic. The parser reads an @nest prelude as an at-rule's,
// so it has never judged the selector the flat rule would carry («@nest
// ::.x &» parses; «::.x .a {}» does not).
bool reads_as_rule_selector(std::string_view selector, StyleDialect dialect) {
  std::string rule(selector);
  rule += dialect == StyleDialect::Sass ? "\n  a: b\n" : "{}";
  return zavel_parser::parse::parse_only(rule, dialect).diagnostics.empty();
}

// Appends `nested` written against one parent to `out`; false, with part
// of it appended, when the text could not mean what the nesting meant.
bool append_expanded(std::string_view parent, std::string_view nested, std::string& out) {
  std::size_t amps = 0;
  std::size_t first = 0;
  bool merges_into_name = false;
  for_each_nesting_selector(nested, [&](std::size_t at) {
    if (amps++ == 0) first = at;
    merges_into_name =
        merges_into_name || (at + 1 < nested.size() && continues_name(nested[at + 1]));
  });
  if (amps == 0) {
    out += parent;
    out += ' ';
    out += nested;
    return true;
  }
  // The common "&" opening the selector passes every test below.
  if (amps == 1 && first == 0 && !merges_into_name) {
    out += parent;
    out.append(nested.substr(1));
    return true;
  }
  if (merges_into_name || (holds_combinator(parent) && (amps != 1 || first != 0))) return false;
  if (begins_with_type_selector(parent)) {
    bool inside_compound = false;
    for_each_nesting_selector(nested, [&](std::size_t at) {
      if (at == 0) return;
      const char before = nested[at - 1];
      inside_compound =
          inside_compound || (!is_white_space_byte(before) && before != '>' && before != '+' &&
                              before != '~' && before != '(' && before != ',');
    });
    if (inside_compound) return false;
  }
  std::size_t copied = 0;
  for_each_nesting_selector(nested, [&](std::size_t at) {
    out.append(nested.substr(copied, at - copied));
    out += parent;
    copied = at + 1;
  });
  out.append(nested.substr(copied));
  return true;
}

// The split lists of one expansion, kept to be reused.
struct ExpansionScratch {
  std::vector<std::string_view> parents;
  std::vector<std::string_view> nesteds;
};

// Appends `expand_nested_selector(parent, nested)` to `out`; false, with
// part of it appended, when that gives none.
bool expand_into(std::string_view parent, std::string_view nested, ExpansionScratch& scratch,
                 std::string& out) {
  if (!helpers::selectors::split_css_selector_list_views(parent, scratch.parents) ||
      !helpers::selectors::split_css_selector_list_views(nested, scratch.nesteds) ||
      scratch.parents.size() * scratch.nesteds.size() > MAX_EXPANDED_SELECTORS) {
    return false;
  }
  const std::size_t start = out.size();
  for (const std::string_view one_parent : scratch.parents) {
    for (const std::string_view one_nested : scratch.nesteds) {
      if (out.size() > start) out += ", ";
      if (!append_expanded(one_parent, one_nested, out) ||
          out.size() - start > MAX_EXPANDED_BYTES) {
        return false;
      }
    }
  }
  return true;
}

// The specificity of one complex selector; none when the cascade model
// cannot read it exactly.
std::optional<zavel_cascade::model::Specificity> complex_specificity(std::string_view selector) {
  zavel_cascade::model::Specificity total{};
  const auto components = zavel_cascade::selector::split_complex_selector_components(selector);
  if (components.empty()) return std::nullopt;
  for (const std::string& component : components) {
    const auto signature = zavel_cascade::selector::parse_simple_selector_signature(component);
    if (!signature || signature->lossy) return std::nullopt;
    total.ids += signature->specificity.ids;
    total.classes += signature->specificity.classes;
    total.elements += signature->specificity.elements;
  }
  return total;
}

// Whether, as a parent in CSS, the list `selector` means the same flat as
// nested: nesting reads a parent list as one :is(), whose specificity is
// that of its most specific selector, while flat selectors keep their own.
bool parents_share_specificity(std::string_view selector) {
  // Without a comma the list holds one selector at most.
  if (selector.find(',') == std::string_view::npos) return true;
  const auto parents = helpers::selectors::split_css_selector_list(selector);
  if (!parents || parents->size() < 2) return true;
  const auto first = complex_specificity(parents->front());
  if (!first) return false;
  return std::all_of(parents->begin() + 1, parents->end(), [&](const std::string& parent) {
    return complex_specificity(parent) == first;
  });
}

// A property a flat rule can carry as it is: a custom property or a name.
bool is_plain_property(std::string_view property) {
  if (property.starts_with("--")) return property.size() > 2;
  const std::size_t first = property.starts_with('-') ? 1 : 0;
  if (first == property.size() || (property[first] >= '0' && property[first] <= '9')) return false;
  return std::all_of(property.begin(), property.end(), continues_name);
}

// Whether `text` holds a comment outside strings: "/*", or "//" outside the
// CSS dialect, where it is a line comment.
bool holds_comment(std::string_view text, StyleDialect dialect) {
  if (text.find('/') == std::string_view::npos) return false;
  bool found = false;
  static constexpr ScanStops STOPS = scan_stops("/");
  scan_outside_strings(text, STOPS, [&](std::size_t at, char byte, std::size_t) {
    if (byte != '/' || at + 1 >= text.size()) return;
    found = found || text[at + 1] == '*' || (text[at + 1] == '/' && dialect != StyleDialect::Css);
  });
  return found;
}

// The bytes of a segment that `read_plain_declarations` reads: ASCII
// without quotes, backslashes or braces, so that no string, escape or
// block needs telling apart and white space is ASCII's.
constexpr std::array<bool, 256> PLAIN_SEGMENT_BYTES = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0; byte < 0x80; ++byte) plain[static_cast<std::size_t>(byte)] = true;
  for (const char byte : std::string_view("\"'\\{}"))
    plain[static_cast<unsigned char>(byte)] = false;
  return plain;
}();

constexpr bool is_ascii_white_space_byte(char byte) {
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// A declaration of a segment: its property and its value, views into it.
using DeclarationView = std::pair<std::string_view, std::string_view>;

enum class PlainReading : uint8_t { Read, Refused, NotPlain };

// `for_each_declaration_text` for a segment of `PLAIN_SEGMENT_BYTES` only:
// the same pieces, found in one pass that stops only at ":", ";", brackets
// and the bytes no plain segment holds, trimmed without decoding, in
// `found`. NotPlain, with `found` of no use, when the segment holds a byte
// that is not plain: nothing was visited, so it may be read again in full.
PlainReading read_plain_declarations(std::string_view text, std::vector<DeclarationView>& found) {
  found.clear();
  // The piece on [start, end) before its ";", whose first ":" outside
  // brackets is at `colon` (npos: none).
  const auto read_piece = [&](std::size_t start, std::size_t end, std::size_t colon) {
    while (start < end && is_ascii_white_space_byte(text[start])) ++start;
    while (end > start && (is_ascii_white_space_byte(text[end - 1]) || text[end - 1] == ';')) {
      --end;
    }
    if (start == end) return true;
    // White space and ";" are all that was trimmed, so the ":" is inside.
    if (colon == std::string_view::npos) return false;
    std::size_t property_end = colon;
    while (property_end > start && is_ascii_white_space_byte(text[property_end - 1])) {
      --property_end;
    }
    std::size_t value_start = colon + 1;
    while (value_start < end && is_ascii_white_space_byte(text[value_start])) ++value_start;
    const std::string_view property = text.substr(start, property_end - start);
    const std::string_view value = text.substr(value_start, end - value_start);
    if (property.empty() || value.empty() || !is_plain_property(property)) return false;
    found.emplace_back(property, value);
    return true;
  };
  // A piece that does not read refuses the segment only when all of it is
  // plain; else the full reading judges it.
  const auto refuse_from = [&](std::size_t at) {
    return std::all_of(
               text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
               [](char byte) { return PLAIN_SEGMENT_BYTES[static_cast<unsigned char>(byte)]; })
               ? PlainReading::Refused
               : PlainReading::NotPlain;
  };
  enum ByteClass : uint8_t { Other, Colon, Semicolon, Open, Close, NotPlain };
  static constexpr std::array<ByteClass, 256> CLASSES = [] {
    std::array<ByteClass, 256> classes{};
    for (int byte = 0; byte < 256; ++byte) {
      if (!PLAIN_SEGMENT_BYTES[static_cast<std::size_t>(byte)]) {
        classes[static_cast<std::size_t>(byte)] = NotPlain;
      }
    }
    classes[':'] = Colon;
    classes[';'] = Semicolon;
    classes['('] = classes['['] = Open;
    classes[')'] = classes[']'] = Close;
    return classes;
  }();
  std::size_t depth = 0;
  std::size_t piece_start = 0;
  std::size_t colon = std::string_view::npos;
  for (std::size_t at = 0; at < text.size(); ++at) {
    while (CLASSES[static_cast<unsigned char>(text[at])] == Other) {
      if (++at == text.size()) {
        return read_piece(piece_start, text.size(), colon) ? PlainReading::Read
                                                           : PlainReading::Refused;
      }
    }
    switch (CLASSES[static_cast<unsigned char>(text[at])]) {
    case Other:
      break;
    case NotPlain:
      return PlainReading::NotPlain;
    case Colon:
      if (depth == 0 && colon == std::string_view::npos) colon = at;
      break;
    case Semicolon:
      if (depth != 0) break;
      if (!read_piece(piece_start, at, colon)) return refuse_from(at);
      piece_start = at + 1;
      colon = std::string_view::npos;
      break;
    case Open:
      ++depth;
      break;
    case Close:
      depth = depth == 0 ? 0 : depth - 1;
      break;
    }
  }
  return read_piece(piece_start, text.size(), colon) ? PlainReading::Read : PlainReading::Refused;
}

// Calls `visit(property, value)` for each declaration of a segment of a
// body, as `declaration_texts_from_source_segment` reads them; false when a
// piece is no plain declaration. `found` is scratch.
template <class Visit>
bool for_each_declaration_text(std::string_view text, std::vector<DeclarationView>& found,
                               Visit visit) {
  switch (read_plain_declarations(text, found)) {
  case PlainReading::Read:
    for (const auto& [property, value] : found) visit(property, value);
    return true;
  case PlainReading::Refused:
    return false;
  case PlainReading::NotPlain:
    break;
  }
  if (trim_white_space(text).empty()) return true;
  const bool braces =
      std::ranges::any_of(text, [](char byte) { return byte == '{' || byte == '}'; });
  // The piece on [piece_start, end) of `text`, whose first ":" outside
  // strings and brackets is at `colon` (npos: none): one scan of the
  // segment finds both the ";" that end pieces and the ":" in them.
  const auto read_piece = [&](std::size_t piece_start, std::size_t end, std::size_t colon) {
    std::string_view piece = trim_white_space(text.substr(piece_start, end - piece_start));
    while (!piece.empty() && piece.back() == ';')
      piece = trim_white_space(piece.substr(0, piece.size() - 1));
    if (piece.empty()) return true;
    if (braces &&
        std::ranges::any_of(piece, [](char byte) { return byte == '{' || byte == '}'; })) {
      return false;
    }
    // Only white space and ";" are trimmed away, so the ":" stays inside.
    if (colon == std::string_view::npos) return false;
    const std::size_t from = static_cast<std::size_t>(piece.data() - text.data());
    const std::string_view property = trim_white_space(text.substr(from, colon - from));
    const std::string_view value =
        trim_white_space(text.substr(colon + 1, from + piece.size() - colon - 1));
    if (property.empty() || value.empty() || !is_plain_property(property)) return false;
    visit(property, value);
    return true;
  };
  bool read = true;
  std::size_t piece_start = 0;
  std::size_t colon = std::string_view::npos;
  static constexpr ScanStops STOPS = scan_stops(";:");
  scan_outside_strings(text, STOPS, [&](std::size_t at, char byte, std::size_t depth) {
    if (depth != 0 || !read) return;
    if (byte == ':' && colon == std::string_view::npos) colon = at;
    if (byte != ';') return;
    read = read_piece(piece_start, at + 1, colon);
    piece_start = at + 1;
    colon = std::string_view::npos;
  });
  return read && read_piece(std::min(piece_start, text.size()), text.size(), colon);
}

// Appends the property (lower-cased unless custom), ": ", the value and ";".
// `property` and `value` may be views into `source`: where the text there
// already reads so (a lower-case or custom property, ": ", the value and
// ";"), it is copied at once.
void append_declaration_text(std::string& out, std::string_view property, std::string_view value,
                             std::string_view source = {}) {
  const char* const value_end = value.data() + value.size();
  if (!source.empty() && property.data() >= source.data() &&
      value_end < source.data() + source.size() && *value_end == ';' &&
      value.data() == property.data() + property.size() + 2 &&
      property.data()[property.size()] == ':' && property.data()[property.size() + 1] == ' ' &&
      (property.starts_with("--") ||
       std::ranges::none_of(property, [](char byte) { return byte >= 'A' && byte <= 'Z'; }))) {
    out.append(property.data(), static_cast<std::size_t>(value_end + 1 - property.data()));
    return;
  }
  const std::size_t start = out.size();
  out += property;
  if (!property.starts_with("--")) {
    for (std::size_t at = start; at < out.size(); ++at) {
      out[at] = zavel_syntax::keyword::fold_ascii(out[at]);
    }
  }
  out += ": ";
  out += value;
  out += ';';
}

struct BlockParts {
  std::string_view prelude{};  // trimmed, before the "{"
  std::string_view body{};     // between the braces
  uint64_t body_start = 0;
  uint64_t body_end = 0;
};

std::optional<BlockParts> block_parts(const TransformIrV0& ir, const IrNodeV0& node) {
  const auto block = transform_ir::node_block(ir, node);
  if (!block || block->open_start < node.start || block->close_start < block->open_end ||
      block->close_end > node.end || !is_text_range(ir.source, node.start, block->open_start) ||
      !is_text_range(ir.source, block->open_end, block->close_start)) {
    return std::nullopt;
  }
  const std::string_view source = ir.source;
  return BlockParts{
      .prelude = trim_white_space(source.substr(node.start, block->open_start - node.start)),
      .body = source.substr(block->open_end, block->close_start - block->open_end),
      .body_start = block->open_end,
      .body_end = block->close_start,
  };
}

// One piece of flat text the walk wrote, by offsets into its output: a
// style rule whose selector is `head` bytes, a conditional group rule whose
// prelude is, or a declaration whose property is.
// A declaration's url() values are `url_count` spans of the walk's `urls`
// from `url_first`; a plain rule's selector holds `commas` commas.
struct FlatPiece {
  enum class Kind : uint8_t { Rule, Group, Declaration };
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t head = 0;
  Kind kind = Kind::Rule;
  uint32_t url_first = 0;
  uint32_t url_count = 0;
  uint32_t commas = 0;
};

constexpr bool is_ascii_name_byte(char byte) {
  return zavel_syntax::keyword::is_ascii_letter(byte) || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '_';
}

bool holds_url_function(std::string_view text) {
  for (std::size_t at = text.find('('); at != std::string_view::npos; at = text.find('(', at + 1)) {
    if (at >= 3 && CssKeywordText(text.substr(at - 3, 3)).equals("url")) return true;
  }
  return false;
}

// The places where `text` (free of escapes) may call url(): "url(" in any
// case, not inside a longer name. Strings are not told apart, so a url()
// in one counts too.
std::size_t url_call_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find('('); at != std::string_view::npos; at = text.find('(', at + 1)) {
    if (at >= 3 && CssKeywordText(text.substr(at - 3, 3)).equals("url") &&
        (at == 3 || !continues_name(text[at - 4]))) {
      ++count;
    }
  }
  return count;
}

// Whether the parser reads `selector`, written as a rule's selector list,
// as one selector node per piece between its commas and nothing else: the
// pieces use only names, classes, ids, pseudo-classes, "*" and combinators,
// with no argument list that could hold selectors of its own. `commas`
// gets the number of pieces less one.
bool is_plain_selector_list(std::string_view selector, uint32_t& commas) {
  static constexpr std::array<bool, 256> PLAIN = [] {
    std::array<bool, 256> plain{};
    for (int byte = 0; byte < 256; ++byte) {
      plain[static_cast<std::size_t>(byte)] = is_ascii_name_byte(static_cast<char>(byte)) ||
                                              is_white_space_byte(static_cast<char>(byte));
    }
    for (const char byte : {'>', '+', '~', '.', '#', ':', '*'})
      plain[static_cast<unsigned char>(byte)] = true;
    return plain;
  }();
  const auto is_combinator = [](char byte) { return byte == '>' || byte == '+' || byte == '~'; };
  const auto is_plain_piece = [&](std::string_view piece) {
    piece = trim_white_space(piece);
    return !piece.empty() && !is_combinator(piece.front()) && !is_combinator(piece.back()) &&
           piece.back() != ':' && piece.back() != '.' && piece.back() != '#';
  };
  std::size_t piece_start = 0;
  for (std::size_t at = 0; at < selector.size(); ++at) {
    const char byte = selector[at];
    if (PLAIN[static_cast<unsigned char>(byte)]) continue;
    if (byte != ',' || !is_plain_piece(selector.substr(piece_start, at - piece_start)))
      return false;
    piece_start = at + 1;
    ++commas;
  }
  return is_plain_piece(selector.substr(piece_start));
}

// Whether the parser reads `property: value;` in a style rule as one
// declaration holding one value and, inside it, nothing but its url()
// values.
bool is_plain_declaration(std::string_view property, std::string_view value) {
  return std::ranges::all_of(property, is_ascii_name_byte) &&
         std::ranges::none_of(value, [](char byte) { return byte == '\\' || byte == ';'; });
}

// Whether the parser reads `prelude` of a conditional group rule without
// nodes of its own.
bool is_plain_group_prelude(std::string_view prelude) {
  return prelude.find_first_of("\\;{}\"'") == std::string_view::npos &&
         !holds_url_function(prelude);
}

// One nested child of a body.
struct NestedRuleNode {
  std::string_view selector_or_prelude{};  // a view into the IR's source
  IrNodeIdV0 node = 0;
  BlockParts parts{};  // of `node`
  bool conditional = false;
};

class Unwrapper {
public:
  Unwrapper(const TransformIrV0& ir, StyleDialect dialect) : ir_(ir), dialect_(dialect) {}

  // Appends to `out` a space and each flat rule text of the body of `id`
  // (a node of the IR, whose block is `parts`) under `selector`, in output
  // order, and to `texts`, when given, the span of each (without its
  // space). False, with both as they were, when the body gives nothing.
  bool unwrap(std::string_view selector, IrNodeIdV0 id, const BlockParts& parts,
              bool nesting_required, std::string& out, std::vector<IrByteSpanV0>* texts) {
    const std::size_t out_size = out.size();
    const std::size_t text_count = texts != nullptr ? texts->size() : 0;
    const std::size_t piece_count = pieces_ != nullptr ? pieces_->size() : 0;
    const std::size_t url_count = urls_.size();
    const bool plain = plain_;
    if (unwrap_body(selector, id, parts, nesting_required, out, texts) && out.size() > out_size) {
      return true;
    }
    out.resize(out_size);
    if (texts != nullptr) texts->resize(text_count);
    if (pieces_ != nullptr) pieces_->resize(piece_count);
    urls_.resize(url_count);
    plain_ = plain;
    return false;
  }

  // From now on, `unwrap` also notes each piece it writes in `pieces`
  // (none: it stops), and whether all are plain.
  void record_pieces(std::vector<FlatPiece>* pieces) {
    pieces_ = pieces;
    urls_.clear();
    plain_ = true;
  }

  // The url() values of the pieces noted, by offsets into the output.
  std::span<const IrByteSpanV0> url_values() const { return urls_; }

  // Whether every piece written since `record_pieces` is one whose lowering
  // `build_fragment` knows.
  bool plain() const { return plain_; }

private:
  bool unwrap_body(std::string_view selector, IrNodeIdV0 id, const BlockParts& parts,
                   bool nesting_required, std::string& out, std::vector<IrByteSpanV0>* texts) {
    // This body's nested children and the selectors expanded for them live
    // in buffers of the walk, the deeper bodies' after them.
    const std::size_t depth = depth_;
    if (selectors_.size() <= depth) selectors_.emplace_back();
    const std::size_t nested_first = nested_.size();
    struct Leave {
      Unwrapper& walk;
      std::size_t depth;
      std::size_t nested_first;
      ~Leave() {
        walk.depth_ = depth;
        walk.nested_.resize(nested_first);
      }
    } leave{*this, depth, nested_first};
    ++depth_;
    // Lowering lists children in document order already.
    const std::span<const IrNodeIdV0> listed = transform_ir::node_children(ir_, ir_.nodes[id]);
    std::vector<IrNodeIdV0> sorted;
    std::span<const IrNodeIdV0> children = listed;
    if (!std::ranges::all_of(listed, [&](IrNodeIdV0 child) { return child < ir_.nodes.size(); }) ||
        !transform_ir::is_in_document_order(ir_, listed)) {
      for (const IrNodeIdV0 child : listed) {
        if (child < ir_.nodes.size()) sorted.push_back(child);
      }
      sorted = transform_ir::nodes_in_document_order(ir_, sorted);
      children = sorted;
    }

    // The flat rule of the body's own declarations, written in place; it
    // goes when there are none.
    const std::size_t rule_start = out.size();
    out += ' ';
    out += selector;
    out += " {";
    const std::size_t empty_rule = out.size();
    const std::size_t rule_piece = pieces_ != nullptr ? pieces_->size() : 0;
    if (pieces_ != nullptr) pieces_->push_back({rule_start + 1, 0, selector.size()});
    uint64_t segment_start = parts.body_start;
    for (const IrNodeIdV0 child : children) {
      const IrNodeV0& node = ir_.nodes[child];
      if (node.deleted || (node.kind != IrNodeKindV0::Rule && node.kind != IrNodeKindV0::AtRule)) {
        continue;
      }
      if (node.start < segment_start || node.end > parts.body_end) return false;
      if (!read_segment(segment_start, node.start, nested_.size() == nested_first, children, out)) {
        return false;
      }
      segment_start = node.end;
      std::optional<NestedRuleNode> read = read_nested(node);
      if (!read) return false;
      nested_.push_back(*read);
    }
    const std::size_t nested_end = nested_.size();
    const bool any_nested = nested_end != nested_first;
    if (!read_segment(segment_start, parts.body_end, !any_nested, children, out)) return false;
    if (nesting_required && !any_nested) return false;
    if (any_nested && dialect_ == StyleDialect::Css && !parents_share_specificity(selector)) {
      return false;
    }
    if (out.size() == empty_rule) {
      out.resize(rule_start);
      if (pieces_ != nullptr) pieces_->pop_back();  // it holds no declaration
    } else {
      out += " }";
      if (texts != nullptr) texts->emplace_back(rule_start + 1, out.size());
      if (pieces_ != nullptr) {
        FlatPiece& rule = (*pieces_)[rule_piece];
        rule.end = out.size();
        plain_ = plain_ && is_plain_selector_list(selector, rule.commas);
      }
    }

    for (std::size_t at = nested_first; at < nested_end; ++at) {
      // Deeper bodies push past `nested_end` and take theirs back.
      const NestedRuleNode child = nested_[at];
      if (!child.conditional) {
        std::string& expanded = selectors_[depth];
        expanded.clear();
        if (!expand_into(selector, child.selector_or_prelude, scratch_, expanded) ||
            !unwrap(expanded, child.node, child.parts, false, out, texts)) {
          return false;
        }
        continue;
      }
      const std::size_t group_start = out.size();
      out += ' ';
      out += child.selector_or_prelude;
      out += " {";
      const std::size_t group = pieces_ != nullptr ? pieces_->size() : 0;
      if (pieces_ != nullptr) {
        pieces_->push_back(
            {group_start + 1, 0, child.selector_or_prelude.size(), FlatPiece::Kind::Group});
        plain_ = plain_ && is_plain_group_prelude(child.selector_or_prelude);
      }
      if (!unwrap(selector, child.node, child.parts, false, out, nullptr)) return false;
      out += " }";
      if (pieces_ != nullptr) (*pieces_)[group].end = out.size();
      if (texts != nullptr) texts->emplace_back(group_start + 1, out.size());
    }
    return true;
  }

  // Appends the declarations of the body text on [start, end) to `out`,
  // each after a space; after a nested rule only blank text may follow,
  // since a declaration there applies after it in the cascade of current
  // CSS (and before it in older readings).
  // `children` are the body's nodes in document order.
  bool read_segment(uint64_t start, uint64_t end, bool before_nested,
                    std::span<const IrNodeIdV0> children, std::string& out) {
    if (end < start || !is_text_range(ir_.source, start, end)) return false;
    bool any = false;
    const bool read = for_each_declaration_text(
        std::string_view(ir_.source).substr(start, end - start), declarations_,
        [&](std::string_view property, std::string_view value) {
          any = true;
          if (!before_nested) return;
          out += ' ';
          const std::size_t start = out.size();
          append_declaration_text(out, property, value, ir_.source);
          if (pieces_ == nullptr) return;
          FlatPiece piece{start, out.size(), property.size(), FlatPiece::Kind::Declaration};
          plain_ = plain_ && is_plain_declaration(property, value) &&
                   note_url_values(piece, property, value, start + property.size() + 2, children);
          pieces_->push_back(piece);
        });
    return read && (before_nested || !any);
  }

  // Notes in `urls_` where the url() values of the declaration of
  // `property` and `value`, views into the source, stand once its value is
  // written again at `written` of the output, taken from the declaration's
  // own nodes among `children`; false when those do not show them as
  // lowering reads them: a url() each, in order, inside the value, the
  // value the declaration's only child.
  bool note_url_values(FlatPiece& piece, std::string_view property, std::string_view value,
                       uint64_t written, std::span<const IrNodeIdV0> children) {
    piece.url_first = static_cast<uint32_t>(urls_.size());
    const std::size_t count = url_call_count(value);
    if (count == 0) return true;
    const uint64_t value_start = static_cast<uint64_t>(value.data() - ir_.source.data());
    const uint64_t value_end = value_start + value.size();
    // The declaration node starts before its value, and no later child
    // starts before the value ends.
    const auto after = std::ranges::upper_bound(children, value_start, {},
                                                [&](IrNodeIdV0 id) { return ir_.nodes[id].start; });
    if (after == children.begin()) return false;
    const IrNodeV0& declaration = ir_.nodes[*std::prev(after)];
    const std::span<const IrNodeIdV0> values = transform_ir::node_children(ir_, declaration);
    if (declaration.kind != IrNodeKindV0::Declaration || declaration.deleted ||
        declaration.start != static_cast<uint64_t>(property.data() - ir_.source.data()) ||
        declaration.end < value_end || values.size() != 1 ||
        ir_.nodes[values.front()].kind != IrNodeKindV0::Value) {
      return false;
    }
    const std::span<const IrNodeIdV0> urls =
        transform_ir::node_children(ir_, ir_.nodes[values.front()]);
    if (urls.size() != count) return false;
    uint64_t after_last = value_start;
    for (const IrNodeIdV0 id : urls) {
      const IrNodeV0& url = ir_.nodes[id];
      if (url.kind != IrNodeKindV0::UrlValue || url.deleted || url.start < after_last ||
          url.end > value_end || url.end < url.start + 5 ||
          !transform_ir::node_children(ir_, url).empty() ||
          !CssKeywordText(std::string_view(ir_.source).substr(url.start, 4)).equals("url(") ||
          ir_.source[url.end - 1] != ')') {
        return false;
      }
      urls_.emplace_back(written + (url.start - value_start), written + (url.end - value_start));
      after_last = url.end;
    }
    piece.url_count = static_cast<uint32_t>(count);
    return true;
  }

  std::optional<NestedRuleNode> read_nested(const IrNodeV0& node) {
    const std::optional<BlockParts> parts = block_parts(ir_, node);
    if (!parts || trim_white_space(parts->body).empty()) return std::nullopt;
    if (node.kind == IrNodeKindV0::Rule) {
      // A selector that does not split fails its expansion.
      if (parts->prelude.empty()) return std::nullopt;
      return NestedRuleNode{parts->prelude, node.id, *parts, false};
    }
    if (std::optional<std::string_view> selector = nest_at_rule_selector(parts->prelude)) {
      if (!reads_as_rule_selector(*selector, dialect_)) return std::nullopt;
      return NestedRuleNode{*selector, node.id, *parts, false};
    }
    if (!is_supported_nested_conditional_group_rule(parts->prelude)) return std::nullopt;
    return NestedRuleNode{parts->prelude, node.id, *parts, true};
  }

  const TransformIrV0& ir_;
  StyleDialect dialect_;
  std::vector<FlatPiece>* pieces_ = nullptr;
  std::vector<IrByteSpanV0> urls_;  // url() values of the pieces, by offsets into the output
  bool plain_ = true;
  // Buffers the walk reuses from body to body.
  std::size_t depth_ = 0;               // of the body being read
  std::deque<std::string> selectors_;   // the selector expanded at each depth
  std::vector<NestedRuleNode> nested_;  // the nested children of the bodies open
  ExpansionScratch scratch_;
  std::vector<DeclarationView> declarations_;  // of the segment being read
};

// What building a fragment reuses from one to the next.
struct FragmentScratch {
  std::vector<std::pair<IrNodeIdV0, uint64_t>> holders;
  std::vector<uint32_t> next_slot;
  std::vector<std::size_t> open_blocks;
};

// `build_fragment` for pieces without a group: each rule a root, its
// selectors and then its declarations its children, each declaration's
// value its only child, and the url() values the value's. Each node's
// children follow the children of the nodes before it in `child_ids`, as
// lowering lays them out, so every list is written in one pass, with the
// nodes. Every block is a rule's at the top level: its declarations and
// values lie in its body, its selectors and the rule itself in none.
void build_flat_rules(TransformIrV0& fragment, std::string_view text,
                      std::span<const FlatPiece> pieces, std::span<const IrByteSpanV0> urls,
                      uint64_t base, std::size_t node_count, std::size_t child_count) {
  std::vector<IrNodeV0>& nodes = fragment.nodes;
  std::vector<IrNodeIdV0>& child_ids = fragment.child_ids;
  // Both tables at their final sizes at once, then written by index.
  nodes.resize(node_count);
  child_ids.assign(child_count, 0);
  IrNodeIdV0 next = 0;  // the id of the next node
  uint32_t slot = 0;    // where the list of the next node's children starts
  // Adds a node of `children` children, the `index`th child of `parent`.
  const auto add = [&](uint64_t start, uint64_t end, IrNodeKindV0 kind,
                       std::optional<IrNodeIdV0> parent, uint32_t index, uint32_t children,
                       std::optional<transform_ir::IrBlockIndexV0> enclosing) {
    const IrNodeIdV0 id = next++;
    IrNodeV0& node = nodes[id];
    node.parent = parent;
    node.child_list = {.first = slot, .count = children};
    slot += children;
    node.id = id;
    node.start = start;
    node.end = end;
    node.order_key = id;
    node.enclosing_block_index = enclosing;
    node.kind = kind;
    if (parent) child_ids[nodes[*parent].child_list.first + index] = id;
    return id;
  };
  for (std::size_t i = 0; i < pieces.size();) {
    const FlatPiece& rule_piece = pieces[i];
    std::size_t declarations_end = i + 1;
    while (declarations_end < pieces.size() &&
           pieces[declarations_end].kind == FlatPiece::Kind::Declaration) {
      ++declarations_end;
    }
    const uint64_t start = rule_piece.start - base;
    const uint64_t end = rule_piece.end - base;
    const uint64_t open = start + rule_piece.head + 1;  // after the selector and a space
    const auto block = static_cast<transform_ir::IrBlockIndexV0>(fragment.block_spans.size());
    fragment.block_spans.push_back({start, open, open + 1, end - 1, end});
    const uint32_t selectors = rule_piece.commas + 1;
    const auto children = static_cast<uint32_t>(selectors + (declarations_end - i - 1));
    const IrNodeIdV0 rule =
        add(start, end, IrNodeKindV0::Rule, std::nullopt, 0, children, std::nullopt);
    nodes[rule].block_index = block;
    fragment.roots.push_back(rule);
    uint64_t selector_start = start;
    uint32_t index = 0;
    for (std::size_t at = rule_piece.commas == 0 ? std::string_view::npos : text.find(',', start);
         at < start + rule_piece.head; at = text.find(',', at + 1)) {
      add(selector_start, at, IrNodeKindV0::Selector, rule, index++, 0, std::nullopt);
      selector_start = at + 1;
    }
    add(selector_start, open, IrNodeKindV0::Selector, rule, index++, 0, std::nullopt);
    for (std::size_t d = i + 1; d < declarations_end; ++d) {
      const FlatPiece& piece = pieces[d];
      const uint64_t declaration_start = piece.start - base;
      const uint64_t declaration_end = piece.end - base;
      const IrNodeIdV0 declaration = add(declaration_start, declaration_end,
                                         IrNodeKindV0::Declaration, rule, index++, 1, block);
      // After the ":", before the ";".
      const IrNodeIdV0 value = add(declaration_start + piece.head + 1, declaration_end - 1,
                                   IrNodeKindV0::Value, declaration, 0, piece.url_count, block);
      uint32_t url_index = 0;
      for (const auto& [url_start, url_end] : urls.subspan(piece.url_first, piece.url_count)) {
        add(url_start - base, url_end - base, IrNodeKindV0::UrlValue, value, url_index++, 0, block);
      }
    }
    i = declarations_end;
  }
  assert(next == node_count && "the flat rules' nodes were counted as they are written");
}

// Makes `fragment` (empty) the fragment of the flat text `text`, which the
// walk wrote as `pieces` (their offsets `base` past the text's start), as
// lowering it among the text around it gives it: a style rule is a rule
// node owning its block, a selector node per piece between the commas of
// its selector (the last up to the "{"), and a declaration node per
// declaration with the value after its ":" as one value node; a
// conditional group rule is an at-rule node owning its block, and its body
// is the block of the list of rules it holds, from the first "{" to the
// last "}" in it. Nodes in document order, each a child of the innermost
// one holding it; the blocks are the fragment's own, by start, with each
// node's `block_index` and `enclosing_block_index` into them. Built in
// place, while the walk's output is still in the cache, so that the
// request placing it reads each fragment once.
void build_fragment(TransformIrV0& fragment, std::string_view text,
                    std::span<const FlatPiece> pieces, std::span<const IrByteSpanV0> urls,
                    uint64_t base, std::string_view language, FragmentScratch& scratch) {
  using transform_ir::IrBlockSpanV0;
  // Built and moved in: assigning to an empty string takes the general
  // replacement's path, several times the instructions of a copy.
  fragment.source = std::string(text);
  fragment.language = std::string(language);
  fragment.source_len = fragment.source.size();
  fragment.source_parses_cleanly = true;
  std::vector<IrNodeV0>& nodes = fragment.nodes;
  std::vector<IrBlockSpanV0>& blocks = fragment.block_spans;
  // Each vector is allocated once: a rule is a rule node, a selector node
  // and one more per comma, a declaration two nodes.
  std::size_t node_count = 0;
  std::size_t block_count = 0;
  std::size_t root_count = 0;
  std::size_t child_count = 0;
  bool groups = false;
  uint64_t top_level_end = 0;
  for (const FlatPiece& piece : pieces) {
    if (piece.kind == FlatPiece::Kind::Declaration) {
      node_count += 2 + piece.url_count;
      child_count += 2 + piece.url_count;  // under its rule, its value, its url() values
      continue;
    }
    const bool rule = piece.kind == FlatPiece::Kind::Rule;
    groups = groups || !rule;
    node_count += rule ? 2 + piece.commas : 1;
    child_count += rule ? 1 + piece.commas : 0;
    block_count += rule ? 1 : 2;
    if (piece.start >= top_level_end) {
      ++root_count;
      top_level_end = piece.end;
    }
  }
  nodes.reserve(node_count);
  blocks.reserve(block_count);
  fragment.roots.reserve(root_count);
  // The node table is memory an earlier run left, long out of the cache:
  // asking for all its lines at once lets their fetches overlap, where each
  // store would wait for its own.
  {
    const char* at = reinterpret_cast<const char*>(nodes.data());
    const char* const end = at + node_count * sizeof(IrNodeV0);
    for (; at < end; at += 64) __builtin_prefetch(at, 1);
  }
  if (!groups) {
    build_flat_rules(fragment, text, pieces, urls, base, node_count, child_count);
    return;
  }
  // The nodes holding the one being added, innermost last, with their ends.
  std::vector<std::pair<IrNodeIdV0, uint64_t>>& holders = scratch.holders;
  holders.clear();
  const auto add = [&](uint64_t start, uint64_t end, IrNodeKindV0 kind) {
    while (!holders.empty() && holders.back().second <= start) holders.pop_back();
    const IrNodeIdV0 id = nodes.size();
    // Written in place: a 96-byte temporary would be copied in with a
    // string move, whose start-up costs more than the node's stores.
    IrNodeV0& node = nodes.emplace_back();
    if (!holders.empty()) node.parent = holders.back().first;
    node.id = id;
    node.start = start;
    node.end = end;
    node.order_key = id;
    node.kind = kind;
    return id;
  };
  const auto own_block = [&](IrNodeIdV0 id, uint64_t open) {
    const IrNodeV0& node = nodes[id];
    nodes[id].block_index = static_cast<transform_ir::IrBlockIndexV0>(blocks.size());
    blocks.push_back({node.start, open, open + 1, node.end - 1, node.end});
  };
  std::optional<transform_ir::IrBlockIndexV0> rule_block;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const FlatPiece& piece = pieces[i];
    const uint64_t start = piece.start - base;
    const uint64_t end = piece.end - base;
    switch (piece.kind) {
    case FlatPiece::Kind::Rule: {
      const IrNodeIdV0 rule = add(start, end, IrNodeKindV0::Rule);
      const uint64_t open = start + piece.head + 1;  // after the selector and a space
      rule_block = static_cast<transform_ir::IrBlockIndexV0>(blocks.size());
      own_block(rule, open);
      holders.emplace_back(rule, end);
      uint64_t selector_start = start;
      for (std::size_t at = piece.commas == 0 ? std::string_view::npos : text.find(',', start);
           at < start + piece.head; at = text.find(',', at + 1)) {
        add(selector_start, at, IrNodeKindV0::Selector);
        selector_start = at + 1;
      }
      add(selector_start, open, IrNodeKindV0::Selector);
      break;
    }
    case FlatPiece::Kind::Group: {
      const IrNodeIdV0 group = add(start, end, IrNodeKindV0::AtRule);
      const uint64_t open = start + piece.head + 1;
      own_block(group, open);
      holders.emplace_back(group, end);
      // The list of rules of its body: its first rule follows, and the last
      // one's "}" comes before the group's " }".
      const FlatPiece& first = pieces[i + 1];
      const uint64_t first_open = first.start - base + first.head + 1;
      blocks.push_back({open + 1, first_open, first_open + 1, end - 3, end - 2});
      break;
    }
    case FlatPiece::Kind::Declaration: {
      const IrNodeIdV0 declaration = add(start, end, IrNodeKindV0::Declaration);
      holders.emplace_back(declaration, end);
      // After the ":", before the ";".
      const IrNodeIdV0 value = add(start + piece.head + 1, end - 1, IrNodeKindV0::Value);
      holders.emplace_back(value, end - 1);
      for (const auto& [url_start, url_end] : urls.subspan(piece.url_first, piece.url_count)) {
        add(url_start - base, url_end - base, IrNodeKindV0::UrlValue);
      }
      for (IrNodeIdV0 id = declaration; id < nodes.size(); ++id) {
        nodes[id].enclosing_block_index = rule_block;
      }
      break;
    }
    }
  }
  // Each node's children in one array, laid out in node order, as lowering
  // lays them out.
  std::vector<uint32_t>& next_slot = scratch.next_slot;
  next_slot.assign(nodes.size(), 0);
  for (const IrNodeV0& node : nodes) {
    if (node.parent) ++next_slot[*node.parent];
  }
  uint32_t first = 0;
  for (std::size_t id = 0; id < nodes.size(); ++id) {
    const uint32_t count = next_slot[id];
    nodes[id].child_list = {.first = first, .count = count};
    next_slot[id] = first;
    first += count;
  }
  fragment.child_ids.assign(first, 0);
  for (const IrNodeV0& node : nodes) {
    if (node.parent) {
      fragment.child_ids[next_slot[*node.parent]++] = node.id;
    } else {
      fragment.roots.push_back(node.id);
    }
  }
  helpers::ir_transaction::assign_fragment_enclosing_blocks(fragment, scratch.open_blocks);
}

// Whether a style rule lies below `id` in `ir`: then `id` is nested.
bool has_style_rule_ancestor(const TransformIrV0& ir, const IrNodeV0& node) {
  std::optional<IrNodeIdV0> above = node.parent;
  for (std::size_t steps = 0; above && *above < ir.nodes.size() && steps < ir.nodes.size();
       ++steps) {
    const IrNodeV0& parent = ir.nodes[*above];
    if (parent.kind == IrNodeKindV0::Rule) return true;
    above = parent.parent;
  }
  return false;
}

// The pass's edits, gathered from the outermost rules met in document order.
class UnwrapEdits {
public:
  // `anchors`: whether each rule is the only live rule on its span.
  UnwrapEdits(const TransformIrV0& ir, StyleDialect dialect, bool anchors)
      : ir_(ir), dialect_(dialect), anchors_(anchors), unwrapper_(ir, dialect),
        building_(dialect == StyleDialect::Css) {
    // Mostly each rule at the top level is one.
    result_.edits.reserve(ir.roots.size());
    if (anchors) result_.anchors.reserve(ir.roots.size());
  }

  // Unwraps `node`, an outermost live rule, when its body reads so and it
  // starts past the last rule unwrapped.
  void visit(const IrNodeV0& node) {
    if (node.start < unwrapped_end_) return;
    const std::optional<BlockParts> parts = block_parts(ir_, node);
    if (!parts || parts->prelude.empty() ||
        !helpers::selectors::split_css_selector_list_views(parts->prelude, scratch_.parents) ||
        holds_nesting_selector(parts->prelude) || holds_comment(parts->body, dialect_)) {
      return;
    }
    const std::string_view text =
        std::string_view(ir_.source).substr(node.start, node.end - node.start);
    if (text.find("#{") != std::string_view::npos || text.find("@{") != std::string_view::npos) {
      return;
    }
    flat_.clear();
    pieces_.clear();
    unwrapper_.record_pieces(building_ ? &pieces_ : nullptr);
    if (!unwrapper_.unwrap(parts->prelude, node.id, *parts, true, flat_, nullptr)) return;
    if (flat_.size() - 1 > std::max(MIN_FLAT_BYTES, FLAT_GROWTH * text.size())) return;
    result_.edits.push_back({flat_.substr(1), node.start, node.end, RULE_TARGET});
    if (anchors_) result_.anchors.push_back(node.id);
    unwrapped_end_ = node.end;
    building_ = building_ && unwrapper_.plain();
    if (building_) {
      if (result_.built.empty()) result_.built.reserve(result_.edits.capacity());
      build_fragment(result_.built.emplace_back(), result_.edits.back().text, pieces_,
                     unwrapper_.url_values(), 1, ir_.language, fragment_scratch_);
    }
  }

  NestingUnwrapEditsV0 take() && {
    if (!building_) result_.built.clear();
    return std::move(result_);
  }

private:
  const TransformIrV0& ir_;
  StyleDialect dialect_;
  bool anchors_;
  Unwrapper unwrapper_;
  // The fragments are built only where the parser's reading of CSS is
  // known piece by piece.
  bool building_;
  uint64_t unwrapped_end_ = 0;
  NestingUnwrapEditsV0 result_;
  ExpansionScratch scratch_;
  std::vector<FlatPiece> pieces_;
  FragmentScratch fragment_scratch_;
  std::string flat_;  // a space, then the flat rules of a candidate joined by spaces
};

}  // namespace

std::optional<std::string> expand_nested_selector(std::string_view parent,
                                                  std::string_view nested) {
  ExpansionScratch scratch;
  std::string expanded;
  if (!expand_into(parent, nested, scratch, expanded)) return std::nullopt;
  return expanded;
}

std::optional<std::string> parse_nest_at_rule_selector(std::string_view prelude) {
  const std::optional<std::string_view> selector = nest_at_rule_selector(prelude);
  if (!selector) return std::nullopt;
  return std::string(*selector);
}

bool is_supported_nested_conditional_group_rule(std::string_view prelude) {
  const std::string_view text = trim_white_space(prelude);
  return std::ranges::any_of(CONDITIONAL_GROUP_AT_KEYWORDS, [&](std::string_view keyword) {
    return helpers::identifiers::begins_with_at_keyword(text, keyword);
  });
}

std::optional<std::vector<std::string>>
declaration_texts_from_source_segment(std::string_view text) {
  std::vector<std::string> declarations;
  std::vector<DeclarationView> found;
  if (!for_each_declaration_text(text, found,
                                 [&](std::string_view property, std::string_view value) {
                                   declarations.emplace_back();
                                   append_declaration_text(declarations.back(), property, value);
                                 })) {
    return std::nullopt;
  }
  return declarations;
}

std::optional<std::string_view> rule_body_from_ir(const TransformIrV0& ir, IrNodeIdV0 id) {
  if (id >= ir.nodes.size()) return std::nullopt;
  const std::optional<BlockParts> parts = block_parts(ir, ir.nodes[id]);
  if (!parts) return std::nullopt;
  return parts->body;
}

std::optional<std::vector<std::string>>
unwrap_nested_rule_body_from_ir(const TransformIrV0& ir, StyleDialect dialect,
                                std::string_view selector, IrNodeIdV0 id, bool nesting_required) {
  if (id >= ir.nodes.size()) return std::nullopt;
  const std::optional<BlockParts> parts = block_parts(ir, ir.nodes[id]);
  if (!parts) return std::nullopt;
  std::string flat;
  std::vector<IrByteSpanV0> texts;
  if (!Unwrapper(ir, dialect).unwrap(selector, id, *parts, nesting_required, flat, &texts)) {
    return std::nullopt;
  }
  std::vector<std::string> rules;
  rules.reserve(texts.size());
  for (const auto& [start, end] : texts) rules.push_back(flat.substr(start, end - start));
  return rules;
}

NestingUnwrapEditsV0 nesting_unwrap_edits(const TransformIrV0& ir, StyleDialect dialect) {
  // Any class or id rule of a Less sheet may be called as a mixin, here or
  // in a sheet that imports it, and the call takes its nested rules along.
  if (dialect == StyleDialect::Less || ir.parse_error_count != 0 || !ir.parse_error_spans.empty()) {
    return {};
  }
  // When the live rules start ever later in node order, as lowering lists
  // them, they come in document order, no two share a span, and each
  // candidate is the only rule on its own: the request may take it as its
  // anchor without a search. Each candidate is then unwrapped as the scan
  // meets it, while the nodes of its body, which follow it, are read into
  // the cache once for the walk and the scan.
  // An outermost live rule: most rules are nested, and the first rule above
  // settles them without a walk to the root.
  const auto is_candidate = [&](const IrNodeV0& node) {
    return node.kind == IrNodeKindV0::Rule && !node.deleted && !has_style_rule_ancestor(ir, node) &&
           !zavel_transform_cst::transform_ir::node_is_hidden(ir, node);
  };
  {
    UnwrapEdits walk(ir, dialect, true);
    std::optional<uint64_t> last_rule_start;
    bool in_order = true;
    const IrNodeV0* const nodes_end = ir.nodes.data() + ir.nodes.size();
    for (const IrNodeV0& node : ir.nodes) {
      // The walk of a candidate reads the nodes after it before the scan
      // does: fetched ahead, they arrive while the walk works.
      if (nodes_end - &node > 24) __builtin_prefetch(&node + 24);
      if (node.kind != IrNodeKindV0::Rule || node.deleted) continue;
      if (last_rule_start && node.start <= *last_rule_start) {
        in_order = false;
        break;
      }
      last_rule_start = node.start;
      if (is_candidate(node)) walk.visit(node);
    }
    if (in_order) return std::move(walk).take();
  }
  std::vector<IrNodeIdV0> candidates;
  for (const IrNodeV0& node : ir.nodes) {
    if (is_candidate(node)) candidates.push_back(node.id);
  }
  candidates = transform_ir::nodes_in_document_order(ir, candidates);
  UnwrapEdits walk(ir, dialect, false);
  for (const IrNodeIdV0 id : candidates) walk.visit(ir.nodes[id]);
  return std::move(walk).take();
}

IrHelperResult<uint64_t> unwrap_css_nesting_with_ir_transaction_on_ir(TransformIrV0& ir,
                                                                      StyleDialect dialect,
                                                                      NestingFragments fragments) {
  NestingUnwrapEditsV0 unwrapped = nesting_unwrap_edits(ir, dialect);
  if (unwrapped.edits.empty()) return 0;
  if (fragments == NestingFragments::Lowered) unwrapped.built.clear();
  // A commit whose printing failed would stand; the IR the pass found
  // comes back instead.
  return helpers::ir_transaction::replace_ir_nodes_with_inserted_ir_roots_in_ir(
      ir, PASS_ID, unwrapped.edits, std::move(unwrapped.built), dialect,
      helpers::ir_transaction::OnPrintingFailure::RestoreIr, unwrapped.anchors);
}

}  // namespace zavel_transform_passes::domains::nesting
