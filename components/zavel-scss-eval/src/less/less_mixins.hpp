// The three mixin forms of a Less source, found in its token list: mixin
// declarations (`.m(params) when (guard) { body }`), mixin call statements
// (`.m(args);`, optionally through a namespace `#ns > .m();`) and mixin
// accessors inside values (`.m(args)[@name]`); plus the calls written with a
// suffix the evaluator does not handle, so that they can be counted as kept.
//
// Invariants: the collectors read and never resolve or render. A collector
// answers the whole list or none; none refuses the whole source. Token
// indices index the list given, a Less lexing of the source. Every scan is
// linear: group partners and the next ";" are found in one pass, never by a
// search per candidate. Pure functions, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_mixins {

using Tokens = std::span<const zavel_parser::lex::Token>;

/// The name at token `index`: a "#name" hash, or "." and a name; with the
/// index just after it.
std::optional<std::pair<std::string, std::size_t>> static_less_namespace_name_at(Tokens tokens,
                                                                                 std::size_t index);

/// A name at `index` followed (after trivia) by "(": the name and the index
/// of the "(".
std::optional<std::pair<std::string, std::size_t>>
static_less_mixin_signature_at(Tokens tokens, std::size_t index);

/// How a call statement ends after its ")".
enum class StaticLessMixinCallImportance : uint8_t { Plain, Important, Unsupported };

/// The first ";" after the ")" at `close` and what stands between them:
/// nothing (plain), "!important" in any case (important), or anything else
/// (unsupported, also when no ";" follows).
std::pair<std::optional<std::size_t>, StaticLessMixinCallImportance>
static_less_mixin_call_semicolon_and_importance(std::string_view source, Tokens tokens,
                                                std::size_t close);

/// Empty, or "!important" in any ASCII case.
bool static_less_mixin_call_suffix_is_supported(std::string_view suffix);

/// The call statements (at a statement start: first, or after ";" or "{"),
/// sorted by start. None for an open "(" or an argument list that does not
/// split in a plain call.
std::optional<std::vector<model::StaticLessMixinCall>>
collect_static_less_mixin_calls(std::string_view source, Tokens tokens);

/// The accessors, sorted by start. None for an open "(" or "[", an argument
/// list that does not split, or a lookup other than "@name" or "name".
std::optional<std::vector<model::StaticLessMixinAccessor>>
collect_static_less_mixin_accessors(std::string_view source, Tokens tokens);

/// The outermost declarations in source order (a declaration inside another's
/// body is not collected). None for an open "(", anything but "when" between
/// the parameters and the body, or parameters that do not collect.
std::optional<std::vector<model::StaticLessMixinDeclaration>>
collect_static_less_mixin_declarations(std::string_view source, Tokens tokens);

/// The ranges (call start to ";") of the call statements written with an
/// unsupported suffix (`.m() foo;`), sorted. None for an open "(" in a
/// plain call.
std::optional<std::vector<std::pair<uint64_t, uint64_t>>>
collect_static_less_unsupported_mixin_call_suffix_ranges(std::string_view source, Tokens tokens);

}  // namespace zavel_scss_eval::static_stylesheet::less_mixins
