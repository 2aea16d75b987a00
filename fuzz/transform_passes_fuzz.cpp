// Fuzz target for the token-window passes of the minify profile, every row of
// the harness table (components/zavel-transform-passes/tests/minify_corpus.hpp)
// alone and all chained in plan order. The first input byte, modulo 4, picks
// the dialect (Css, Scss, Sass, Less); the rest is the text, any bytes.
// Besides crashes, sanitizer reports and hangs, a finding is:
//   - an output with diagnostics or recovery nodes from an input without any
//     (where the parser already recovers, how many it makes depends on where
//     recovery resumes, so only a clean input is held to a clean output), or
//     an output with more declarations that the value grammar refuses;
//   - an output longer than its input, except from calc reduction, whose
//     folded numbers may print longer than their calls;
//   - white-space stripping that changes its own output again;
//   - a longhand-merge proof candidate whose span does not start at the start
//     and end at the end of simple declarations of the input, or whose
//     longhand lists do not match.
// Comment stripping joins the tokens on both sides of a comment it removes
// ("a/**/b" becomes "ab"), which can make a different token of them; its
// output is held to the parse checks only when no comment of the input lies
// between two significant tokens.
//
// Build and run: as lex_fuzz.cpp, with the target transform-passes-fuzz.
#include "invariants.hpp"
#include "zavel-transform-passes/src/domains/shorthand.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zavel_transform_passes::testing;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

constexpr const char* TARGET = "transform-passes-fuzz";

bool is_comment(SyntaxKind kind) {
  return kind == SyntaxKind::LineComment || kind == SyntaxKind::BlockComment ||
         kind == SyntaxKind::ScssSilentComment;
}

// Whether a comment of `text` has a significant token right before and after
// it, so that removing it joins them.
bool has_joining_comment(std::string_view text, StyleDialect dialect) {
  const auto tokens =
      zavel_transform_passes::runtime::lex_cache::materialize_lex_tokens(text, dialect);
  for (std::size_t i = 1; i + 1 < tokens.size(); ++i) {
    if (!is_comment(tokens[i].kind)) continue;
    std::size_t after = i + 1;
    while (after < tokens.size() && is_comment(tokens[after].kind)) ++after;
    if (after < tokens.size() && !zavel_syntax::is_trivia(tokens[i - 1].kind) &&
        !zavel_syntax::is_trivia(tokens[after].kind)) {
      return true;
    }
  }
  return false;
}

// Stops the run, naming the pass and printing its output.
[[noreturn]] void fail(std::string_view pass, const RewriteResult& result, std::string_view what) {
  const std::string message =
      std::string(pass) + ": " + std::string(what) + "; output: " + result.text;
  zavel_fuzz::fail(TARGET, message.c_str());
}

void check(std::string_view pass, std::string_view input, const ParseHealth& before,
           const RewriteResult& result, StyleDialect dialect, bool check_parse) {
  if (pass != "calc-reduction" && result.text.size() > input.size()) {
    fail(pass, result, "a pass made its text longer");
  }
  if (!check_parse) return;
  const ParseHealth after = parse_health(result.text, dialect);
  // Where the parser already recovers, how many diagnostics and recovery
  // nodes it makes depends on where recovery resumes: only a clean input
  // must stay clean.
  const bool clean = before.diagnostics == 0 && before.recovery_nodes == 0;
  if (clean && (after.diagnostics > 0 || after.recovery_nodes > 0)) {
    fail(pass, result, "a clean input gave an output with diagnostics or recovery nodes");
  }
  if (after.invalid_declarations > before.invalid_declarations) {
    fail(pass, result, "more declarations the grammar refuses");
  }
}

// Every candidate spans whole simple declarations of `text`.
void check_merge_candidates(std::string_view text, StyleDialect dialect) {
  const auto tokens = zavel_transform_passes::runtime::lex_cache::active_lex_tokens(text, dialect);
  std::vector<uint64_t> starts;
  std::vector<uint64_t> ends;
  for (const auto& block :
       zavel_transform_passes::helpers::declarations::collect_simple_declarations_of_blocks(
           *tokens)) {
    for (const auto& declaration : block.declarations) {
      starts.push_back(declaration.start);
      ends.push_back(declaration.end);
    }
  }
  std::sort(starts.begin(), starts.end());
  std::sort(ends.begin(), ends.end());
  for (const auto& candidate : zavel_transform_passes::domains::shorthand::
           collect_longhand_merge_proof_candidates_with_lexer(text, dialect)) {
    if (candidate.start >= candidate.end ||
        !std::binary_search(starts.begin(), starts.end(), candidate.start) ||
        !std::binary_search(ends.begin(), ends.end(), candidate.end)) {
      zavel_fuzz::fail(TARGET, "a merge candidate does not span whole declarations");
    }
    if (candidate.longhand_properties.size() != candidate.longhand_inputs.size() ||
        candidate.longhand_properties.size() < 2 ||
        candidate.proof.shorthand_property != candidate.shorthand_property) {
      zavel_fuzz::fail(TARGET, "a merge candidate's longhands do not match its window");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto dialect = static_cast<StyleDialect>(data[0] % 4);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const ParseHealth before = parse_health(text, dialect);
  const bool comments_join = has_joining_comment(text, dialect);
  zavel_transform_passes::runtime::lex_cache::with_transform_lex_cache([&] {
    for (const TokenWindowPass& pass : TOKEN_WINDOW_PASSES) {
      const RewriteResult result = pass.run(text, dialect);
      check(pass.id, text, before, result, dialect, !(comments_join && pass.id == "comment-strip"));
      if (pass.id == "whitespace-strip" && pass.run(result.text, dialect).text != result.text) {
        fail(pass.id, result, "white-space stripping run twice differs from once");
      }
    }
    const std::vector<TokenWindowPass> chain = token_window_passes_in_plan_order();
    check("chain", text, before, run_token_window_chain(chain, text, dialect), dialect,
          !comments_join);
    check_merge_candidates(text, dialect);
  });
  return 0;
}
