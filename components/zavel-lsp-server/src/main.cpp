#include "zavel-lsp-server/src/main.hpp"

#include "zavel-lsp-server/src/main_loop.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "base/src/quoted.hpp"
#include "descriptor_io/src/descriptor_io.hpp"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include <unistd.h>

namespace zavel_lsp_server {
namespace {

// Messages are small and arrive one at a time; the reader needs no more.
constexpr std::size_t INPUT_BUFFER_SIZE = 8192;

// Standard input as a stream that owns its buffer, so that the reader thread
// can own the whole of it.
class DescriptorInputStream final : public std::istream {
public:
  explicit DescriptorInputStream(int descriptor)
      : std::istream(nullptr), buffer_(descriptor, INPUT_BUFFER_SIZE) {
    rdbuf(&buffer_);
  }

private:
  descriptor_io::DescriptorBuffer buffer_;
};

class DescriptorOutputStream final : public std::ostream {
public:
  explicit DescriptorOutputStream(int descriptor) : std::ostream(nullptr), buffer_(descriptor) {
    rdbuf(&buffer_);
  }

private:
  descriptor_io::DescriptorOutputBuffer buffer_;
};

// The exit status of a command line that ends the program before it starts
// (help, a usage error); none when the server is to run, with `cache_dir` set
// from the command line.
std::optional<int> parse_command_line(int argc, char** argv,
                                      std::optional<std::filesystem::path>& cache_dir) {
  CLI::App app("", "zavel-lsp-server");
  std::string cache_dir_text;
  CLI::Option* cache_dir_option =
      app.add_option("--cache-dir", cache_dir_text,
                     "Store persistent cache shards below this directory")
          ->type_name("PATH")
          ->expected(1)
          ->group("ZavelLspServerArgs")
          ->check(CLI::Validator(
              [](const std::string& value) {
                return value.empty() ? std::string("an empty value names no directory")
                                     : std::string();
              },
              "", "NONEMPTY"));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& failure) {
    // The parser prints help on standard output and usage errors on standard
    // error; its own exit codes are not the program's.
    return app.exit(failure) == 0 ? 0 : 2;
  }
  if (cache_dir_option->count() != 0) cache_dir = cache_dir_text;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> cache_dir;
  if (const std::optional<int> status = parse_command_line(argc, argv, cache_dir)) return *status;
  shell_state::LspShellState state;
  state.configure_standalone_cache_storage(std::move(cache_dir));
  const base::Result<void> outcome = main_loop::run_stdio_server_with_state(
      std::make_unique<DescriptorInputStream>(STDIN_FILENO),
      std::make_shared<DescriptorOutputStream>(STDOUT_FILENO), std::move(state),
      main_loop::server_message_handler());
  if (outcome) return 0;
  std::cerr << "Error: " << base::quoted(outcome.error()) << std::endl;
  // Threads may still run, the reader blocked in a read or a worker in a
  // write: end without the destructors whose objects they may still use.
  std::_Exit(1);
}

}  // namespace zavel_lsp_server
