// Standard input of a one-shot run: read whole, to its end, before the mode is
// looked at, so that a run always consumes its input.
#pragma once

#include "base/src/result.hpp"

#include <iosfwd>
#include <string>

namespace veridrive::main::standard_input {

/// Reads `in` to its end. Fails with a description when the stream reports a
/// read error or when the bytes are not valid UTF-8 (the description names the
/// offset of the first byte that is not).
base::Result<std::string> read_standard_input(std::istream& in);

}  // namespace veridrive::main::standard_input
