/*
 * Writes a token support as one JSON object, driven by a constant table that pairs the names
 * "must" and "may" with the two key sets.
 */
#include "zavel-cascade/src/class_attribute.hpp"

#include "json_record/src/record.hpp"

namespace zavel_cascade::class_attribute {

static constexpr auto TOKEN_SUPPORT =
    json_record::table<TokenSupportV0>(json_record::field("must", &TokenSupportV0::must),
                                       json_record::field("may", &TokenSupportV0::may));

void write_json(json_writer::JsonSink& sink, const TokenSupportV0& support) {
  json_record::write_object(sink, support, TOKEN_SUPPORT);
}

}  // namespace zavel_cascade::class_attribute
