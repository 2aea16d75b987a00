// Which SCSS variable declaration a name means at a place: lexical scoping
// by blocks with shadowing, "!global" declarations living at the root, and
// "!default" taking effect only while the name is not yet defined in its
// scope or an enclosing one.
//
// Invariants: a declaration is visible only after its statement has ended,
// so never inside its own value; names compare canonically ("_" read as
// "-"). Lookups go through an index by name, built once per stylesheet, so
// a question costs the declarations of that one name, not of the sheet.
// The index also keeps what resolutions found for each declaration's value,
// so it serves one thread at a time.
#pragma once

#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/output_budget.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-scss-eval/src/static_stylesheet/value_resolution_model.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_visibility {

using declarations::StaticStylesheetScopedVariableDeclaration;
using scopes::StaticStylesheetScope;

/// What resolutions found for the value of one declaration. A value is
/// resolved where its declaration starts, whoever asks, so one answer
/// serves every reference: without it a chain in which each value names the
/// previous one twice costs twice as much per link.
struct StaticScssDeclarationValueMemo {
  /// The text answer (none included), once computed.
  std::optional<std::optional<std::string>> text{};
  /// The abstract answer, once computed, with the fuel it was computed with
  /// and, unless it ran out of fuel, the least fuel that gives the same
  /// answer (the depth of the references it followed).
  std::optional<value_resolution_model::StaticStylesheetAbstractResolution> abstract{};
  uint64_t abstract_fuel = 0;
  uint64_t abstract_needed_fuel = 0;
};

/// The scopes and SCSS declarations of one stylesheet (declarations sorted
/// by start), indexed by canonical name. Borrows both spans: they must
/// outlive the index. One thread at a time: resolutions write their answers
/// into `value_memo`.
class StaticScssVariableIndex {
public:
  /// `source` is the stylesheet the scopes and declarations were read
  /// from: it tells which blocks are control flow and whether it loads
  /// other modules.
  StaticScssVariableIndex(std::string_view source, std::span<const StaticStylesheetScope> scopes,
                          std::span<const StaticStylesheetScopedVariableDeclaration> declarations);

  std::span<const StaticStylesheetScope> scopes() const { return scopes_; }
  std::span<const StaticStylesheetScopedVariableDeclaration> declarations() const {
    return declarations_;
  }
  /// Whether the stylesheet loads no other module (no `@use`, `@forward` or
  /// `@import`), so that a variable or callable it does not declare is
  /// known to be undefined rather than perhaps loaded.
  bool sees_every_declaration() const { return sees_every_declaration_; }
  /// Whether scope `scope` is the block of an `@if`, `@else`, `@each`,
  /// `@for` or `@while`.
  bool is_control_flow_scope(std::size_t scope) const {
    return scope < control_flow_.size() && control_flow_[scope];
  }

  /// The positions in `declarations()` of the declarations named
  /// `canonical_name`, in list order.
  std::span<const std::size_t> declarations_named(std::string_view canonical_name) const;

  /// Counts `bytes` more of resolved text the memos keep against the
  /// stylesheet's output budget; false once past it, and the resolution
  /// that asked then answers that it does not know. Many declarations that
  /// each copy one long value would hold that value once for each of them
  /// otherwise.
  bool charge_resolved_text(std::size_t bytes) const {
    resolved_bytes_ = std::min(resolved_bytes_ + bytes, resolved_budget_ + 1);
    return resolved_bytes_ <= resolved_budget_;
  }
  /// Whether the resolved text has passed the budget: nothing more is
  /// resolved then.
  bool resolved_text_budget_spent() const { return resolved_bytes_ > resolved_budget_; }

  /// The memo of `declaration`, which must be one of `declarations()`.
  StaticScssDeclarationValueMemo&
  value_memo(const StaticStylesheetScopedVariableDeclaration& declaration) const {
    assert(&declaration >= declarations_.data() &&
           &declaration < declarations_.data() + declarations_.size() &&
           "the declaration is not one of this index");
    return value_memos_[static_cast<std::size_t>(&declaration - declarations_.data())];
  }

private:
  std::span<const StaticStylesheetScope> scopes_;
  std::span<const StaticStylesheetScopedVariableDeclaration> declarations_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_name_;
  std::vector<bool> control_flow_;
  bool sees_every_declaration_ = false;
  mutable std::vector<StaticScssDeclarationValueMemo> value_memos_;
  std::size_t resolved_budget_ = 0;
  mutable std::size_t resolved_bytes_ = 0;
};

/// Whether `source` loads no other module: it holds none of "@use",
/// "@forward" and "@import" (ASCII case folded), wherever they stand.
bool static_scss_source_sees_every_declaration(std::string_view source);

/// The declaration of `name` (as written, "$" optional) visible from
/// `scope` at byte `position`, looking into enclosing scopes when `scope`
/// has none; none when no declaration is visible. A scope index outside the
/// list is read as a scope without parent. Points into the index's list.
const StaticStylesheetScopedVariableDeclaration*
find_static_scss_variable_declaration(const StaticScssVariableIndex& index, std::string_view name,
                                      std::size_t scope, std::size_t position);

/// Whether a declaration of the name of `declaration` (the one visible from
/// `scope` at `position`) in a nested block that has ended before
/// `position` may have assigned to it since: such an assignment changes the
/// enclosing variable instead of declaring its own when the variable is
/// local, or when every block up to the root is control flow. Then the
/// value there is not known from the text.
bool static_scss_variable_changes_in_nested_block(
    const StaticScssVariableIndex& index,
    const StaticStylesheetScopedVariableDeclaration& declaration, std::size_t scope,
    std::size_t position);

/// The same, from `scope` alone (its "!default" test still asks the
/// enclosing scopes).
const StaticStylesheetScopedVariableDeclaration*
find_static_scss_variable_declaration_in_scope(const StaticScssVariableIndex& index,
                                               std::string_view name, std::size_t scope,
                                               std::size_t position);

}  // namespace zavel_scss_eval::static_stylesheet::scss_visibility
