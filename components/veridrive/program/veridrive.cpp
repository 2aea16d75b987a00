#include "base/src/heap.hpp"
#include "descriptor_io/src/descriptor_io.hpp"
#include "veridrive/src/main.hpp"

#include <csignal>
#include <iostream>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  base::keep_freed_heap_for_reuse();
  // A run is one process that builds its whole report from one input, in at
  // most about 20 bytes per byte of it: that much heap in huge pages when
  // the input is a file whose size is known.
  struct stat input_status {};
  const bool is_sized = fstat(STDIN_FILENO, &input_status) == 0 && S_ISREG(input_status.st_mode);
  base::back_heap_with_huge_pages(is_sized ? 20 * static_cast<std::size_t>(input_status.st_size)
                                           : base::DEFAULT_HUGE_HEAP_BYTES);
  // A closed standard output must come back as a failed write, reported like
  // any other failure, instead of ending the process by signal.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  descriptor_io::DescriptorBuffer input(STDIN_FILENO);
  std::istream in(&input);
  // The report's writer buffers; standard output is written straight to its
  // descriptor, so a failed write is seen at once with the system's reason.
  descriptor_io::DescriptorOutputBuffer output(STDOUT_FILENO);
  std::ostream out(&output);
  return veridrive::main::run(args, in, out, std::cerr);
}
