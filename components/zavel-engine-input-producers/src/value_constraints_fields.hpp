// The keys of `ValueConstraintsV0`, in the order every row writes them, for
// the tables of the rows that hold it: `json_record::table<Row>(..., 
// VALUE_CONSTRAINT_FIELDS, ...)` lays them out in place, each left out when
// absent.
//
// Only `*_json.cpp` files include this: it pulls in the field-table library.
#pragma once

#include "json_record/src/record.hpp"
#include "zavel-engine-input-producers/src/value_constraints.hpp"

namespace engine_input_producers::fields {

inline constexpr auto VALUE_CONSTRAINT_FIELDS = json_record::group(
    json_record::omit_absent("valuePrefix", &ValueConstraintsV0::value_prefix),
    json_record::omit_absent("valueSuffix", &ValueConstraintsV0::value_suffix),
    json_record::omit_absent("valueMinLen", &ValueConstraintsV0::value_min_len),
    json_record::omit_absent("valueMaxLen", &ValueConstraintsV0::value_max_len),
    json_record::omit_absent("valueCharMust", &ValueConstraintsV0::value_char_must),
    json_record::omit_absent("valueCharMay", &ValueConstraintsV0::value_char_may),
    json_record::omit_absent("valueMayIncludeOtherChars",
                             &ValueConstraintsV0::value_may_include_other_chars));

}  // namespace engine_input_producers::fields
