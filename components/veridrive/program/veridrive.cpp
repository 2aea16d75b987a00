#include "veridrive/src/main.hpp"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // A closed standard output must come back as a failed write, reported like
  // any other failure, instead of ending the process by signal.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return veridrive::main::run(args, std::cin, std::cout, std::cerr);
}
