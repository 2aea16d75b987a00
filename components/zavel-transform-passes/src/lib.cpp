#include "zavel-transform-passes/src/lib.hpp"

#include "zavel-transform-passes/src/domains/nesting.hpp"

namespace zavel_transform_passes {

std::optional<std::string> expand_css_nested_selector(std::string_view parent,
                                                      std::string_view nested) {
  return domains::nesting::expand_nested_selector(parent, nested);
}

}  // namespace zavel_transform_passes
