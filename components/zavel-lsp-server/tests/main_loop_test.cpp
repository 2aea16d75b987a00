/*
 * Runs the whole stdio server in-process on scripted input and checks what it writes, how it ends
 * and whose failure it reports. Message bodies are framed into one input string, a handler turns
 * each parsed message into finished outputs, scheduled effects or a query dispatch, and
 * LspWorkerServices supplies the callbacks that the workers run. Those callbacks run beside the
 * loop, so what they share with a test is atomic or guarded by a mutex. Promises hold a worker
 * back until the loop or another worker has reached a chosen point, which makes the order of
 * events certain without relying on timing.
 */
#include "zavel-lsp-server/src/main_loop.hpp"

#include "zavel-lsp-server/src/framing.hpp"
#include "zavel-lsp-server/src/query_lanes.hpp"
#include "zavel-lsp-server/src/services/cache_operations.hpp"
#include "zavel-lsp-server/src/tide_republish.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <bitset>
#include <chrono>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zavel_lsp_server::main_loop {
namespace {

using diagnostics_schedule::DeferredDiagnosticsWorkV0;
using diagnostics_schedule::LspDeferredDiagnosticsDispatchV0;
using dispatch::LspScheduledEffectsV0;
using dispatch::LspScheduledOutputsOrDispatch;
using nlohmann::ordered_json;
using scheduled_output::ScheduledLspOutput;
using services::persistent_caches::LspWorkspaceIndexJobV0;
using services::persistent_caches::LspWorkspaceIndexResultV0;
using shell_state::LspShellState;
using tide::TideWorkspaceRepublishJobV0;

// The length counts the bytes of the body, not its characters, and the blank line ends the header.
// A body of {} becomes "Content-Length: 2", two line ends, then {}.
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

// Plays one complete session: the server reads the input to its end or to "exit", and whatever it
// wrote is parsed back into messages. The stream is shared because the server's threads write to
// it too. Handler and services decide what the session does; with the default services the server
// uses its own workers.
ServerRun run_server(const std::string& input, const LspMessageHandler& handler,
                     LspWorkerServices services = {}) {
  auto out = std::make_shared<std::ostringstream>();
  ServerRun run{.outcome =
                    run_stdio_server_with_state(std::make_unique<std::istringstream>(input), out,
                                                LspShellState{}, handler, std::move(services)),
                .written = {}};
  // After an error some of the server's threads may still be running and writing, so the buffer is
  // left unread and `written` stays empty. Callers must check the outcome before they look at the
  // messages.
  if (!run.outcome) return run;
  std::istringstream written(out->str());
  // An empty optional marks the end of the output. A broken frame fails the test through the
  // expectation and also leaves the loop, so bad output can't keep it spinning.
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
                                                 const framing::LspIncomingMessage& message) {
  if (message.method == "exit") state.should_exit = true;
  std::vector<ScheduledLspOutput> outputs;
  // Notifications carry no id and get no answer. The id is kept as JSON text, so parsing it gives
  // back the same type: 1 returns as a number, not as "1". A message with an id but no method is
  // answered with a null result.
  if (message.id) {
    outputs.push_back({.message = ordered_json{
                           {"id", ordered_json::parse(message.id->json)},
                           {"result", message.method ? ordered_json(*message.method) : nullptr}}});
  }
  return outputs;
}

std::string request(int id, const char* method) {
  return ordered_json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}}.dump();
}

std::string notification(const char* method) {
  return ordered_json{{"jsonrpc", "2.0"}, {"method", method}}.dump();
}

// Picks out the answers to requests. Messages the server sends by itself, such as "zavel/status",
// have no id and would otherwise upset the expected lists, as they may appear between the replies.
std::vector<ordered_json> replies(const std::vector<ordered_json>& written) {
  std::vector<ordered_json> found;
  for (const ordered_json& message : written) {
    if (message.contains("id")) found.push_back(message);
  }
  return found;
}

// Input that simply runs out is as clean an ending as "exit", so each case must succeed and
// differs only in which ids were answered. Comparing vectors rather than sets also checks the
// order of the replies.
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

// Replies have no "method", so the lookup falls back to an empty string and skips them instead of
// throwing. Only the params are kept, since that is the part the tests compare.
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
  // The reply to "initialize" has to be the very first message written, ahead of any status.
  EXPECT_EQ(initialized.written.front()["id"], 1);
  const std::vector<ordered_json> sent = statuses(initialized.written);
  // The first external interface refresh may still run when the first status
  // goes out; the server leaves only after it, once settled has been told.
  ASSERT_FALSE(sent.empty());
  // Comparing the dumped text also pins the order of the keys, because ordered_json keeps them as
  // they were written.
  EXPECT_EQ(sent.back().dump(),
            R"({"pendingFiles":0,"indexedDocuments":0,"settled":true,"externalTokenSources":0})");
  // Neighbours must differ: a status is sent when something changed, not on each tick. The same
  // status may still come back later, after another one in between.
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
    // Lets the worker wait until the loop has handled "exit". Without an "exit" in the input
    // nobody would fulfil the promise later, so it is fulfilled at once; otherwise the worker
    // would wait forever and the server could not end.
    std::promise<void> exit_handled;
    std::shared_future<void> exit_seen = exit_handled.get_future().share();
    if (!c.exits) exit_handled.set_value();
    const LspMessageHandler handler = [&](LspShellState& state,
                                          const framing::LspIncomingMessage& message) {
      if (message.method == "exit") {
        state.should_exit = true;
        exit_handled.set_value();
        return LspScheduledOutputsOrDispatch{std::vector<ScheduledLspOutput>{}};
      }
      LspWorkspaceIndexJobV0 job =
          services::cache_operations::prepare_background_workspace_index_job(state);
      // Two paths make two rounds. The first job holds both, returns "/b.css" as remaining and
      // asks to continue; the second holds "/b.css" alone and returns nothing more, so two jobs
      // are collected. After "exit" the first result still comes in but is not followed up, which
      // leaves one.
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
      // Drops the path that counts as done in this round. The job must hold at least one path, or
      // begin() + 1 would lie past the end; that holds here because a job is continued only while
      // paths remain.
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
    // Holds in the "exit" case as well: the collected result said there was more to do, yet the
    // progress shown to the editor is still closed and not left hanging.
    EXPECT_EQ(run.written.back()["params"]["value"]["kind"], "end");
  }
}

// Sends one hover and one code lens request through handlers that answer with their own names, so
// a reply shows both which handler ran and which request it belonged to. Swapped handlers or ids
// would give different pairs.
TEST(MainLoop, SendsQueriesToTheirLanesAndWritesTheWorkersReplies) {
  const LspMessageHandler handler = [](LspShellState& state,
                                       const framing::LspIncomingMessage& message) {
    auto dispatch = std::make_unique<query_lanes::LspQueryDispatchV0>(
        query_lanes::LspQueryDispatchV0{.snapshot = state.query_snapshot(), .message = message});
    // The request is registered on the loop, before the worker gets it, and the token travels with
    // the dispatch. Both the id and its key are dereferenced unchecked, so this handler suits
    // requests only.
    dispatch->token = state.in_flight_requests.register_request(*message.id->request_key);
    return LspScheduledOutputsOrDispatch{std::move(dispatch)};
  };
  const auto named = [](const char* name) -> query_lanes::LspQueryHandler {
    return [name](const query_view::LspQueryReadView&,
                  const services::language_features::LspFeatureParams&)
               -> services::language_features::LspFeatureResult {
      // The result is itself a function that writes into the sink later, after the handler has
      // returned. It therefore captures the name by value, and the pointer stays valid because it
      // refers to a string literal.
      return [name](json_writer::JsonSink& sink) { sink.string(name); };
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

// Each case breaks the session at a different place: the header, the JSON reader, the handler or a
// worker. In all of them the server must return an error to its caller; an exception must not
// escape, and the texts say which part failed.
TEST(MainLoop, EndsWithTheFirstError) {
  // 100,000 open brackets with their matching closing ones are well formed, so the reader can
  // reject this body only for its depth. It must report that as an error rather than exhaust the
  // stack.
  std::string bomb(100000, '[');
  bomb += std::string(100000, ']');
  struct Case {
    const char* name;
    std::string input;
    LspMessageHandler handler;
    LspWorkerServices services;
    std::string error;  // empty: any JSON reader's text
  };
  const LspMessageHandler throws =
      [](LspShellState&, const framing::LspIncomingMessage&) -> LspScheduledOutputsOrDispatch {
    throw std::runtime_error("bug");
  };
  const LspMessageHandler schedules_index = [](LspShellState& state,
                                               const framing::LspIncomingMessage&) {
    LspScheduledEffectsV0 effects;
    effects.workspace_index_jobs.push_back(
        services::cache_operations::prepare_background_workspace_index_job(state));
    return LspScheduledOutputsOrDispatch{std::move(effects)};
  };
  LspWorkerServices index_throws;
  // The exception is thrown in the worker and has to reach the caller of the server as text. The
  // original message "bug" is not part of the expected error, only the name of the worker.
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
    // Shows that a body the JSON reader rejects never gets as far as the handler. The wrapper sets
    // the flag and then passes the call on to the handler of the case.
    bool is_handled = false;
    const LspMessageHandler handler = [&](LspShellState& state,
                                          const framing::LspIncomingMessage& message) {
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

// The write happens in the query worker, out of sight of the loop, so its failure can only show
// once the server joins that worker. The input ends right after the request, and the shutdown must
// then return the error instead of success.
TEST(MainLoop, AQueryWorkerThatCannotWriteFailsTheShutdown) {
  const LspMessageHandler handler = [](LspShellState& state,
                                       const framing::LspIncomingMessage& message) {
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

// Uses one key both as the document and as the coalesce key, so two dispatches with the same key
// compete and those with different keys do not. The snapshot is taken here, on the loop, from the
// state as it is now.
LspDeferredDiagnosticsDispatchV0 deferred(LspShellState& state, const std::string& key) {
  return {.render_inputs = state.query_snapshot(), .document_uri = key, .coalesce_key = key};
}

// The workers that can end badly, in the order the server joins them.
enum Worker { Index, Refresh, Republish, Query, HeavyQuery, Diagnostics, WorkerCount };
using Workers = std::bitset<WorkerCount>;

// A bitset can't be built from a list of positions, so the bits are set one by one. {Index,
// Refresh} sets bits 0 and 1; listing a worker twice changes nothing.
Workers workers(std::initializer_list<Worker> listed) {
  Workers set;
  for (Worker worker : listed) set.set(worker);
  return set;
}

// Runs each case twice, once ending with the input and once with "exit", as both ways out must
// join the workers in the same order. The pairs each set two neighbours in that order to fail, so
// swapping two joins would change the reported error.
TEST(MainLoop, GivesEveryWorkerItsWorkAndJoinsThemInOrder) {
  struct Case {
    const char* name;
    Workers failing;
    bool publish_returns_error;  // else a failing diagnostics worker throws
    std::string error;           // empty: a clean shutdown
  };
  const Case cases[] = {
      {"none fails", {}, false, ""},
      {"republish throws", workers({Republish}), false, "tide republish worker panicked"},
      {"diagnostics throws", workers({Diagnostics}), false, "diagnostics worker panicked"},
      {"diagnostics fails", workers({Diagnostics}), true, "diagnostics worker failed: no room"},
      // When several end badly, the first one joined is reported.
      {"index before refresh", workers({Index, Refresh}), false, "workspace index worker panicked"},
      {"refresh before republish", workers({Refresh, Republish}), false,
       "external SIF refresh worker panicked"},
      {"republish before query", workers({Republish, Query}), false,
       "tide republish worker panicked"},
      {"query before heavy query", workers({Query, HeavyQuery}), false,
       "query worker failed: failed to write a message"},
      {"heavy query before diagnostics", workers({HeavyQuery, Diagnostics}), false,
       "heavy query worker failed: failed to write a message"},
      {"all", Workers().set(), false, "workspace index worker panicked"},
  };
  // Maps made-up method names to the kinds of work: "index" and "diagnose" become scheduled
  // effects, "exit" sets the flag, and any other method is sent to the query lanes. The method is
  // dereferenced unchecked, so each body in this test must carry one.
  const LspMessageHandler handler = [](LspShellState& state,
                                       const framing::LspIncomingMessage& message) {
    const std::string method = *message.method;
    LspScheduledEffectsV0 effects;
    if (method == "exit") {
      state.should_exit = true;
    } else if (method == "index") {
      effects.workspace_index_jobs.push_back(
          services::cache_operations::prepare_background_workspace_index_job(state));
    } else if (method == "diagnose") {
      effects.deferred_diagnostics.push_back(deferred(state, "file:///a.css"));
    } else {
      return LspScheduledOutputsOrDispatch{
          std::make_unique<query_lanes::LspQueryDispatchV0>(query_lanes::LspQueryDispatchV0{
              .snapshot = state.query_snapshot(),
              .token = state.in_flight_requests.register_request(*message.id->request_key),
              .message = message})};
    }
    return LspScheduledOutputsOrDispatch{std::move(effects)};
  };
  const std::string position = R"("params":{"textDocument":{"uri":"file:///a.css"}})";
  for (const bool exits : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (exits ? ", exit" : ", end of input"));
      // A server that ends with an error leaves its threads running on their
      // own, so everything its services touch lives as long as they do, not
      // as long as this case: a straggler of an earlier case must not count
      // into a later one, nor touch a case that has gone.
      struct Counts {
        std::atomic<int> republished = 0;
        std::atomic<int> published = 0;
      };
      const auto counts = std::make_shared<Counts>();
      const Workers failing = c.failing;
      const bool publish_returns_error = c.publish_returns_error;
      LspWorkerServices services;
      // Called first in each callback, so a failing worker throws before it does any real work. A
      // worker that isn't listed goes on to the normal collector.
      const auto throws_if = [failing](Worker worker) {
        if (failing[worker]) throw std::runtime_error("bug");
      };
      services.collect_workspace_index = [throws_if](const auto& job, const auto& storage) {
        throws_if(Index);
        return services::persistent_caches::collect_background_workspace_index_with_cache_storage(
            job, storage);
      };
      services.collect_external_sif_refresh = [throws_if](const auto& job, const auto& storage) {
        throws_if(Refresh);
        return services::persistent_caches::
            collect_deferred_external_sif_refresh_with_cache_storage(job, storage);
      };
      // Offers a job until one has started, so a clean run has exactly one batch. The count rises
      // when the collector starts, and the loop does not ask again while a batch is still running.
      services.prepare_tide_workspace_republish_job = [counts](LspShellState&, bool) {
        return counts->republished == 0 ? std::optional<TideWorkspaceRepublishJobV0>(
                                              {.target_uris = {"file:///a.css"}, .generation = 1})
                                        : std::nullopt;
      };
      services.collect_tide_workspace_republish =
          [counts, throws_if](TideWorkspaceRepublishJobV0 job, const auto& emit) {
            ++counts->republished;
            throws_if(Republish);
            tide_republish::collect_tide_workspace_republish_streaming(std::move(job), emit);
          };
      services.publish_deferred_diagnostics =
          [counts, throws_if, failing, publish_returns_error](const auto&, auto&,
                                                              const auto&) -> base::Result<void> {
        // Counted before any failure, so the number tells how often the worker was given work, not
        // how often it succeeded.
        ++counts->published;
        // The two ways to fail are reported differently: a returned error keeps its text,
        // "diagnostics worker failed: no room", while an exception becomes "diagnostics worker
        // panicked".
        if (failing[Diagnostics] && publish_returns_error) {
          return tl::make_unexpected(std::string("no room"));
        }
        throws_if(Diagnostics);
        return {};
      };
      std::vector<std::string> bodies = {notification("index"), notification("diagnose")};
      // A query is sent only to a lane that has to fail. A lane without work writes nothing and
      // joins cleanly, so the broken stream by itself doesn't make it fail, and the reported error
      // names the intended lane.
      if (c.failing[Query]) {
        bodies.push_back(R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover",)" + position +
                         "}");
      }
      if (c.failing[HeavyQuery]) {
        bodies.push_back(R"({"jsonrpc":"2.0","id":2,"method":"textDocument/codeLens",)" + position +
                         "}");
      }
      if (exits) bodies.push_back(notification("exit"));
      // Query workers fail by writing to a stream without a buffer.
      const bool query_fails = c.failing[Query] || c.failing[HeavyQuery];
      // Both branches become a shared_ptr to std::ostream, the type the server takes.
      auto out = query_fails ? std::make_shared<std::ostream>(nullptr)
                             : std::make_shared<std::ostringstream>();
      const base::Result<void> outcome =
          run_stdio_server_with_state(std::make_unique<std::istringstream>(framed(bodies)), out,
                                      LspShellState{}, handler, services);
      // The counts are compared only after a clean shutdown, when the workers have been joined.
      // After an error some may still be running, and a worker may never have reached its
      // callback.
      if (c.error.empty()) {
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_EQ(counts->republished, 1);
        EXPECT_EQ(counts->published, 1);
      } else {
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), c.error);
      }
    }
  }
}

// A held back first item lets two more for one document queue up behind it:
// the older of them is stale when its turn comes.
TEST(MainLoop, TheDiagnosticsWorkerPublishesOnlyTheLatestWorkOfADocument) {
  std::promise<void> second_message;
  std::shared_future<void> second_seen = second_message.get_future().share();
  const LspMessageHandler handler = [&](LspShellState& state,
                                        const framing::LspIncomingMessage& message) {
    LspScheduledEffectsV0 effects;
    if (message.method == "first") {
      // Generations count up separately for each key. "gate" gets 1, and the two entries for "a"
      // get 1 and 2. By the time the worker reaches a@1 the newer a@2 is already known, so a@1 is
      // skipped and the result is gate@1, a@2.
      for (const char* key : {"gate", "a", "a"}) {
        effects.deferred_diagnostics.push_back(deferred(state, key));
      }
    } else {
      // Messages are handled in order, so by now the work of the first one has been handed over.
      // That releases the gate. The promise can be fulfilled only once, so the input may hold just
      // one message other than "first".
      second_message.set_value();
    }
    return LspScheduledOutputsOrDispatch{std::move(effects)};
  };
  std::mutex mutex;
  std::vector<std::string> published;
  LspWorkerServices services;
  services.publish_deferred_diagnostics = [&](const DeferredDiagnosticsWorkV0& work, auto&,
                                              const auto&) -> base::Result<void> {
    if (work.dispatch.coalesce_key == "gate") second_seen.wait();
    // The callback runs on the worker's thread while the vector belongs to the test. The final
    // comparison needs no lock, because a clean shutdown has already joined the worker.
    std::lock_guard lock(mutex);
    published.push_back(work.dispatch.coalesce_key + "@" + std::to_string(work.generation));
    return {};
  };
  const ServerRun run =
      run_server(framed({notification("first"), notification("second")}), handler, services);
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  EXPECT_EQ(published, (std::vector<std::string>{"gate@1", "a@2"}));
}

// More work in one message than the work channel and the worker's own
// completions could hold if both made their sender wait.
TEST(MainLoop, MuchDeferredWorkAtOnceNeitherBlocksTheLoopNorTheWorker) {
  constexpr int DISPATCHES = 1000;
  const LspMessageHandler handler = [](LspShellState& state, const framing::LspIncomingMessage&) {
    LspScheduledEffectsV0 effects;
    for (int i = 0; i < DISPATCHES; ++i) {
      // Each dispatch has a document of its own, so none replaces another and all 1000 must be
      // published. With a shared key most would be dropped as stale and the queues would never
      // fill.
      effects.deferred_diagnostics.push_back(deferred(state, "file:///" + std::to_string(i)));
    }
    return LspScheduledOutputsOrDispatch{std::move(effects)};
  };
  std::atomic<int> published = 0;
  LspWorkerServices services;
  services.publish_deferred_diagnostics = [&](const auto&, auto&,
                                              const auto&) -> base::Result<void> {
    ++published;
    return {};
  };
  const ServerRun run = run_server(frame(notification("diagnose")), handler, services);
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  EXPECT_EQ(published, DISPATCHES);
}

// Compares batches handed out with batches finished each time the loop asks. The expected pairs
// are 0 and 0, 1 and 1, 2 and 2, and then 3 and 3, where the answer is "no more".
TEST(MainLoop, AsksForTheNextRepublicationOnlyAfterTheLastOneEnded) {
  constexpr int BATCHES = 3;
  std::atomic<int> handed = 0;
  std::atomic<int> finished = 0;
  LspWorkerServices services;
  services.prepare_tide_workspace_republish_job =
      [&](LspShellState&, bool) -> std::optional<TideWorkspaceRepublishJobV0> {
    // A loop that asked during a batch would find one more handed out than finished, for instance
    // 1 against 0, and fail here.
    EXPECT_EQ(handed, finished);
    if (handed == BATCHES) return std::nullopt;
    ++handed;
    return TideWorkspaceRepublishJobV0{.target_uris = {"file:///a.css"},
                                       .generation = static_cast<uint64_t>(handed.load())};
  };
  std::promise<void> all_ended;
  std::shared_future<void> ended = all_ended.get_future().share();
  services.collect_tide_workspace_republish = [&](TideWorkspaceRepublishJobV0 job,
                                                  const auto& emit) {
    // Time for a loop that does not wait for the batch to ask again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The comparison uses the value returned by the increment itself, so exactly one batch sees 3
    // and fulfils the promise once.
    if (++finished == BATCHES) all_ended.set_value();
    tide_republish::collect_tide_workspace_republish_streaming(std::move(job), emit);
  };
  // The outstanding refresh keeps the server ticking until every batch ended.
  services.collect_external_sif_refresh = [&](const auto& job, const auto& storage) {
    // With empty input the server could otherwise leave before all three batches had been asked
    // for. The wait ends when the last batch is counted, and the real refresh then completes
    // normally.
    ended.wait();
    return services::persistent_caches::collect_deferred_external_sif_refresh_with_cache_storage(
        job, storage);
  };
  const ServerRun run = run_server("", answer_with_method, services);
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  EXPECT_EQ(finished, BATCHES);
}

// The value must match exactly: longer text that contains "1", with a leading zero or a trailing
// space, does not count, nor do words such as "true". A null pointer stands for an unset variable
// and must be accepted, giving false.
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
