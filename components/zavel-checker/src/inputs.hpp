// The records the checker's rule families read: those that arrive as JSON
// (the cascade, SMT and GRN inputs and a coupling space), each with its
// reader, and those their callers build in memory.
//
// Invariants: records are plain values, compared field by field; a reader
// keeps every text as written and fills an optional key left out with its
// documented default. The readers accept any key order, skip keys they do not
// know, and stop at the first fault with its path and place.
#pragma once

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-cascade/src/origin.hpp"

#include "json_reader/src/json_reader.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace zavel_checker::inputs {

// -- Read from JSON --------------------------------------------------------------------

/// One declaration the cascade rules look at. Keys: "declarationId",
/// "selector", "property", "value", "sourceOrder" (u32), "conditionContext"
/// (may be left out: empty), "layerName" and "layerOrder" (may be left out or
/// null: unlayered), "origin" (may be left out: "author"), "important",
/// "varReferences".
struct ZavelCheckerCascadeDeclarationInputV0 {
  std::string declaration_id{};
  std::string selector{};
  std::string property{};  // as written; a custom property starts with "--"
  std::string value{};
  uint32_t source_order = 0;
  // The conditions the declaration is nested in; two declarations share a
  // context only when the lists are equal element by element.
  std::vector<std::string> condition_context{};
  std::optional<std::string> layer_name{};
  std::optional<uint32_t> layer_order{};  // rank of the layer in layer order
  // Carried for the caller; no rule reads it.
  zavel_cascade::origin::CascadeOriginV0 origin = zavel_cascade::origin::CascadeOriginV0::Author;
  bool important = false;
  std::vector<std::string> var_references{};  // custom properties read through var()
  bool operator==(const ZavelCheckerCascadeDeclarationInputV0&) const = default;
};

/// A custom property and what its value references. Keys, all required:
/// "name", "dependencies", "guaranteedInvalid".
struct ZavelCheckerCustomPropertyInputV0 {
  std::string name{};
  std::vector<std::string> dependencies{};
  // Known to be guaranteed-invalid at computed-value time.
  bool guaranteed_invalid = false;
  bool operator==(const ZavelCheckerCustomPropertyInputV0&) const = default;
};

/// One @property rule of the same file. Keys: "name" (required), "syntax",
/// "inherits" (the descriptor's text as written), "initialValue", each of the
/// three optional texts left out or null when the rule has no such
/// descriptor.
struct ZavelCheckerCustomPropertyRegistrationInputV0 {
  std::string name{};
  std::optional<std::string> syntax{};
  std::optional<std::string> inherits{};
  std::optional<std::string> initial_value{};
  bool operator==(const ZavelCheckerCustomPropertyRegistrationInputV0&) const = default;
};

/// What the cascade family reads. Keys: "declarations", "customProperties"
/// (both required), "customPropertyRegistrations" (may be left out: empty).
struct ZavelCheckerCascadeInputV0 {
  std::vector<ZavelCheckerCascadeDeclarationInputV0> declarations{};
  std::vector<ZavelCheckerCustomPropertyInputV0> custom_properties{};
  std::vector<ZavelCheckerCustomPropertyRegistrationInputV0> custom_property_registrations{};
  bool operator==(const ZavelCheckerCascadeInputV0&) const = default;
};

/// One proof obligation. Keys, all required: "obligationId", "l1Primitive"
/// (the cascade proof primitive it belongs to), "canonicalTerms" (such as
/// "require:…" and "unknown:…" terms).
struct ZavelCheckerSmtObligationInputV0 {
  std::string obligation_id{};
  std::string l1_primitive{};
  std::vector<std::string> canonical_terms{};
  bool operator==(const ZavelCheckerSmtObligationInputV0&) const = default;
};

/// What the SMT family reads. Key: "obligations" (required).
struct ZavelCheckerSmtInputV0 {
  std::vector<ZavelCheckerSmtObligationInputV0> obligations{};
  bool operator==(const ZavelCheckerSmtInputV0&) const = default;
};

/// The state of one vertex of the network view of the cascade, read from
/// "applied", "losingButEligible", "inactive", "top".
enum class ZavelCheckerGrnVertexStateKindV0 : uint8_t {
  Applied = 0,
  LosingButEligible = 1,
  Inactive = 2,
  Top = 3,
};

constexpr std::array<std::string_view, 4> enum_texts(ZavelCheckerGrnVertexStateKindV0) {
  return {"applied", "losingButEligible", "inactive", "top"};
}

/// One vertex. Keys, all required: "vertexId", "selector", "property",
/// "state".
struct ZavelCheckerGrnVertexStateInputV0 {
  std::string vertex_id{};
  std::string selector{};
  std::string property{};
  ZavelCheckerGrnVertexStateKindV0 state = ZavelCheckerGrnVertexStateKindV0::Applied;
  bool operator==(const ZavelCheckerGrnVertexStateInputV0&) const = default;
};

/// What the GRN family reads. Key: "vertices" (required).
struct ZavelCheckerGrnInputV0 {
  std::vector<ZavelCheckerGrnVertexStateInputV0> vertices{};
  bool operator==(const ZavelCheckerGrnInputV0&) const = default;
};

/// The four couplings of one coupling space. Keys, all required (u64):
/// "kEnv", "kDecl", "kCycle", "kDirty".
struct ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0 {
  uint64_t k_env = 0;
  uint64_t k_decl = 0;
  uint64_t k_cycle = 0;
  uint64_t k_dirty = 0;
  bool
  operator==(const ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0&) const = default;
};

/// Readers of one JSON document holding exactly one record (white space may
/// surround it). A failure is the first fault met: "missing field `k`" after
/// the object that lacks a required key, "unknown variant `x`, expected one of
/// …" for an origin or a vertex state of no known text, "invalid type: …" for
/// a value of the wrong shape, each with the path to the value and its place.
template <class Record> using ReadResult = tl::expected<Record, json_reader::JsonReadError>;

[[nodiscard]] ReadResult<ZavelCheckerCascadeInputV0>
read_zavel_checker_cascade_input_v0(std::string_view json);
[[nodiscard]] ReadResult<ZavelCheckerSmtInputV0>
read_zavel_checker_smt_input_v0(std::string_view json);
[[nodiscard]] ReadResult<ZavelCheckerGrnInputV0>
read_zavel_checker_grn_input_v0(std::string_view json);
[[nodiscard]] ReadResult<ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0>
read_zavel_checker_multiscale_complexity_heuristic_coupling_space_input_v0(std::string_view json);

// -- Built by their callers ------------------------------------------------------------

/// A design-system compression candidate of the MDL family.
struct ZavelCheckerMdlCandidateInputV0 {
  std::string source_uri{};
  double total_bits = 0;
  double budget_bits = 0;
  bool operator==(const ZavelCheckerMdlCandidateInputV0&) const = default;
};

/// A dynamic class value of the M-tier family and the selectors it may name.
struct ZavelCheckerMTierInputV0 {
  zavel_abstract_value::AbstractClassValueV0 value{};
  std::vector<std::string> selector_universe{};
  bool operator==(const ZavelCheckerMTierInputV0&) const = default;
};

/// One item of the SMT layer-inversion input: a text and its texts. The
/// layer-inversion evaluator takes the items and ignores them.
struct ZavelCheckerSmtLayerInversionItemV0 {
  std::string label{};
  std::vector<std::string> terms{};
  bool operator==(const ZavelCheckerSmtLayerInversionItemV0&) const = default;
};

struct ZavelCheckerSmtLayerInversionInputV0 {
  std::vector<ZavelCheckerSmtLayerInversionItemV0> items{};
  bool operator==(const ZavelCheckerSmtLayerInversionInputV0&) const = default;
};

/// A workspace's coupling space before and after a change, as the multiscale
/// and RG-flow families read it.
struct ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0 {
  std::string workspace_path{};
  ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0 before{};
  ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0 after{};
  bool operator==(const ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0&) const = default;
};

struct ZavelCheckerRgFlowInputV0 {
  std::vector<ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0> items{};
  bool operator==(const ZavelCheckerRgFlowInputV0&) const = default;
};

/// A cascade primitive and the categorical role it is mapped to.
struct ZavelCheckerCategoricalPrimitiveRolePairInputV0 {
  std::string primitive_name{};
  std::string categorical_role{};
  bool operator==(const ZavelCheckerCategoricalPrimitiveRolePairInputV0&) const = default;
};

struct ZavelCheckerCategoricalRoleMappingInputV0 {
  std::string mapping_id{};
  std::vector<ZavelCheckerCategoricalPrimitiveRolePairInputV0> pairs{};
  bool operator==(const ZavelCheckerCategoricalRoleMappingInputV0&) const = default;
};

struct ZavelCheckerCategoricalInputV0 {
  std::vector<ZavelCheckerCategoricalRoleMappingInputV0> mappings{};
  bool operator==(const ZavelCheckerCategoricalInputV0&) const = default;
};

/// What the replica-ensemble family takes of one cross-file inconsistency
/// report: its recommendation, the mean and variance of its overlap
/// distribution, its number of top disagreement pairs and its three
/// mechanism fields.
struct ZavelCheckerReplicaEnsembleReportDigestV0 {
  std::string workspace_root{};
  std::string recommendation{};
  std::string mechanism_scope{};
  std::string product_surface{};
  double mean_q = 0;
  double variance_q = 0;
  uint64_t top_disagreement_pair_count = 0;
  bool default_product_decision_mechanism = false;
  bool operator==(const ZavelCheckerReplicaEnsembleReportDigestV0&) const = default;
};

struct ZavelCheckerReplicaEnsembleInputV0 {
  std::vector<ZavelCheckerReplicaEnsembleReportDigestV0> reports{};
  bool operator==(const ZavelCheckerReplicaEnsembleInputV0&) const = default;
};

/// What the demand-sliced family takes of one analysis report.
struct ZavelCheckerDemandSlicedReportDigestV0 {
  std::string report_id{};
  bool incremental_precision_parity_with_batch = false;
  bool reachability_fallback_applied = false;
  bool fact_fallback_applied = false;
  bool operator==(const ZavelCheckerDemandSlicedReportDigestV0&) const = default;
};

/// A registration the cascade family holds in force for a custom property.
struct ZavelCheckerActiveCustomPropertyRegistrationV0 {
  std::string name{};
  std::string syntax{};
  std::optional<std::string> initial_value{};
  bool inherits = false;
  bool operator==(const ZavelCheckerActiveCustomPropertyRegistrationV0&) const = default;
};

}  // namespace zavel_checker::inputs
