// Test support: the files under tests/fixtures/, among them the hand-written
// style sheets of everyday code in each dialect, under tests/fixtures/corpus/.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace zavel_parser::testing {

/// The whole of tests/fixtures/`name`; empty when it cannot be read.
inline std::string read_fixture_file(std::string_view name) {
  std::ifstream in(std::string(ZAVEL_SOURCE_DIR) + "/components/zavel-parser/tests/fixtures/" +
                       std::string(name),
                   std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The whole of tests/fixtures/corpus/`name`; empty when it cannot be read.
inline std::string read_corpus_file(std::string_view name) {
  return read_fixture_file("corpus/" + std::string(name));
}

}  // namespace zavel_parser::testing
