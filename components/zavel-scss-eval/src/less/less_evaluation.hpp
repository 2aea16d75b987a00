// The Less steps that read a whole module's text rather than one value:
// finding indirect references ("@@name") in it and replacing each by the
// value of the variable its pointer names, the sorted range lists the steps
// consult to pass over what other steps own, and, last before the edits are
// applied, keeping every declaration that text left as written still names.
//
// Invariants: nothing inside a quoted string or a comment is a reference; a
// "//" outside quotes hides the rest of its line. A collector answers every
// edit or none. Pure functions, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/less/less_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_evaluation {

/// The Less evaluator's answer to the declaration collectors: an escaped
/// string that interpolates stays as written. Immutable; any thread.
class StaticLessDynamicValues final : public safety::LessDynamicValues {
public:
  std::optional<std::string>
  preserve_static_less_dynamic_escaped_string_value(std::string_view value) const override;
};

/// The indirect reference starting at `position` of `source`: "@@" and a
/// non-empty run of ASCII letters, digits, "-" and "_"; its text and end.
std::optional<std::pair<std::string, std::size_t>>
static_less_indirect_variable_reference_at(std::string_view source, std::size_t position);

/// Whether `position` is the inner "@" of "@@".
bool static_less_variable_reference_is_indirect_inner(std::string_view source,
                                                      std::size_t position);

/// The text to write over the reference at [`start`, `end`) of `source`,
/// whose value is `value`, so that Less reads the output as it reads the
/// reference; none where the reference must stay as written, and with it
/// its declaration. `in_parentheses` says whether the reference stands
/// inside parentheses (a call's or mixin call's arguments, a media feature,
/// an expression). A declaration's whole value takes the text as it is;
/// inside parentheses it is written as
/// `less_variables::static_less_parenthesised_splice_text` says; elsewhere
/// in a declaration value an escaped text, a string to Less, stays as
/// written (`~"1px" + 1px` is refused, and so is a reference to it), and
/// outside a declaration value (an at-rule's prelude: `@media ~"(a: b)"` and
/// `@media #fff` are refused) every reference stays. Where it is spliced,
/// `less_variables::static_less_splice_stands_apart` must hold.
std::optional<std::string>
static_less_reference_splice_text(std::string_view source, std::size_t start, std::size_t end,
                                  bool in_parentheses, less_values::StaticLessValueText value);

/// What the indirect-reference step gives: a replacement and an edit per
/// reference replaced, and the ranges of every reference, also of those
/// left as written.
struct StaticLessIndirectReferenceEdits {
  std::vector<model::ZavelScssEvalResolvedReplacementV0> replacements;
  std::vector<edits::StaticStylesheetEvaluationEdit> edits;
  std::vector<declarations::StaticStylesheetByteRange> covered;
};

/// Every indirect reference of `source` outside strings, comments and
/// `excluded` replaced by its value from its innermost scope, as
/// `static_less_reference_splice_text` writes it, or left as written where
/// that gives none. None when one lies in no scope or does not resolve, or a
/// block comment is left open.
std::optional<StaticLessIndirectReferenceEdits>
collect_static_less_indirect_variable_reference_edits(
    std::string_view source, const less_variables::StaticLessLookupContext& context,
    const declarations::StaticStylesheetByteRangeSet& excluded);

/// `edits` of `module` (lexed as `tokens`) without the removal of any
/// declaration that must stay: a removal is an edit with empty replacement
/// over exactly the range of a variable, detached ruleset or mixin
/// declaration. A variable declaration stays when Less could not evaluate
/// it (Less evaluates every variable statement, used or not, and a module
/// with one it cannot evaluate does not compile): when a name its value
/// reads, or its value as a whole, does not resolve. Any declaration stays
/// when text staying in the output names it: staying text is every token
/// no edit covers, and the replacements; a name is a variable or ruleset
/// reference ("@name", "@{name}", also in strings), a call or accessor of a
/// mixin (".name", "#name") or an at-keyword, and "@@" keeps every "@"
/// declaration. A declaration kept stays text too, so what it names is kept
/// in turn, until nothing changes. Keeping a declaration never changes the
/// CSS. Other edits keep their order.
std::vector<edits::StaticStylesheetEvaluationEdit> keep_static_less_declarations_still_named(
    std::span<const zavel_parser::lex::Token> tokens,
    std::vector<edits::StaticStylesheetEvaluationEdit> edits,
    const less_variables::StaticLessLookupContext& module,
    std::span<const model::StaticLessMixinDeclaration> mixins);

}  // namespace zavel_scss_eval::static_stylesheet::less_evaluation
