// The entry points of the transform passes that other components call
// directly, outside the executor's runners.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_passes {

/// The selector list `nested` written flat against its parent list `parent`
/// (for example ".a, .b" and "& > .c, .d" give ".a > .c, .a .d, .b > .c,
/// .b .d"); none when the lists do not split or the flat text would not
/// mean what the nesting did.
std::optional<std::string> expand_css_nested_selector(std::string_view parent,
                                                      std::string_view nested);

}  // namespace zavel_transform_passes
