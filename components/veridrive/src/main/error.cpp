#include "veridrive/src/main/error.hpp"

namespace veridrive::main::error {
namespace {

void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out.push_back(c);
    }
  }
  out.push_back('"');
}

}  // namespace

std::string render_run_error(const RunError& error) {
  std::string out;
  if (const auto* message = std::get_if<RunnerMessage>(&error)) {
    append_quoted(out, message->text);
    return out;
  }
  const ReadError& read = std::get<ReadError>(error);
  out += "Error(";
  append_quoted(out, read.reason);
  out += ", line: " + std::to_string(read.line) + ", column: " + std::to_string(read.column) + ")";
  return out;
}

}  // namespace veridrive::main::error
