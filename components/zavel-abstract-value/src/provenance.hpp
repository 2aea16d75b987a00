// Why a class value has its shape, as an explanation tree: a root naming the
// operation that produced the value (from its widening tag, or from its kind
// when it has none) with a fixed English reason, and one child per explicit
// constraint the value keeps (prefix, suffix, minimum length, required and
// allowed characters). Input producers map the tree into their own reports.
//
// Invariants: the tree is two levels deep, a root and its constraint
// children, whatever the value; operations, kinds and reasons are constant
// texts, only details carry the value's own texts. The record owns a copy of
// the value. Pure functions, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_abstract_value::provenance {

/// One node of the tree. `operation`, `result_kind` and `reason` are views of
/// constants; `result_kind` is a kind label for the root and "constraint" for
/// its children.
struct AbstractClassValueProvenanceNodeV0 {
  std::string_view operation{};
  std::string_view result_kind{};
  std::optional<AbstractClassValueProvenanceV0> result_provenance{};
  std::optional<std::string> detail{};  // "name=value"
  std::string_view reason{};
  std::vector<AbstractClassValueProvenanceNodeV0> children{};
  bool operator==(const AbstractClassValueProvenanceNodeV0&) const = default;
};

/// The explanation of one value ("zavel-abstract-value.provenance-tree").
struct AbstractClassValueProvenanceTreeV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-abstract-value.provenance-tree";
  AbstractClassValueKind value_kind = AbstractClassValueKind::Top;  // written as its label
  AbstractClassValueV0 value{};
  std::optional<AbstractClassValueProvenanceV0> value_provenance{};
  AbstractClassValueProvenanceNodeV0 root{};
  bool operator==(const AbstractClassValueProvenanceTreeV0&) const = default;
};

/// The tree of `value`. The root's operation and reason come from the value's
/// widening tag when it has one (bottom, exact and finite sets never do),
/// else from its kind; its detail is "value=<text>" for an exact value,
/// "valueCount=<n>" for a finite set, "stateCount=<n>,transitionCount=<n>,key=<automaton key>"
/// for an automaton, and absent otherwise. Children, in this order, for the
/// constraints the value keeps: "prefixConstraint" (prefix=…),
/// "suffixConstraint" (suffix=…), "lengthConstraint" (minLength=…),
/// "characterMustConstraint" (mustChars=…, when some characters are
/// required) and "characterMayConstraint" (mayChars=…, whenever other
/// characters are excluded, even with none allowed). Total on any value,
/// however malformed; linear in its size.
AbstractClassValueProvenanceTreeV0
summarize_abstract_class_value_provenance_tree(const AbstractClassValueV0& value);

/// Writers: one JSON object per record, keys in declaration order, an absent
/// provenance or detail left out, "children" always written; the tree writes
/// "valueKind" as the kind label and "value" as the class value's own JSON.
void write_json(json_writer::JsonSink& sink, const AbstractClassValueProvenanceNodeV0& node);
void write_json(json_writer::JsonSink& sink, const AbstractClassValueProvenanceTreeV0& tree);

}  // namespace zavel_abstract_value::provenance
