// The three forms of a Less detached ruleset, found in a source's Less token
// list: declarations (`@rules: { color: red; };`), call statements
// (`@rules();`) and accessors inside values (`@rules[color]`,
// `@rules[@size]`); and which declaration a name means at a place.
//
// Invariants: the collectors read and never resolve or render. The
// declaration and accessor collectors answer the whole list or none, and
// none refuses the whole source; the call collector passes over what is no
// call and never fails. A call needs its "(" right after the name: Less
// reads `@rules ();` as an at-rule and prints it. Every scan is linear in
// the tokens. Pure functions, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_detached_rulesets {

using Tokens = std::span<const zavel_parser::lex::Token>;

/// The declarations in source order, each in the innermost scope of its
/// name. None when a "@name:" before a "{" is no plain Less name, its block
/// never closes or is not followed by ";", its body is more than plain
/// declarations, or it lies in no scope.
std::optional<std::vector<model::StaticLessDetachedRulesetDeclaration>>
collect_static_less_detached_ruleset_declarations(
    std::string_view source, Tokens tokens, std::span<const scopes::StaticStylesheetScope> scopes);

/// The call statements (at a statement start: first, or after ";" or "{"),
/// `@name();` with only white space between the parentheses, sorted by
/// start.
std::vector<model::StaticLessDetachedRulesetCall>
collect_static_less_detached_ruleset_calls(std::string_view source, Tokens tokens);

/// The accessors, sorted by start. None when a "[" after a name never
/// closes, or its lookup is neither "@name" nor a name.
std::optional<std::vector<model::StaticLessDetachedRulesetAccessor>>
collect_static_less_detached_ruleset_accessors(std::string_view source, Tokens tokens);

/// The declaration `name` means in `scope`: the last one of that name in
/// the scope, else in the nearest enclosing scope that has one; none past
/// the root. `declarations` are in source order.
const model::StaticLessDetachedRulesetDeclaration* find_static_less_detached_ruleset_declaration(
    std::string_view name, std::size_t scope, std::span<const scopes::StaticStylesheetScope> scopes,
    std::span<const model::StaticLessDetachedRulesetDeclaration> declarations);

/// The byte ranges of calls, of accessors and of declarations, in list
/// order.
std::vector<declarations::StaticStylesheetByteRange> static_less_detached_ruleset_ranges_from_calls(
    std::span<const model::StaticLessDetachedRulesetCall> calls);
std::vector<declarations::StaticStylesheetByteRange>
static_less_detached_ruleset_ranges_from_accessors(
    std::span<const model::StaticLessDetachedRulesetAccessor> accessors);
std::vector<declarations::StaticStylesheetByteRange>
static_less_detached_ruleset_ranges_from_declarations(
    std::span<const model::StaticLessDetachedRulesetDeclaration> declarations);

}  // namespace zavel_scss_eval::static_stylesheet::less_detached_rulesets
