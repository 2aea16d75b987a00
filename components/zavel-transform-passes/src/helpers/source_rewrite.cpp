#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace zavel_transform_passes::helpers::source_rewrite {
namespace {

using zavel_syntax::SyntaxKind;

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
  if (applied.empty()) return false;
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

RewriteResult rewrite_each_token(std::string_view source, zavel_syntax::StyleDialect dialect,
                                 const TokenRespelling& respell) {
  SyntaxKind previous = SyntaxKind::Unknown;
  std::optional<std::string> respelt;
  return replace_lexer_tokens(
      source, dialect,
      [&](const runtime::lex_cache::LexToken& token) -> std::optional<std::string_view> {
        respelt = respell(token.kind, token.text, previous);
        previous = token.kind;
        if (!respelt) return std::nullopt;
        return *respelt;
      });
}

RewriteResult rewrite_lexer_tokens(std::string_view source, zavel_syntax::StyleDialect dialect) {
  return rewrite_each_token(
      source, dialect, [](SyntaxKind kind, std::string_view text, SyntaxKind) {
        const bool is_numeric = kind == SyntaxKind::Number || kind == SyntaxKind::Percentage ||
                                kind == SyntaxKind::Dimension;
        return is_numeric ? zavel_value_lattice::number::compress_numeric_token_text(text)
                          : std::nullopt;
      });
}

}  // namespace zavel_transform_passes::helpers::source_rewrite
