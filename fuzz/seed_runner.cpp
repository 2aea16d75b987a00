// A main for a fuzz target without libFuzzer: it runs the target once over
// every file of the folders given, so that the normal build checks each
// target's seeds as a test on the objects the unit tests use.
//
//   <target> [-max_len=BYTES] [-timeout=SECONDS] FOLDER...
//
// It reads the seeds as libFuzzer does: folders recursively, each input cut to
// max_len bytes (1 MiB unless given), and an input that runs longer than the
// time-out (libFuzzer's 1200 s unless given) stops the run, as does a folder
// that does not exist.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional, as under libFuzzer: most targets do not define it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// What the alarm handler writes: it can reach the input it interrupts only
// through a global.
std::string timeout_message;

void on_timeout(int) {
  [[maybe_unused]] const auto written =
      write(STDERR_FILENO, timeout_message.data(), timeout_message.size());
  _exit(1);
}

std::vector<std::uint8_t> read_input(const std::filesystem::path& path, std::size_t max_len) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
  if (bytes.size() > max_len) bytes.resize(max_len);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);

  std::size_t max_len = std::size_t{1} << 20;
  unsigned timeout = 1200;
  std::vector<std::filesystem::path> inputs;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument.starts_with("-max_len=")) {
      max_len = std::strtoull(argv[index] + 9, nullptr, 10);
    } else if (argument.starts_with("-timeout=")) {
      timeout = static_cast<unsigned>(std::strtoul(argv[index] + 9, nullptr, 10));
    } else if (!std::filesystem::is_directory(argument)) {
      std::fprintf(stderr, "seed runner: no folder %s\n", argv[index]);
      return 1;
    } else {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(argument))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
  }
  // Directory order is the file system's; a fixed order makes runs repeatable.
  std::sort(inputs.begin(), inputs.end());

  std::signal(SIGALRM, on_timeout);
  for (const auto& path : inputs) {
    const std::vector<std::uint8_t> bytes = read_input(path, max_len);
    timeout_message = "seed runner: time-out on " + path.string() + "\n";
    alarm(timeout);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    alarm(0);
  }
  std::printf("seed runner: %zu inputs\n", inputs.size());
  return 0;
}
