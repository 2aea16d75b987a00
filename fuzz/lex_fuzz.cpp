// Fuzz target for the tokenizer. The first input byte, modulo 4, picks the
// dialect (so seeds can start with the digits 0 to 3: Css, Scss, Sass, Less);
// the rest is the source, any bytes at all. Besides crashes and sanitizer
// reports, a finding is any break of the token invariants that later stages
// rely on when they slice the source by token:
//   - tokens are in source order, contiguous, and cover the source exactly,
//     except a byte order mark at offset 0, which no token covers;
//   - each token's text is the source bytes of its range;
//   - empty tokens are exactly the zero-width Sass kinds;
//   - a token whose kind has a fixed text has exactly that text;
//   - diagnostic ranges lie inside the source.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz lex-fuzz
//   build-fuzz/fuzz/lex-fuzz build-fuzz/fuzz/lex-corpus fuzz/seeds/lex -max_total_time=60 \
//     -artifact_prefix=build-fuzz/fuzz/
// New inputs go to the first directory (build-fuzz/fuzz/lex-corpus, made by the build),
// crashing inputs next to the binary; fuzz/seeds/lex is only read.
#include "invariants.hpp"
#include "zavel-parser/src/parse.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;

[[noreturn]] void fail(const char* what, std::size_t index, const Token& token) {
  std::fprintf(stderr, "lex-fuzz: token %zu (%.*s, %u..%u): %s\n", index,
               static_cast<int>(zavel_syntax::kind_name(token.kind).size()),
               zavel_syntax::kind_name(token.kind).data(), token.range.start, token.range.end,
               what);
  std::abort();
}

bool is_zero_width_kind(SyntaxKind kind) {
  return kind == SyntaxKind::SassIndent || kind == SyntaxKind::SassDedent ||
         kind == SyntaxKind::SassOptionalSemicolon;
}

void check_tokens(std::string_view source, const zavel_parser::parse::TokenizeResult& result) {
  std::size_t covered = zavel_fuzz::uncovered_prefix_size(source);
  for (std::size_t i = 0; i < result.tokens.size(); ++i) {
    const Token& token = result.tokens[i];
    if (token.range.start != covered)
      fail("does not start where the previous token ended", i, token);
    if (token.range.end < token.range.start) fail("ends before it starts", i, token);
    if (token.range.end > source.size()) fail("ends past the source", i, token);
    const std::size_t width = token.range.end - token.range.start;
    if (token.text() != source.substr(token.range.start, width))
      fail("text is not the source bytes of its range", i, token);
    if ((width == 0) != is_zero_width_kind(token.kind))
      fail("only the zero-width Sass kinds may be (and must be) empty", i, token);
    const std::optional<std::string_view> fixed = zavel_syntax::static_text(token.kind);
    if (fixed && token.text() != *fixed) fail("text differs from its kind's fixed text", i, token);
    covered = token.range.end;
  }
  if (covered != source.size())
    zavel_fuzz::fail("lex-fuzz", "tokens do not reach the end of the source");
  zavel_fuzz::check_diagnostic_ranges("lex-fuzz", source, result.diagnostics);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto dialect = static_cast<zavel_syntax::StyleDialect>(data[0] % 4);
  const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
  check_tokens(source, zavel_parser::parse::tokenize(source, dialect));
  return 0;
}
