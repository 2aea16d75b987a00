#include "veridrive/src/main/standard_input.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <cerrno>
#include <cstddef>
#include <istream>
#include <optional>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace veridrive::main::standard_input {

std::streambuf::int_type DescriptorBuffer::underflow() {
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer_, sizeof buffer_);
    if (count > 0) {
      setg(buffer_, buffer_, buffer_ + count);
      return traits_type::to_int_type(buffer_[0]);
    }
    if (count == 0) return traits_type::eof();
    if (errno == EINTR) continue;
    // The stream catches what its buffer throws and marks itself bad; errno
    // keeps the reason for `read_standard_input`.
    const int error = errno;
    std::system_error failure(error, std::system_category());
    errno = error;
    throw failure;
  }
}

base::Result<std::string> read_standard_input(std::istream& in) {
  std::string text;
  char buffer[1 << 16];
  errno = 0;
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    std::string description = "failed to read standard input";
    if (errno != 0) description += ": " + std::system_category().message(errno);
    return tl::make_unexpected(std::move(description));
  }
  if (const std::optional<std::size_t> offset = zavel_syntax::utf8::find_ill_formed(text)) {
    return tl::make_unexpected("standard input is not valid UTF-8: invalid byte at offset " +
                               std::to_string(*offset));
  }
  return text;
}

}  // namespace veridrive::main::standard_input
