// What more than one fuzz target checks, and how a target reports a broken
// invariant: a message on stderr, then abort, so that libFuzzer stops and
// saves the input.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-parser/src/parse.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

namespace zavel_fuzz {

/// A byte order mark at offset 0 belongs to no token, so neither the token
/// list nor a tree covers it.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

/// The bytes at the start of `source` that no token covers.
inline std::size_t uncovered_prefix_size(std::string_view source) {
  return source.starts_with(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK.size() : 0;
}

/// Prints "`target`: `what`" and stops the run.
[[noreturn]] inline void fail(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

/// Fails unless every range of `diagnostics` starts no later than it ends
/// and ends inside `source`.
inline void
check_diagnostic_ranges(const char* target, std::string_view source,
                        std::span<const zavel_parser::lex::SyntaxDiagnostic> diagnostics) {
  for (const zavel_parser::lex::SyntaxDiagnostic& diagnostic : diagnostics) {
    if (diagnostic.range.start <= diagnostic.range.end && diagnostic.range.end <= source.size())
      continue;
    std::fprintf(stderr, "%s: diagnostic \"%.*s\" (%u..%u) lies outside the source (%zu bytes)\n",
                 target, static_cast<int>(diagnostic.message.size()), diagnostic.message.data(),
                 diagnostic.range.start, diagnostic.range.end, source.size());
    std::abort();
  }
}

/// Fails when `before` parses in `dialect` without a diagnostic and `after`,
/// what an evaluation made of it, does not: an evaluation never turns a
/// clean sheet into a broken one.
inline void check_no_new_diagnostics(const char* target, std::string_view before,
                                     std::string_view after, zavel_syntax::StyleDialect dialect) {
  if (before == after || !zavel_parser::parse::parse_only(before, dialect).diagnostics.empty()) {
    return;
  }
  const auto diagnostics = zavel_parser::parse::parse_only(after, dialect).diagnostics;
  if (diagnostics.empty()) return;
  std::fprintf(stderr, "%s: a clean sheet evaluates to one with the diagnostic \"%.*s\" at %u\n",
               target, static_cast<int>(diagnostics.front().message.size()),
               diagnostics.front().message.data(), diagnostics.front().range.start);
  std::abort();
}

}  // namespace zavel_fuzz
