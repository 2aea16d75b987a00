/*
 * Sends bytes to a descriptor with write(2), repeating until all are taken or an error other than
 * an interruption stops it.
 */
#include "veridrive/src/main/standard_output.hpp"

#include <cerrno>

#include <unistd.h>

namespace veridrive::main::standard_output {

std::streamsize DescriptorOutputBuffer::xsputn(const char* bytes, std::streamsize size) {
  std::streamsize written = 0;
  while (written < size) {
    const ssize_t count =
        ::write(descriptor_, bytes + written, static_cast<std::size_t>(size - written));
    // After a short write the rest is sent next: 4 of 10 bytes taken leaves 6.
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
  // An eof argument carries no byte, so success is reported without writing.
  if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
  const char c = traits_type::to_char_type(byte);
  return xsputn(&c, 1) == 1 ? byte : traits_type::eof();
}

}  // namespace veridrive::main::standard_output
