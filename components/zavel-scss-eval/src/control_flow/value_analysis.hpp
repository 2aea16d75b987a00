// The value analysis of one SCSS, indented Sass or CSS source: every block
// of its control-flow graph gets a transfer from its header (a condition's
// value, the values a loop binds, the static truth of a CSS @when, @else or
// if() branch), the bounded join fixpoint carries them along the graph, and
// the record "zavel-scss-eval.control-flow-value-analysis" says per block
// what flows in and out and whether its condition is truthy or falsey.
//
// Invariants: nothing fails; Less, and a source without a graph, give no
// record; an undecidable header gives top, never a guess. The source is
// parsed afresh on every call and nothing is kept. A block sees the values
// of the loops it lies in, not of those before it. Pure functions, any
// thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/control_flow/lexical.hpp"
#include "zavel-scss-eval/src/control_flow/model.hpp"
#include "zavel-scss-eval/src/control_flow/transfer.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_parser::parse {
struct ParseResult;
}

namespace zavel_scss_eval::control_flow::value_analysis {

/// A loop-carried binding as the record writes it.
struct ZavelScssEvalControlFlowBindingValueV0 {
  std::string name{};
  zavel_abstract_value::AbstractCssValueV0 value{};
  std::string_view value_kind{};  // static text
  bool operator==(const ZavelScssEvalControlFlowBindingValueV0&) const = default;
};

/// One block of the analysis.
struct ZavelScssEvalControlFlowValueBlockV0 {
  model::StableNodeKeyV0 node_key{};
  model::ControlFlowBlockKind kind = model::ControlFlowBlockKind::BranchIf;
  transfer::ControlFlowTransferKind transfer_kind = transfer::ControlFlowTransferKind::PassThrough;
  std::optional<zavel_abstract_value::AbstractCssValueV0> transfer_value{};  // none: pass-through
  std::optional<std::string_view> transfer_value_kind{};
  /// "truthy" or "falsey" for a decided condition; conditions only.
  std::optional<std::string_view> transfer_truthiness{};
  std::vector<model::StableNodeKeyV0> predecessor_node_keys{};  // ascending block position
  std::vector<std::string> loop_carried_bindings{};
  std::vector<ZavelScssEvalControlFlowBindingValueV0> loop_carried_binding_values{};
  zavel_abstract_value::AbstractCssValueV0 input_value{};
  std::string_view input_value_kind{};
  zavel_abstract_value::AbstractCssValueV0 output_value{};
  std::string_view output_value_kind{};
  bool operator==(const ZavelScssEvalControlFlowValueBlockV0&) const = default;
};

/// "zavel-scss-eval.control-flow-value-analysis".
struct ZavelScssEvalControlFlowValueAnalysisV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-scss-eval.control-flow-value-analysis";
  std::string_view mode = "oracleOnly";
  std::string_view dialect{};  // "css", "scss" or "sass"
  std::string_view value_type = "AbstractCssValueV0";
  uint64_t max_iterations = transfer::MAX_CONTROL_FLOW_FIXPOINT_ITERATIONS;
  bool converged = false;
  uint64_t iteration_count = 0;
  uint64_t block_count = 0;
  uint64_t back_edge_count = 0;
  uint64_t loop_carried_binding_count = 0;  // over both loop kinds of transfer
  uint64_t widened_to_top_count = 0;
  bool flat_css_cfg_built = true;
  bool merged_cross_file_graph = false;
  std::vector<ZavelScssEvalControlFlowValueBlockV0> blocks{};  // in block order
  bool operator==(const ZavelScssEvalControlFlowValueAnalysisV0&) const = default;
};

/// The analysis of `source` read as `dialect`, without initial bindings and
/// with typed truthiness read first.
std::optional<ZavelScssEvalControlFlowValueAnalysisV0>
analyze_scss_control_flow_values(std::string_view source, zavel_syntax::StyleDialect dialect);

/// The analysis with `initial_bindings` (canonical names) overriding the
/// source's own declarations of those names everywhere. `typed_truthiness`
/// only chooses how "transferTruthiness" is read: from the value's typed
/// payload first, or from its text alone.
std::optional<ZavelScssEvalControlFlowValueAnalysisV0>
analyze_scss_control_flow_values_with_truthiness_consumer(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    const static_stylesheet::variables::ScssVariableBindings& initial_bindings,
    bool typed_truthiness);

/// The analysis of `graph`, the graph of `source` built from `parse` (not
/// Less), for a caller that holds both already: the analysis reads the
/// source's declarations from that parse rather than parsing it again.
ZavelScssEvalControlFlowValueAnalysisV0 analyze_scss_control_flow_graph_values(
    std::string_view source, const zavel_parser::parse::ParseResult& parse,
    const model::ZavelScssEvalControlFlowGraphV0& graph,
    const static_stylesheet::variables::ScssVariableBindings& initial_bindings,
    bool typed_truthiness);

/// The transfer of `block` of `source`: `earlier` are the records of the
/// blocks before it (only those that enclose it, or that lead up to it in
/// its own @if/@else chain, are read).
transfer::ScssControlFlowBlockTransfer
control_flow_transfer_for_block(std::string_view source, zavel_syntax::StyleDialect dialect,
                                const model::ZavelScssEvalControlFlowBlockV0& block,
                                std::span<const model::ZavelScssEvalControlFlowBlockV0> earlier,
                                const lexical::LexicalScssBindings& lexical);

/// The "transferTruthiness" the analysis of a CSS source gives `block`, one
/// of its blocks, with typed truthiness read first. A CSS block's transfer
/// reads its own header alone, and its truthiness that transfer alone, not
/// the values the fixpoint carries: what a caller needing no more than this
/// reads without running the analysis.
std::optional<std::string_view>
native_css_block_transfer_truthiness(const model::ZavelScssEvalControlFlowBlockV0& block);

/// The bindings of `names` (any spelling) visible at `position`, with the
/// values of the loops among `earlier` whose span holds it strictly, inner
/// loops over outer ones. A transfer reads only the variables its texts
/// name, so it asks for those alone.
static_stylesheet::variables::ScssVariableBindings
contextual_control_flow_bindings(std::string_view source, uint32_t position,
                                 std::span<const model::ZavelScssEvalControlFlowBlockV0> earlier,
                                 const lexical::LexicalScssBindings& lexical,
                                 std::span<const std::string> names);

/// The argument text of a whole call of `name` (in any ASCII case, white
/// space before "("), untrimmed; none for anything else, text after the call
/// included. A view into `text`.
std::optional<std::string_view> extract_named_function_inner(std::string_view text,
                                                             std::string_view name);

/// The value of a CSS @when header: "true" or "false" for a `supports()`
/// call the static @supports evaluator decides, else top.
zavel_abstract_value::AbstractCssValueV0 native_css_when_header_value(std::string_view header);

/// `text` trimmed, wrapped in parentheses unless it starts with one.
std::string normalize_supports_condition_for_native_css(std::string_view text);

/// How many samples of the typed-value witness carry one typed payload kind.
struct ZavelScssEvalTypedValueKindCountV0 {
  std::string_view kind{};  // a typed-value kind label; static text
  uint64_t count = 0;
  bool operator==(const ZavelScssEvalTypedValueKindCountV0&) const = default;
};

/// "zavel-scss-eval.typed-value-lattice-witness": how many fixed sample
/// values carry a typed payload, a few comparisons decided across units, and
/// over the control-flow corpus whether reading truthiness off typed
/// payloads changes an analysis.
struct ZavelScssEvalTypedValueLatticeWitnessV0 {
  std::string_view schema_version = "1";
  std::string_view product = "zavel-scss-eval.typed-value-lattice-witness";
  std::string_view mode = "typedPayloadConsumerPreservationWitness";
  std::string_view value_type = "AbstractCssValueV0";
  std::string_view payload_type = "AbstractCssTypedValueV0";
  std::string_view policy = "typedPayloadConsumerStringOutputPreserved";
  uint64_t sample_value_count = 0;
  uint64_t typed_payload_count = 0;  // exact or finite-set samples with a payload
  uint64_t raw_value_count = 0;
  uint64_t untyped_exact_or_finite_count = 0;
  /// typed × 10000 / samples, rounded down; 0 without samples.
  uint64_t typed_coverage_basis_points = 0;
  uint64_t typed_advisory_comparison_count = 0;  // decided comparisons
  uint64_t typed_advisory_true_count = 0;
  /// Corpus fixtures whose analysis differs with and without the typed
  /// truthiness consumer.
  uint64_t divergence_count = 0;
  uint64_t corpus_fixture_count = 0;
  /// Corpus fixtures with a block decided by a typed payload.
  uint64_t typed_decided_fixture_count = 0;
  bool typed_prune_consumer_enabled = true;
  std::vector<ZavelScssEvalTypedValueKindCountV0> type_kind_counts{};  // ascending by kind
  bool operator==(const ZavelScssEvalTypedValueLatticeWitnessV0&) const = default;
};

/// The typed-value witness; the same on every call. Runs the value
/// analysis twice over every corpus fixture.
ZavelScssEvalTypedValueLatticeWitnessV0 summarize_typed_value_lattice_witness();

/// The string-type facts of kind "exact" whose single value is `text`,
/// every other fact absent: a node that assigns or appends that text.
zavel_abstract_value::ExternalStringTypeFactsV0 exact_string_type_facts(std::string_view text);

/// The record as compact JSON, or "null" without one.
std::string serialized_value_analysis_bytes(
    const std::optional<ZavelScssEvalControlFlowValueAnalysisV0>& analysis);

/// One JSON object per record, keys in field order.
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalControlFlowBindingValueV0& binding);
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalControlFlowValueBlockV0& block);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalControlFlowValueAnalysisV0& analysis);
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalTypedValueKindCountV0& count);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalTypedValueLatticeWitnessV0& witness);

}  // namespace zavel_scss_eval::control_flow::value_analysis
