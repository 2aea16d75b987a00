// Design-token routing: the var() references to routed design tokens, in
// declaration values and in the preludes of @media, @supports, @container
// and @custom-media rules of the transform IR, written as the values their
// routes give, following chains of routes and keeping the fallback where a
// route leads to another custom property.
//
// Invariants: a route is followed only when its value could stand on its own
// in the sheet; routing follows no name twice on one path and does bounded
// work per value, so cycles and self-multiplying routes leave the text as
// written. References inside strings, comments and other functions' names
// are never routed. A pass that is refused leaves the IR as it was.
// Threading: the caller's thread; validating routes reads its lex cache.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::domains::design_token {

using helpers::ir_transaction::IrHelperResult;
using model::TransformDesignTokenRouteV0;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// The valid routes of a list by token name: a trimmed name of "--" and at
/// least one more character, and a trimmed value that stands on its own in a
/// sheet of the dialect and reads there as a declaration's value; of two
/// routes for one name the first valid wins.
/// Immutable after construction.
class DesignTokenRoutes {
public:
  DesignTokenRoutes(std::span<const TransformDesignTokenRouteV0> routes, StyleDialect dialect);

  /// The trimmed value routed for `name` (compared byte for byte); none
  /// without a valid route. A view into this object.
  std::optional<std::string_view> find(std::string_view name) const;

  /// A routed value, and whether it may hold a var() call: without a "v"
  /// in any case it holds none and needs no following.
  struct Route {
    std::string_view value{};
    bool may_reference = false;
  };
  /// `find` with what the router needs to know of the value.
  std::optional<Route> find_route(std::string_view name) const;
  bool empty() const { return size_ == 0; }

private:
  // The slot of `name` in `slots_`: where its route is, or the empty slot
  // where it would go.
  std::size_t slot_of(std::string_view name, std::size_t hash) const;

  // Every reference of a sheet looks its name up, so the routes sit in one
  // open-addressed table with a fragment of each name's hash and its size,
  // and each route's name and value lie in one record of one buffer behind
  // a small header: a lookup reads a slot and the record it points at, and
  // the whole index stays small enough for the nearer caches.
  struct Slot {
    uint32_t hash = 0;
    uint32_t name_size = 0;  // its low 32 bits
    uint64_t record = 0;     // one more than the record's offset in `records_`; 0 when empty
  };
  // A record: this header, the name, the value.
  struct RecordHeader {
    uint64_t name_size = 0;
    uint64_t value_size = 0;
    bool may_reference = false;
  };
  std::string_view name_at(uint64_t record) const;
  Route route_at(uint64_t record) const;

  std::string records_;
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

/// `value` with each routed `var()` reference outside strings replaced
/// (from its "v" through its ")"): by the route's value resolved further, or,
/// when the call has a fallback and the route leads to one other custom
/// property, by a call of that property with the fallback (itself routed).
/// A reference to `excluded` is not routed. None when nothing was routed,
/// and when the routing would pass a cycle of composite routes, nest more
/// than 32 routes deep, do more than about a million steps or grow past 64
/// KiB: such a value stays as written.
std::optional<std::string>
route_design_token_references_in_value(std::string_view value, const DesignTokenRoutes& routes,
                                       std::optional<std::string_view> excluded);

/// A routed value followed further: through a chain of single `var()`
/// references (never past `excluded`, a name in `visited` or one without a
/// route) to the last value reached, and then the references inside that
/// one routed. None when nothing is to follow.
std::optional<std::string>
resolve_nested_design_token_route_value(std::string_view value, const DesignTokenRoutes& routes,
                                        std::optional<std::string_view> excluded,
                                        std::set<std::string, std::less<>>& visited);

/// The custom property name of a text that is one whole `var()` call (any
/// case) with one argument of "--" and at least one more character; a view
/// into `text`.
std::optional<std::string_view> parse_single_custom_property_var_reference(std::string_view text);

/// The trimmed value before its final "!important" or "! important" (ASCII
/// case folded), trimmed at its end; none when it has neither. A view into
/// `value`.
std::optional<std::string_view> declaration_value_without_important(std::string_view value);

/// True for "@media", "@supports", "@container" and "@custom-media", ASCII
/// case folded; @scope preludes hold selectors, never values.
bool at_rule_prelude_can_route_design_tokens(std::string_view at_keyword);

/// The "design-token-routing" pass on `ir` read in `dialect`: the live
/// declarations whose text holds no comment or brace (outside strings) are
/// written again as property (as written), ": ", routed value, "!important"
/// when they had it, and ";", a custom property never routing a reference to
/// itself; then
/// the condition preludes without comments are routed, each group as one IR
/// transaction. A sheet with parse errors is left as written. Answers the
/// number of edits committed, or the first refusal with `ir` as it was.
IrHelperResult<uint64_t> route_design_token_values_with_ir_transaction_on_ir(
    TransformIrV0& ir, StyleDialect dialect, std::span<const TransformDesignTokenRouteV0> routes);

}  // namespace zavel_transform_passes::domains::design_token
