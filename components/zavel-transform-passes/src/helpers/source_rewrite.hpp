// Rewrites of a source by byte ranges: cutting ranges out, replacing them,
// applying the window rewrites of a text-local pass, and rebuilding a source
// token by token with its numbers compressed.
//
// Invariant: ranges must lie within the source, start not above end, on
// character boundaries (callers take them from token and node spans); a
// range that overlaps one already applied is skipped and not counted.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zavel_transform_passes::helpers::source_rewrite {

/// A half-open byte range of a source.
using ByteRange = std::pair<uint64_t, uint64_t>;

/// A byte range and the text that replaces it.
struct SourceReplacement {
  uint64_t start = 0;
  uint64_t end = 0;
  std::string text{};
  bool operator==(const SourceReplacement&) const = default;
};

/// A byte range and a view of the text that replaces it: for a plan of many
/// edits whose texts lie in buffers of its own, which outlive the rewrite.
struct SourceReplacementView {
  uint64_t start = 0;
  uint64_t end = 0;
  std::string_view text{};
};

/// A rewritten text and how many ranges or tokens the rewrite changed.
struct RewriteResult {
  std::string text{};
  uint64_t count = 0;
  bool operator==(const RewriteResult&) const = default;
};

/// One changed window of a text-local pass: the window's offsets and its new
/// text.
struct TransformTextLocalWindowRewriteV0 {
  std::string replacement{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const TransformTextLocalWindowRewriteV0&) const = default;
};

/// `source` without `ranges`, taken in order of start (equal starts in list
/// order); the count is the number of ranges removed.
RewriteResult remove_source_ranges(std::string_view source, std::span<const ByteRange> ranges);

/// `source` with each replacement's range replaced by its text, taken in
/// order of start (equal starts in list order).
RewriteResult replace_source_ranges(std::string_view source,
                                    std::span<const SourceReplacement> replacements);

/// `replace_source_ranges` with the texts seen through views.
RewriteResult replace_source_range_views(std::string_view source,
                                         std::span<const SourceReplacementView> replacements);

/// `source` with each rewrite's window replaced, in list order; a rewrite
/// starting before the end of the previous one is skipped.
std::string
apply_text_local_window_rewrites(std::string_view source,
                                 std::span<const TransformTextLocalWindowRewriteV0> rewrites);

/// Respells one token, given its kind, its text and the kind of the token
/// before it (`Unknown` for the first); none keeps it as written.
using TokenRespelling = std::function<std::optional<std::string>(
    zavel_syntax::SyntaxKind kind, std::string_view text, zavel_syntax::SyntaxKind previous)>;

/// `source` rebuilt token by token through `respell`; the count is the
/// number of tokens whose text changed. Lexes through the calling thread's
/// lex cache.
RewriteResult rewrite_each_token(std::string_view source, zavel_syntax::StyleDialect dialect,
                                 const TokenRespelling& respell);

/// `source` rebuilt token by token: `replace(token)` is asked for every
/// token of `tokens` (the lex of `source`) in order and gives its new text,
/// or none to keep it; the count is the number of tokens whose text
/// changed. Bytes no token covers (a byte-order mark) are copied.
template <class Replace>
RewriteResult replace_lexer_tokens(std::string_view source,
                                   const runtime::lex_cache::LexTokenList& tokens,
                                   Replace&& replace) {
  RewriteResult result;
  result.text.reserve(source.size());
  uint64_t cursor = 0;
  for (const runtime::lex_cache::LexToken token : tokens) {
    const std::optional<std::string_view> replacement = replace(token);
    if (!replacement || *replacement == token.text) continue;
    result.text.append(source.substr(cursor, token.range.start - cursor));
    result.text += *replacement;
    cursor = token.range.end;
    ++result.count;
  }
  result.text.append(source.substr(cursor));
  return result;
}

/// `source` with every number, percentage and dimension token in its
/// shortest spelling; the count is the number of tokens whose text changed.
/// Lexes through the calling thread's lex cache.
RewriteResult rewrite_lexer_tokens(std::string_view source, zavel_syntax::StyleDialect dialect);

}  // namespace zavel_transform_passes::helpers::source_rewrite
