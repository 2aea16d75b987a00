// Text helpers that the package routes and their manifest readers share;
// private to `package_resolution.cpp` and `package_resolution_json.cpp`.
#pragma once

#include <string_view>

namespace zavel_resolver::style_resolution::package_resolution {

/// `text` without its leading "./" pieces and then its leading "/"s; a view
/// into `text`.
std::string_view strip_leading_dot_slashes(std::string_view text);

}  // namespace zavel_resolver::style_resolution::package_resolution
