// The language server as an editor meets it: the built program started as a
// process and driven over pipes, on the published bootstrap style sheet
// (about 280 KB, no diagnostics). The goals to watch, all counters:
//   - BM_LspOpenToFirstPublication: from sending "textDocument/didOpen" to
//     reading the sheet's first "textDocument/publishDiagnostics", a median
//     (open_p50_ms) of at most 50 ms and a maximum (open_max_ms) of at most
//     250 ms; start_p50_ms is the same publication counted from the process
//     start, which an editor waits for when it opens a sheet at launch.
//   - BM_LspEditBurst: 1,000 one-character edits sent back to back, as an
//     editor sends them when it replays typing it could not send at once,
//     then "textDocument/completion": from the last edit sent to the
//     completion's answer (burst_answer_p50_ms) at most 500 ms.
//   - BM_LspTypingSession: 1,000 incremental edits of a few characters at
//     spread places, every tenth breaking a declaration and the next mending
//     it, each followed by "zavel/runtimeLoopProbe", which the main loop
//     answers after every message read before it: the edit-to-answer latency
//     at p99 (edit_p99_ms) at most 50 ms; resident memory (VmRSS) from edit
//     100 to edit 1,000 (rss_growth_kB) at most 4 MB more; 8 threads once
//     idle (idle_threads).
//   - BM_LspDiagnosticsHeavyEdits: 80 full-text edits of a generated 50 KB
//     sheet with about 150 parser diagnostics per version, each followed by
//     the loop probe: the edit-to-answer latency (heavy_edit_p50_ms), which
//     holds positioning and publishing the diagnostics of every version.
// The benchmark time is the measured latencies' sum. The bench speaks the
// wire format itself, so that the server's own reader and writer are part of
// what is timed. A benchmark whose publication never comes skips with an
// error rather than hang.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr std::string_view SHEET_PATH = "/node_modules/bootstrap/dist/css/bootstrap.css";
// Long enough for any publication the server owes; reached only when it never
// comes, as before the server publishes at all.
constexpr std::chrono::seconds ANSWER_DEADLINE{2};

double milliseconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The nearest-rank quantile `q` of `values`; 0 for none.
double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::optional<std::string> read_sheet() {
  std::ifstream in(std::string(ZAVEL_SOURCE_DIR) + std::string(SHEET_PATH), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh directory, removed with everything in it at the end.
class TemporaryDirectory {
public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zavel-lsp-bench-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

// One running server program: its standard input and output are pipes held
// here, its standard error is dropped. Leaving ends its input, gives it five
// seconds to end and then kills it, so a stuck server never outlives the
// benchmark.
class ServerProcess {
public:
  explicit ServerProcess(const std::filesystem::path& cache_dir) {
    // A server that died must fail a write here, not end the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = ZAVEL_LSP_SERVER_PROGRAM;
    std::string option = "--cache-dir";
    std::string cache = cache_dir.string();
    char* argv[] = {program.data(), option.data(), cache.data(), nullptr};
    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    input_ = input[1];
    output_ = output[0];
    if (spawned != 0) {
      ::close(input_);
      ::close(output_);
      throw std::runtime_error("cannot start " + program);
    }
  }

  ~ServerProcess() {
    ::close(input_);
    ::close(output_);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  pid_t pid() const { return pid_; }

  /// Writes `message` framed, all of it: the server reads while it runs, so
  /// a body bigger than the pipe only waits for it.
  void send(const json& message) {
    const std::string body = message.dump();
    const std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (std::size_t written = 0; written < framed.size();) {
      const ssize_t count = ::write(input_, framed.data() + written, framed.size() - written);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) throw std::runtime_error("the server closed its input");
      written += static_cast<std::size_t>(count);
    }
  }

  /// Sends a request with a fresh id and returns the id.
  int64_t request(std::string_view method, json params) {
    const int64_t id = next_id_++;
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
    return id;
  }

  void notify(std::string_view method, json params) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }

  /// Reads messages until one satisfies `wanted` and returns it, dropping the
  /// others; none when the output ends or `deadline` passes first.
  std::optional<json> receive(const std::function<bool(const json&)>& wanted,
                              Clock::time_point deadline) {
    while (std::optional<json> message = next_message(deadline)) {
      if (wanted(*message)) return message;
    }
    return std::nullopt;
  }

  /// The answer to request `id`; none as `receive` says.
  std::optional<json> answer(int64_t id, Clock::time_point deadline) {
    return receive(
        [id](const json& message) {
          const auto found = message.find("id");
          return found != message.end() && *found == id && !message.contains("method");
        },
        deadline);
  }

private:
  // One message cut from the output, reading more as needed.
  std::optional<json> next_message(Clock::time_point deadline) {
    for (;;) {
      if (std::optional<std::string> body = take_body()) return json::parse(*body);
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd ready{.fd = output_, .events = POLLIN, .revents = 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) return std::nullopt;
      char chunk[1 << 16];
      const ssize_t count = ::read(output_, chunk, sizeof chunk);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return std::nullopt;
      pending_.append(chunk, static_cast<std::size_t>(count));
    }
  }

  // The first whole body in what was read, taken out of it. The server
  // writes one header, Content-Length.
  std::optional<std::string> take_body() {
    const std::size_t header_end = pending_.find("\r\n\r\n");
    if (header_end == std::string::npos) return std::nullopt;
    constexpr std::string_view NAME = "Content-Length: ";
    const std::size_t name = pending_.find(NAME);
    if (name == std::string::npos || name > header_end) {
      throw std::runtime_error("a message without Content-Length");
    }
    std::size_t length = 0;
    const char* digits = pending_.data() + name + NAME.size();
    std::from_chars(digits, pending_.data() + header_end, length);
    const std::size_t body_start = header_end + 4;
    if (pending_.size() - body_start < length) return std::nullopt;
    std::string body = pending_.substr(body_start, length);
    pending_.erase(0, body_start + length);
    return body;
  }

  pid_t pid_ = 0;
  int input_ = -1;
  int output_ = -1;
  int64_t next_id_ = 1;
  std::string pending_;
};

// A field of /proc/<pid>/status as a number ("VmRSS" in kB, "Threads"); 0
// when absent.
uint64_t process_status_field(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with(field) || line.size() <= field.size() || line[field.size()] != ':') {
      continue;
    }
    std::istringstream value(line.substr(field.size() + 1));
    uint64_t number = 0;
    value >> number;
    return number;
  }
  return 0;
}

std::string file_uri(const std::filesystem::path& path) { return "file://" + path.string(); }

// "initialize" with `workspace` as the one folder, then "initialized".
void initialize(ServerProcess& server, const std::filesystem::path& workspace) {
  const json folder = {{"uri", file_uri(workspace)}, {"name", "workspace"}};
  const int64_t id = server.request("initialize", {{"processId", ::getpid()},
                                                   {"rootUri", nullptr},
                                                   {"capabilities", json::object()},
                                                   {"workspaceFolders", json::array({folder})}});
  if (!server.answer(id, Clock::now() + ANSWER_DEADLINE)) {
    throw std::runtime_error("no answer to initialize");
  }
  server.notify("initialized", json::object());
}

void open_sheet(ServerProcess& server, const std::string& uri, const std::string& text) {
  server.notify(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "css"}, {"version", 1}, {"text", text}}}});
}

std::function<bool(const json&)> publication_for(const std::string& uri) {
  return [uri](const json& message) {
    return message.value("method", "") == "textDocument/publishDiagnostics" &&
           message.value("params", json::object()).value("uri", "") == uri;
  };
}

// Answers the loop probe when every message sent before it has been handled.
bool probe(ServerProcess& server) {
  const int64_t id = server.request("zavel/runtimeLoopProbe", json::object());
  return server.answer(id, Clock::now() + ANSWER_DEADLINE).has_value();
}

void shut_down(ServerProcess& server) {
  const int64_t id = server.request("shutdown", nullptr);
  server.answer(id, Clock::now() + ANSWER_DEADLINE);
  server.notify("exit", nullptr);
}

// What a benchmark's processes share: the sheet (none when the npm packages
// are not installed), a workspace folder holding nothing but the sheet's name,
// and the cache directory, both removed at the end.
struct Sandbox {
  std::optional<std::string> sheet = read_sheet();
  TemporaryDirectory temporary{};
  std::filesystem::path workspace = temporary.path() / "workspace";
  std::filesystem::path cache = temporary.path() / "cache";
  std::string uri = file_uri(workspace / "bootstrap.css");
  Sandbox() { std::filesystem::create_directory(workspace); }
};

constexpr const char* NO_SHEET = "node_modules/bootstrap is not installed";

struct OpenTimes {
  double from_open_ms = 0;
  double from_start_ms = 0;
};

// One process from its start to the sheet's first publication.
OpenTimes open_once(const Sandbox& sandbox) {
  const Clock::time_point started = Clock::now();
  ServerProcess server(sandbox.cache);
  initialize(server, sandbox.workspace);
  const Clock::time_point opened = Clock::now();
  open_sheet(server, sandbox.uri, *sandbox.sheet);
  if (!server.receive(publication_for(sandbox.uri), opened + ANSWER_DEADLINE)) {
    throw std::runtime_error("the opened sheet was never published");
  }
  const Clock::time_point published = Clock::now();
  shut_down(server);
  return {.from_open_ms = milliseconds_between(opened, published),
          .from_start_ms = milliseconds_between(started, published)};
}

void BM_LspOpenToFirstPublication(benchmark::State& state) {
  const Sandbox sandbox;
  if (!sandbox.sheet) {
    state.SkipWithError(NO_SHEET);
    return;
  }
  std::vector<double> from_open;
  std::vector<double> from_start;
  for (auto _ : state) {
    try {
      const OpenTimes times = open_once(sandbox);
      state.SetIterationTime(times.from_open_ms / 1000);
      from_open.push_back(times.from_open_ms);
      from_start.push_back(times.from_start_ms);
    } catch (const std::exception& failure) {
      state.SkipWithError(failure.what());
      break;
    }
  }
  state.counters["open_p50_ms"] = quantile(from_open, 0.5);
  state.counters["open_max_ms"] = quantile(from_open, 1);
  state.counters["start_p50_ms"] = quantile(from_start, 0.5);
  state.counters["start_max_ms"] = quantile(from_start, 1);
}
BENCHMARK(BM_LspOpenToFirstPublication)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One process: the sheet opened, the burst typed into its first comment (so
// that every version reads clean), then the completion; the milliseconds
// from the last edit sent to the completion's answer.
double burst_once(const Sandbox& sandbox) {
  constexpr std::size_t EDITS = 1000;
  // Line 2 of the sheet is " * Bootstrap  v…", a line of its opening comment.
  constexpr int64_t LINE = 2;
  // The burst may take the server long before it answers; long enough to
  // measure that, not to hang.
  constexpr std::chrono::seconds BURST_DEADLINE{120};
  ServerProcess server(sandbox.cache);
  initialize(server, sandbox.workspace);
  open_sheet(server, sandbox.uri, *sandbox.sheet);
  if (!probe(server)) throw std::runtime_error("no answer to the loop probe after the open");
  // Typed at the line's end, after its last character (ASCII, so a byte is
  // one UTF-16 unit).
  std::size_t line_start = 0;
  for (int64_t line = 0; line < LINE; ++line) {
    line_start = sandbox.sheet->find('\n', line_start) + 1;
  }
  const auto column = static_cast<int64_t>(sandbox.sheet->find('\n', line_start) - line_start);
  for (std::size_t edit = 0; edit < EDITS; ++edit) {
    const json at = {{"line", LINE}, {"character", column + static_cast<int64_t>(edit)}};
    server.notify(
        "textDocument/didChange",
        {{"textDocument", {{"uri", sandbox.uri}, {"version", edit + 2}}},
         {"contentChanges",
          json::array({{{"range", {{"start", at}, {"end", at}}},
                        {"text", std::string(1, static_cast<char>('a' + edit % 26))}}})}});
  }
  const Clock::time_point last_edit = Clock::now();
  const int64_t id =
      server.request("textDocument/completion", {{"textDocument", {{"uri", sandbox.uri}}},
                                                 {"position", {{"line", LINE}, {"character", 3}}}});
  if (!server.answer(id, last_edit + BURST_DEADLINE)) {
    throw std::runtime_error("no answer to the completion after the burst");
  }
  const double answered_ms = milliseconds_between(last_edit, Clock::now());
  shut_down(server);
  return answered_ms;
}

void BM_LspEditBurst(benchmark::State& state) {
  const Sandbox sandbox;
  if (!sandbox.sheet) {
    state.SkipWithError(NO_SHEET);
    return;
  }
  std::vector<double> answered;
  for (auto _ : state) {
    try {
      answered.push_back(burst_once(sandbox));
      state.SetIterationTime(answered.back() / 1000);
    } catch (const std::exception& failure) {
      state.SkipWithError(failure.what());
      break;
    }
  }
  state.counters["burst_answer_p50_ms"] = quantile(answered, 0.5);
  state.counters["burst_answer_max_ms"] = quantile(answered, 1);
}
BENCHMARK(BM_LspEditBurst)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// UTF-16 code units of UTF-8 `text`: one per sequence, two for a four-byte one.
int64_t utf16_length(std::string_view text) {
  int64_t units = 0;
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if ((value & 0xC0) != 0x80) units += value >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The sheet as the server holds it after the edits sent so far, and the
// typing session's next edit. Edits never add or remove a line and touch
// only declaration lines ("  name: value;" of a property without a prefix;
// an empty custom property value is valid, so those are left alone): an ordinary edit
// types a short comment at a line's end, every tenth empties a value, which
// the parser reports, and the one after types the value back.
class TypingSession {
public:
  explicit TypingSession(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const std::size_t start = line.find_first_not_of(' ');
      if (start != 0 && start != std::string::npos &&
          std::islower(static_cast<unsigned char>(line[start])) &&
          line.find(": ") != std::string::npos && line.ends_with(';')) {
        declarations_.push_back(lines_.size());
      }
      lines_.push_back(std::move(line));
    }
  }

  /// The contentChanges entry of edit `edit` (from 0), applied here too.
  json next_change(std::size_t edit) {
    if (edit % 10 == 9) return mend();
    // Primes far apart, so that consecutive edits land far apart.
    if (edit % 10 == 8) return empty_value(declarations_[(edit * 4099) % declarations_.size()]);
    const std::size_t line = declarations_[(edit * 7919) % declarations_.size()];
    return replace(line, lines_[line].size(), 0, "/**/");
  }

private:
  json empty_value(std::size_t line) {
    const std::string& text = lines_[line];
    const std::size_t value = text.find(": ") + 2;
    const std::size_t end = text.rfind(';');
    emptied_ = {.line = line, .column = value, .text = text.substr(value, end - value)};
    return replace(line, value, end - value, "");
  }

  json mend() {
    return replace(emptied_.line, emptied_.column, 0, std::exchange(emptied_.text, ""));
  }

  // Replaces `length` bytes at byte `column` of `line` with `text`.
  json replace(std::size_t line, std::size_t column, std::size_t length, const std::string& text) {
    std::string& held = lines_[line];
    const std::string_view before = std::string_view(held).substr(0, column);
    const int64_t start = utf16_length(before);
    const int64_t end = start + utf16_length(std::string_view(held).substr(column, length));
    json change = {{"range",
                    {{"start", {{"line", line}, {"character", start}}},
                     {"end", {{"line", line}, {"character", end}}}}},
                   {"text", text}};
    held.replace(column, length, text);
    return change;
  }

  struct Emptied {
    std::size_t line = 0;
    std::size_t column = 0;
    std::string text{};
  };

  std::vector<std::string> lines_;
  std::vector<std::size_t> declarations_;  // line numbers
  Emptied emptied_{};
};

struct TypingFigures {
  std::vector<double> latencies_ms{};  // one per edit
  uint64_t rss_after_100_kb = 0;
  uint64_t rss_after_all_kb = 0;
  uint64_t idle_threads = 0;
};

// One process: the sheet opened, then the typing session.
TypingFigures type_once(const Sandbox& sandbox) {
  constexpr std::size_t EDITS = 1000;
  ServerProcess server(sandbox.cache);
  initialize(server, sandbox.workspace);
  open_sheet(server, sandbox.uri, *sandbox.sheet);
  if (!probe(server)) throw std::runtime_error("no answer to the loop probe after the open");
  TypingSession session(*sandbox.sheet);
  TypingFigures figures;
  for (std::size_t edit = 0; edit < EDITS; ++edit) {
    const Clock::time_point sent = Clock::now();
    server.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", sandbox.uri}, {"version", edit + 2}}},
                   {"contentChanges", json::array({session.next_change(edit)})}});
    if (!probe(server)) throw std::runtime_error("no answer to the loop probe after an edit");
    figures.latencies_ms.push_back(milliseconds_between(sent, Clock::now()));
    if (edit + 1 == 100) figures.rss_after_100_kb = process_status_field(server.pid(), "VmRSS");
  }
  figures.rss_after_all_kb = process_status_field(server.pid(), "VmRSS");
  // Idle: past the deferred publication and the quiet time after the last
  // message, with nothing left in flight.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  probe(server);
  figures.idle_threads = process_status_field(server.pid(), "Threads");
  shut_down(server);
  return figures;
}

void BM_LspTypingSession(benchmark::State& state) {
  const Sandbox sandbox;
  if (!sandbox.sheet) {
    state.SkipWithError(NO_SHEET);
    return;
  }
  TypingFigures figures;
  for (auto _ : state) {
    try {
      figures = type_once(sandbox);
    } catch (const std::exception& failure) {
      state.SkipWithError(failure.what());
      break;
    }
    double total_ms = 0;
    for (const double latency : figures.latencies_ms) total_ms += latency;
    state.SetIterationTime(total_ms / 1000);
  }
  state.counters["edit_p50_ms"] = quantile(figures.latencies_ms, 0.5);
  state.counters["edit_p99_ms"] = quantile(figures.latencies_ms, 0.99);
  state.counters["rss_after_100_kB"] = static_cast<double>(figures.rss_after_100_kb);
  state.counters["rss_after_1000_kB"] = static_cast<double>(figures.rss_after_all_kb);
  state.counters["rss_growth_kB"] =
      static_cast<double>(figures.rss_after_all_kb) - static_cast<double>(figures.rss_after_100_kb);
  state.counters["idle_threads"] = static_cast<double>(figures.idle_threads);
}
BENCHMARK(BM_LspTypingSession)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// About 50 KB of rules; every seventh holds a bad url, which the parser
// reports, after an astral character, so that positions count UTF-16 units.
// The value of every other rule is `version`.
std::string diagnostics_heavy_sheet(std::size_t version) {
  std::string sheet;
  for (std::size_t rule = 0; sheet.size() < 50000; ++rule) {
    const std::string name = std::to_string(rule);
    sheet += rule % 7 == 0 ? ".b" + name + " { content: \"\U0001F600\"; background: url(a b); }\n"
                           : ".a" + name + " { margin: " + std::to_string(version) + "px; }\n";
  }
  return sheet;
}

// One process: the sheet opened, then the edits, each answered by the probe;
// the milliseconds from each edit sent to the answer.
std::vector<double> heavy_edits_once(const Sandbox& sandbox) {
  constexpr std::size_t EDITS = 80;
  ServerProcess server(sandbox.cache);
  initialize(server, sandbox.workspace);
  const std::string uri = file_uri(sandbox.workspace / "diagnostics.css");
  open_sheet(server, uri, diagnostics_heavy_sheet(0));
  if (!probe(server)) throw std::runtime_error("no answer to the loop probe after the open");
  std::vector<double> latencies;
  for (std::size_t edit = 1; edit <= EDITS; ++edit) {
    const json change = {
        {"textDocument", {{"uri", uri}, {"version", edit + 1}}},
        {"contentChanges", json::array({{{"text", diagnostics_heavy_sheet(edit)}}})}};
    const Clock::time_point sent = Clock::now();
    server.notify("textDocument/didChange", change);
    if (!probe(server)) throw std::runtime_error("no answer to the loop probe after an edit");
    latencies.push_back(milliseconds_between(sent, Clock::now()));
  }
  shut_down(server);
  return latencies;
}

void BM_LspDiagnosticsHeavyEdits(benchmark::State& state) {
  const Sandbox sandbox;
  std::vector<double> latencies;
  for (auto _ : state) {
    try {
      latencies = heavy_edits_once(sandbox);
    } catch (const std::exception& failure) {
      state.SkipWithError(failure.what());
      break;
    }
    double total_ms = 0;
    for (const double latency : latencies) total_ms += latency;
    state.SetIterationTime(total_ms / 1000);
  }
  state.counters["heavy_edit_p50_ms"] = quantile(latencies, 0.5);
  state.counters["heavy_edit_max_ms"] = quantile(latencies, 1);
}
BENCHMARK(BM_LspDiagnosticsHeavyEdits)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
