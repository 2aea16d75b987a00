// The program as a process: its command line, its exit status and what it
// writes on standard error, over real pipes.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zavel_lsp_server {
namespace {

std::string frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string read_all(int descriptor) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return text;
    }
  }
}

struct Process {
  int wait_status = 0;
  std::string out;
  std::string err;
  std::string unread;  // what the program left of its standard input
};

struct Pipes {
  bool closes_output = false;     // nothing reads the program's standard output
  bool keeps_input_open = false;  // its standard input never ends while it runs
  // "NAME=value" entries the program gets on top of this process's
  // environment, which the test never changes: other threads may read it.
  std::vector<std::string> extra_environment{};
};

// Runs the program with `args`, writing `input` to its standard input and
// then closing it.
Process run_program(const std::vector<std::string>& args, const std::string& input,
                    Pipes pipes = {}) {
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe(in), 0);
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  for (const int end : {in[1], out[0], err[0]}) posix_spawn_file_actions_addclose(&actions, end);
  std::vector<std::string> words = {ZAVEL_LSP_SERVER_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
  for (std::string& entry : pipes.extra_environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  EXPECT_EQ(
      ::posix_spawn(&child, ZAVEL_LSP_SERVER_PROGRAM, &actions, nullptr, argv.data(), envp.data()),
      0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (pipes.closes_output) ::close(out[0]);
  // The program may stop reading early; a write into its closed input must
  // fail here, not end the test.
  const auto previous_handler = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    std::size_t written = 0;
    while (written < input.size()) {
      const ssize_t count = ::write(in[1], input.data() + written, input.size() - written);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      written += static_cast<std::size_t>(count);
    }
    if (!pipes.keeps_input_open) ::close(in[1]);
  });
  Process process;
  if (!pipes.closes_output) {
    process.out = read_all(out[0]);
    ::close(out[0]);
  }
  process.err = read_all(err[0]);
  ::close(err[0]);
  writer.join();
  EXPECT_EQ(::waitpid(child, &process.wait_status, 0), child);
  if (pipes.keeps_input_open) ::close(in[1]);
  std::signal(SIGPIPE, previous_handler);
  ::fcntl(in[0], F_SETFL, O_NONBLOCK);
  process.unread = read_all(in[0]);
  ::close(in[0]);
  return process;
}

TEST(Program, CommandLineAndExitStatus) {
  const std::string exit = frame(R"({"jsonrpc":"2.0","method":"exit"})");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    bool reads_nothing;
    Pipes pipes = {};
  };
  const Case cases[] = {
      {{}, "", 0, false},
      {{}, exit, 0, false},
      // The reader is still waiting for more when the server leaves.
      {{}, exit, 0, false, {.keeps_input_open = true}},
      {{"--cache-dir", "/tmp/zavel-cache"}, exit, 0, false},
      {{"--cache-dir=/tmp/zavel-cache"}, exit, 0, false},
      {{"--cache-dir="}, exit, 2, true},
      {{"--cache-dir", ""}, exit, 2, true},
      {{"--cache-dir"}, exit, 2, true},
      {{"--version"}, exit, 2, true},
      {{"positional"}, exit, 2, true},
      {{"--help"}, exit, 0, true},
      {{"-h"}, exit, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Process process = run_program(c.args, c.input, c.pipes);
    ASSERT_TRUE(WIFEXITED(process.wait_status));
    EXPECT_EQ(WEXITSTATUS(process.wait_status), c.status) << process.err;
    if (c.reads_nothing) {
      EXPECT_EQ(process.unread, c.input);
    }
  }
}

TEST(Program, HelpNamesTheOption) {
  const Process process = run_program({"--help"}, "");
  for (const char* part : {"zavel-lsp-server", "--cache-dir", "PATH",
                           "Store persistent cache shards below this directory"}) {
    EXPECT_NE(process.out.find(part), std::string::npos) << part << "\n" << process.out;
  }
}

TEST(Program, AnErrorEndsTheProcessWithStatusOne) {
  const std::string bomb = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    const char* name;
    std::string input;
    bool closes_output;
    std::string error;  // the whole of standard error; empty: any "Error: " line
  };
  const Case cases[] = {
      {"missing length", "Content-Type: x\r\n\r\n{}", false,
       "Error: \"missing Content-Length header\"\n"},
      {"not JSON", frame("{\"id\":"), false, ""},
      {"nested too deep", frame(bomb), false, ""},
      // The status after "initialize" meets the closed output.
      {"closed output", frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})"), true,
       "Error: \"Broken pipe\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Process process = run_program({}, c.input, {.closes_output = c.closes_output});
    ASSERT_TRUE(WIFEXITED(process.wait_status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(process.wait_status), 1);
    if (c.error.empty()) {
      EXPECT_TRUE(process.err.starts_with("Error: \"line 1 column ")) << process.err;
    } else {
      EXPECT_EQ(process.err, c.error);
    }
  }
}

TEST(Program, LoopTraceFollowsDocumentEventsAndTheirSchedule) {
  const std::string input =
      frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
            R"({"uri":"file:///w/a.css","languageId":"css","version":1,"text":".a{}"}}})") +
      frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
            R"({"uri":"file:///w/b.ts","languageId":"typescript","version":1,"text":""}}})") +
      frame(R"({"jsonrpc":"2.0","method":"exit"})");
  // The switch is read once per process, so only a process of its own shows
  // the lines.
  const Process process = run_program({}, input, {.extra_environment = {"ZAVEL_LOOP_TRACE=1"}});
  ASSERT_TRUE(WIFEXITED(process.wait_status));
  EXPECT_EQ(WEXITSTATUS(process.wait_status), 0);
  const char* const lines[] = {
      R"(\] did-open style uri=file:///w/a\.css external_ms=\d+ source_index_ms=\d+\n)",
      R"(\] sched-own-doc uri=file:///w/a\.css took_ms=\d+\n)",
      R"(\] sched-source-fanout uri=file:///w/a\.css took_ms=\d+\n)",
      R"(\] sched-peer-fanout uri=file:///w/a\.css took_ms=\d+\n)",
      R"(\] did-open source uri=file:///w/b\.ts type_fact_ms=\d+\n)",
      R"(\] sched-own-doc uri=file:///w/b\.ts took_ms=\d+\n)",
  };
  for (const char* line : lines) {
    EXPECT_TRUE(std::regex_search(process.err, std::regex(line))) << line << "\n" << process.err;
  }
  // A source document fans out to nothing.
  EXPECT_FALSE(std::regex_search(process.err, std::regex("fanout uri=file:///w/b")));
}

}  // namespace
}  // namespace zavel_lsp_server
