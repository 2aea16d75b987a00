#include "descriptor_io/src/descriptor_io.hpp"

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace descriptor_io {

std::streambuf::int_type DescriptorBuffer::underflow() {
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer_.data(), buffer_.size());
    if (count > 0) {
      setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
      return traits_type::to_int_type(buffer_[0]);
    }
    if (count == 0) return traits_type::eof();
    if (errno == EINTR) continue;
    // The stream catches what its buffer throws and marks itself bad; errno
    // keeps the reason for the reader.
    const int error = errno;
    std::system_error failure(error, std::system_category());
    errno = error;
    throw failure;
  }
}

std::streamsize DescriptorOutputBuffer::xsputn(const char* bytes, std::streamsize size) {
  std::streamsize written = 0;
  while (written < size) {
    const ssize_t count =
        ::write(descriptor_, bytes + written, static_cast<std::size_t>(size - written));
    if (count >= 0) {
      written += count;
    } else if (errno != EINTR) {
      // The stream counts a short write as a failure; errno keeps the reason.
      break;
    }
  }
  return written;
}

std::streambuf::int_type DescriptorOutputBuffer::overflow(int_type byte) {
  if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
  const char c = traits_type::to_char_type(byte);
  return xsputn(&c, 1) == 1 ? byte : traits_type::eof();
}

}  // namespace descriptor_io
