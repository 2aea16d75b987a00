// Fuzz target for the token-window passes of the minify profile, every row of
// the harness table (components/zavel-transform-passes/tests/minify_corpus.hpp)
// alone and all chained in plan order, and the four colour-function
// lowerings alone. The first input byte, modulo 4, picks the dialect (Css,
// Scss, Sass, Less); the rest is the text, any bytes.
// Besides crashes, sanitizer reports and hangs, a finding is:
//   - an output with diagnostics or recovery nodes from an input without any
//     (where the parser already recovers, how many it makes depends on where
//     recovery resumes, so only a clean input is held to a clean output), or
//     an output with more declarations that the value grammar refuses
//     (not counted for url-quote-strip and the chain where the input holds a
//     quoted url(): the grammar cannot read the quoted call but can refuse
//     the url token it becomes);
//   - an output longer than its input, except from calc reduction, whose
//     folded numbers may print longer than their calls, from the colour
//     lowerings, which add rules or write rgb() for shorter calls, and from
//     selector compression of an input holding ":is(", whose class lists
//     expand;
//   - a colour-function lowering that replaces one call by more than the
//     longest colour it writes, "rgb(255 255 255 / .333333)";
//   - light-dark lowering that adds other than one @media rule per
//     declaration it counts;
//   - white-space stripping that changes its own output again;
//   - a chain whose output differs from the chain run without a lex cache
//     (each pass lexing afresh, nothing spliced), or whose output's cached
//     tokens are not its lex;
//   - from the target passes (vendor prefixing, logical lowering), which
//     may lengthen their text, the same parse checks (refused declarations
//     not counted: both add declarations by design), and a vendor-prefixed
//     output holding a declaration the input lacks that the vendor-prefix
//     matrix does not name as a synonym;
//   - the vendor-prefix matrix read from the whole input keeping a row
//     without its key fields;
//   - a longhand-merge proof candidate whose span does not start at the start
//     and end at the end of simple declarations of the input, or whose
//     longhand lists do not match.
//   - from custom-property substitution, the same parse checks, and a var()
//     call left out of its output whose name the sheet declares while its
//     static environment lacks it (only calls to names in the environment,
//     or to names the sheet never declares, may be replaced); a sheet of
//     100,000 nested unclosed var() calls is run once as well.
// Comment stripping joins the tokens on both sides of a comment it removes
// ("a/**/b" becomes "ab"), which can make a different token of them; its
// output is held to the parse checks only when no comment of the input lies
// between two significant tokens.
//
// Build and run: as lex_fuzz.cpp, with the target transform-passes-fuzz.
#include "invariants.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/domains/color_lowering.hpp"
#include "zavel-transform-passes/src/domains/custom_property.hpp"
#include "zavel-transform-passes/src/domains/shorthand.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zavel_transform_passes::testing;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_value_lattice::functions::StaticFunctionHandler;
using zavel_value_lattice::functions::StaticFunctionRow;
using zavel_value_lattice::functions::StaticFunctionTable;
namespace color_lowering = zavel_transform_passes::domains::color_lowering;

constexpr const char* TARGET = "transform-passes-fuzz";

constexpr std::string_view COLOR_FUNCTION_LOWERINGS[] = {
    "color-mix-lowering",
    "oklch-oklab-lowering",
    "color-function-lowering",
    "relative-color-lowering",
};

// The longest colour a lowering writes for one call.
constexpr std::size_t LONGEST_LOWERED_CALL = std::string_view("rgb(255 255 255 / .333333)").size();

color_lowering::ColorFunctionLowering color_function_lowering(std::size_t lowering) {
  const auto found =
      color_lowering::color_function_lowering_for_pass(COLOR_FUNCTION_LOWERINGS[lowering]);
  if (!found) zavel_fuzz::fail(TARGET, "a colour-function lowering has no table");
  return *found;
}

// Row `row` of lowering `lowering`'s own table, failing the run when its
// replacement of one call is longer than any colour a lowering writes.
template <std::size_t Lowering, std::size_t Row>
std::optional<std::string> length_checked_handler(std::string_view call) {
  const StaticFunctionRow real = color_function_lowering(Lowering).table->rows()[Row];
  std::optional<std::string> text = real.handler(call);
  if (text && text->size() > LONGEST_LOWERED_CALL) {
    const std::string message = std::string(COLOR_FUNCTION_LOWERINGS[Lowering]) + ": " +
                                std::string(call) + " lowered to " + *text +
                                ", longer than any colour it writes";
    zavel_fuzz::fail(TARGET, message.c_str());
  }
  return text;
}

// A copy of lowering `Lowering`'s table whose handlers check each
// replacement, so that the pass itself is run and every call it lowers is
// seen.
template <std::size_t Lowering> const StaticFunctionTable& length_checked_table() {
  static const std::vector<StaticFunctionRow> ROWS = [] {
    constexpr StaticFunctionHandler HANDLERS[] = {length_checked_handler<Lowering, 0>,
                                                  length_checked_handler<Lowering, 1>};
    std::vector<StaticFunctionRow> rows;
    for (const StaticFunctionRow& real : color_function_lowering(Lowering).table->rows()) {
      if (rows.size() == std::size(HANDLERS)) {
        zavel_fuzz::fail(TARGET, "a colour-function lowering table has more rows than handlers");
      }
      rows.push_back({.name = real.name, .handler = HANDLERS[rows.size()]});
    }
    return rows;
  }();
  static const StaticFunctionTable TABLE(ROWS);
  return TABLE;
}

const StaticFunctionTable& length_checked_table(std::size_t lowering) {
  static const StaticFunctionTable* const TABLES[] = {
      &length_checked_table<0>(), &length_checked_table<1>(), &length_checked_table<2>(),
      &length_checked_table<3>()};
  static_assert(std::size(TABLES) == std::size(COLOR_FUNCTION_LOWERINGS));
  return *TABLES[lowering];
}

// The rules of `text` that open as light-dark lowering writes its dark rules.
// Only the at-keyword is a token of its own: neither a copied selector nor a
// copied value can hold the "{" that ends the prelude, so a copy never adds
// one, and the prelude is told apart from other @media rules by its text.
std::size_t count_dark_scheme_rules(std::string_view text, StyleDialect dialect) {
  constexpr std::string_view PRELUDE = "@media (prefers-color-scheme: dark) {";
  std::size_t count = 0;
  for (const zavel_transform_passes::runtime::lex_cache::LexToken token :
       zavel_transform_passes::runtime::lex_cache::materialize_lex_tokens(text, dialect)) {
    if (token.kind == SyntaxKind::AtKeyword && token.text == "@media" &&
        text.substr(token.range.start).starts_with(PRELUDE)) {
      ++count;
    }
  }
  return count;
}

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

// What a pass may do that the others may not.
struct Allowance {
  // Calc reduction's folded numbers may print longer than their calls; the
  // colour lowerings add rules, or write rgb() for shorter calls.
  bool may_lengthen = false;
  // The colour lowerings write plain colours for calls the grammar may not
  // read, so a declaration it could not judge may turn out invalid ("color:
  // light-dark(red, blue) red"); one it judged valid must stay so.
  bool settles_values = false;
  // Declarations light-dark lowering copied into dark rules, one rule each.
  uint64_t dark_copies = 0;
  // Whether declarations the grammar refuses are counted at all: not where a
  // quoted url() may have lost its quotes (the grammar cannot read the quoted
  // call, "d: url('a')", but refuses the url token it becomes, "d: url(a)"),
  // nor for the target passes, which add declarations the standard grammar
  // does not know ("display: -webkit-box") by design.
  bool counts_refused = true;
};

// Whether `text` holds `needle`, ASCII case-insensitively.
bool holds_text(std::string_view text, std::string_view needle) {
  return zavel_syntax::keyword::CssKeywordText(text).contains(needle);
}

Allowance allowance_of(std::string_view pass, std::string_view input, const RewriteResult& result) {
  const bool function_lowering =
      std::find(std::begin(COLOR_FUNCTION_LOWERINGS), std::end(COLOR_FUNCTION_LOWERINGS), pass) !=
      std::end(COLOR_FUNCTION_LOWERINGS);
  if (pass == "light-dark-lowering") {
    return {.may_lengthen = true, .settles_values = true, .dark_copies = result.count};
  }
  const bool expands_is = pass == "selector-is-where-compression" && holds_text(input, ":is(");
  const bool unquotes_urls =
      pass == "url-quote-strip" && (holds_text(input, "url('") || holds_text(input, "url(\""));
  return {.may_lengthen = pass == "calc-reduction" || function_lowering || expands_is,
          .settles_values = function_lowering,
          .counts_refused = !unquotes_urls};
}

// Where the parser already recovers, how many diagnostics and recovery nodes
// it makes depends on where recovery resumes: only a clean input must stay
// clean.
bool is_clean(const ParseHealth& health) {
  return health.diagnostics == 0 && health.recovery_nodes == 0;
}

void check(std::string_view pass, std::string_view input, const ParseHealth& before,
           const RewriteResult& result, StyleDialect dialect, bool check_parse,
           const Allowance& allowance) {
  if (!allowance.may_lengthen && result.text.size() > input.size()) {
    fail(pass, result, "a pass made its text longer");
  }
  // An unchanged text parses as it did; deep inputs take long to parse.
  if (!check_parse || result.text == input) return;
  const ParseHealth after = parse_health(result.text, dialect);
  if (is_clean(before) && !is_clean(after)) {
    fail(pass, result, "a clean input gave an output with diagnostics or recovery nodes");
  }
  if (allowance.counts_refused && !allowance.settles_values &&
      after.invalid_declarations > before.invalid_declarations) {
    fail(pass, result, "more declarations the grammar refuses");
  }
  if (allowance.settles_values &&
      after.invalid_declarations + after.unknown_declarations >
          before.invalid_declarations + before.unknown_declarations + allowance.dark_copies) {
    fail(pass, result, "a declaration the grammar accepted is refused after lowering");
  }
  // Where the lexer already recovers (a string left open), the copies may
  // pair up with what follows them: only a clean input is counted.
  if (pass == "light-dark-lowering" && is_clean(before) &&
      count_dark_scheme_rules(result.text, dialect) !=
          count_dark_scheme_rules(input, dialect) + allowance.dark_copies) {
    fail(pass, result, "light-dark lowering added other than one @media rule per declaration");
  }
}

// The (property, value) pairs of the simple declarations of `text`.
std::set<std::pair<std::string, std::string>> declaration_pairs(std::string_view text,
                                                                StyleDialect dialect) {
  std::set<std::pair<std::string, std::string>> pairs;
  const auto tokens =
      zavel_transform_passes::runtime::lex_cache::materialize_lex_tokens(text, dialect);
  namespace declarations = zavel_transform_passes::helpers::declarations;
  declarations::SimpleDeclarationBlockReader blocks(tokens);
  while (const auto block = blocks.next()) {
    for (const auto& declaration :
         declarations::simple_declaration_slices(tokens, block->declarations)) {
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
  namespace declarations = zavel_transform_passes::helpers::declarations;
  declarations::SimpleDeclarationBlockReader blocks(*tokens);
  while (const auto block = blocks.next()) {
    for (const auto& declaration : block->declarations) {
      starts.push_back((*tokens)[declaration.property].range.start);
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

namespace custom_property = zavel_transform_passes::domains::custom_property;

constexpr TokenWindowPass STATIC_VAR_SUBSTITUTION{"custom-property-static-resolve"};

// How often each outermost var() call outside quoted strings (not inside
// another) is written in `text`, by its text, for the calls whose name
// `names` holds.
std::map<std::string, std::size_t> outermost_var_calls(std::string_view text,
                                                       const std::set<std::string>& names) {
  std::map<std::string, std::size_t> calls;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '"' || text[i] == '\'') {
      const char quote = text[i];
      for (++i; i < text.size() && text[i] != quote; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
      continue;
    }
    if (!custom_property::css_function_name_starts_at(text, i, "var")) {
      ++i;
      continue;
    }
    const auto close = zavel_value_lattice::functions::matching_function_call_end(text, i + 3);
    if (!close) break;
    const auto arguments = zavel_value_lattice::functions::split_top_level_value_arguments(
        text.substr(i + 4, *close - i - 4));
    if (arguments && !arguments->empty() && names.contains(arguments->front())) {
      ++calls[std::string(text.substr(i, *close + 1 - i))];
    }
    i = *close + 1;
  }
  return calls;
}

// Custom-property substitution over `text`: the parse checks, and every
// call to a name the sheet declares without a static value still there.
void check_static_var_substitution(std::string_view text, StyleDialect dialect,
                                   const ParseHealth& before) {
  const RewriteResult result = STATIC_VAR_SUBSTITUTION.run(text, dialect);
  check(STATIC_VAR_SUBSTITUTION.id, text, before, result, dialect, true, {.may_lengthen = true});
  if (result.count == 0) return;
  const auto tokens = zavel_transform_passes::runtime::lex_cache::active_lex_tokens(text, dialect);
  const auto environment = zavel_cascade::custom_property_least_fixed_point::
      resolve_custom_property_env_least_fixed_point(
          custom_property::collect_static_root_custom_property_env(
              *tokens,
              zavel_transform_passes::helpers::rules::collect_top_level_ordinary_rule_slices(
                  text, *tokens)));
  std::set<std::string> kept;
  for (std::string& name : custom_property::collect_declared_custom_property_names(*tokens)) {
    if (!environment.contains(name)) kept.insert(std::move(name));
  }
  const auto written = outermost_var_calls(result.text, kept);
  for (const auto& [call, count] : outermost_var_calls(text, kept)) {
    const auto found = written.find(call);
    if (found == written.end() || found->second < count) {
      fail(STATIC_VAR_SUBSTITUTION.id, result,
           "a call to a name the sheet declares without a static value was replaced: " + call);
    }
  }
}

// 100,000 nested var() calls that never close, inside a rule, beside a
// static :root property: no crash, no hang, nothing replaced.
void check_deeply_nested_var_calls() {
  std::string sheet = ":root{--a:1px}.a{color:";
  for (int i = 0; i < 100'000; ++i) sheet += "var(--a,";
  sheet += "}";
  const RewriteResult result = STATIC_VAR_SUBSTITUTION.run(sheet, StyleDialect::Css);
  if (result.count != 0 || result.text != sheet) {
    zavel_fuzz::fail(TARGET, "custom-property substitution rewrote unclosed nested calls");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool deep_checked = (check_deeply_nested_var_calls(), true);
  (void)deep_checked;
  if (size == 0) return 0;
  const auto dialect = static_cast<StyleDialect>(data[0] % 4);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const ParseHealth before = parse_health(text, dialect);
  const bool comments_join = has_joining_comment(text, dialect);
  RewriteResult chain_output;
  zavel_transform_passes::runtime::lex_cache::with_transform_lex_cache([&] {
    for (const TokenWindowPass& pass : TOKEN_WINDOW_PASSES) {
      const RewriteResult result = pass.run(text, dialect);
      check(pass.id, text, before, result, dialect, !(comments_join && pass.id == "comment-strip"),
            allowance_of(pass.id, text, result));
      if (pass.id == "whitespace-strip" && pass.run(result.text, dialect).text != result.text) {
        fail(pass.id, result, "white-space stripping run twice differs from once");
      }
    }
    for (std::size_t lowering = 0; lowering < std::size(COLOR_FUNCTION_LOWERINGS); ++lowering) {
      const RewriteResult result =
          color_lowering::lower_static_color_function_references_with_lexer(
              text, dialect, length_checked_table(lowering),
              color_function_lowering(lowering).skip_nested_blocks);
      check(COLOR_FUNCTION_LOWERINGS[lowering], text, before, result, dialect, true,
            allowance_of(COLOR_FUNCTION_LOWERINGS[lowering], text, result));
    }
    // The chain, run here pass by pass to learn what its light-dark
    // lowering copied.
    RewriteResult chained{.text = std::string(text), .count = 0};
    Allowance chain_allowance{.may_lengthen = true, .settles_values = true};
    for (const TokenWindowPass& pass : token_window_passes_in_plan_order()) {
      RewriteResult next = pass.run(chained.text, dialect);
      chain_allowance.dark_copies += allowance_of(pass.id, chained.text, next).dark_copies;
      chained.text = std::move(next.text);
      chained.count += next.count;
    }
    check("chain", text, before, chained, dialect, !comments_join, chain_allowance);
    // The passes splice the token lists of their outputs into the cache; a
    // spliced list must read as the full lex, or the chain would differ
    // from one that lexes every text afresh.
    if (const auto cached =
            zavel_transform_passes::runtime::lex_cache::cached_lex_tokens(chained.text, dialect);
        cached && *cached != zavel_transform_passes::runtime::lex_cache::materialize_lex_tokens(
                                 chained.text, dialect)) {
      fail("chain", chained, "the cached tokens of the chain's output are not its lex");
    }
    chain_output = chained;
    for (const TokenWindowPass& pass : TARGET_TOKEN_WINDOW_PASSES) {
      const RewriteResult result = pass.run(text, dialect);
      check(pass.id, text, before, result, dialect, true,
            {.may_lengthen = true, .counts_refused = false});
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
    check_static_var_substitution(text, dialect, before);
  });
  // Without a cache every pass lexes its text afresh and nothing is spliced:
  // the chain must come out the same.
  RewriteResult uncached{.text = std::string(text), .count = 0};
  for (const TokenWindowPass& pass : token_window_passes_in_plan_order()) {
    uncached.text = pass.run(uncached.text, dialect).text;
  }
  if (uncached.text != chain_output.text) {
    fail("chain", chain_output, "the chain differs from one that lexes every text afresh");
  }
  check_matrix_reader(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
