#include "zavel-transform-passes/src/domains/vendor_prefix.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/unit.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace zavel_transform_passes::domains::vendor_prefix {
namespace {

using helpers::declarations::SimpleDeclarationSlice;
using helpers::declarations::SimpleDeclarationTokens;
using helpers::source_rewrite::SourceReplacement;
using runtime::lex_cache::LexToken;
using runtime::lex_cache::LexTokenList;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::AsciiLowerCased;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;

// The matrix as it travels in the program. Its layout is part of what the
// reader is tested against: the three multi-line "entries" lists exercise
// the reader's list joining, and the text is exactly 4,170 bytes.
constexpr std::string_view MATRIX_TEXT = R"matrix(schema_version = "0"
product = "zavel-transform-passes.vendor-prefix-matrix"

[[property]]
name = "appearance"
prefixes = ["-webkit-appearance", "-moz-appearance"]

[[property]]
name = "backdrop-filter"
prefixes = ["-webkit-backdrop-filter"]

[[property]]
name = "backface-visibility"
prefixes = ["-webkit-backface-visibility"]

[[property]]
name = "border-image"
prefixes = ["-webkit-border-image"]

[[property]]
name = "box-decoration-break"
prefixes = ["-webkit-box-decoration-break"]

[[property]]
name = "clip-path"
prefixes = ["-webkit-clip-path"]

[[property]]
name = "column-count"
prefixes = ["-webkit-column-count", "-moz-column-count"]

[[property]]
name = "column-fill"
prefixes = ["-moz-column-fill"]

[[property]]
name = "column-gap"
prefixes = ["-webkit-column-gap", "-moz-column-gap"]

[[property]]
name = "column-rule"
prefixes = ["-webkit-column-rule", "-moz-column-rule"]

[[property]]
name = "column-rule-color"
prefixes = ["-webkit-column-rule-color", "-moz-column-rule-color"]

[[property]]
name = "column-rule-style"
prefixes = ["-webkit-column-rule-style", "-moz-column-rule-style"]

[[property]]
name = "column-rule-width"
prefixes = ["-webkit-column-rule-width", "-moz-column-rule-width"]

[[property]]
name = "column-span"
prefixes = ["-webkit-column-span"]

[[property]]
name = "column-width"
prefixes = ["-webkit-column-width", "-moz-column-width"]

[[property]]
name = "columns"
prefixes = ["-webkit-columns", "-moz-columns"]

[[property]]
name = "filter"
prefixes = ["-webkit-filter"]

[[property]]
name = "hyphens"
prefixes = ["-webkit-hyphens", "-ms-hyphens"]

[[property]]
name = "mask-clip"
prefixes = ["-webkit-mask-clip"]

[[property]]
name = "mask-composite"
prefixes = ["-webkit-mask-composite"]

[[property]]
name = "mask-image"
prefixes = ["-webkit-mask-image"]

[[property]]
name = "mask-mode"
prefixes = ["-webkit-mask-mode"]

[[property]]
name = "mask-origin"
prefixes = ["-webkit-mask-origin"]

[[property]]
name = "mask-position"
prefixes = ["-webkit-mask-position"]

[[property]]
name = "mask-repeat"
prefixes = ["-webkit-mask-repeat"]

[[property]]
name = "mask-size"
prefixes = ["-webkit-mask-size"]

[[property]]
name = "perspective"
prefixes = ["-webkit-perspective"]

[[property]]
name = "perspective-origin"
prefixes = ["-webkit-perspective-origin"]

[[property]]
name = "print-color-adjust"
prefixes = ["-webkit-print-color-adjust"]

[[property]]
name = "tab-size"
prefixes = ["-moz-tab-size"]

[[property]]
name = "text-size-adjust"
prefixes = ["-webkit-text-size-adjust"]

[[property]]
name = "touch-action"
prefixes = ["-ms-touch-action"]

[[property]]
name = "transform"
prefixes = ["-webkit-transform", "-ms-transform"]

[[property]]
name = "transform-origin"
prefixes = ["-webkit-transform-origin", "-ms-transform-origin"]

[[property]]
name = "transform-style"
prefixes = ["-webkit-transform-style"]

[[property]]
name = "user-select"
prefixes = ["-webkit-user-select", "-moz-user-select", "-ms-user-select"]

[[value]]
property = "display"
value = "flex"
prefixes = ["-webkit-box", "-ms-flexbox"]

[[value]]
property = "display"
value = "grid"
prefixes = ["-ms-grid"]

[[value]]
property = "display"
value = "inline-flex"
prefixes = ["-webkit-inline-box", "-ms-inline-flexbox"]

[[value]]
property = "display"
value = "inline-grid"
prefixes = ["-ms-inline-grid"]

[[value]]
property = "position"
value = "sticky"
prefixes = ["-webkit-sticky"]

[[declaration]]
property = "align-items"
entries = [
  "-webkit-box-align:flex-align",
  "-webkit-align-items:identity",
  "-ms-flex-align:flex-align",
]

[[declaration]]
property = "align-self"
entries = ["-webkit-align-self:identity", "-ms-flex-item-align:flex-align"]

[[declaration]]
property = "justify-content"
entries = [
  "-webkit-box-pack:flex-pack",
  "-webkit-justify-content:identity",
  "-ms-flex-pack:flex-pack",
]

[[declaration]]
property = "flex-direction"
entries = [
  "-webkit-box-orient:flex-direction-orient",
  "-webkit-box-direction:flex-direction-direction",
  "-webkit-flex-direction:identity",
  "-ms-flex-direction:identity",
]

[[declaration]]
property = "flex-wrap"
entries = ["-webkit-flex-wrap:identity", "-ms-flex-wrap:identity"]
)matrix";

// ---- Reading ----------------------------------------------------------------

// Whether `line` (trimmed) opens a list that continues on later lines: a key
// whose value begins with "[" but does not end with "]".
bool opens_list(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view value = trim_white_space(line.substr(equals + 1));
  return value.starts_with('[') && !value.ends_with(']');
}

// Calls `statement` with each logical line of `text`: a physical line,
// trimmed, or a list spread over several lines joined with one blank each.
template <class Statement> void for_each_logical_line(std::string_view text, Statement statement) {
  std::optional<std::string> open_list;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t feed = text.find('\n', at);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    // Trimming drops a carriage return that ends the line too.
    const std::string_view line = trim_white_space(text.substr(at, end - at));
    at = end + 1;
    if (open_list) {
      *open_list += ' ';
      *open_list += line;
      if (!line.empty() && line.back() == ']') {
        statement(std::string_view(*open_list));
        open_list.reset();
      }
    } else if (opens_list(line)) {
      open_list.emplace(line);
    } else {
      statement(line);
    }
  }
  if (open_list) statement(std::string_view(*open_list));
}

// The rows one matrix text is read into, at most one of them pending.
struct MatrixReader {
  VendorPrefixMatrixV0 matrix;
  std::optional<VendorPrefixPropertyRuleV0> property;
  std::optional<VendorPrefixValueRuleV0> value;
  std::optional<VendorPrefixDeclarationRuleV0> declaration;

  void flush() { flush_vendor_prefix_matrix_rule(matrix, property, value, declaration); }

  void read(std::string_view line) {
    line = trim_white_space(line);
    if (line.empty() || line.front() == '#') return;
    if (line == "[[property]]" || line == "[[value]]" || line == "[[declaration]]") {
      flush();
      if (line == "[[property]]") property.emplace();
      if (line == "[[value]]") value.emplace();
      if (line == "[[declaration]]") declaration.emplace();
      return;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = trim_white_space(line.substr(0, equals));
    const std::string_view text = trim_white_space(line.substr(equals + 1));
    const auto string = [&] { return parse_toml_string(text).value_or(std::string()); };
    if (property) {
      if (key == "name") property->name = string();
      if (key == "prefixes") property->prefixes = parse_toml_string_array(text);
    } else if (value) {
      if (key == "property") value->property = string();
      if (key == "value") value->value = string();
      if (key == "prefixes") value->prefixes = parse_toml_string_array(text);
    } else if (declaration) {
      if (key == "property") declaration->property = string();
      if (key == "entries") declaration->entries = declaration_entries(text);
    }
  }

  // The items of an "entries" list, each split at its first ":", untrimmed;
  // an item without one is dropped.
  static std::vector<VendorPrefixDeclarationEntryV0> declaration_entries(std::string_view text) {
    std::vector<VendorPrefixDeclarationEntryV0> entries;
    for (const std::string& item : parse_toml_string_array(text)) {
      const std::size_t colon = item.find(':');
      if (colon == std::string::npos) continue;
      entries.push_back(
          {.prefixed_property = item.substr(0, colon), .mode = item.substr(colon + 1)});
    }
    return entries;
  }
};

// The rows of one property in the shared matrix, found with one lookup: its
// first property row, its value rows in matrix order and its first
// declaration row.
struct PropertyRows {
  const VendorPrefixPropertyRuleV0* property = nullptr;
  std::vector<const VendorPrefixValueRuleV0*> values;
  const VendorPrefixDeclarationRuleV0* declaration = nullptr;
};

// The process-wide matrix and its index by property name (views into the
// matrix, which never moves once built).
struct SharedMatrix {
  VendorPrefixMatrixV0 matrix;
  std::unordered_map<std::string_view, PropertyRows> rows_by_property;

  explicit SharedMatrix(VendorPrefixMatrixV0 read) : matrix(std::move(read)) {
    for (const VendorPrefixPropertyRuleV0& rule : matrix.property_rules) {
      PropertyRows& rows = rows_by_property[rule.name];
      if (!rows.property) rows.property = &rule;
    }
    for (const VendorPrefixValueRuleV0& rule : matrix.value_rules) {
      rows_by_property[rule.property].values.push_back(&rule);
    }
    for (const VendorPrefixDeclarationRuleV0& rule : matrix.declaration_rules) {
      PropertyRows& rows = rows_by_property[rule.property];
      if (!rows.declaration) rows.declaration = &rule;
    }
  }

  const PropertyRows* rows_of(std::string_view property) const {
    const auto found = rows_by_property.find(property);
    return found == rows_by_property.end() ? nullptr : &found->second;
  }
};

const SharedMatrix& shared_matrix() {
  // A function-local static: initialised once, callers racing the first
  // read wait for it, and nothing is ever written afterwards.
  static const SharedMatrix MATRIX(parse_vendor_prefix_matrix(MATRIX_TEXT));
  return MATRIX;
}

std::string ascii_lowered(std::string_view text) {
  return std::string(AsciiLowerCased(text).view());
}

// The value rows' forms for the already lowered `lowered_value`.
std::span<const std::string> prefixed_values_of(const PropertyRows& rows,
                                                std::string_view lowered_value) {
  for (const VendorPrefixValueRuleV0* rule : rows.values) {
    if (rule->value == lowered_value) return rule->prefixes;
  }
  return {};
}

// ---- Entry modes --------------------------------------------------------------

struct ModeRow {
  std::string_view mode;
  std::string_view input;
  std::string_view output;
};

constexpr ModeRow MODE_ROWS[] = {
    {"flex-align", "start", "start"},
    {"flex-align", "flex-start", "start"},
    {"flex-align", "end", "end"},
    {"flex-align", "flex-end", "end"},
    {"flex-align", "center", "center"},
    {"flex-align", "baseline", "baseline"},
    {"flex-align", "stretch", "stretch"},
    {"flex-pack", "start", "start"},
    {"flex-pack", "flex-start", "start"},
    {"flex-pack", "left", "start"},
    {"flex-pack", "end", "end"},
    {"flex-pack", "flex-end", "end"},
    {"flex-pack", "right", "end"},
    {"flex-pack", "center", "center"},
    {"flex-pack", "space-between", "justify"},
    {"flex-pack", "space-around", "distribute"},
    {"flex-pack", "space-evenly", "distribute"},
    {"flex-direction-orient", "row", "horizontal"},
    {"flex-direction-orient", "row-reverse", "horizontal"},
    {"flex-direction-orient", "column", "vertical"},
    {"flex-direction-orient", "column-reverse", "vertical"},
    {"flex-direction-direction", "row", "normal"},
    {"flex-direction-direction", "column", "normal"},
    {"flex-direction-direction", "row-reverse", "reverse"},
    {"flex-direction-direction", "column-reverse", "reverse"},
};

// Whether a run of tokens holds an unterminated string or url. Such a token
// ends where no terminator follows: copied, the original's text would
// follow it and it would read on, so nothing holding one is copied. Counted
// once over the list, on the first question.
class UnterminatedTokens {
public:
  explicit UnterminatedTokens(const LexTokenList& tokens) : tokens_(tokens) {}

  // Whether one lies among the tokens `[first, end)`.
  bool among(std::size_t first, std::size_t end) {
    if (before_.empty()) {
      before_.resize(tokens_.size() + 1, 0);
      for (std::size_t i = 0; i < tokens_.size(); ++i) {
        const SyntaxKind kind = tokens_[i].kind;
        before_[i + 1] =
            before_[i] + (kind == SyntaxKind::BadString || kind == SyntaxKind::BadUrl ? 1 : 0);
      }
    }
    return before_[end] != before_[first];
  }

private:
  const LexTokenList& tokens_;
  std::vector<uint32_t> before_;  // before_[i]: how many among the first i tokens
};

// Whether every "}" of `value` closes a "{" of it. A brace left over closes
// or opens something around the value (a Less interpolation the value
// ends): a copy of the value elsewhere would close or open it there.
bool has_balanced_braces(std::string_view value) {
  std::size_t depth = 0;
  for (const char c : value) {
    if (c == '{') ++depth;
    if (c == '}') {
      if (depth == 0) return false;
      --depth;
    }
  }
  return depth == 0;
}

// ---- Phase 1: @supports alternatives ----------------------------------------

// What ends an at-rule's prelude: its block, or the end of its statement or
// of the enclosing block.
constexpr std::array<SyntaxKind, 3> PRELUDE_STOPS = {SyntaxKind::LeftBrace, SyntaxKind::Semicolon,
                                                     SyntaxKind::RightBrace};

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The feature of a condition in parentheses that tests one declaration, as
// (lower-cased name, value); none for anything else: a condition written
// without parentheses (which is no supports condition), "not" and
// "selector" tests, conjunctions, custom or prefixed names.
std::optional<std::pair<std::string, std::string_view>>
single_supports_feature(std::string_view prelude) {
  std::string_view condition = prelude;
  bool parenthesised = false;
  while (condition.size() >= 2 && condition.front() == '(' && condition.back() == ')' &&
         zavel_value_lattice::functions::matching_function_call_end(condition, 0) ==
             condition.size() - 1) {
    condition = trim_white_space(condition.substr(1, condition.size() - 2));
    parenthesised = true;
  }
  if (!parenthesised || condition.empty()) return std::nullopt;
  std::size_t word_end = 0;
  while (word_end < condition.size() && !is_ascii_space(condition[word_end])) ++word_end;
  const CssKeywordText first_word(condition.substr(0, word_end));
  if (first_word.equals("not") || first_word.equals("selector")) return std::nullopt;
  std::size_t depth = 0;
  std::size_t colon = std::string_view::npos;
  for (std::size_t at = 0; at < condition.size() && colon == std::string_view::npos; ++at) {
    const char c = condition[at];
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == ':' && depth == 0) colon = at;
  }
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view name = trim_white_space(condition.substr(0, colon));
  const std::string_view value = trim_white_space(condition.substr(colon + 1));
  if (name.empty() || name.front() == '-' || value.empty() ||
      std::any_of(name.begin(), name.end(), is_ascii_space)) {
    return std::nullopt;
  }
  return std::pair(ascii_lowered(name), value);
}

void push_alternative(std::vector<std::string>& alternatives, std::string alternative) {
  for (const std::string& earlier : alternatives) {
    if (CssKeywordText(earlier).equals(alternative)) return;
  }
  alternatives.push_back(std::move(alternative));
}

std::vector<SourceReplacement> supports_alternatives(std::string_view text,
                                                     const LexTokenList& tokens,
                                                     const SharedMatrix& shared,
                                                     const TransformVendorPrefixPolicyV0& policy) {
  std::vector<SourceReplacement> replacements;
  helpers::tokens::NextTokenOfKinds prelude_end(tokens, PRELUDE_STOPS);
  UnterminatedTokens unterminated(tokens);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != SyntaxKind::AtKeyword ||
        !CssKeywordText(tokens[i].text).equals("@supports")) {
      continue;
    }
    const std::size_t brace = prelude_end.after(i);
    if (brace >= tokens.size() || tokens[brace].kind != SyntaxKind::LeftBrace ||
        unterminated.among(i, brace)) {
      continue;
    }
    const uint64_t start = tokens[i].range.end;
    const uint64_t end = tokens[brace].range.start;
    const std::string_view prelude = trim_white_space(text.substr(start, end - start));
    const auto feature = single_supports_feature(prelude);
    if (!feature) continue;
    const auto& [name, value] = *feature;
    if (!has_balanced_braces(value)) continue;
    std::vector<std::string> alternatives = {std::string(prelude)};
    const PropertyRows* rows = shared.rows_of(name);
    if (rows && rows->property) {
      for (const std::string& prefix : rows->property->prefixes) {
        if (!vendor_prefix_policy_allows(policy, prefix)) continue;
        push_alternative(alternatives, "(" + prefix + ": " + std::string(value) + ")");
      }
    }
    if (rows) {
      for (const std::string& form : prefixed_values_of(*rows, ascii_lowered(value))) {
        if (!vendor_prefix_policy_allows(policy, form)) continue;
        push_alternative(alternatives, "(" + name + ": " + form + ")");
      }
    }
    if (alternatives.size() < 2) continue;
    std::string replacement = " (";
    for (std::size_t a = 0; a < alternatives.size(); ++a) {
      if (a > 0) replacement += " or ";
      replacement += alternatives[a];
    }
    replacement += ") ";
    replacements.push_back({.start = start, .end = end, .text = std::move(replacement)});
  }
  return replacements;
}

// ---- Phase 2: WebKit keyframes copies ---------------------------------------

// The first token after `at` that is no white space, if any.
std::optional<std::size_t> next_significant(const LexTokenList& tokens, std::size_t at) {
  for (std::size_t next = at + 1; next < tokens.size(); ++next) {
    if (tokens[next].kind != SyntaxKind::Whitespace) return next;
  }
  return std::nullopt;
}

// The keyframes name after the at-keyword at `at` (an identifier or a
// string, quotes kept), ASCII lower-cased.
std::optional<std::string> keyframes_name(const LexTokenList& tokens, std::size_t at) {
  const std::optional<std::size_t> name = next_significant(tokens, at);
  if (!name ||
      (tokens[*name].kind != SyntaxKind::Ident && tokens[*name].kind != SyntaxKind::String)) {
    return std::nullopt;
  }
  return ascii_lowered(tokens[*name].text);
}

void append_webkit_keyframes_copies(std::string_view text, const LexTokenList& tokens,
                                    std::vector<SourceReplacement>& insertions) {
  std::vector<std::string> known;
  std::vector<std::size_t> rules;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != SyntaxKind::AtKeyword) continue;
    const CssKeywordText keyword(tokens[i].text);
    if (keyword.equals("@keyframes")) rules.push_back(i);
    if (!keyword.equals("@-webkit-keyframes")) continue;
    if (std::optional<std::string> name = keyframes_name(tokens, i)) {
      known.push_back(std::move(*name));
    }
  }
  std::sort(known.begin(), known.end());
  helpers::tokens::NextTokenOfKinds prelude_end(tokens, PRELUDE_STOPS);
  std::vector<std::size_t> right_brace_of;  // found at the first rule
  UnterminatedTokens unterminated(tokens);
  for (const std::size_t i : rules) {
    const std::optional<std::string> name = keyframes_name(tokens, i);
    if (!name || std::binary_search(known.begin(), known.end(), *name)) continue;
    const std::size_t brace = prelude_end.after(i);
    if (brace >= tokens.size() || tokens[brace].kind != SyntaxKind::LeftBrace) continue;
    if (right_brace_of.empty())
      right_brace_of = helpers::tokens::matching_right_brace_indexes(tokens);
    const std::size_t close = right_brace_of[brace];
    if (close == helpers::tokens::NO_MATCHING_BRACE || unterminated.among(i, close)) continue;
    const uint64_t start = tokens[i].range.start;
    const uint64_t end = tokens[close].range.end;
    std::string copy = "@-webkit-keyframes";
    copy += text.substr(tokens[i].range.end, end - tokens[i].range.end);
    copy += ' ';
    insertions.push_back({.start = start, .end = start, .text = std::move(copy)});
  }
}

// ---- Phase 3: declaration synonyms ------------------------------------------

// What a block held before the pass: its properties, and its (property,
// lower-cased value) pairs, each sorted for lookup.
class BlockContents {
public:
  explicit BlockContents(std::span<const SimpleDeclarationSlice> declarations) {
    for (const SimpleDeclarationSlice& declaration : declarations) {
      declarations_.emplace_back(declaration.property, declaration.value);
    }
    std::sort(declarations_.begin(), declarations_.end(),
              [](const auto& l, const auto& r) { return l.first < r.first; });
  }

  bool has_property(std::string_view property) const { return !of(property).empty(); }

  // Whether a declaration of `property` has `value`, compared ASCII
  // case-insensitively.
  bool has_declaration(std::string_view property, std::string_view value) const {
    const CssKeywordText wanted(value);
    const auto same = of(property);
    return std::any_of(same.begin(), same.end(),
                       [&](const auto& declaration) { return wanted.equals(declaration.second); });
  }

private:
  // (property, value) of every declaration, sorted by property.
  using Declaration = std::pair<std::string_view, std::string_view>;

  std::span<const Declaration> of(std::string_view property) const {
    const auto [first, last] =
        std::equal_range(declarations_.begin(), declarations_.end(), Declaration(property, {}),
                         [](const auto& l, const auto& r) { return l.first < r.first; });
    return {first, last};
  }

  std::vector<Declaration> declarations_;
};

// Whether `value` is only keywords: ASCII letters, digits, "-" and blanks.
bool is_keyword_text(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    return zavel_syntax::keyword::is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' ||
           c == ' ';
  });
}

void append_synonym(std::vector<SourceReplacement>& insertions, uint64_t at,
                    std::string_view property, std::string_view value) {
  std::string text;
  text.reserve(property.size() + value.size() + 4);
  text.append(property).append(": ").append(value).append("; ");
  insertions.push_back({.start = at, .end = at, .text = std::move(text)});
}

// The synonyms of the declarations of one block, `declarations` being all
// of its simple declarations, read from the tokens `token_declarations`
// (one for one, in order).
void append_declaration_synonyms(std::span<const SimpleDeclarationTokens> token_declarations,
                                 std::span<const SimpleDeclarationSlice> declarations,
                                 const SharedMatrix& shared,
                                 const TransformVendorPrefixPolicyV0& policy,
                                 UnterminatedTokens& unterminated,
                                 std::vector<SourceReplacement>& insertions) {
  assert(token_declarations.size() == declarations.size() && "a slice per declaration");
  std::optional<BlockContents> contents;
  for (std::size_t d = 0; d < declarations.size(); ++d) {
    const SimpleDeclarationSlice& declaration = declarations[d];
    const PropertyRows* rows = shared.rows_of(declaration.property);
    if (!rows) continue;
    // A synonym copies the value: see `UnterminatedTokens` and
    // `has_balanced_braces`.
    if (!has_balanced_braces(declaration.value) ||
        unterminated.among(token_declarations[d].property, declaration.next_token_index)) {
      continue;
    }
    if (!contents) contents.emplace(declarations);
    const uint64_t at = declaration.start;
    if (rows->property) {
      for (const std::string& prefix : rows->property->prefixes) {
        if (!vendor_prefix_policy_allows(policy, prefix) || contents->has_property(prefix))
          continue;
        append_synonym(insertions, at, prefix, declaration.value);
      }
    }
    const std::string lowered = ascii_lowered(declaration.value);
    for (const std::string& form : prefixed_values_of(*rows, lowered)) {
      if (!vendor_prefix_policy_allows(policy, form) ||
          contents->has_declaration(declaration.property, form)) {
        continue;
      }
      append_synonym(insertions, at, declaration.property, form);
    }
    if (!rows->declaration) continue;
    // Lower-casing is only sound for keywords: it would name another custom
    // property in var(--Name) or another variable in $Name, so the identity
    // mode carries any other value as written.
    const std::string_view mode_input =
        is_keyword_text(declaration.value) ? std::string_view(lowered) : declaration.value;
    for (const VendorPrefixDeclarationEntryV0& entry : rows->declaration->entries) {
      const std::optional<std::string_view> mapped =
          vendor_prefix_entry_value(entry.mode, mode_input);
      if (!mapped || !vendor_prefix_policy_allows(policy, entry.prefixed_property) ||
          contents->has_declaration(entry.prefixed_property, *mapped)) {
        continue;
      }
      append_synonym(insertions, at, entry.prefixed_property, *mapped);
    }
  }
}

// ---- Stale prefixes -----------------------------------------------------------

// The prefixed names of the matrix's property rows and their unprefixed
// property, sorted by prefixed name. Fixed here rather than read from the
// matrix: what may be removed must not change with the data that says what
// to add.
constexpr std::array<std::pair<std::string_view, std::string_view>, 50> STALE_PREFIXED = {{
    {"-moz-appearance", "appearance"},
    {"-moz-column-count", "column-count"},
    {"-moz-column-fill", "column-fill"},
    {"-moz-column-gap", "column-gap"},
    {"-moz-column-rule", "column-rule"},
    {"-moz-column-rule-color", "column-rule-color"},
    {"-moz-column-rule-style", "column-rule-style"},
    {"-moz-column-rule-width", "column-rule-width"},
    {"-moz-column-width", "column-width"},
    {"-moz-columns", "columns"},
    {"-moz-tab-size", "tab-size"},
    {"-moz-user-select", "user-select"},
    {"-ms-hyphens", "hyphens"},
    {"-ms-touch-action", "touch-action"},
    {"-ms-transform", "transform"},
    {"-ms-transform-origin", "transform-origin"},
    {"-ms-user-select", "user-select"},
    {"-webkit-appearance", "appearance"},
    {"-webkit-backdrop-filter", "backdrop-filter"},
    {"-webkit-backface-visibility", "backface-visibility"},
    {"-webkit-border-image", "border-image"},
    {"-webkit-box-decoration-break", "box-decoration-break"},
    {"-webkit-clip-path", "clip-path"},
    {"-webkit-column-count", "column-count"},
    {"-webkit-column-gap", "column-gap"},
    {"-webkit-column-rule", "column-rule"},
    {"-webkit-column-rule-color", "column-rule-color"},
    {"-webkit-column-rule-style", "column-rule-style"},
    {"-webkit-column-rule-width", "column-rule-width"},
    {"-webkit-column-span", "column-span"},
    {"-webkit-column-width", "column-width"},
    {"-webkit-columns", "columns"},
    {"-webkit-filter", "filter"},
    {"-webkit-hyphens", "hyphens"},
    {"-webkit-mask-clip", "mask-clip"},
    {"-webkit-mask-composite", "mask-composite"},
    {"-webkit-mask-image", "mask-image"},
    {"-webkit-mask-mode", "mask-mode"},
    {"-webkit-mask-origin", "mask-origin"},
    {"-webkit-mask-position", "mask-position"},
    {"-webkit-mask-repeat", "mask-repeat"},
    {"-webkit-mask-size", "mask-size"},
    {"-webkit-perspective", "perspective"},
    {"-webkit-perspective-origin", "perspective-origin"},
    {"-webkit-print-color-adjust", "print-color-adjust"},
    {"-webkit-text-size-adjust", "text-size-adjust"},
    {"-webkit-transform", "transform"},
    {"-webkit-transform-origin", "transform-origin"},
    {"-webkit-transform-style", "transform-style"},
    {"-webkit-user-select", "user-select"},
}};
static_assert(std::is_sorted(STALE_PREFIXED.begin(), STALE_PREFIXED.end()),
              "the stale-prefix table is searched by halving");

constexpr std::size_t SHORTEST_STALE_PREFIXED = 11;  // "-ms-hyphens"
constexpr std::size_t LONGEST_STALE_PREFIXED = 28;   // "-webkit-box-decoration-break"

// Whether one of the table's prefixed names is written somewhere in `text`,
// in any case, as a whole run of letters and hyphens. The property token of
// every candidate is such a name, lower-cased or not, and the byte after a
// name token cannot go on with it, so a text without one has no candidate:
// most root rules of a sheet are told so by a byte search, without lexing
// them.
bool writes_a_stale_prefixed_name(std::string_view text) {
  using zavel_syntax::keyword::fold_ascii;
  for (std::size_t at = text.find('-'); at != std::string_view::npos;
       at = text.find('-', at + 1)) {
    if (text.size() - at < SHORTEST_STALE_PREFIXED) return false;
    // Most hyphens join the words of a name: one byte tells them apart.
    const char vendor = fold_ascii(text[at + 1]);
    if (vendor != 'w' && vendor != 'm') continue;
    // One byte more than the longest name holds a run too long for any.
    std::array<char, LONGEST_STALE_PREFIXED + 1> run{};
    std::size_t length = 0;
    for (; length < run.size() && at + length < text.size(); ++length) {
      const char byte = text[at + length];
      if (!zavel_syntax::keyword::is_ascii_letter(byte) && byte != '-') break;
      run[length] = fold_ascii(byte);
    }
    if (stale_vendor_prefix_unprefixed_property(std::string_view(run.data(), length))) return true;
  }
  return false;
}

// The candidates of one block, given the unprefixed property of each of its
// declarations that has one (views into the table). Only its prefixed
// declarations of the table and those that name their unprefixed properties
// can be in one, so only those are read into slices, in block order. A
// declaration is told to be a peer by halving the sorted list of the
// unprefixed properties, so a block of many prefixed declarations stays
// n log n.
void append_block_candidates(const LexTokenList& tokens,
                             std::span<const SimpleDeclarationTokens> block,
                             std::span<const std::optional<std::string_view>> unprefixed_of,
                             std::vector<StaleVendorPrefixRemovalProofCandidateV0>& candidates) {
  std::string scratch;
  std::vector<std::string_view> peer_properties;
  for (const std::optional<std::string_view>& unprefixed : unprefixed_of) {
    if (unprefixed) peer_properties.push_back(*unprefixed);
  }
  std::ranges::sort(peer_properties);
  std::vector<SimpleDeclarationSlice> declarations;
  std::vector<std::optional<std::string_view>> declarations_unprefixed;
  // Each value as the passes after this one will write it, a prefixed one
  // by the rules of its unprefixed peer: "-moz-column-gap:0.25rem" and
  // "column-gap:.25rem", or "0px" and "0", are one value in this run, not
  // only in the next.
  std::vector<std::string> values;
  for (std::size_t d = 0; d < block.size(); ++d) {
    const std::string_view property =
        helpers::declarations::declaration_property(tokens, block[d], scratch);
    const std::optional<std::string_view> unprefixed = unprefixed_of[d];
    if (!unprefixed && !std::ranges::binary_search(peer_properties, property)) {
      continue;
    }
    values.push_back(
        unit::respelt_declaration_value(tokens, block[d], unprefixed.value_or(property)));
    declarations.push_back(
        helpers::declarations::simple_declaration_slice(tokens, block[d], static_cast<uint32_t>(d)));
    declarations_unprefixed.push_back(unprefixed);
  }
  const auto key = [&](std::size_t d) {
    return std::tuple(std::string_view(declarations[d].property), std::string_view(values[d]),
                      declarations[d].important, d);
  };
  std::vector<std::size_t> peers(declarations.size());
  std::iota(peers.begin(), peers.end(), std::size_t{0});
  std::sort(peers.begin(), peers.end(),
            [&](std::size_t l, std::size_t r) { return key(l) < key(r); });
  for (std::size_t d = 0; d < declarations.size(); ++d) {
    const SimpleDeclarationSlice& declaration = declarations[d];
    const std::optional<std::string_view> unprefixed = declarations_unprefixed[d];
    if (!unprefixed) continue;
    // The first peer in block order is the one of least index among equals.
    const auto wanted =
        std::tuple(*unprefixed, std::string_view(values[d]), declaration.important, std::size_t{0});
    const auto found = std::lower_bound(peers.begin(), peers.end(), wanted,
                                        [&](std::size_t e, const auto& w) { return key(e) < w; });
    if (found == peers.end()) continue;
    const SimpleDeclarationSlice& peer = declarations[*found];
    if (peer.property != *unprefixed || values[*found] != values[d] ||
        peer.important != declaration.important) {
      continue;
    }
    candidates.push_back({.prefixed_property = declaration.property,
                          .value = declaration.value,
                          .unprefixed_property = std::string(*unprefixed),
                          .prefixed_start = declaration.start,
                          .prefixed_end = declaration.end,
                          .peer_start = peer.start,
                          .peer_end = peer.end,
                          .important = declaration.important});
  }
}

}  // namespace

std::string_view embedded_vendor_prefix_matrix_text() { return MATRIX_TEXT; }

const VendorPrefixMatrixV0& vendor_prefix_matrix() { return shared_matrix().matrix; }

VendorPrefixMatrixV0 parse_vendor_prefix_matrix(std::string_view text) {
  MatrixReader reader;
  for_each_logical_line(text, [&](std::string_view line) { reader.read(line); });
  reader.flush();
  return std::move(reader.matrix);
}

std::optional<std::string> parse_toml_string(std::string_view value) {
  value = trim_white_space(value);
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  return std::string(value.substr(1, value.size() - 2));
}

std::vector<std::string> parse_toml_string_array(std::string_view value) {
  value = trim_white_space(value);
  if (value.size() < 2 || value.front() != '[' || value.back() != ']') return {};
  std::vector<std::string> items;
  const std::string_view inner = value.substr(1, value.size() - 2);
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = inner.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? inner.size() : comma;
    if (std::optional<std::string> item = parse_toml_string(inner.substr(start, end - start))) {
      items.push_back(std::move(*item));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

void flush_vendor_prefix_matrix_rule(VendorPrefixMatrixV0& matrix,
                                     std::optional<VendorPrefixPropertyRuleV0>& property,
                                     std::optional<VendorPrefixValueRuleV0>& value,
                                     std::optional<VendorPrefixDeclarationRuleV0>& declaration) {
  if (property && !property->name.empty()) matrix.property_rules.push_back(std::move(*property));
  if (value && !value->property.empty() && !value->value.empty()) {
    matrix.value_rules.push_back(std::move(*value));
  }
  if (declaration && !declaration->property.empty()) {
    matrix.declaration_rules.push_back(std::move(*declaration));
  }
  property.reset();
  value.reset();
  declaration.reset();
}

std::span<const std::string> prefixed_values_for(std::string_view property,
                                                 std::string_view value) {
  const PropertyRows* rows = shared_matrix().rows_of(property);
  if (!rows) return {};
  return prefixed_values_of(*rows, ascii_lowered(trim_white_space(value)));
}

std::optional<std::string_view> vendor_prefix_entry_value(std::string_view mode,
                                                          std::string_view lowered_value) {
  if (mode == "identity") return lowered_value;
  for (const ModeRow& row : MODE_ROWS) {
    if (row.mode == mode && row.input == lowered_value) return row.output;
  }
  return std::nullopt;
}

bool vendor_prefix_policy_allows(const TransformVendorPrefixPolicyV0& policy,
                                 std::string_view name) {
  if (name.starts_with("-webkit-")) return policy.webkit;
  if (name.starts_with("-moz-")) return policy.moz;
  if (name.starts_with("-ms-")) return policy.ms;
  return true;
}

RewriteResult
add_css_vendor_prefixes_with_lexer_and_policy(std::string_view text, StyleDialect dialect,
                                              const TransformVendorPrefixPolicyV0& policy) {
  if (!policy.webkit && !policy.moz && !policy.ms) return {.text = std::string(text), .count = 0};
  const SharedMatrix& shared = shared_matrix();
  runtime::lex_cache::SharedLexTokens tokens = runtime::lex_cache::active_lex_tokens(text, dialect);
  RewriteResult supported;  // the text after the first phase, when it changed it
  std::string_view intermediate = text;
  const std::vector<SourceReplacement> alternatives =
      supports_alternatives(text, *tokens, shared, policy);
  if (!alternatives.empty()) {
    supported = helpers::source_rewrite::replace_source_ranges(text, alternatives);
    intermediate = supported.text;
    tokens = runtime::lex_cache::active_lex_tokens(intermediate, dialect);
  }
  std::vector<SourceReplacement> insertions;
  if (policy.webkit) append_webkit_keyframes_copies(intermediate, *tokens, insertions);
  UnterminatedTokens unterminated(*tokens);
  // Most blocks set no property of the matrix: they are told apart on their
  // tokens and never read into slices.
  std::string scratch;
  helpers::declarations::SimpleDeclarationBlockReader blocks(*tokens);
  while (const auto block = blocks.next()) {
    const bool any_prefixable =
        std::ranges::any_of(block->declarations, [&](const SimpleDeclarationTokens& declaration) {
          return shared.rows_of(helpers::declarations::declaration_property(*tokens, declaration,
                                                                            scratch)) != nullptr;
        });
    if (!any_prefixable) continue;
    append_declaration_synonyms(
        block->declarations,
        helpers::declarations::simple_declaration_slices(*tokens, block->declarations), shared,
        policy, unterminated, insertions);
  }
  if (insertions.empty()) return {.text = std::string(intermediate), .count = supported.count};
  RewriteResult inserted = helpers::source_rewrite::replace_source_ranges(intermediate, insertions);
  inserted.count += supported.count;
  return inserted;
}

std::optional<std::string_view> stale_vendor_prefix_unprefixed_property(std::string_view prefixed) {
  // Every name of the table starts with "-", which most properties do not.
  if (prefixed.size() < SHORTEST_STALE_PREFIXED || prefixed.size() > LONGEST_STALE_PREFIXED ||
      prefixed.front() != '-') {
    return std::nullopt;
  }
  const auto found =
      std::lower_bound(STALE_PREFIXED.begin(), STALE_PREFIXED.end(), prefixed,
                       [](const auto& row, std::string_view name) { return row.first < name; });
  if (found == STALE_PREFIXED.end() || found->first != prefixed) return std::nullopt;
  return found->second;
}

std::vector<StaleVendorPrefixRemovalProofCandidateV0>
collect_stale_vendor_prefix_removal_proof_candidates(const LexTokenList& tokens) {
  std::vector<StaleVendorPrefixRemovalProofCandidateV0> candidates;
  // Few blocks hold a stale prefixed property: their names are told apart
  // on the tokens, once, and only the blocks that do are read into slices.
  std::string scratch;
  std::vector<std::optional<std::string_view>> unprefixed_of;
  helpers::declarations::SimpleDeclarationBlockReader blocks(tokens);
  while (const auto block = blocks.next()) {
    unprefixed_of.clear();
    for (const SimpleDeclarationTokens& declaration : block->declarations) {
      unprefixed_of.push_back(stale_vendor_prefix_unprefixed_property(
          helpers::declarations::declaration_property(tokens, declaration, scratch)));
    }
    if (std::ranges::none_of(unprefixed_of,
                             [](const auto& unprefixed) { return unprefixed.has_value(); })) {
      continue;
    }
    append_block_candidates(tokens, block->declarations, unprefixed_of, candidates);
  }
  return candidates;
}

std::vector<StaleVendorPrefixRemovalProofCandidateV0>
collect_stale_vendor_prefix_removal_proof_candidates_with_lexer(std::string_view text,
                                                                StyleDialect dialect) {
  if (!writes_a_stale_prefixed_name(text)) return {};
  return collect_stale_vendor_prefix_removal_proof_candidates(
      *runtime::lex_cache::active_lex_tokens(text, dialect));
}

RewriteResult remove_stale_css_vendor_prefixes_with_lexer(std::string_view text,
                                                          StyleDialect dialect) {
  return remove_stale_css_vendor_prefixes_with_candidates(text, dialect).rewrite;
}

StalePrefixRemovalV0 remove_stale_css_vendor_prefixes_with_candidates(std::string_view text,
                                                                      StyleDialect dialect) {
  StalePrefixRemovalV0 removal{
      .candidates = collect_stale_vendor_prefix_removal_proof_candidates_with_lexer(text, dialect)};
  std::vector<helpers::source_rewrite::ByteRange> spans;
  for (const StaleVendorPrefixRemovalProofCandidateV0& candidate : removal.candidates) {
    spans.emplace_back(candidate.prefixed_start, candidate.prefixed_end);
  }
  removal.rewrite = spans.empty()
                        ? RewriteResult{.text = std::string(text), .count = 0}
                        : helpers::source_rewrite::remove_source_ranges(text, spans, dialect);
  return removal;
}

}  // namespace zavel_transform_passes::domains::vendor_prefix
