// Standard output of a one-shot run: the report's writer buffers, so the
// stream under it writes straight to the descriptor.
#pragma once

#include <streambuf>

namespace veridrive::main::standard_output {

/// A write-only stream buffer over a file descriptor without a buffer of its
/// own: each write goes to the descriptor at once, whole (short writes and
/// interruptions are retried), and a failed write reaches the stream as an
/// error with errno set, the system's reason for it. Main thread only; the
/// descriptor stays open.
class DescriptorOutputBuffer final : public std::streambuf {
public:
  explicit DescriptorOutputBuffer(int descriptor) : descriptor_(descriptor) {}

protected:
  std::streamsize xsputn(const char* bytes, std::streamsize size) override;
  int_type overflow(int_type byte) override;

private:
  int descriptor_;
};

}  // namespace veridrive::main::standard_output
