#include "zavel-transform-passes/src/domains/static_eval.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product/source_text.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/blocks.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace zavel_transform_passes::domains::static_eval {
namespace {

using helpers::ir_transaction::TransformIrSourceReplacementV0;
using zavel_syntax::keyword::AsciiLowerCased;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::keyword::fold_ascii;
using zavel_syntax::keyword::is_ascii_letter;
using zavel_syntax::utf8::trim_white_space;
namespace number = zavel_value_lattice::number;
namespace functions = zavel_value_lattice::functions;

// The node kind every replacement of these passes belongs to.
constexpr uint8_t AT_RULE_TARGET = 1;

constexpr std::array<std::string_view, 2> MEDIA_DIMENSIONS = {"width", "height"};
constexpr std::array<std::string_view, 4> CONTAINER_DIMENSIONS = {"width", "height", "block-size",
                                                                  "inline-size"};
constexpr std::array<std::string_view, 7> ABSOLUTE_LENGTH_UNITS = {"px", "cm", "mm", "q",
                                                                   "in", "pc", "pt"};

// The math functions folded inside a range value, in lookup order.
constexpr std::array<functions::StaticFunctionRow, 14> STATIC_MATH_FUNCTIONS = {{
    {"calc", number::parse_reducible_calc_value},
    {"min", number::parse_reducible_min_value},
    {"max", number::parse_reducible_max_value},
    {"clamp", number::parse_reducible_clamp_value},
    {"abs", number::parse_reducible_abs_value},
    {"sign", number::parse_reducible_sign_value},
    {"round", number::parse_reducible_round_value},
    {"mod", number::parse_reducible_mod_value},
    {"rem", number::parse_reducible_rem_value},
    {"hypot", number::parse_reducible_hypot_value},
    {"sqrt", number::parse_reducible_sqrt_value},
    {"pow", number::parse_reducible_pow_value},
    {"exp", number::parse_reducible_exp_value},
    {"log", number::parse_reducible_log_value},
}};

const functions::StaticFunctionTable& static_math_function_table() {
  static const functions::StaticFunctionTable table(STATIC_MATH_FUNCTIONS);
  return table;
}

bool is_ascii_digit(char byte) { return byte >= '0' && byte <= '9'; }

bool is_word_byte(char byte) {
  return is_ascii_letter(byte) || is_ascii_digit(byte) || byte == '-';
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& byte : out) byte = fold_ascii(byte);
  return out;
}

template <std::size_t N>
std::optional<std::string_view> canonical_name(std::string_view text,
                                               const std::array<std::string_view, N>& names) {
  const AsciiLowerCased lowered(trim_white_space(text));
  for (std::string_view name : names) {
    if (lowered.view() == name) return name;
  }
  return std::nullopt;
}

StaticMediaOutcome negate(StaticMediaOutcome outcome) {
  switch (outcome) {
  case StaticMediaOutcome::AlwaysTrue:
    return StaticMediaOutcome::AlwaysFalse;
  case StaticMediaOutcome::AlwaysFalse:
    return StaticMediaOutcome::AlwaysTrue;
  case StaticMediaOutcome::Undecided:
    return StaticMediaOutcome::Undecided;
  }
  return StaticMediaOutcome::Undecided;
}

// One bound a range part gives: the dimension it limits and on which side.
struct RangeHit {
  std::string_view dimension{};
  StaticRangeSide side = StaticRangeSide::Lower;
  StaticMediaRangeBound bound{};
};

using DimensionName = std::optional<std::string_view> (*)(std::string_view);

struct RangeOperatorMeaning {
  std::string_view text;
  StaticRangeSide dimension_left;  // the side bounded when the dimension is on the left
  bool inclusive;
};

constexpr std::array<RangeOperatorMeaning, 4> RANGE_ANALYSIS_OPERATORS = {{
    {">=", StaticRangeSide::Lower, true},
    {"<=", StaticRangeSide::Upper, true},
    {">", StaticRangeSide::Lower, false},
    {"<", StaticRangeSide::Upper, false},
}};

StaticRangeSide opposite(StaticRangeSide side) {
  return side == StaticRangeSide::Lower ? StaticRangeSide::Upper : StaticRangeSide::Lower;
}

// The bounds one part of a conjunction sets: an equality, a "min-"/"max-"
// feature or a single comparison. Nothing when the part is none of these.
std::vector<RangeHit> read_range_part(std::string_view part, DimensionName dimension_name) {
  const bool has_angle = part.find_first_of("<>") != std::string_view::npos;
  const std::size_t equals = part.find('=');
  if (!has_angle && equals != std::string_view::npos &&
      part.find('=', equals + 1) == std::string_view::npos) {
    const std::string_view left = part.substr(0, equals);
    const std::string_view right = part.substr(equals + 1);
    for (const auto& [name, value] : {std::pair(left, right), std::pair(right, left)}) {
      const auto dimension = dimension_name(name);
      if (!dimension) continue;
      if (auto bound = parse_static_media_range_bound_value(value, true)) {
        return {{*dimension, StaticRangeSide::Lower, *bound},
                {*dimension, StaticRangeSide::Upper, *bound}};
      }
      break;
    }
  }
  if (const std::size_t colon = part.find(':'); colon != std::string_view::npos) {
    const std::string name = lower_ascii(trim_white_space(part.substr(0, colon)));
    if (name.size() <= 4) return {};
    const std::string_view prefix = std::string_view(name).substr(0, 4);
    if (prefix != "min-" && prefix != "max-") return {};
    const auto dimension = dimension_name(std::string_view(name).substr(4));
    if (!dimension || *dimension != std::string_view(name).substr(4)) return {};
    auto bound = parse_static_media_range_bound_value(part.substr(colon + 1), true);
    if (!bound) return {};
    return {{*dimension, prefix == "min-" ? StaticRangeSide::Lower : StaticRangeSide::Upper,
             std::move(*bound)}};
  }
  for (const RangeOperatorMeaning& op : RANGE_ANALYSIS_OPERATORS) {
    const std::size_t at = part.find(op.text);
    if (at == std::string_view::npos) continue;
    const std::string_view left = part.substr(0, at);
    const std::string_view right = part.substr(at + op.text.size());
    std::optional<std::string_view> dimension = dimension_name(left);
    StaticRangeSide side = op.dimension_left;
    std::string_view value = right;
    if (!dimension) {
      dimension = dimension_name(right);
      side = opposite(op.dimension_left);
      value = left;
    }
    if (!dimension) continue;
    auto bound = parse_static_media_range_bound_value(value, op.inclusive);
    if (!bound) return {};
    return {{*dimension, side, std::move(*bound)}};
  }
  return {};
}

std::string_view part_without_parentheses(std::string_view part) {
  return strip_wrapping_media_condition_parentheses(part).value_or(trim_white_space(part));
}

// Whether the parts of a media conjunction bound width or height to nothing.
bool media_conjunction_is_empty(std::span<const std::string_view> parts) {
  StaticMediaRangeConstraint width;
  StaticMediaRangeConstraint height;
  for (std::string_view part : parts) {
    for (RangeHit& hit :
         read_range_part(part_without_parentheses(part), static_media_dimension_name)) {
      StaticMediaRangeConstraint& constraint = hit.dimension == "width" ? width : height;
      constraint.apply(hit.side, std::move(hit.bound));
      if (constraint.is_empty()) return true;
    }
  }
  return false;
}

StaticMediaOutcome any_of_outcomes(std::span<const StaticMediaOutcome> outcomes) {
  bool all_false = true;
  for (StaticMediaOutcome outcome : outcomes) {
    if (outcome == StaticMediaOutcome::AlwaysTrue) return StaticMediaOutcome::AlwaysTrue;
    all_false = all_false && outcome == StaticMediaOutcome::AlwaysFalse;
  }
  return all_false ? StaticMediaOutcome::AlwaysFalse : StaticMediaOutcome::Undecided;
}

// The trimmed text after a keyword at the start of `text`, when the keyword
// stands there and something follows it.
std::optional<std::string_view> rest_after_keyword(std::string_view text,
                                                   std::string_view keyword) {
  if (!media_keyword_at(text, 0, keyword)) return std::nullopt;
  const std::string_view rest = trim_white_space(text.substr(keyword.size()));
  if (rest.empty()) return std::nullopt;
  return rest;
}

StaticMediaOutcome evaluate_media(std::string_view text, bool drop_dark_mode, std::size_t depth);

StaticMediaOutcome evaluate_media_disjunction(std::span<const std::string_view> parts,
                                              bool drop_dark_mode, std::size_t depth) {
  std::vector<StaticMediaOutcome> outcomes;
  outcomes.reserve(parts.size());
  for (std::string_view part : parts)
    outcomes.push_back(evaluate_media(part, drop_dark_mode, depth));
  return any_of_outcomes(outcomes);
}

StaticMediaOutcome evaluate_media(std::string_view text, bool drop_dark_mode, std::size_t depth) {
  if (depth > MAX_STATIC_CONDITION_DEPTH) return StaticMediaOutcome::Undecided;
  const std::size_t next = depth + 1;
  if (auto parts = parse_static_media_top_level_parts(text, ",")) {
    return evaluate_media_disjunction(*parts, drop_dark_mode, next);
  }
  if (auto rest = rest_after_keyword(text, "not")) {
    const StaticMediaOutcome outcome = evaluate_media(*rest, drop_dark_mode, next);
    if (outcome != StaticMediaOutcome::Undecided) return negate(outcome);
    if (auto inside = strip_wrapping_media_condition_parentheses(*rest)) {
      return negate(evaluate_media(*inside, drop_dark_mode, next));
    }
    return StaticMediaOutcome::Undecided;
  }
  if (auto rest = rest_after_keyword(text, "only"))
    return evaluate_media(*rest, drop_dark_mode, next);
  if (auto parts = parse_static_media_top_level_parts(text, "or")) {
    return evaluate_media_disjunction(*parts, drop_dark_mode, next);
  }
  if (auto parts = parse_static_media_top_level_parts(text, "and")) {
    bool all_true = true;
    for (std::string_view part : *parts) {
      const StaticMediaOutcome outcome = evaluate_media(part, drop_dark_mode, next);
      if (outcome == StaticMediaOutcome::AlwaysFalse) return StaticMediaOutcome::AlwaysFalse;
      all_true = all_true && outcome == StaticMediaOutcome::AlwaysTrue;
    }
    if (all_true) return StaticMediaOutcome::AlwaysTrue;
    return media_conjunction_is_empty(*parts) ? StaticMediaOutcome::AlwaysFalse
                                              : StaticMediaOutcome::Undecided;
  }
  // Only what no viewport can match is false: a zero-size viewport (a
  // zero-width frame) still matches "(max-width: 0px)" and "(width<=0px)".
  if (text == "all") return StaticMediaOutcome::AlwaysTrue;
  if (text == "(width<0px)" || text == "(height<0px)") return StaticMediaOutcome::AlwaysFalse;
  if (drop_dark_mode && text == "(prefers-color-scheme: dark)") {
    return StaticMediaOutcome::AlwaysFalse;
  }
  return StaticMediaOutcome::Undecided;
}

// The range value when it is plain enough to stand in a rewritten feature.
std::optional<std::string> usable_range_value(std::string_view value) {
  std::string normalized = normalize_static_media_range_value(trim_white_space(value));
  bool has_digit = false;
  for (char byte : normalized) {
    has_digit = has_digit || is_ascii_digit(byte);
    if (!is_ascii_digit(byte) && !is_ascii_letter(byte) && byte != '%' && byte != '+' &&
        byte != '-' && byte != '.') {
      return std::nullopt;
    }
  }
  if (!has_digit) return std::nullopt;
  return normalized;
}

std::string_view mirror_operator(std::string_view op) {
  if (op == "<") return ">";
  if (op == ">") return "<";
  if (op == "<=") return ">=";
  if (op == ">=") return "<=";
  return op;
}

struct ColonFeature {
  std::string_view name;
  std::string_view dimension;
  std::string_view op;
};

constexpr std::array<ColonFeature, 4> COLON_RANGE_FEATURES = {{
    {"min-width", "width", ">="},
    {"max-width", "width", "<="},
    {"min-height", "height", ">="},
    {"max-height", "height", "<="},
}};

constexpr std::array<std::string_view, 5> SINGLE_COMPARISON_OPERATORS = {"<=", ">=", "<", ">", "="};

// The inside of one feature group in the range form, or none when it stays.
std::optional<std::string> rewrite_range_group(std::string_view inside, bool may_split) {
  if (const std::size_t colon = inside.find(':'); colon != std::string_view::npos) {
    const std::string name = lower_ascii(trim_white_space(inside.substr(0, colon)));
    for (const ColonFeature& feature : COLON_RANGE_FEATURES) {
      if (feature.name != name) continue;
      auto value = usable_range_value(inside.substr(colon + 1));
      if (!value) return std::nullopt;
      return std::string(feature.dimension) + std::string(feature.op) + *value;
    }
    return std::nullopt;
  }
  if (const auto first = find_static_media_range_operator(inside, 0)) {
    const std::size_t first_end = first->offset + first->text.size();
    if (const auto second = find_static_media_range_operator(inside, first_end)) {
      const auto dimension =
          static_media_dimension_name(inside.substr(first_end, second->offset - first_end));
      auto low = usable_range_value(inside.substr(0, first->offset));
      auto high = usable_range_value(inside.substr(second->offset + second->text.size()));
      if (dimension && low && high) {
        // Splitting one group into two is only sound where the groups are
        // joined by "and": under "not" or beside "or" it would change the query.
        if (!may_split) return std::nullopt;
        return std::string(*dimension) + std::string(mirror_operator(first->text)) + *low +
               ") and (" + std::string(*dimension) + std::string(second->text) + *high;
      }
    }
  }
  for (std::string_view op : SINGLE_COMPARISON_OPERATORS) {
    const std::size_t at = inside.find(op);
    if (at == std::string_view::npos) continue;
    const std::string_view left = inside.substr(0, at);
    const std::string_view right = inside.substr(at + op.size());
    std::optional<std::string_view> dimension = static_media_dimension_name(left);
    std::string_view written_op = op;
    std::string_view value = right;
    if (!dimension) {
      dimension = static_media_dimension_name(right);
      written_op = mirror_operator(op);
      value = left;
    }
    if (!dimension) continue;
    auto usable = usable_range_value(value);
    if (!usable) return std::nullopt;
    return std::string(*dimension) + std::string(written_op) + *usable;
  }
  return std::nullopt;
}

// For each comma-separated query of `prelude`: where it ends and whether it
// holds a top-level "not" or "or".
std::vector<std::pair<std::size_t, bool>> media_query_splittability(std::string_view prelude) {
  const std::string lowered = lower_ascii(prelude);
  std::vector<std::pair<std::size_t, bool>> queries;
  std::size_t depth = 0;
  bool may_split = true;
  for (std::size_t at = 0; at < lowered.size(); ++at) {
    const char byte = lowered[at];
    if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      depth = depth == 0 ? 0 : depth - 1;
    } else if (depth == 0 && byte == ',') {
      queries.emplace_back(at, may_split);
      may_split = true;
    } else if (depth == 0 && ((byte == 'n' && media_keyword_at(lowered, at, "not")) ||
                              (byte == 'o' && media_keyword_at(lowered, at, "or")))) {
      may_split = false;
    }
  }
  queries.emplace_back(lowered.size(), may_split);
  return queries;
}

// The bytes the block scan of an at-rule acts on: quotes, a comment's "/"
// and braces.
constexpr std::array<bool, 256> BLOCK_SCAN_BYTES = [] {
  std::array<bool, 256> bytes{};
  for (const unsigned char byte : std::string_view("\"'/{}")) bytes[byte] = true;
  return bytes;
}();

// Where a source slice starts, or none when it does not sit on a code point.
bool is_boundary(std::string_view source, uint64_t offset) {
  return offset == source.size() ||
         (offset < source.size() && !zavel_syntax::utf8::is_continuation_byte(source[offset]));
}

// The next "{" or "}" at or after `at` in `source` up to `end`, past
// strings and comments; `end` when there is none.
std::size_t next_block_brace(std::string_view source, std::size_t at, std::size_t end) {
  for (; at < end; ++at) {
    // Most of a body is text the scan passes over.
    while (at < end && !BLOCK_SCAN_BYTES[static_cast<unsigned char>(source[at])]) ++at;
    if (at == end) break;
    const char byte = source[at];
    if (byte == '"' || byte == '\'') {
      at = helpers::values::quoted_string_close(source.substr(0, end), at);
    } else if (byte == '/' && at + 1 < end && source[at + 1] == '*') {
      const std::size_t closing = source.substr(0, end).find("*/", at + 2);
      at = closing == std::string_view::npos ? end : closing + 1;
    } else if (byte == '{' || byte == '}') {
      return at;
    }
  }
  return end;
}

// An at-rule as far as its "{": the keyword, the trimmed prelude and the
// brace, in offsets into the source it was read from.
struct AtRuleHead {
  std::string_view prelude{};
  std::size_t rule_start = 0;
  std::size_t prelude_start = 0;
  std::size_t open_brace = 0;
};

// The head of the rule of `at_keyword` that the node on [`start`, `end`)
// of `source` begins after white space; none as for the view, when the
// node is no such rule or a "}" comes before its "{".
std::optional<AtRuleHead> at_rule_head(std::string_view source, uint64_t start, uint64_t end,
                                       std::string_view at_keyword) {
  if (start > end || end > source.size() || !is_boundary(source, start) ||
      !is_boundary(source, end)) {
    return std::nullopt;
  }
  const std::string_view node = source.substr(start, end - start);
  const std::string_view text = zavel_parser::public_product::trim_white_space_start(node);
  const std::size_t rule_start = start + (node.size() - text.size());
  if (!helpers::identifiers::begins_with_at_keyword(text, at_keyword)) return std::nullopt;
  const std::size_t prelude_start = rule_start + at_keyword.size();
  const std::size_t open = next_block_brace(source, prelude_start, end);
  if (open == end || source[open] != '{') return std::nullopt;
  return AtRuleHead{
      .prelude = trim_white_space(source.substr(prelude_start, open - prelude_start)),
      .rule_start = rule_start,
      .prelude_start = prelude_start,
      .open_brace = open,
  };
}

// The view of the rule `head` begins, whose block closes at `close`, in
// the node ending at `end`: none when text other than white space follows.
std::optional<StaticAtRuleView> view_closed_at(std::string_view source, const AtRuleHead& head,
                                               std::size_t close, std::size_t end) {
  // The block must close the node: text after it that the scan did not see
  // as code (a line comment holding a brace, say) would be lost by an unwrap.
  if (!trim_white_space(source.substr(close + 1, end - close - 1)).empty()) return std::nullopt;
  return StaticAtRuleView{
      .prelude = head.prelude,
      .body = trim_white_space(source.substr(head.open_brace + 1, close - head.open_brace - 1)),
      .rule_start = head.rule_start,
      .rule_end = end,
      .prelude_start = head.prelude_start,
      .open_brace = head.open_brace,
  };
}

// The blocks of a whole source as one scan from its start reads them, past
// strings and comments: where each "{" it reads closes. A rule's own scan
// from a "{" this scan reads too goes on as this one does, so its block
// closes where this one's does, or not at all when that is past the node:
// the rules of a sheet are read in one scan, not one each.
class SourceBlocks {
public:
  explicit SourceBlocks(std::string_view source) : source_(source) {
    std::vector<std::size_t> open;
    for (std::size_t at = next_block_brace(source, 0, source.size()); at < source.size();
         at = next_block_brace(source, at + 1, source.size())) {
      if (source[at] == '{') {
        open.push_back(blocks_.size());
        blocks_.emplace_back(at, std::string_view::npos);
      } else if (!open.empty()) {
        blocks_[open.back()].second = at;
        open.pop_back();
      }
    }
  }

  /// The view `static_at_rule_ir_view` gives of the node on [`start`, `end`).
  std::optional<StaticAtRuleView> view(uint64_t start, uint64_t end,
                                       std::string_view at_keyword) const {
    const std::optional<AtRuleHead> head = at_rule_head(source_, start, end, at_keyword);
    if (!head) return std::nullopt;
    const auto block = std::lower_bound(
        blocks_.begin(), blocks_.end(), head->open_brace,
        [](const std::pair<std::size_t, std::size_t>& b, std::size_t at) { return b.first < at; });
    // A brace the whole scan read inside a string or a comment.
    if (block == blocks_.end() || block->first != head->open_brace) {
      return static_at_rule_ir_view(source_, start, end, at_keyword);
    }
    if (block->second >= end) return std::nullopt;
    return view_closed_at(source_, *head, block->second, end);
  }

private:
  std::string_view source_;
  std::vector<std::pair<std::size_t, std::size_t>> blocks_;  // "{" and its "}", by "{"
};

// A live at-rule node: its span and whether it stands at the top level.
struct AtRuleSpan {
  uint64_t start = 0;
  uint64_t end = 0;
  bool top_level = false;
  auto operator<=>(const AtRuleSpan&) const = default;
};

// The live at-rule nodes of `ir` by start, then end.
std::vector<AtRuleSpan> live_at_rule_spans(const TransformIrV0& ir) {
  std::vector<AtRuleSpan> spans;
  for (const auto& node : ir.nodes) {
    if (!node.deleted && node.kind == zavel_transform_cst::transform_ir::IrNodeKindV0::AtRule) {
      spans.push_back({node.start, node.end, !node.parent.has_value()});
    }
  }
  std::sort(spans.begin(), spans.end());
  return spans;
}

// What becomes of one rule.
enum class RuleAction : uint8_t { Keep = 0, Unwrap = 1, Remove = 2 };

struct RuleDecision {
  RuleAction action = RuleAction::Keep;
  std::optional<std::string> prelude{};  // a new prelude for a kept rule
};

// Whether `body` can leave its block: it must end its last statement, or
// that statement would run on into the text after the rule, and at the top
// level it must read as a sheet of its own, since what only a block takes
// (declarations, Less mixin calls) would be misread there. Block comments
// after the last statement are closed and stay harmless; a line comment
// there would swallow what follows the rule.
bool body_may_be_unwrapped(std::string_view body, bool top_level,
                           zavel_syntax::StyleDialect dialect) {
  // Views, not copies of the tokens' texts: a body holds every rule nested
  // in it, so a chain of levels would copy its text once per level.
  const auto lexed = zavel_parser::parse::lex_views(body, dialect);
  const auto last = std::find_if(lexed.tokens.rbegin(), lexed.tokens.rend(), [](const auto& token) {
    return token.kind != zavel_syntax::SyntaxKind::Whitespace &&
           token.kind != zavel_syntax::SyntaxKind::BlockComment;
  });
  if (last != lexed.tokens.rend() && last->text() != "}" && last->text() != ";") return false;
  return !top_level || zavel_parser::parse::parse_only(body, dialect).diagnostics.empty();
}

// The edit that carries out `decision` on the rule `view`, if any.
std::optional<TransformIrSourceReplacementV0>
edit_for_decision(const StaticAtRuleView& view, RuleDecision decision, bool top_level,
                  zavel_syntax::StyleDialect dialect) {
  switch (decision.action) {
  case RuleAction::Unwrap:
    if (!body_may_be_unwrapped(view.body, top_level, dialect)) return std::nullopt;
    return TransformIrSourceReplacementV0{std::string(view.body), view.rule_start, view.rule_end,
                                          AT_RULE_TARGET};
  case RuleAction::Remove:
    return TransformIrSourceReplacementV0{"", view.rule_start, view.rule_end, AT_RULE_TARGET};
  case RuleAction::Keep:
    if (!decision.prelude) return std::nullopt;
    return TransformIrSourceReplacementV0{" " + *decision.prelude + " ", view.prelude_start,
                                          view.open_brace, AT_RULE_TARGET};
  }
  return std::nullopt;
}

// The decisions that sweep after sweep would make on the at-rules of one
// keyword (each sweep taking the outermost rules not decided before), made
// in one walk down the rules in span order. A rule's decision reads only
// its prelude and, to unwrap, its body as written, since no rule inside it
// is edited before it is done with: so each rule is decided on its prelude,
// and again on each prelude that deciding writes, until it is kept, removed
// or unwrapped, and the rules inside it are then walked as if they stood
// alone (an unwrapped rule whose body is one rule reads, in the next sweep,
// what that rule reads, and so decides nothing it would not). The edits
// become cuts of the source.
struct DecidedRules {
  std::vector<uint64_t> edits{};  // of each rule, as a sweep would count them
  std::vector<helpers::source_rewrite::SourceReplacement> cuts{};  // by start, apart
  uint64_t total = 0;
};

template <class Decide>
DecidedRules decide_at_rules(const TransformIrV0& ir, zavel_syntax::StyleDialect dialect,
                             std::string_view at_keyword, Decide& decide,
                             std::span<const AtRuleSpan> spans) {
  DecidedRules decided{.edits = std::vector<uint64_t>(spans.size(), 0)};
  const std::string_view source = ir.source;
  const SourceBlocks blocks(source);
  uint64_t removed_end = 0;  // what a removed rule holds goes with it
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const AtRuleSpan& rule = spans[i];
    if (rule.start < removed_end) continue;
    // Of nodes on one span the first decides; the next finds it decided.
    if (i > 0 && spans[i - 1].start == rule.start && spans[i - 1].end == rule.end) continue;
    const auto view = blocks.view(rule.start, rule.end, at_keyword);
    if (!view) continue;
    StaticAtRuleView current = *view;
    std::optional<std::string> prelude;  // the last one written
    uint64_t& edits = decided.edits[i];
    while (true) {
      RuleDecision decision = decide(current);
      if (decision.action == RuleAction::Keep && decision.prelude) {
        ++edits;
        prelude = std::move(decision.prelude);
        current.prelude = trim_white_space(*prelude);
        continue;
      }
      if (decision.action == RuleAction::Remove) {
        decided.cuts.push_back({view->rule_start, view->rule_end, ""});
        removed_end = rule.end;
        prelude.reset();
        ++edits;
      } else if (decision.action == RuleAction::Unwrap &&
                 body_may_be_unwrapped(view->body, rule.top_level, dialect)) {
        const auto body_start = static_cast<uint64_t>(view->body.data() - source.data());
        const uint64_t body_end = body_start + view->body.size();
        decided.cuts.push_back({view->rule_start, body_start, ""});
        decided.cuts.push_back({body_end, view->rule_end, ""});
        prelude.reset();
        ++edits;
      }
      break;
    }
    if (prelude) {
      decided.cuts.push_back({view->prelude_start, view->open_brace, " " + *prelude + " "});
    }
    decided.total += edits;
  }
  // An unwrap's closing cut was made before the cuts inside the body.
  std::sort(decided.cuts.begin(), decided.cuts.end(),
            [](const auto& l, const auto& r) { return l.start < r.start; });
  return decided;
}

// The pass as it was first built: one committed transaction per sweep. It
// stands in when the one transaction below is refused, so that no sheet
// fares worse for the shortcut.
template <class Decide>
IrHelperResult<uint64_t>
commit_at_rule_sweeps_one_by_one(TransformIrV0& ir, zavel_syntax::StyleDialect dialect,
                                 std::string_view pass_label, std::string_view at_keyword,
                                 Decide& decide) {
  uint64_t total = 0;
  std::optional<TransformIrV0> before;
  // The preludes of rules kept as they are: a rule with one of them is
  // kept again whatever its block holds, so its block is not read again at
  // each later sweep (a chain of levels would read each level once per
  // level below it).
  std::unordered_set<std::string> kept;
  while (true) {
    std::vector<TransformIrSourceReplacementV0> edits;
    uint64_t covered_end = 0;
    for (const AtRuleSpan& rule : live_at_rule_spans(ir)) {
      if (rule.start < covered_end) continue;
      const auto head = at_rule_head(ir.source, rule.start, rule.end, at_keyword);
      if (!head || kept.contains(std::string(head->prelude))) continue;
      const auto view = static_at_rule_ir_view(ir.source, rule.start, rule.end, at_keyword);
      if (!view) continue;
      const RuleDecision decision = decide(*view);
      if (decision.action == RuleAction::Keep && !decision.prelude) {
        kept.emplace(view->prelude);
      } else if (auto edit = edit_for_decision(*view, decision, rule.top_level, dialect)) {
        edits.push_back(std::move(*edit));
        covered_end = rule.end;
      }
    }
    if (edits.empty()) return total;
    if (!before) before = ir;
    const auto applied =
        helpers::ir_transaction::replace_ir_node_spans_in_ir(ir, pass_label, edits);
    if (!applied) {
      ir = std::move(*before);
      return tl::make_unexpected(applied.error());
    }
    if (*applied == 0) return total;
    total += *applied;
  }
}

// Whether `at_keyword` (ASCII case folded) occurs in `source`: no rule of
// it can be read otherwise, and a search of the text for its "@"s costs far
// less than a walk of every node.
bool mentions_at_keyword(std::string_view source, std::string_view at_keyword) {
  for (std::size_t at = source.find('@'); at != std::string_view::npos;
       at = source.find('@', at + 1)) {
    if (CssKeywordText(source.substr(at)).strip_prefix(at_keyword)) return true;
  }
  return false;
}

// `decide`, which reads only a rule's prelude, asked once per distinct
// prelude: a sheet repeats its few conditions over and over (one rule per
// breakpoint and component), and reading one costs far more than finding it.
template <class Decide> auto decided_once_per_prelude(Decide decide) {
  return [decide = std::move(decide), seen = std::unordered_map<std::string, RuleDecision>()](
             const StaticAtRuleView& view) mutable -> RuleDecision {
    const auto known = seen.find(std::string(view.prelude));
    if (known != seen.end()) return known->second;
    RuleDecision decision = decide(view);
    seen.emplace(std::string(view.prelude), decision);
    return decision;
  };
}

// Decides the at-rules of one keyword as sweep after sweep would, each
// sweep taking the outermost rules not decided before and the next one what
// unwrapping uncovered, but in one walk over the text alone: only the
// outermost rules that changed are committed, as one transaction that puts
// their final text's rules in their place. A chain of nested levels is
// therefore read once, not once per sweep with one commit and one
// whole-text parse per level. A sheet with parse errors is left as
// written: where the parser recovered, a rule's extent is a guess, moving
// its text changes how the rest of the sheet reads, and the error spans a
// commit carries over need not follow the text it moved. When the IR
// refuses the one transaction, or prints it otherwise, the sweeps are
// committed one by one instead; a refusal there puts back the IR the pass
// began with, so no half-applied pass is ever seen.
template <class Decide>
IrHelperResult<uint64_t> run_at_rule_sweeps(TransformIrV0& ir, zavel_syntax::StyleDialect dialect,
                                            std::string_view pass_label,
                                            std::string_view at_keyword, Decide decide_rule) {
  if (ir.parse_error_count != 0 || !ir.parse_error_spans.empty()) return 0;
  if (!mentions_at_keyword(ir.source, at_keyword)) return 0;
  auto decide = decided_once_per_prelude(std::move(decide_rule));
  const std::vector<AtRuleSpan> original = live_at_rule_spans(ir);
  const DecidedRules decided = decide_at_rules(ir, dialect, at_keyword, decide, original);
  if (decided.total == 0) return 0;
  const std::string text =
      helpers::source_rewrite::replace_source_ranges(ir.source, decided.cuts).text;
  // The outermost changed rules: one changed once, its children untouched,
  // takes its new text as a sweep would give it; one holding further
  // changes takes the rules of its final text. A rule's final text is its
  // span with the cuts inside it made.
  std::vector<TransformIrSourceReplacementV0> parsed;
  std::vector<TransformIrSourceReplacementV0> replaced;
  std::size_t cut = 0;
  int64_t shift = 0;  // the length change of the cuts passed
  const auto moved = [&](uint64_t at) {
    for (; cut < decided.cuts.size() && decided.cuts[cut].end <= at; ++cut) {
      const auto& passed = decided.cuts[cut];
      shift += static_cast<int64_t>(passed.text.size()) -
               static_cast<int64_t>(passed.end - passed.start);
    }
    return static_cast<uint64_t>(static_cast<int64_t>(at) + shift);
  };
  for (std::size_t i = 0; i < original.size();) {
    if (decided.edits[i] == 0) {
      ++i;
      continue;
    }
    std::size_t next = i + 1;
    uint64_t edits = decided.edits[i];
    while (next < original.size() && original[next].start < original[i].end) {
      edits += decided.edits[next++];
    }
    const uint64_t start = moved(original[i].start);
    const uint64_t end = moved(original[i].end);
    (edits == 1 ? replaced : parsed)
        .push_back(
            {text.substr(start, end - start), original[i].start, original[i].end, AT_RULE_TARGET});
    i = next;
  }
  // A refused transaction leaves the IR as it was; a committed one hands
  // back the IR it replaced, so the pass need not copy it to undo.
  std::optional<TransformIrV0> before;
  const auto committed =
      helpers::ir_transaction::replace_ir_nodes_with_texts_or_inserted_ir_roots_in_ir(
          ir, pass_label, parsed, replaced, dialect, &before);
  if (committed && ir.source == text) return decided.total;
  if (before) ir = std::move(*before);
  return commit_at_rule_sweeps_one_by_one(ir, dialect, pass_label, at_keyword, decide);
}

// What becomes of an @media rule: its condition decides, and an undecided
// prelude may take the range form.
auto media_decision(bool drop_dark_mode) {
  return [drop_dark_mode](const StaticAtRuleView& view) -> RuleDecision {
    const std::string condition =
        lower_ascii(helpers::ascii::normalize_ascii_whitespace(view.prelude));
    switch (evaluate_static_media_condition(condition, drop_dark_mode)) {
    case StaticMediaOutcome::AlwaysTrue:
      return {RuleAction::Unwrap};
    case StaticMediaOutcome::AlwaysFalse:
      return {RuleAction::Remove};
    case StaticMediaOutcome::Undecided:
      break;
    }
    // A comment may hide the rest of its line from the sheet, but not
    // from the rewrite, which would bring that text back.
    if (view.prelude.find("/*") != std::string_view::npos ||
        view.prelude.find("//") != std::string_view::npos) {
      return {RuleAction::Keep};
    }
    return {RuleAction::Keep, normalize_simple_media_range_features(view.prelude)};
  };
}

zavel_cascade::supports::StaticSupportsAssumptionV0
supports_assumption(const std::optional<SupportsTargetCapabilityV0>& capability) {
  if (capability) return *capability;
  return zavel_cascade::supports::ModernBrowser{};
}

}  // namespace

bool media_keyword_at(std::string_view text, std::size_t offset, std::string_view keyword) {
  if (offset > text.size() || text.size() - offset < keyword.size()) return false;
  if (text.substr(offset, keyword.size()) != keyword) return false;
  if (offset > 0 && is_word_byte(text[offset - 1])) return false;
  const std::size_t after = offset + keyword.size();
  return after == text.size() || !is_word_byte(text[after]);
}

std::optional<std::vector<std::string_view>>
parse_static_media_top_level_parts(std::string_view text, std::string_view separator) {
  const bool is_comma = separator == ",";
  std::vector<std::string_view> parts;
  std::size_t depth = 0;
  std::size_t part_start = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char byte = text[at];
    if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      depth = depth == 0 ? 0 : depth - 1;
    } else if (depth == 0 && (is_comma ? byte == ','
                                       : (separator.empty() || byte == separator.front()) &&
                                             media_keyword_at(text, at, separator))) {
      const std::string_view part = trim_white_space(text.substr(part_start, at - part_start));
      if (part.empty()) return std::nullopt;
      parts.push_back(part);
      at += is_comma ? 1 : separator.size();
      part_start = at;
      continue;
    }
    ++at;
  }
  if (parts.empty()) return std::nullopt;
  const std::string_view last = trim_white_space(text.substr(part_start));
  if (last.empty()) return std::nullopt;
  parts.push_back(last);
  return parts;
}

std::optional<std::string_view> strip_wrapping_media_condition_parentheses(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.size() < 2 || trimmed.front() != '(' || trimmed.back() != ')') return std::nullopt;
  if (functions::matching_function_call_end(trimmed, 0) != trimmed.size() - 1) return std::nullopt;
  const std::string_view inside = trim_white_space(trimmed.substr(1, trimmed.size() - 2));
  if (inside.empty()) return std::nullopt;
  return inside;
}

std::optional<std::string_view> static_media_dimension_name(std::string_view text) {
  return canonical_name(text, MEDIA_DIMENSIONS);
}

std::optional<std::string_view> static_container_dimension_name(std::string_view text) {
  return canonical_name(text, CONTAINER_DIMENSIONS);
}

bool unit_is_absolute_length(std::string_view unit) {
  return canonical_name(unit, ABSOLUTE_LENGTH_UNITS).has_value() &&
         trim_white_space(unit).size() == unit.size();
}

std::string normalize_static_media_range_value(std::string_view value) {
  // Only a call folds, and every call has its "(".
  std::string folded =
      value.find('(') == std::string_view::npos
          ? std::string(value)
          : functions::substitute_static_css_function_references_in_value_until_stable(
                value, static_math_function_table())
                .value_or(std::string(value));
  const auto numeric = number::parse_numeric_value_with_unit(folded);
  if (!numeric || numeric->unit.empty()) return folded;
  const std::string unit = lower_ascii(numeric->unit);
  if (unit != "%" && !std::all_of(unit.begin(), unit.end(), is_ascii_letter)) return folded;
  std::string result = number::compress_number_prefix(number::format_css_number(numeric->value));
  result += unit;
  return result == folded ? folded : result;
}

std::optional<StaticMediaRangeBound> parse_static_media_range_bound_value(std::string_view value,
                                                                          bool inclusive) {
  const std::string normalized = normalize_static_media_range_value(value);
  const auto numeric = number::parse_numeric_value_with_unit(normalized);
  if (!numeric) return std::nullopt;
  return StaticMediaRangeBound{std::string(numeric->unit), numeric->value, inclusive};
}

void StaticMediaRangeConstraint::apply(StaticRangeSide side, StaticMediaRangeBound bound) {
  std::optional<StaticMediaRangeBound>& slot = side == StaticRangeSide::Lower ? lower : upper;
  if (!slot) {
    slot = std::move(bound);
    return;
  }
  if (slot->unit != bound.unit) return;
  const bool tighter =
      side == StaticRangeSide::Lower ? bound.value > slot->value : bound.value < slot->value;
  const bool sharper = bound.value == slot->value && slot->inclusive && !bound.inclusive;
  if (tighter || sharper) slot = std::move(bound);
}

bool StaticMediaRangeConstraint::is_empty() const {
  if (!lower || !upper || lower->unit != upper->unit) return false;
  return lower->value > upper->value ||
         (lower->value == upper->value && (!lower->inclusive || !upper->inclusive));
}

StaticMediaOutcome evaluate_static_media_condition(std::string_view condition,
                                                   bool drop_dark_mode) {
  return evaluate_media(condition, drop_dark_mode, 0);
}

bool evaluate_static_container_condition(std::string_view condition) {
  const std::string_view text = trim_white_space(condition);
  if (parse_static_media_top_level_parts(text, "or")) return true;
  if (rest_after_keyword(text, "not")) return true;
  std::vector<std::string_view> parts =
      parse_static_media_top_level_parts(text, "and").value_or(std::vector{text});
  std::array<StaticMediaRangeConstraint, CONTAINER_DIMENSIONS.size()> constraints;
  for (std::string_view part : parts) {
    for (RangeHit& hit :
         read_range_part(part_without_parentheses(part), static_container_dimension_name)) {
      if (!unit_is_absolute_length(hit.bound.unit)) continue;
      const auto index = static_cast<std::size_t>(
          std::find(CONTAINER_DIMENSIONS.begin(), CONTAINER_DIMENSIONS.end(), hit.dimension) -
          CONTAINER_DIMENSIONS.begin());
      constraints[index].apply(hit.side, std::move(hit.bound));
    }
  }
  for (const StaticMediaRangeConstraint& constraint : constraints) {
    if (constraint.is_empty()) return false;
    // No box is narrower than nothing, but a zero-size one exists.
    if (constraint.upper && (constraint.upper->value < 0 ||
                             (constraint.upper->value == 0 && !constraint.upper->inclusive))) {
      return false;
    }
  }
  return true;
}

std::optional<StaticRangeOperator> find_static_media_range_operator(std::string_view text,
                                                                    std::size_t from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    const std::string_view rest = text.substr(at);
    for (std::string_view op : {"<=", ">=", "<", "=", ">"}) {
      if (rest.starts_with(op)) return StaticRangeOperator{at, op};
    }
  }
  return std::nullopt;
}

std::optional<std::string> normalize_simple_media_range_features(std::string_view prelude) {
  const auto queries = media_query_splittability(prelude);
  std::size_t query = 0;
  std::string out;
  out.reserve(prelude.size());
  bool changed = false;
  std::size_t position = 0;
  while (position < prelude.size()) {
    const std::size_t open = prelude.find('(', position);
    if (open == std::string_view::npos) break;
    const auto close = functions::matching_function_call_end(prelude, open);
    if (!close) break;
    out.append(prelude.substr(position, open - position));
    while (queries[query].first < open) ++query;
    const std::string_view inside = prelude.substr(open + 1, *close - open - 1);
    if (auto rewritten = rewrite_range_group(inside, queries[query].second)) {
      changed = changed || *rewritten != inside;
      out += '(';
      out += *rewritten;
      out += ')';
    } else {
      out.append(prelude.substr(open, *close + 1 - open));
    }
    position = *close + 1;
  }
  if (!changed) return std::nullopt;
  out.append(prelude.substr(std::min(position, prelude.size())));
  return out;
}

std::optional<StaticAtRuleView> static_at_rule_ir_view(std::string_view source, uint64_t start,
                                                       uint64_t end, std::string_view at_keyword) {
  const std::optional<AtRuleHead> head = at_rule_head(source, start, end, at_keyword);
  if (!head) return std::nullopt;
  std::optional<std::size_t> close;
  std::size_t depth = 1;
  for (std::size_t at = next_block_brace(source, head->open_brace + 1, end); at < end;
       at = next_block_brace(source, at + 1, end)) {
    if (source[at] == '{') {
      ++depth;
    } else if (--depth == 0) {
      close = at;
      break;
    }
  }
  if (!close) return std::nullopt;
  return view_closed_at(source, *head, *close, end);
}

IrHelperResult<uint64_t> evaluate_static_media_rules_with_ir_transaction_on_ir(
    TransformIrV0& ir, zavel_syntax::StyleDialect dialect, bool drop_dark_mode) {
  return run_at_rule_sweeps(ir, dialect, "media-static-eval", "@media",
                            media_decision(drop_dark_mode));
}

IrHelperResult<uint64_t> evaluate_static_media_rules_sweep_by_sweep_on_ir(
    TransformIrV0& ir, zavel_syntax::StyleDialect dialect, bool drop_dark_mode) {
  if (ir.parse_error_count != 0 || !ir.parse_error_spans.empty()) return 0;
  auto decide = decided_once_per_prelude(media_decision(drop_dark_mode));
  return commit_at_rule_sweeps_one_by_one(ir, dialect, "media-static-eval", "@media", decide);
}

IrHelperResult<uint64_t> evaluate_static_supports_rules_with_ir_transaction_on_ir(
    TransformIrV0& ir, zavel_syntax::StyleDialect dialect,
    const std::optional<SupportsTargetCapabilityV0>& capability) {
  const auto assumption = supports_assumption(capability);
  return run_at_rule_sweeps(ir, dialect, "supports-static-eval", "@supports",
                            [&assumption](const StaticAtRuleView& view) -> RuleDecision {
                              using zavel_cascade::supports::StaticSupportsEvalVerdictV0;
                              switch (zavel_cascade::supports::evaluate_static_supports_condition(
                                          view.prelude, assumption)
                                          .verdict) {
                              case StaticSupportsEvalVerdictV0::AlwaysTrue:
                                return {RuleAction::Unwrap};
                              case StaticSupportsEvalVerdictV0::AlwaysFalse:
                                return {RuleAction::Remove};
                              case StaticSupportsEvalVerdictV0::Unknown:
                                return {RuleAction::Keep};
                              }
                              return {RuleAction::Keep};
                            });
}

IrHelperResult<uint64_t>
evaluate_static_container_rules_with_ir_transaction_on_ir(TransformIrV0& ir,
                                                          zavel_syntax::StyleDialect dialect) {
  return run_at_rule_sweeps(ir, dialect, "container-static-eval", "@container",
                            [](const StaticAtRuleView& view) -> RuleDecision {
                              const bool may_hold = evaluate_static_container_condition(
                                  strip_static_container_name(view.prelude));
                              return {may_hold ? RuleAction::Keep : RuleAction::Remove};
                            });
}

std::string_view strip_static_container_name(std::string_view prelude) {
  const std::string_view trimmed = trim_white_space(prelude);
  if (trimmed.empty() || trimmed.front() == '(') return trimmed;
  std::size_t run = 0;
  while (run < trimmed.size() && (is_word_byte(trimmed[run]) || trimmed[run] == '_')) ++run;
  if (run == 0 || (run < trimmed.size() && trimmed[run] == '(')) return trimmed;
  const std::string_view rest =
      zavel_parser::public_product::trim_white_space_start(trimmed.substr(run));
  if (rest.empty()) return trimmed;
  const std::string name = lower_ascii(trimmed.substr(0, run));
  if (name == "or" || name == "not" || name == "and") return trimmed;
  return rest;
}

std::vector<StaticSupportsProofCandidateV0> collect_static_supports_proof_candidates_from_ir(
    const TransformIrV0& ir, const std::optional<SupportsTargetCapabilityV0>& capability) {
  const auto assumption = supports_assumption(capability);
  std::vector<StaticSupportsProofCandidateV0> candidates;
  uint64_t covered_end = 0;
  for (const AtRuleSpan& rule : live_at_rule_spans(ir)) {
    if (rule.start < covered_end) continue;
    const auto view = static_at_rule_ir_view(ir.source, rule.start, rule.end, "@supports");
    if (!view) continue;
    covered_end = rule.end;
    candidates.push_back(
        {zavel_cascade::supports::evaluate_static_supports_condition(view->prelude, assumption),
         view->rule_start, view->rule_end});
  }
  return candidates;
}

std::vector<StaticSupportsProofCandidateV0> collect_static_supports_proof_candidates_with_lexer(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    const std::optional<SupportsTargetCapabilityV0>& capability) {
  const auto assumption = supports_assumption(capability);
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  std::vector<StaticSupportsProofCandidateV0> candidates;
  for (std::size_t i = 0; i < tokens->size(); ++i) {
    const auto& token = (*tokens)[i];
    if (token.kind != zavel_syntax::SyntaxKind::AtKeyword ||
        !CssKeywordText(token.text).equals("@supports")) {
      continue;
    }
    const auto block = helpers::blocks::at_rule_block_indexes(*tokens, i);
    if (!block) continue;
    const auto& open = (*tokens)[block->first];
    const auto& close = (*tokens)[block->second];
    const std::string_view condition =
        trim_white_space(source.substr(token.range.end, open.range.start - token.range.end));
    candidates.push_back(
        {zavel_cascade::supports::evaluate_static_supports_condition(condition, assumption),
         token.range.start, close.range.end});
  }
  return candidates;
}

}  // namespace zavel_transform_passes::domains::static_eval
