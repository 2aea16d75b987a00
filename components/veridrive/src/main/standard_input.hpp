// Standard input of a one-shot run: read whole, to its end, before the mode is
// looked at, so that a run always consumes its input.
#pragma once

#include "base/src/result.hpp"

#include <iosfwd>
#include <streambuf>
#include <string>

namespace veridrive::main::standard_input {

/// A read-only stream buffer over a file descriptor whose read failures reach
/// the stream as errors, with errno set, instead of as the end of the input:
/// the standard library's own buffer for standard input turns a failed read
/// (a directory, a closed descriptor) into an end of file, which would read
/// as an empty input. Main thread only; the descriptor stays open.
class DescriptorBuffer final : public std::streambuf {
public:
  explicit DescriptorBuffer(int descriptor) : descriptor_(descriptor) {}

protected:
  int_type underflow() override;

private:
  int descriptor_;
  char buffer_[1 << 16];
};

/// Reads `in` to its end. Fails with a description when the stream reports a
/// read error or when the bytes are not valid UTF-8 (the description names the
/// offset of the first byte that is not).
base::Result<std::string> read_standard_input(std::istream& in);

}  // namespace veridrive::main::standard_input
