// Fuzz target for the token-window passes of the minify profile, every row of
// the harness table (components/zavel-transform-passes/tests/minify_corpus.hpp)
// alone and all chained in plan order. The first input byte, modulo 4, picks
// the dialect (Css, Scss, Sass, Less); the rest is the text, any bytes.
// Besides crashes, sanitizer reports and hangs, a finding is:
//   - an output with diagnostics or recovery nodes from an input without any
//     (where the parser already recovers, how many it makes depends on where
//     recovery resumes, so only a clean input is held to a clean output), or
//     an output with more declarations that the value grammar refuses (not
//     counted for url-quote-strip and the chain where the input holds a
//     quoted url(): the grammar cannot read the quoted call but can refuse
//     the url token it becomes);
//   - an output longer than its input, except from calc reduction, whose
//     folded numbers may print longer than their calls, and selector
//     compression (alone or in the chain) of an input holding ":is(", whose
//     class lists expand;
//   - white-space stripping that changes its own output again;
//   - from the target passes (vendor prefixing, logical lowering), which
//     may lengthen their text, the same parse checks (refused declarations
//     not counted: both add declarations by design), and a vendor-prefixed
//     output holding a declaration the input lacks that the vendor-prefix
//     matrix does not name as a synonym;
//   - the vendor-prefix matrix read from the whole input keeping a row
//     without its key fields.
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
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/domains/shorthand.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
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

// Whether `text` holds `needle`, ASCII case-insensitively.
bool holds_text(std::string_view text, std::string_view needle) {
  return zavel_syntax::keyword::CssKeywordText(text).contains(needle);
}

// The target passes add declarations by design: synonyms the standard
// grammar does not know ("display: -webkit-box"), or two physical longhands
// for one logical shorthand, refused as its value was. Their refused
// declarations are not counted; what prefixing adds is checked against the
// matrix instead.
void check_parse(std::string_view pass, std::string_view input, const ParseHealth& before,
                 const RewriteResult& result, StyleDialect dialect, bool count_refused = true) {
  // An unchanged text parses as it did; deep inputs take long to parse.
  if (result.text == input) return;
  const ParseHealth after = parse_health(result.text, dialect);
  // Where the parser already recovers, how many diagnostics and recovery
  // nodes it makes depends on where recovery resumes: only a clean input
  // must stay clean.
  const bool clean = before.diagnostics == 0 && before.recovery_nodes == 0;
  if (clean && (after.diagnostics > 0 || after.recovery_nodes > 0)) {
    fail(pass, result, "a clean input gave an output with diagnostics or recovery nodes");
  }
  if (count_refused && after.invalid_declarations > before.invalid_declarations) {
    fail(pass, result, "more declarations the grammar refuses");
  }
}

void check(std::string_view pass, std::string_view input, const ParseHealth& before,
           const RewriteResult& result, StyleDialect dialect, bool parse_too) {
  const bool may_lengthen =
      pass == "calc-reduction" ||
      ((pass == "selector-is-where-compression" || pass == "chain") && holds_text(input, ":is("));
  if (!may_lengthen && result.text.size() > input.size()) {
    fail(pass, result, "a pass made its text longer");
  }
  // The value grammar cannot read a quoted url() call ("d: url('a')" is
  // unknown to it) but refuses the url token it becomes ("d: url(a)"):
  // refusals are not counted where a quoted url may have lost its quotes.
  const bool unquotes_urls = (pass == "url-quote-strip" || pass == "chain") &&
                             (holds_text(input, "url('") || holds_text(input, "url(\""));
  if (parse_too) check_parse(pass, input, before, result, dialect, !unquotes_urls);
}

// The (property, value) pairs of the simple declarations of `text`.
std::set<std::pair<std::string, std::string>> declaration_pairs(std::string_view text,
                                                                StyleDialect dialect) {
  std::set<std::pair<std::string, std::string>> pairs;
  const auto tokens =
      zavel_transform_passes::runtime::lex_cache::materialize_lex_tokens(text, dialect);
  for (const auto& block :
       zavel_transform_passes::helpers::declarations::collect_simple_declarations_of_blocks(
           tokens)) {
    for (const auto& declaration : block.declarations) {
      pairs.emplace(declaration.property, declaration.value);
    }
  }
  return pairs;
}

// Whether the matrix names `property` with `value` as a synonym it writes.
bool is_matrix_synonym(std::string_view property, std::string_view value) {
  namespace vendor_prefix = zavel_transform_passes::domains::vendor_prefix;
  const vendor_prefix::VendorPrefixMatrixV0& matrix = vendor_prefix::vendor_prefix_matrix();
  for (const auto& rule : matrix.property_rules) {
    if (std::find(rule.prefixes.begin(), rule.prefixes.end(), property) != rule.prefixes.end()) {
      return true;
    }
  }
  for (const auto& rule : matrix.declaration_rules) {
    for (const auto& entry : rule.entries) {
      if (entry.prefixed_property == property) return true;
    }
  }
  const std::string lowered(zavel_syntax::keyword::AsciiLowerCased(value).view());
  for (const auto& rule : matrix.value_rules) {
    if (rule.property == property &&
        std::find(rule.prefixes.begin(), rule.prefixes.end(), lowered) != rule.prefixes.end()) {
      return true;
    }
  }
  return false;
}

void check_matrix_reader(std::string_view text) {
  const auto matrix =
      zavel_transform_passes::domains::vendor_prefix::parse_vendor_prefix_matrix(text);
  for (const auto& rule : matrix.property_rules) {
    if (rule.name.empty())
      zavel_fuzz::fail(TARGET, "the matrix kept a property row without a name");
  }
  for (const auto& rule : matrix.value_rules) {
    if (rule.property.empty() || rule.value.empty()) {
      zavel_fuzz::fail(TARGET, "the matrix kept a value row without its property or value");
    }
  }
  for (const auto& rule : matrix.declaration_rules) {
    if (rule.property.empty()) {
      zavel_fuzz::fail(TARGET, "the matrix kept a declaration row without a property");
    }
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
    for (const TokenWindowPass& pass : TARGET_TOKEN_WINDOW_PASSES) {
      const RewriteResult result = pass.run(text, dialect);
      check_parse(pass.id, text, before, result, dialect, false);
      if (pass.id != "vendor-prefixing") continue;
      if (result.text.size() < text.size()) fail(pass.id, result, "prefixing removed text");
      const auto written = declaration_pairs(text, dialect);
      for (const auto& [property, value] : declaration_pairs(result.text, dialect)) {
        if (!written.contains({property, value}) && !is_matrix_synonym(property, value)) {
          fail(pass.id, result, "a declaration the matrix names as no synonym was added");
        }
      }
    }
    check_merge_candidates(text, dialect);
  });
  check_matrix_reader(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
