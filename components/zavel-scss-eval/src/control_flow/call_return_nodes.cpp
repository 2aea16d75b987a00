/*
 * Puts call-return candidates in order, gives them keys, finds the declaration whose body holds
 * each call or return, and writes the records as JSON. Containment needs two steps done first: the
 * nodes must be sorted, because the search over declaration extents is binary, and they must be
 * keyed, because a node takes a copy of its container's key. Body ends come from one walk of the
 * syntax tree that keeps function and mixin ranges apart, and each lookup afterwards is a binary
 * search. The JSON tables at the end fix the key order and compute every kind label from the value
 * it describes.
 */
#include "zavel-scss-eval/src/control_flow/call_return_nodes.hpp"

#include "green_tree/src/cursor.hpp"
#include "json_record/src/record.hpp"
#include "zavel-scss-eval/src/control_flow/blocks.hpp"
#include "zavel-scss-eval/src/lib.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <algorithm>
#include <cassert>
#include <tuple>

namespace zavel_scss_eval::control_flow::call_return_nodes {

namespace {

using zavel_abstract_value::AbstractCssValueV0;
using zavel_syntax::SyntaxKind;

// The outermost declaration nodes of one kind, in document order: they never
// overlap, so the first node in preorder whose range holds an offset is the
// one of them that holds it.
using DeclarationRanges = std::vector<green_tree::TextRange>;

// Fills both range lists in one walk. Preorder meets nodes by ascending start, so each list is
// sorted without a sort step, which `body_end_in` relies on.
struct DeclarationRangeVisitor {
  DeclarationRanges functions;
  DeclarationRanges mixins;

  bool enter(const green_tree::CursorNode& node) {
    const SyntaxKind kind = zavel_syntax::from_raw(node.green->kind());
    DeclarationRanges* ranges = kind == SyntaxKind::ScssFunctionDeclaration ? &functions
                                : kind == SyntaxKind::ScssMixinDeclaration  ? &mixins
                                                                            : nullptr;
    if (ranges == nullptr) return true;
    // A node is kept only when it starts at or after the end of the last kept one, so a
    // declaration nested in another of its kind is dropped. With 0..50 kept, a node at 10..20 is
    // skipped and one at 50..80 is added. A function inside a mixin is still kept, since the lists
    // are separate.
    if (ranges->empty() || ranges->back().end <= node.start)
      ranges->push_back({node.start, node.end});
    return true;
  }
  void leave(const green_tree::CursorNode&) {}
  bool token(const green_tree::CursorToken&) { return true; }
};

// The ranges are disjoint and ascending, so only the last one starting at or before `start` can
// hold it. With ranges 0..50 and 60..90, offset 60 gives 90, while offset 55 picks 0..50, lies
// past its end and gives none.
std::optional<uint64_t> body_end_in(const DeclarationRanges& ranges, uint64_t start) {
  const auto after =
      std::ranges::upper_bound(ranges, start, {}, [](const green_tree::TextRange& range) {
        return static_cast<uint64_t>(range.start);
      });
  // No range starts at or before the offset; stepping back from `begin()` would be undefined.
  if (after == ranges.begin()) return std::nullopt;
  const green_tree::TextRange& range = *std::prev(after);
  // A node's range holds its start; its end is exclusive.
  if (start >= range.end) return std::nullopt;
  return range.end;
}

DeclarationRangeVisitor declaration_ranges(const green_tree::SyntaxNode& root) {
  green_tree::TreeCursor cursor(root.tree().token_texts());
  DeclarationRangeVisitor visitor;
  // The walk starts at the root's own offset, not at zero, so the collected ranges are in the same
  // coordinates as the root's text range.
  cursor.walk(root.green(), root.text_range().start, visitor);
  return visitor;
}

// Looks only in the list of the declaration's own kind, so a mixin never takes its end from a
// function around it. The switch has no default, which lets a compiler warn when a new kind is not
// handled here.
std::optional<uint64_t> body_end_of(const DeclarationRangeVisitor& ranges,
                                    const ZavelScssEvalCallReturnNodeV0& declaration) {
  switch (declaration.kind) {
  case CallReturnNodeKind::FunctionDeclaration:
    return body_end_in(ranges.functions, declaration.source_span_start);
  case CallReturnNodeKind::MixinDeclaration:
    return body_end_in(ranges.mixins, declaration.source_span_start);
  case CallReturnNodeKind::MixinInclude:
  case CallReturnNodeKind::FunctionCall:
  case CallReturnNodeKind::FunctionReturn:
    return std::nullopt;
  }
  assert(false && "every node kind is handled");
  return std::nullopt;
}

// A missing value has no label at all, which is different from a value that is present but
// undecided: that one still has a label of its own.
std::optional<std::string_view> value_kind(const std::optional<AbstractCssValueV0>& value) {
  if (!value) return std::nullopt;
  return abstract_css_value_kind_label(*value);
}

}  // namespace

std::string_view call_return_symbol_kind(CallReturnNodeKind kind) {
  switch (kind) {
  case CallReturnNodeKind::MixinDeclaration:
  case CallReturnNodeKind::MixinInclude:
    return "mixin";
  case CallReturnNodeKind::FunctionDeclaration:
  case CallReturnNodeKind::FunctionCall:
    return "function";
  case CallReturnNodeKind::FunctionReturn:
    return "return";
  }
  assert(false && "every node kind is handled");
  return "return";
}

// Falls through to "return" for whatever neither predicate accepts, so a new kind must be added to
// one of the predicates unless it is a return.
std::string_view call_return_role(CallReturnNodeKind kind) {
  if (is_declaration_kind(kind)) return "declaration";
  if (is_call_kind(kind)) return "call";
  return "return";
}

bool is_declaration_kind(CallReturnNodeKind kind) {
  return kind == CallReturnNodeKind::MixinDeclaration ||
         kind == CallReturnNodeKind::FunctionDeclaration;
}

bool is_call_kind(CallReturnNodeKind kind) {
  return kind == CallReturnNodeKind::MixinInclude || kind == CallReturnNodeKind::FunctionCall;
}

void sort_call_return_candidates(std::vector<ScssCallReturnCandidate>& candidates) {
  // Candidates are large: sort their positions, then move each in place.
  std::vector<std::size_t> order(candidates.size());
  for (std::size_t at = 0; at < order.size(); ++at) order[at] = at;
  // The key holds views and references into `candidates`, so it may be used only while no
  // candidate has moved; the sort below ends before the first move. The kind compares by its
  // label, not its enum position: "functionCall" comes before "mixinDeclaration" although the enum
  // lists the mixin first.
  const auto key = [&candidates](std::size_t at) {
    const ScssCallReturnCandidate& candidate = candidates[at];
    // An absent name sorts first, as `std::optional` compares.
    return std::tuple<uint64_t, uint64_t, std::string_view, const std::optional<std::string>&>(
        candidate.source_span_start, candidate.source_span_end, base::enum_text(candidate.kind),
        candidate.name);
  };
  // Stability keeps candidates with equal keys in their input order, which makes the result the
  // same on each run.
  std::ranges::stable_sort(
      order, [&](std::size_t left, std::size_t right) { return key(left) < key(right); });
  // Follows each cycle of the permutation, so that no second list of
  // candidates is made: position `at` receives the candidate `order[at]`.
  for (std::size_t start = 0; start < order.size(); ++start) {
    // Either the candidate already stands in its place, or an earlier cycle put it there and
    // marked the position by setting `order[at] = at`. Without that mark a cycle would be rotated
    // again from its next member.
    if (order[start] == start) continue;
    // Taking the first candidate out leaves a hole that the loop moves along the cycle. With order
    // {2, 0, 1} position 0 receives candidate 2, position 2 receives candidate 1, and the held
    // candidate 0 ends in position 1.
    ScssCallReturnCandidate held = std::move(candidates[start]);
    std::size_t at = start;
    while (order[at] != start) {
      const std::size_t from = order[at];
      candidates[at] = std::move(candidates[from]);
      order[at] = at;
      at = from;
    }
    candidates[at] = std::move(held);
    order[at] = at;
  }
}

// The key is built from kind and span alone, so two candidates that agree in both get the same
// key. The two resets drop whatever the candidate carried, so later stamping starts from empty
// fields.
ZavelScssEvalCallReturnNodeV0 call_return_node_from_candidate(ScssCallReturnCandidate candidate) {
  candidate.node_key =
      blocks::scss_eval_stable_node_key(CALL_RETURN_FAMILY, base::enum_text(candidate.kind),
                                        candidate.source_span_start, candidate.source_span_end);
  candidate.call_resolved_return_value.reset();
  candidate.containing_declaration_node_key.reset();
  return candidate;
}

std::optional<uint64_t>
cst_call_return_declaration_body_end(const green_tree::SyntaxNode& root,
                                     const ZavelScssEvalCallReturnNodeV0& declaration) {
  // Walks the whole tree for a single answer. For many declarations, collect the ranges once, as
  // `stamp_containing_declarations_from_cst` does.
  return body_end_of(declaration_ranges(root), declaration);
}

// Builds one extent per declaration, then looks up each other node's start among them. A node that
// no extent holds keeps the field it came with, so the fields should be empty beforehand, as
// `call_return_node_from_candidate` leaves them.
void stamp_containing_declarations_from_cst(std::vector<ZavelScssEvalCallReturnNodeV0>& nodes,
                                            const green_tree::SyntaxNode& root) {
  struct Extent {
    uint64_t start = 0;
    uint64_t end = 0;  // exclusive; UINT64_MAX when unbounded
    std::size_t node = 0;
  };
  const DeclarationRangeVisitor ranges = declaration_ranges(root);
  std::vector<std::size_t> declarations;
  for (std::size_t index = 0; index < nodes.size(); ++index) {
    if (is_declaration_kind(nodes[index].kind)) declarations.push_back(index);
  }
  std::vector<Extent> extents;
  extents.reserve(declarations.size());
  for (std::size_t at = 0; at < declarations.size(); ++at) {
    const ZavelScssEvalCallReturnNodeV0& declaration = nodes[declarations[at]];
    // The next declaration of either kind sets the limit, and the last declaration has none.
    const uint64_t next =
        at + 1 < declarations.size() ? nodes[declarations[at + 1]].source_span_start : UINT64_MAX;
    const std::optional<uint64_t> body_end = body_end_of(ranges, declaration);
    // A body end is used only when it comes no later than the next declaration. For a declaration
    // at 10 whose syntax node ends at 80, with the next one starting at 40, the extent is 10..40,
    // and a call at 50 is looked up in the second declaration. Without a syntax node the extent
    // runs up to `next`.
    extents.push_back({.start = declaration.source_span_start,
                       .end = body_end && *body_end <= next ? *body_end : next,
                       .node = declarations[at]});
  }
  // Nodes are sorted by start, and so are the extents; each extent ends at
  // or before the next one starts, except where a syntax node runs past the
  // next declaration, which the cap at `next` rules out. So the last extent
  // starting at or before an offset is the only one that may hold it.
  for (ZavelScssEvalCallReturnNodeV0& node : nodes) {
    if (is_declaration_kind(node.kind)) continue;
    const uint64_t start = node.source_span_start;
    const auto after = std::ranges::upper_bound(extents, start, {}, &Extent::start);
    // The node stands before the first declaration, so it is at the top level and gets no
    // container.
    if (after == extents.begin()) continue;
    const Extent& extent = *std::prev(after);
    if (start < extent.end) node.containing_declaration_node_key = nodes[extent.node].node_key;
  }
}

using json_record::computed;
using json_record::field;

// The order of entries in this table and the ones below is the order of keys in the output. A
// parameter without a default has a null "defaultValueKind".
static constexpr auto PARAMETER = json_record::table<ZavelScssEvalCallParameterValueV0>(
    field("name", &ZavelScssEvalCallParameterValueV0::name),
    field("defaultValueText", &ZavelScssEvalCallParameterValueV0::default_value_text),
    field("defaultValue", &ZavelScssEvalCallParameterValueV0::default_value),
    computed("defaultValueKind", [](const ZavelScssEvalCallParameterValueV0& parameter) {
      return value_kind(parameter.default_value);
    }));

// The value of an argument is not optional, so its kind label is present even for a positional
// argument whose name is null.
static constexpr auto ARGUMENT = json_record::table<ZavelScssEvalCallArgumentValueV0>(
    field("name", &ZavelScssEvalCallArgumentValueV0::name),
    field("text", &ZavelScssEvalCallArgumentValueV0::text),
    field("value", &ZavelScssEvalCallArgumentValueV0::value),
    computed("valueKind", [](const ZavelScssEvalCallArgumentValueV0& argument) {
      return abstract_css_value_kind_label(argument.value);
    }));

static constexpr auto LOCAL_BINDING = json_record::table<ZavelScssEvalCallLocalBindingV0>(
    field("name", &ZavelScssEvalCallLocalBindingV0::name),
    field("sourceSpanStart", &ZavelScssEvalCallLocalBindingV0::source_span_start),
    field("sourceSpanEnd", &ZavelScssEvalCallLocalBindingV0::source_span_end),
    field("scopeSpanStart", &ZavelScssEvalCallLocalBindingV0::scope_span_start),
    field("scopeSpanEnd", &ZavelScssEvalCallLocalBindingV0::scope_span_end),
    field("valueText", &ZavelScssEvalCallLocalBindingV0::value_text),
    field("value", &ZavelScssEvalCallLocalBindingV0::value),
    computed("valueKind", [](const ZavelScssEvalCallLocalBindingV0& binding) {
      return abstract_css_value_kind_label(binding.value);
    }));

using Node = ZavelScssEvalCallReturnNodeV0;

// "symbolKind", "role" and the value kinds are computed while writing, so they have no fields to
// keep in step. "namespace" reads `namespace_name`, as the bare word is a C++ keyword and cannot
// name a field.
static constexpr auto NODE = json_record::table<Node>(
    field("nodeKey", &Node::node_key), field("kind", &Node::kind),
    computed("symbolKind", [](const Node& node) { return call_return_symbol_kind(node.kind); }),
    computed("role", [](const Node& node) { return call_return_role(node.kind); }),
    field("name", &Node::name), field("namespace", &Node::namespace_name),
    field("parameterNames", &Node::parameter_names),
    field("parameterValues", &Node::parameter_values),
    field("localBindingValues", &Node::local_binding_values),
    field("argumentValues", &Node::argument_values), field("returnText", &Node::return_text),
    field("returnValue", &Node::return_value),
    computed("returnValueKind", [](const Node& node) { return value_kind(node.return_value); }),
    field("callResolvedReturnValue", &Node::call_resolved_return_value),
    computed("callResolvedReturnValueKind",
             [](const Node& node) { return value_kind(node.call_resolved_return_value); }),
    field("bodyHasControlFlow", &Node::body_has_control_flow),
    field("bodyHasLoopControlFlow", &Node::body_has_loop_control_flow),
    field("returnInsideLoopControlFlow", &Node::return_inside_loop_control_flow),
    field("returnLoopHeaderText", &Node::return_loop_header_text),
    field("returnLoopHeaderTexts", &Node::return_loop_header_texts),
    field("returnLoopBodyTexts", &Node::return_loop_body_texts),
    field("returnConditionText", &Node::return_condition_text),
    field("returnNegatedConditionTexts", &Node::return_negated_condition_texts),
    field("sourceSpanStart", &Node::source_span_start),
    field("sourceSpanEnd", &Node::source_span_end),
    field("containingDeclarationNodeKey", &Node::containing_declaration_node_key));

static constexpr auto EDGE = json_record::table<ZavelScssEvalCallReturnEdgeV0>(
    field("sourceNodeKey", &ZavelScssEvalCallReturnEdgeV0::source_node_key),
    field("targetNodeKey", &ZavelScssEvalCallReturnEdgeV0::target_node_key),
    field("kind", &ZavelScssEvalCallReturnEdgeV0::kind),
    field("recursive", &ZavelScssEvalCallReturnEdgeV0::recursive),
    field("cappedByRecursionCap", &ZavelScssEvalCallReturnEdgeV0::capped_by_recursion_cap));

// The overloads from here on differ only in the table they pass; a new output key belongs in the
// table, not here.
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalCallParameterValueV0& parameter) {
  json_record::write_object(sink, parameter, PARAMETER);
}

void write_json(json_writer::JsonSink& sink, const ZavelScssEvalCallArgumentValueV0& argument) {
  json_record::write_object(sink, argument, ARGUMENT);
}

void write_json(json_writer::JsonSink& sink, const ZavelScssEvalCallLocalBindingV0& binding) {
  json_record::write_object(sink, binding, LOCAL_BINDING);
}

void write_json(json_writer::JsonSink& sink, const ZavelScssEvalCallReturnNodeV0& node) {
  json_record::write_object(sink, node, NODE);
}

void write_json(json_writer::JsonSink& sink, const ZavelScssEvalCallReturnEdgeV0& edge) {
  json_record::write_object(sink, edge, EDGE);
}

}  // namespace zavel_scss_eval::control_flow::call_return_nodes
