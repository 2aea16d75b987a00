#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include "zavel-syntax/src/kind_set.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace zavel_transform_passes::helpers::source_rewrite {
namespace {

using zavel_syntax::KindSet;
using zavel_syntax::SyntaxKind;

constexpr KindSet NUMERIC_KINDS{SyntaxKind::Number, SyntaxKind::Percentage, SyntaxKind::Dimension};

// The tokens after which a number may lose its sign: nothing runs into a
// digit or a "." that follows one of them.
constexpr KindSet SEPARATES_A_SIGN{
    SyntaxKind::Whitespace,   SyntaxKind::Comma,      SyntaxKind::Colon,
    SyntaxKind::Semicolon,    SyntaxKind::LeftBrace,  SyntaxKind::RightBrace,
    SyntaxKind::LeftParen,    SyntaxKind::RightParen, SyntaxKind::LeftBracket,
    SyntaxKind::RightBracket, SyntaxKind::Slash,      SyntaxKind::Star};

// What ends a statement: its block, or its ";" or the end of its block.
constexpr SyntaxKind STATEMENT_ENDS[] = {SyntaxKind::LeftBrace, SyntaxKind::Semicolon,
                                         SyntaxKind::RightBrace};

// The walk shared by removal and replacement: ranges in order of start, each
// one starting before the cursor skipped.
template <class Range, class Start, class End, class Append>
RewriteResult rewrite_ranges(std::string_view source, std::span<const Range> ranges, Start start,
                             End end, Append append, AppliedRewrites* applied = nullptr) {
  RewriteResult result;
  result.text.reserve(source.size());
  std::vector<const Range*> sorted;
  sorted.reserve(ranges.size());
  for (const Range& range : ranges) sorted.push_back(&range);
  const auto by_start = [&](const Range* l, const Range* r) { return start(*l) < start(*r); };
  if (!std::is_sorted(sorted.begin(), sorted.end(), by_start)) {
    std::stable_sort(sorted.begin(), sorted.end(), by_start);
  }
  uint64_t cursor = 0;
  for (const Range* range : sorted) {
    if (start(*range) < cursor) continue;
    result.text.append(source.substr(cursor, start(*range) - cursor));
    const uint64_t generated_start = result.text.size();
    append(result.text, *range);
    if (applied != nullptr) {
      applied->push_back({.source_span_start = start(*range),
                          .source_span_end = end(*range),
                          .generated_span_start = generated_start,
                          .generated_span_end = result.text.size()});
    }
    ++result.count;
    cursor = end(*range);
  }
  if (cursor < source.size()) result.text.append(source.substr(cursor));
  return result;
}

RewriteResult remove_ranges(std::string_view source, std::span<const ByteRange> ranges,
                            AppliedRewrites* applied) {
  return rewrite_ranges(
      source, ranges, [](const ByteRange& r) { return r.first; },
      [](const ByteRange& r) { return r.second; }, [](std::string&, const ByteRange&) {}, applied);
}

// Replacement of ranges by texts, owned or viewed.
template <class Replacement>
RewriteResult replace_ranges(std::string_view source, std::span<const Replacement> replacements,
                             AppliedRewrites* applied) {
  return rewrite_ranges(
      source, replacements, [](const Replacement& r) { return r.start; },
      [](const Replacement& r) { return r.end; },
      [](std::string& out, const Replacement& r) { out += r.text; }, applied);
}

// An ASCII byte is a code point of its own.
bool is_white_space_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x80 && zavel_syntax::utf8::is_white_space(byte);
}

}  // namespace

RewriteResult remove_source_ranges(std::string_view source, std::span<const ByteRange> ranges) {
  return remove_ranges(source, ranges, nullptr);
}

RewriteResult remove_source_ranges(std::string_view source, std::span<const ByteRange> ranges,
                                   zavel_syntax::StyleDialect dialect) {
  AppliedRewrites applied;
  RewriteResult result = remove_ranges(source, ranges, &applied);
  splice_rewritten_tokens(dialect, source, result.text, applied);
  return result;
}

RewriteResult replace_source_ranges(std::string_view source,
                                    std::span<const SourceReplacement> replacements) {
  return replace_ranges(source, replacements, nullptr);
}

RewriteResult replace_source_range_views(std::string_view source,
                                         std::span<const SourceReplacementView> replacements) {
  return replace_ranges(source, replacements, nullptr);
}

RewriteResult replace_source_ranges(std::string_view source,
                                    std::span<const SourceReplacement> replacements,
                                    zavel_syntax::StyleDialect dialect) {
  AppliedRewrites applied;
  RewriteResult result = replace_ranges(source, replacements, &applied);
  splice_rewritten_tokens(dialect, source, result.text, applied);
  return result;
}

bool splice_rewritten_tokens(zavel_syntax::StyleDialect dialect, std::string_view source,
                             std::string_view output,
                             std::span<const model::TransformProvenanceMutationSpanV0> applied) {
  // A rewrite of a window of the current text is not spliced: the run
  // splices the current text's list once, from the changes of every window,
  // and the next pass reads its windows out of that list. A step that reads
  // a window's rewrite again lexes it, which costs less than the splices of
  // every changed window together.
  if (applied.empty() || runtime::lex_cache::lies_inside_current_text(source)) return false;
  // A change that removes what stood between two runs of white space joins
  // them into one token, which no window ending at the second run gives
  // back as it was. Each change is taken to reach over the white space after
  // it (the same bytes in both texts), so that its window ends at the token
  // after that instead.
  AppliedRewrites spans(applied.begin(), applied.end());
  for (std::size_t at = 0; at < spans.size(); ++at) {
    model::TransformProvenanceMutationSpanV0& span = spans[at];
    const uint64_t limit = std::min<uint64_t>(
        at + 1 < spans.size() ? spans[at + 1].source_span_start : source.size(), source.size());
    while (span.source_span_end < limit && is_white_space_byte(source[span.source_span_end])) {
      ++span.source_span_end;
      ++span.generated_span_end;
    }
  }
  return runtime::lex_cache::splice_active_lex_cache(dialect, source, output, spans);
}

std::string
apply_text_local_window_rewrites(std::string_view source,
                                 std::span<const TransformTextLocalWindowRewriteV0> rewrites) {
  std::string output;
  output.reserve(source.size());
  uint64_t cursor = 0;
  for (const TransformTextLocalWindowRewriteV0& rewrite : rewrites) {
    if (rewrite.start < cursor) continue;
    output.append(source.substr(cursor, rewrite.start - cursor));
    output += rewrite.replacement;
    cursor = rewrite.end;
  }
  if (cursor < source.size()) output.append(source.substr(cursor));
  return output;
}

std::optional<std::string> compressed_numeric_token(const runtime::lex_cache::LexTokenList& tokens,
                                                    std::size_t index, bool in_prelude) {
  const runtime::lex_cache::LexToken token = tokens[index];
  if (!NUMERIC_KINDS.contains(token.kind)) return std::nullopt;
  std::optional<std::string> text =
      zavel_value_lattice::number::compress_numeric_token_text(token.text);
  if (!text) return std::nullopt;
  if (token.kind == SyntaxKind::Number && index + 1 < tokens.size() &&
      tokens[index + 1].text.starts_with('.')) {
    return std::nullopt;
  }
  const char sign = token.text.front();
  if ((sign == '+' || sign == '-') && text->front() != sign) {
    const bool separated = index == 0 || SEPARATES_A_SIGN.contains(tokens[index - 1].kind);
    if (in_prelude || !separated) {
      text->insert(text->begin(), sign);
      if (*text == token.text) return std::nullopt;
    }
  }
  return text;
}

RewriteResult rewrite_lexer_tokens(std::string_view source, zavel_syntax::StyleDialect dialect) {
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  const runtime::lex_cache::LexTokenList& tokens = *shared;
  tokens::NextTokenOfKinds statement_end(tokens, STATEMENT_ENDS);
  AppliedRewrites applied;
  TokenRewriter rewriter(source, &applied);
  // Most tokens are no number: told by their kind alone, their texts unread.
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (!NUMERIC_KINDS.contains(tokens[at].kind)) continue;
    const std::size_t end = statement_end.after(at);
    const bool in_prelude = end < tokens.size() && tokens[end].kind == SyntaxKind::LeftBrace;
    const runtime::lex_cache::LexToken token = tokens[at];
    const std::optional<std::string> compressed = compressed_numeric_token(tokens, at, in_prelude);
    if (compressed && *compressed != token.text) rewriter.replace(token, *compressed);
  }
  RewriteResult result = std::move(rewriter).finish();
  splice_rewritten_tokens(dialect, source, result.text, applied);
  return result;
}

}  // namespace zavel_transform_passes::helpers::source_rewrite
