#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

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
                             End end, Append append) {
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
    append(result.text, *range);
    ++result.count;
    cursor = end(*range);
  }
  if (cursor < source.size()) result.text.append(source.substr(cursor));
  return result;
}

// Replacement of ranges by texts, owned or viewed.
template <class Replacement>
RewriteResult replace_ranges(std::string_view source, std::span<const Replacement> replacements) {
  return rewrite_ranges(
      source, replacements, [](const Replacement& r) { return r.start; },
      [](const Replacement& r) { return r.end; },
      [](std::string& out, const Replacement& r) { out += r.text; });
}

}  // namespace

RewriteResult remove_source_ranges(std::string_view source, std::span<const ByteRange> ranges) {
  return rewrite_ranges(
      source, ranges, [](const ByteRange& r) { return r.first; },
      [](const ByteRange& r) { return r.second; }, [](std::string&, const ByteRange&) {});
}

RewriteResult replace_source_ranges(std::string_view source,
                                    std::span<const SourceReplacement> replacements) {
  return replace_ranges(source, replacements);
}

RewriteResult replace_source_range_views(std::string_view source,
                                         std::span<const SourceReplacementView> replacements) {
  return replace_ranges(source, replacements);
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
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  SyntaxKind previous = SyntaxKind::Unknown;
  std::optional<std::string> respelt;
  return replace_lexer_tokens(
      source, *tokens,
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
