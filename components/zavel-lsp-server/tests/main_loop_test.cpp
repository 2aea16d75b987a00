#include "zavel-lsp-server/src/main_loop.hpp"

#include "zavel-lsp-server/src/framing.hpp"
#include "zavel-lsp-server/src/query_lanes.hpp"
#include "zavel-lsp-server/src/services/cache_operations.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zavel_lsp_server::main_loop {
namespace {

using dispatch::LspScheduledEffectsV0;
using dispatch::LspScheduledOutputsOrDispatch;
using nlohmann::ordered_json;
using scheduled_output::ScheduledLspOutput;
using services::persistent_caches::LspWorkspaceIndexJobV0;
using services::persistent_caches::LspWorkspaceIndexResultV0;
using shell_state::LspShellState;

std::string frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string framed(const std::vector<std::string>& bodies) {
  std::string input;
  for (const std::string& body : bodies) input += frame(body);
  return input;
}

struct ServerRun {
  base::Result<void> outcome;
  std::vector<ordered_json> written;  // only after a clean shutdown, when every writer is joined
};

ServerRun run_server(const std::string& input, const LspMessageHandler& handler,
                     LspWorkerServices services = {}) {
  auto out = std::make_shared<std::ostringstream>();
  ServerRun run{.outcome =
                    run_stdio_server_with_state(std::make_unique<std::istringstream>(input), out,
                                                LspShellState{}, handler, std::move(services)),
                .written = {}};
  if (!run.outcome) return run;
  std::istringstream written(out->str());
  for (;;) {
    base::Result<std::optional<std::string>> body = framing::read_lsp_payload(written);
    EXPECT_TRUE(body.has_value());
    if (!body || !*body) break;
    run.written.push_back(ordered_json::parse(**body));
  }
  return run;
}

// Answers every request with its method, sets the exit flag on "exit".
LspScheduledOutputsOrDispatch answer_with_method(LspShellState& state,
                                                 const ordered_json& message) {
  if (message.value("method", "") == "exit") state.should_exit = true;
  std::vector<ScheduledLspOutput> outputs;
  if (message.contains("id")) {
    outputs.push_back({.message = {{"id", message["id"]}, {"result", message["method"]}}});
  }
  return outputs;
}

std::string request(int id, const char* method) {
  return ordered_json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}}.dump();
}

std::string notification(const char* method) {
  return ordered_json{{"jsonrpc", "2.0"}, {"method", method}}.dump();
}

std::vector<ordered_json> replies(const std::vector<ordered_json>& written) {
  std::vector<ordered_json> found;
  for (const ordered_json& message : written) {
    if (message.contains("id")) found.push_back(message);
  }
  return found;
}

TEST(MainLoop, HandlesMessagesInOrderUntilExitOrTheEndOfInput) {
  struct Case {
    const char* name;
    std::vector<std::string> bodies;
    std::vector<int> answered;
  };
  const Case cases[] = {
      {"end of input", {request(1, "a"), request(2, "b")}, {1, 2}},
      {"already ended", {}, {}},
      // Whatever comes after "exit" is never handled.
      {"exit", {request(1, "a"), notification("exit"), request(2, "b")}, {1}},
      {"exit without shutdown first", {notification("exit")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ServerRun run = run_server(framed(c.bodies), answer_with_method);
    ASSERT_TRUE(run.outcome) << run.outcome.error();
    std::vector<int> answered;
    for (const ordered_json& reply : replies(run.written)) answered.push_back(reply["id"]);
    EXPECT_EQ(answered, c.answered);
  }
}

std::vector<ordered_json> statuses(const std::vector<ordered_json>& written) {
  std::vector<ordered_json> found;
  for (const ordered_json& message : written) {
    if (message.value("method", "") == "zavel/status") found.push_back(message["params"]);
  }
  return found;
}

TEST(MainLoop, SendsTheStatusOnlyAfterInitialize) {
  const ServerRun silent = run_server(framed({request(1, "shutdown")}), answer_with_method);
  ASSERT_TRUE(silent.outcome) << silent.outcome.error();
  EXPECT_TRUE(statuses(silent.written).empty());

  const ServerRun initialized = run_server(framed({request(1, "initialize")}), answer_with_method);
  ASSERT_TRUE(initialized.outcome) << initialized.outcome.error();
  ASSERT_FALSE(initialized.written.empty());
  EXPECT_EQ(initialized.written.front()["id"], 1);
  const std::vector<ordered_json> sent = statuses(initialized.written);
  // The first external interface refresh may still run when the first status
  // goes out; the server leaves only after it, once settled has been told.
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().dump(),
            R"({"pendingFiles":0,"indexedDocuments":0,"settled":true,"externalTokenSources":0})");
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_NE(sent[i], sent[i - 1]);
}

// An index job whose result continues with one more path, until `rounds`
// jobs were collected.
TEST(MainLoop, ContinuesAnIndexJobUnlessTheEditorSaidExit) {
  struct Case {
    const char* name;
    bool exits;
    int collected;
  };
  const Case cases[] = {{"end of input", false, 2}, {"exit", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::promise<void> exit_handled;
    std::shared_future<void> exit_seen = exit_handled.get_future().share();
    if (!c.exits) exit_handled.set_value();
    const LspMessageHandler handler = [&](LspShellState& state, const ordered_json& message) {
      if (message["method"] == "exit") {
        state.should_exit = true;
        exit_handled.set_value();
        return LspScheduledOutputsOrDispatch{std::vector<ScheduledLspOutput>{}};
      }
      LspWorkspaceIndexJobV0 job =
          services::cache_operations::prepare_background_workspace_index_job(state);
      job.paths = {"/a.css", "/b.css"};
      job.progress_token = "index";
      LspScheduledEffectsV0 effects;
      effects.workspace_index_jobs.push_back(std::move(job));
      return LspScheduledOutputsOrDispatch{std::move(effects)};
    };
    std::atomic<int> collected = 0;
    LspWorkerServices services;
    // The result waits for "exit", so the job is still outstanding then.
    services.collect_workspace_index = [&](const LspWorkspaceIndexJobV0& job, const auto&) {
      exit_seen.wait();
      ++collected;
      std::vector<std::string> remaining(job.paths.begin() + 1, job.paths.end());
      return LspWorkspaceIndexResultV0{.generation = job.generation,
                                       .progress_token = job.progress_token,
                                       .remaining_paths = remaining,
                                       .is_continuing = !remaining.empty(),
                                       .remaining_file_count = remaining.size()};
    };
    std::vector<std::string> bodies = {notification("initialized")};
    if (c.exits) bodies.push_back(notification("exit"));
    const ServerRun run = run_server(framed(bodies), handler, services);
    ASSERT_TRUE(run.outcome) << run.outcome.error();
    EXPECT_EQ(collected, c.collected);
    // Every result was drained before the server left.
    ASSERT_FALSE(run.written.empty());
    EXPECT_EQ(run.written.back()["params"]["value"]["kind"], "end");
  }
}

TEST(MainLoop, SendsQueriesToTheirLanesAndWritesTheWorkersReplies) {
  const LspMessageHandler handler = [](LspShellState& state, const ordered_json& message) {
    auto dispatch = std::make_unique<query_lanes::LspQueryDispatchV0>(
        query_lanes::LspQueryDispatchV0{.snapshot = state.query_snapshot(), .message = message});
    dispatch->token =
        state.in_flight_requests.register_request(*query_lanes::lsp_request_key(message["id"]));
    return LspScheduledOutputsOrDispatch{std::move(dispatch)};
  };
  const auto named = [](const char* name) -> query_lanes::LspQueryHandler {
    return [name](const query_view::LspQueryReadView&, const ordered_json*) {
      return ordered_json(name);
    };
  };
  LspWorkerServices services;
  services.query_handlers.hover = named("hover");
  services.query_handlers.code_lens = named("lens");
  const std::string position = R"({"textDocument":{"uri":"file:///a.css"}})";
  const ServerRun run = run_server(
      framed({R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":)" + position + "}",
              R"({"jsonrpc":"2.0","id":2,"method":"textDocument/codeLens","params":)" + position +
                  "}"}),
      handler, services);
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  // The two lanes answer in either order.
  std::set<std::string> answered;
  for (const ordered_json& reply : replies(run.written)) {
    answered.insert(reply["id"].dump() + ":" + reply["result"].dump());
  }
  EXPECT_EQ(answered, (std::set<std::string>{R"(1:"hover")", R"(2:"lens")"}));
}

TEST(MainLoop, EndsWithTheFirstError) {
  std::string bomb(100000, '[');
  bomb += std::string(100000, ']');
  struct Case {
    const char* name;
    std::string input;
    LspMessageHandler handler;
    LspWorkerServices services;
    std::string error;  // empty: any JSON reader's text
  };
  const LspMessageHandler throws = [](LspShellState&,
                                      const ordered_json&) -> LspScheduledOutputsOrDispatch {
    throw std::runtime_error("bug");
  };
  const LspMessageHandler schedules_index = [](LspShellState& state, const ordered_json&) {
    LspScheduledEffectsV0 effects;
    effects.workspace_index_jobs.push_back(
        services::cache_operations::prepare_background_workspace_index_job(state));
    return LspScheduledOutputsOrDispatch{std::move(effects)};
  };
  LspWorkerServices index_throws;
  index_throws.collect_workspace_index = [](const auto&, const auto&) -> LspWorkspaceIndexResultV0 {
    throw std::runtime_error("bug");
  };
  LspWorkerServices refresh_throws;
  refresh_throws.collect_external_sif_refresh =
      [](const auto&, const auto&) -> services::persistent_caches::LspExternalSifRefreshResultV0 {
    throw std::runtime_error("bug");
  };
  const Case cases[] = {
      {"missing length",
       "Content-Type: x\r\n\r\n{}",
       answer_with_method,
       {},
       "missing Content-Length header"},
      {"not JSON", frame("{\"id\": "), answer_with_method, {}, ""},
      {"nested too deep", frame(bomb), answer_with_method, {}, ""},
      {"handler throws", frame(request(1, "a")), throws, {}, "main loop panicked"},
      {"index worker throws", frame(notification("initialized")), schedules_index, index_throws,
       "workspace index worker panicked"},
      // The first refresh is dispatched on the first tick.
      {"refresh worker throws", "", answer_with_method, refresh_throws,
       "external SIF refresh worker panicked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool is_handled = false;
    const LspMessageHandler handler = [&](LspShellState& state, const ordered_json& message) {
      is_handled = true;
      return c.handler(state, message);
    };
    const ServerRun run = run_server(c.input, handler, c.services);
    ASSERT_FALSE(run.outcome);
    if (c.error.empty()) {
      EXPECT_FALSE(is_handled);
      EXPECT_TRUE(run.outcome.error().starts_with("line 1 column ")) << run.outcome.error();
    } else {
      EXPECT_EQ(run.outcome.error(), c.error);
    }
  }
}

TEST(MainLoop, AQueryWorkerThatCannotWriteFailsTheShutdown) {
  const LspMessageHandler handler = [](LspShellState& state, const ordered_json& message) {
    return LspScheduledOutputsOrDispatch{std::make_unique<query_lanes::LspQueryDispatchV0>(
        query_lanes::LspQueryDispatchV0{.snapshot = state.query_snapshot(),
                                        .token = state.in_flight_requests.register_request("n:1"),
                                        .message = message})};
  };
  // A stream without a buffer fails every write.
  auto out = std::make_shared<std::ostream>(nullptr);
  const base::Result<void> outcome = run_stdio_server_with_state(
      std::make_unique<std::istringstream>(frame(
          R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///a.css"}}})")),
      out, LspShellState{}, handler);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "query worker failed: failed to write a message");
}

TEST(ReactiveShadow, OnlyTheOneCharacterOneSwitchesItOn) {
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {{"1", true},    {nullptr, false}, {"", false},  {"true", false},
                        {"yes", false}, {"01", false},    {"1 ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    EXPECT_EQ(reactive_shadow_requested(c.value), c.on);
  }
}

}  // namespace
}  // namespace zavel_lsp_server::main_loop
