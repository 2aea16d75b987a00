// Test support: the token-window passes of the minify profile as one table
// (and those that add text for targets as another), the whole minify plan
// as the executor runs it, and the published sheets the passes are measured
// and checked on (the plan is checked on the whole real-world corpus, in
// minify_reference_test.cpp). The corpus test, the benchmark and the fuzz
// target all read these tables, so a new pass is one more row here and is
// then timed, fuzzed and checked against the reference minifier with the
// others.
#pragma once

#include "green_tree/src/cursor.hpp"
#include "zavel-abstract-value/src/value_grammar.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-transform-cst/src/pass_descriptor.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/model.hpp"
#include "zavel-transform-passes/src/runtime/executor.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/planner.hpp"
#include "zavel-transform-passes/src/runtime/text_local.hpp"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_transform_passes::testing {

using helpers::source_rewrite::RewriteResult;

/// A token-window pass, run as the executor runs it over one text (a whole
/// sheet or one window) without a policy, every vendor prefix allowed: the
/// steps the production bindings bind to it, in their order.
struct TokenWindowPass {
  std::string_view id;

  /// The text in `dialect` rewritten, with the change count.
  RewriteResult run(std::string_view text, zavel_syntax::StyleDialect dialect) const {
    const std::optional<zavel_transform_cst::TransformPassKind> kind =
        runtime::planner::transform_pass_kind_from_id(id);
    if (!kind) return {.text = std::string(text)};
    const std::vector<runtime::text_local::TextLocalOperation> steps =
        runtime::text_local::text_local_operations_of(
            *kind, runtime::text_local::default_text_local_operation_bindings());
    return runtime::text_local::run_text_local_steps(steps, text, dialect, {});
  }
};

/// The minify profile's token-window passes, by pass id.
inline constexpr TokenWindowPass TOKEN_WINDOW_PASSES[] = {
    {"comment-strip"},          {"whitespace-strip"},
    {"number-compression"},     {"unit-normalization"},
    {"calc-reduction"},         {"color-compression"},
    {"light-dark-lowering"},    {"url-quote-strip"},
    {"string-quote-normalize"}, {"selector-is-where-compression"},
    {"stale-prefix-removal"},   {"shorthand-combining"},
};

/// Token-window passes outside the minify profile that add text for their
/// targets: timed and fuzzed alone, never part of the chain, and allowed to
/// lengthen their text.
inline constexpr TokenWindowPass TARGET_TOKEN_WINDOW_PASSES[] = {
    {"vendor-prefixing"},
    {"logical-to-physical"},
};

/// The rows of `TOKEN_WINDOW_PASSES` in the order the planner runs them
/// when all are requested together: the order of a chained run.
inline std::vector<TokenWindowPass> token_window_passes_in_plan_order() {
  std::vector<runtime::planner::TransformPassKind> kinds;
  for (const TokenWindowPass& pass : TOKEN_WINDOW_PASSES) {
    if (auto kind = runtime::planner::transform_pass_kind_from_id(pass.id)) kinds.push_back(*kind);
  }
  std::vector<TokenWindowPass> ordered;
  for (const std::string& id : runtime::planner::plan_transform_passes(kinds).ordered_pass_ids) {
    const auto row = std::find_if(std::begin(TOKEN_WINDOW_PASSES), std::end(TOKEN_WINDOW_PASSES),
                                  [&](const TokenWindowPass& pass) { return pass.id == id; });
    if (row != std::end(TOKEN_WINDOW_PASSES)) ordered.push_back(*row);
  }
  return ordered;
}

/// Every pass of `passes` over the output of the one before; the count adds
/// up.
inline RewriteResult run_token_window_chain(std::span<const TokenWindowPass> passes,
                                            std::string_view text,
                                            zavel_syntax::StyleDialect dialect) {
  RewriteResult result{.text = std::string(text), .count = 0};
  for (const TokenWindowPass& pass : passes) {
    RewriteResult next = pass.run(result.text, dialect);
    result.text = std::move(next.text);
    result.count += next.count;
  }
  return result;
}

/// The passes of the build profiles that a minification without a bundle
/// can ask for: what it asks the executor for, in profile order (the
/// executor's plan orders them). The safe and semantic profiles need no
/// bundle. Of the strict-verification profile, layer flattening is left
/// out: it needs a closed world. Scope flattening is asked for: it unwraps
/// the blocks its proof accepts.
inline std::vector<zavel_transform_cst::TransformPassKind> minify_plan_pass_kinds() {
  namespace descriptor = zavel_transform_cst::pass_descriptor;
  std::vector<zavel_transform_cst::TransformPassKind> kinds;
  for (const descriptor::TransformBuildProfileV0& profile :
       {descriptor::safe_minify_build_profile(), descriptor::semantic_minify_build_profile(),
        descriptor::strict_verification_build_profile()}) {
    for (const std::string& id : profile.pass_ids) {
      const auto kind = runtime::planner::transform_pass_kind_from_id(id);
      if (kind && descriptor::minify_pass_profile_classification(*kind).runs_without_closed_world &&
          std::find(kinds.begin(), kinds.end(), *kind) == kinds.end()) {
        kinds.push_back(*kind);
      }
    }
  }
  return kinds;
}

/// The whole minify plan through the executor, every pass on the output of
/// the one before.
inline model::TransformExecutionSummaryV0
minify_summary_through_executor(std::string_view text, zavel_syntax::StyleDialect dialect) {
  return runtime::executor::execute_transform_passes_on_source_with_dialect(
      text, dialect, minify_plan_pass_kinds());
}

/// `text` minified by the whole minify plan.
inline std::string minify_through_executor(std::string_view text,
                                           zavel_syntax::StyleDialect dialect) {
  return minify_summary_through_executor(text, dialect).output_css;
}

/// The ids of the passes of `summary` whose edits the executor rolled back.
inline std::vector<std::string>
rolled_back_passes(const model::TransformExecutionSummaryV0& summary) {
  std::vector<std::string> passes;
  for (const model::TransformDecision& decision : summary.decisions) {
    if (const auto* rejected = std::get_if<model::TransformDecision::Rejected>(&decision.shape)) {
      passes.push_back(rejected->outcome.pass_id);
    }
  }
  return passes;
}

/// What a parse of a text could not read: its diagnostics and its recovery
/// nodes. A pass may lower these, never raise them.
struct ParseHealth {
  std::size_t diagnostics = 0;
  std::size_t recovery_nodes = 0;
  std::size_t invalid_declarations = 0;  // standard properties whose value the grammar refuses
  std::size_t unknown_declarations = 0;  // ... and those it cannot judge
  bool operator==(const ParseHealth&) const = default;
};

inline ParseHealth parse_health(std::string_view text, zavel_syntax::StyleDialect dialect) {
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse(text, dialect);
  struct RecoveryCounter {
    std::size_t count = 0;
    bool enter(const green_tree::CursorNode& node) {
      if (zavel_syntax::is_recovery_kind(node.green->kind())) ++count;
      return true;
    }
    void leave(const green_tree::CursorNode&) {}
    bool token(const green_tree::CursorToken&) { return true; }
  } counter;
  green_tree::TreeCursor(parse.token_texts()).walk(*parse.green, parse.source_offset, counter);
  ParseHealth health{.diagnostics = parse.diagnostics.size(), .recovery_nodes = counter.count};
  // Declarations are read with their comments blanked out (a value holding
  // one is no simple declaration, and stripping must not make it count),
  // without joining the tokens around them.
  std::string blanked(text);
  for (const runtime::lex_cache::LexToken token :
       runtime::lex_cache::materialize_lex_tokens(text, dialect)) {
    if (token.kind == zavel_syntax::SyntaxKind::LineComment ||
        token.kind == zavel_syntax::SyntaxKind::BlockComment ||
        token.kind == zavel_syntax::SyntaxKind::ScssSilentComment) {
      std::fill_n(blanked.begin() + static_cast<std::ptrdiff_t>(token.range.start),
                  token.range.end - token.range.start, ' ');
    }
  }
  const runtime::lex_cache::LexTokenList tokens =
      runtime::lex_cache::materialize_lex_tokens(blanked, dialect);
  helpers::declarations::SimpleDeclarationBlockReader blocks(tokens);
  while (const auto block = blocks.next()) {
    for (const helpers::declarations::SimpleDeclarationSlice& declaration :
         helpers::declarations::simple_declaration_slices(tokens, block->declarations)) {
      if (declaration.property.starts_with("--")) continue;
      const auto verdict = zavel_abstract_value::value_grammar::validate_standard_property_value_v0(
          declaration.property, helpers::declarations::value_without_important(declaration.value));
      using zavel_abstract_value::value_grammar::CssValueGrammarVerdictKindV0;
      if (verdict.verdict == CssValueGrammarVerdictKindV0::Invalid) ++health.invalid_declarations;
      if (verdict.verdict == CssValueGrammarVerdictKindV0::Unknown) ++health.unknown_declarations;
    }
  }
  return health;
}

/// The unminified published CSS of widely used libraries, paths under
/// node_modules/ (1,451,280 bytes in all). scripts/minify-compare reads
/// this table from this file, one quoted path after another.
inline constexpr std::string_view MINIFY_CORPUS_FILES[] = {
    "bootstrap/dist/css/bootstrap.css",
    "bulma/css/bulma.css",
    "font-awesome/css/font-awesome.css",
    "animate.css/animate.css",
    "normalize.css/normalize.css",
    "materialize-css/dist/css/materialize.css",
    "purecss/build/pure.css",
    "spectre.css/dist/spectre.css",
};

/// One corpus file's text; none when it cannot be read (the npm packages
/// of scripts/setup are not installed).
inline std::optional<std::string> read_minify_corpus_file(std::string_view path) {
  std::ifstream file(std::string(ZAVEL_SOURCE_DIR) + "/node_modules/" + std::string(path),
                     std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// The parser's corpus, kept in the repository: one sheet per dialect.
inline constexpr std::pair<std::string_view, zavel_syntax::StyleDialect> PARSER_CORPUS_FILES[] = {
    {"modern.css", zavel_syntax::StyleDialect::Css},
    {"components.scss", zavel_syntax::StyleDialect::Scss},
    {"layout.sass", zavel_syntax::StyleDialect::Sass},
    {"theme.less", zavel_syntax::StyleDialect::Less},
};

/// One file of the parser's corpus; none when it is missing.
inline std::optional<std::string> read_parser_corpus_file(std::string_view name) {
  std::ifstream file(std::string(ZAVEL_SOURCE_DIR) +
                         "/components/zavel-parser/tests/fixtures/corpus/" + std::string(name),
                     std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace zavel_transform_passes::testing
