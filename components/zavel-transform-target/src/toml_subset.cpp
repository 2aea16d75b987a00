/*
 * Cuts text into lines and turns value texts into strings, lists and unsigned integers.
 * `next_toml_line` hands back the cleaned line together with the text still to read, so a caller
 * loops by feeding `rest` back in until it is empty. The value readers trim their input
 * themselves, report failure through `base::Result` and share no state. The line and trim
 * functions return views, so the caller's text must outlive what they return.
 */
#include "zavel-transform-target/src/toml_subset.hpp"

#include <limits>

namespace zavel_transform_target::toml_subset {

namespace {

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Decimal digits with an optional "+"; the reason texts are those of the
// errors callers print.
template <class Unsigned>
base::Result<Unsigned> parse_unsigned(std::string_view value, std::string_view type_name) {
  const std::string_view trimmed = trim_toml(value);
  const auto fail = [&](std::string_view reason) -> base::Result<Unsigned> {
    return tl::make_unexpected("invalid " + std::string(type_name) + " `" + std::string(trimmed) +
                               "`: " + std::string(reason));
  };
  if (trimmed.empty()) return fail("cannot parse integer from empty string");
  std::string_view digits = trimmed;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return fail("invalid digit found in string");
  Unsigned number = 0;
  bool is_too_large = false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return fail("invalid digit found in string");
    const auto digit = static_cast<Unsigned>(c - '0');
    // Tests before multiplying, so `number` never wraps: for uint16_t, 6553 followed by 5 passes
    // because (65535 - 5) / 10 is 6553, while 6553 followed by 6 gives 6552 and is too large. The
    // loop runs on after that, so a later bad character still decides the error: "99999x" reports
    // an invalid digit.
    if (number > (std::numeric_limits<Unsigned>::max() - digit) / 10) is_too_large = true;
    if (!is_too_large) number = static_cast<Unsigned>(number * 10 + digit);
  }
  if (is_too_large) return fail("number too large to fit in target type");
  return number;
}

}  // namespace

std::string_view trim_toml(std::string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

TomlLine next_toml_line(std::string_view text) {
  const std::size_t feed = text.find('\n');
  std::string_view line = text.substr(0, feed);
  const std::string_view rest = feed == std::string_view::npos ? "" : text.substr(feed + 1);
  line = line.substr(0, line.find('#'));
  return {trim_toml(line), rest};
}

base::Result<std::string> parse_toml_string(std::string_view value) {
  const std::string_view trimmed = trim_toml(value);
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (trimmed.size() < 2 || trimmed.front() != '"' || trimmed.back() != '"') {
    return tl::make_unexpected("expected quoted string, got `" + std::string(trimmed) + "`");
  }
  return std::string(trimmed.substr(1, trimmed.size() - 2));
}

base::Result<std::vector<std::string>> parse_toml_string_array(std::string_view value) {
  const std::string_view trimmed = trim_toml(value);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') {
    return tl::make_unexpected("expected string array, got `" + std::string(trimmed) + "`");
  }
  std::string_view items = trim_toml(trimmed.substr(1, trimmed.size() - 2));
  std::vector<std::string> strings;
  if (items.empty()) return strings;
  while (true) {
    // Commas are found without regard to quotes. When none is left, `substr(0, npos)` takes the
    // whole remainder as the last item.
    const std::size_t comma = items.find(',');
    base::Result<std::string> item = parse_toml_string(items.substr(0, comma));
    if (!item) return tl::make_unexpected(std::move(item.error()));
    strings.push_back(std::move(*item));
    if (comma == std::string_view::npos) return strings;
    items.remove_prefix(comma + 1);
  }
}

base::Result<uint16_t> parse_toml_u16(std::string_view value) {
  return parse_unsigned<uint16_t>(value, "u16");
}

base::Result<uint64_t> parse_toml_usize(std::string_view value) {
  return parse_unsigned<uint64_t>(value, "usize");
}

}  // namespace zavel_transform_target::toml_subset
