// Prints a generated engine input or output, small or large, as the
// benchmarks of its readers make it; the fuzz target's generated seeds are its
// small ones:
//   engine-input-generate input small > fuzz/seeds/engine_input/generated_input.json
//   engine-input-generate output small > fuzz/seeds/engine_input/generated_output.json
#include "engine_input_generator.hpp"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  namespace generator = zavel_bench::engine_input;
  const std::string_view form = argc == 3 ? argv[1] : "";
  const std::string_view size = argc == 3 ? argv[2] : "";
  const bool is_large = size == "large";
  if ((form != "input" && form != "output") || (!is_large && size != "small")) {
    std::fprintf(stderr, "usage: engine-input-generate input|output small|large\n");
    return 2;
  }
  const std::string text =
      form == "input" ? generator::generate_engine_input(is_large ? generator::LARGE_INPUT
                                                                  : generator::SMALL_INPUT)
                      : generator::generate_engine_output(is_large ? generator::LARGE_OUTPUT
                                                                   : generator::SMALL_OUTPUT);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
