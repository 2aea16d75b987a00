#include "zavel-scss-eval/src/value_eval.hpp"

#include "zavel-value-lattice/src/lib.hpp"

namespace zavel_scss_eval::value_eval {

std::string reduce_static_scss_value(std::string text) {
  return std::string(zavel_value_lattice::trim_white_space(text));
}

}  // namespace zavel_scss_eval::value_eval
