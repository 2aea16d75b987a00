// Which style language a module path names. The language server asks this of
// every document path to tell style documents from script and markup sources,
// so the answer depends on the path's ending alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zavel_query::style::language {

enum class StyleLanguage : uint8_t { Css, Scss, Less };

/// The language of a path ending in ".css", ".scss" or ".less" (bytes,
/// case-sensitive; a ".module" before the ending changes nothing); none for
/// any other path. Indented Sass (".sass") is deliberately none: the server
/// holds no style document of its own for it.
std::optional<StyleLanguage> from_module_path(std::string_view path);

}  // namespace zavel_query::style::language
