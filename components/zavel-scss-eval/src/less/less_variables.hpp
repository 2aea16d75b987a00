// What a Less reference stands for where that is statically known: a
// variable ("@name"), an indirect reference ("@@name", the variable named by
// another variable's value) and a property reference ("$name", a property of
// an enclosing block). Answers come as text with the escape flag, for native
// edits, or as abstract resolutions, for the value-resolution report.
//
// Invariants: a reference is looked up from the scope it is read in, the
// innermost declaration winning and, within a scope, the last one; Less
// evaluates lazily, so a value's own references are read from the scope of
// the reference being resolved, not of the declaration. Cycles end at the
// active set; nesting ends at a depth budget (text) or at the fuel (abstract),
// so no input, however deep its chains, exhausts the stack. Nothing is
// guessed: a text resolver that cannot decide answers none. Within one
// evaluation a memo, when the context carries one, answers a name once and
// bounds the bytes written, so that chains of doubling values cost their
// output rather than a walk of every path. Pure functions apart from the
// active set and the memo the caller owns; any thread.
#pragma once

#include "zavel-scss-eval/src/less/less_values.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-scss-eval/src/static_stylesheet/value_resolution_model.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zavel_scss_eval::static_stylesheet::less_variables {

/// What one evaluation of one module remembers across its lookups and
/// renders, and the bytes of text it may still write. The answers hold only
/// for the module's own maps: one memo serves one module, and the caller of
/// the evaluation owns it. One thread at a time.
class StaticLessEvaluationMemo {
public:
  /// A memo with the output budget of a source of `source_bytes`.
  explicit StaticLessEvaluationMemo(std::size_t source_bytes);
  StaticLessEvaluationMemo(const StaticLessEvaluationMemo&) = delete;
  StaticLessEvaluationMemo& operator=(const StaticLessEvaluationMemo&) = delete;

  /// Counts `bytes` of newly written text against the budget. False once
  /// the budget is spent, and for every call after: the evaluation must then
  /// decline rather than fold part of the module.
  bool charge(std::size_t bytes);
  bool exhausted() const { return exhausted_; }

  /// A text resolution as it was answered, and how many steps deeper than
  /// its own its resolution reached: the answer holds wherever that many
  /// steps still fit in the depth budget.
  struct Resolution {
    std::optional<less_values::StaticLessValueText> value;
    std::size_t height = 0;
  };
  /// By (scope, "@name" or "$name").
  std::map<std::pair<std::size_t, std::string>, Resolution, std::less<>> resolutions;
  /// How many resolutions met the depth budget; an answer computed while
  /// this grew depended on how deep it started, and is not remembered.
  std::size_t depth_refusals = 0;

  /// An abstract resolution as it was answered, and how much fuel below its
  /// own its resolution spent: the answer holds for any larger fuel.
  struct AbstractResolution {
    value_resolution_model::StaticStylesheetAbstractResolution answer;
    uint64_t height = 0;
  };
  std::map<std::pair<std::size_t, std::string>, AbstractResolution, std::less<>>
      abstract_resolutions;
  /// Likewise for the fuel: how often it ran out, and the least fuel any
  /// abstract resolution has been called with.
  std::size_t fuel_refusals = 0;
  uint64_t lowest_fuel = 0;
  /// Mixin call renders, by a key the renderer makes of everything the
  /// render reads.
  std::map<std::string, model::StaticLessMixinCallRenderOutcome, std::less<>> renders;

private:
  std::size_t budget_left_;
  bool exhausted_ = false;
};

/// The module data every lookup reads; borrowed from the caller for the
/// duration of one call. `detached_rulesets` are the module's ruleset
/// declarations in source order, which `isdefined`, `isruleset`, values
/// naming a ruleset and ruleset calls read, and `source` is the module text
/// their offsets index; both are empty in a context without rulesets.
/// `memo`, when set, is the evaluation's memo for exactly these maps.
struct StaticLessLookupContext {
  std::span<const scopes::StaticStylesheetScope> scopes;
  const declarations::StaticLessVariableDeclarationMap& variables;
  const declarations::StaticLessPropertyDeclarationMap& properties;
  std::span<const model::StaticLessDetachedRulesetDeclaration> detached_rulesets{};
  std::string_view source{};
  StaticLessEvaluationMemo* memo = nullptr;
};

/// How many resolutions may nest on one path before a text resolver gives
/// up with none: a chain longer than this is left as written rather than
/// followed on the stack.
inline constexpr std::size_t STATIC_LESS_RESOLUTION_DEPTH_LIMIT = 256;

/// Counts one nesting step on `depth` for as long as it lives; past `limit`
/// steps `entered` is false and the step must answer without going deeper.
class StaticLessDepthStep {
public:
  StaticLessDepthStep(std::size_t& depth, std::size_t limit) : depth_(depth), limit_(limit) {
    ++depth_;
  }
  ~StaticLessDepthStep() { --depth_; }
  StaticLessDepthStep(const StaticLessDepthStep&) = delete;
  StaticLessDepthStep& operator=(const StaticLessDepthStep&) = delete;
  bool entered() const { return depth_ <= limit_; }

private:
  std::size_t& depth_;
  std::size_t limit_;
};

/// The (scope index, name) keys being resolved on the current path, how
/// deep that path is, and the deepest it has been. A top-level resolution
/// starts with an empty one.
struct StaticLessActiveSet {
  std::set<std::pair<std::size_t, std::string>> keys;
  std::size_t depth = 0;
  std::size_t deepest = 0;
};

/// The declaration of `name` visible from `scope`: the key in that scope,
/// else in each enclosing one; none at the root or past the scope list.
const declarations::StaticStylesheetVariableDeclaration*
find_static_less_variable_declaration(const StaticLessLookupContext& context, std::size_t scope,
                                      std::string_view name);

/// The value of the property `key` ("$" and the name) visible from `scope`.
const std::string* find_static_less_property_declaration(const StaticLessLookupContext& context,
                                                         std::size_t scope, std::string_view key);

/// "@name" for an indirect "@@name" whose name is made of ASCII letters,
/// digits, "-" and "_"; none for anything else.
std::optional<std::string> static_less_indirect_variable_pointer_name(std::string_view name);

/// The variable a pointer's resolved `value` names: the trimmed text (the
/// content of a quoted string) with one leading "@" dropped, which must be a
/// non-empty run of ASCII letters, digits, "-" and "_"; "@" and that run.
std::optional<std::string> static_less_indirect_variable_target_name(std::string_view value);

/// The text `name` ("@a" or "@@a") stands for in `scope`, reduced unless it
/// came out of an escape. None for an undeclared name, a cycle, a value that
/// is not a safe literal or composite, any reference that does not resolve,
/// an escaped text whose blanks would not survive unquoted, or nesting past
/// the depth budget.
std::optional<less_values::StaticLessValueText>
resolve_static_less_variable_value_in_scope(std::string_view name, std::size_t scope,
                                            const StaticLessLookupContext& context,
                                            StaticLessActiveSet& active);

/// What a reference standing inside parentheses (a call's or mixin call's
/// arguments, a media feature, an expression) writes for `value` there, so
/// that Less reads it as it reads the reference; none where the reference
/// must stay as written. An escaped text, to Less a string and no colour or
/// number (`lighten(@v, 10%)` with `@v: e('red')` is refused,
/// `lighten(red, 10%)` is not), is written back as an escaped string, and
/// none where no escaped string reads back to it. A comma list is none:
/// spliced into a call it would be as many arguments (`length(@list)`
/// counts the list, `length(a, b, c)` reads only `a`).
std::optional<std::string>
static_less_parenthesised_splice_text(less_values::StaticLessValueText value);

/// Whether `value` written over the reference at [`start`, `end`) of
/// `text`, which is not all of `text`, stays the one value it is to Less.
/// Not when it computes (Less computes `1px + 1em` before `length()` reads
/// it), when the text right against it would join it into one word (`@a@a`
/// is two values, `1px1px` one), when an operator beside it or parentheses around it alone would
/// take only part of it or a string (`@a * 2` of `1px 2px` is refused, `1px 4px` is not), or when
/// it stands inside url(), where Less reads a variable only as a string or a word. An `escaped`
/// value is a string to an operator.
bool static_less_splice_stands_apart(std::string_view text, std::size_t start, std::size_t end,
                                     std::string_view value, bool escaped);

/// The value a reference stands for, or none.
using StaticLessReferenceValue = std::function<std::optional<less_values::StaticLessValueText>(
    const variable_references::StaticStylesheetVariableReference&)>;

/// `text` with each of `references` (in order) replaced by what `resolve`
/// gives it, written inside parentheses as
/// `static_less_parenthesised_splice_text` says and, where it is not all of
/// `text`, only where `static_less_splice_stands_apart` holds. The escape
/// flags are OR-ed into `escaped`. None as soon as one gives none or must
/// stay as written, or the values overrun the budget of `memo` (when there
/// is one).
std::optional<std::string> splice_static_less_references(
    std::string_view text,
    std::span<const variable_references::StaticStylesheetVariableReference> references,
    bool& escaped, StaticLessEvaluationMemo* memo, const StaticLessReferenceValue& resolve);

/// What `name` stands for in `scope` as text to splice into a value that is
/// reduced again. Less rounds a computed colour's channels (and a number's
/// decimals) only when it prints them, so where the value is, through whole
/// references, one call or one parenthesised expression holding at most one
/// variable reference, that expression with its reference spliced the same
/// way comes back unreduced: `darken(@b, 15%)` with `@b: darken(#428bca,
/// 6.5%)` folds the exact colour, not the printed `#337ab7`. Otherwise, and
/// for an escaped value, the resolved value; none where that is none.
std::optional<less_values::StaticLessValueText>
resolve_static_less_variable_splice_text(std::string_view name, std::size_t scope,
                                         const StaticLessLookupContext& context,
                                         StaticLessActiveSet& active);

/// Whether `text` holds an escaped string ("~" and a quoted string) with a
/// backslash in it. Less writes such a string out byte for byte (`~"\9"`
/// gives `\9`), which the reducer's unquoting does not: it stays as written.
bool static_less_escape_holds_backslash(std::string_view text);

/// Whether the text of an escaped string, written out unquoted, keeps its
/// blanks: Less writes a string's blanks as they stand but may collapse
/// those it reads between tokens (in `calc()`), so neither end is blank and
/// no two blanks stand in a row. False for an empty text.
bool static_less_unquoted_blanks_survive(std::string_view text);

/// Whether `text` (trimmed) is one call `name(...)` or one parenthesised
/// expression `(...)`, which splices into another value as one operand.
bool static_less_value_is_one_operand(std::string_view text);

/// The text the property reference `key` ("$color") stands for in `scope`.
/// `position` is where the reference stands; it does not change the answer.
std::optional<less_values::StaticLessValueText>
resolve_static_less_property_value_in_scope_with_position(std::string_view key, std::size_t scope,
                                                          const StaticLessLookupContext& context,
                                                          StaticLessActiveSet& active,
                                                          std::size_t position);

/// `text` with its property references replaced by their values from
/// `scope`, reduced unless an escape was spliced in. None when a value holds
/// ";", a brace or a "!" other than "!=", or a reference does not resolve.
std::optional<less_values::StaticLessValueText>
resolve_static_less_property_value_text_with_position(std::string_view text, std::size_t scope,
                                                      const StaticLessLookupContext& context,
                                                      StaticLessActiveSet& active,
                                                      std::size_t position);

/// The abstract answer for `name` in `scope`, spending one unit of `fuel` per
/// nested step: top "fuelExhausted" at 0, top "unresolvedReference" for an
/// undeclared name, top "cycle" for a name already on the path, raw for what
/// is kept as written, resolved otherwise.
value_resolution_model::StaticStylesheetAbstractResolution
resolve_static_less_variable_abstract_value_in_scope(std::string_view name, std::size_t scope,
                                                     const StaticLessLookupContext& context,
                                                     StaticLessActiveSet& active, uint64_t fuel);

/// The abstract answer for the property reference `key` in `scope`.
value_resolution_model::StaticStylesheetAbstractResolution
resolve_static_less_property_abstract_value_in_scope(std::string_view key, std::size_t scope,
                                                     const StaticLessLookupContext& context,
                                                     StaticLessActiveSet& active, uint64_t fuel);

/// The abstract answer for `value` with its property references resolved
/// from `scope`, each with a full fuel budget.
value_resolution_model::StaticStylesheetAbstractResolution
resolve_static_less_property_references_in_value(std::string_view value, std::size_t scope,
                                                 const StaticLessLookupContext& context,
                                                 StaticLessActiveSet& active);

/// Whether a "-" written right before `text` negates it as Less does: an
/// unsigned number or a parenthesised expression. Before a call, a colour or
/// a word it makes one word (`-floor(1px)`, `-#fff`), and before a negative
/// number "--25px".
bool static_less_value_is_negatable(std::string_view text);

/// The edit writing `value` for the reference at [`start`, `end`) of
/// `text`. A "-" right before the reference negates it: a lone negative
/// number after a unary "-" is written as its opposite over the "-". None
/// for any other value that is not negatable after a "-" (`a-@x` of `-1px`,
/// `-@x` of `-a` or of a colour).
std::optional<edits::StaticStylesheetEvaluationEdit>
static_less_reference_edit(std::string_view text, std::size_t start, std::size_t end,
                           std::string value);

}  // namespace zavel_scss_eval::static_stylesheet::less_variables
