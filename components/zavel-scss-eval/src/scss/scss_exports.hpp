// The variables an SCSS or indented-syntax module offers to the modules
// that load it: its public top-level variables with their values, and the
// names a `@use ... with (...)` may configure (its "!default" ones).
//
// Invariants: a name is exported in its canonical public form ("_" read as
// "-", no "$"); private names ("-" or "_" first) are never exported.
// A stylesheet that cannot be scoped or whose declarations cannot be read
// exports nothing. Pure functions, any thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::scss_exports {

/// The public top-level variables of `source` read in `dialect` (Scss or
/// Sass), each with the value of its last effective declaration, resolved
/// as at the end of the module; variables whose value does not resolve
/// statically are left out.
std::map<std::string, std::string>
derive_static_scss_stylesheet_module_variable_exports(std::string_view source,
                                                      zavel_syntax::StyleDialect dialect);

/// The public names of the top-level "!default" declarations of `source`.
std::set<std::string> derive_static_scss_stylesheet_module_configurable_variable_names(
    std::string_view source, zavel_syntax::StyleDialect dialect);

}  // namespace zavel_scss_eval::static_stylesheet::scss_exports
