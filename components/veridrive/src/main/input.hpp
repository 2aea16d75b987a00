// The input records of the runner's modes: what a mode reads from the whole of
// standard input before it runs.
//
// Invariant: a record is a JSON object with camelCase keys; keys a record does
// not know are ignored, a key given twice and a required key left out fail the
// read.
#pragma once

#include "json_reader/src/json_reader.hpp"

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace veridrive::main::input {

/// Input of the "zavel-parser-lex" mode: one style text and the name of its
/// dialect, both required.
struct ZavelParserLexInputV0 {
  std::string style_source;  // "styleSource"
  std::string dialect;       // "dialect"; checked by the mode, not here
  bool operator==(const ZavelParserLexInputV0&) const = default;
};

/// Input of the "zavel-parser-style-facts" mode: the same two members.
using ZavelParserStyleFactsInputV0 = ZavelParserLexInputV0;

/// Input of the "zavel-parser-css-modules-intermediate" mode: the same two
/// members.
using ZavelParserCssModulesIntermediateInputV0 = ZavelParserLexInputV0;

/// Reads `text` (valid UTF-8) as exactly one `Record`, which is one of the
/// records above; surrounding whitespace is allowed, anything else after the
/// record fails with "trailing characters".
template <class Record>
tl::expected<Record, json_reader::JsonReadError> read_input(std::string_view text);

}  // namespace veridrive::main::input
