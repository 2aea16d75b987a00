#include "veridrive/src/main/input.hpp"

#include "json_record/src/record.hpp"

namespace veridrive::main::input {

static constexpr auto LEX_INPUT = json_record::table<ZavelParserLexInputV0>(
    json_record::field("styleSource", &ZavelParserLexInputV0::style_source),
    json_record::field("dialect", &ZavelParserLexInputV0::dialect));

static void read_json(json_reader::JsonReader& reader, ZavelParserLexInputV0& input) {
  json_record::read_object(reader, input, LEX_INPUT);
}

template <class Record>
tl::expected<Record, json_reader::JsonReadError> read_input(std::string_view text) {
  return json_record::read_record<Record>(text);
}

// One line per record keeps the field tables and the decoder out of the header.
template tl::expected<ZavelParserLexInputV0, json_reader::JsonReadError>
read_input<ZavelParserLexInputV0>(std::string_view text);

}  // namespace veridrive::main::input
