// The ordinary rules of a token list (a selector prelude and a block) as
// slices of the source.
//
// Invariant: each collector walks the tokens once, and reads the list's
// worth of tokens at most once more to find where the blocks it keeps end
// (`tokens::BraceMatcher`).
#pragma once

#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::helpers::rules {

using runtime::lex_cache::LexTokenList;

/// One ordinary rule. Offsets are bytes of the source.
struct SimpleRuleSlice {
  std::string selector{};  // from the first significant prelude token to the `{`, trimmed
  // Between the braces, trimmed: a view into the source read, which a rule
  // nested deep in others would otherwise copy again at every level.
  std::string_view block{};
  uint64_t start = 0;          // of the first significant prelude token
  uint64_t end = 0;            // of the `}`
  uint64_t block_start = 0;    // of the `{`
  uint64_t block_end = 0;      // start of the `}`
  uint64_t context_start = 0;  // the enclosing block's range; the whole source at the top
  uint64_t context_end = 0;
  bool operator==(const SimpleRuleSlice&) const = default;
};

/// Whether the tokens from `first` to `end` (exclusive) are a selector
/// prelude: some significant token, no at-keyword, and no comment from the
/// first significant token on. Comments before it stand before the rule,
/// not in its selector, as the notes of a sheet do: a rule is read the same
/// before and after they are stripped.
bool is_ordinary_top_level_rule_prelude(const LexTokenList& tokens, std::size_t first,
                                        std::size_t end);

/// A test of a rule's selector, trimmed and not blank.
using SelectorFilter = bool (*)(std::string_view selector);

/// Every rule at any depth whose `{` has a match and whose prelude is
/// ordinary and not blank; its block may hold anything. With `keeps`, only
/// the rules whose selector it keeps: a reader that acts on a few selectors
/// copies none of the others.
std::vector<SimpleRuleSlice> collect_ordinary_rule_selector_slices(std::string_view source,
                                                                   const LexTokenList& tokens,
                                                                   SelectorFilter keeps = nullptr);

/// The top-level rules whose block holds no comment and no brace, with a
/// selector and a block that are not blank.
std::vector<SimpleRuleSlice> collect_top_level_ordinary_rule_slices(std::string_view source,
                                                                    const LexTokenList& tokens);

/// The rules of `collect_top_level_ordinary_rule_slices` at every depth, each
/// with the range of the block that encloses it as its context.
std::vector<SimpleRuleSlice> collect_declaration_ordinary_rule_slices(std::string_view source,
                                                                      const LexTokenList& tokens);

}  // namespace zavel_transform_passes::helpers::rules
