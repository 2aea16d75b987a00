#include "zavel-scss-eval/src/value_eval/color.hpp"

#include "zavel-value-lattice/src/color.hpp"

namespace zavel_scss_eval::value_eval::color {

bool static_scss_value_is_color(std::string_view text) {
  namespace lattice = zavel_value_lattice::color;
  return lattice::parse_static_srgb_color_with_alpha(text) ||
         lattice::parse_static_rgb_function_color_with_alpha(text) ||
         lattice::parse_static_hsl_function_color_with_alpha(text) ||
         lattice::parse_static_hwb_function_color_with_alpha(text) ||
         lattice::parse_color_function_value(text) || lattice::parse_color_mix_value(text) ||
         lattice::parse_oklab_oklch_value(text);
}

}  // namespace zavel_scss_eval::value_eval::color
