/*
 * Copies a type fact's affixes, length bounds and character constraints into the record of value
 * constraints, unchanged and whatever the fact's kind; absent ones stay absent.
 */
#include "zavel-engine-input-producers/src/value_constraints.hpp"

namespace engine_input_producers {

ValueConstraintsV0 value_constraints_of(const StringTypeFactsV2Json& facts) {
  return {.value_prefix = facts.prefix,
          .value_suffix = facts.suffix,
          .value_min_len = facts.min_len,
          .value_max_len = facts.max_len,
          .value_char_must = facts.char_must,
          .value_char_may = facts.char_may,
          .value_may_include_other_chars = facts.may_include_other_chars};
}

}  // namespace engine_input_producers
