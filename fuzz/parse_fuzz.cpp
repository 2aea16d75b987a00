// Fuzz target for the parser. The first input byte picks the dialect (byte
// modulo 4: Css, Scss, Sass, Less) and the entry point ((byte / 4) modulo 10,
// in `ParseEntryPoint` order); the rest is the source, any bytes at all. The
// letters "P" to "w" make readable seeds: "P", "Q", "R" and "S" parse a style
// sheet as Css, Scss, Sass and Less, and each next four letters the next
// entry point in the same dialect order ("T" a Css rule list, "t" a Css
// simple block). Besides crashes and sanitizer reports, a finding is any
// break of what consumers of the tree rely on:
//   - the tree's text is the source, except a byte order mark at offset 0,
//     which no token covers;
//   - the tree holds the tokenizer's tokens, each once, in order, so its
//     token views are contiguous, cover that text, and match the tokens'
//     kinds and ranges;
//   - diagnostic ranges lie inside the source;
//   - the root is a `Root` node.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz parse-fuzz
//   build-fuzz/fuzz/parse-fuzz build-fuzz/fuzz/parse-corpus fuzz/seeds/parse -max_len=8192 \
//     -timeout=10 -max_total_time=600 -artifact_prefix=build-fuzz/fuzz/
//   build-fuzz/fuzz/parse-fuzz build-fuzz/fuzz/parse-corpus/deep_brackets
// New inputs go to the first directory, build-fuzz/fuzz/parse-corpus, which
// configuring fills with a generated 1 MiB deep-nesting seed (see
// CMakeLists.txt); crashing inputs go next to the binary; fuzz/seeds/parse is
// only read. -max_len keeps the runs fast by reading only the first 8 KiB of
// that seed, still far deeper than the nesting limit; the second command
// parses all of it once.
#include "invariants.hpp"
#include "zavel-parser/src/parse.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zavel_parser::parse::ParseResult;
using zavel_parser::parse::SyntaxTokenView;
using zavel_syntax::SyntaxKind;

constexpr const char* TARGET = "parse-fuzz";

[[noreturn]] void fail(const char* what, std::size_t index, const SyntaxTokenView& view) {
  const std::string_view kind = zavel_syntax::kind_name(view.kind);
  std::fprintf(stderr, "%s: token view %zu (%.*s, %u..%u): %s\n", TARGET, index,
               static_cast<int>(kind.size()), kind.data(), view.start, view.end, what);
  std::abort();
}

void check_tree_text(std::string_view text, std::string_view expected) {
  if (text == expected) return;
  std::size_t first_difference = 0;
  while (first_difference < text.size() && first_difference < expected.size() &&
         text[first_difference] == expected[first_difference]) {
    ++first_difference;
  }
  std::fprintf(stderr, "%s: tree text (%zu bytes) differs from the source (%zu bytes) at %zu\n",
               TARGET, text.size(), expected.size(), first_difference);
  std::abort();
}

// The views and the tokens both give source offsets; the views start after
// the uncovered prefix, where the tree's text starts.
void check_token_views(std::string_view source, std::string_view tree_text,
                       const ParseResult& result, zavel_parser::lex::SourceStart source_start) {
  const std::vector<SyntaxTokenView>& views = result.token_views();
  const std::vector<zavel_parser::lex::Token> tokens =
      zavel_parser::parse::tokenize(source, result.dialect, nullptr, source_start).tokens;
  if (views.size() != tokens.size() || views.size() != result.token_count)
    zavel_fuzz::fail(TARGET, "the tree does not hold the tokenizer's tokens one for one");
  const auto prefix = static_cast<uint32_t>(zavel_fuzz::uncovered_prefix_size(source));
  if (result.source_offset != prefix)
    zavel_fuzz::fail(TARGET, "the tree does not start where the first token does");
  uint32_t covered = prefix;
  for (std::size_t i = 0; i < views.size(); ++i) {
    const SyntaxTokenView& view = views[i];
    if (view.start != covered) fail("does not start where the previous view ended", i, view);
    if (view.end < view.start) fail("ends before it starts", i, view);
    if (view.end > prefix + tree_text.size()) fail("ends past the tree text", i, view);
    const zavel_parser::lex::Token& token = tokens[i];
    if (view.kind != token.kind || view.start != token.range.start || view.end != token.range.end) {
      fail("differs from the tokenizer's token in kind or range", i, view);
    }
    covered = view.end;
  }
  if (covered != prefix + tree_text.size())
    zavel_fuzz::fail(TARGET, "token views stop short of the tree text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto dialect = static_cast<zavel_syntax::StyleDialect>(data[0] % 4);
  const auto entry = static_cast<zavel_parser::parse::ParseEntryPoint>((data[0] / 4) % 10);
  const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);

  const ParseResult result = zavel_parser::parse::parse_entry_point(source, dialect, entry);
  const green_tree::SyntaxNode root = result.syntax()->root();
  if (zavel_syntax::from_raw(root.kind()) != SyntaxKind::Root)
    zavel_fuzz::fail(TARGET, "the root is not a Root node");
  const std::string tree_text = root.text();
  check_tree_text(tree_text, source.substr(zavel_fuzz::uncovered_prefix_size(source)));
  check_token_views(source, tree_text, result, zavel_parser::parse::source_start_of(entry));
  zavel_fuzz::check_diagnostic_ranges(TARGET, source, result.diagnostics);
  return 0;
}
