#include "zavel-transform-passes/src/domains/color.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"
#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <vector>

namespace zavel_transform_passes::domains::color {
namespace {

namespace lattice = zavel_value_lattice;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;
using lattice::color::SrgbColor;
using lattice::color::SrgbColorWithAlpha;
using lattice::functions::StaticFunctionRow;
using runtime::lex_cache::LexToken;
using runtime::lex_cache::LexTokenList;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;

// Sorted, so that a look-up is a binary search.
constexpr std::array<std::string_view, 50> COLOR_REFERENCE_PROPERTIES = {
    "-webkit-mask",
    "-webkit-mask-image",
    "accent-color",
    "background",
    "background-color",
    "background-image",
    "border",
    "border-block",
    "border-block-color",
    "border-block-end",
    "border-block-end-color",
    "border-block-start",
    "border-block-start-color",
    "border-bottom",
    "border-bottom-color",
    "border-color",
    "border-image",
    "border-image-source",
    "border-inline",
    "border-inline-color",
    "border-inline-end",
    "border-inline-end-color",
    "border-inline-start",
    "border-inline-start-color",
    "border-left",
    "border-left-color",
    "border-right",
    "border-right-color",
    "border-top",
    "border-top-color",
    "box-shadow",
    "caret-color",
    "color",
    "column-rule",
    "column-rule-color",
    "fill",
    "filter",
    "flood-color",
    "lighting-color",
    "list-style-image",
    "mask",
    "mask-image",
    "outline",
    "outline-color",
    "scrollbar-color",
    "stop-color",
    "stroke",
    "text-decoration-color",
    "text-emphasis-color",
    "text-shadow",
};

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string ascii_lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = zavel_syntax::keyword::fold_ascii(c);
  return lower;
}

// "#" and the channels as hexadecimal digits, three when every pair doubles.
std::string shortest_hex_text(SrgbColor color) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  const uint8_t channels[] = {color.red, color.green, color.blue};
  const bool doubled = std::all_of(std::begin(channels), std::end(channels),
                                   [](uint8_t c) { return (c >> 4) == (c & 15); });
  std::string text = "#";
  for (uint8_t c : channels) {
    text += DIGITS[c >> 4];
    if (!doubled) text += DIGITS[c & 15];
  }
  return text;
}

bool starts_word(char c) {
  return zavel_syntax::keyword::is_ascii_letter(c) || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool continues_word(char c) { return starts_word(c) || (c >= '0' && c <= '9'); }

// The shortest spelling of a hexadecimal colour token, or none when the token
// is no 3, 4, 6 or 8 digit colour. A three or six digit colour may become a
// name unless `name_would_join` (a name would run into the token right
// before it: "solid#f00" is not "solidred"); a four or eight digit one
// stays hexadecimal.
std::optional<std::string> shortest_hex_token_text(std::string_view token, bool name_would_join) {
  const std::string_view digits = token.substr(1);
  const std::size_t count = digits.size();
  if (count != 3 && count != 4 && count != 6 && count != 8) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), is_hex_digit)) return std::nullopt;
  const std::string lower = "#" + ascii_lowercase(digits);
  const std::optional<SrgbColorWithAlpha> color =
      lattice::color::parse_static_srgb_color_with_alpha(lower);
  if (!color) return std::nullopt;
  if (color->alpha) return lattice::color::shortest_static_srgb_color_with_alpha_text(*color);
  if ((count == 3 || count == 6) && !name_would_join)
    return lattice::color::shortest_static_srgb_color_text(color->color);
  return shortest_hex_text(color->color);
}

// The shortest spelling of every hexadecimal colour token of a declaration
// value, in text order, whatever the property. A token is taken for part of
// a value by where it stands (after a property name and a colon), which also
// matches selectors such as "a:hover #abc" in a nested rule; so the edits of
// a statement are kept only when it ends in ";" or "}" (or the text ends),
// never when it turns out to open a block.
std::vector<SourceReplacement> hex_token_edits(const LexTokenList& tokens) {
  std::vector<SourceReplacement> edits;
  std::size_t statement_edits = 0;  // edits of the statement still open, at the end of `edits`
  bool at_property_start = false;
  bool in_value = false;
  // Counted in a local, and each token read whole only where it is a hash:
  // the stores of the edits could change the list as far as the compiler
  // knows, which would be read again per token.
  const std::size_t count = tokens.size();
  for (std::size_t index = 0; index < count; ++index) {
    const SyntaxKind kind = tokens[index].kind;
    switch (kind) {
    case SyntaxKind::Semicolon:
    case SyntaxKind::RightBrace:
      statement_edits = 0;
      at_property_start = kind == SyntaxKind::Semicolon;
      in_value = false;
      continue;
    case SyntaxKind::LeftBrace:
      edits.resize(edits.size() - statement_edits);
      statement_edits = 0;
      at_property_start = true;
      in_value = false;
      continue;
    case SyntaxKind::Colon:
      in_value = in_value || at_property_start;
      at_property_start = false;
      continue;
    case SyntaxKind::Whitespace:
    case SyntaxKind::LineComment:
    case SyntaxKind::BlockComment:
    case SyntaxKind::ScssSilentComment:
    case SyntaxKind::Ident:
    case SyntaxKind::CustomPropertyName:
      continue;
    default:
      at_property_start = false;
    }
    if (kind != SyntaxKind::Hash || !in_value) continue;
    std::optional<std::string> shortest = shortest_hex_color_token(tokens, index);
    if (!shortest) continue;
    const LexToken token = tokens[index];
    edits.push_back(
        {.start = token.range.start, .end = token.range.end, .text = std::move(*shortest)});
    ++statement_edits;
  }
  return edits;
}

bool is_ascii_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether the word at `start` is a name of the dialect rather than a
// keyword: a Sass or Less variable ("$white", "@white"), a Less variable
// interpolated ("@{white}") or the name of a hash ("#white").
bool follows_name_sigil(std::string_view value, std::size_t start) {
  if (start == 0) return false;
  const char before = value[start - 1];
  return before == '$' || before == '@' || before == '#' ||
         (before == '{' && start > 1 && value[start - 2] == '@');
}

// The replacement of one word of a colour value, or none to keep it.
std::optional<std::string> rewrite_color_word(std::string_view word, std::string_view property) {
  const CssKeywordText keyword(word);
  if (keyword.equals("currentcolor")) {
    // Some engines mis-read the camel-cased keyword in column rules.
    if (word == "currentColor" || property == "column-rule" || property == "column-rule-color") {
      return std::nullopt;
    }
    return std::string("currentColor");
  }
  std::optional<std::string> text;
  if (keyword.equals("transparent")) {
    text = lattice::color::shortest_static_srgb_color_with_alpha_text({.color = {}, .alpha = 0.0});
  } else if (const auto named = lattice::parse_basic_named_srgb_color(word)) {
    text = lattice::color::shortest_static_srgb_color_text(*named);
  }
  if (!text || *text == word) return std::nullopt;
  return text;
}

// Colour keywords of a value in their shortest or canonical text. Quoted
// strings and url() arguments are copied as written.
std::optional<std::string> rewrite_color_words(std::string_view value, std::string_view property) {
  std::string out;
  std::size_t copied = 0;
  bool changed = false;
  std::size_t at = 0;
  while (at < value.size()) {
    const char c = value[at];
    if (c == '"' || c == '\'') {
      at = std::min(helpers::values::quoted_string_close(value, at) + 1, value.size());
      continue;
    }
    if (!starts_word(c)) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < value.size() && continues_word(value[at])) ++at;
    const std::string_view word = value.substr(start, at - start);
    if (CssKeywordText(word).equals("url")) {
      std::size_t open = at;
      while (open < value.size() && is_ascii_white_space(value[open])) ++open;
      if (open < value.size() && value[open] == '(') {
        if (const auto close = lattice::functions::matching_function_call_end(value, open)) {
          at = *close + 1;
          continue;
        }
      }
    }
    if (follows_name_sigil(value, start)) continue;
    std::optional<std::string> replacement = rewrite_color_word(word, property);
    if (!replacement) continue;
    out.append(value.substr(copied, start - copied));
    out += *replacement;
    copied = at;
    changed = true;
  }
  if (!changed) return std::nullopt;
  out.append(value.substr(copied));
  return out;
}

// The value of a colour declaration with every colour in its shortest text
// and its gradients without default arguments; none when nothing changes.
std::optional<std::string> compress_color_declaration_value(std::string value,
                                                            std::string_view property) {
  bool changed = false;
  const auto take = [&](std::optional<std::string> next) {
    if (!next) return false;
    value = std::move(*next);
    changed = true;
    return true;
  };
  // Without a parenthesis there is no call for either table to fold.
  const bool has_call = value.find('(') != std::string::npos;
  if (!has_call || !take(lattice::functions::substitute_static_css_function_references_in_value(
                       value, static_color_compression_function_table()))) {
    take(compress_static_color_value(value));
  }
  if (!value.empty()) take(rewrite_color_words(value, property));
  if (has_call) {
    take(lattice::functions::substitute_static_css_function_references_in_value(
        value, static_default_gradient_function_table()));
  }
  if (!changed) return std::nullopt;
  return value;
}

// Whether a call of `value` ends right against what follows it, with no
// white space between ("rgb(0,0,0)red", which a comment stripped from
// between them leaves): its shorter text ("#000red") would run into it.
bool has_call_touching_what_follows(std::string_view value) {
  for (std::size_t at = 0; at < value.size(); ++at) {
    const char c = value[at];
    if (c == '"' || c == '\'') {
      at = helpers::values::quoted_string_close(value, at);
      continue;
    }
    if (c != ')' || at + 1 >= value.size()) continue;
    const char next = value[at + 1];
    if (continues_word(next) || next == '#' || next == '.' || next == '+' || next == '\\') {
      return true;
    }
  }
  return false;
}

bool is_compressible_color_declaration(const SimpleDeclarationSlice& slice) {
  return !slice.property.starts_with("--") && !slice.important &&
         is_static_color_reference_property(slice.property) &&
         !has_call_touching_what_follows(slice.value);
}

// The value of `slice` as written in `text`, with the hexadecimal edits that
// fall inside it applied.
std::string value_with_hex_edits(std::string_view text, const SimpleDeclarationSlice& slice,
                                 std::span<const SourceReplacement> hex_edits) {
  const std::string_view declaration = text.substr(slice.start, slice.end - slice.start);
  const std::size_t found = declaration.find(slice.value, declaration.find(':') + 1);
  if (found == std::string_view::npos) return slice.value;
  const uint64_t start = slice.start + found;
  const uint64_t end = start + slice.value.size();
  auto edit =
      std::lower_bound(hex_edits.begin(), hex_edits.end(), start,
                       [](const SourceReplacement& e, uint64_t at) { return e.start < at; });
  if (edit == hex_edits.end() || edit->start >= end) return slice.value;
  std::string value;
  uint64_t copied = start;
  for (; edit != hex_edits.end() && edit->end <= end; ++edit) {
    value.append(text.substr(copied, edit->start - copied));
    value += edit->text;
    copied = edit->end;
  }
  value.append(text.substr(copied, end - copied));
  return value;
}

// What becomes of one declaration: its value after the hexadecimal edits and
// the colour rewrite, whether the rewrite changed it, and whether it goes as
// a repeat of the one before it.
struct DeclarationOutcome {
  std::string value;
  bool rewritten = false;
  bool removed = false;
};

// The outcomes of the simple declarations of one block that set a colour
// property, in block order: only those are rewritten, or dropped as a
// repeat of the declaration right before them, which then sets the same
// property. The repeats are looked for only in outermost blocks
// (`outermost`).
std::vector<DeclarationOutcome>
compress_block_declarations(std::string_view text, const LexTokenList& tokens,
                            std::span<const SimpleDeclarationSlice> slices,
                            std::span<const SourceReplacement> hex_edits, bool outermost) {
  std::vector<DeclarationOutcome> outcomes(slices.size());
  for (std::size_t d = 0; d < slices.size(); ++d) {
    const SimpleDeclarationSlice& slice = slices[d];
    DeclarationOutcome& outcome = outcomes[d];
    outcome.value = value_with_hex_edits(text, slice, hex_edits);
    if (is_compressible_color_declaration(slice)) {
      if (std::optional<std::string> value =
              compress_color_declaration_value(outcome.value, slice.property)) {
        outcome.value = std::move(*value);
        outcome.rewritten = true;
      }
    }
    if (!outermost || d == 0 || slices[d - 1].index + 1 != slice.index) continue;
    const SimpleDeclarationSlice& earlier = slices[d - 1];
    outcome.removed =
        !earlier.important && !slice.important && earlier.property == slice.property &&
        outcomes[d - 1].value == outcome.value &&
        helpers::declarations::declaration_ranges_are_adjacent(tokens, slices.subspan(d - 1, 2));
  }
  return outcomes;
}

// ---- Gradients -------------------------------------------------------------

// The arguments of a whole call and its descriptor: the first argument with
// its white space collapsed, ASCII lower-cased.
struct GradientCall {
  std::vector<std::string> arguments;
  std::string descriptor;
};

std::optional<GradientCall> read_gradient_call(std::string_view call, std::string_view name) {
  std::optional<std::vector<std::string>> arguments =
      lattice::functions::parse_whole_function_value_arguments(call, name);
  if (!arguments || arguments->empty()) return std::nullopt;
  std::string descriptor =
      ascii_lowercase(helpers::ascii::normalize_ascii_whitespace(arguments->front()));
  return GradientCall{.arguments = std::move(*arguments), .descriptor = std::move(descriptor)};
}

// "name(first,rest...)", or "name(rest...)" without a first argument; rest
// is the arguments from `from` on.
std::string write_gradient_call(std::string_view name, std::string_view first,
                                std::span<const std::string> arguments, std::size_t from) {
  std::string out(name);
  out += '(';
  out += first;
  for (std::size_t i = from; i < arguments.size(); ++i) {
    if (i > from || !first.empty()) out += ',';
    out += arguments[i];
  }
  out += ')';
  return out;
}

std::optional<std::string> if_shorter(std::string text, std::string_view call) {
  if (text.size() >= call.size()) return std::nullopt;
  return text;
}

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), text) != options.end();
}

}  // namespace

std::optional<std::string> shortest_hex_color_token(const LexTokenList& tokens, std::size_t index) {
  const LexToken token = tokens[index];
  if (token.kind != SyntaxKind::Hash) return std::nullopt;
  bool name_would_join = false;
  if (index > 0) {
    const LexToken before = tokens[index - 1];
    name_would_join = before.range.end == token.range.start && !before.text.empty() &&
                      (continues_word(before.text.back()) || before.text.back() == '\\');
  }
  std::optional<std::string> shortest = shortest_hex_token_text(token.text, name_would_join);
  if (!shortest || *shortest == token.text) return std::nullopt;
  return shortest;
}

std::span<const std::string_view> static_color_reference_properties() {
  return COLOR_REFERENCE_PROPERTIES;
}

constexpr helpers::ascii::NameShapes COLOR_REFERENCE_SHAPES(COLOR_REFERENCE_PROPERTIES);

bool is_static_color_reference_property(std::string_view property) {
  return COLOR_REFERENCE_SHAPES.may_hold(property) &&
         std::binary_search(COLOR_REFERENCE_PROPERTIES.begin(), COLOR_REFERENCE_PROPERTIES.end(),
                            property);
}

std::optional<std::string> compress_static_color_value(std::string_view value) {
  if (lattice::color::has_rgb_channel_rounded_apart(value)) return std::nullopt;
  const std::optional<SrgbColorWithAlpha> color =
      lattice::color::parse_static_srgb_or_function_color_with_alpha(value);
  if (!color) return std::nullopt;
  std::string candidate = lattice::color::shortest_static_srgb_color_with_alpha_text(*color);
  const std::string_view trimmed = lattice::trim_white_space(value);
  if (candidate.size() > trimmed.size() || candidate == trimmed) return std::nullopt;
  return candidate;
}

const StaticFunctionTable& static_color_compression_function_table() {
  static constexpr StaticFunctionRow ROWS[] = {
      {"rgb", compress_static_color_value}, {"rgba", compress_static_color_value},
      {"hsl", compress_static_color_value}, {"hsla", compress_static_color_value},
      {"hwb", compress_static_color_value},
  };
  static const StaticFunctionTable TABLE(ROWS);
  return TABLE;
}

const StaticFunctionTable& static_default_gradient_function_table() {
  static constexpr StaticFunctionRow ROWS[] = {
      {"linear-gradient", compress_static_default_linear_gradient_direction},
      {"repeating-linear-gradient", compress_static_default_repeating_linear_gradient_direction},
      {"radial-gradient", compress_static_default_radial_gradient_shape},
      {"repeating-radial-gradient", compress_static_default_repeating_radial_gradient_shape},
      {"conic-gradient", compress_static_default_conic_gradient_angle},
      {"repeating-conic-gradient", compress_static_default_repeating_conic_gradient_angle},
  };
  static const StaticFunctionTable TABLE(ROWS);
  return TABLE;
}

// The pass runs as three phases, each over the text the one before wrote:
// hexadecimal tokens, colour declarations, repeated declarations. Since the
// first two rewrite only value texts and leave every brace, colon and
// semicolon where it was, all three are found from one token list, and the
// text is copied once.
RewriteResult compress_css_colors_with_lexer(std::string_view text, StyleDialect dialect) {
  // Every hexadecimal colour is a hash token: most root rules have none,
  // told by a byte search rather than a walk of their tokens. Nor do most
  // set a colour property, whose name is written before a colon: a text
  // with neither has nothing to rewrite and is not read at all.
  const bool has_hash = text.find('#') != std::string_view::npos;
  if (!has_hash && !COLOR_REFERENCE_SHAPES.written_before_a_colon(text)) {
    return {.text = std::string(text), .count = 0};
  }
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  const LexTokenList& tokens = *shared;
  const std::vector<SourceReplacement> hex_edits =
      has_hash ? hex_token_edits(tokens) : std::vector<SourceReplacement>{};
  uint64_t count = hex_edits.size();
  std::vector<SourceReplacement> edits;
  // Most declarations set no colour property: they are told apart on their
  // tokens and never read into slices.
  std::string scratch;
  std::vector<SimpleDeclarationSlice> slices;
  helpers::declarations::SimpleDeclarationBlockReader blocks(tokens);
  while (const auto block = blocks.next()) {
    slices.clear();
    for (std::size_t d = 0; d < block->declarations.size(); ++d) {
      const helpers::declarations::SimpleDeclarationTokens& declaration = block->declarations[d];
      if (!is_static_color_reference_property(
              helpers::declarations::declaration_property(tokens, declaration, scratch))) {
        continue;
      }
      slices.push_back(helpers::declarations::simple_declaration_slice(tokens, declaration,
                                                                       static_cast<uint32_t>(d)));
    }
    const std::vector<DeclarationOutcome> outcomes =
        compress_block_declarations(text, tokens, slices, hex_edits, block->outermost);
    for (std::size_t d = 0; d < slices.size(); ++d) {
      const DeclarationOutcome& outcome = outcomes[d];
      count += static_cast<uint64_t>(outcome.rewritten) + static_cast<uint64_t>(outcome.removed);
      if (!outcome.rewritten && !outcome.removed) continue;
      // An edit of a whole declaration hides the hexadecimal edits inside it.
      edits.push_back(
          {.start = slices[d].start,
           .end = slices[d].end,
           .text = outcome.removed
                       ? std::string()
                       : helpers::declarations::format_replacement_declaration_like_source(
                             text, slices[d], outcome.value)});
    }
  }
  edits.insert(edits.end(), hex_edits.begin(), hex_edits.end());
  RewriteResult result = helpers::source_rewrite::replace_source_ranges(text, edits, dialect);
  result.count = count;
  return result;
}

std::optional<std::string> compress_static_default_gradient_direction(std::string_view call,
                                                                      std::string_view name) {
  const std::optional<GradientCall> gradient = read_gradient_call(call, name);
  if (!gradient) return std::nullopt;
  const std::vector<std::string>& arguments = gradient->arguments;
  const std::string_view descriptor = gradient->descriptor;
  // A side needs a stop after it to stay a gradient once it is an angle.
  if ((descriptor == "to left" || descriptor == "to right") && arguments.size() > 1) {
    return if_shorter(
        write_gradient_call(name, descriptor == "to left" ? "270deg" : "90deg", arguments, 1),
        call);
  }
  if (arguments.size() > 2 &&
      is_one_of(descriptor, {"180deg", ".5turn", "0.5turn", "200grad", "to bottom"})) {
    return if_shorter(write_gradient_call(name, "", arguments, 1), call);
  }
  if (!is_one_of(descriptor, {"0", "0deg", "-0deg", "0turn", "to top"}) || arguments.size() < 2) {
    return std::nullopt;
  }
  // Upwards from the first colour to the last is downwards from the last to
  // the first, as long as no stop sets a position.
  std::vector<std::string> reversed;
  for (std::size_t i = arguments.size() - 1; i > 0; --i) {
    const std::optional<StaticLinearGradientColorStop> stop =
        parse_static_linear_gradient_color_stop(arguments[i]);
    if (!stop || !stop->position.empty()) return std::nullopt;
    reversed.push_back(stop->color);
  }
  return if_shorter(write_gradient_call(name, "", reversed, 0), call);
}

std::optional<std::string>
compress_static_default_radial_gradient_descriptor(std::string_view call, std::string_view name) {
  const std::optional<GradientCall> gradient = read_gradient_call(call, name);
  if (!gradient || gradient->arguments.size() < 3) return std::nullopt;
  const std::string_view descriptor = gradient->descriptor;
  if (is_one_of(descriptor, {"at center", "ellipse at center", "farthest-corner at center"})) {
    return if_shorter(write_gradient_call(name, "", gradient->arguments, 1), call);
  }
  if (is_one_of(descriptor, {"circle at center", "circle farthest-corner at center"})) {
    return if_shorter(write_gradient_call(name, "circle", gradient->arguments, 1), call);
  }
  return std::nullopt;
}

std::optional<std::string>
compress_static_default_conic_gradient_descriptor(std::string_view call, std::string_view name) {
  const std::optional<GradientCall> gradient = read_gradient_call(call, name);
  if (!gradient || gradient->arguments.size() < 3 ||
      !is_one_of(gradient->descriptor, {"from 0", "from 0deg", "from -0deg", "from 0turn"})) {
    return std::nullopt;
  }
  return if_shorter(write_gradient_call(name, "", gradient->arguments, 1), call);
}

std::optional<std::string>
compress_static_default_linear_gradient_direction(std::string_view call) {
  return compress_static_default_gradient_direction(call, "linear-gradient");
}

std::optional<std::string>
compress_static_default_repeating_linear_gradient_direction(std::string_view call) {
  return compress_static_default_gradient_direction(call, "repeating-linear-gradient");
}

std::optional<std::string> compress_static_default_radial_gradient_shape(std::string_view call) {
  return compress_static_default_radial_gradient_descriptor(call, "radial-gradient");
}

std::optional<std::string>
compress_static_default_repeating_radial_gradient_shape(std::string_view call) {
  return compress_static_default_radial_gradient_descriptor(call, "repeating-radial-gradient");
}

std::optional<std::string> compress_static_default_conic_gradient_angle(std::string_view call) {
  return compress_static_default_conic_gradient_descriptor(call, "conic-gradient");
}

std::optional<std::string>
compress_static_default_repeating_conic_gradient_angle(std::string_view call) {
  return compress_static_default_conic_gradient_descriptor(call, "repeating-conic-gradient");
}

std::optional<StaticLinearGradientColorStop>
parse_static_linear_gradient_color_stop(std::string_view stop) {
  const std::string_view trimmed = lattice::trim_white_space(stop);
  const std::optional<std::vector<std::string>> components =
      lattice::functions::split_top_level_whitespace_value_components(trimmed);
  if (!components || components->empty()) return std::nullopt;
  const std::string& color = components->front();
  if (!lattice::color::parse_static_hex_color(color) &&
      !lattice::parse_basic_named_srgb_color(color)) {
    return std::nullopt;
  }
  return StaticLinearGradientColorStop{.color = color,
                                       .position = std::string(trimmed.substr(color.size()))};
}

}  // namespace zavel_transform_passes::domains::color
