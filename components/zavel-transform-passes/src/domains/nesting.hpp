// Nesting unwrap: every outermost style rule of the transform IR that holds
// nested style rules, @nest rules or nested conditional group rules is
// written as flat rules whose selectors are the nested ones expanded
// against their parents.
//
// Invariants: a rule is unwrapped only when every piece of its body is
// carried into the flat rules and every expansion means what the nesting
// did; anything else (a comment, a statement at-rule, a piece that is no
// declaration, a declaration after a nested rule, a "&" that would merge
// into a name or land inside a compound or a complex parent, parents of
// differing specificity in CSS, a Less sheet) leaves the whole rule as
// written. All rules are replaced in one IR transaction; a refused one
// leaves the IR as it was.
// Threading: the caller's thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::nesting {

using helpers::ir_transaction::IrHelperResult;
using zavel_transform_cst::transform_ir::IrNodeIdV0;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// The selector list `nested` written against the parent list `parent`: for
/// each parent, each nested selector with every "&" (outside strings)
/// replaced by that parent, or the parent, a space and the nested selector
/// when it has none; joined with ", ", parents × nested selectors in all.
/// None when either list does not split or is empty, when a "&" is followed
/// by a name character, when a parent holding a combinator is not opened by
/// the only "&" of a nested selector, when a parent beginning with a type
/// selector or "*" would not begin a compound, and when the list would pass
/// 4,096 selectors or 256 KiB.
std::optional<std::string> expand_nested_selector(std::string_view parent, std::string_view nested);

/// The selector of an "@nest" prelude: after "@nest" (any case) and white
/// space, a selector list holding "&"; none otherwise.
std::optional<std::string> parse_nest_at_rule_selector(std::string_view prelude);

/// Whether the prelude opens an @media, @layer, @supports, @container or
/// @starting-style rule (the whole keyword, any case), whose block may sit
/// inside a style rule and be lifted out around it.
bool is_supported_nested_conditional_group_rule(std::string_view prelude);

/// The declarations of a piece of a rule body, split at the ";" outside
/// strings, parentheses and brackets, each written as property (ASCII
/// lower-cased unless custom), ": ", value and ";". None when a piece that
/// is not blank is no plain declaration: it holds a brace, has no ":" or an
/// empty side, or its property is neither an identifier nor a custom
/// property (an SCSS variable, a Less mixin call, a hack), since dropping
/// it would lose it.
std::optional<std::vector<std::string>>
declaration_texts_from_source_segment(std::string_view text);

/// The text between the "{" and the "}" of the block node `id` of `ir`
/// owns, a view into its source; none without a block.
std::optional<std::string_view> rule_body_from_ir(const TransformIrV0& ir, IrNodeIdV0 id);

/// The flat rule texts for the body of node `id` under `selector`, in
/// output order; none when the body cannot be unwrapped as a whole or, with
/// `nesting_required`, holds no nested rule.
std::optional<std::vector<std::string>>
unwrap_nested_rule_body_from_ir(const TransformIrV0& ir, zavel_syntax::StyleDialect dialect,
                                std::string_view selector, IrNodeIdV0 id, bool nesting_required);

/// What the pass asks of the IR: one edit per outermost rule it unwraps,
/// its flat rules as the text, by start; and, when every flat rule is of a
/// shape whose lowering the walk knows (a CSS sheet; selectors of names,
/// classes, ids, pseudo-classes and combinators; declarations without
/// escapes or ";" in their values, whose url() values the nodes of the
/// declaration copied show; group preludes without strings or url()),
/// the fragment it built for each edit as it wrote the text, in the form
/// `replace_ir_nodes_with_inserted_ir_roots_in_ir` takes; else none. And
/// the rule node of each edit, when no other live rule shares its span;
/// else none.
struct NestingUnwrapEditsV0 {
  std::vector<helpers::ir_transaction::TransformIrSourceReplacementV0> edits{};
  std::vector<TransformIrV0> built{};
  std::vector<IrNodeIdV0> anchors{};
};

/// The edits of the "nesting-unwrap" pass on `ir` read in `dialect`.
NestingUnwrapEditsV0 nesting_unwrap_edits(const TransformIrV0& ir,
                                          zavel_syntax::StyleDialect dialect);

/// Where the pass takes the fragments it splices from: those the walk built
/// where it could, or a lowering of their texts, as a text of any other
/// pass is read. Both give the same IR; the second is the yardstick tests
/// hold the first to.
enum class NestingFragments : uint8_t { Built, Lowered };

/// The "nesting-unwrap" pass on `ir` read in `dialect`: each outermost style
/// rule (no style rule above it) that unwraps is replaced by its flat rules,
/// parsed in `dialect`, all in one transaction labelled "nesting-unwrap". A
/// sheet with parse errors is left as written.
/// Answers the number of rules replaced, or the refusal with `ir` as it was.
IrHelperResult<uint64_t>
unwrap_css_nesting_with_ir_transaction_on_ir(TransformIrV0& ir, zavel_syntax::StyleDialect dialect,
                                             NestingFragments fragments = NestingFragments::Built);

}  // namespace zavel_transform_passes::domains::nesting
