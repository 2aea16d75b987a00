#include "zavel-transform-passes/src/domains/color_lowering.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/domains/color.hpp"
#include "zavel-transform-passes/src/helpers/blocks.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"
#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace zavel_transform_passes::domains::color_lowering {
namespace {

namespace lattice = zavel_value_lattice;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::rules::SimpleRuleSlice;
using helpers::source_rewrite::SourceReplacement;
using lattice::functions::StaticFunctionRow;
using runtime::lex_cache::LexToken;
using runtime::lex_cache::LexTokenList;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

using ByteSpan = std::pair<uint64_t, uint64_t>;

// Finds light-dark() calls by their name only; the call is split here, not
// handed to a handler.
const lattice::functions::StaticFunctionTable& light_dark_call_table() {
  static constexpr StaticFunctionRow ROWS[] = {{"light-dark", nullptr}};
  static const lattice::functions::StaticFunctionTable TABLE(ROWS);
  return TABLE;
}

// Whether a light-dark() argument still reads as the same value once it
// stands outside the call: a ":", "&", "!", ";" or brace at its top level,
// harmless inside the parentheses, would start another declaration, a
// nesting selector or a marker there. No colour holds one.
bool stands_alone_as_value(std::string_view argument) {
  std::size_t depth = 0;
  for (std::size_t at = 0; at < argument.size(); ++at) {
    const char c = argument[at];
    if (c == '"' || c == '\'') {
      at = std::min(helpers::values::quoted_string_close(argument, at), argument.size());
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      depth -= depth > 0 ? 1 : 0;
    } else if (depth == 0 && std::string_view(":&!;{}").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// The light and the dark copy of a value, each light-dark() call of two
// non-empty arguments that stand alone as values replaced by one of them;
// none without such a call.
std::optional<std::pair<std::string, std::string>> split_light_dark_value(std::string_view value) {
  std::string light;
  std::string dark;
  std::size_t copied = 0;
  std::size_t at = 0;
  while (at < value.size()) {
    const char c = value[at];
    if (c == '"' || c == '\'') {
      at = std::min(helpers::values::quoted_string_close(value, at) + 1, value.size());
      continue;
    }
    if ((c != 'l' && c != 'L') ||
        !lattice::functions::static_css_function_at(value, at, light_dark_call_table())) {
      ++at;
      continue;
    }
    const std::size_t open = at + std::string_view("light-dark").size();
    const std::optional<std::size_t> close =
        lattice::functions::matching_function_call_end(value, open);
    std::optional<std::vector<std::string>> arguments;
    if (close) {
      arguments = lattice::functions::parse_whole_function_value_arguments(
          value.substr(at, *close + 1 - at), "light-dark");
    }
    if (!arguments || arguments->size() != 2 || (*arguments)[0].empty() ||
        (*arguments)[1].empty() || !stands_alone_as_value((*arguments)[0]) ||
        !stands_alone_as_value((*arguments)[1])) {
      ++at;
      continue;
    }
    const std::string_view between = value.substr(copied, at - copied);
    light.append(between).append((*arguments)[0]);
    dark.append(between).append((*arguments)[1]);
    copied = at = *close + 1;
  }
  if (copied == 0) return std::nullopt;
  light.append(value.substr(copied));
  dark.append(value.substr(copied));
  return std::pair(std::move(light), std::move(dark));
}

bool is_keyframes_keyword(std::string_view keyword) {
  const zavel_syntax::keyword::AsciiLowerCased lower(keyword);
  const std::string_view name = lower.view();
  return name == "@keyframes" || (name.starts_with("@-") && name.ends_with("-keyframes"));
}

// The byte spans of the keyframe blocks, from "{" to "}", in order and
// disjoint.
std::vector<ByteSpan> keyframe_block_spans(const LexTokenList& tokens) {
  std::vector<ByteSpan> spans;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != SyntaxKind::AtKeyword || !is_keyframes_keyword(tokens[i].text)) continue;
    if (!spans.empty() && tokens[i].range.start < spans.back().second) continue;
    if (const auto block = helpers::blocks::at_rule_block_indexes(tokens, i)) {
      spans.emplace_back(tokens[block->first].range.start, tokens[block->second].range.end);
    }
  }
  return spans;
}

bool lies_in(std::span<const ByteSpan> spans, uint64_t offset) {
  const auto after =
      std::upper_bound(spans.begin(), spans.end(), offset,
                       [](uint64_t at, const ByteSpan& span) { return at < span.first; });
  return after != spans.begin() && offset < std::prev(after)->second;
}

// The index of the token that starts at `offset`, if one does.
std::optional<std::size_t> token_starting_at(const LexTokenList& tokens, uint64_t offset) {
  const auto found =
      std::lower_bound(tokens.begin(), tokens.end(), offset,
                       [](const LexToken& token, uint64_t at) { return token.range.start < at; });
  if (found == tokens.end() || found->range.start != offset) return std::nullopt;
  return static_cast<std::size_t>(found - tokens.begin());
}

// Whether a copy of the rule may stand inside an @media rule. A Less mixin
// definition (".name(" or "#name(") would be defined again under the query,
// and a Sass placeholder ("%name") could no longer be extended from outside
// it; both stay as written.
bool may_copy_rule_into_media(std::string_view selector, StyleDialect dialect) {
  if ((dialect == StyleDialect::Scss || dialect == StyleDialect::Sass) &&
      selector.find('%') != std::string_view::npos) {
    return false;
  }
  if (dialect != StyleDialect::Less || selector.empty() ||
      (selector.front() != '.' && selector.front() != '#')) {
    return true;
  }
  std::size_t at = 1;
  while (at < selector.size() && (zavel_syntax::keyword::is_ascii_letter(selector[at]) ||
                                  (selector[at] >= '0' && selector[at] <= '9') ||
                                  selector[at] == '-' || selector[at] == '_')) {
    ++at;
  }
  while (at < selector.size() && (selector[at] == ' ' || selector[at] == '\t')) ++at;
  return at == selector.size() || selector[at] != '(';
}

// Whether setting `later` also sets `earlier`: the same property, or one is a
// shorthand of the other ("border" and "border-color").
bool sets_same_property(std::string_view later, std::string_view earlier) {
  const auto is_part_of = [](std::string_view longhand, std::string_view shorthand) {
    return longhand.size() > shorthand.size() && longhand.starts_with(shorthand) &&
           longhand[shorthand.size()] == '-';
  };
  return later == earlier || is_part_of(later, earlier) || is_part_of(earlier, later);
}

// For each token index k (and the list's end), how many calls of `table`
// (a name followed by "(") start before token k.
std::vector<uint32_t> table_calls_before(const LexTokenList& tokens,
                                         const StaticFunctionTable& table) {
  std::vector<uint32_t> calls(tokens.size() + 1, 0);
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const bool call = tokens[k].kind == SyntaxKind::Ident && k + 1 < tokens.size() &&
                      tokens[k + 1].kind == SyntaxKind::LeftParen &&
                      table.find(tokens[k].text).has_value();
    calls[k + 1] = calls[k] + static_cast<uint32_t>(call);
  }
  return calls;
}

struct ColorFunctionLoweringRow {
  std::string_view pass_id;
  std::span<const StaticFunctionRow> rows;
  bool skip_nested_blocks = false;
};

}  // namespace

RewriteResult lower_css_light_dark_with_lexer(std::string_view text, StyleDialect dialect) {
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  const std::vector<ByteSpan> keyframes = keyframe_block_spans(*tokens);
  std::vector<SourceReplacement> edits;
  uint64_t count = 0;
  for (const SimpleRuleSlice& rule :
       helpers::rules::collect_declaration_ordinary_rule_slices(text, *tokens)) {
    // A dark rule inside @keyframes would be no keyframe at all.
    if (lies_in(keyframes, rule.block_start) || !may_copy_rule_into_media(rule.selector, dialect)) {
      continue;
    }
    const std::optional<std::size_t> left = token_starting_at(*tokens, rule.block_start);
    const std::optional<std::size_t> right = token_starting_at(*tokens, rule.block_end);
    if (!left || !right) continue;
    const std::vector<SimpleDeclarationSlice> slices =
        helpers::declarations::collect_simple_declarations_in_block(*tokens, *left, *right);
    for (std::size_t d = 0; d < slices.size(); ++d) {
      const SimpleDeclarationSlice& slice = slices[d];
      if (!color::is_static_color_reference_property(slice.property)) continue;
      // The dark rule comes after the whole rule, so it would also beat a
      // later declaration of the rule that overrides this one.
      const bool overridden = std::any_of(
          slices.begin() + d + 1, slices.end(), [&](const SimpleDeclarationSlice& later) {
            return sets_same_property(later.property, slice.property);
          });
      if (overridden) continue;
      const auto copies = split_light_dark_value(slice.value);
      if (!copies) continue;
      edits.push_back({.start = slice.start,
                       .end = slice.end,
                       .text = slice.property + ": " + copies->first + ";"});
      edits.push_back({.start = rule.end,
                       .end = rule.end,
                       .text = " @media (prefers-color-scheme: dark) { " + rule.selector + " { " +
                               slice.property + ": " + copies->second + "; } }"});
      ++count;
    }
  }
  RewriteResult result = helpers::source_rewrite::replace_source_ranges(text, edits, dialect);
  result.count = count;
  return result;
}

RewriteResult lower_static_color_function_references_with_lexer(std::string_view text,
                                                                StyleDialect dialect,
                                                                const StaticFunctionTable& table,
                                                                bool skip_nested_blocks) {
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  // Most blocks call no function of the table: counting the calls once lets
  // the walk pass them by without reading their declarations.
  const std::vector<uint32_t> calls_before = table_calls_before(*tokens, table);
  if (calls_before.back() == 0) return {.text = std::string(text), .count = 0};
  const std::vector<helpers::tokens::BraceBlock> blocks = helpers::tokens::brace_blocks(*tokens);
  std::vector<SourceReplacement> edits;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const helpers::tokens::BraceBlock& block = blocks[b];
    if (block.right == helpers::tokens::NO_MATCHING_BRACE) continue;
    if (calls_before[block.right] == calls_before[block.left]) {
      b = block.next - 1;
      continue;
    }
    // The tokens from the end of one declaration to the end of the next
    // hold that declaration; no call among them, nothing to lower.
    std::size_t previous_end = block.left + 1;
    for (const SimpleDeclarationSlice& slice :
         helpers::declarations::collect_simple_declarations_in_brace_block(*tokens, blocks, b)) {
      const std::size_t end = slice.next_token_index;
      const bool holds_call = calls_before[end] != calls_before[previous_end];
      previous_end = end;
      if (!holds_call || !color::is_static_color_reference_property(slice.property)) continue;
      const std::optional<std::string> value =
          lattice::functions::substitute_static_css_function_references_in_value(slice.value,
                                                                                 table);
      if (!value) continue;
      edits.push_back({.start = slice.start,
                       .end = slice.end,
                       .text = helpers::declarations::format_replacement_declaration_like_source(
                           text, slice, *value)});
    }
    if (skip_nested_blocks) b = block.next - 1;
  }
  return helpers::source_rewrite::replace_source_ranges(text, edits, dialect);
}

std::optional<ColorFunctionLowering> color_function_lowering_for_pass(std::string_view pass_id) {
  static constexpr StaticFunctionRow COLOR_MIX[] = {
      {"color-mix", lattice::color::parse_color_mix_value}};
  static constexpr StaticFunctionRow OKLAB_OKLCH[] = {
      {"oklab", lattice::color::parse_oklab_oklch_value},
      {"oklch", lattice::color::parse_oklab_oklch_value}};
  static constexpr StaticFunctionRow COLOR_FUNCTION[] = {
      {"color", lattice::color::parse_color_function_value}};
  static constexpr StaticFunctionRow RELATIVE_COLOR[] = {
      {"rgb", lattice::color::parse_relative_color_value},
      {"rgba", lattice::color::parse_relative_color_value}};
  static const ColorFunctionLoweringRow LOWERINGS[] = {
      {"color-mix-lowering", COLOR_MIX, false},
      {"oklch-oklab-lowering", OKLAB_OKLCH, false},
      {"color-function-lowering", COLOR_FUNCTION, true},
      {"relative-color-lowering", RELATIVE_COLOR, true},
  };
  // One table per row, built once and kept for the program's life.
  static const std::vector<StaticFunctionTable> TABLES = [] {
    std::vector<StaticFunctionTable> tables;
    for (const ColorFunctionLoweringRow& row : LOWERINGS) tables.emplace_back(row.rows);
    return tables;
  }();
  for (std::size_t i = 0; i < std::size(LOWERINGS); ++i) {
    if (LOWERINGS[i].pass_id == pass_id) {
      return ColorFunctionLowering{.table = &TABLES[i],
                                   .skip_nested_blocks = LOWERINGS[i].skip_nested_blocks};
    }
  }
  return std::nullopt;
}

}  // namespace zavel_transform_passes::domains::color_lowering
