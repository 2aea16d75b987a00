// Rewrites of a source by byte ranges: cutting ranges out, replacing them,
// applying the window rewrites of a text-local pass, and rebuilding a source
// token by token with its numbers compressed. The forms that take a dialect
// also store the token list of their result in the calling thread's lex
// cache, spliced from that of the source, so that the next pass reads it
// without lexing the whole text again.
//
// Invariant: ranges must lie within the source, start not above end, on
// character boundaries (callers take them from token and node spans); a
// range that overlaps one already applied is skipped and not counted.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/pass/mutation_span.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

/// `remove_source_ranges`, and the token list of the result in `dialect`
/// spliced into the lex cache from that of `source`
/// (`splice_rewritten_tokens`).
RewriteResult remove_source_ranges(std::string_view source, std::span<const ByteRange> ranges,
                                   zavel_syntax::StyleDialect dialect);

/// `source` with each replacement's range replaced by its text, taken in
/// order of start (equal starts in list order).
RewriteResult replace_source_ranges(std::string_view source,
                                    std::span<const SourceReplacement> replacements);

/// `replace_source_ranges` with the texts seen through views.
RewriteResult replace_source_range_views(std::string_view source,
                                         std::span<const SourceReplacementView> replacements);
/// `replace_source_ranges`, and the token list of the result in `dialect`
/// spliced into the lex cache from that of `source`
/// (`splice_rewritten_tokens`).
RewriteResult replace_source_ranges(std::string_view source,
                                    std::span<const SourceReplacement> replacements,
                                    zavel_syntax::StyleDialect dialect);

/// The changes of a rewrite as it applied them: each replaced range of the
/// source and where its text landed in the result, in order.
using AppliedRewrites = std::vector<model::TransformProvenanceMutationSpanV0>;

/// Stores the token list of `output`, which is `source` with `applied`
/// replaced, in the calling thread's lex cache when it can be spliced from
/// the cached list of `source` (`runtime::lex_cache::splice_active_lex_cache`)
/// for less than a full lex of `output` costs: few enough changes, each
/// re-lexed with a token on either side. A `source` that is a window of the
/// cache's current text (`runtime::lex_cache::lies_inside_current_text`) is
/// left alone: the run splices the whole text's list from every window's
/// changes. Whether it stored a list; either way a later lookup of `output`
/// gives its exact tokens.
bool splice_rewritten_tokens(zavel_syntax::StyleDialect dialect, std::string_view source,
                             std::string_view output,
                             std::span<const model::TransformProvenanceMutationSpanV0> applied);

/// `source` with each rewrite's window replaced, in list order; a rewrite
/// starting before the end of the previous one is skipped.
std::string
apply_text_local_window_rewrites(std::string_view source,
                                 std::span<const TransformTextLocalWindowRewriteV0> rewrites);

/// `source` rebuilt with some of its tokens replaced, told one at a time in
/// order: the text kept between them is copied as it is, bytes no token
/// covers (a byte-order mark) included. For a rewrite that finds the tokens
/// it changes without asking about every one. Borrows `source` and
/// `applied`, which get each change as it is made.
class TokenRewriter {
public:
  TokenRewriter(std::string_view source, AppliedRewrites* applied)
      : source_(source), applied_(applied) {
    result_.text.reserve(source.size());
  }

  /// `token`, which starts at or after the end of the one replaced before,
  /// written as `replacement`; counted as a change.
  void replace(const runtime::lex_cache::LexToken& token, std::string_view replacement) {
    result_.text.append(source_.substr(cursor_, token.range.start - cursor_));
    if (applied_ != nullptr) {
      applied_->push_back({.source_span_start = token.range.start,
                           .source_span_end = token.range.end,
                           .generated_span_start = result_.text.size(),
                           .generated_span_end = result_.text.size() + replacement.size()});
    }
    result_.text += replacement;
    cursor_ = token.range.end;
    ++result_.count;
  }

  /// The rewritten text, the rest of the source after the last change
  /// appended, and the number of changes.
  RewriteResult finish() && {
    result_.text.append(source_.substr(cursor_));
    return std::move(result_);
  }

private:
  std::string_view source_;
  AppliedRewrites* applied_;
  RewriteResult result_;
  uint64_t cursor_ = 0;
};

/// `source` rebuilt token by token: `replace(token)` is asked for every
/// token of `tokens` (the lex of `source`) in order and gives its new text,
/// or none to keep it; the count is the number of tokens whose text
/// changed. Bytes no token covers (a byte-order mark) are copied.
template <class Replace>
RewriteResult replace_lexer_tokens(std::string_view source,
                                   const runtime::lex_cache::LexTokenList& tokens,
                                   Replace&& replace, AppliedRewrites* applied = nullptr) {
  TokenRewriter rewriter(source, applied);
  for (const runtime::lex_cache::LexToken token : tokens) {
    const std::optional<std::string_view> replacement = replace(token);
    if (!replacement || *replacement == token.text) continue;
    rewriter.replace(token, *replacement);
  }
  return std::move(rewriter).finish();
}

/// `replace_lexer_tokens` over the cached tokens of `source` in `dialect`,
/// and the token list of the result spliced into the lex cache from them
/// (`splice_rewritten_tokens`).
template <class Replace>
RewriteResult replace_lexer_tokens(std::string_view source, zavel_syntax::StyleDialect dialect,
                                   Replace&& replace) {
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  AppliedRewrites applied;
  RewriteResult result =
      replace_lexer_tokens(source, *tokens, std::forward<Replace>(replace), &applied);
  splice_rewritten_tokens(dialect, source, result.text, applied);
  return result;
}

/// The spelling number compression gives the token at `index` of `tokens`
/// when it is a number, percentage or dimension: its shortest form, unless
/// that would read differently beside its neighbours. A sign stays where the
/// digits would run into the token before ("n+3", "2n+1", "1+2") and, with
/// `in_prelude`, everywhere: a selector's An+B tells "2n +1" from the
/// invalid "2n 1". A number a "." follows keeps its spelling ("1.0.5" is two
/// numbers, "1.5" one). None keeps the token as written.
std::optional<std::string> compressed_numeric_token(const runtime::lex_cache::LexTokenList& tokens,
                                                    std::size_t index, bool in_prelude);

/// `source` with every number, percentage and dimension token respelt by
/// `compressed_numeric_token`, in a prelude where the statement it stands in
/// opens a block; the count is the number of tokens whose text changed.
/// Lexes through the calling thread's lex cache and splices the token list
/// of the result into it (`splice_rewritten_tokens`).
RewriteResult rewrite_lexer_tokens(std::string_view source, zavel_syntax::StyleDialect dialect);

}  // namespace zavel_transform_passes::helpers::source_rewrite
