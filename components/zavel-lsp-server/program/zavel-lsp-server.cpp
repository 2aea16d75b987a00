#include "base/src/heap.hpp"
#include "zavel-lsp-server/src/main.hpp"

#include <csignal>

int main(int argc, char** argv) {
  base::keep_freed_heap_for_reuse();
  // A closed standard output must come back as a failed write, reported like
  // any other failure, instead of ending the process by signal.
  std::signal(SIGPIPE, SIG_IGN);
  return zavel_lsp_server::main(argc, argv);
}
