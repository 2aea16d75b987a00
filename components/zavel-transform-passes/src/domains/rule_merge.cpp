#include "zavel-transform-passes/src/domains/rule_merge.hpp"

#include "zavel-spec-audit/src/lib.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/rule_cleanup.hpp"
#include "zavel-transform-passes/src/domains/selector.hpp"
#include "zavel-transform-passes/src/domains/trivia.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-transform-passes/src/helpers/selectors.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace zavel_transform_passes::domains::rule_merge {
namespace {

using helpers::collections::TransparentTextHash;
using helpers::ir_transaction::OnPrintingFailure;
using helpers::ir_transaction::TransformIrSourceReplacementV0;
using zavel_syntax::StyleDialect;
using zavel_syntax::utf8::trim_white_space;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;

constexpr std::string_view RULE_MERGING = "rule-merging";
constexpr std::string_view SELECTOR_MERGING = "selector-merging";
constexpr uint8_t RULE_TARGET = 0;
constexpr uint8_t AT_RULE_TARGET = 1;
constexpr std::array<std::string_view, 2> CONDITIONAL_KEYWORDS = {"@media", "@supports"};

std::string_view node_text(const TransformIrV0& ir, const IrNodeV0& node) {
  return std::string_view(ir.source).substr(node.start, node.end - node.start);
}

bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The length of the white space code point at `at`, 0 when there is none.
std::size_t white_space_length_at(std::string_view text, std::size_t at) {
  const zavel_syntax::utf8::CodePoint point = zavel_syntax::utf8::decode(text, at);
  return zavel_syntax::utf8::is_white_space(point.value) ? point.length : 0;
}

// The offset of the last byte of the escape, quoted string or comment that
// starts at `at`; `at` when none does, the text's size for a comment left
// open.
std::size_t literal_end(std::string_view text, std::size_t at) {
  const char c = text[at];
  if (c == '\\') return at + 1;
  if (c == '"' || c == '\'') return helpers::values::quoted_string_close(text, at);
  if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
    const std::size_t close = text.find("*/", at + 2);
    return close == std::string_view::npos ? text.size() : close + 1;
  }
  return at;
}

// The offset of the first "{" of `text` outside quoted strings and
// comments; npos when there is none.
std::size_t first_open_brace(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); at = literal_end(text, at) + 1) {
    if (text[at] == '{') return at;
  }
  return std::string_view::npos;
}

// Whether the "{" at `open` is closed by the last byte of `text`, braces
// in strings and comments aside.
bool closes_at_end(std::string_view text, std::size_t open) {
  std::size_t depth = 0;
  for (std::size_t at = open; at < text.size(); at = literal_end(text, at) + 1) {
    if (text[at] == '{') {
      ++depth;
    } else if (text[at] == '}' && --depth == 0) {
      return at + 1 == text.size();
    }
  }
  return false;
}

// What may stand between two rules or blocks that are joined: white space,
// and the rules deduplication deletes as earlier copies of a later rule of
// the same selector, block and context. Such a copy applies nowhere once
// its later twin does, so joining across it keeps the cascade, and a join
// a second run would make once the copy is gone is made now. A join's edit
// covers the copies between its members and so deletes them too.
class JoinGaps {
public:
  explicit JoinGaps(const TransformIrV0& ir) : source_(ir.source) {
    const std::vector<rule_cleanup::RuleDedupViewV0> views =
        rule_cleanup::collect_rule_dedup_views_from_ir(ir);
    for (const TransformIrSourceReplacementV0& copy :
         rule_cleanup::collect_duplicate_ordinary_rule_replacements_from_rules(views)) {
      copies_.emplace(copy.start, copy.end);
    }
  }

  bool is_copy(uint64_t start, uint64_t end) const {
    const auto found = copies_.find(start);
    return found != copies_.end() && found->second == end;
  }

  // Whether the second of two sorted spans stands next to the first: only
  // white space and copies between them, and it does not start inside it.
  bool adjacent(uint64_t first_end, uint64_t second_start) const {
    for (uint64_t at = first_end;;) {
      if (second_start < at) return false;
      while (at < second_start) {
        const std::size_t space = white_space_length_at(source_, at);
        if (space == 0) break;
        at += space;
      }
      if (at == second_start) return true;
      const auto copy = copies_.find(at);
      if (copy == copies_.end()) return false;
      at = copy->second;
    }
  }

private:
  std::string_view source_;
  std::unordered_map<uint64_t, uint64_t> copies_;
};

template <class Slice> void sort_by_span(std::vector<Slice>& slices) {
  std::stable_sort(slices.begin(), slices.end(), [](const Slice& a, const Slice& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
}

// The keyword of a conditional block: its lower-cased spelling when the
// text's first word is one, else empty.
std::string_view conditional_keyword(std::string_view text) {
  const std::size_t end = text.find_first_of(" \t\n\r\f(;{");
  const std::string_view written =
      text.substr(0, end == std::string_view::npos ? text.size() : end);
  for (const std::string_view keyword : CONDITIONAL_KEYWORDS) {
    if (zavel_syntax::keyword::CssKeywordText(written).equals(keyword)) return keyword;
  }
  return {};
}

std::optional<ConditionalAtRuleBlockSlice> conditional_block_slice(const TransformIrV0& ir,
                                                                   const IrNodeV0& node) {
  const std::string_view whole = node_text(ir, node);
  const std::string_view text = trim_white_space(whole);
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<uint64_t>(text.data() - whole.data());
  const std::string_view keyword = conditional_keyword(text);
  if (!conditional_at_rule_can_merge(keyword)) return std::nullopt;
  // A block left open at the end of the sheet has no "}" of its own.
  const std::size_t open = text.find('{', keyword.size());
  const std::size_t close = text.size() - 1;
  if (open == std::string_view::npos || !closes_at_end(text, open)) return std::nullopt;
  const std::string_view prelude =
      trim_white_space(text.substr(keyword.size(), open - keyword.size()));
  if (prelude.find_first_of("\"'\\") != std::string_view::npos ||
      prelude.find("/*") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view inside = trim_white_space(text.substr(open + 1, close - open - 1));
  if (!inside.empty() && inside.back() != '}') return std::nullopt;
  const uint64_t base = node.start + lead;
  return ConditionalAtRuleBlockSlice{.keyword = keyword,
                                     .prelude = prelude,
                                     .start = node.start,
                                     .end = node.end,
                                     .block_start = base + open + 1,
                                     .block_end = base + close};
}

// A rule nested in a style rule is text of that rule's node: its edits
// would rewrite the enclosing rule, whose nested rules printing cannot
// place again once two of them are one.
bool nested_in_style_rule(const TransformIrV0& ir, const IrNodeV0& node) {
  for (std::optional<uint64_t> above = node.parent; above; above = ir.nodes[*above].parent) {
    if (ir.nodes[*above].kind == IrNodeKindV0::Rule) return true;
  }
  return false;
}

std::optional<SimpleRuleSliceV0> simple_rule_slice(const TransformIrV0& ir, const IrNodeV0& node) {
  const std::string_view text = trim_white_space(node_text(ir, node));
  const std::size_t open = first_open_brace(text);
  const std::size_t close = text.size() - 1;
  if (open == std::string_view::npos || !text.ends_with('}') || close <= open) return std::nullopt;
  const std::string_view selector = trim_white_space(text.substr(0, open));
  const std::string_view block = trim_white_space(text.substr(open + 1, close - open - 1));
  if (selector.empty() || block.empty() || selector.back() == '\\' ||
      block_may_read_otherwise_joined(block)) {
    return std::nullopt;
  }
  return SimpleRuleSliceV0{
      .selector = selector, .block = block, .start = node.start, .end = node.end};
}

using PseudoNames = std::unordered_set<std::string, TransparentTextHash, std::equal_to<>>;

// The selector names of the specification registry (":hover", "::before",
// ":is()"), once per process.
const PseudoNames& known_pseudos() {
  static const PseudoNames names = [] {
    PseudoNames set;
    for (const auto& entry : zavel_spec_audit::spec_grammar_registry().entries("selectors")) {
      if (entry.name.starts_with(':')) set.insert(entry.name);
    }
    return set;
  }();
  return names;
}

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// The pseudo-classes whose arguments are selectors, and the pseudo-elements
// written with one colon.
constexpr std::array<std::string_view, 7> SELECTOR_ARGUMENT_PSEUDOS = {
    ":not()", ":is()", ":where()", ":has()", ":matches()", ":host()", ":host-context()"};
constexpr std::array<std::string_view, 4> ONE_COLON_PSEUDO_ELEMENTS = {
    ":before", ":after", ":first-line", ":first-letter"};

// Whether a selector may start with `c`; a relative one (`relative`) also
// with a combinator.
bool may_start_selector(char c, bool relative) {
  if (is_name_byte(c)) return !(c >= '0' && c <= '9');
  return std::string_view(".#[:*&|\\").find(c) != std::string_view::npos ||
         (relative && std::string_view(">+~").find(c) != std::string_view::npos);
}

// The pseudos of one selector in a single pass over it: the vendor-prefixed
// ones collected, the others checked against the registry, and the places
// a browser would reject the whole list for: anything but a pseudo after a
// pseudo-element in its complex selector, and an argument of a selector
// pseudo-class that cannot start a selector (":not(1)").
class PseudoScan {
public:
  explicit PseudoScan(std::string_view selector) : text_(selector) {}

  std::optional<std::vector<std::string>> key() {
    levels_.push_back({});
    for (std::size_t at = 0; at < text_.size(); ++at) {
      const char c = text_[at];
      Level& level = levels_.back();
      if (level.after_element && c != ':' && !ends_complex_selector(at)) return std::nullopt;
      if (c == '\\') {
        ++at;
      } else if (c == '"' || c == '\'') {
        at = helpers::values::quoted_string_close(text_, at);
      } else if (c == '[') {
        at = attribute_close(at);
      } else if (c == '(') {
        // Only a functional pseudo takes arguments: "u(" is no selector.
        if (!opens_arguments_) return std::nullopt;
        levels_.push_back({.selectors = opens_selectors_,
                           .relative = opens_relative_,
                           .closes_element = opens_element_});
        if (opens_selectors_ && !starts_selector(at + 1, opens_relative_)) return std::nullopt;
      } else if (c == ')') {
        if (levels_.size() == 1) continue;
        const bool closes_element = level.closes_element;
        levels_.pop_back();
        levels_.back().after_element = levels_.back().after_element || closes_element;
      } else if (c == ',') {
        level.after_element = false;
        if (level.selectors && !starts_selector(at + 1, level.relative)) return std::nullopt;
      } else if (c == ':') {
        const std::optional<std::size_t> end = pseudo(at);
        if (!end) return std::nullopt;
        at = *end - 1;
        continue;
      }
      opens_selectors_ = false;
      opens_relative_ = false;
      opens_element_ = false;
      opens_arguments_ = false;
    }
    std::sort(vendor_.begin(), vendor_.end());
    vendor_.erase(std::unique(vendor_.begin(), vendor_.end()), vendor_.end());
    return std::move(vendor_);
  }

private:
  // One level of parentheses: whether its arguments are selectors, whether
  // they are a pseudo-element's, and whether a pseudo-element stood in its
  // current complex selector.
  struct Level {
    bool selectors = false;
    bool relative = false;  // ":has()"
    bool closes_element = false;
    bool after_element = false;
  };

  std::size_t skip_white_space(std::size_t at) const {
    while (at < text_.size() && is_ascii_white_space(text_[at])) ++at;
    return at;
  }

  // Only white space is left before the end of the complex selector at `at`.
  bool ends_complex_selector(std::size_t at) const {
    const std::size_t next = skip_white_space(at);
    return next == text_.size() || text_[next] == ',' || text_[next] == ')';
  }

  bool starts_selector(std::size_t at, bool relative) const {
    const std::size_t next = skip_white_space(at);
    return next < text_.size() && may_start_selector(text_[next], relative);
  }

  std::size_t attribute_close(std::size_t open) const {
    for (std::size_t at = open + 1; at < text_.size(); ++at) {
      const char c = text_[at];
      if (c == ']') return at;
      if (c == '\\') {
        ++at;
      } else if (c == '"' || c == '\'') {
        at = helpers::values::quoted_string_close(text_, at);
      }
    }
    return text_.size();
  }

  // Reads the pseudo at the ":" at `colon`; answers the offset past its name,
  // none when it is one the registry does not list.
  std::optional<std::size_t> pseudo(std::size_t colon) {
    std::size_t name = colon + 1;
    const bool element = name < text_.size() && text_[name] == ':';
    if (element) ++name;
    std::size_t end = name;
    while (end < text_.size() && is_name_byte(text_[end])) ++end;
    if (end == name || (end < text_.size() && text_[end] == '\\')) return std::nullopt;
    std::string spelled = helpers::ascii::ascii_lowercase(text_.substr(colon, end - colon));
    const bool one_colon_element =
        std::ranges::find(ONE_COLON_PSEUDO_ELEMENTS, spelled) != ONE_COLON_PSEUDO_ELEMENTS.end();
    if (text_[name] == '-') {
      vendor_.push_back(std::move(spelled));
    } else {
      if (end < text_.size() && text_[end] == '(') spelled += "()";
      if (!known_pseudos().contains(spelled)) return std::nullopt;
      opens_selectors_ =
          std::ranges::find(SELECTOR_ARGUMENT_PSEUDOS, spelled) != SELECTOR_ARGUMENT_PSEUDOS.end();
      opens_relative_ = spelled == ":has()";
    }
    opens_arguments_ = end < text_.size() && text_[end] == '(';
    // A functional pseudo-element's arguments come before what follows it.
    if (element || one_colon_element) {
      if (end < text_.size() && text_[end] == '(') {
        opens_element_ = true;
      } else {
        levels_.back().after_element = true;
      }
    }
    return end;
  }

  std::string_view text_;
  std::vector<std::string> vendor_{};
  std::vector<Level> levels_{};
  bool opens_selectors_ = false;
  bool opens_relative_ = false;
  bool opens_element_ = false;
  bool opens_arguments_ = false;
};

// One lazily computed value per slice: a slice is read only when a
// neighbour may join it, and then once.
template <class Value> class PerSlice {
public:
  PerSlice(std::size_t count, std::function<Value(std::size_t)> compute)
      : values_(count), compute_(std::move(compute)) {}
  const Value& operator[](std::size_t index) {
    if (!values_[index]) values_[index] = compute_(index);
    return *values_[index];
  }

private:
  std::vector<std::optional<Value>> values_;
  std::function<Value(std::size_t)> compute_;
};

// The edit writing the rules on [`start`, `end`) as one rule of `selector`
// holding `blocks`, each ended with ";".
TransformIrSourceReplacementV0 joined_rule_edit(std::string_view selector,
                                                std::span<const std::string_view> blocks,
                                                uint64_t start, uint64_t end) {
  std::string text(selector);
  text += " { ";
  text += join_rule_blocks_for_merge(blocks);
  text += " }";
  return {.text = std::move(text), .start = start, .end = end, .target_kind = RULE_TARGET};
}

// The members of the run of slices from `first` on: each later slice that
// `joins` it and stands next to the member before it, past the copies that
// do not join, which the run's span then covers.
template <class Slice, class Joins>
std::vector<std::size_t> run_members(const JoinGaps& gaps, const std::vector<Slice>& slices,
                                     std::size_t first, Joins&& joins) {
  std::vector<std::size_t> members{first};
  for (std::size_t next = first + 1; next < slices.size(); ++next) {
    if (!gaps.adjacent(slices[members.back()].end, slices[next].start)) break;
    if (joins(next)) {
      members.push_back(next);
    } else if (!gaps.is_copy(slices[next].start, slices[next].end)) {
      break;
    }
  }
  return members;
}

// `text` between `open` and `close` as the white-space pass writes it.
// Neighbours are compared in this form: the passes after a merge leave
// texts so written, and a merge that a later run over them would make is
// made now, so that a second run over the output changes nothing.
std::string written_form(std::string_view open, std::string_view text, std::string_view close,
                         StyleDialect dialect) {
  std::string whole;
  whole.reserve(open.size() + text.size() + close.size());
  whole += open;
  whole += text;
  whole += close;
  return trivia::normalize_css_whitespace_with_lexer(whole, dialect).text;
}

// The selector as the white-space pass writes it.
std::string written_selector(std::string_view selector, StyleDialect dialect) {
  std::string written = written_form("", selector, "{}", dialect);
  if (!written.ends_with("{}")) return std::string(selector);
  written.resize(written.size() - 2);
  return written;
}

std::string_view without_trailing_semicolons(std::string_view text) {
  while (!text.empty() && (text.back() == ';' || is_ascii_white_space(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// Whether `a` and `b` are the same but for ASCII white space: what two texts
// the white-space pass writes alike must be, told without lexing them.
bool equal_but_white_space(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (true) {
    while (i < a.size() && is_ascii_white_space(a[i])) ++i;
    while (j < b.size() && is_ascii_white_space(b[j])) ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i++] != b[j++]) return false;
  }
}

// Whether `block` may hold a preprocessor variable, whose scope is its
// block: joined with another block, it would reach declarations it did not.
bool may_scope_variable(std::string_view block, StyleDialect dialect) {
  switch (dialect) {
  case StyleDialect::Css:
    return false;
  case StyleDialect::Scss:
  case StyleDialect::Sass:
    return block.find('$') != std::string_view::npos;
  case StyleDialect::Less:
    return block.find('@') != std::string_view::npos;
  }
  return true;
}

std::vector<TransformIrSourceReplacementV0> same_selector_rule_edits(const TransformIrV0& ir,
                                                                     StyleDialect dialect) {
  const JoinGaps gaps(ir);
  const std::vector<SimpleRuleSliceV0> slices = collect_simple_rule_slices_from_ir(ir);
  PerSlice<std::string> written(slices.size(), [&](std::size_t index) {
    return written_selector(slices[index].selector, dialect);
  });
  std::vector<TransformIrSourceReplacementV0> edits;
  std::vector<std::string_view> blocks;
  // A run whose blocks are all the same is left whole: every run that starts
  // later inside it has the same blocks, so the next run starts past it.
  for (std::size_t first = 0; first < slices.size();) {
    const SimpleRuleSliceV0& head = slices[first];
    const std::vector<std::size_t> members =
        run_members(gaps, slices, first, [&](std::size_t next) {
          const std::string_view selector = slices[next].selector;
          if (may_scope_variable(head.block, dialect) ||
              may_scope_variable(slices[next].block, dialect)) {
            return false;
          }
          return selector == head.selector || (equal_but_white_space(selector, head.selector) &&
                                               written[next] == written[first]);
        });
    blocks.clear();
    bool differs = false;
    for (const std::size_t member : members) {
      blocks.push_back(slices[member].block);
      differs = differs || slices[member].block != head.block;
    }
    if (differs) {
      edits.push_back(
          joined_rule_edit(head.selector, blocks, head.start, slices[members.back()].end));
    }
    first = members.back() + 1;
  }
  return edits;
}

std::vector<TransformIrSourceReplacementV0> conditional_block_edits(const TransformIrV0& ir,
                                                                    StyleDialect dialect) {
  const JoinGaps gaps(ir);
  const std::vector<ConditionalAtRuleBlockSlice> slices =
      collect_conditional_at_rule_block_slices_from_ir(ir);
  PerSlice<std::string> written(slices.size(), [&](std::size_t index) {
    return written_form(slices[index].keyword, " " + std::string(slices[index].prelude), "{}",
                        dialect);
  });
  const std::string_view source = ir.source;
  std::vector<TransformIrSourceReplacementV0> edits;
  for (std::size_t first = 0; first < slices.size();) {
    const ConditionalAtRuleBlockSlice& head = slices[first];
    const std::vector<std::size_t> members =
        run_members(gaps, slices, first, [&](std::size_t next) {
          const std::string_view prelude = slices[next].prelude;
          return slices[next].keyword == head.keyword &&
                 (prelude == head.prelude || (equal_but_white_space(prelude, head.prelude) &&
                                              written[next] == written[first]));
        });
    if (members.size() >= 2) {
      std::string text(head.keyword);
      text += ' ';
      text += head.prelude;
      text += " {";
      for (const std::size_t member : members) {
        const ConditionalAtRuleBlockSlice& slice = slices[member];
        const std::string_view inside =
            trim_white_space(source.substr(slice.block_start, slice.block_end - slice.block_start));
        if (inside.empty()) continue;
        text += ' ';
        text += inside;
      }
      text += " }";
      edits.push_back({.text = std::move(text),
                       .start = head.start,
                       .end = slices[members.back()].end,
                       .target_kind = AT_RULE_TARGET});
    }
    first = members.back() + 1;
  }
  return edits;
}

// One rule of the sheet as selector merging leaves it: a run of slices
// joined into one selector list (`joined`), or a slice, or a run of one
// selector, left as it is.
struct MergedRule {
  std::string selector{};  // as it is to be written
  std::string written{};   // of a joined list, as the white-space pass writes it
  std::size_t first_slice = 0;
  std::vector<std::string_view> blocks{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool joined = false;
};

std::vector<TransformIrSourceReplacementV0> same_block_selector_edits(const TransformIrV0& ir,
                                                                      StyleDialect dialect) {
  const JoinGaps gaps(ir);
  const std::vector<SimpleRuleSliceV0> slices = collect_simple_rule_slices_from_ir(ir);
  // Blocks compare as deduplication, which runs after, leaves them: two
  // that differ only in declarations a later one overrides are alike.
  PerSlice<std::string> deduplicated(slices.size(), [&](std::size_t index) {
    return rule_cleanup::block_as_deduplicated(slices[index].block);
  });
  PerSlice<std::string> normalized(slices.size(), [&](std::size_t index) {
    return normalized_same_block_merge_value(deduplicated[index]);
  });
  PerSlice<std::string> written_blocks(slices.size(), [&](std::size_t index) {
    return written_form("a{", deduplicated[index], "}", dialect);
  });
  PerSlice<std::string> written(slices.size(), [&](std::size_t index) {
    return written_selector(slices[index].selector, dialect);
  });
  PerSlice<std::optional<std::vector<std::string>>> keys(slices.size(), [&](std::size_t index) {
    return selector_merge_pseudo_key(slices[index].selector);
  });
  const auto same_block = [&](std::size_t a, std::size_t b) {
    if (!equal_but_white_space(without_trailing_semicolons(deduplicated[a]),
                               without_trailing_semicolons(deduplicated[b]))) {
      return false;
    }
    return normalized[a] == normalized[b] || written_blocks[a] == written_blocks[b];
  };

  // Each run of neighbours whose blocks are alike and whose selectors share
  // their vendor pseudos becomes one rule listing its selectors' branches,
  // written, each once. A run whose selectors are all the same is left
  // whole, since every run starting later inside it is too.
  std::vector<MergedRule> rules;
  std::vector<std::string> branches;
  for (std::size_t first = 0; first < slices.size();) {
    const SimpleRuleSliceV0& head = slices[first];
    const std::vector<std::size_t> members =
        run_members(gaps, slices, first, [&](std::size_t next) {
          return same_block(next, first) && keys[first] && keys[next] == keys[first];
        });
    MergedRule rule{.first_slice = first, .start = head.start, .end = slices[members.back()].end};
    branches.clear();
    for (std::size_t index = 0; members.size() >= 2 && index < members.size(); ++index) {
      const std::size_t member = members[index];
      std::optional<std::vector<std::string>> split =
          helpers::selectors::split_css_selector_list(written[member]);
      if (!split) split = std::vector<std::string>{written[member]};
      for (std::string& branch : *split) branches.push_back(std::move(branch));
    }
    const std::vector<std::string> listed = selector::dedupe_selector_arguments(branches);
    if (listed.size() >= 2) {
      rule.selector = helpers::collections::join_with(listed, ", ");
      rule.written = helpers::collections::join_with(listed, ",");
      rule.blocks.push_back(head.block);
      rule.joined = true;
    } else {
      rule.selector = std::string(head.selector);
      for (const std::size_t member : members) rule.blocks.push_back(slices[member].block);
    }
    rules.push_back(std::move(rule));
    first = members.back() + 1;
  }

  // A joined list may stand beside a rule of the same selectors, which rule
  // merging would join on the next run: they are joined here, as it would.
  const auto written_of = [&](const MergedRule& rule) -> const std::string& {
    return rule.joined ? rule.written : written[rule.first_slice];
  };
  std::vector<TransformIrSourceReplacementV0> edits;
  std::vector<std::string_view> blocks;
  for (std::size_t first = 0; first < rules.size();) {
    const MergedRule& head = rules[first];
    const std::vector<std::size_t> members = run_members(gaps, rules, first, [&](std::size_t next) {
      return equal_but_white_space(rules[next].selector, head.selector) &&
             written_of(rules[next]) == written_of(head);
    });
    bool joined = false;
    blocks.clear();
    for (const std::size_t member : members) {
      joined = joined || rules[member].joined;
      blocks.insert(blocks.end(), rules[member].blocks.begin(), rules[member].blocks.end());
    }
    first = members.back() + 1;
    if (joined) {
      edits.push_back(
          joined_rule_edit(head.selector, blocks, head.start, rules[members.back()].end));
    }
  }
  return edits;
}

}  // namespace

bool conditional_at_rule_can_merge(std::string_view keyword) {
  return keyword == "@media" || keyword == "@supports";
}

bool block_may_read_otherwise_joined(std::string_view block) {
  if (block.ends_with('\\')) return true;
  int64_t parentheses = 0;
  int64_t brackets = 0;
  for (std::size_t at = 0; at < block.size(); ++at) {
    const char c = block[at];
    switch (c) {
    case '{':
    case '}':
      return true;
    case '\\':
      ++at;
      break;
    case '"':
    case '\'': {
      const std::size_t close = helpers::values::quoted_string_close(block, at);
      if (close >= block.size()) return true;
      for (std::size_t inside = at + 1; inside < close; ++inside) {
        if (block[inside] == '\\') {
          ++inside;
        } else if (block[inside] == '\n' || block[inside] == '\r' || block[inside] == '\f') {
          return true;
        }
      }
      at = close;
      break;
    }
    case '/':
      if (at + 1 < block.size() && block[at + 1] == '*') return true;
      break;
    case '(':
      ++parentheses;
      break;
    case ')':
      parentheses = std::max<int64_t>(parentheses - 1, 0);
      break;
    case '[':
      ++brackets;
      break;
    case ']':
      brackets = std::max<int64_t>(brackets - 1, 0);
      break;
    default:
      break;
    }
  }
  return parentheses > 0 || brackets > 0;
}

std::string join_rule_blocks_for_merge(std::span<const std::string_view> blocks) {
  std::string joined;
  for (const std::string_view written : blocks) {
    const std::string_view block = trim_white_space(written);
    if (block.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += block;
    if (!block.ends_with(';')) joined += ';';
  }
  return joined;
}

std::string normalized_same_block_merge_value(std::string_view block) {
  std::string_view text = trim_white_space(block);
  while (text.ends_with(';')) text.remove_suffix(1);
  text = trim_white_space(text);
  std::string out;
  out.reserve(text.size());
  // White space before this offset belongs to an escape or a string.
  std::size_t kept = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '\\') {
      out.append(text.substr(at, 2));
      at += 2;
      kept = out.size();
    } else if (c == '"' || c == '\'') {
      const std::size_t close = helpers::values::quoted_string_close(text, at);
      out.append(text.substr(at, close + 1 - at));
      at = close + 1;
      kept = out.size();
    } else if (c == ':' || c == ';') {
      const std::string_view copied = std::string_view(out).substr(kept);
      const std::string_view trimmed = trim_white_space(copied);
      out.resize(kept + (trimmed.empty() ? 0 : trimmed.data() - copied.data() + trimmed.size()));
      out += c;
      ++at;
      while (at < text.size()) {
        const std::size_t space =
            is_ascii_white_space(text[at]) ? 1 : white_space_length_at(text, at);
        if (space == 0) break;
        at += space;
      }
    } else {
      out += c;
      ++at;
    }
  }
  return out;
}

std::optional<std::vector<std::string>> selector_merge_pseudo_key(std::string_view selector) {
  for (std::size_t at = 0; at < selector.size();) {
    const zavel_syntax::utf8::CodePoint point = zavel_syntax::utf8::decode(selector, at);
    if (point.value == zavel_syntax::utf8::INVALID_BYTE) return std::nullopt;
    at += point.length;
  }
  return PseudoScan(selector).key();
}

std::vector<SimpleRuleSliceV0> collect_simple_rule_slices_from_ir(const TransformIrV0& ir) {
  std::vector<SimpleRuleSliceV0> slices;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted || node.kind != IrNodeKindV0::Rule || nested_in_style_rule(ir, node)) {
      continue;
    }
    if (std::optional<SimpleRuleSliceV0> slice = simple_rule_slice(ir, node)) {
      slices.push_back(*slice);
    }
  }
  sort_by_span(slices);
  return slices;
}

std::vector<ConditionalAtRuleBlockSlice>
collect_conditional_at_rule_block_slices_from_ir(const TransformIrV0& ir) {
  std::vector<ConditionalAtRuleBlockSlice> slices;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted || node.parent || node.kind != IrNodeKindV0::AtRule) continue;
    if (std::optional<ConditionalAtRuleBlockSlice> slice = conditional_block_slice(ir, node)) {
      slices.push_back(*slice);
    }
  }
  sort_by_span(slices);
  return slices;
}

IrHelperResult<uint64_t>
merge_adjacent_same_selector_css_rules_with_ir_transaction_on_ir(TransformIrV0& ir,
                                                                 StyleDialect dialect) {
  const std::vector<TransformIrSourceReplacementV0> rules = same_selector_rule_edits(ir, dialect);
  // The blocks are read from the IR the rules left; should their commit
  // refuse, the rules' commit is undone with it.
  return helpers::ir_transaction::replace_ir_node_spans_then_in_ir(
      ir, RULE_MERGING, rules, [dialect](TransformIrV0& merged) {
        return helpers::ir_transaction::replace_ir_node_spans_in_ir(
            merged, RULE_MERGING, conditional_block_edits(merged, dialect),
            OnPrintingFailure::RestoreIr);
      });
}

IrHelperResult<uint64_t>
merge_adjacent_same_block_css_selectors_with_ir_transaction_on_ir(TransformIrV0& ir,
                                                                  StyleDialect dialect) {
  return helpers::ir_transaction::replace_ir_node_spans_in_ir(
      ir, SELECTOR_MERGING, same_block_selector_edits(ir, dialect), OnPrintingFailure::RestoreIr);
}

}  // namespace zavel_transform_passes::domains::rule_merge
