// Fuzz target for the structural passes: static @media, @supports and
// @container evaluation, @import inlining, CSS Modules @value resolution and
// tree shaking, CSS Modules class hashing, composes resolution and class
// tree shaking, custom-property tree shaking, design-token routing, nesting
// unwrap, rule deduplication, empty-rule removal, rule and selector
// merging, and layer and scope flattening with their candidates and layer
// inversions. The first byte picks the dialect (its low two bits), the
// dark-mode flag (bit 2) and how
// classes are renamed (bits 3 to 5); the rest, any bytes, is a style sheet.
// Its text is also read as a media condition, a container condition, an
// @import statement, two selector lists (split at its first "|"), a
// selector, an @supports prelude and a composes value; it is inlined against
// records made from its own @import sources, its @value imports are
// resolved, half its known @value names and half its classes are reachable,
// its classes are renamed (by the chosen rule and by themselves), and its
// var() names are routed. Besides crashes, hangs, stack exhaustion and
// sanitizer reports, a finding is any break of what callers rely on:
//   - a pass that fails leaves the IR exactly as it was;
//   - the @media pass gives the text and count of committing each sweep
//     wherever that succeeds (on sheets nested at most 64 deep);
//   - a pass that succeeds leaves a sheet with no more parse errors than it
//     had, and a sheet without the pass's at-keyword unchanged;
//   - @value resolution edits only a sheet that parses cleanly, and then no
//     identifier of a definition it deleted is left outside the @value
//     statements;
//   - an expansion of nested selectors holds parents x nested selectors;
//   - a CSS Modules class pass that succeeds leaves a sheet without
//     diagnostics or recovery nodes without them; renaming every class to
//     itself keeps the classes of every selector (scope wrappers may go,
//     escapes may be spelt another way), or where the parser recovers the
//     classes the text writes; a resolution list names each class
//     once and each exported name once per class; a tree shaking plan
//     removes only unreachable owners, each once, and keeps fewer branches
//     than it read;
//   - declarations given new values of plain words and committed in place
//     leave the IR the transaction path leaves, which must take them too;
//   - keyframes tree shaking (every other class reachable) removes no
//     @keyframes whose name a word of an animation declaration spells in a
//     rule the class tree shaking keeps (an escape keeps the white space
//     it takes), names no unquoted rule by a comment, and removes what its
//     collector predicts;
//   - layer and scope flattening unwrap only blocks whose candidate's proof
//     accepts them, and leave a clean sheet clean;
//   - rule deduplication and empty-rule removal whose last commit refuses
//     leave the IR and the transaction counter as they were; empty-rule
//     removal of a clean sheet leaves nothing a second run would remove;
//   - custom-property tree shaking (with the sheet's declared names the
//     input's bytes pick as the caller's, and every other class reachable)
//     removes what its planner projects, leaves a clean sheet clean, and
//     deletes no registration, nor declaration of a rule it keeps, of a
//     name that a var() reads in a declaration the class tree shaking keeps
//     (outside keyframes, registrations and exports, and no custom
//     property's own) or in the prelude of a condition over kept rules (a
//     declaration of a rule it judged unreachable goes whatever its name,
//     as that rule applies to nothing). With a first byte of 0xC0 to
//     0xC3 (the dialect in its low bits), the sheet is 100,000 var() calls
//     nested in one another's fallbacks instead, and only that pass runs;
//   - rule and selector merging leave a sheet without diagnostics or
//     recovery nodes without them, and one the executor's semantic
//     observation cannot tell from the sheet that parsed cleanly.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz structural-passes-fuzz
//   build-fuzz/fuzz/structural-passes-fuzz build-fuzz/fuzz/structural-passes-corpus \
//     fuzz/seeds/structural_passes -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"
#include "zavel-syntax/src/ident.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"
#include "zavel-transform-cst/src/transform_ir/value_commit.hpp"
#include "zavel-transform-passes/src/domains/cascade_flatten.hpp"
#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"
#include "zavel-transform-passes/src/domains/css_modules_composes.hpp"
#include "zavel-transform-passes/src/domains/css_modules_values.hpp"
#include "zavel-transform-passes/src/domains/custom_property.hpp"
#include "zavel-transform-passes/src/domains/design_token.hpp"
#include "zavel-transform-passes/src/domains/import_inline.hpp"
#include "zavel-transform-passes/src/domains/keyframes.hpp"
#include "zavel-transform-passes/src/domains/nesting.hpp"
#include "zavel-transform-passes/src/domains/reachability.hpp"
#include "zavel-transform-passes/src/domains/rule_cleanup.hpp"
#include "zavel-transform-passes/src/domains/rule_merge.hpp"
#include "zavel-transform-passes/src/domains/static_eval.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/css_modules_imports.hpp"
#include "zavel-transform-passes/src/helpers/css_modules_values.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/helpers/selectors.hpp"
#include "zavel-transform-passes/src/lib.hpp"
#include "zavel-transform-passes/src/registry.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/semantic_preservation.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

namespace cascade_flatten = zavel_transform_passes::domains::cascade_flatten;
namespace static_eval = zavel_transform_passes::domains::static_eval;
namespace import_inline = zavel_transform_passes::domains::import_inline;
namespace keyframes = zavel_transform_passes::domains::keyframes;
namespace css_modules_values = zavel_transform_passes::domains::css_modules_values;
namespace custom_property = zavel_transform_passes::domains::custom_property;
namespace design_token = zavel_transform_passes::domains::design_token;
namespace nesting = zavel_transform_passes::domains::nesting;
namespace css_modules_classes = zavel_transform_passes::domains::css_modules_classes;
namespace css_modules_composes = zavel_transform_passes::domains::css_modules_composes;
namespace reachability = zavel_transform_passes::domains::reachability;
namespace rule_cleanup = zavel_transform_passes::domains::rule_cleanup;
namespace rule_merge = zavel_transform_passes::domains::rule_merge;
namespace registry = zavel_transform_passes::registry;
namespace lex_cache = zavel_transform_passes::runtime::lex_cache;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_transform_cst::transform_ir::TransformIrV0;
using zavel_transform_passes::model::TransformClassNameRewriteV0;
using zavel_transform_passes::model::TransformCssModuleComposesResolutionV0;

constexpr const char* TARGET = "structural-passes-fuzz";
constexpr std::array<StyleDialect, 4> DIALECTS = {StyleDialect::Css, StyleDialect::Scss,
                                                  StyleDialect::Sass, StyleDialect::Less};

TransformIrV0 lower(std::string_view sheet, StyleDialect dialect) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(sheet, dialect,
                                                                                     "fuzz");
}

// Runs `pass` on a copy of `ir` and checks what a pass promises; answers
// the copy when the pass succeeded.
template <class Pass>
std::optional<TransformIrV0> check_pass(const TransformIrV0& ir, StyleDialect dialect,
                                        std::string_view at_keyword, Pass pass) {
  TransformIrV0 edited = ir;
  const auto count = pass(edited);
  if (!count) {
    if (edited != ir) zavel_fuzz::fail(TARGET, "a refused pass changed the IR");
    return std::nullopt;
  }
  if (!zavel_syntax::keyword::CssKeywordText(ir.source).contains(at_keyword) &&
      edited.source != ir.source) {
    zavel_fuzz::fail(TARGET, "a pass changed a sheet without its at-rule");
  }
  if (lower(edited.source, dialect).parse_error_count > ir.parse_error_count) {
    std::fprintf(stderr, "%s: the pass keyed \"%.*s\"\n", TARGET,
                 static_cast<int>(at_keyword.size()), at_keyword.data());
    zavel_fuzz::fail(TARGET, "a pass left more parse errors than it found");
  }
  return edited;
}

// Gives every declaration without a block a value of plain words (one of
// a few, picked by its place) and commits that in place and through a
// transaction: when the first takes it, the second must, to the same IR.
void check_declaration_rewrites_in_place(const TransformIrV0& ir) {
  namespace transform_ir = zavel_transform_cst::transform_ir;
  constexpr std::array<std::string_view, 3> VALUES = {"blue", "1px 2px", "#0055ff"};
  std::vector<std::string> texts;
  std::vector<transform_ir::IrNodeIdV0> ids;
  std::vector<transform_ir::IrByteSpanV0> spans;
  for (const transform_ir::IrNodeV0& node : ir.nodes) {
    if (node.kind != transform_ir::IrNodeKindV0::Declaration || node.deleted || node.block_index ||
        !transform_ir::is_text_range(ir.source, node.start, node.end)) {
      continue;
    }
    const std::string_view text =
        std::string_view(ir.source).substr(node.start, node.end - node.start);
    texts.push_back(std::string(text.substr(0, text.find(':'))) + ": " +
                    std::string(VALUES[node.id % VALUES.size()]) + ";");
    ids.push_back(node.id);
    spans.emplace_back(node.start, node.end);
  }
  std::vector<transform_ir::IrDeclarationRewriteV0> rewrites;
  for (std::size_t k = 0; k < ids.size(); ++k) rewrites.push_back({ids[k], spans[k], texts[k]});
  TransformIrV0 in_place = ir;
  if (!transform_ir::commit_declaration_rewrites_in_place(in_place, rewrites)) {
    if (in_place != ir) zavel_fuzz::fail(TARGET, "a refused in-place commit changed the IR");
    return;
  }
  TransformIrV0 full = ir;
  transform_ir::IrTransactionV0 transaction(full, "fuzz", 0, full.source.size());
  for (const auto& rewrite : rewrites) {
    if (!transaction.mark_node_synthesized(rewrite.node, std::string(rewrite.text), false)) {
      zavel_fuzz::fail(TARGET, "a node the in-place commit rewrote could not be marked");
    }
  }
  if (!std::move(transaction).commit() ||
      !transform_ir::materialize_transform_ir_printed_source(full)) {
    zavel_fuzz::fail(TARGET, "the transaction refused what the in-place commit took");
  }
  if (in_place != full) zavel_fuzz::fail(TARGET, "the in-place commit left another IR");
}

// The names defined exactly once among the top-level @value statements of
// `sheet`, and the byte ranges of all those statements.
struct ValueStatements {
  std::map<std::string, int, std::less<>> definitions;
  std::vector<std::pair<uint64_t, uint64_t>> spans;
};

ValueStatements read_value_statements(std::string_view sheet, StyleDialect dialect) {
  const auto tokens = lex_cache::materialize_lex_tokens(sheet, dialect);
  ValueStatements read;
  for (const auto& definition : zavel_transform_passes::helpers::css_modules_values::
           collect_static_local_css_modules_value_definitions(tokens)) {
    ++read.definitions[definition.name];
  }
  for (const auto statement :
       zavel_transform_passes::helpers::css_modules_values::top_level_value_statements(
           tokens, 0, tokens.size())) {
    read.spans.emplace_back(tokens[statement.keyword].range.start,
                            tokens[statement.semicolon].range.end);
  }
  return read;
}

// @value resolution over tokens, with the sheet's own imports resolved.
void check_value_resolution(std::string_view sheet, StyleDialect dialect) {
  const auto tokens = lex_cache::materialize_lex_tokens(sheet, dialect);
  std::vector<css_modules_values::TransformCssModuleValueResolutionV0> resolutions;
  for (const auto& statement : zavel_transform_passes::helpers::css_modules_imports::
           collect_static_css_modules_value_import_statements(tokens)) {
    for (const std::string& name : statement.local_names) {
      resolutions.push_back(
          {name, resolutions.size() % 2 == 0 ? "1px" : std::string(sheet.substr(0, 6))});
    }
  }
  const auto result =
      css_modules_values::resolve_static_css_modules_values_with_lexer(sheet, dialect, resolutions);
  if (result.count == 0 && result.text != sheet) {
    zavel_fuzz::fail(TARGET, "value resolution changed a sheet without counting an edit");
  }
  const uint64_t errors_before = lower(sheet, dialect).parse_error_count;
  if (result.count != 0 && errors_before != 0) {
    zavel_fuzz::fail(TARGET, "value resolution edited a sheet the parser recovers in");
  }
  if (lower(result.text, dialect).parse_error_count > errors_before) {
    zavel_fuzz::fail(TARGET, "value resolution left more parse errors than it found");
  }
  const ValueStatements before = read_value_statements(sheet, dialect);
  const ValueStatements after = read_value_statements(result.text, dialect);
  const auto output_tokens = lex_cache::materialize_lex_tokens(result.text, dialect);
  for (const auto token : output_tokens) {
    if (token.kind != SyntaxKind::Ident) continue;
    const auto defined = before.definitions.find(token.text);
    if (defined == before.definitions.end() || defined->second != 1 ||
        after.definitions.contains(token.text)) {
      continue;
    }
    const bool in_statement =
        std::ranges::any_of(after.spans, [&](const std::pair<uint64_t, uint64_t>& span) {
          return span.first <= token.range.start && token.range.end <= span.second;
        });
    if (!in_statement) zavel_fuzz::fail(TARGET, "value resolution left a use of a deleted name");
  }
}

// The reference commits once per level of nesting, each commit reading the
// whole sheet again: past this depth it would take the run's time, and the
// pass itself still runs on the sheet with every other check.
constexpr std::size_t SWEEP_REFERENCE_DEPTH = 64;

bool nested_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  for (const char c : text) {
    if (c == '{' && ++depth > limit) return true;
    if (c == '}' && depth > 0) --depth;
  }
  return false;
}

// Where committing each sweep succeeds, the @media pass's one transaction
// gives the same text and count.
void check_media_against_sweeps(const TransformIrV0& ir, StyleDialect dialect,
                                bool drop_dark_mode) {
  if (nested_deeper_than(ir.source, SWEEP_REFERENCE_DEPTH)) return;
  TransformIrV0 swept = ir;
  const auto reference =
      static_eval::evaluate_static_media_rules_sweep_by_sweep_on_ir(swept, dialect, drop_dark_mode);
  if (!reference) return;
  TransformIrV0 once = ir;
  const auto count = static_eval::evaluate_static_media_rules_with_ir_transaction_on_ir(
      once, dialect, drop_dark_mode);
  if (!count) zavel_fuzz::fail(TARGET, "the @media pass refused what its sweeps commit");
  if (*count != *reference || once.source != swept.source) {
    zavel_fuzz::fail(TARGET, "the @media pass differs from committing each sweep");
  }
}

// `expand_nested_selector` on the two halves of `text`.
void check_nested_selector_expansion(std::string_view text) {
  const std::size_t bar = text.find('|');
  if (bar == std::string_view::npos) return;
  const std::string_view parents = text.substr(0, bar);
  const std::string_view nested = text.substr(bar + 1);
  const auto expanded = nesting::expand_nested_selector(parents, nested);
  if (expanded != zavel_transform_passes::expand_css_nested_selector(parents, nested)) {
    zavel_fuzz::fail(TARGET, "the public expansion differs from the pass's");
  }
  if (!expanded) return;
  namespace selectors = zavel_transform_passes::helpers::selectors;
  const auto parent_list = selectors::split_css_selector_list(parents);
  const auto nested_list = selectors::split_css_selector_list(nested);
  const auto expanded_list = selectors::split_css_selector_list(*expanded);
  if (!parent_list || !nested_list || !expanded_list ||
      expanded_list->size() != parent_list->size() * nested_list->size()) {
    zavel_fuzz::fail(TARGET, "an expansion does not hold parents x nested selectors");
  }
}

// Routes for the custom properties the sheet names in var() calls, and one
// made of its own bytes.
std::vector<design_token::TransformDesignTokenRouteV0> design_token_routes(std::string_view text) {
  std::vector<design_token::TransformDesignTokenRouteV0> routes;
  std::vector<std::string> names;
  for (std::size_t at = text.find("var(--"); at != std::string_view::npos;
       at = text.find("var(--", at + 1)) {
    std::size_t end = at + 4;
    while (end < text.size() && text[end] != ')' && text[end] != ',' && text[end] != ' ') ++end;
    names.emplace_back(text.substr(at + 4, end - at - 4));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& next = names[(i + 1) % names.size()];
    // Some names lead on through a single reference first, so that chains
    // of single references meet composite values on a cycle.
    if (i % 4 == 1) routes.push_back({names[i], "var(" + next + ")"});
    routes.push_back({names[i], i % 3 == 0 ? "#0055ff" : "var(" + next + ") 1px"});
    if (i % 2 == 0) routes.push_back({names[i], "var(" + next + ")"});
  }
  if (!names.empty()) routes.push_back({names.front(), std::string(text.substr(0, 12))});
  return routes;
}

// The pieces of `text` between "|" replace three rules of a small sheet, in
// one request and one at a time (last first, so earlier spans hold): where
// all succeed, both must print the same text and keep the same nodes, since
// the fragments of one request may be read together.
// The fragments nesting-unwrap builds as it writes its flat rules must be
// what lowering their texts gives, and so must the IR the pass leaves.
void check_built_nesting_fragments(const TransformIrV0& ir, StyleDialect dialect) {
  namespace ir_transaction = zavel_transform_passes::helpers::ir_transaction;
  const nesting::NestingUnwrapEditsV0 unwrapped = nesting::nesting_unwrap_edits(ir, dialect);
  if (unwrapped.built.empty()) return;
  const auto lowered =
      ir_transaction::inserted_ir_fragments(ir, "nesting-unwrap", unwrapped.edits, {}, dialect);
  const auto built = ir_transaction::inserted_ir_fragments(ir, "nesting-unwrap", unwrapped.edits,
                                                           unwrapped.built, dialect);
  if (built.fragments != lowered.fragments)
    zavel_fuzz::fail(TARGET, "a built fragment is not the lowered one");
  if (built.printed.has_value() != lowered.printed.has_value() ||
      (built.printed &&
       (built.printed->source != lowered.printed->source ||
        built.printed->block_spans != lowered.printed->block_spans ||
        built.printed->source_parses_cleanly != lowered.printed->source_parses_cleanly))) {
    zavel_fuzz::fail(TARGET, "the printed blocks of built fragments are not the lowered ones");
  }
  TransformIrV0 with_built = ir;
  TransformIrV0 with_lowered = ir;
  const auto built_count =
      nesting::unwrap_css_nesting_with_ir_transaction_on_ir(with_built, dialect);
  const auto lowered_count = nesting::unwrap_css_nesting_with_ir_transaction_on_ir(
      with_lowered, dialect, nesting::NestingFragments::Lowered);
  if (built_count != lowered_count || with_built != with_lowered) {
    zavel_fuzz::fail(TARGET, "nesting-unwrap with built fragments leaves another IR");
  }
}

void check_fragment_insertion(std::string_view text, StyleDialect dialect) {
  namespace ir_transaction = zavel_transform_passes::helpers::ir_transaction;
  const std::string_view host = ".x{}\n.y{}\n.z{}\n.w{}";
  std::vector<ir_transaction::TransformIrSourceReplacementV0> edits;
  std::size_t from = 0;
  for (const std::string_view anchor : {".y{}", ".z{}", ".w{}"}) {
    const std::size_t bar = std::min(text.find('|', from), text.size());
    const uint64_t at = host.find(anchor);
    edits.push_back({std::string(text.substr(from, bar - from)), at, at + anchor.size(), 0});
    if (bar == text.size()) break;
    from = bar + 1;
  }
  TransformIrV0 together = lower(host, dialect);
  if (!ir_transaction::replace_ir_nodes_with_inserted_ir_roots_in_ir(together, "fuzz", edits,
                                                                     dialect)) {
    return;
  }
  TransformIrV0 alone = lower(host, dialect);
  for (std::size_t i = edits.size(); i-- > 0;) {
    if (!ir_transaction::replace_ir_nodes_with_inserted_ir_roots_in_ir(alone, "fuzz",
                                                                       {&edits[i], 1}, dialect)) {
      return;
    }
  }
  const auto live = [](const TransformIrV0& ir) {
    std::vector<std::tuple<uint64_t, uint64_t, uint8_t>> nodes;
    for (const auto& node : ir.nodes) {
      if (!node.deleted) nodes.emplace_back(node.start, node.end, static_cast<uint8_t>(node.kind));
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
  };
  if (together.source != alone.source || live(together) != live(alone)) {
    zavel_fuzz::fail(TARGET, "fragments inserted in one request differ from one at a time");
  }
}

// The class names `text` writes, each once, in order: every identifier
// right after a ".", as written.
std::vector<std::string> class_names_in(std::string_view text, StyleDialect dialect) {
  const auto tokens = lex_cache::materialize_lex_tokens(text, dialect);
  std::vector<std::string> names;
  std::set<std::string, std::less<>> seen;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const auto dot = tokens[i];
    const auto name = tokens[i + 1];
    if (dot.kind != SyntaxKind::Dot || name.kind != SyntaxKind::Ident ||
        name.range.start != dot.range.end || !seen.insert(std::string(name.text)).second) {
      continue;
    }
    names.emplace_back(name.text);
  }
  return names;
}

// The classes `names` name, escapes decoded: a rename may spell a class
// another way, as the pair of the same identifier does.
std::set<std::string> decoded_class_names(std::span<const std::string> names) {
  std::set<std::string> decoded;
  for (const std::string& name : names) {
    decoded.insert(zavel_transform_passes::helpers::identifiers::decoded_css_identifier(name));
  }
  return decoded;
}

// The classes the selectors of the live style rules of `ir` name.
std::set<std::string> selector_class_names(const TransformIrV0& ir, StyleDialect dialect) {
  std::set<std::string> names;
  for (const auto& node : ir.nodes) {
    if (node.deleted || node.kind != zavel_transform_cst::transform_ir::IrNodeKindV0::Rule) {
      continue;
    }
    const auto selector = css_modules_classes::style_rule_selector_from_ir(ir, node);
    if (!selector) continue;
    names.merge(decoded_class_names(class_names_in(*selector, dialect)));
  }
  return names;
}

// Every name of `classes` renamed to itself.
std::vector<TransformClassNameRewriteV0> identity_renames(std::span<const std::string> classes) {
  std::vector<TransformClassNameRewriteV0> renames;
  for (const std::string& name : classes) renames.push_back({name, name});
  return renames;
}

// The names of `classes` renamed by the rule `rule` (0 to 7) picks, as a
// hashing caller might: a suffix or prefix, a cycle through the module's
// own names, names written with a "." and white space, every other name,
// the first of two pairs per name, blank names (unusable pairs) or upper
// case.
std::vector<TransformClassNameRewriteV0> chosen_renames(std::span<const std::string> classes,
                                                        uint8_t rule) {
  std::vector<TransformClassNameRewriteV0> renames;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const std::string& name = classes[i];
    switch (rule) {
    case 0:
      renames.push_back({name, name + "_" + std::to_string(i)});
      break;
    case 1:
      renames.push_back({name, "h-" + name});
      break;
    case 2:
      renames.push_back({name, classes[(i + 1) % classes.size()]});
      break;
    case 3:
      renames.push_back({" ." + name + "\t", " ." + name + "x "});
      break;
    case 4:
      if (i % 2 == 0) renames.push_back({name, name + "x"});
      break;
    case 5:
      renames.push_back({name, name + "1"});
      renames.push_back({name, name + "2"});
      break;
    case 6:
      renames.push_back({name, i % 2 == 0 ? " " : name + "x"});
      break;
    default: {
      std::string upper = name;
      for (char& byte : upper) {
        if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
      }
      renames.push_back({name, upper});
    }
    }
  }
  return renames;
}

// A pass the IR took must leave a sheet that parses without diagnostics or
// recovery nodes as clean. Where the parser already recovers, how many it
// makes depends on where recovery resumes, so only a clean input is held.
void check_parse_health(std::string_view before, const std::optional<TransformIrV0>& edited,
                        StyleDialect dialect, const char* what) {
  if (!edited || edited->source == before) return;
  const auto clean = [](const zavel_transform_passes::testing::ParseHealth& health) {
    return health.diagnostics == 0 && health.recovery_nodes == 0;
  };
  if (clean(zavel_transform_passes::testing::parse_health(before, dialect)) &&
      !clean(zavel_transform_passes::testing::parse_health(edited->source, dialect))) {
    zavel_fuzz::fail(TARGET, what);
  }
}

// Hashing by the chosen renames and by the identity list; the latter keeps
// the classes every selector names (spelt as written or as another name of
// the same identifier).
void check_class_hashing(const TransformIrV0& ir, StyleDialect dialect,
                         std::span<const std::string> classes, uint8_t rule) {
  const auto chosen = chosen_renames(classes, rule);
  const auto renamed = check_pass(ir, dialect, "{", [&](TransformIrV0& edited) {
    return registry::rewrite_css_module_class_names_in_ir(edited, dialect, chosen);
  });
  check_parse_health(ir.source, renamed, dialect, "class hashing left a new parse problem");
  const auto identity = identity_renames(classes);
  const auto same = check_pass(ir, dialect, "{", [&](TransformIrV0& edited) {
    return registry::rewrite_css_module_class_names_in_ir(edited, dialect, identity);
  });
  check_parse_health(ir.source, same, dialect, "hashing by identity left a new parse problem");
  if (!same) return;
  // Where the parser recovers, which text is a rule's selector depends on
  // its neighbours: a declaration without its ";" before a rule whose
  // selector lost a ":global(" reads the rule into its value ("c: ." and
  // "_:global(.i<){}"). There only the classes the text writes are held.
  if (ir.parse_error_count != 0) {
    if (decoded_class_names(class_names_in(same->source, dialect)) !=
        decoded_class_names(class_names_in(ir.source, dialect))) {
      zavel_fuzz::fail(TARGET, "hashing by identity changed the class names of the sheet");
    }
  } else if (selector_class_names(lower(same->source, dialect), dialect) !=
             selector_class_names(ir, dialect)) {
    zavel_fuzz::fail(TARGET, "hashing by identity changed the class names of the selectors");
  }
}

void check_resolution_list(std::span<const TransformCssModuleComposesResolutionV0> resolutions) {
  std::set<std::string_view> classes;
  for (const TransformCssModuleComposesResolutionV0& resolution : resolutions) {
    if (!classes.insert(resolution.local_class_name).second) {
      zavel_fuzz::fail(TARGET, "a resolution list names a class twice");
    }
    std::set<std::string_view> exported;
    for (const std::string& name : resolution.exported_class_names) {
      if (!exported.insert(name).second) zavel_fuzz::fail(TARGET, "a class exports a name twice");
    }
  }
}

// Composes resolution with and without resolutions given for every third
// class (itself and the next), then the declarations deleted by the list;
// and class tree shaking with every other class reachable.
void check_composes_and_class_tree_shaking(const TransformIrV0& ir, StyleDialect dialect,
                                           std::span<const std::string> classes,
                                           std::span<const std::string> reachable) {
  std::vector<TransformCssModuleComposesResolutionV0> given;
  for (std::size_t i = 0; i < classes.size(); i += 3) {
    given.push_back({classes[i], {classes[i]}});
    if (classes.size() > 1)
      given.back().exported_class_names.push_back(classes[(i + 1) % classes.size()]);
  }
  check_resolution_list(registry::css_module_composes_resolutions_for_ir(ir, dialect, {}));
  const auto resolutions = registry::css_module_composes_resolutions_for_ir(ir, dialect, given);
  check_resolution_list(resolutions);
  const auto resolved = check_pass(ir, dialect, "composes", [&](TransformIrV0& edited) {
    return registry::resolve_css_module_composes_in_ir(edited, dialect, resolutions);
  });
  check_parse_health(ir.source, resolved, dialect, "composes resolution left a new parse problem");
  const auto shaken = check_pass(ir, dialect, "{", [&](TransformIrV0& edited) {
    return registry::tree_shake_css_class_rules_in_ir(edited, dialect, reachable);
  });
  check_parse_health(ir.source, shaken, dialect, "class tree shaking left a new parse problem");
}

// The names the animation declarations of `ir` spell (the property, ASCII
// case folded, "animation" or "animation-name", bare or under "-webkit-",
// "-moz-" or "-o-"), decoded: of the components between white space and
// commas outside parentheses and strings, each one quoted string without a
// backslash or line break (its inside), and each identifier that is no
// animation keyword and does not begin like a number. A component after a
// "!" names nothing.
std::set<std::string> animation_words(const TransformIrV0& ir) {
  std::set<std::string> words;
  const auto add = [&](std::string_view component) {
    if (component.size() >= 2 && (component.front() == '"' || component.front() == '\'') &&
        component.back() == component.front()) {
      const std::string_view inside = component.substr(1, component.size() - 2);
      if (inside.find_first_of("\\\n\r\f\"'") == std::string_view::npos) {
        words.insert(std::string(inside));
      }
      return;
    }
    const bool numeric_start =
        component.empty() || (component[0] >= '0' && component[0] <= '9') ||
        (component.size() > 1 && component[0] == '-' && component[1] >= '0' && component[1] <= '9');
    if (numeric_start ||
        zavel_syntax::ident::class_selector_name_end(component, 0) != component.size() ||
        keyframes::is_animation_keyword(component)) {
      return;
    }
    words.insert(zavel_transform_passes::helpers::identifiers::decoded_css_identifier(component));
  };
  for (const auto& node : ir.nodes) {
    if (node.deleted || node.kind != zavel_transform_cst::transform_ir::IrNodeKindV0::Declaration ||
        !zavel_transform_cst::transform_ir::is_text_range(ir.source, node.start, node.end)) {
      continue;
    }
    const std::string_view text =
        std::string_view(ir.source).substr(node.start, node.end - node.start);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    std::string property(zavel_syntax::utf8::trim_white_space(text.substr(0, colon)));
    for (char& byte : property) byte = zavel_syntax::keyword::fold_ascii(byte);
    const std::array<std::string_view, 4> prefixes = {"", "-webkit-", "-moz-", "-o-"};
    const bool animates = std::ranges::any_of(prefixes, [&](std::string_view prefix) {
      return property == std::string(prefix) + "animation" ||
             property == std::string(prefix) + "animation-name";
    });
    if (!animates) continue;
    std::size_t start = colon + 1;
    std::size_t depth = 0;
    for (std::size_t at = colon + 1; at <= text.size(); ++at) {
      const char c = at < text.size() ? text[at] : ' ';
      if (c == '!' && depth == 0) {
        add(text.substr(start, at - start));
        break;
      }
      if (c == '\\') {
        // An escape takes the white space or "," it escapes, and the white
        // space that closes a hex escape ("\\61 b" is one name).
        const auto end = zavel_syntax::ident::css_identifier_escape_sequence_end(text, at);
        if (end) at = *end - 1;
      } else if (c == '"' || c == '\'') {
        for (++at; at < text.size() && text[at] != c; ++at) {
          if (text[at] == '\\') ++at;
        }
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (depth > 0) --depth;
      } else if (depth == 0 && std::string_view(" \t\n\r\f,;").find(c) != std::string_view::npos) {
        add(text.substr(start, std::min(at, text.size()) - start));
        start = at + 1;
      }
    }
  }
  return words;
}

// Keyframes tree shaking with `reachable` classes: it removes what its
// collector predicts, and no keyframes rule named by a rule the class tree
// shaking keeps.
void check_keyframes_tree_shaking(const TransformIrV0& ir, StyleDialect dialect,
                                  std::span<const std::string> reachable) {
  const auto predicted =
      keyframes::collect_tree_shake_css_keyframe_removals_from_ir(ir, {}, reachable);
  std::optional<std::vector<zavel_transform_passes::model::TransformSemanticRemovalCandidate>>
      removals;
  const auto shaken = check_pass(ir, dialect, "keyframes", [&](TransformIrV0& edited) {
    auto removed = registry::tree_shake_css_keyframes_in_ir(edited, dialect, {}, reachable);
    if (removed) removals = *removed;
    return removed;
  });
  check_parse_health(ir.source, shaken, dialect, "keyframes tree shaking left a new parse problem");
  if (!removals || removals->empty()) return;
  if (*removals != predicted)
    zavel_fuzz::fail(TARGET, "keyframes removals differ from the prediction");
  TransformIrV0 kept = ir;
  if (!registry::tree_shake_css_class_rules_in_ir(kept, dialect, reachable)) return;
  const std::set<std::string> spelled = animation_words(lower(kept.source, dialect));
  for (const auto& removal : *removals) {
    // A comment in a prelude names nothing: a name holding one, but for a
    // quoted one's, could match no reference.
    const std::string_view rule =
        std::string_view(ir.source).substr(removal.start, removal.end - removal.start);
    if (removal.name.find("/*") != std::string::npos &&
        rule.substr(0, rule.find('{')).find_first_of("\"'") == std::string_view::npos) {
      zavel_fuzz::fail(TARGET, "keyframes tree shaking named a rule by a comment");
    }
    if (spelled.contains(
            zavel_transform_passes::helpers::identifiers::decoded_css_identifier(removal.name))) {
      zavel_fuzz::fail(TARGET, "keyframes tree shaking removed a rule a kept rule names");
    }
  }
}

// The custom-property names that a reader which applies whatever else is
// kept reads in `kept` (the sheet after class tree shaking): var() calls in
// its declarations, but not in a custom property's own (read only when its
// name is), an ICSS export's (read only when exported) or a declaration
// inside @keyframes (read only when referenced) or @property (an initial
// value, read only when registered); and var() calls in the preludes of
// conditions that hold a rule.
std::set<std::string> custom_property_reads_of_kept(const TransformIrV0& kept) {
  namespace transform_ir = zavel_transform_cst::transform_ir;
  const auto text_of = [&](const transform_ir::IrNodeV0& node) {
    return std::string_view(kept.source).substr(node.start, node.end - node.start);
  };
  const auto keyword_of = [&](const transform_ir::IrNodeV0& node) {
    const auto keyword =
        css_modules_values::ir_at_rule_keyword_with_end(kept.source, node.start, node.end);
    return keyword ? keyword->first : std::string_view{};
  };
  const auto read_only_when_named = [&](const transform_ir::IrNodeV0& declaration) {
    for (auto above = declaration.parent; above; above = kept.nodes[*above].parent) {
      const transform_ir::IrNodeV0& node = kept.nodes[*above];
      if (node.kind == transform_ir::IrNodeKindV0::AtRule) {
        const zavel_syntax::keyword::CssKeywordText keyword(keyword_of(node));
        if (keyword.equals("@property") || keyframes::is_keyframes_at_keyword(keyword_of(node)))
          return true;
      } else if (node.kind == transform_ir::IrNodeKindV0::Rule) {
        const std::string_view rule = text_of(node);
        const std::string_view selector =
            zavel_syntax::utf8::trim_white_space(rule.substr(0, rule.find('{')));
        if (zavel_syntax::keyword::CssKeywordText(selector).equals(":export")) return true;
      }
    }
    return false;
  };
  std::set<std::string> reads;
  const auto read = [&](std::string_view text) {
    for (std::string& name : custom_property::collect_custom_property_references_in_value(text))
      reads.insert(std::move(name));
  };
  for (const transform_ir::IrNodeV0& node : kept.nodes) {
    if (node.deleted || !transform_ir::is_text_range(kept.source, node.start, node.end)) continue;
    if (node.kind == transform_ir::IrNodeKindV0::Declaration) {
      const std::string_view text = text_of(node);
      const std::size_t colon = text.find(':');
      if (colon == std::string_view::npos ||
          zavel_syntax::utf8::trim_white_space(text.substr(0, colon)).starts_with("--") ||
          read_only_when_named(node)) {
        continue;
      }
      read(text.substr(colon + 1));
    } else if (node.kind == transform_ir::IrNodeKindV0::AtRule &&
               custom_property::at_rule_prelude_can_reference_custom_properties(keyword_of(node))) {
      const bool holds_rule = std::ranges::any_of(
          transform_ir::node_children(kept, node), [&](transform_ir::IrNodeIdV0 child) {
            return !kept.nodes[child].deleted &&
                   kept.nodes[child].kind == transform_ir::IrNodeKindV0::Rule;
          });
      const std::string_view text = text_of(node);
      if (holds_rule) read(text.substr(0, text.find('{')));
    }
  }
  return reads;
}

// Custom-property tree shaking with `names` given by the caller and
// `reachable` classes: it removes what its planner projects, leaves a clean
// sheet clean, and deletes no declaration or registration of a name the
// rules the class tree shaking keeps read, but for a declaration of a rule
// it judged unreachable.
void check_custom_property_tree_shaking(const TransformIrV0& ir, StyleDialect dialect,
                                        std::span<const std::string> names,
                                        std::span<const std::string> reachable) {
  const auto projected =
      custom_property::collect_tree_shake_css_custom_property_replacements_from_ir(
          ir, dialect, names, {}, reachable);
  std::optional<std::vector<zavel_transform_passes::model::TransformSemanticRemovalCandidate>>
      removals;
  const auto shaken = check_pass(ir, dialect, "", [&](TransformIrV0& edited) {
    auto removed = custom_property::tree_shake_css_custom_properties_with_ir_transaction_on_ir(
        edited, dialect, names, {}, reachable);
    if (removed) removals = *removed;
    return removed;
  });
  check_parse_health(ir.source, shaken, dialect,
                     "custom-property tree shaking left a new parse problem");
  if (!removals) return;
  if (*removals != projected.candidates) {
    zavel_fuzz::fail(TARGET, "custom-property removals differ from the planner's");
  }
  if (removals->empty()) return;
  TransformIrV0 kept = ir;
  if (!registry::tree_shake_css_class_rules_in_ir(kept, dialect, reachable)) return;
  const std::set<std::string> reads = custom_property_reads_of_kept(lower(kept.source, dialect));
  // A declaration of an unreachable rule goes whatever its name: the rule
  // applies to nothing. The others go for their names.
  const auto for_its_name = [](const auto& removal) {
    return removal.symbol_kind == "customPropertyRegistration" ||
           (removal.symbol_kind == "customProperty" &&
            removal.reason.find("unreachable") == std::string_view::npos);
  };
  for (const auto& removal : *removals) {
    if (for_its_name(removal) && reads.contains(removal.name)) {
      std::fprintf(stderr, "%s: %s was removed\n", TARGET, removal.name.c_str());
      zavel_fuzz::fail(TARGET, "custom-property tree shaking removed a name a kept rule reads");
    }
  }
}

// The caller's custom-property names: those the sheet declares whose byte
// of `text` at their index is odd.
std::vector<std::string> chosen_custom_property_names(std::string_view text, StyleDialect dialect) {
  std::vector<std::string> chosen;
  if (text.empty()) return chosen;
  const auto declared = custom_property::collect_declared_custom_property_names(
      lex_cache::materialize_lex_tokens(text, dialect));
  for (std::size_t i = 0; i < declared.size(); ++i) {
    if ((static_cast<unsigned char>(text[i % text.size()]) & 1) != 0) chosen.push_back(declared[i]);
  }
  return chosen;
}

// A sheet of `depth` var() calls, each the fallback of the one before.
std::string nested_var_fallbacks(std::size_t depth) {
  std::string sheet = ":root{--a:1} .a{color:";
  for (std::size_t i = 0; i < depth; ++i) sheet += "var(--a, ";
  sheet += "red";
  sheet.append(depth, ')');
  sheet += "}";
  return sheet;
}

// The class name helpers on `text` read as a selector, an @supports
// prelude, a composes value and a selector list.
void check_class_text_helpers(std::string_view text, StyleDialect dialect,
                              std::span<const std::string> classes, uint8_t rule,
                              std::span<const std::string> reachable) {
  const auto chosen = chosen_renames(classes, rule);
  const css_modules_classes::CssModuleClassRenames renames(chosen);
  (void)css_modules_classes::rewrite_class_selectors_in_selector(text, renames);
  (void)css_modules_classes::rewrite_supports_selector_functions(text, renames);
  (void)css_modules_classes::rewrite_local_composes_value(text, renames);

  const auto local_names = css_modules_composes::local_composes_names(text, false);
  const auto all_names = css_modules_composes::local_composes_names(text, true);
  for (const auto* names : {&local_names, &all_names}) {
    if (std::set<std::string_view>(names->begin(), names->end()).size() != names->size()) {
      zavel_fuzz::fail(TARGET, "a composes value's names are not each once");
    }
  }
  for (const std::string& name : local_names) {
    if (std::ranges::find(all_names, name) == all_names.end()) {
      zavel_fuzz::fail(TARGET, "a local composed name is missing with the global ones");
    }
  }

  std::vector<std::string> same_names(classes.begin(), classes.end());
  same_names.insert(same_names.end(), local_names.begin(), local_names.end());
  const auto identity = identity_renames(same_names);
  const css_modules_classes::CssModuleClassRenames same(identity);
  const auto as_selector = css_modules_classes::rewrite_class_selectors_in_selector(text, same);
  const std::set<std::string> written = decoded_class_names(class_names_in(text, dialect));
  const auto same_set = [&](std::string_view rewritten) {
    return decoded_class_names(class_names_in(rewritten, dialect)) == written;
  };
  if (as_selector && !same_set(*as_selector)) {
    zavel_fuzz::fail(TARGET, "a selector renamed by identity names other classes");
  }
  const auto as_prelude = css_modules_classes::rewrite_supports_selector_functions(text, same);
  if (as_prelude && !same_set(*as_prelude)) {
    zavel_fuzz::fail(TARGET, "a selector() renamed by identity names other classes");
  }
  const auto as_value = css_modules_classes::rewrite_local_composes_value(text, same);
  if (as_value && css_modules_composes::local_composes_names(*as_value, true) != all_names) {
    zavel_fuzz::fail(TARGET, "a composes value renamed by identity names other classes");
  }

  const auto plan = reachability::selector_list_class_tree_shake_plan(text, reachable);
  if (!plan) return;
  const zavel_transform_passes::helpers::identifiers::CssClassNameSet reachable_set(reachable);
  const auto& removed = plan->removed_owner_class_names;
  if (std::set<std::string_view>(removed.begin(), removed.end()).size() != removed.size()) {
    zavel_fuzz::fail(TARGET, "a tree shaking plan names a removed owner twice");
  }
  for (const std::string& name : removed) {
    if (reachable_set.contains(name)) zavel_fuzz::fail(TARGET, "a plan removes a reachable owner");
  }
  namespace selectors = zavel_transform_passes::helpers::selectors;
  const auto branches = selectors::split_css_selector_list(text);
  const auto kept =
      plan->kept_selector ? selectors::split_css_selector_list(*plan->kept_selector) : std::nullopt;
  if (!branches || (plan->kept_selector && (!kept || kept->size() >= branches->size()))) {
    zavel_fuzz::fail(TARGET, "a tree shaking plan does not keep fewer branches than it read");
  }
}

// Rule deduplication and empty-rule removal: each as a pass, each undone
// whole when its last commit refuses (after a first that stood, for the
// deduplication of overridden declarations), and empty-rule removal at
// its fixed point in one run.
void check_rule_cleanup(const TransformIrV0& ir, StyleDialect dialect) {
  using Pass = zavel_transform_passes::helpers::ir_transaction::IrHelperResult<uint64_t> (*)(
      TransformIrV0&, StyleDialect, const rule_cleanup::RuleCleanupDeletion&);
  const rule_cleanup::RuleCleanupDeletion refuse = [](TransformIrV0&, std::string_view,
                                                      std::span<const rule_cleanup::IrNodeIdV0>) {
    return zavel_transform_passes::helpers::ir_transaction::IrHelperResult<uint64_t>(
        tl::make_unexpected(
            zavel_transform_passes::helpers::ir_transaction::IrTransactionHelperError{}));
  };
  namespace transaction = zavel_transform_passes::helpers::ir_transaction;
  for (const Pass pass : {Pass{rule_cleanup::dedupe_exact_css_rules_with_ir_transaction_on_ir},
                          Pass{rule_cleanup::remove_empty_css_rules_with_ir_transaction_on_ir}}) {
    const auto cleaned = check_pass(ir, dialect, "{", [&](TransformIrV0& edited) {
      return pass(edited, dialect, rule_cleanup::delete_rule_cleanup_nodes);
    });
    check_parse_health(ir.source, cleaned, dialect, "rule clean-up left a new parse problem");
    TransformIrV0 refused = ir;
    const uint64_t commits =
        transaction::structural_ir_transaction_telemetry().transaction_commit_count;
    if (pass(refused, dialect, refuse)) continue;
    if (refused != ir ||
        transaction::structural_ir_transaction_telemetry().transaction_commit_count != commits) {
      zavel_fuzz::fail(TARGET, "a rule clean-up refused late left a change");
    }
  }
  TransformIrV0 emptied = ir;
  if (ir.parse_error_count != 0 ||
      !rule_cleanup::remove_empty_css_rules_with_ir_transaction_on_ir(emptied, dialect)) {
    return;
  }
  if (!rule_cleanup::collect_empty_rule_removals_from_ir(lower(emptied.source, dialect), dialect)
           .empty()) {
    zavel_fuzz::fail(TARGET, "empty-rule removal left an empty rule behind");
  }
}

// Both merging passes: what every pass promises, a clean sheet kept clean,
// and, for a sheet that parsed cleanly, the same declarations in force as
// the executor observes them.
void check_merging(const TransformIrV0& ir, StyleDialect dialect) {
  const auto merges = {
      rule_merge::merge_adjacent_same_selector_css_rules_with_ir_transaction_on_ir,
      rule_merge::merge_adjacent_same_block_css_selectors_with_ir_transaction_on_ir};
  const auto health = zavel_transform_passes::testing::parse_health(ir.source, dialect);
  const bool clean = health.diagnostics == 0 && health.recovery_nodes == 0;
  for (const auto merge : merges) {
    const auto merged =
        check_pass(ir, dialect, "{", [&](TransformIrV0& edited) { return merge(edited, dialect); });
    check_parse_health(ir.source, merged, dialect, "a merge left a new parse problem");
    if (!clean || !merged || merged->source == ir.source) continue;
    if (!zavel_transform_passes::runtime::semantic_preservation::compare_transform_css_semantics_v0(
             ir.source, merged->source, dialect)
             .preserved) {
      zavel_fuzz::fail(TARGET, "a merge changed the declarations in force");
    }
  }
}

// Layer and scope flattening as passes, each unwrapping only blocks whose
// candidate (same span) has an accepted proof; and the candidate and
// inversion collectors of both kinds.
void check_cascade_flatten(const TransformIrV0& ir, std::string_view text, StyleDialect dialect) {
  using Edits = std::vector<cascade_flatten::TransformIrSourceReplacementV0>;
  const auto accepted = [](const auto& candidates, const Edits& edits) {
    return std::ranges::all_of(edits, [&](const auto& edit) {
      return std::ranges::any_of(candidates, [&](const auto& candidate) {
        return candidate.start == edit.start && candidate.end == edit.end &&
               candidate.proof.accepted;
      });
    });
  };
  if (!accepted(cascade_flatten::collect_layer_flatten_proof_candidates_from_ir(ir, true),
                cascade_flatten::layer_flatten_replacements_from_ir(ir, true)) ||
      !accepted(cascade_flatten::collect_scope_flatten_proof_candidates_from_ir(ir),
                cascade_flatten::scope_flatten_replacements_from_ir(ir))) {
    zavel_fuzz::fail(TARGET, "a flattened block had no accepted proof");
  }
  const auto layers = check_pass(ir, dialect, "@layer", [&](TransformIrV0& edited) {
    return registry::flatten_css_layers_in_ir(edited, dialect, true);
  });
  check_parse_health(ir.source, layers, dialect, "layer flattening left a new parse problem");
  const auto scopes = check_pass(ir, dialect, "@scope", [&](TransformIrV0& edited) {
    return registry::flatten_css_scopes_in_ir(edited, dialect);
  });
  check_parse_health(ir.source, scopes, dialect, "scope flattening left a new parse problem");
  TransformIrV0 unwitnessed = ir;
  if (registry::flatten_css_layers_in_ir(unwitnessed, dialect, false).value_or(0) != 0) {
    zavel_fuzz::fail(TARGET, "layers were flattened without a closed bundle");
  }
  (void)cascade_flatten::collect_layer_flatten_proof_candidates_with_lexer(text, dialect, true);
  (void)cascade_flatten::collect_scope_flatten_proof_candidates_with_lexer(text, dialect);
  (void)cascade_flatten::collect_layer_inversion_declarations_from_ir(ir);
  (void)cascade_flatten::collect_layer_inversion_declarations_with_lexer(text, dialect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const StyleDialect dialect = DIALECTS[data[0] & 3];
  const bool drop_dark_mode = (data[0] & 4) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 0xFC) == 0xC0) {
    // Deep fallbacks must neither exhaust the stack nor take quadratic time.
    const lex_cache::TransformLexCacheScope scope;
    const std::string deep = nested_var_fallbacks(100000);
    check_custom_property_tree_shaking(lower(deep, dialect), dialect,
                                       chosen_custom_property_names(text, dialect), {});
    zavel_transform_passes::helpers::ir_transaction::reset_structural_ir_transaction_telemetry();
    return 0;
  }

  std::string condition = zavel_transform_passes::helpers::ascii::normalize_ascii_whitespace(text);
  for (char& byte : condition) byte = zavel_syntax::keyword::fold_ascii(byte);
  (void)static_eval::evaluate_static_media_condition(condition, drop_dark_mode);
  (void)static_eval::evaluate_static_container_condition(
      static_eval::strip_static_container_name(text));
  (void)static_eval::normalize_simple_media_range_features(text);
  const auto rule = import_inline::parse_css_import_rule(text);
  if (rule) (void)import_inline::normalize_css_passthrough_import_rule(*rule);

  const TransformIrV0 ir = lower(text, dialect);
  check_pass(ir, dialect, "@media", [&](TransformIrV0& edited) {
    return static_eval::evaluate_static_media_rules_with_ir_transaction_on_ir(edited, dialect,
                                                                              drop_dark_mode);
  });
  check_media_against_sweeps(ir, dialect, drop_dark_mode);
  check_pass(ir, dialect, "@supports", [&](TransformIrV0& edited) {
    return static_eval::evaluate_static_supports_rules_with_ir_transaction_on_ir(edited, dialect,
                                                                                 std::nullopt);
  });
  check_pass(ir, dialect, "@container", [&](TransformIrV0& edited) {
    return static_eval::evaluate_static_container_rules_with_ir_transaction_on_ir(edited, dialect);
  });
  (void)static_eval::collect_static_supports_proof_candidates_from_ir(ir, std::nullopt);
  (void)static_eval::collect_static_supports_proof_candidates_with_lexer(text, dialect,
                                                                         std::nullopt);

  // Every source the sheet imports gets a record: a small rule, or for the
  // token variant the sheet before the statement, which may be anything.
  std::vector<import_inline::TransformImportInlineV0> records;
  std::vector<import_inline::TransformImportInlineV0> pieces;
  for (std::size_t at = text.find("@import"); at != std::string_view::npos;
       at = text.find("@import", at + 1)) {
    const auto statement =
        import_inline::parse_css_import_rule(text.substr(at, text.find(';', at) - at));
    if (!statement) continue;
    records.push_back({statement->source, ".r{}"});
    pieces.push_back({statement->source, std::string(text.substr(0, at))});
  }
  std::vector<import_inline::TransformLessInlineLiteralPlaceholderV0> placeholders;
  const auto lexed =
      import_inline::inline_css_imports_with_lexer_mode(text, dialect, pieces, &placeholders);
  (void)import_inline::restore_less_inline_literal_placeholders(lexed.text, placeholders);
  check_pass(ir, dialect, "@import", [&](TransformIrV0& edited) {
    return import_inline::inline_css_imports_with_ir_transaction_on_ir(edited, dialect, records);
  });

  lex_cache::TransformLexCacheScope scope;
  check_value_resolution(text, dialect);
  check_nested_selector_expansion(text);
  check_fragment_insertion(text, dialect);
  const auto module = css_modules_values::read_css_modules_value_ir_module(ir, dialect);
  std::vector<std::string> reachable;
  for (std::size_t i = 0; i < module.known_names.size(); i += 2) {
    reachable.push_back(module.known_names[i]);
  }
  const std::vector<std::string> classes = {"a", "b"};
  check_pass(ir, dialect, "", [&](TransformIrV0& edited) {
    return css_modules_values::tree_shake_css_modules_values_with_ir_transaction_on_ir(
        edited, dialect, reachable, {}, classes);
  });
  (void)css_modules_values::collect_css_modules_value_semantic_facts_from_ir(ir, dialect);
  const std::vector<std::string> module_classes = class_names_in(text, dialect);
  std::vector<std::string> reachable_classes;
  for (std::size_t i = 0; i < module_classes.size(); i += 2) {
    reachable_classes.push_back(module_classes[i]);
  }
  const auto rename_rule = static_cast<uint8_t>((data[0] >> 3) & 7);
  check_class_hashing(ir, dialect, module_classes, rename_rule);
  check_composes_and_class_tree_shaking(ir, dialect, module_classes, reachable_classes);
  check_keyframes_tree_shaking(ir, dialect, reachable_classes);
  check_custom_property_tree_shaking(ir, dialect, chosen_custom_property_names(text, dialect),
                                     reachable_classes);
  check_class_text_helpers(text, dialect, module_classes, rename_rule, reachable_classes);
  check_declaration_rewrites_in_place(ir);
  const auto routes = design_token_routes(text);
  check_pass(ir, dialect, "var(", [&](TransformIrV0& edited) {
    return design_token::route_design_token_values_with_ir_transaction_on_ir(edited, dialect,
                                                                             routes);
  });
  check_pass(ir, dialect, "{", [&](TransformIrV0& edited) {
    return nesting::unwrap_css_nesting_with_ir_transaction_on_ir(edited, dialect);
  });
  check_built_nesting_fragments(ir, dialect);
  check_rule_cleanup(ir, dialect);
  check_merging(ir, dialect);
  check_cascade_flatten(ir, text, dialect);
  // The executor drains what each commit records; here nothing else would.
  zavel_transform_passes::helpers::ir_transaction::reset_structural_ir_transaction_telemetry();
  return 0;
}
