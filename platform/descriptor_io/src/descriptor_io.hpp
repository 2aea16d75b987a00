// Stream buffers straight over file descriptors, for the programs' standard
// input and output: a failed read or write reaches the stream as an error with
// errno set, the system's reason, never as a silent end of the input.
//
// Invariant: a buffer never opens or closes its descriptor.
#pragma once

#include <cstddef>
#include <streambuf>
#include <vector>

namespace descriptor_io {

/// A read-only stream buffer over a file descriptor whose read failures reach
/// the stream as errors, with errno set, instead of as the end of the input:
/// the standard library's own buffer for standard input turns a failed read
/// (a directory, a closed descriptor) into an end of file, which would read
/// as an empty input. A failed read throws `std::system_error` from the
/// buffer; an `std::istream` catches it and marks itself bad, a caller of the
/// buffer itself sees it. One thread at a time.
class DescriptorBuffer final : public std::streambuf {
public:
  /// `capacity` bytes are read at most per call of the system's read.
  explicit DescriptorBuffer(int descriptor, std::size_t capacity = std::size_t{1} << 16)
      : descriptor_(descriptor), buffer_(capacity) {}

protected:
  int_type underflow() override;

private:
  int descriptor_;
  std::vector<char> buffer_;
};

/// A write-only stream buffer over a file descriptor without a buffer of its
/// own: each write goes to the descriptor at once, whole (short writes and
/// interruptions are retried), and a failed write reaches the stream as an
/// error with errno set, the system's reason for it. One thread at a time.
class DescriptorOutputBuffer final : public std::streambuf {
public:
  explicit DescriptorOutputBuffer(int descriptor) : descriptor_(descriptor) {}

protected:
  std::streamsize xsputn(const char* bytes, std::streamsize size) override;
  int_type overflow(int_type byte) override;

private:
  int descriptor_;
};

}  // namespace descriptor_io
