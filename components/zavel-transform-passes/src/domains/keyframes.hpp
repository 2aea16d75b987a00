// Keyframes rules: which at-keywords open one.
#pragma once

#include <string_view>

namespace zavel_transform_passes::domains::keyframes {

/// True exactly for "@keyframes" and "@-webkit-keyframes", ASCII
/// case-insensitively. Other vendor forms ("@-moz-keyframes") are left out:
/// the passes that ask rewrite or read only rules every engine still parses.
bool is_keyframes_at_keyword(std::string_view at_keyword);

}  // namespace zavel_transform_passes::domains::keyframes
