/*
 * Runs `node -v` as a child process with its standard output on a pipe, collects what it prints
 * until the output ends or a deadline passes, then reaps the child and accepts the text only if it
 * looks like a version.
 */
#include "browser_targets/src/current_node.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace browser_targets {

namespace {

// Closes a descriptor when its owner goes out of scope.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// Looks at the characters only, not at their arrangement: "20" passes as well as "20.11.1".
bool is_version(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  }
  return true;
}

}  // namespace

base::Result<std::string> current_node_version(std::chrono::milliseconds timeout) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return tl::make_unexpected("cannot make a pipe for node");
  Descriptor read_end{pipe_fds[0]};
  Descriptor write_end{pipe_fds[1]};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate does not inherit O_CLOEXEC, so node keeps standard output while both original
  // pipe descriptors close on exec.
  posix_spawn_file_actions_adddup2(&actions, write_end.fd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "node";
  char flag[] = "-v";
  char* arguments[] = {program, flag, nullptr};
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return tl::make_unexpected("node is not on PATH: cannot resolve `current node`");
  // While the parent held a write end, read would never report the end of the output. The -1 keeps
  // the destructor from closing the same number again.
  close(write_end.fd);
  write_end.fd = -1;

  // Read until node closes its output or the time is up, whichever is first.
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool timed_out = false;
  while (true) {
    // Recomputed on each pass, so interruptions and partial reads do not extend the total wait.
    // The cast truncates: less than one millisecond left counts as none.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd ready{.fd = read_end.fd, .events = POLLIN, .revents = 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      timed_out = polled == 0;
      break;
    }
    char buffer[256];
    const ssize_t size = read(read_end.fd, buffer, sizeof buffer);
    if (size < 0 && errno == EINTR) continue;
    if (size <= 0) break;
    // Past 4096 bytes the output is still read but dropped, which bounds memory without blocking
    // the child on a full pipe.
    if (output.size() < 4096) output.append(buffer, static_cast<std::size_t>(size));
  }
  // The kill comes before waitpid, which would otherwise wait for a child that is still running.
  if (timed_out) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out) return tl::make_unexpected("`node -v` did not answer in time");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // posix_spawnp reports a missing program as exit status 127 of the child.
    return tl::make_unexpected("node is not on PATH or failed: cannot resolve `current node`");
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  if (output.starts_with('v')) output.erase(0, 1);
  if (!is_version(output)) return tl::make_unexpected("`node -v` printed no version");
  return output;
}

}  // namespace browser_targets
