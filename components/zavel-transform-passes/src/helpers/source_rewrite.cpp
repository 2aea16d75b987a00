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
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const Range* l, const Range* r) { return start(*l) < start(*r); });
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

}  // namespace

RewriteResult remove_source_ranges(std::string_view source, std::span<const ByteRange> ranges) {
  return rewrite_ranges(
      source, ranges, [](const ByteRange& r) { return r.first; },
      [](const ByteRange& r) { return r.second; }, [](std::string&, const ByteRange&) {});
}

RewriteResult replace_source_ranges(std::string_view source,
                                    std::span<const SourceReplacement> replacements) {
  return rewrite_ranges(
      source, replacements, [](const SourceReplacement& r) { return r.start; },
      [](const SourceReplacement& r) { return r.end; },
      [](std::string& out, const SourceReplacement& r) { out += r.text; });
}

std::string apply_text_local_window_rewrites(
    std::string_view source, std::span<const TransformTextLocalWindowRewriteV0> rewrites) {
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

RewriteResult rewrite_lexer_tokens(std::string_view source, zavel_syntax::StyleDialect dialect) {
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  std::optional<std::string> compressed;
  return replace_lexer_tokens(
      source, *tokens,
      [&](const zavel_parser::lex::LexedToken& token) -> std::optional<std::string_view> {
        const bool is_numeric = token.kind == SyntaxKind::Number ||
                                token.kind == SyntaxKind::Percentage ||
                                token.kind == SyntaxKind::Dimension;
        if (!is_numeric) return std::nullopt;
        compressed = zavel_value_lattice::number::compress_numeric_token_text(token.text);
        if (!compressed) return std::nullopt;
        return *compressed;
      });
}

}  // namespace zavel_transform_passes::helpers::source_rewrite
