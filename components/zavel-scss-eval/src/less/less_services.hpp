// What the whole-module Less evaluation and the Less value-resolution summary
// ask of the Less half of the evaluator: its collectors, resolvers and edit
// builders, behind one interface so that the pipelines can be driven by a
// stand-in and the Less steps can be bound one by one.
//
// The product's binding is this class itself: each operation calls the Less
// module that implements it (the collectors, resolvers, interpolation, the
// ruleset, mixin-call and accessor edit builders, and the step that keeps
// the declarations staying text still names).
//
// Invariants: an operation reads only its arguments; the class holds no
// state, so one instance serves any number of threads.
#pragma once

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/less/less_evaluation.hpp"
#include "zavel-scss-eval/src/less/less_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_services {

using Tokens = std::span<const zavel_parser::lex::Token>;
using declarations::StaticStylesheetByteRange;

/// Everything the Less pipeline has collected of one stylesheet by the time
/// its edit steps run, each list with the spans of its records. Borrows the
/// source and the scopes.
struct StaticLessModule {
  std::string_view source;
  std::span<const scopes::StaticStylesheetScope> scopes;
  std::vector<zavel_parser::lex::Token> tokens{};  // the source lexed as Less
  std::vector<model::StaticLessMixinDeclaration> mixins{};
  std::vector<model::StaticLessMixinCall> mixin_calls{};
  std::vector<model::StaticLessMixinAccessor> mixin_accessors{};
  std::vector<model::StaticLessDetachedRulesetDeclaration> rulesets{};
  std::vector<model::StaticLessDetachedRulesetCall> ruleset_calls{};
  std::vector<model::StaticLessDetachedRulesetAccessor> ruleset_accessors{};
  std::vector<StaticStylesheetByteRange> mixin_spans{};
  std::vector<StaticStylesheetByteRange> mixin_call_spans{};
  std::vector<StaticStylesheetByteRange> mixin_accessor_spans{};
  std::vector<StaticStylesheetByteRange> ruleset_spans{};
  std::vector<StaticStylesheetByteRange> ruleset_call_spans{};
  std::vector<StaticStylesheetByteRange> ruleset_accessor_spans{};
  /// What variable declarations and literal values leave to other steps:
  /// the spans of mixin declarations, rulesets, ruleset accessors and
  /// mixin accessors, in that order (calls are not among them).
  std::vector<StaticStylesheetByteRange> excluded{};
  declarations::StaticLessVariableDeclarationMap variables{};
  declarations::StaticLessPropertyDeclarationMap properties{};
  /// The evaluation's memo over these maps, and its output budget; every
  /// lookup context of the module shares it. None in a module built by hand.
  std::unique_ptr<less_variables::StaticLessEvaluationMemo> memo{};

  less_variables::StaticLessLookupContext lookup() const {
    return {.scopes = scopes,
            .variables = variables,
            .properties = properties,
            .detached_rulesets = rulesets,
            .source = source,
            .memo = memo.get()};
  }
};

/// What a step that expands calls (or accessors) gives: its edits, how many
/// it left as written, the mixins it expanded and those (canonical names)
/// one of whose calls it left as written.
struct StaticLessCallEvaluationEdits {
  std::vector<edits::StaticStylesheetEvaluationEdit> edits{};
  uint64_t kept_count = 0;
  std::set<std::string> expanded_mixins{};
  std::set<std::string> kept_mixins{};
  bool operator==(const StaticLessCallEvaluationEdits&) const = default;
};

/// What the detached-ruleset accessor step gives: its edits, how many
/// accessors it left as written, and the (scope, ruleset name) whose
/// accessors it left, whose declarations must therefore stay.
struct StaticLessDetachedRulesetAccessorEdits {
  std::vector<edits::StaticStylesheetEvaluationEdit> edits{};
  uint64_t kept_count = 0;
  std::set<std::pair<std::size_t, std::string>> kept_rulesets{};
  bool operator==(const StaticLessDetachedRulesetAccessorEdits&) const = default;
};

/// The Less evaluator as the pipelines see it. Derives from the declaration
/// collectors' interface, so that it answers their question about escaped
/// strings too.
class StaticLessEvaluatorServices : public safety::LessDynamicValues {
public:
  // ---- collectors: none refuses the whole stylesheet --------------------
  virtual std::optional<std::vector<model::StaticLessMixinDeclaration>>
  collect_static_less_mixin_declarations(std::string_view source, Tokens tokens) const;
  virtual std::optional<std::vector<model::StaticLessMixinCall>>
  collect_static_less_mixin_calls(std::string_view source, Tokens tokens) const;
  virtual std::optional<std::vector<model::StaticLessMixinAccessor>>
  collect_static_less_mixin_accessors(std::string_view source, Tokens tokens) const;
  virtual std::optional<std::vector<model::StaticLessDetachedRulesetDeclaration>>
  collect_static_less_detached_ruleset_declarations(
      std::string_view source, Tokens tokens,
      std::span<const scopes::StaticStylesheetScope> scopes) const;
  virtual std::optional<std::vector<model::StaticLessDetachedRulesetCall>>
  collect_static_less_detached_ruleset_calls(std::string_view source, Tokens tokens) const;
  virtual std::optional<std::vector<model::StaticLessDetachedRulesetAccessor>>
  collect_static_less_detached_ruleset_accessors(std::string_view source, Tokens tokens) const;

  // ---- values ------------------------------------------------------------
  std::optional<std::string>
  preserve_static_less_dynamic_escaped_string_value(std::string_view value) const override;
  /// Whether `value` is a bare "@name" naming a detached ruleset declared
  /// in `scope` or an enclosing one.
  virtual bool static_less_value_is_detached_ruleset_reference(
      std::string_view value, std::size_t scope,
      std::span<const scopes::StaticStylesheetScope> scopes,
      std::span<const model::StaticLessDetachedRulesetDeclaration> rulesets) const;
  /// The text `name` ("@a" or "@@a") stands for in `scope`, with its
  /// escape flag.
  virtual std::optional<less_values::StaticLessValueText>
  resolve_static_less_variable_value_in_scope(std::string_view name, std::size_t scope,
                                              const StaticLessModule& module) const;
  /// The same as text for an operand of a value Less evaluates again: an
  /// exact call or parenthesised expression where its result would be
  /// rounded (less_variables::resolve_static_less_variable_splice_text).
  virtual std::optional<less_values::StaticLessValueText>
  resolve_static_less_variable_splice_text_in_scope(std::string_view name, std::size_t scope,
                                                    const StaticLessModule& module) const;
  /// The text the property reference `key` ("$color") stands for in `scope`.
  virtual std::optional<less_values::StaticLessValueText>
  resolve_static_less_property_value_in_scope_with_position(std::string_view key, std::size_t scope,
                                                            const StaticLessModule& module,
                                                            std::size_t position) const;
  virtual value_resolution_model::StaticStylesheetAbstractResolution
  resolve_static_less_variable_abstract_value_in_scope(std::string_view name, std::size_t scope,
                                                       const StaticLessModule& module,
                                                       uint64_t fuel) const;
  virtual value_resolution_model::StaticStylesheetAbstractResolution
  resolve_static_less_property_abstract_value_in_scope(std::string_view key, std::size_t scope,
                                                       const StaticLessModule& module,
                                                       uint64_t fuel) const;

  // ---- edit builders, run in this order by the pipeline ------------------
  /// "@{name}" interpolations replaced where the result is safe.
  virtual std::optional<std::vector<edits::StaticStylesheetEvaluationEdit>>
  collect_static_less_interpolation_edits(const StaticLessModule& module) const;
  /// Every "@@name" outside `excluded` folded.
  virtual std::optional<less_evaluation::StaticLessIndirectReferenceEdits>
  collect_static_less_indirect_variable_reference_edits(
      const StaticLessModule& module,
      const declarations::StaticStylesheetByteRangeSet& excluded) const;
  /// Escaped strings of declaration values outside `excluded` unwrapped.
  virtual std::optional<std::vector<edits::StaticStylesheetEvaluationEdit>>
  collect_static_less_literal_value_edits(
      const StaticLessModule& module,
      const declarations::StaticStylesheetByteRangeSet& excluded) const;
  virtual std::optional<StaticLessDetachedRulesetAccessorEdits>
  collect_static_less_detached_ruleset_accessor_evaluation_edits(
      const StaticLessModule& module) const;
  /// `kept_rulesets`: the accessor step's rulesets whose declarations stay.
  virtual std::optional<StaticLessCallEvaluationEdits>
  collect_static_less_detached_ruleset_evaluation_edits(
      const StaticLessModule& module,
      const std::set<std::pair<std::size_t, std::string>>& kept_rulesets) const;
  virtual std::optional<StaticLessCallEvaluationEdits>
  collect_static_less_mixin_accessor_evaluation_edits(const StaticLessModule& module) const;
  /// None means the step could not run, and the pipeline goes on without it.
  virtual std::optional<StaticLessCallEvaluationEdits>
  collect_static_less_mixin_evaluation_edits(const StaticLessModule& module) const;
  /// `edits` without the removals of declarations that text staying in the
  /// output still names, so that nothing left reads what was removed.
  virtual std::vector<edits::StaticStylesheetEvaluationEdit>
  keep_static_less_declarations_still_named(
      const StaticLessModule& module,
      std::vector<edits::StaticStylesheetEvaluationEdit> edits) const;
};

class StaticLessEvaluatorServices;

/// The Less module of `source` with its variable `facts` and `scopes`:
/// mixins, detached rulesets, their calls and accessors, and the variable
/// and property declarations outside what other steps own, collected
/// through `less`. None when a collector refuses the stylesheet; a mixin
/// call list that cannot be read counts as no calls.
std::optional<StaticLessModule> collect_static_less_module(
    std::string_view source, std::span<const zavel_parser::facts::ParsedVariableFact> facts,
    std::span<const scopes::StaticStylesheetScope> scopes, const StaticLessEvaluatorServices& less);

/// The (start, end) of each of `items` (any Less record with a span), in
/// order.
template <class Item>
std::vector<StaticStylesheetByteRange> static_less_spans(std::span<const Item> items) {
  std::vector<StaticStylesheetByteRange> ranges;
  ranges.reserve(items.size());
  for (const Item& item : items) {
    ranges.push_back(
        {.start = static_cast<std::size_t>(item.start), .end = static_cast<std::size_t>(item.end)});
  }
  return ranges;
}

/// The spans of `calls` and of `accessors`, in order.
std::vector<StaticStylesheetByteRange> static_less_detached_ruleset_ranges_from_calls(
    std::span<const model::StaticLessDetachedRulesetCall> calls);
std::vector<StaticStylesheetByteRange> static_less_detached_ruleset_ranges_from_accessors(
    std::span<const model::StaticLessDetachedRulesetAccessor> accessors);

}  // namespace zavel_scss_eval::static_stylesheet::less_services
