// The simple declarations of a block (a property, a colon, a value and an
// optional semicolon) read from its tokens, and a replacement declaration
// written in the spelling of the one it replaces.
//
// Invariant: pure; token indexes and offsets come from one token list and its
// source, and the caller keeps them in range.
#pragma once

#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::helpers::declarations {

using runtime::lex_cache::LexToken;
using runtime::lex_cache::LexTokenList;

/// One simple declaration of a block.
struct SimpleDeclarationSlice {
  std::string property{};  // an identifier ASCII-lowercased, a custom property as written
  std::string value{};     // the value tokens' texts, trimmed of white space
  uint32_t start = 0;      // of the property token
  uint64_t end = 0;        // of the semicolon, or of the last value token without one
  uint32_t index = 0;      // among the slices of its block
  bool important = false;
  uint64_t next_token_index = 0;  // where scanning resumes
  bool operator==(const SimpleDeclarationSlice&) const = default;
};

/// The simple declarations between the braces at `left` and `right`. Nested
/// blocks are skipped; a candidate without a colon, with a brace in its
/// value, or whose value holds a comment or is empty is left out.
std::vector<SimpleDeclarationSlice> collect_simple_declarations_in_block(const LexTokenList& tokens,
                                                                         std::size_t left,
                                                                         std::size_t right);

/// `collect_simple_declarations_in_block` of the block that entry `block`
/// of `blocks` (`tokens::brace_blocks` of `tokens`) opens, which must have
/// a matching `}`: each nested block is skipped in one step, so reading
/// every block of a list is linear in its token count however deep blocks
/// nest.
std::vector<SimpleDeclarationSlice> collect_simple_declarations_in_brace_block(
    const LexTokenList& tokens, std::span<const tokens::BraceBlock> blocks, std::size_t block);

/// Where one simple declaration lies among the tokens: what a
/// `SimpleDeclarationSlice` tells of it, with no text copied out.
struct SimpleDeclarationTokens {
  std::size_t property = 0;   // the index of the property token
  std::size_t colon = 0;      // the index of the colon after it
  std::size_t value_end = 0;  // the index of its ";", or of the block's "}" without one
  uint64_t end = 0;           // as `SimpleDeclarationSlice::end`
  std::size_t next_token_index = 0;
  bool important = false;
  bool operator==(const SimpleDeclarationTokens&) const = default;
};

/// Where each declaration of `collect_simple_declarations_in_block` lies,
/// with no text copied out.
std::vector<SimpleDeclarationTokens>
collect_simple_declaration_tokens_in_block(const LexTokenList& tokens, std::size_t left,
                                           std::size_t right);

/// What a `SimpleDeclarationBlockReader` reads of a list.
struct BlockReading;

/// The blocks of a token list whose `{` has a matching `}`, in order of the
/// `{`, and the declarations of each (`collect_simple_declarations_in_block`
/// of it), read in one walk over the tokens: where each declaration lies,
/// with no text copied out. Blocks without declarations are left out.
/// Borrows nothing; a thread's readers reuse each other's buffers.
class SimpleDeclarationBlockReader {
public:
  explicit SimpleDeclarationBlockReader(const LexTokenList& tokens);
  ~SimpleDeclarationBlockReader();
  SimpleDeclarationBlockReader(const SimpleDeclarationBlockReader&) = delete;
  SimpleDeclarationBlockReader& operator=(const SimpleDeclarationBlockReader&) = delete;

  /// One block: the indexes of its `{` and `}` and its declarations, which
  /// are valid while the reader is.
  struct Block {
    std::size_t left = 0;
    std::size_t right = 0;
    std::span<const SimpleDeclarationTokens> declarations{};
    bool outermost = false;  // no block whose `{` has a matching `}` holds it
  };
  /// The next block that has declarations; none after the last.
  std::optional<Block> next();

private:
  std::unique_ptr<BlockReading> reading_;
  std::size_t block_ = 0;  // the next entry of the reading's braces
};

/// The property of `declaration` as its slice names it (an identifier
/// ASCII-lowercased, a custom property as written): its token's text as it
/// is, or `scratch` holding it lowered when it has an upper-case letter. A
/// pass that acts on a few properties tells the others apart by it without
/// copying their texts.
std::string_view declaration_property(const LexTokenList& tokens,
                                      const SimpleDeclarationTokens& declaration,
                                      std::string& scratch);

/// The value of `declaration` as its slice holds it (its tokens' texts
/// trimmed of white space): a view into the list's storage, or into
/// `scratch` where the value joins tokens lexed apart. For a pass that
/// compares values without copying them.
std::string_view declaration_value(const LexTokenList& tokens,
                                   const SimpleDeclarationTokens& declaration,
                                   std::string& scratch);

/// The slice of `declaration`, the `index`th of its block, as
/// `collect_simple_declarations_in_block` gives it; its value empty when
/// blank, which no declaration of a `SimpleDeclarationBlockReader` is.
SimpleDeclarationSlice simple_declaration_slice(const LexTokenList& tokens,
                                                const SimpleDeclarationTokens& declaration,
                                                uint32_t index);

/// `simple_declaration_slice` with `value` in place of the value its tokens
/// give: for a pass that reads values respelt, without copying them as
/// written first.
SimpleDeclarationSlice
simple_declaration_slice_with_value(const LexTokenList& tokens,
                                    const SimpleDeclarationTokens& declaration, uint32_t index,
                                    std::string value);

/// The slices of one block's `declarations` (a reader's block), in order.
std::vector<SimpleDeclarationSlice>
simple_declaration_slices(const LexTokenList& tokens,
                          std::span<const SimpleDeclarationTokens> declarations);

/// `value` without the "!important" that ends it (ASCII case-insensitive,
/// white space before the "!" trimmed): the value a property's grammar
/// reads. A view into `value`; `value` itself when it has no marker.
std::string_view value_without_important(std::string_view value);

/// Whether only white space lies between each declaration and the next.
bool declaration_ranges_are_adjacent(const LexTokenList& tokens,
                                     std::span<const SimpleDeclarationSlice> declarations);

/// `declaration` with `value` as its value, spelled as it is in `source`:
/// ": " when its colon is followed by white space, ";" when it ends with one.
std::string format_replacement_declaration_like_source(std::string_view source,
                                                       const SimpleDeclarationSlice& declaration,
                                                       std::string_view value);

/// Whether the text of the value tokens of `declaration` holds `c`, which
/// is no white space: whether its slice's value would.
bool declaration_value_holds(const LexTokenList& tokens, const SimpleDeclarationTokens& declaration,
                             char c);

/// `source` with each simple declaration of its blocks (those a
/// `SimpleDeclarationBlockReader` of `tokens`, the lex of `source`, gives)
/// for which `rewrite(declaration)` gives a new value written
/// again in its own spelling (`format_replacement_declaration_like_source`);
/// the count is the number of declarations rewritten. Only the declarations
/// that `reads(tokens)` (of a `SimpleDeclarationTokens`) lets through are
/// read into slices and offered: the others are kept as they are. The token
/// list of the result in `dialect` is spliced into the lex cache from
/// `tokens`.
template <class Reads, class Rewrite>
source_rewrite::RewriteResult
rewrite_declaration_values(std::string_view source, const LexTokenList& tokens,
                           zavel_syntax::StyleDialect dialect, Reads&& reads, Rewrite&& rewrite) {
  std::vector<source_rewrite::SourceReplacement> replacements;
  SimpleDeclarationBlockReader blocks(tokens);
  while (const auto block = blocks.next()) {
    for (std::size_t d = 0; d < block->declarations.size(); ++d) {
      if (!reads(block->declarations[d])) continue;
      const SimpleDeclarationSlice declaration =
          simple_declaration_slice(tokens, block->declarations[d], static_cast<uint32_t>(d));
      const std::optional<std::string> value = rewrite(declaration);
      if (!value) continue;
      replacements.push_back(
          {.start = declaration.start,
           .end = declaration.end,
           .text = format_replacement_declaration_like_source(source, declaration, *value)});
    }
  }
  if (replacements.empty()) return {.text = std::string(source), .count = 0};
  return source_rewrite::replace_source_ranges(source, replacements, dialect);
}

}  // namespace zavel_transform_passes::helpers::declarations
