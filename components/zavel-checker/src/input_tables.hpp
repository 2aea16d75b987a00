// The field tables of the checker's JSON input records: the one list of each
// record's keys, which its reader follows and from which any writer of the
// records (the tests' and the fuzz target's) is made. Included only where
// records are read or written, since it brings the JSON record layer along.
//
// Invariant: a table's keys are in the order the record documents them, and
// every key a reader may take is in it.
#pragma once

#include "zavel-checker/src/inputs.hpp"

#include "json_record/src/record.hpp"

namespace zavel_checker::inputs::tables {

using json_record::defaulted;
using json_record::field;

inline constexpr auto CASCADE_DECLARATION =
    json_record::named_table<ZavelCheckerCascadeDeclarationInputV0>(
        "struct ZavelCheckerCascadeDeclarationInputV0",
        field("declarationId", &ZavelCheckerCascadeDeclarationInputV0::declaration_id),
        field("selector", &ZavelCheckerCascadeDeclarationInputV0::selector),
        field("property", &ZavelCheckerCascadeDeclarationInputV0::property),
        field("value", &ZavelCheckerCascadeDeclarationInputV0::value),
        field("sourceOrder", &ZavelCheckerCascadeDeclarationInputV0::source_order),
        defaulted("conditionContext", &ZavelCheckerCascadeDeclarationInputV0::condition_context),
        field("layerName", &ZavelCheckerCascadeDeclarationInputV0::layer_name),
        field("layerOrder", &ZavelCheckerCascadeDeclarationInputV0::layer_order),
        // Left out, the origin keeps the record's default, "author".
        defaulted("origin", &ZavelCheckerCascadeDeclarationInputV0::origin),
        field("important", &ZavelCheckerCascadeDeclarationInputV0::important),
        field("varReferences", &ZavelCheckerCascadeDeclarationInputV0::var_references));

inline constexpr auto CUSTOM_PROPERTY = json_record::named_table<ZavelCheckerCustomPropertyInputV0>(
    "struct ZavelCheckerCustomPropertyInputV0",
    field("name", &ZavelCheckerCustomPropertyInputV0::name),
    field("dependencies", &ZavelCheckerCustomPropertyInputV0::dependencies),
    field("guaranteedInvalid", &ZavelCheckerCustomPropertyInputV0::guaranteed_invalid));

inline constexpr auto CUSTOM_PROPERTY_REGISTRATION =
    json_record::named_table<ZavelCheckerCustomPropertyRegistrationInputV0>(
        "struct ZavelCheckerCustomPropertyRegistrationInputV0",
        field("name", &ZavelCheckerCustomPropertyRegistrationInputV0::name),
        field("syntax", &ZavelCheckerCustomPropertyRegistrationInputV0::syntax),
        field("inherits", &ZavelCheckerCustomPropertyRegistrationInputV0::inherits),
        field("initialValue", &ZavelCheckerCustomPropertyRegistrationInputV0::initial_value));

inline constexpr auto CASCADE_INPUT = json_record::named_table<ZavelCheckerCascadeInputV0>(
    "struct ZavelCheckerCascadeInputV0",
    field("declarations", &ZavelCheckerCascadeInputV0::declarations),
    field("customProperties", &ZavelCheckerCascadeInputV0::custom_properties),
    defaulted("customPropertyRegistrations",
              &ZavelCheckerCascadeInputV0::custom_property_registrations));

inline constexpr auto SMT_OBLIGATION = json_record::named_table<ZavelCheckerSmtObligationInputV0>(
    "struct ZavelCheckerSmtObligationInputV0",
    field("obligationId", &ZavelCheckerSmtObligationInputV0::obligation_id),
    field("l1Primitive", &ZavelCheckerSmtObligationInputV0::l1_primitive),
    field("canonicalTerms", &ZavelCheckerSmtObligationInputV0::canonical_terms));

inline constexpr auto SMT_INPUT = json_record::named_table<ZavelCheckerSmtInputV0>(
    "struct ZavelCheckerSmtInputV0", field("obligations", &ZavelCheckerSmtInputV0::obligations));

inline constexpr auto GRN_VERTEX = json_record::named_table<ZavelCheckerGrnVertexStateInputV0>(
    "struct ZavelCheckerGrnVertexStateInputV0",
    field("vertexId", &ZavelCheckerGrnVertexStateInputV0::vertex_id),
    field("selector", &ZavelCheckerGrnVertexStateInputV0::selector),
    field("property", &ZavelCheckerGrnVertexStateInputV0::property),
    field("state", &ZavelCheckerGrnVertexStateInputV0::state));

inline constexpr auto GRN_INPUT = json_record::named_table<ZavelCheckerGrnInputV0>(
    "struct ZavelCheckerGrnInputV0", field("vertices", &ZavelCheckerGrnInputV0::vertices));

using CouplingSpace = ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0;
inline constexpr auto COUPLING_SPACE = json_record::named_table<CouplingSpace>(
    "struct ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0",
    field("kEnv", &CouplingSpace::k_env), field("kDecl", &CouplingSpace::k_decl),
    field("kCycle", &CouplingSpace::k_cycle), field("kDirty", &CouplingSpace::k_dirty));

}  // namespace zavel_checker::inputs::tables
