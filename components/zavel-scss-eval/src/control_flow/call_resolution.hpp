// Resolving the call-return IR of one source: the edges from calls to the
// declarations they reach and from functions to their returns, the
// declaration call graph with its call-stack depths, and the value of a
// return in the context of the source's declarations.
//
// Invariants: only calls without a namespace resolve, and only to a
// declaration of the same kind in the same source (names compared with "_"
// read as "-"), the one in force where the call stands. Call-stack depths
// stop at `RECURSION_CAP`: any recursion, direct or through other
// declarations, reaches the cap. Depths come from one walk of the graph's
// strongly connected components, linear in its size however its calls
// branch. Pure functions, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/control_flow/call_return_nodes.hpp"
#include "zavel-scss-eval/src/control_flow/lexical.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::call_resolution {

/// The deepest call stack a source is said to reach; also what recursion
/// reports.
inline constexpr uint64_t RECURSION_CAP = 32;

/// Whether a mixin (function) declaration node with a name starts at or
/// before `offset` and has the canonical callable name `canonical_name`.
bool scss_visible_mixin_declaration_exists(
    std::string_view canonical_name, uint64_t offset,
    std::span<const call_return_nodes::ZavelScssEvalCallReturnNodeV0> nodes);
bool scss_visible_function_declaration_exists(
    std::string_view canonical_name, uint64_t offset,
    std::span<const call_return_nodes::ZavelScssEvalCallReturnNodeV0> nodes);

/// The value of the return text `text` standing at `offset`: its existence
/// calls answered first (a function or mixin found when declared at or
/// before `offset`, unknown otherwise, since a function body runs where it
/// is called; a global variable from `globals`; a variable from
/// `visible_names`, canonical, unknown without a set), then the static value
/// of the rewritten text. Top when an existence call stays undecided.
zavel_abstract_value::AbstractCssValueV0 static_scss_return_abstract_value_with_context(
    std::string_view text, uint64_t offset,
    std::span<const call_return_nodes::ZavelScssEvalCallReturnNodeV0> nodes,
    const std::optional<std::set<std::string, std::less<>>>& visible_names,
    std::span<const lexical::ScssGlobalVariableDeclaration> globals);

/// `text` with the existence calls answered as for
/// `static_scss_return_abstract_value_with_context`; none when none was.
std::optional<std::string> reduce_static_scss_return_metadata_with_context(
    std::string_view text, uint64_t offset,
    std::span<const call_return_nodes::ZavelScssEvalCallReturnNodeV0> nodes,
    const std::optional<std::set<std::string, std::less<>>>& visible_names,
    std::span<const lexical::ScssGlobalVariableDeclaration> globals);

/// Replaces the value of every return of `nodes` that has a return text by
/// its contextual value at the return's start, without visible names; the
/// top a loop gave a return is replaced too.
void stamp_contextual_return_values(
    std::vector<call_return_nodes::ZavelScssEvalCallReturnNodeV0>& nodes,
    std::span<const lexical::ScssGlobalVariableDeclaration> globals);

/// The declaration of the kind a call or include `call` reaches, the one
/// in force where it stands: at the top level the last one of its
/// canonical name starting before it (none: a plain CSS call); inside a
/// declaration's body, which runs where it is called, the only one, none
/// when the name is declared twice. None for a namespaced call.
const call_return_nodes::ZavelScssEvalCallReturnNodeV0* find_scss_declaration_in_force(
    std::span<const call_return_nodes::ZavelScssEvalCallReturnNodeV0> nodes,
    const call_return_nodes::ZavelScssEvalCallReturnNodeV0& call);

/// The edges of `nodes`: for each call in node order, one edge to the
/// declaration in force ("mixinCall" or "functionCall"), recursive and
/// capped when the call lies in that declaration; then, for each return in
/// a function, one "functionReturn" edge from the function declaration with
/// its containing key.
std::vector<call_return_nodes::ZavelScssEvalCallReturnEdgeV0>
build_call_return_edges(std::span<const call_return_nodes::ZavelScssEvalCallReturnNodeV0> nodes);

/// Per declaration key that contains a resolved call, the keys of the
/// declarations its calls reach, in edge order (repeats kept).
using DeclarationCallGraph = std::map<std::string, std::vector<std::string>, std::less<>>;

DeclarationCallGraph
declaration_call_graph(std::span<const call_return_nodes::ZavelScssEvalCallReturnNodeV0> nodes,
                       std::span<const call_return_nodes::ZavelScssEvalCallReturnEdgeV0> edges);

/// Per key of `graph` (listed or only called), the depth of the deepest call
/// chain from it, itself counted: 1 for a declaration that calls nothing, 2
/// for one whose callees call nothing, `RECURSION_CAP` for one that reaches a
/// cycle or a chain that long.
std::map<std::string, uint64_t, std::less<>> call_stack_depths(const DeclarationCallGraph& graph);

/// The depth from `key` as `call_stack_depths` gives it; 1 for a key the
/// graph does not know.
uint64_t call_stack_depth_from(std::string_view key, const DeclarationCallGraph& graph);

/// The greatest depth from a declaration that calls something; 0 when none
/// does.
uint64_t max_call_stack_depth_observed(
    std::span<const call_return_nodes::ZavelScssEvalCallReturnNodeV0> nodes,
    std::span<const call_return_nodes::ZavelScssEvalCallReturnEdgeV0> edges);

/// Whether `value`, parsed as SCSS, calls the function `function_name`: an
/// identifier of that canonical name followed by "(", trivia between
/// allowed.
bool static_scss_value_contains_function_call(std::string_view value,
                                              std::string_view function_name);

}  // namespace zavel_scss_eval::control_flow::call_resolution
