// A linear scan that bounds how deeply a JSON text nests before any parser
// builds a tree of it. Texts read by the resolver come from outside
// (manifests, mapping inputs); a tree as deep as the input would make every
// later walk over it as deep as the input too, so the resolver turns such
// text away at the door.
//
// Invariant: looks at each byte once and allocates nothing; brackets inside
// JSON strings (escapes included) are not counted. The text need not be valid
// JSON: the parser that follows still judges it.
#pragma once

#include <cstddef>
#include <string_view>

namespace zavel_resolver::json_nesting {

/// Deepest nesting of arrays and objects the resolver accepts in a JSON text;
/// far beyond what a manifest or a mapping record needs.
inline constexpr std::size_t MAX_JSON_NESTING_DEPTH = 256;

/// Whether some "[" or "{" of `text`, outside strings, opens a level deeper
/// than `max_depth`.
bool json_nesting_exceeds(std::string_view text, std::size_t max_depth = MAX_JSON_NESTING_DEPTH);

}  // namespace zavel_resolver::json_nesting
