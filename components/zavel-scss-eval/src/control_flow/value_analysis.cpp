/*
 * Works out which value each control-flow block contributes, lets those values flow through the
 * graph, and records the outcome per block with a truthiness label. A source is parsed and turned
 * into a graph, its lexical bindings are collected, each block gets a transfer from its header and
 * the loops around it, and then the fixpoint runs over all transfers at once. Blocks of plain CSS
 * are decided from the header alone. The lists of records, nesting, nodes and results share one
 * index, the block's position. The same analysis also feeds a summary that compares runs with and
 * without typed truthiness.
 */
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-abstract-value/src/typed_value.hpp"
#include "zavel-cascade/src/supports.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/blocks.hpp"
#include "zavel-scss-eval/src/control_flow/corpus_fixtures.hpp"
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"
#include "zavel-scss-eval/src/control_flow/header_values.hpp"
#include "zavel-scss-eval/src/control_flow/loop_values.hpp"
#include "zavel-scss-eval/src/control_flow/nesting.hpp"
#include "zavel-scss-eval/src/control_flow/typed_truthiness.hpp"
#include "zavel-scss-eval/src/lib.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <utility>

namespace zavel_scss_eval::control_flow::value_analysis {
namespace {

using model::ControlFlowBlockKind;
using model::ZavelScssEvalControlFlowBlockV0;
using transfer::ControlFlowTransferKind;
using transfer::ScssControlFlowBlockTransfer;
using zavel_abstract_value::AbstractCssValueV0;
using zavel_abstract_value::property_value::abstract_css_value_from_text;
using zavel_syntax::StyleDialect;
using Blocks = std::span<const ZavelScssEvalControlFlowBlockV0>;

// Stands for an undecided condition wherever a branch or loop cannot be settled statically.
const AbstractCssValueV0 TOP{AbstractCssValueV0::Top{}};

std::string_view trim(std::string_view text) { return zavel_value_lattice::trim_white_space(text); }

// Folds A to Z alone and independently of the locale, so the bytes of multi-byte characters pass
// through unchanged.
std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
  });
  return lower;
}

uint32_t position_of(const ZavelScssEvalControlFlowBlockV0& block) {
  return static_cast<uint32_t>(block.source_span_start);
}

ScssControlFlowBlockTransfer branch_condition(AbstractCssValueV0 value) {
  return {
      .kind = ControlFlowTransferKind::BranchCondition, .bindings = {}, .value = std::move(value)};
}

// The value of the static @supports decision of a condition: "true",
// "false", or top when undecided.
AbstractCssValueV0 supports_condition_value(std::string_view condition) {
  using zavel_cascade::supports::StaticSupportsEvalVerdictV0;
  const auto witness = zavel_cascade::supports::evaluate_static_supports_condition(
      normalize_supports_condition_for_native_css(condition),
      zavel_cascade::supports::ModernBrowser{});
  // The verdict is turned into the text of a Sass boolean, so the ordinary truthiness readers
  // label it like any other condition value.
  switch (witness.verdict) {
  case StaticSupportsEvalVerdictV0::AlwaysTrue:
    return abstract_css_value_from_text("true");
  case StaticSupportsEvalVerdictV0::AlwaysFalse:
    return abstract_css_value_from_text("false");
  case StaticSupportsEvalVerdictV0::Unknown:
    return TOP;
  }
  assert(false && "every verdict is handled");
  return TOP;
}

// The value of the first branch of an `if()` call: "true" for «else», the
// decision of a `supports()` test, top for anything else.
AbstractCssValueV0 if_function_value(std::string_view header) {
  // The depth keeps a colon inside parentheses from ending the test. In «supports(display: grid):
  // 1fr; else: 2fr» the first colon is at depth 1 and is skipped, the second is at depth 0 and
  // leaves the test «supports(display: grid)». A stray closing parenthesis is ignored, since
  // lowering an unsigned 0 would wrap.
  std::size_t depth = 0;
  for (std::size_t at = 0; at < header.size(); ++at) {
    const char byte = header[at];
    if (byte == '(') ++depth;
    if (byte == ')' && depth > 0) --depth;
    if (depth != 0) continue;
    // A semicolon at depth 0 ends the first branch before a test was found, so nothing can be
    // decided from it.
    if (byte == ';') return TOP;
    if (byte != ':') continue;
    const std::string_view test = trim(header.substr(0, at));
    if (lower_ascii(test) == "else") return abstract_css_value_from_text("true");
    const std::optional<std::string_view> inner = extract_named_function_inner(test, "supports");
    return inner ? supports_condition_value(*inner) : TOP;
  }
  return TOP;
}

// The transfer of a block of a CSS source: its conditional rules and if()
// calls, whose condition is decided from the header alone, since CSS has no
// variables for it to read and no loops.
ScssControlFlowBlockTransfer css_block_transfer(const ZavelScssEvalControlFlowBlockV0& block) {
  const std::string name = lower_ascii(block.at_rule_name);
  if (name == "@if" || name == "@when") {
    return branch_condition(native_css_when_header_value(block.header_text));
  }
  if (name == "if()") return branch_condition(if_function_value(block.header_text));
  // The chain before a CSS @else is not consulted: its value is top even where the condition
  // before it was decided.
  if (name == "@else") return branch_condition(TOP);
  return {};
}

// The index among `earlier[0, end)` of the block just before `block` in its
// own body, passing over the blocks nested in that one; none when the walk
// meets a block that holds `block` first.
std::optional<std::size_t> previous_sibling_in(Blocks earlier, std::size_t end,
                                               const ZavelScssEvalControlFlowBlockV0& block) {
  std::optional<std::size_t> candidate;
  for (std::size_t at = end; at-- > 0;) {
    const ZavelScssEvalControlFlowBlockV0& before = earlier[at];
    // A block that ends after this one starts holds it, so the walk has reached the enclosing
    // body: for a block starting at 40, an @if spanning 0 to 90 stops the search.
    if (before.source_span_end > block.source_span_start) break;
    if (candidate && before.source_span_end <= earlier[*candidate].source_span_start) break;
    candidate = at;
  }
  return candidate;
}

// A plain @else runs when every condition of its chain is falsey: "false"
// once one is truthy, "true" when all are falsey, top when some stay
// undecided; a pass-through without a chain.
ScssControlFlowBlockTransfer plain_else_transfer(const ZavelScssEvalControlFlowBlockV0& block,
                                                 Blocks earlier,
                                                 const lexical::LexicalScssBindings& lexical) {
  // `chain` and `conditions` grow in step, nearest block first, so the same index names a block
  // and its condition. The pointers go into `earlier`, which must stay unchanged meanwhile.
  std::vector<const ZavelScssEvalControlFlowBlockV0*> chain;
  std::vector<std::string> conditions;
  const ZavelScssEvalControlFlowBlockV0* current = &block;
  std::size_t end = earlier.size();
  while (const std::optional<std::size_t> previous = previous_sibling_in(earlier, end, *current)) {
    const ZavelScssEvalControlFlowBlockV0& before = earlier[*previous];
    const std::string name = lower_ascii(before.at_rule_name);
    if (name == "@else") {
      std::optional<std::string> condition =
          blocks::scss_else_if_header_condition(before.header_text);
      // An @else without a condition closes a chain of its own, so it and whatever stands before
      // it do not belong to this one.
      if (!condition) break;
      chain.push_back(&before);
      conditions.push_back(std::move(*condition));
    } else if (name == "@if") {
      // The @if opens the chain, so its condition is the last one to collect.
      chain.push_back(&before);
      conditions.push_back(before.header_text);
      break;
    } else {
      break;
    }
    current = &before;
    end = *previous;
  }
  if (conditions.empty()) return {};
  bool undecided = false;
  // Counting down restores source order. One truthy condition settles the result even after an
  // undecided one: undecided then truthy gives "false", falsey then undecided gives top, falsey
  // twice gives "true".
  for (std::size_t at = conditions.size(); at-- > 0;) {
    // Each condition is evaluated where its own block stands, not at the @else, so that it sees
    // the variables visible to it there.
    const uint32_t position = position_of(*chain[at]);
    const AbstractCssValueV0 value = header_values::scss_header_value_from_bindings(
        conditions[at],
        lexical.visible_at(position,
                           static_stylesheet::variables::variable_names_in_text(conditions[at])));
    // The label is read from the text here whatever truthiness reading the caller asked for, so a
    // transfer's value does not depend on that choice.
    const std::optional<std::string_view> label = transfer::scss_static_truthiness_label(value);
    if (label == "truthy") return branch_condition(abstract_css_value_from_text("false"));
    if (!label) undecided = true;
  }
  return branch_condition(undecided ? TOP : abstract_css_value_from_text("true"));
}

bool is_while_loop(const ZavelScssEvalControlFlowBlockV0& block) {
  return lower_ascii(block.at_rule_name) == "@while";
}

// Both bounds are exclusive: a loop does not hold its own start, so its header is not evaluated
// with the variables it binds itself.
bool holds_strictly(const ZavelScssEvalControlFlowBlockV0& loop, uint32_t position) {
  return loop.kind == ControlFlowBlockKind::Loop && loop.source_span_start < position &&
         position < loop.source_span_end;
}

// The variables whose values the transfer of `block` may read, as written:
// those its header refers to, and a @while's body, whose step it reads; the
// same for each loop of `earlier` that holds it, whose values it sees.
std::vector<std::string> variables_read_by_transfer(std::string_view source,
                                                    const ZavelScssEvalControlFlowBlockV0& block,
                                                    Blocks earlier) {
  // These names are all that `contextual_control_flow_bindings` passes to the lexical lookup. If a
  // transfer starts to read further text, the names in that text must be collected here too, or
  // they are not looked up for it.
  std::vector<std::string> names;
  const auto add_names_in = [&](std::string_view text) {
    std::ranges::move(static_stylesheet::variables::variable_names_in_text(text),
                      std::back_inserter(names));
  };
  const auto add_names_of = [&](const ZavelScssEvalControlFlowBlockV0& reader) {
    add_names_in(reader.header_text);
    // The span is checked first because `substr` throws for a start past the end, and a reversed
    // span would wrap the length to a huge number. A loop with such a span adds the names of its
    // header alone.
    if (is_while_loop(reader) && reader.source_span_start <= reader.source_span_end &&
        reader.source_span_end <= source.size()) {
      add_names_in(source.substr(reader.source_span_start,
                                 reader.source_span_end - reader.source_span_start));
    }
  };
  add_names_of(block);
  for (const ZavelScssEvalControlFlowBlockV0& loop : earlier) {
    if (holds_strictly(loop, position_of(block))) add_names_of(loop);
  }
  // `unique` drops neighbours that are equal, so the sort has to come first. Repeats are common,
  // since the header of a @while lies inside the span that was read as well.
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<ZavelScssEvalControlFlowBindingValueV0>
binding_records(const std::vector<loop_values::ScssControlFlowBindingValue>& bindings) {
  std::vector<ZavelScssEvalControlFlowBindingValueV0> records;
  for (const loop_values::ScssControlFlowBindingValue& binding : bindings) {
    records.push_back({.name = binding.name,
                       .value = binding.value,
                       .value_kind = abstract_css_value_kind_label(binding.value)});
  }
  return records;
}

std::optional<std::string_view> transfer_truthiness(const ScssControlFlowBlockTransfer& transfer,
                                                    bool typed_truthiness) {
  // Values bound by @for and @each are no conditions, and a pass-through has no value of its own,
  // so neither gets a label even if its value would have one.
  if (transfer.kind != ControlFlowTransferKind::BranchCondition &&
      transfer.kind != ControlFlowTransferKind::LoopCondition) {
    return std::nullopt;
  }
  // The typed label wins and the text label is the fallback, so asking for typed truthiness can
  // add or replace a label but never lose one.
  if (typed_truthiness) {
    if (auto label = typed_truthiness::typed_truthiness_label(transfer.value)) return label;
  }
  return transfer::scss_static_truthiness_label(transfer.value);
}

// The blocks a block's transfer reads among those before it: the blocks it
// lies in, outermost first, and the blocks before it in its own @if/@else
// chain. Handing over only these keeps the analysis from rescanning every
// earlier block for every block.
std::vector<ZavelScssEvalControlFlowBlockV0>
relevant_earlier_blocks(Blocks blocks, const std::vector<nesting::ControlFlowBlockNesting>& nesting,
                        uint32_t index) {
  // Both walks run backwards and are turned round, so the result is in source order. For block 9
  // with parents 3 and 0 and chain members 7 and 5, the list becomes 0, 3, 5, 7. The order
  // matters: inner loops must come after outer ones when bindings are built, and the @else walk
  // starts from the back.
  std::vector<uint32_t> picked;
  for (std::optional<uint32_t> parent = nesting[index].parent; parent;
       parent = nesting[*parent].parent) {
    picked.push_back(*parent);
  }
  std::ranges::reverse(picked);
  std::vector<uint32_t> chain;
  uint32_t current = index;
  while (const std::optional<uint32_t> previous = nesting[current].previous_sibling) {
    if (!nesting::continues_chain(blocks[*previous], blocks[current])) break;
    chain.push_back(*previous);
    current = *previous;
  }
  picked.insert(picked.end(), chain.rbegin(), chain.rend());
  std::vector<ZavelScssEvalControlFlowBlockV0> earlier;
  earlier.reserve(picked.size());
  for (const uint32_t at : picked) earlier.push_back(blocks[at]);
  return earlier;
}

// The samples cover a length, a percentage, a colour, a keyword, a quoted
// string and a value only the browser knows.
constexpr std::string_view TYPED_WITNESS_SAMPLES[] = {"0px",  "50%",       "red",
                                                      "true", "\"hello\"", "var(--gap)"};

struct AdvisoryComparison {
  std::string_view left;
  zavel_abstract_value::CssValueComparison comparison;
  std::string_view right;
};

// One comparison across convertible units, one within a unit, and one the
// typed payloads cannot decide (a font-relative length).
constexpr AdvisoryComparison TYPED_WITNESS_COMPARISONS[] = {
    {"1in", zavel_abstract_value::CssValueComparison::Equal, "96px"},
    {"2px", zavel_abstract_value::CssValueComparison::Greater, "1px"},
    {"1em", zavel_abstract_value::CssValueComparison::Equal, "16px"},
};

// Whether the typed payload of some block's transfer value decides its
// truthiness.
bool has_typed_decided_block(const ZavelScssEvalControlFlowValueAnalysisV0& analysis) {
  // Pass-through blocks carry no transfer value and are skipped. One decided block is enough, so a
  // fixture counts once however many it has.
  return std::ranges::any_of(
      analysis.blocks, [](const ZavelScssEvalControlFlowValueBlockV0& block) {
        return block.transfer_value &&
               typed_truthiness::typed_truthiness_label(*block.transfer_value).has_value();
      });
}

using json_record::field;

constexpr auto BINDING_VALUE = json_record::table<ZavelScssEvalControlFlowBindingValueV0>(
    field("name", &ZavelScssEvalControlFlowBindingValueV0::name),
    field("value", &ZavelScssEvalControlFlowBindingValueV0::value),
    field("valueKind", &ZavelScssEvalControlFlowBindingValueV0::value_kind));

// A member without an entry here does not reach the output. It would also go unnoticed by the
// divergence count of the typed witness, which compares the serialized bytes of two analyses.
constexpr auto VALUE_BLOCK = json_record::table<ZavelScssEvalControlFlowValueBlockV0>(
    field("nodeKey", &ZavelScssEvalControlFlowValueBlockV0::node_key),
    field("kind", &ZavelScssEvalControlFlowValueBlockV0::kind),
    field("transferKind", &ZavelScssEvalControlFlowValueBlockV0::transfer_kind),
    field("transferValue", &ZavelScssEvalControlFlowValueBlockV0::transfer_value),
    field("transferValueKind", &ZavelScssEvalControlFlowValueBlockV0::transfer_value_kind),
    field("transferTruthiness", &ZavelScssEvalControlFlowValueBlockV0::transfer_truthiness),
    field("predecessorNodeKeys", &ZavelScssEvalControlFlowValueBlockV0::predecessor_node_keys),
    field("loopCarriedBindings", &ZavelScssEvalControlFlowValueBlockV0::loop_carried_bindings),
    field("loopCarriedBindingValues",
          &ZavelScssEvalControlFlowValueBlockV0::loop_carried_binding_values),
    field("inputValue", &ZavelScssEvalControlFlowValueBlockV0::input_value),
    field("inputValueKind", &ZavelScssEvalControlFlowValueBlockV0::input_value_kind),
    field("outputValue", &ZavelScssEvalControlFlowValueBlockV0::output_value),
    field("outputValueKind", &ZavelScssEvalControlFlowValueBlockV0::output_value_kind));

constexpr auto VALUE_ANALYSIS = json_record::table<ZavelScssEvalControlFlowValueAnalysisV0>(
    field("schemaVersion", &ZavelScssEvalControlFlowValueAnalysisV0::schema_version),
    field("product", &ZavelScssEvalControlFlowValueAnalysisV0::product),
    field("mode", &ZavelScssEvalControlFlowValueAnalysisV0::mode),
    field("dialect", &ZavelScssEvalControlFlowValueAnalysisV0::dialect),
    field("valueType", &ZavelScssEvalControlFlowValueAnalysisV0::value_type),
    field("maxIterations", &ZavelScssEvalControlFlowValueAnalysisV0::max_iterations),
    field("converged", &ZavelScssEvalControlFlowValueAnalysisV0::converged),
    field("iterationCount", &ZavelScssEvalControlFlowValueAnalysisV0::iteration_count),
    field("blockCount", &ZavelScssEvalControlFlowValueAnalysisV0::block_count),
    field("backEdgeCount", &ZavelScssEvalControlFlowValueAnalysisV0::back_edge_count),
    field("loopCarriedBindingCount",
          &ZavelScssEvalControlFlowValueAnalysisV0::loop_carried_binding_count),
    field("widenedToTopCount", &ZavelScssEvalControlFlowValueAnalysisV0::widened_to_top_count),
    field("flatCssCfgBuilt", &ZavelScssEvalControlFlowValueAnalysisV0::flat_css_cfg_built),
    field("mergedCrossFileGraph",
          &ZavelScssEvalControlFlowValueAnalysisV0::merged_cross_file_graph),
    field("blocks", &ZavelScssEvalControlFlowValueAnalysisV0::blocks));

constexpr auto TYPED_KIND_COUNT = json_record::table<ZavelScssEvalTypedValueKindCountV0>(
    field("kind", &ZavelScssEvalTypedValueKindCountV0::kind),
    field("count", &ZavelScssEvalTypedValueKindCountV0::count));

using TypedWitness = ZavelScssEvalTypedValueLatticeWitnessV0;
constexpr auto TYPED_WITNESS = json_record::table<TypedWitness>(
    field("schemaVersion", &TypedWitness::schema_version), field("product", &TypedWitness::product),
    field("mode", &TypedWitness::mode), field("valueType", &TypedWitness::value_type),
    field("payloadType", &TypedWitness::payload_type), field("policy", &TypedWitness::policy),
    field("sampleValueCount", &TypedWitness::sample_value_count),
    field("typedPayloadCount", &TypedWitness::typed_payload_count),
    field("rawValueCount", &TypedWitness::raw_value_count),
    field("untypedExactOrFiniteCount", &TypedWitness::untyped_exact_or_finite_count),
    field("typedCoverageBasisPoints", &TypedWitness::typed_coverage_basis_points),
    field("typedAdvisoryComparisonCount", &TypedWitness::typed_advisory_comparison_count),
    field("typedAdvisoryTrueCount", &TypedWitness::typed_advisory_true_count),
    field("divergenceCount", &TypedWitness::divergence_count),
    field("corpusFixtureCount", &TypedWitness::corpus_fixture_count),
    field("typedDecidedFixtureCount", &TypedWitness::typed_decided_fixture_count),
    field("typedPruneConsumerEnabled", &TypedWitness::typed_prune_consumer_enabled),
    field("typeKindCounts", &TypedWitness::type_kind_counts));

}  // namespace

// Gives the text between the parentheses when `text` is one single call of `name`. The result is a
// view into `text`, so it must not outlive it.
std::optional<std::string_view> extract_named_function_inner(std::string_view text,
                                                             std::string_view name) {
  const std::string_view trimmed = trim(text);
  if (!zavel_syntax::keyword::CssKeywordText(trimmed).strip_prefix(name)) return std::nullopt;
  std::size_t open = name.size();
  while (open < trimmed.size() && std::isspace(static_cast<unsigned char>(trimmed[open])) != 0) {
    ++open;
  }
  // Requiring the parenthesis here also turns down longer names that merely begin with `name`:
  // «supports-x(a)» has a hyphen at this place.
  if (open >= trimmed.size() || trimmed[open] != '(') return std::nullopt;
  std::size_t depth = 0;
  for (std::size_t at = open; at < trimmed.size(); ++at) {
    if (trimmed[at] == '(') ++depth;
    // The scan starts on an opening parenthesis, so the depth is at least 1 at the first closing
    // one and cannot wrap. In «supports((a) or (b))» it returns to 0 at the last character and
    // gives «(a) or (b)».
    if (trimmed[at] != ')' || --depth != 0) continue;
    // Anything after the closing parenthesis means the text is more than one call: «supports(a)
    // and supports(b)» closes after the first group and gives none, not a half-read condition.
    if (!trim(trimmed.substr(at + 1)).empty()) return std::nullopt;
    return trimmed.substr(open + 1, at - open - 1);
  }
  return std::nullopt;
}

// Wraps a bare condition once: «display: grid» becomes «(display: grid)» and «not (a)» becomes
// «(not (a))», while a text that already opens with a parenthesis, such as «(a) and (b)», keeps
// its form.
std::string normalize_supports_condition_for_native_css(std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (trimmed.starts_with('(')) return std::string(trimmed);
  return "(" + std::string(trimmed) + ")";
}

// Decides a header that is a single `supports()` call. Other tests and combinations of several
// calls are left at top.
AbstractCssValueV0 native_css_when_header_value(std::string_view header) {
  const std::optional<std::string_view> inner = extract_named_function_inner(header, "supports");
  return inner ? supports_condition_value(*inner) : TOP;
}

static_stylesheet::variables::ScssVariableBindings
contextual_control_flow_bindings(std::string_view source, uint32_t position, Blocks earlier,
                                 const lexical::LexicalScssBindings& lexical,
                                 std::span<const std::string> names) {
  // Starts from the lexical values and lays the variables of the enclosing loops over them.
  // `earlier` must list outer loops before inner ones: each loop is evaluated with the bindings
  // gathered so far, so the header of an inner @for can read the variable of the @each around it,
  // and the inner loop wins where both bind the same name.
  static_stylesheet::variables::ScssVariableBindings bindings = lexical.visible_at(position, names);
  for (const ZavelScssEvalControlFlowBlockV0& block : earlier) {
    // `earlier` may also hold members of an @if chain, which bind nothing for this position.
    if (!holds_strictly(block, position)) continue;
    const std::vector<loop_values::ScssControlFlowBindingValue> carried =
        is_while_loop(block)
            ? loop_values::while_loop_carried_binding_values(source, block, bindings)
            : loop_values::loop_carried_binding_values(block.header_text, bindings);
    for (const loop_values::ScssControlFlowBindingValue& binding : carried) {
      // Overwriting is intended: inside the loop its variable hides a declaration of the same name
      // outside. The values of one loop were all computed before the first is stored, so they do
      // not influence each other here.
      bindings.insert_or_assign(
          static_stylesheet::variables::canonical_scss_variable_name(binding.name), binding.value);
    }
  }
  return bindings;
}

ScssControlFlowBlockTransfer
control_flow_transfer_for_block(std::string_view source, StyleDialect dialect,
                                const ZavelScssEvalControlFlowBlockV0& block, Blocks earlier,
                                const lexical::LexicalScssBindings& lexical) {
  // For CSS the source, the earlier blocks and the bindings play no part, so callers may pass them
  // empty.
  if (dialect == StyleDialect::Css) return css_block_transfer(block);
  const uint32_t position = position_of(block);
  const static_stylesheet::variables::ScssVariableBindings bindings =
      contextual_control_flow_bindings(source, position, earlier, lexical,
                                       variables_read_by_transfer(source, block, earlier));
  const std::string name = lower_ascii(block.at_rule_name);
  const auto header_value = [&](std::string_view header) {
    return header_values::scss_header_value_with_bindings(header, lexical, position, bindings);
  };
  if (name == "@if") return branch_condition(header_value(block.header_text));
  // An @else with a condition is an ordinary branch on that condition. A plain one has nothing to
  // evaluate and takes its value from the conditions before it.
  if (name == "@else") {
    if (const auto condition = blocks::scss_else_if_header_condition(block.header_text)) {
      return branch_condition(header_value(*condition));
    }
    return plain_else_transfer(block, earlier, lexical);
  }
  if (name == "@for" || name == "@each") {
    // Both results come from the same header and bindings: one value per loop variable for the
    // blocks inside, and one value for the loop that joins the flow.
    return {.kind = ControlFlowTransferKind::LoopCarriedBindings,
            .bindings = loop_values::loop_carried_binding_values(block.header_text, bindings),
            .value = loop_values::loop_carried_value(block.header_text, bindings)};
  }
  if (name == "@while") {
    std::vector<loop_values::ScssControlFlowBindingValue> carried =
        loop_values::while_loop_carried_binding_values(source, block, bindings);
    // Carried bindings mean that a variable changes from pass to pass, so one evaluation of the
    // condition would not hold for all of them. With «@while $i > 0» and a carried $i the
    // condition may hold at first and fail later, hence top. Without any, the header is evaluated
    // like that of an @if. The test must come before the bindings are moved below.
    AbstractCssValueV0 value = carried.empty() ? header_value(block.header_text) : TOP;
    return {.kind = ControlFlowTransferKind::LoopCondition,
            .bindings = std::move(carried),
            .value = std::move(value)};
  }
  // Any other rule name adds nothing to the flow.
  return {};
}

std::optional<std::string_view>
native_css_block_transfer_truthiness(const ZavelScssEvalControlFlowBlockV0& block) {
  // The block is read by the CSS rules without a check of the dialect, so callers must pass blocks
  // of CSS sources. An undecided condition gives none, and so does a block that is no condition.
  return transfer_truthiness(css_block_transfer(block), true);
}

std::optional<ZavelScssEvalControlFlowValueAnalysisV0>
analyze_scss_control_flow_values_with_truthiness_consumer(
    std::string_view source, StyleDialect dialect,
    const static_stylesheet::variables::ScssVariableBindings& initial_bindings,
    bool typed_truthiness) {
  // Less is turned away before the cost of parsing. None therefore means either Less or a source
  // for which no graph was built.
  if (dialect == StyleDialect::Less) return std::nullopt;
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_only(source, dialect);
  const std::optional<model::ZavelScssEvalControlFlowGraphV0> graph =
      edge_ir::build_scss_control_flow_graph(source, parse);
  if (!graph) return std::nullopt;
  return analyze_scss_control_flow_graph_values(source, parse, *graph, initial_bindings,
                                                typed_truthiness);
}

// `parse` and `graph` must both stem from this very `source`: block spans are used as offsets into
// it and the bindings are collected from the parse.
ZavelScssEvalControlFlowValueAnalysisV0 analyze_scss_control_flow_graph_values(
    std::string_view source, const zavel_parser::parse::ParseResult& parse,
    const model::ZavelScssEvalControlFlowGraphV0& graph,
    const static_stylesheet::variables::ScssVariableBindings& initial_bindings,
    bool typed_truthiness) {
  const StyleDialect dialect = parse.dialect;
  const std::size_t count = graph.blocks.size();

  std::vector<ZavelScssEvalControlFlowBlockV0> records;
  records.reserve(count);
  for (const model::ZavelScssEvalControlFlowGraphBlockV0& block : graph.blocks) {
    records.push_back(block.block);
  }
  // A block's id is its position in the list.
  std::vector<std::vector<uint32_t>> predecessors(count);
  for (const model::ZavelScssEvalControlFlowEdgeV0& edge : graph.edges) {
    // Edges without a target, or with an id beyond the list, are dropped before they are used as
    // an index. Later steps rely on this: each predecessor kept here is a valid position in
    // `records`.
    if (!edge.target_block_id || *edge.target_block_id >= count || edge.source_block_id >= count) {
      continue;
    }
    predecessors[*edge.target_block_id].push_back(edge.source_block_id);
  }
  for (std::vector<uint32_t>& list : predecessors) {
    // Two edges between the same pair of blocks count as one predecessor, and the ascending order
    // keeps the output independent of the order of edges.
    std::ranges::sort(list);
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }

  // Declared mixins and functions answer only existence calls, which a
  // header that passes no cheap test for one never holds; most sources have
  // none, and reading their callables is a pass over every Sass symbol.
  const bool asks_existence =
      std::ranges::any_of(records, [](const ZavelScssEvalControlFlowBlockV0& block) {
        return lexical::static_scss_metadata_exists_call_may_need_resolution(block.header_text);
      });
  lexical::LexicalScssBindings lexical =
      lexical::collect_lexical_scss_bindings(source, parse, asks_existence);
  // Values handed in by the caller have no declaration in the source, so both positions are 0.
  // They must be added before the loop below, whose transfers read `lexical`.
  for (const auto& [name, value] : initial_bindings) lexical.push(name, 0, 0, value);

  const std::vector<nesting::ControlFlowBlockNesting> nesting =
      nesting::control_flow_block_nesting(records);
  std::vector<transfer::ScssControlFlowAnalysisNode> nodes;
  nodes.reserve(count);
  // All transfers are computed before the fixpoint starts, from headers and bindings alone. Values
  // that flow along edges are not fed back into them, so a block's condition does not change while
  // the fixpoint runs.
  for (uint32_t at = 0; at < count; ++at) {
    const std::vector<ZavelScssEvalControlFlowBlockV0> earlier =
        relevant_earlier_blocks(records, nesting, at);
    nodes.push_back({.transfer = control_flow_transfer_for_block(source, dialect, records[at],
                                                                 earlier, lexical),
                     .block = records[at],
                     .predecessors = std::move(predecessors[at])});
  }

  transfer::ScssControlFlowFixpointResult fixpoint =
      transfer::run_scss_control_flow_fixpoint(nodes);
  // Fields not named here, such as the schema version, the mode and the pass limit, keep the
  // defaults of the record. The back-edge and binding counts are summed up in the loop below.
  ZavelScssEvalControlFlowValueAnalysisV0 analysis{.dialect = graph.dialect,
                                                   .converged = fixpoint.converged,
                                                   .iteration_count = fixpoint.iteration_count,
                                                   .block_count = count,
                                                   .widened_to_top_count =
                                                       fixpoint.widened_to_top_count};
  analysis.blocks.reserve(count);
  for (uint32_t at = 0; at < count; ++at) {
    const transfer::ScssControlFlowAnalysisNode& node = nodes[at];
    const bool is_pass_through = node.transfer.kind == ControlFlowTransferKind::PassThrough;
    ZavelScssEvalControlFlowValueBlockV0& block = analysis.blocks.emplace_back();
    block.node_key = node.block.node_key;
    block.kind = node.block.kind;
    block.transfer_kind = node.transfer.kind;
    // Leaving the value out lets a reader tell a block that contributes nothing from one whose
    // contribution is undecided, which is recorded as top.
    if (!is_pass_through) {
      block.transfer_value = node.transfer.value;
      block.transfer_value_kind = abstract_css_value_kind_label(node.transfer.value);
    }
    // The one place where the choice between typed and plain truthiness has an effect: all other
    // fields come out the same either way.
    block.transfer_truthiness = transfer_truthiness(node.transfer, typed_truthiness);
    for (const uint32_t predecessor : node.predecessors) {
      block.predecessor_node_keys.push_back(records[predecessor].node_key);
    }
    for (const loop_values::ScssControlFlowBindingValue& binding : node.transfer.bindings) {
      block.loop_carried_bindings.push_back(binding.name);
    }
    block.loop_carried_binding_values = binding_records(node.transfer.bindings);
    // The value is moved out of the fixpoint result, so its label has to be read from the block
    // and not from the entry left behind.
    block.input_value = std::move(fixpoint.input_values[at]);
    block.input_value_kind = abstract_css_value_kind_label(block.input_value);
    block.output_value = std::move(fixpoint.output_values[at]);
    block.output_value_kind = abstract_css_value_kind_label(block.output_value);
    // Counts blocks with a back edge, not edges, so a loop reached by two of them adds one.
    analysis.back_edge_count += node.block.has_back_edge ? 1 : 0;
    analysis.loop_carried_binding_count += node.transfer.bindings.size();
  }
  return analysis;
}

std::optional<ZavelScssEvalControlFlowValueAnalysisV0>
analyze_scss_control_flow_values(std::string_view source, StyleDialect dialect) {
  return analyze_scss_control_flow_values_with_truthiness_consumer(source, dialect, {}, true);
}

std::string serialized_value_analysis_bytes(
    const std::optional<ZavelScssEvalControlFlowValueAnalysisV0>& analysis) {
  // A missing analysis still gets a text, so two missing ones compare as equal.
  if (!analysis) return "null";
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, *analysis);
  return writer.take_text();
}

// Gathers three independent measurements: how many samples get a typed payload, how many
// comparisons the payloads can decide, and whether typed truthiness changes the analysis of the
// corpus. The last one analyses each fixture twice, which makes this far costlier than the first
// two.
ZavelScssEvalTypedValueLatticeWitnessV0 summarize_typed_value_lattice_witness() {
  using zavel_abstract_value::typed_value::abstract_css_typed_value_kind_label;
  TypedWitness witness;
  for (const std::string_view sample : TYPED_WITNESS_SAMPLES) {
    const AbstractCssValueV0 value = abstract_css_value_from_text(sample);
    ++witness.sample_value_count;
    if (std::holds_alternative<AbstractCssValueV0::Raw>(value.shape)) ++witness.raw_value_count;
    const auto* typed = typed_truthiness::typed_payload(value);
    // A null slot means a raw, top or bottom value. Such a sample counts in the total but not as
    // untyped, a count kept for exact and finite values that could have had a payload.
    if (typed == nullptr) continue;
    if (!*typed) {
      ++witness.untyped_exact_or_finite_count;
      continue;
    }
    ++witness.typed_payload_count;
    const std::string_view kind = abstract_css_typed_value_kind_label(**typed);
    const auto counted = std::ranges::find(witness.type_kind_counts, kind,
                                           &ZavelScssEvalTypedValueKindCountV0::kind);
    if (counted != witness.type_kind_counts.end()) {
      ++counted->count;
    } else {
      witness.type_kind_counts.push_back({.kind = kind, .count = 1});
    }
  }
  // Sorted by name, so the list does not depend on the order of the samples.
  std::ranges::sort(witness.type_kind_counts, {}, &ZavelScssEvalTypedValueKindCountV0::kind);
  uint64_t scaled = 0;
  // Guards the division against an empty sample list and the product against overflow; in either
  // case the field keeps its default. The division rounds down: 5 typed of 6 samples would give
  // 50000 / 6 = 8333.
  if (witness.sample_value_count > 0 &&
      !__builtin_mul_overflow(witness.typed_payload_count, uint64_t{10000}, &scaled)) {
    witness.typed_coverage_basis_points = scaled / witness.sample_value_count;
  }

  for (const AdvisoryComparison& comparison : TYPED_WITNESS_COMPARISONS) {
    const std::optional<bool> decided =
        zavel_abstract_value::typed_value::compare_abstract_css_values_with_typed_payloads(
            abstract_css_value_from_text(comparison.left), comparison.comparison,
            abstract_css_value_from_text(comparison.right));
    // A comparison the payloads cannot decide enters neither count, so the number of true ones can
    // be held against the number of decided ones.
    if (!decided) continue;
    ++witness.typed_advisory_comparison_count;
    if (*decided) ++witness.typed_advisory_true_count;
  }

  for (const corpus_fixtures::ScssControlFlowCorpusRowV0& row :
       corpus_fixtures::scss_control_flow_oracle_corpus_rows()) {
    ++witness.corpus_fixture_count;
    // The two runs differ in the truthiness flag alone, so unequal bytes mean that the label of at
    // least one block changed. A fixture without an analysis gives the same text twice and is no
    // divergence.
    const auto untyped = analyze_scss_control_flow_values_with_truthiness_consumer(
        row.source, row.dialect, {}, false);
    const auto typed = analyze_scss_control_flow_values_with_truthiness_consumer(
        row.source, row.dialect, {}, true);
    if (serialized_value_analysis_bytes(untyped) != serialized_value_analysis_bytes(typed)) {
      ++witness.divergence_count;
    }
    if (typed && has_typed_decided_block(*typed)) ++witness.typed_decided_fixture_count;
  }
  return witness;
}

// Describes a string known exactly, as a list with that one value. The text is copied, so the
// facts do not depend on the caller's buffer.
zavel_abstract_value::ExternalStringTypeFactsV0 exact_string_type_facts(std::string_view text) {
  return {.kind = "exact", .values = std::vector<std::string>{std::string(text)}};
}

void write_json(json_writer::JsonSink& sink, const ZavelScssEvalTypedValueKindCountV0& count) {
  json_record::write_object(sink, count, TYPED_KIND_COUNT);
}

void write_json(json_writer::JsonSink& sink, const TypedWitness& witness) {
  json_record::write_object(sink, witness, TYPED_WITNESS);
}

// Records nest here: an analysis holds blocks and a block holds bindings. Each overload hands over
// the table of its own level, so a renamed or added key is a change to the table and not to these
// functions.
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalControlFlowBindingValueV0& binding) {
  json_record::write_object(sink, binding, BINDING_VALUE);
}

void write_json(json_writer::JsonSink& sink, const ZavelScssEvalControlFlowValueBlockV0& block) {
  json_record::write_object(sink, block, VALUE_BLOCK);
}

void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalControlFlowValueAnalysisV0& analysis) {
  json_record::write_object(sink, analysis, VALUE_ANALYSIS);
}

}  // namespace zavel_scss_eval::control_flow::value_analysis
