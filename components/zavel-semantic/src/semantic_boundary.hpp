// The semantic boundary of one style file: its complete per-file semantic
// summary. From a path and a source text it parses the file, projects the
// facts into the parser contract facts, derives the semantic facts on top of
// them (which custom-property references and Sass symbols resolve inside the
// file and which selectors use them, the selector identity facts, the style
// context index), adds the design-token semantics, the selector identity
// engine and the promotion evidence, and states the lossless-CST contract:
// whether renaming and formatting consumers can rely on the tree's spans.
// Beside it: the declaration syntax of a file with its context index, and
// the runtime index facts a quick consumer checks.
//
// Invariant: parsing never fails, so a boundary always exists; nothing here
// reports an error. Each call parses its own source, keeps no state and owns
// every record it returns; thread-safe.
// Invariant: work grows with the file and its facts (declarations are
// indexed by name, offsets are looked up in one context index), never with
// their product.
#pragma once

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"
#include "zavel-semantic/src/design_tokens.hpp"
#include "zavel-semantic/src/evidence.hpp"
#include "zavel-semantic/src/parser_contract_facts.hpp"
#include "zavel-semantic/src/selector_identity.hpp"
#include "zavel-semantic/src/semantic_boundary_facts.hpp"
#include "zavel-semantic/src/types.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_parser::parse {
struct ParseResult;
}  // namespace zavel_parser::parse

namespace zavel_semantic {

/// Whether every span of the tree lies inside the source.
struct LosslessCstSpanInvariantsV0 {
  bool token_spans_within_source = false;
  bool node_spans_within_source = false;
  bool byte_span_contract_ready = false;  // both of the above
  bool operator==(const LosslessCstSpanInvariantsV0&) const = default;
};

/// What consumers of the tree's spans may rely on.
struct LosslessCstConsumerReadinessV0 {
  bool precise_rename_base_ready = false;      // both span invariants
  bool formatter_base_ready = false;           // both span invariants
  bool recovery_diagnostics_observed = false;  // the parse reported a diagnostic
  bool operator==(const LosslessCstConsumerReadinessV0&) const = default;
};

inline constexpr std::string_view LOSSLESS_CST_CONTRACT_PRODUCT =
    "zavel-semantic.lossless-cst-contract";

/// The lossless-CST contract of one parse. Schema version and product id
/// are constants the writer adds.
struct LosslessCstContractV0 {
  uint64_t source_byte_len = 0;
  uint64_t token_count = 0;
  uint64_t root_node_count = 0;
  uint64_t diagnostic_count = 0;
  LosslessCstSpanInvariantsV0 span_invariants{};
  LosslessCstConsumerReadinessV0 consumer_readiness{};
  bool operator==(const LosslessCstContractV0&) const = default;
};

/// The boundary of one file. Not written as a whole: callers write its
/// members, each through its own writer.
struct StyleSemanticBoundarySummaryV0 {
  parser_contract_facts::ParserBoundarySyntaxFactsV0 parser_facts{};
  StyleSemanticFactsV0 semantic_facts{};
  design_tokens::DesignTokenSemanticSummaryV0 design_token_semantics{};
  selector_identity::SelectorIdentityEngineSummaryV0 selector_identity_engine{};
  evidence::SemanticPromotionEvidenceSummaryV0 promotion_evidence{};
  LosslessCstContractV0 lossless_cst_contract{};
  std::string schema_version = "0";
  std::string language{};  // "css", "scss", "sass" or "less"
  bool operator==(const StyleSemanticBoundarySummaryV0&) const = default;
};

/// The boundary with the facts it was derived from.
struct StyleSemanticBoundaryWithFactsV0 {
  StyleSemanticBoundarySummaryV0 boundary{};
  zavel_parser::facts::ParsedStyleFacts facts{};
};

/// Only compared, never written.
struct StyleRuntimeIndexFactsV0 {
  std::string schema_version = "0";
  std::string product = "zavel-semantic.style-runtime-index-facts";
  std::string source_path{};
  std::string language{};
  std::vector<std::string> selector_names{};
  std::vector<std::string> custom_property_names{};  // declared and referenced together
  std::vector<std::string> custom_property_decl_names{};
  std::vector<std::string> custom_property_ref_names{};
  std::vector<std::string> keyframe_names{};
  std::vector<std::string> keyframe_reference_names{};
  std::vector<std::string> ready_surfaces{};
  bool operator==(const StyleRuntimeIndexFactsV0&) const = default;
};

/// The contract of a parse whose parser facts are `facts`: the span
/// invariants as the facts state them, the contract and both consumers ready
/// exactly when both hold, recovery observed when any diagnostic was.
LosslessCstContractV0
summarize_lossless_cst_contract(const parser_contract_facts::ParserLosslessCstFactsV0& facts);

/// The boundary of `source`, read in the dialect of `path`, with the facts
/// of its parse.
StyleSemanticBoundaryWithFactsV0
summarize_zavel_parser_style_semantic_boundary_with_facts_from_source(std::string_view path,
                                                                      std::string_view source);

/// The boundary alone.
StyleSemanticBoundarySummaryV0
summarize_zavel_parser_style_semantic_boundary_from_source(std::string_view path,
                                                           std::string_view source);

using ParserDeclarationSyntaxAndStyleContext = std::pair<
    std::vector<zavel_parser::public_product::syntax_index::ParserDeclarationSyntaxFactV0>,
    types::StyleContextIndexV0>;

/// The declarations of `result`, a parse of `source`, as the parser's
/// syntax index lists them, with the file's style context index.
ParserDeclarationSyntaxAndStyleContext
collect_parser_declaration_syntax_and_style_context_from_parse(
    std::string_view source, const zavel_parser::parse::ParseResult& result);

/// The same after parsing `source` in `dialect`.
ParserDeclarationSyntaxAndStyleContext
collect_parser_declaration_syntax_and_style_context_from_source(std::string_view source,
                                                                zavel_syntax::StyleDialect dialect);

/// The runtime index facts of the boundary of `source`; none unless `path`
/// ends exactly in ".sass", ".scss", ".less" or ".css" (".css" alone
/// included).
std::optional<StyleRuntimeIndexFactsV0>
summarize_style_runtime_index_facts_from_source(std::string_view path, std::string_view source);

/// Writers of the JSON forms, keys in field order in camel case; the
/// contract adds "schemaVersion" "0" and "product" first.
void write_json(json_writer::JsonSink& sink, const LosslessCstSpanInvariantsV0& invariants);
void write_json(json_writer::JsonSink& sink, const LosslessCstConsumerReadinessV0& readiness);
void write_json(json_writer::JsonSink& sink, const LosslessCstContractV0& contract);

}  // namespace zavel_semantic
