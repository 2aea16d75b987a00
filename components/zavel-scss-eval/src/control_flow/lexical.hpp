// The lexical view of one SCSS or indented Sass source: its brace (or
// indentation) scopes, the variables declared in them with a static value,
// its `@mixin` and `@function` declarations, and the answers the Sass
// existence functions (`variable-exists` and kin) get at an offset.
//
// Invariants: scopes nest, and are listed in the order their opening tokens
// appear, so an enclosing scope has a lower index than every scope inside
// it; scope 0 is the root and covers the whole source. Binding and callable
// names are canonical ("_" read as "-"). Unbalanced braces or indentation
// give no scopes and nothing else. Questions are answered from indexes by
// name, so asking at many offsets does not rescan every binding.
#pragma once

#include "green_tree/src/red.hpp"
#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::parse {
struct ParseResult;
}

namespace zavel_scss_eval::control_flow::lexical {

/// Whether something exists at an offset: true, certainly not (false), or
/// unknown (none).
using ExistenceAnswer = std::optional<bool>;

/// One scope; it covers the offsets `start` <= o < `end`. A nested scope
/// starts right after its `{` (or indent token) and ends where its `}` (or
/// dedent token) starts.
struct LexicalScssScope {
  std::optional<uint32_t> parent;  // none for the root
  uint32_t start = 0;
  uint32_t end = 0;  // exclusive
  bool operator==(const LexicalScssScope&) const = default;
};

/// One variable declaration with a value, visible from where its name starts.
struct LexicalScssBinding {
  zavel_abstract_value::AbstractCssValueV0 value;
  std::string name;  // canonical: "$my-var"
  uint32_t position = 0;
  uint32_t scope_index = 0;
  bool operator==(const LexicalScssBinding&) const = default;
};

/// One `@mixin` or `@function` declaration.
struct LexicalScssCallableDeclaration {
  std::string name;       // canonical: "my-mixin"
  uint32_t position = 0;  // where its symbol fact starts
  bool is_mixin = false;
  bool operator==(const LexicalScssCallableDeclaration&) const = default;
};

enum class ScssCallableKind : uint8_t { Mixin = 0, Function = 1 };

/// A module-level variable declaration.
struct ScssGlobalVariableDeclaration {
  std::string name;       // canonical
  uint32_t position = 0;  // where its name starts
  bool operator==(const ScssGlobalVariableDeclaration&) const = default;
};

/// The scopes, callables and bindings of one source, indexed by name. A
/// binding pushed with its value text is valued on the first question that
/// needs its value: a source declares many more variables than its headers
/// read. Immutable after construction apart from the pushes; reading from
/// several threads is safe while none pushes. Move-only.
class LexicalScssBindings {
public:
  /// No scopes, callables or bindings: what a source whose scopes do not
  /// balance gives.
  LexicalScssBindings() = default;
  /// Requires `scopes` as `collect_lexical_scss_scopes_from_cst` lists them:
  /// nested, in the order they open, so that starts never decrease and a
  /// parent comes before its children.
  LexicalScssBindings(std::vector<LexicalScssScope> scopes,
                      std::vector<LexicalScssCallableDeclaration> callables);

  /// Appends a binding of `name` (stored in canonical form) declared at
  /// `position` in the scope `scope_index`. Bindings pushed out of document
  /// order are fine: where several of a name are visible, the one pushed
  /// last wins, as `visible_at` says.
  void push(std::string_view name, uint32_t position, uint32_t scope_index,
            zavel_abstract_value::AbstractCssValueV0 value);

  /// The same for a binding valued by the static header value of
  /// `value_text`, which is read only when a question needs it.
  void push_value_text(std::string_view name, uint32_t position, uint32_t scope_index,
                       std::string value_text);

  const std::vector<LexicalScssScope>& scopes() const { return scopes_; }
  /// Every binding in push order, each valued (those not valued yet are
  /// valued first).
  const std::vector<LexicalScssBinding>& bindings() const;
  const std::vector<LexicalScssCallableDeclaration>& callables() const { return callables_; }

  /// The scope of highest index that covers `offset` (the innermost one);
  /// none when no scope does.
  std::optional<uint32_t> innermost_scope_at(uint32_t offset) const;

  /// For every name bound at or before `offset`, the value of the binding
  /// pushed last among those, or top when that binding's scope does not
  /// enclose `offset`. Empty when no scope covers `offset`.
  static_stylesheet::variables::ScssVariableBindings visible_at(uint32_t offset) const;

  /// The entries of `visible_at(offset)` for `names` (any spelling) alone:
  /// for a caller that knows which variables it reads, at a cost that grows
  /// with those and not with every name of the source.
  static_stylesheet::variables::ScssVariableBindings
  visible_at(uint32_t offset, std::span<const std::string> names) const;

  /// Among the bindings of the root scope: true when one of `name` is at or
  /// before `offset`, unknown when one is only after it, false when none is.
  ExistenceAnswer global_variable_metadata_exists(std::string_view name, uint32_t offset) const;

  /// Among the bindings of `name` whose scope encloses `offset`: true when
  /// one is at or before `offset`, unknown when one is only after it, false
  /// when none is. Unknown when no scope covers `offset`.
  ExistenceAnswer visible_variable_metadata_exists(std::string_view name, uint32_t offset) const;

  /// True when a callable of `kind` and `name` is declared at or before
  /// `offset`; unknown otherwise (never false: the callable may come from a
  /// module this source uses).
  ExistenceAnswer visible_callable_metadata_exists(ScssCallableKind kind, std::string_view name,
                                                   uint32_t offset) const;

private:
  // One binding of a name in the order of positions, then of pushes.
  struct PositionedBinding {
    uint32_t position = 0;
    uint32_t binding_index = 0;
    // The greatest binding index among this entry and those before it: the
    // binding pushed last among those at or before `position`.
    uint32_t latest_binding_index = 0;
  };
  struct NameIndex {
    std::vector<PositionedBinding> by_position;
    std::map<uint32_t, uint32_t> first_position_by_scope;
  };

  // The scope indices from the root down to `scope`, by depth.
  std::vector<uint32_t> scope_chain(uint32_t scope) const;
  // The value `visible_at` gives at `offset`, whose scope chain is `chain`,
  // for the name `index` indexes; none when none of its bindings is at or
  // before `offset`. Top comes from a static the function owns.
  const zavel_abstract_value::AbstractCssValueV0*
  visible_value(const NameIndex& index, std::span<const uint32_t> chain, uint32_t offset) const;
  // The value of `bindings_[index]`, valued from its text on first use.
  const zavel_abstract_value::AbstractCssValueV0& binding_value(uint32_t index) const;
  void index_binding(uint32_t binding_index);
  const NameIndex* name_index(std::string_view canonical_name) const;
  // Whether a binding in one of `scopes` is at or before `offset` (true),
  // only after it (unknown), or nowhere (false).
  static ExistenceAnswer existence_in_scopes(const NameIndex& index,
                                             std::span<const uint32_t> scopes, uint32_t offset);

  std::vector<LexicalScssScope> scopes_;
  std::vector<uint32_t> scope_depths_;  // the root's is 0
  std::vector<LexicalScssCallableDeclaration> callables_;
  std::map<std::string, uint32_t, std::less<>> first_mixin_positions_;
  std::map<std::string, uint32_t, std::less<>> first_function_positions_;
  // In push order. A value is written once, under its flag in
  // `valued_once_`, before it is read.
  mutable std::vector<LexicalScssBinding> bindings_;
  std::vector<std::string> value_texts_;  // per binding; empty for a pushed value
  // Per binding. A deque, as a flag never moves; behind a pointer, so that
  // the bindings still move.
  std::unique_ptr<std::deque<std::once_flag>> valued_once_ =
      std::make_unique<std::deque<std::once_flag>>();
  std::map<std::string, NameIndex, std::less<>> names_;
};

/// The scopes of a tree whose root is `root`, over a source of
/// `source_length` bytes: the root scope and one per `{` or indent token, in
/// the order of those tokens. None when a closing token has no opening one
/// or an opening token is never closed.
std::optional<std::vector<LexicalScssScope>>
collect_lexical_scss_scopes_from_cst(uint32_t source_length, const green_tree::SyntaxNode& root);

/// The scopes of `source`, its mixin and function declarations in the order
/// of their facts, and one binding per variable declaration with a non-empty
/// value, valued by its static header value. Empty when the scopes do not
/// balance.
LexicalScssBindings collect_lexical_scss_bindings(std::string_view source,
                                                  zavel_syntax::StyleDialect dialect);

/// The same over `parse`, the parse of `source` that the caller holds.
/// Without `read_callables`, no mixin or function declaration is read, so
/// every callable existence question is unknown: for a caller that asks
/// none, which spares it the pass over the source's Sass symbols.
LexicalScssBindings collect_lexical_scss_bindings(std::string_view source,
                                                  const zavel_parser::parse::ParseResult& parse,
                                                  bool read_callables = true);

/// The variables declared directly in the root scope of `source`, in
/// document order; one declared in a block is not global, even with
/// «!global». Empty when the scopes do not balance.
std::vector<ScssGlobalVariableDeclaration>
collect_scss_global_variable_declarations(std::string_view source,
                                          zavel_syntax::StyleDialect dialect);
/// The same, over `parse`, a parse of `source` the caller holds already.
std::vector<ScssGlobalVariableDeclaration>
collect_scss_global_variable_declarations(std::string_view source,
                                          const zavel_parser::parse::ParseResult& parse);

/// Among `declarations`: true when one of `name` is at or before `offset`,
/// unknown when one is only after it, false when none is.
ExistenceAnswer
scss_global_variable_metadata_exists(std::string_view name, uint32_t offset,
                                     std::span<const ScssGlobalVariableDeclaration> declarations);

/// Whether `text` holds an existence call («variable-exists(» and kin, with
/// or without «meta.», in any ASCII case): a cheap test before the rewrite.
bool static_scss_metadata_exists_call_may_need_resolution(std::string_view text);

}  // namespace zavel_scss_eval::control_flow::lexical
