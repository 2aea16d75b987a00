#include "veridrive/src/main/input.hpp"

#include "json_reader/src/record_reader.hpp"

namespace json_reader {

template <> struct RecordFields<veridrive::main::input::ZavelParserLexInputV0> {
  static constexpr std::array FIELDS{
      field<&veridrive::main::input::ZavelParserLexInputV0::style_source>("styleSource"),
      field<&veridrive::main::input::ZavelParserLexInputV0::dialect>("dialect"),
  };
};

}  // namespace json_reader

namespace veridrive::main::input {

template <class Record>
tl::expected<Record, json_reader::JsonReadError> read_input(std::string_view text) {
  return json_reader::read_record<Record>(text);
}

// One line per record keeps the field tables and the decoder out of the header.
template tl::expected<ZavelParserLexInputV0, json_reader::JsonReadError>
read_input<ZavelParserLexInputV0>(std::string_view text);

}  // namespace veridrive::main::input
