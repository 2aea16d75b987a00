#include "zavel-transform-passes/src/domains/unit.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/color.hpp"
#include "zavel-transform-passes/src/domains/trivia.hpp"
#include "zavel-transform-passes/src/domains/unit_filter.hpp"
#include "zavel-transform-passes/src/domains/unit_properties.hpp"
#include "zavel-transform-passes/src/domains/unit_transform.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-transform-passes/src/pass/mutation_span.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace zavel_transform_passes::domains::unit {
namespace {

using helpers::declarations::SimpleDeclarationSlice;
using helpers::declarations::SimpleDeclarationTokens;
using helpers::source_rewrite::ByteRange;
using helpers::source_rewrite::TransformTextLocalWindowRewriteV0;
using runtime::lex_cache::LexToken;
using runtime::lex_cache::LexTokenList;
using unit_properties::is_css_length_unit;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::AsciiLowerCased;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;

std::optional<std::vector<std::string>> whitespace_components(std::string_view value) {
  return zavel_value_lattice::functions::split_top_level_whitespace_value_components(value);
}

std::optional<double> finite_number(std::string_view literal) {
  const std::optional<double> value = zavel_value_lattice::number::parse_decimal(literal);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// "0", or a number with a non-empty length unit.
bool is_shadow_length_component(std::string_view text) {
  if (text == "0") return true;
  const auto split = unit_properties::split_number_and_unit(text);
  return split && !split->unit.empty() && is_css_length_unit(split->unit);
}

enum class Axis : uint8_t { Horizontal, Vertical, Either };

struct PositionKeyword {
  Axis axis = Axis::Either;
  std::string_view offset;
};

std::optional<PositionKeyword> position_keyword_axis(std::string_view keyword) {
  const CssKeywordText text(keyword);
  if (text.equals("left")) return PositionKeyword{Axis::Horizontal, "0"};
  if (text.equals("right")) return PositionKeyword{Axis::Horizontal, "100%"};
  if (text.equals("top")) return PositionKeyword{Axis::Vertical, "0"};
  if (text.equals("bottom")) return PositionKeyword{Axis::Vertical, "100%"};
  if (text.equals("center")) return PositionKeyword{Axis::Either, "50%"};
  return std::nullopt;
}

// A position rule's result, used only when shorter than the value written
// with its white space normalised.
std::optional<std::string> if_shorter_than_position(std::optional<std::string> result,
                                                    std::string_view value) {
  if (!result || result->size() >= normalize_ascii_position_value(value).size()) {
    return std::nullopt;
  }
  return result;
}

// The phase-2 rule of each property whose whole value is rewritten.
using ValueRule = std::optional<std::string> (*)(std::string_view value);

// Until the functions settle: a shortened call may shorten again
// ("translate3d(0,0,0)" to "translate(0,0)" to "translate(0)",
// "scale3d(1,3,1)" to "scale(1,3)" to "scaleY(3)"), and a second run of the
// pass must find nothing left.
std::optional<std::string> normalize_transform_value(std::string_view value) {
  const std::optional<std::string> substituted = zavel_value_lattice::functions::
      substitute_static_css_function_references_in_value_until_stable(
          value, unit_transform::transform_function_table());
  if (!substituted) return std::nullopt;
  return helpers::values::compact_adjacent_css_function_separators(*substituted);
}

std::optional<std::string> normalize_box_shadow_value(std::string_view value) {
  return normalize_shadow_value(value, true);
}

std::optional<std::string> normalize_text_shadow_value(std::string_view value) {
  return normalize_shadow_value(value, false);
}

struct PropertyRule {
  std::string_view property;
  ValueRule rule = nullptr;
};

constexpr std::array<PropertyRule, 21> PROPERTY_RULES{{
    {"scale", unit_transform::normalize_individual_scale_value},
    {"rotate", unit_transform::normalize_individual_rotate_value},
    {"translate", unit_transform::normalize_individual_translate_value},
    {"transform", normalize_transform_value},
    {"filter", unit_filter::normalize_filter_value},
    {"-webkit-filter", unit_filter::normalize_filter_value},
    {"backdrop-filter", unit_filter::normalize_filter_value},
    {"-webkit-backdrop-filter", unit_filter::normalize_filter_value},
    {"box-shadow", normalize_box_shadow_value},
    {"text-shadow", normalize_text_shadow_value},
    {"aspect-ratio", normalize_aspect_ratio_value},
    {"background-position", normalize_background_position_value},
    {"mask-position", normalize_background_position_value},
    {"-webkit-mask-position", normalize_background_position_value},
    {"transform-origin", normalize_origin_value},
    {"perspective-origin", normalize_origin_value},
    {"mask-position-x", normalize_mask_position_axis_value},
    {"mask-position-y", normalize_mask_position_axis_value},
    {"background-size", normalize_background_size_value},
    {"mask-size", normalize_background_size_value},
    {"-webkit-mask-size", normalize_background_size_value},
}};

constexpr auto PROPERTY_RULE_NAMES = [] {
  std::array<std::string_view, PROPERTY_RULES.size()> names{};
  for (std::size_t at = 0; at < names.size(); ++at) names[at] = PROPERTY_RULES[at].property;
  return names;
}();
constexpr helpers::ascii::NameShapes PROPERTY_RULE_SHAPES(PROPERTY_RULE_NAMES);

ValueRule value_rule_of(std::string_view property) {
  // Most declarations have no whole-value rule: told without a search.
  if (!PROPERTY_RULE_SHAPES.may_hold(property)) return nullptr;
  for (const PropertyRule& row : PROPERTY_RULES) {
    if (row.property == property) return row.rule;
  }
  return nullptr;
}

// Properties where a declaration repeated right after itself is a no-op
// beyond the unit sets.
constexpr std::array<std::string_view, 8> REPEATABLE_PROPERTIES{
    "scale",           "rotate",           "transform",          "translate",
    "animation-delay", "transition-delay", "animation-duration", "transition-duration"};

bool drops_repeat(std::string_view property) {
  return unit_properties::is_zero_length_unit_property(property) ||
         unit_properties::is_zero_percentage_unit_property(property) ||
         std::find(REPEATABLE_PROPERTIES.begin(), REPEATABLE_PROPERTIES.end(), property) !=
             REPEATABLE_PROPERTIES.end();
}

bool is_opacity_property(std::string_view property) {
  return property == "opacity" || property == "fill-opacity" || property == "stroke-opacity";
}

// Where a declaration's property stands while the tokens are walked. The
// candidate is a view of its token, which the list being walked keeps
// alive; it is lower-cased only when a token of its value asks for it, which
// few do.
class PropertyTracker {
public:
  /// Passes the token at `at` of `tokens`, of kind `kind`: only a name's
  /// text is read, most tokens being told by their kind.
  void pass(const LexTokenList& tokens, std::size_t at, SyntaxKind kind) {
    switch (kind) {
    case SyntaxKind::Semicolon:
    case SyntaxKind::LeftBrace:
      may_start_ = true;
      candidate_.reset();
      has_current_ = false;
      paren_depth_ = 0;
      return;
    case SyntaxKind::RightBrace:
      may_start_ = false;
      candidate_.reset();
      has_current_ = false;
      paren_depth_ = 0;
      return;
    case SyntaxKind::LeftParen:
      ++paren_depth_;
      break;
    case SyntaxKind::RightParen:
      if (paren_depth_ > 0) --paren_depth_;
      break;
    default:
      break;
    }
    if (!may_start_) return;
    switch (kind) {
    case SyntaxKind::Colon:
      has_current_ = candidate_.has_value();
      if (has_current_) current_written_ = *candidate_;
      lowered_ = false;
      candidate_.reset();
      may_start_ = false;
      return;
    case SyntaxKind::Whitespace:
    case SyntaxKind::LineComment:
    case SyntaxKind::BlockComment:
    case SyntaxKind::ScssSilentComment:
      return;
    case SyntaxKind::Ident:
    case SyntaxKind::CustomPropertyName:
      candidate_ = tokens[at].text;
      return;
    default:
      candidate_.reset();
      may_start_ = false;
      return;
    }
  }

  /// The property of the declaration whose value is being walked, unless it
  /// is a custom property.
  const std::string* property() {
    if (!has_current_ || current_written_.starts_with("--")) return nullptr;
    if (!lowered_) current_ = AsciiLowerCased(current_written_).view();
    lowered_ = true;
    return &current_;
  }
  /// Whether the walk is inside a function call or other parentheses.
  bool in_parentheses() const { return paren_depth_ > 0; }

private:
  bool may_start_ = false;
  std::optional<std::string_view> candidate_;
  bool has_current_ = false;
  std::string_view current_written_;  // the property as its token has it
  bool lowered_ = false;              // whether `current_` holds it lower-cased
  std::string current_;
  std::size_t paren_depth_ = 0;
};

// Whether the declaration phases could find anything in a list, told on the
// walk of the token phase. The block reader takes a name for a
// declaration's property only where white space alone stands between it and
// a colon, and a repeat only where white space alone stands between the ";"
// of the declaration before it and its property. So the whole-value phase
// needs such a name of a property with a rule, and the repeat phase such a
// name right after a ";" and white space, of a property where a repeat is a
// no-op, that a name of the statement before that ";" gives too. Where
// neither stands, neither phase has a declaration to read.
class DeclarationSigns {
public:
  /// Passes the token at `at` of `tokens`, of kind `kind`, in order.
  void pass(const LexTokenList& tokens, std::size_t at, SyntaxKind kind) {
    switch (kind) {
    case SyntaxKind::Whitespace:
      return;
    case SyntaxKind::Ident:
    case SyntaxKind::CustomPropertyName:
      name_ = at;
      name_after_semicolon_ = after_semicolon_;
      after_semicolon_ = false;
      return;
    case SyntaxKind::Colon:
      if (name_) take_property(tokens, *name_);
      break;
    case SyntaxKind::Semicolon:
      previous_names_ = names_;
      names_ = {};
      name_.reset();
      after_semicolon_ = true;
      return;
    case SyntaxKind::LeftBrace:
    case SyntaxKind::RightBrace:
      previous_names_ = {};
      names_ = {};
      break;
    default:
      break;
    }
    name_.reset();
    after_semicolon_ = false;
  }

  /// Whether a name passed so far could be the property of a declaration
  /// either phase rewrites or removes.
  bool found() const { return found_; }

private:
  void take_property(const LexTokenList& tokens, std::size_t at) {
    // The properties as the phases read them from the reader's declarations.
    const auto property_of = [&](std::size_t name, std::string& scratch) {
      return helpers::declarations::declaration_property(
          tokens, SimpleDeclarationTokens{.property = name}, scratch);
    };
    // Lower-casing keeps a name's length, and a first byte that is no
    // capital letter: most names are told to have no rule, and to repeat
    // none of the names before them, on the text they are written in.
    const std::string_view written = tokens[at].text;
    const std::span<const std::size_t> earlier(previous_names_.at.data(), previous_names_.count);
    const auto as_long = [&](std::size_t name) {
      return tokens[name].text.size() == written.size();
    };
    const bool may_have_rule = (written.front() >= 'A' && written.front() <= 'Z') ||
                               PROPERTY_RULE_SHAPES.may_hold(written);
    const bool may_repeat = name_after_semicolon_ && std::ranges::any_of(earlier, as_long);
    if (may_have_rule || may_repeat) {
      const std::string_view property = property_of(at, scratch_);
      const auto named_before = [&](std::size_t name) {
        return as_long(name) && property_of(name, earlier_scratch_) == property;
      };
      if ((may_have_rule && value_rule_of(property) != nullptr) ||
          (may_repeat && std::ranges::any_of(earlier, named_before) && drops_repeat(property))) {
        found_ = true;
      }
    }
    // A statement naming more properties than are kept is taken for one
    // that may be repeated.
    if (names_.count == names_.at.size()) {
      found_ = true;
      return;
    }
    names_.at[names_.count++] = at;
  }

  // The names of a statement followed by a colon: most statements have one.
  struct StatementNames {
    std::array<std::size_t, 4> at{};
    std::size_t count = 0;
  };

  std::optional<std::size_t> name_;    // a name with only white space after it
  bool name_after_semicolon_ = false;  // whether only white space stands between it and a ";"
  bool after_semicolon_ = false;       // whether only white space followed the last ";"
  // The names followed by a colon in the statement being walked, and in the
  // one a ";" ended right before it.
  StatementNames names_;
  StatementNames previous_names_;
  std::string scratch_;
  std::string earlier_scratch_;
  bool found_ = false;
};

// The new text of a percentage token, or none.
std::optional<std::string> rewrite_percentage(std::string_view token, std::string_view property,
                                              bool in_parentheses) {
  if (!token.ends_with('%') || in_parentheses) return std::nullopt;
  const std::string_view number = token.substr(0, token.size() - 1);
  if (is_opacity_property(property)) {
    const std::optional<double> value = finite_number(number);
    if (!value || *value < 0 || *value > 100) return std::nullopt;
    std::string fraction = format_css_time_number(*value / 100);
    if (fraction.size() > token.size()) return std::nullopt;
    return fraction;
  }
  if (zavel_value_lattice::css_number_is_zero(number) &&
      unit_properties::is_zero_percentage_unit_property(property)) {
    return "0";
  }
  return std::nullopt;
}

// The new text of a dimension token, or none.
std::optional<std::string> rewrite_dimension(std::string_view token, std::string_view property,
                                             bool in_parentheses) {
  const std::optional<std::size_t> end = zavel_value_lattice::number::numeric_prefix_end(token);
  if (!end) return std::nullopt;
  const std::string_view number = token.substr(0, *end);
  const std::string_view unit = token.substr(*end);
  const AsciiLowerCased lower(unit);
  const std::string_view u = lower.view();
  if (u == "s" || u == "ms") {
    if (const std::optional<double> value = finite_number(number)) {
      std::string result;
      if (*value == 0) {
        result = "0s";
      } else {
        const double seconds = u == "s" ? *value : *value / 1000;
        std::string in_seconds = format_css_time_number(seconds) + "s";
        std::string in_milliseconds = format_css_time_number(seconds * 1000) + "ms";
        result = in_seconds.size() < in_milliseconds.size() ? std::move(in_seconds)
                                                            : std::move(in_milliseconds);
      }
      if (result == token) return std::nullopt;
      return result;
    }
  }
  if (!in_parentheses && unit_properties::is_zero_length_unit_property(property) &&
      zavel_value_lattice::css_number_is_zero(number) && is_css_length_unit(unit)) {
    return "0";
  }
  if (u != unit && unit_properties::is_known_css_unit(u))
    return std::string(number) + std::string(u);
  return std::nullopt;
}

// A phase's output and its changes as window rewrites of its input, so that
// the token list of the output is spliced from that of the input rather
// than lexed again.
struct PhaseOutput {
  RewriteResult result;
  std::vector<TransformTextLocalWindowRewriteV0> rewrites;  // in order of start
  std::vector<std::size_t> rewritten_blocks;  // of the whole-value rewrites: each one's block
};

// Stores the token list of `output`, when it can be spliced from that of
// `input`, in the calling thread's lex cache; whether it was.
bool splice_phase_tokens(std::string_view input, const PhaseOutput& output, StyleDialect dialect) {
  if (output.rewrites.empty()) return false;
  return runtime::lex_cache::splice_active_lex_cache(
      dialect, input, output.result.text,
      runtime::provenance::derive_text_local_window_mutation_spans(input, output.rewrites));
}

// The token phase's output, and whether the declaration phases could find
// anything in its input (`DeclarationSigns`).
struct TokenPhase {
  PhaseOutput output;
  bool declarations_may_change = false;
};

TokenPhase rewrite_unit_tokens(std::string_view text, const LexTokenList& tokens) {
  PropertyTracker tracker;
  DeclarationSigns signs;
  std::vector<TransformTextLocalWindowRewriteV0> rewrites;
  helpers::source_rewrite::TokenRewriter rewriter(text, nullptr);
  // Counted in a local, and each kind read once: the tracker's stores could
  // change the list as far as the compiler knows, which would be read again
  // per token.
  const std::size_t count = tokens.size();
  for (std::size_t at = 0; at < count; ++at) {
    const SyntaxKind kind = tokens[at].kind;
    tracker.pass(tokens, at, kind);
    if (!signs.found()) signs.pass(tokens, at, kind);
    // Only these kinds carry a unit.
    if (kind != SyntaxKind::Percentage && kind != SyntaxKind::Dimension) continue;
    const std::string* property = tracker.property();
    if (property == nullptr) continue;
    const LexToken token = tokens[at];
    std::optional<std::string> rewritten =
        normalized_unit_token(token.kind, token.text, at + 1 < count ? tokens[at + 1].text : "",
                              *property, tracker.in_parentheses());
    if (!rewritten) continue;
    rewriter.replace(token, *rewritten);
    rewrites.push_back(
        {.replacement = std::move(*rewritten), .start = token.range.start, .end = token.range.end});
  }
  return {.output = {.result = std::move(rewriter).finish(),
                     .rewrites = std::move(rewrites),
                     .rewritten_blocks = {}},
          .declarations_may_change = signs.found()};
}

// The declarations of `declarations` (one block's, in order) that repeat the
// one right before them: the same property, one where a repeat is a no-op,
// the same value, neither important, and only white space between them.
void add_repeated_declaration_ranges(const LexTokenList& tokens,
                                     std::span<const SimpleDeclarationTokens> declarations,
                                     std::vector<ByteRange>& removals) {
  std::string first_scratch;
  std::string second_scratch;
  for (std::size_t i = 1; i < declarations.size(); ++i) {
    const SimpleDeclarationTokens& first = declarations[i - 1];
    const SimpleDeclarationTokens& second = declarations[i];
    // Lower-casing keeps a name's length: properties written at lengths
    // apart differ, which tells most neighbours apart unread.
    if (first.important || second.important ||
        tokens[first.property].text.size() != tokens[second.property].text.size()) {
      continue;
    }
    const std::string_view property =
        helpers::declarations::declaration_property(tokens, first, first_scratch);
    if (property != helpers::declarations::declaration_property(tokens, second, second_scratch) ||
        !drops_repeat(property)) {
      continue;
    }
    // Whatever a walk of the block passed over between the two (a nested
    // block, a stray token, a comment) parts them.
    bool adjacent = true;
    for (std::size_t at = first.next_token_index; at < second.property && adjacent; ++at) {
      adjacent = tokens[at].kind == SyntaxKind::Whitespace;
    }
    if (!adjacent || helpers::declarations::declaration_value(tokens, first, first_scratch) !=
                         helpers::declarations::declaration_value(tokens, second, second_scratch)) {
      continue;
    }
    removals.emplace_back(tokens[second.property].range.start, second.end);
  }
}

// One block of a reading: its braces and the repeats found in it,
// `[first_repeat, end_repeat)` of the reading's repeats.
struct ReadBlock {
  std::size_t left = 0;
  std::size_t right = 0;
  std::size_t first_repeat = 0;
  std::size_t end_repeat = 0;
};

// What the whole-value and repeat phases find on one reading of the
// declarations of a text: the whole-value rewrites (`rewritten_blocks`
// naming each one's entry of `blocks`) and the repeats, block by block in
// order of the "{". Only declarations with a whole-value rule are read into
// slices; repeats are compared on their tokens.
struct DeclarationReading {
  PhaseOutput values;
  std::vector<ReadBlock> blocks;
  std::vector<ByteRange> repeats;
};

DeclarationReading read_declarations(std::string_view text, const LexTokenList& tokens) {
  DeclarationReading reading;
  std::vector<std::pair<TransformTextLocalWindowRewriteV0, std::size_t>> found;
  std::string scratch;
  helpers::declarations::SimpleDeclarationBlockReader blocks(tokens);
  while (const auto block = blocks.next()) {
    const std::size_t b = reading.blocks.size();
    for (std::size_t d = 0; d < block->declarations.size(); ++d) {
      const ValueRule rule = value_rule_of(
          helpers::declarations::declaration_property(tokens, block->declarations[d], scratch));
      if (rule == nullptr) continue;
      const SimpleDeclarationSlice declaration = helpers::declarations::simple_declaration_slice(
          tokens, block->declarations[d], static_cast<uint32_t>(d));
      const std::optional<std::string> value = rule(declaration.value);
      if (!value) continue;
      found.push_back(
          {{.replacement = helpers::declarations::format_replacement_declaration_like_source(
                text, declaration, *value),
            .start = declaration.start,
            .end = declaration.end},
           b});
    }
    const std::size_t first_repeat = reading.repeats.size();
    add_repeated_declaration_ranges(tokens, block->declarations, reading.repeats);
    reading.blocks.push_back({.left = block->left,
                              .right = block->right,
                              .first_repeat = first_repeat,
                              .end_repeat = reading.repeats.size()});
  }
  PhaseOutput& output = reading.values;
  // Without a rewrite the text is the one read, which the caller holds: no
  // copy of it is made.
  if (found.empty()) return reading;
  // Blocks come in order of their "{", so an outer block's later
  // declarations come before those of the blocks nested in it.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first.start < b.first.start; });
  for (auto& [rewrite, block] : found) {
    output.rewrites.push_back(std::move(rewrite));
    output.rewritten_blocks.push_back(block);
  }
  output.result = {
      .text = helpers::source_rewrite::apply_text_local_window_rewrites(text, output.rewrites),
      .count = output.rewrites.size()};
  return reading;
}

// The repeats of every block of `tokens`.
std::vector<ByteRange> repeated_declaration_ranges(const LexTokenList& tokens) {
  std::vector<ByteRange> removals;
  helpers::declarations::SimpleDeclarationBlockReader blocks(tokens);
  while (const auto block = blocks.next()) {
    add_repeated_declaration_ranges(tokens, block->declarations, removals);
  }
  return removals;
}

// Where an offset of the text before the whole-value rewrites stands after
// them; the offset lies outside every rewrite.
uint64_t offset_after_rewrites(std::span<const TransformTextLocalWindowRewriteV0> rewrites,
                               uint64_t at) {
  int64_t shift = 0;
  for (const TransformTextLocalWindowRewriteV0& rewrite : rewrites) {
    if (rewrite.start >= at) break;
    shift += static_cast<int64_t>(rewrite.replacement.size()) -
             static_cast<int64_t>(rewrite.end - rewrite.start);
  }
  return static_cast<uint64_t>(static_cast<int64_t>(at) + shift);
}

// The repeats in the text the whole-value rewrites wrote, found from the
// reading of the text before them: when the new token list was spliced from
// the old one, every token outside the rewritten declarations is the one it
// was, so a block without a rewrite holds the repeats it held, moved, and
// only the blocks with one are read again. None where a rewrite could open
// a comment or a string or move a brace (the whole text is read then).
std::optional<std::vector<ByteRange>> repeated_declaration_ranges_after_rewrites(
    const LexTokenList& before, const DeclarationReading& reading, const LexTokenList& after) {
  const PhaseOutput& values = reading.values;
  for (const TransformTextLocalWindowRewriteV0& rewrite : values.rewrites) {
    const std::string_view text = rewrite.replacement;
    if (text.find_first_of("{}\"'\\") != std::string_view::npos ||
        text.find("/*") != std::string_view::npos || text.find("//") != std::string_view::npos) {
      return std::nullopt;
    }
  }
  std::vector<bool> rewritten(reading.blocks.size(), false);
  for (const std::size_t block : values.rewritten_blocks) rewritten[block] = true;
  const auto token_at = [&](uint64_t offset) -> std::optional<std::size_t> {
    const auto found =
        std::lower_bound(after.begin(), after.end(), offset,
                         [](const LexToken& token, uint64_t at) { return token.range.start < at; });
    if (found == after.end() || found->range.start != offset) return std::nullopt;
    return static_cast<std::size_t>(found - after.begin());
  };
  std::vector<ByteRange> removals;
  for (std::size_t b = 0; b < reading.blocks.size(); ++b) {
    const ReadBlock& block = reading.blocks[b];
    if (!rewritten[b]) {
      for (std::size_t r = block.first_repeat; r < block.end_repeat; ++r) {
        removals.emplace_back(offset_after_rewrites(values.rewrites, reading.repeats[r].first),
                              offset_after_rewrites(values.rewrites, reading.repeats[r].second));
      }
      continue;
    }
    const std::optional<std::size_t> left =
        token_at(offset_after_rewrites(values.rewrites, before[block.left].range.start));
    const std::optional<std::size_t> right =
        token_at(offset_after_rewrites(values.rewrites, before[block.right].range.start));
    if (!left || !right || after[*left].kind != SyntaxKind::LeftBrace ||
        helpers::tokens::matching_right_brace_index(after, *left) != right) {
      return std::nullopt;
    }
    add_repeated_declaration_ranges(
        after,
        helpers::declarations::collect_simple_declaration_tokens_in_block(after, *left, *right),
        removals);
  }
  return removals;
}

}  // namespace

RewriteResult normalize_css_units_with_lexer(std::string_view text, StyleDialect dialect) {
  // Three phases, each reading the text the one before left: number tokens,
  // whole values, repeated declarations. Each changes few bytes, so the
  // token list of its output is spliced from that of its input, and the
  // declarations are collected once.
  // Most windows have no unit to rewrite: the second phase then reads the
  // text and tokens the first one read, not a copy that the cache would be
  // asked about again.
  const runtime::lex_cache::SharedLexTokens input =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  TokenPhase token_phase = rewrite_unit_tokens(text, *input);
  PhaseOutput& tokens = token_phase.output;
  splice_phase_tokens(text, tokens, dialect);
  const bool units_rewritten = !tokens.rewrites.empty();
  // The tokens the declaration phases would read are the ones the token
  // phase walked, and they hold nothing for them: the text is not read again.
  if (!units_rewritten && !token_phase.declarations_may_change) return std::move(tokens.result);
  const std::string_view after_tokens = units_rewritten ? tokens.result.text : text;
  const runtime::lex_cache::SharedLexTokens lexed =
      units_rewritten ? runtime::lex_cache::active_lex_tokens(after_tokens, dialect) : input;
  DeclarationReading reading = read_declarations(after_tokens, *lexed);
  PhaseOutput& values = reading.values;
  // The text the whole-value phase leaves: the first phase's output (as
  // written, a copy of `text`, when it rewrote nothing) unless it rewrote.
  std::string& after_values = values.rewrites.empty() ? tokens.result.text : values.result.text;
  std::optional<std::vector<ByteRange>> removals;
  if (values.rewrites.empty()) {
    removals = std::move(reading.repeats);
  } else {
    const bool spliced = splice_phase_tokens(after_tokens, values, dialect);
    const runtime::lex_cache::SharedLexTokens relexed =
        runtime::lex_cache::active_lex_tokens(values.result.text, dialect);
    if (spliced) removals = repeated_declaration_ranges_after_rewrites(*lexed, reading, *relexed);
    if (!removals) removals = repeated_declaration_ranges(*relexed);
  }
  RewriteResult repeats =
      removals->empty()
          ? RewriteResult{.text = std::move(after_values), .count = 0}
          : helpers::source_rewrite::remove_source_ranges(after_values, *removals, dialect);
  repeats.count += tokens.result.count + values.result.count;
  return repeats;
}

std::optional<std::string> normalized_unit_token(SyntaxKind kind, std::string_view token,
                                                 std::string_view following,
                                                 std::string_view property, bool in_parentheses) {
  std::optional<std::string> rewritten;
  if (kind == SyntaxKind::Percentage) {
    rewritten = rewrite_percentage(token, property, in_parentheses);
  } else if (kind == SyntaxKind::Dimension) {
    rewritten = rewrite_dimension(token, property, in_parentheses);
  }
  if (!rewritten || *rewritten == token) return std::nullopt;
  // "0px.5px" is two tokens, "0.5px" one: a number losing its unit must not
  // run into a number right after it.
  if (!following.empty() &&
      (following.front() == '.' || (following.front() >= '0' && following.front() <= '9'))) {
    return std::nullopt;
  }
  return rewritten;
}

std::string
respelt_declaration_value(const LexTokenList& tokens,
                          const helpers::declarations::SimpleDeclarationTokens& declaration,
                          std::string_view property) {
  std::string text;
  // Respelling seldom lengthens a value: room for it as written spares the
  // regrowth of a long one.
  if (declaration.colon + 1 < declaration.value_end) {
    text.reserve(tokens[declaration.value_end - 1].range.end -
                 tokens[declaration.colon + 1].range.start);
  }
  std::optional<SyntaxKind> previous;  // of the last token written
  bool spaced = false;                 // white space since then
  std::size_t parentheses = 0;
  for (std::size_t i = declaration.colon + 1; i < declaration.value_end; ++i) {
    const LexToken token = tokens[i];
    if (token.kind == SyntaxKind::Whitespace) {
      spaced = previous.has_value();
      continue;
    }
    if (spaced && token.kind != SyntaxKind::Important &&
        !trivia::drops_white_space_between(*previous, token.kind)) {
      text += ' ';
    }
    spaced = false;
    previous = token.kind;
    if (token.kind == SyntaxKind::LeftParen) ++parentheses;
    if (token.kind == SyntaxKind::RightParen && parentheses > 0) --parentheses;
    // Only hashes and numbers are respelt, and only numbers with a unit
    // or a percentage normalised: most tokens are written as they are.
    const bool numeric = token.kind == SyntaxKind::Number || token.kind == SyntaxKind::Percentage ||
                         token.kind == SyntaxKind::Dimension;
    if (token.kind != SyntaxKind::Hash && !numeric) {
      text += token.text;
      continue;
    }
    std::optional<std::string> respelt =
        token.kind == SyntaxKind::Hash
            ? color::shortest_hex_color_token(tokens, i)
            : helpers::source_rewrite::compressed_numeric_token(tokens, i, false);
    const std::string_view written = respelt ? std::string_view(*respelt) : token.text;
    const std::optional<std::string> unit =
        normalized_unit_token(token.kind, written, i + 1 < tokens.size() ? tokens[i + 1].text : "",
                              property, parentheses > 0);
    text += unit ? std::string_view(*unit) : written;
  }
  return text;
}

bool is_zero_shadow_length_component(std::string_view text) {
  if (text == "0") return true;
  const auto split = unit_properties::split_number_and_unit(text);
  return split && split->number.size() + split->unit.size() == trim_white_space(text).size() &&
         !split->unit.empty() && is_css_length_unit(split->unit) &&
         zavel_value_lattice::css_number_is_zero(split->number);
}

std::optional<std::string> normalize_single_position_keyword(std::string_view keyword) {
  const CssKeywordText text(keyword);
  if (text.equals("left")) return "0";
  if (text.equals("right")) return "100%";
  if (text.equals("center")) return "50%";
  if (text.equals("top")) return "top";
  if (text.equals("bottom")) return "bottom";
  return std::nullopt;
}

std::optional<std::string> normalize_position_keyword_pair(std::string_view first,
                                                           std::string_view second) {
  const std::optional<PositionKeyword> a = position_keyword_axis(first);
  const std::optional<PositionKeyword> b = position_keyword_axis(second);
  if (!a || !b) return std::nullopt;
  if (a->axis != Axis::Either && a->axis == b->axis) return std::nullopt;
  std::optional<std::string_view> x;
  std::optional<std::string_view> y;
  for (const PositionKeyword& keyword : {*a, *b}) {
    if (keyword.axis == Axis::Horizontal) x = keyword.offset;
    if (keyword.axis == Axis::Vertical) y = keyword.offset;
  }
  if (!x) x = "50%";
  if (!y) y = "50%";
  if (*x == "50%") {
    if (*y == "0") return "top";
    if (*y == "100%") return "bottom";
    return "50%";
  }
  if (*y == "50%") return std::string(*x);
  return std::string(*x) + " " + std::string(*y);
}

std::optional<std::string> normalize_background_position_numeric_axis(std::string_view component,
                                                                      bool horizontal) {
  if (component == "50%") return "50%";
  if (!horizontal) return std::nullopt;
  if (component == "0" || component == "0%") return "0";
  if (component == "100%") return "100%";
  return std::nullopt;
}

std::string normalize_ascii_position_value(std::string_view value) {
  const auto components = whitespace_components(value);
  if (!components) return std::string(value);
  std::string joined;
  for (const std::string& component : *components) {
    if (!joined.empty()) joined += ' ';
    joined += component;
  }
  return joined;
}

std::optional<std::string> normalize_ratio_number(std::string_view text) {
  if (zavel_value_lattice::number::numeric_prefix_end(text) != text.size()) return std::nullopt;
  const std::optional<double> value = finite_number(text);
  if (!value || *value <= 0) return std::nullopt;
  return format_css_time_number(*value);
}

std::string format_css_time_number(double value) {
  return zavel_value_lattice::number::compress_number_prefix(
      zavel_value_lattice::number::format_css_number(value));
}

std::optional<std::string> normalize_shadow_value(std::string_view value, bool box_shadow) {
  const auto shadows = zavel_value_lattice::functions::split_top_level_value_arguments(value);
  if (!shadows) return std::nullopt;
  bool changed = false;
  std::string joined;
  for (const std::string& shadow : *shadows) {
    if (!joined.empty()) joined += ',';
    std::optional<std::vector<std::string>> components = whitespace_components(shadow);
    if (!components) {
      joined += shadow;
      continue;
    }
    // The blur is the third length, the spread the fourth, wherever a colour
    // or "inset" stands among them.
    std::vector<std::size_t> lengths;
    bool opaque = false;
    for (std::size_t i = 0; i < components->size(); ++i) {
      if (is_shadow_length_component((*components)[i])) lengths.push_back(i);
      opaque = opaque || unit_properties::is_untyped_value_component((*components)[i]);
    }
    if (opaque) {
      // "0 0 0 var(--w)" may have a spread there: which length is the blur
      // is unknown.
      joined += shadow;
      continue;
    }
    bool drop = lengths.size() >= 3 && is_zero_shadow_length_component((*components)[lengths[2]]);
    bool drop_spread = false;
    if (drop && box_shadow && lengths.size() >= 4) {
      drop_spread = is_zero_shadow_length_component((*components)[lengths[3]]);
      // Without the blur a non-zero spread would be read as the blur.
      drop = drop_spread;
    }
    if (!drop) {
      joined += shadow;
      continue;
    }
    std::string kept;
    for (std::size_t i = 0; i < components->size(); ++i) {
      if (i == lengths[2] || (drop_spread && i == lengths[3])) continue;
      if (!kept.empty()) kept += ' ';
      kept += (*components)[i];
    }
    joined += kept;
    changed = true;
  }
  if (!changed || joined.size() >= value.size()) return std::nullopt;
  return joined;
}

std::optional<std::string> normalize_aspect_ratio_value(std::string_view value) {
  const std::size_t slash = value.find('/');
  if (slash == std::string_view::npos || value.find('/', slash + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const auto before = whitespace_components(trim_white_space(value.substr(0, slash)));
  const auto after = whitespace_components(trim_white_space(value.substr(slash + 1)));
  if (!before || !after || after->size() != 1) return std::nullopt;
  std::string prefix;
  std::string_view first;
  if (before->size() == 1) {
    first = (*before)[0];
  } else if (before->size() == 2 && CssKeywordText((*before)[0]).equals("auto")) {
    prefix = "auto ";
    first = (*before)[1];
  } else {
    return std::nullopt;
  }
  const std::optional<std::string> width = normalize_ratio_number(first);
  const std::optional<std::string> height = normalize_ratio_number((*after)[0]);
  if (!width || !height) return std::nullopt;
  std::string result = prefix + *width + "/" + *height;
  if (result.size() >= value.size()) return std::nullopt;
  return result;
}

std::optional<std::string> normalize_background_position_value(std::string_view value) {
  const auto components = whitespace_components(value);
  if (!components) return std::nullopt;
  if (components->size() == 1) {
    return if_shorter_than_position(normalize_single_position_keyword((*components)[0]), value);
  }
  if (components->size() != 2) return std::nullopt;
  std::optional<std::string> result =
      normalize_position_keyword_pair((*components)[0], (*components)[1]);
  if (!result) {
    const auto x = normalize_background_position_numeric_axis((*components)[0], true);
    const auto y = normalize_background_position_numeric_axis((*components)[1], false);
    if (x && y && *y == "50%") result = x;
  }
  return if_shorter_than_position(std::move(result), value);
}

std::optional<std::string> normalize_origin_value(std::string_view value) {
  const auto components = whitespace_components(value);
  if (!components) return std::nullopt;
  if (components->size() == 1) {
    return if_shorter_than_position(normalize_single_position_keyword((*components)[0]), value);
  }
  if (components->size() != 2) return std::nullopt;
  return if_shorter_than_position(
      normalize_position_keyword_pair((*components)[0], (*components)[1]), value);
}

std::optional<std::string> normalize_mask_position_axis_value(std::string_view value) {
  const auto components = whitespace_components(value);
  if (!components || components->size() != 1 ||
      !CssKeywordText((*components)[0]).equals("center")) {
    return std::nullopt;
  }
  return "50%";
}

std::optional<std::string> normalize_background_size_value(std::string_view value) {
  const auto components = whitespace_components(value);
  if (!components || components->size() != 2 || !CssKeywordText((*components)[0]).equals("auto") ||
      !CssKeywordText((*components)[1]).equals("auto")) {
    return std::nullopt;
  }
  return "auto";
}

}  // namespace zavel_transform_passes::domains::unit
