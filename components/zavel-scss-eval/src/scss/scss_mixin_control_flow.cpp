#include "zavel-scss-eval/src/scss/scss_mixin_control_flow.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/blocks.hpp"
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"
#include "zavel-scss-eval/src/control_flow/prune_reachability.hpp"
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <unordered_map>
#include <utility>

namespace zavel_scss_eval::static_stylesheet::scss_mixin_control_flow {
namespace {

using zavel_parser::lex::Token;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;
using Selection = StaticScssControlFlowBranchSelection;

// Sass reads its control rules case-sensitively, as the parser does:
// "@IF" is a CSS at-rule.
bool is_at_keyword(const Token& token, std::string_view keyword) {
  return token.kind == SyntaxKind::AtKeyword && token.text() == keyword;
}

bool holds_if(std::string_view text) { return CssKeywordText(text).contains("@if"); }

// Whether `text` assigns a variable of `bindings`: the analyses would hold it
// at its bound value past the assignment.
bool assigns_bound_variable(std::span<const Token> tokens, const StaticScssBindings& bindings) {
  if (bindings.empty()) return false;
  for (const std::size_t at : tokens::static_stylesheet_assignment_token_indices(tokens)) {
    if (bindings.contains(names::canonical_static_scss_variable_name(tokens[at].text()))) {
      return true;
    }
  }
  return false;
}

// Where the top-level construct holding the token before `index` ends: the
// end of the first token from `index` on at which no block is open, or
// `size` when the text ends first.
std::size_t end_of_enclosing_construct(std::span<const Token> tokens, std::size_t index,
                                       StyleDialect dialect, std::size_t size) {
  const bool sass = dialect == StyleDialect::Sass;
  const SyntaxKind opener = sass ? SyntaxKind::SassIndent : SyntaxKind::LeftBrace;
  const SyntaxKind closer = sass ? SyntaxKind::SassDedent : SyntaxKind::RightBrace;
  std::size_t depth = 0;
  for (std::size_t at = 0; at < index && at < tokens.size(); ++at) {
    if (tokens[at].kind == opener) ++depth;
    if (tokens[at].kind == closer && depth > 0) --depth;
  }
  if (depth == 0) return index == 0 ? size : tokens[index - 1].range.end;
  for (std::size_t at = index; at < tokens.size(); ++at) {
    if (tokens[at].kind == opener) ++depth;
    if (tokens[at].kind == closer && --depth == 0) return tokens[at].range.end;
  }
  return size;
}

// The branch whose block is the one of the keyword at `index`.
std::optional<std::pair<StaticScssMixinControlFlowBranch, StaticScssControlFlowHeaderAndBody>>
read_branch(std::string_view text, StyleDialect dialect, std::span<const Token> tokens,
            std::size_t index) {
  auto block = static_scss_mixin_control_flow_header_and_body(text, dialect, tokens, index);
  if (!block) return std::nullopt;
  auto body = static_scss_mixin_control_flow_branch_body(text, tokens, block->opener_index,
                                                         block->closer_index);
  if (!body) return std::nullopt;
  StaticScssMixinControlFlowBranch branch{.body = std::move(*body),
                                          .start = tokens[index].range.start,
                                          .body_start = tokens[block->opener_index].range.end};
  return std::pair{std::move(branch), std::move(*block)};
}

// The answer for a branch with a condition: taken, passed over (none) or
// undecidable.
std::optional<bool> decided_truth(const StaticScssControlFlowValuePrunePlan& plan,
                                  std::size_t start) {
  const auto truth = plan.branch_truths.find(start);
  if (truth == plan.branch_truths.end()) return std::nullopt;
  return truth->second;
}

Selection taken(const StaticScssMixinControlFlowBranch& branch) {
  return {.kind = Selection::Kind::Branch, .body = branch.body, .body_start = branch.body_start};
}

}  // namespace

std::optional<StaticScssControlFlowHeaderAndBody>
static_scss_mixin_control_flow_header_and_body(std::string_view text, StyleDialect dialect,
                                               std::span<const Token> tokens, std::size_t index) {
  if (index >= tokens.size()) return std::nullopt;
  const bool sass = dialect == StyleDialect::Sass;
  const SyntaxKind opener = sass ? SyntaxKind::SassIndent : SyntaxKind::LeftBrace;
  const SyntaxKind closer = sass ? SyntaxKind::SassDedent : SyntaxKind::RightBrace;
  std::size_t open = index + 1;
  while (open < tokens.size() && tokens[open].kind != opener) ++open;
  if (open >= tokens.size()) return std::nullopt;
  const auto close = tokens::static_stylesheet_matching_token_index(tokens, open, opener, closer);
  if (!close) return std::nullopt;
  const std::size_t header_start = tokens[index].range.end;
  const std::size_t header_end = tokens[open].range.start;
  if (header_end < header_start || header_end > text.size()) return std::nullopt;
  return StaticScssControlFlowHeaderAndBody{
      .header = std::string(zavel_value_lattice::trim_white_space(
          text.substr(header_start, header_end - header_start))),
      .opener_index = open,
      .closer_index = *close};
}

std::optional<std::string> static_scss_mixin_control_flow_branch_body(std::string_view text,
                                                                      std::span<const Token> tokens,
                                                                      std::size_t opener,
                                                                      std::size_t closer) {
  if (opener >= tokens.size() || closer >= tokens.size()) return std::nullopt;
  const std::size_t start = tokens[opener].range.end;
  const std::size_t end = tokens[closer].range.start;
  if (end < start || end > text.size()) return std::nullopt;
  return std::string(text.substr(start, end - start));
}

std::optional<StaticScssMixinControlFlowChain>
static_scss_mixin_control_flow_chain(std::string_view text, StyleDialect dialect,
                                     std::span<const Token> tokens, std::size_t index) {
  if (index >= tokens.size() || !is_at_keyword(tokens[index], "@if")) return std::nullopt;
  auto first = read_branch(text, dialect, tokens, index);
  if (!first) return std::nullopt;
  first->first.condition = std::move(first->second.header);
  StaticScssMixinControlFlowChain chain{.start = tokens[index].range.start,
                                        .end = tokens[first->second.closer_index].range.end,
                                        .next_index = first->second.closer_index + 1};
  chain.branches.push_back(std::move(first->first));
  while (true) {
    const std::size_t next = tokens::static_stylesheet_skip_trivia_tokens(tokens, chain.next_index);
    if (next >= tokens.size() || !is_at_keyword(tokens[next], "@else")) break;
    auto branch = read_branch(text, dialect, tokens, next);
    if (!branch) return std::nullopt;
    // The graph reads the condition of an «@else if» the same way.
    branch->first.condition =
        control_flow::blocks::scss_else_if_header_condition(branch->second.header);
    chain.end = tokens[branch->second.closer_index].range.end;
    chain.next_index = branch->second.closer_index + 1;
    chain.branches.push_back(std::move(branch->first));
  }
  return chain;
}

StaticScssControlFlowValuePrunePlan
static_scss_control_flow_value_prune_plan(std::string_view text, StyleDialect dialect,
                                          const StaticScssBindings& bindings) {
  StaticScssControlFlowValuePrunePlan plan;
  if (dialect == StyleDialect::Less) return plan;
  static_stylesheet::variables::ScssVariableBindings initial;
  for (const auto& [name, value] : bindings) {
    initial.emplace(name,
                    zavel_abstract_value::property_value::abstract_css_value_from_text(value));
  }
  // One parse and one graph serve both analyses: the value analysis decides
  // the conditions, and the prune reads those decisions.
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_only(text, dialect);
  const auto graph = control_flow::edge_ir::build_scss_control_flow_graph(text, parse);
  if (!graph) return plan;
  control_flow::value_analysis::ZavelScssEvalControlFlowValueAnalysisV0 analysis;
  if (!graph->blocks.empty()) {
    analysis = control_flow::value_analysis::analyze_scss_control_flow_graph_values(
        text, parse, *graph, initial, true);
  }
  std::unordered_map<std::string_view, std::size_t> starts;
  for (const auto& block : graph->blocks) {
    starts.insert_or_assign(block.block.node_key, block.block.source_span_start);
  }
  for (const auto& block : analysis.blocks) {
    if (!block.transfer_truthiness) continue;
    const bool truthy = *block.transfer_truthiness == "truthy";
    if (!truthy && *block.transfer_truthiness != "falsey") continue;
    const auto start = starts.find(block.node_key);
    if (start == starts.end()) continue;
    plan.branch_truths.insert_or_assign(start->second, truthy);
  }
  const auto prune =
      control_flow::prune_reachability::prune_scss_control_flow_graph(*graph, analysis);
  if (prune.converged) {
    std::set<std::size_t> reachable;
    for (const uint32_t id : prune.reachable_block_ids) {
      if (id < graph->blocks.size()) reachable.insert(graph->blocks[id].block.source_span_start);
    }
    plan.reachable_branch_starts = std::move(reachable);
  }
  plan.control_flow_counters.value_truthiness_count = plan.branch_truths.size();
  return plan;
}

StaticScssControlFlowBranchSelection static_scss_mixin_selected_control_flow_body(
    std::span<const StaticScssMixinControlFlowBranch> branches,
    const StaticScssControlFlowValuePrunePlan& plan) {
  if (branches.empty()) return {.kind = Selection::Kind::NoBranch};
  if (!plan.reachable_branch_starts) {
    if (plan.branch_truths.empty()) {
      return branches.front().condition ? Selection{} : taken(branches.front());
    }
    for (const StaticScssMixinControlFlowBranch& branch : branches) {
      if (!branch.condition) return taken(branch);
      const std::optional<bool> truth = decided_truth(plan, branch.start);
      if (!truth) return {};
      if (*truth) return taken(branch);
    }
    return {.kind = Selection::Kind::NoBranch};
  }
  const std::set<std::size_t>& reachable = *plan.reachable_branch_starts;
  if (reachable.empty()) return {.kind = Selection::Kind::NoBranch};
  for (const StaticScssMixinControlFlowBranch& branch : branches) {
    if (!reachable.contains(branch.start)) continue;
    if (!branch.condition) return taken(branch);
    if (plan.branch_truths.empty()) return {};
    const std::optional<bool> truth = decided_truth(plan, branch.start);
    if (!truth) return {};
    if (*truth) return taken(branch);
  }
  return {.kind = Selection::Kind::NoBranch};
}

std::optional<StaticScssMixinControlFlowRender>
render_static_scss_mixin_control_flow_body(std::string_view text, StyleDialect dialect,
                                           const StaticScssBindings& bindings) {
  if ((dialect != StyleDialect::Scss && dialect != StyleDialect::Sass) || !holds_if(text)) {
    return StaticScssMixinControlFlowRender{.text = std::string(text)};
  }
  return render_static_scss_mixin_control_flow_body_with_fuel(text, dialect, bindings,
                                                              MAX_STATIC_SCSS_CONTROL_FLOW_PASSES);
}

std::optional<StaticScssMixinControlFlowRender>
render_static_scss_mixin_control_flow_body_with_fuel(std::string_view text, StyleDialect dialect,
                                                     const StaticScssBindings& bindings,
                                                     uint64_t fuel) {
  StaticScssControlFlowCounters counters;
  std::string current(text);
  // Each pass decides the outermost chains; the chains of a taken branch
  // come up in the next one.
  for (; fuel > 0; --fuel) {
    const auto tokens = zavel_parser::parse::tokenize(current, dialect).tokens;
    if (assigns_bound_variable(tokens, bindings)) return std::nullopt;
    std::vector<StaticScssMixinControlFlowChain> chains;
    for (std::size_t at = 0; at < tokens.size(); ++at) {
      if (!is_at_keyword(tokens[at], "@if")) continue;
      auto chain = static_scss_mixin_control_flow_chain(current, dialect, tokens, at);
      if (!chain) return std::nullopt;
      at = chain->next_index - 1;
      chains.push_back(std::move(*chain));
    }
    std::vector<edits::StaticStylesheetEvaluationEdit> changes;
    if (!chains.empty()) {
      // Every chain of one pass reads the same plan: it depends on the text
      // and the bindings alone, and of the text only on what comes before
      // the end of the top-level construct holding the last chain, since
      // the analyses carry values forward and into loops only.
      const std::size_t cut =
          end_of_enclosing_construct(tokens, chains.back().next_index, dialect, current.size());
      const auto plan = static_scss_control_flow_value_prune_plan(
          std::string_view(current).substr(0, cut), dialect, bindings);
      for (StaticScssMixinControlFlowChain& chain : chains) {
        counters += plan.control_flow_counters;
        Selection selection = static_scss_mixin_selected_control_flow_body(chain.branches, plan);
        if (selection.kind == Selection::Kind::Undecidable) return std::nullopt;
        changes.push_back(
            {.replacement = std::move(selection.body), .start = chain.start, .end = chain.end});
      }
    }
    if (changes.empty())
      return StaticScssMixinControlFlowRender{.text = std::move(current),
                                              .control_flow_counters = counters};
    auto rendered = edits::apply_static_stylesheet_evaluation_edits(current, std::move(changes));
    if (!rendered) return std::nullopt;
    current = std::move(*rendered);
    if (!holds_if(current)) {
      return StaticScssMixinControlFlowRender{.text = std::move(current),
                                              .control_flow_counters = counters};
    }
  }
  return std::nullopt;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_mixin_control_flow
