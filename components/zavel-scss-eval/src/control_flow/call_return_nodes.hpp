// The call-return IR of one SCSS or indented Sass source: a node per
// `@mixin` and `@function` declaration, per `@include` and function call,
// and per `@return`, with what is statically known of each, and the edges
// from a call to the declaration it reaches and from a function to its
// returns. This module holds the records, their order and keys, and which
// declaration contains a call or return.
//
// Invariants: a node's key depends only on its kind and its own span, so
// text edited after it leaves the key alone. Value kind labels are never
// stored: the JSON writers derive each from the value beside it, so a value
// and its label cannot disagree. Pure functions, any thread.
#pragma once

#include "green_tree/src/red.hpp"
#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/control_flow/model.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_scss_eval::control_flow::call_return_nodes {

/// The key family of call-return nodes.
inline constexpr std::string_view CALL_RETURN_FAMILY = "scss-call-return";

enum class CallReturnNodeKind : uint8_t {
  MixinDeclaration,
  MixinInclude,
  FunctionDeclaration,
  FunctionCall,
  FunctionReturn,
};
constexpr std::array<std::string_view, 5> enum_texts(CallReturnNodeKind) {
  return {"mixinDeclaration", "mixinInclude", "functionDeclaration", "functionCall",
          "functionReturn"};
}

/// "mixin", "function" or "return".
std::string_view call_return_symbol_kind(CallReturnNodeKind kind);
/// "declaration", "call" or "return".
std::string_view call_return_role(CallReturnNodeKind kind);
bool is_declaration_kind(CallReturnNodeKind kind);
bool is_call_kind(CallReturnNodeKind kind);

enum class CallReturnEdgeKind : uint8_t { FunctionCall, MixinCall, FunctionReturn };
constexpr std::array<std::string_view, 3> enum_texts(CallReturnEdgeKind) {
  return {"functionCall", "mixinCall", "functionReturn"};
}

/// One parameter of a declaration, «$size: 10px» say.
struct ZavelScssEvalCallParameterValueV0 {
  std::string name{};  // «$size»
  std::optional<std::string> default_value_text{};
  std::optional<zavel_abstract_value::AbstractCssValueV0> default_value{};
  bool operator==(const ZavelScssEvalCallParameterValueV0&) const = default;
};

/// One argument of a call; a positional one has no name.
struct ZavelScssEvalCallArgumentValueV0 {
  std::optional<std::string> name{};  // «$x» of «$x: 1»
  std::string text{};
  zavel_abstract_value::AbstractCssValueV0 value{};
  bool operator==(const ZavelScssEvalCallArgumentValueV0&) const = default;
};

/// One local variable of a function, counted in its scope span.
struct ZavelScssEvalCallLocalBindingV0 {
  std::string name{};  // as written, «$x»
  uint64_t source_span_start = 0;
  uint64_t source_span_end = 0;  // of the name
  uint64_t scope_span_start = 0;
  uint64_t scope_span_end = 0;
  std::string value_text{};
  zavel_abstract_value::AbstractCssValueV0 value{};
  bool operator==(const ZavelScssEvalCallLocalBindingV0&) const = default;
};

/// One node. Declarations fill the parameter lists and body flags (and a
/// function its local bindings), calls their arguments, returns the return
/// fields; the rest stays empty.
struct ZavelScssEvalCallReturnNodeV0 {
  model::StableNodeKeyV0 node_key{};
  CallReturnNodeKind kind = CallReturnNodeKind::FunctionReturn;
  std::optional<std::string> name{};            // none for returns
  std::optional<std::string> namespace_name{};  // «math» of «math.div(…)»
  std::vector<std::string> parameter_names{};
  std::vector<ZavelScssEvalCallParameterValueV0> parameter_values{};
  std::vector<ZavelScssEvalCallLocalBindingV0> local_binding_values{};
  std::vector<ZavelScssEvalCallArgumentValueV0> argument_values{};
  std::optional<std::string> return_text{};
  std::optional<zavel_abstract_value::AbstractCssValueV0> return_value{};
  std::optional<zavel_abstract_value::AbstractCssValueV0> call_resolved_return_value{};
  bool body_has_control_flow = false;
  bool body_has_loop_control_flow = false;
  bool return_inside_loop_control_flow = false;
  std::optional<std::string> return_loop_header_text{};  // the innermost loop's
  std::vector<std::string> return_loop_header_texts{};   // outermost first
  std::vector<std::string> return_loop_body_texts{};     // "" for a body not found
  std::optional<std::string> return_condition_text{};    // the innermost branch's
  /// The conditions of the earlier branches of the innermost branch's
  /// @if/@else chain, the @if's first.
  std::vector<std::string> return_negated_condition_texts{};
  uint64_t source_span_start = 0;
  uint64_t source_span_end = 0;  // exclusive
  std::optional<model::StableNodeKeyV0> containing_declaration_node_key{};
  bool operator==(const ZavelScssEvalCallReturnNodeV0&) const = default;
};

/// A node before it is keyed and placed: no node key, no call-resolved
/// value and no containing declaration yet.
using ScssCallReturnCandidate = ZavelScssEvalCallReturnNodeV0;

/// One edge: a call to its declaration, or a function to one of its returns.
struct ZavelScssEvalCallReturnEdgeV0 {
  model::StableNodeKeyV0 source_node_key{};
  model::StableNodeKeyV0 target_node_key{};
  CallReturnEdgeKind kind = CallReturnEdgeKind::FunctionCall;
  bool recursive = false;
  bool capped_by_recursion_cap = false;
  bool operator==(const ZavelScssEvalCallReturnEdgeV0&) const = default;
};

/// Sorts `candidates` stably by start offset, end offset, kind label
/// (bytewise), then name (absent first, then bytewise).
void sort_call_return_candidates(std::vector<ScssCallReturnCandidate>& candidates);

/// `candidate` keyed «scss-call-return:<kind>@<start>..<end>», with no
/// call-resolved value and no containing declaration.
ZavelScssEvalCallReturnNodeV0 call_return_node_from_candidate(ScssCallReturnCandidate candidate);

/// The end of the first `ScssFunctionDeclaration` (for a function) or
/// `ScssMixinDeclaration` (for a mixin) node under `root`, in preorder, whose
/// range holds `declaration`'s start; none for any other node kind or when
/// no such node exists.
std::optional<uint64_t>
cst_call_return_declaration_body_end(const green_tree::SyntaxNode& root,
                                     const ZavelScssEvalCallReturnNodeV0& declaration);

/// Sets the containing declaration of every call and return of `nodes`
/// (sorted as `sort_call_return_candidates` sorts) from the tree under
/// `root`: a declaration reaches from its start to the end of its syntax
/// node, or to the next declaration's start when that comes first; a node
/// belongs to the last declaration, in list order, that reaches over its
/// start. Declarations get none. One walk of the tree.
void stamp_containing_declarations_from_cst(std::vector<ZavelScssEvalCallReturnNodeV0>& nodes,
                                            const green_tree::SyntaxNode& root);

/// One JSON object per record, keys in the order of the record's fields,
/// each value kind label ("exact", …, or null) right after its value; a node
/// adds "symbolKind" and "role" after "kind". `json_writer::to_tree` gives
/// the same keys, in the same order, as a value tree.
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalCallParameterValueV0& parameter);
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalCallArgumentValueV0& argument);
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalCallLocalBindingV0& binding);
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalCallReturnNodeV0& node);
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalCallReturnEdgeV0& edge);

}  // namespace zavel_scss_eval::control_flow::call_return_nodes
