#include "veridrive/src/main/input.hpp"

#include "veridrive/src/main/record_reader.hpp"

namespace veridrive::main::record_reader {

template <> struct RecordFields<input::ZavelParserLexInputV0> {
  static constexpr std::array FIELDS{
      field<&input::ZavelParserLexInputV0::style_source>("styleSource"),
      field<&input::ZavelParserLexInputV0::dialect>("dialect"),
  };
};

}  // namespace veridrive::main::record_reader

namespace veridrive::main::input {

template <class Record>
tl::expected<Record, json_reader::JsonReadError> read_input(std::string_view text) {
  return record_reader::read_record<Record>(text);
}

// One line per record keeps the field tables and the decoder out of the header.
template tl::expected<ZavelParserLexInputV0, json_reader::JsonReadError>
read_input<ZavelParserLexInputV0>(std::string_view text);

}  // namespace veridrive::main::input
