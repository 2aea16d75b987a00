/*
 * Drains a stream into one string, then checks all of it as UTF-8 before returning it.
 */
#include "veridrive/src/main/standard_input.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <cerrno>
#include <cstddef>
#include <istream>
#include <optional>
#include <string_view>
#include <system_error>

namespace veridrive::main::standard_input {

base::Result<std::string> read_standard_input(std::istream& in) {
  std::string text;
  char buffer[1 << 16];
  // Cleared so that an earlier call's error cannot pass for the reason of this read.
  errno = 0;
  // A short last block sets failbit, so gcount decides whether its bytes are still appended.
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
