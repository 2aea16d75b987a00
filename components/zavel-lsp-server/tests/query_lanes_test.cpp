/*
 * Follows a language server query from its JSON text to the bytes of its reply. A message that may
 * leave the main loop is paired with a snapshot of the state and, if its id has a key, with a
 * token from the in-flight registry. The worker function then runs the matching handler, and the
 * token settles whether the result, a cancellation error or nothing is written through the output
 * lock. Cancellations that come before their request are kept in a separate registry and taken
 * when the request arrives. The last tests cover the warm-up, a message without an id that runs
 * the hover handler and writes no reply.
 */
#include "zavel-lsp-server/src/query_lanes.hpp"

#include "zavel-incremental/src/cancellation.hpp"
#include "zavel-lsp-server/src/framing.hpp"
#include "zavel-lsp-server/src/request_registry.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zavel_lsp_server::query_lanes {
namespace query_lanes_test {
namespace {

using document_state::LspStyleDocumentSummary;
using document_state::LspStyleHoverCandidate;
using document_state::LspTextDocumentState;
using nlohmann::ordered_json;
using request_registry::LspCompletionOutcome;
using request_registry::LspInFlightRequestRegistry;
using shell_state::LspShellState;
using zavel_incremental::IncrementalCancellationRegistryV0;

// The prefix keeps the number 7 ("n:7") from matching the string "7" ("s:7"), which are different
// ids to a client. An empty string still has a key, "s:", while null, booleans, arrays and objects
// have none and so cannot be cancelled.
TEST(LspRequestKey, KeepsNumbersAndStringsApart) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"7", "n:7"},           {R"("7")", "s:7"},     {"-3", "n:-3"},
      {"1.5", "n:1.5"},       {R"("")", "s:"},       {"null", std::nullopt},
      {"true", std::nullopt}, {"[7]", std::nullopt}, {R"({"id": 7})", std::nullopt},
  };
  for (const auto& [id, key] : cases) {
    SCOPED_TRACE(id);
    EXPECT_EQ(framing::read_message_id(id).request_key, key);
  }
}

TEST(QueryLanes, DispatchOnlyTheReadOnlyRequests) {
  struct Case {
    const char* message;
    std::optional<ordered_json> id;  // none: answered on the main loop
    // Judged apart from the id: the warm-up has no id to dispatch by and is heavy all the same.
    bool heavy;
  };
  const Case cases[] = {
      {R"({"id": 1, "method": "textDocument/hover"})", 1, false},
      {R"({"id": "a", "method": "textDocument/definition"})", "a", false},
      {R"({"id": 2, "method": "textDocument/codeLens"})", 2, true},
      {R"({"id": 3, "method": "textDocument/documentLink"})", 3, false},
      {R"({"id": 4, "method": "textDocument/documentColor"})", 4, false},
      {R"({"id": 5, "method": "workspace/symbol"})", 5, false},
      // Copied whatever its type, even one that has no request key.
      {R"({"id": null, "method": "textDocument/hover"})", nullptr, false},
      {R"({"method": "textDocument/hover"})", std::nullopt, false},
      {R"({"id": 6, "method": "textDocument/completion"})", std::nullopt, false},
      {R"({"method": "zavel/internalWarmHoverSubstrate"})", std::nullopt, true},
      {R"({"id": 7, "method": 7})", std::nullopt, false},
      {R"({"id": 8})", std::nullopt, false},
      {R"(["textDocument/codeLens"])", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Kept in a variable because the id is handed back as a pointer and is read after the call.
    const framing::LspIncomingMessage message = *framing::read_lsp_message(c.message);
    const framing::LspMessageId* id = dispatchable_query_request_id(message);
    // An id of JSON null gives an optional that holds null, which is not equal to an empty
    // optional. That keeps the request with "id": null apart from the one with no id.
    EXPECT_EQ(id ? std::optional(ordered_json::parse(id->json)) : std::nullopt, c.id);
    EXPECT_EQ(dispatched_query_is_heavy(message), c.heavy);
  }
}

// The id has to come back with its JSON type, 7 as a number and "7" as a string, or the client
// could not match the reply to its request.
TEST(CancelledRequestResponse, KeepsTheIdAsReceived) {
  EXPECT_EQ(*cancelled_request_response(framing::read_message_id("7")).body(),
            R"({"jsonrpc":"2.0","id":7,"error":{"code":-32800,"message":"Request cancelled"}})");
  EXPECT_EQ(*cancelled_request_response(framing::read_message_id(R"("7")")).body(),
            R"({"jsonrpc":"2.0","id":"7","error":{"code":-32800,"message":"Request cancelled"}})");
}

// A cancellation first reaches the requests in flight; one that finds none
// is recorded for a request that has not arrived yet.
void cancel_request(LspInFlightRequestRegistry& in_flight, IncrementalCancellationRegistryV0& early,
                    const ordered_json& id) {
  const std::optional<std::string> key = framing::read_message_id(id.dump()).request_key;
  // The order matters: recording first would leave an entry behind for a request that is already
  // running, and a later request reusing the id would be answered as cancelled. An id without a
  // key touches neither registry.
  if (key && !in_flight.cancel(*key)) early.cancel(*key);
}

// The early registry holds up to 128 keys, and one more drops those before it. After ids 1000 to
// 1127 all 128 are held and 1000 is found; after the extra 7 the size is 1, so 7 is found and 1000
// is not.
TEST(Cancellation, BeforeTheRequestArrives) {
  std::vector<ordered_json> unmatched;
  for (int i = 0; i < 128; ++i) unmatched.push_back(1000 + i);
  std::vector<ordered_json> then_seven = unmatched;
  then_seven.push_back(7);
  struct Case {
    const char* name;
    std::vector<ordered_json> cancelled_ids;
    ordered_json request_id;
    bool answered_cancelled;
    std::size_t recorded_before;
  };
  const Case cases[] = {
      {"cancel number 7, request number 7", {7}, 7, true, 1},
      {"cancel number 7, request string 7", {7}, "7", false, 1},
      {"cancel string 7, request string 7", {"7"}, "7", true, 1},
      {"129th unmatched cancel, request it", then_seven, 7, true, 1},
      {"129th unmatched cancel, request an earlier one", then_seven, 1000, false, 1},
      {"128 unmatched cancels, request the first", unmatched, 1000, true, 128},
      {"an id without key records nothing", {nullptr, true}, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays empty throughout, so every cancellation with a key falls through to the early
    // registry.
    LspInFlightRequestRegistry in_flight;
    IncrementalCancellationRegistryV0 early;
    for (const ordered_json& id : c.cancelled_ids) cancel_request(in_flight, early, id);
    // Has to be checked before the take below, which removes the entry it finds.
    EXPECT_EQ(early.cancelled.size(), c.recorded_before);
    const std::optional<std::string> key =
        framing::read_message_id(c.request_id.dump()).request_key;
    // The key is tested first because an id such as null has none, and then there is nothing to
    // look up.
    EXPECT_EQ(key && early.take_cancelled_result(*key), c.answered_cancelled);
  }
}

TEST(Cancellation, WhileTheHandlerRunsIsAnsweredOnce) {
  LspInFlightRequestRegistry in_flight;
  IncrementalCancellationRegistryV0 early;
  const ordered_json id = 7;
  const auto token = in_flight.register_request(*framing::read_message_id(id.dump()).request_key);
  cancel_request(in_flight, early, id);
  // The registered request took the cancellation, so nothing may be left over for a later request
  // with the same id.
  EXPECT_TRUE(early.cancelled.empty());
  EXPECT_EQ(token.complete(), LspCompletionOutcome::Cancelled);
  EXPECT_EQ(in_flight.suppressed_result_count(), 1u);
  // Once answered, a late cancellation of the same id is recorded instead.
  cancel_request(in_flight, early, id);
  EXPECT_EQ(early.cancelled, (std::set<std::string, std::less<>>{"n:7"}));
  // Completing again reports that the answer was already given and leaves the suppressed count at
  // 1.
  EXPECT_EQ(token.complete(), LspCompletionOutcome::AlreadyCompleted);
  EXPECT_EQ(in_flight.suppressed_result_count(), 1u);
}

TEST(Cancellation, TakingARecordedCancellationAnswersItsRequestOnce) {
  LspShellState state;
  // Recorded under the string key. The number 7 must not take it, an id of null has no key to look
  // up, and the string "7" takes it exactly once, which leaves the count at 0.
  state.cancellation.cancel("s:7");
  EXPECT_FALSE(take_cancelled_request(state, framing::read_message_id("7")));
  EXPECT_FALSE(take_cancelled_request(state, framing::read_message_id("null")));
  EXPECT_TRUE(take_cancelled_request(state, framing::read_message_id(R"("7")")));
  EXPECT_FALSE(take_cancelled_request(state, framing::read_message_id(R"("7")")));
  EXPECT_EQ(state.snapshot().cancelled_request_count, 0u);
}

// The dispatch of `message` as the main loop makes it: a snapshot of
// `state`, and a token registered in its in-flight registry when the request
// has a key.
LspQueryDispatchV0 dispatch_of(LspShellState& state, const char* message) {
  LspQueryDispatchV0 dispatch{.snapshot = state.query_snapshot(),
                              .message = *framing::read_lsp_message(message)};
  if (const framing::LspMessageId* id = dispatchable_query_request_id(dispatch.message)) {
    // A request with "id": null is dispatched but has no key, so its token stays empty and its
    // result is written without asking the registry.
    if (const std::optional<std::string> key = id->request_key) {
      dispatch.token = state.in_flight_requests.register_request(*key);
    }
  }
  return dispatch;
}

// The result `name`, a string.
services::language_features::LspFeatureResult named_result(const char* name) {
  // The sink function keeps the pointer and not a copy of the text, so `name` must outlive the
  // result. The callers pass string literals, which do.
  return [name](json_writer::JsonSink& sink) { sink.string(name); };
}

// Handlers that answer with their own name, so a reply shows which ran.
LspQueryHandlers naming_handlers() {
  const auto named = [](const char* name) -> LspQueryHandler {
    return
        [name](const query_view::LspQueryReadView&,
               const services::language_features::LspFeatureParams&) { return named_result(name); };
  };
  return {.workspace_symbols = named("symbols"),
          .hover = named("hover"),
          .code_lens = named("lens"),
          .definition = named("definition"),
          .document_links = named("links"),
          .document_color = named("color")};
}

// The bodies written to `out`, in order.
std::vector<std::string> written_messages(const std::ostringstream& out) {
  std::istringstream in(out.str());
  std::vector<std::string> bodies;
  // Reads until the input ends, which is a successful result holding no body. A framing error
  // fails the expectation and also ends the loop, so broken output cannot keep it running.
  for (;;) {
    base::Result<std::optional<std::string>> body = framing::read_lsp_payload(in);
    EXPECT_TRUE(body.has_value());
    if (!body || !*body) return bodies;
    bodies.push_back(std::move(**body));
  }
}

// A feature that is switched off still gets a reply, with a null result, because the client waits
// for an answer to every id. A message that is not dispatchable gets no bytes at all. Code lenses
// depend on the references switch and have none of their own.
TEST(QueryWorker, AnswersWithTheHandlerOfTheMethodWhenItsFeatureIsOn) {
  struct Case {
    const char* message;
    std::function<void(settings::LspFeatureSettings&)> switch_off;
    std::optional<std::string> reply;
  };
  const auto none = [](settings::LspFeatureSettings&) {};
  const Case cases[] = {
      {R"({"id": 1, "method": "textDocument/hover"})", none,
       R"({"jsonrpc":"2.0","id":1,"result":"hover"})"},
      {R"({"id": 1, "method": "textDocument/hover"})",
       [](settings::LspFeatureSettings& f) { f.hover = false; },
       R"({"jsonrpc":"2.0","id":1,"result":null})"},
      {R"({"id": "d", "method": "textDocument/definition", "params": {}})", none,
       R"({"jsonrpc":"2.0","id":"d","result":"definition"})"},
      {R"({"id": 2, "method": "textDocument/definition"})",
       [](settings::LspFeatureSettings& f) { f.definition = false; },
       R"({"jsonrpc":"2.0","id":2,"result":null})"},
      {R"({"id": 3, "method": "textDocument/codeLens"})", none,
       R"({"jsonrpc":"2.0","id":3,"result":"lens"})"},
      {R"({"id": 3, "method": "textDocument/codeLens"})",
       [](settings::LspFeatureSettings& f) { f.references = false; },
       R"({"jsonrpc":"2.0","id":3,"result":null})"},
      // Links, colours and symbols have no switch.
      {R"({"id": 4, "method": "textDocument/documentLink"})",
       [](settings::LspFeatureSettings& f) {
         f = {false, false, false, false, false};
       },
       R"({"jsonrpc":"2.0","id":4,"result":"links"})"},
      {R"({"id": 5, "method": "textDocument/documentColor"})", none,
       R"({"jsonrpc":"2.0","id":5,"result":"color"})"},
      {R"({"id": 6, "method": "workspace/symbol"})", none,
       R"({"jsonrpc":"2.0","id":6,"result":"symbols"})"},
      {R"({"id": null, "method": "workspace/symbol"})", none,
       R"({"jsonrpc":"2.0","id":null,"result":"symbols"})"},
      {R"({"method": "textDocument/hover"})", none, std::nullopt},
      {R"({"id": 7, "method": "textDocument/completion"})", none, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    LspShellState state;
    // Has to come before the dispatch, which takes the snapshot that carries these switches to the
    // worker.
    c.switch_off(state.features);
    LspQueryDispatchV0 dispatch = dispatch_of(state, c.message);
    // Switched after the dispatch: the snapshot's switches are the ones read.
    state.features = {false, false, false, false, false};
    std::ostringstream out;
    framing::LspOutputLock output(out);
    // Success means that the worker can go on, not that something was written: the cases without a
    // reply pass here as well.
    ASSERT_TRUE(answer_query_dispatch(std::move(dispatch), output, naming_handlers()));
    EXPECT_EQ(written_messages(out),
              c.reply ? std::vector<std::string>{*c.reply} : std::vector<std::string>{});
  }
}

// A pending token lets the reply through unchanged. A cancelled one replaces it with the error,
// even when the handler gave no reply, and a completed one suppresses it. Without a token the
// reply passes as it is.
TEST(QueryWorker, TheTokenDecidesWhatIsWritten) {
  struct Case {
    const char* name;
    const char* message;
    std::function<void(LspShellState&, const LspQueryDispatchV0&)> before;
    std::optional<framing::LspMessageText> reply;
    std::optional<std::string> written;
  };
  const auto nothing = [](LspShellState&, const LspQueryDispatchV0&) {};
  const auto cancel = [](LspShellState& state, const LspQueryDispatchV0&) {
    // The key of the number 1, the id used by the cases that cancel.
    state.in_flight_requests.cancel("n:1");
  };
  const framing::LspMessageText result =
      framing::LspMessageText::written([](json_writer::JsonSink& sink) {
        sink.raw_value(R"({"jsonrpc":"2.0","id":1,"result":[]})");
      });
  const Case cases[] = {
      {"pending", R"({"id": 1, "method": "textDocument/hover"})", nothing, result, *result.body()},
      {"cancelled", R"({"id": 1, "method": "textDocument/hover"})", cancel, result,
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32800,"message":"Request cancelled"}})"},
      {"cancelled without a reply", R"({"id": 1, "method": "textDocument/hover"})", cancel,
       std::nullopt,
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32800,"message":"Request cancelled"}})"},
      {"completed before", R"({"id": 1, "method": "textDocument/hover"})",
       [](LspShellState&, const LspQueryDispatchV0& dispatch) { (void)dispatch.token->complete(); },
       result, std::nullopt},
      {"no token", R"({"method": "zavel/internalWarmHoverSubstrate"})", nothing, result,
       *result.body()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LspShellState state;
    const LspQueryDispatchV0 dispatch = dispatch_of(state, c.message);
    // Runs between registration and completion, the span in which the main loop can still change
    // the fate of a request.
    c.before(state, dispatch);
    const std::optional<framing::LspMessageText> written =
        complete_dispatched_query_response(dispatch, c.reply);
    EXPECT_EQ(written ? std::optional(*written->body()) : std::nullopt, c.written);
  }
}

TEST(QueryWorker, ACancellationWhileTheHandlerRunsIsTheOnlyReply) {
  LspShellState state;
  LspQueryDispatchV0 dispatch = dispatch_of(state, R"({"id": 1, "method": "textDocument/hover"})");
  // The two promises force one order: the handler starts, the cancellation arrives, the handler
  // finishes. Without them the cancellation might land before or after the handler's run.
  std::promise<void> entered;
  std::promise<void> release;
  LspQueryHandlers handlers = naming_handlers();
  // Shared because the handler is stored as a copyable function, and a plain future can only be
  // moved.
  handlers.hover = [&, released = release.get_future().share()](const auto&, const auto&) {
    entered.set_value();
    released.wait();
    return named_result("hover");
  };
  std::ostringstream out;
  framing::LspOutputLock output(out);
  // Mutable so that the dispatch can be moved out of the closure. Everything else is captured by
  // reference and is still alive when the thread is joined.
  std::thread worker([&, moved = std::move(dispatch)]() mutable {
    EXPECT_TRUE(answer_query_dispatch(std::move(moved), output, handlers));
  });
  // The token was registered when the dispatch was made, so cancelling earlier would succeed too,
  // but it would not test a handler that is already running.
  entered.get_future().wait();
  EXPECT_TRUE(state.in_flight_requests.cancel("n:1"));
  // Must come before the join, since the worker waits for it inside the handler.
  release.set_value();
  // The stream is read below without a lock, so the worker has to be finished first.
  worker.join();
  EXPECT_EQ(
      written_messages(out),
      std::vector<std::string>{
          R"({"jsonrpc":"2.0","id":1,"error":{"code":-32800,"message":"Request cancelled"}})"});
  // The handler did produce "hover"; that dropped result is the one counted.
  EXPECT_EQ(state.snapshot().suppressed_dispatched_result_count, 1u);
  // Its entry is gone with it: a late cancellation finds nothing in flight.
  EXPECT_FALSE(state.in_flight_requests.cancel("n:1"));
}

// An exception becomes an error reply for its own request and does not leave the worker function,
// which reports success so that the loop can take the next query.
TEST(QueryWorker, AHandlerThatThrowsGetsAnInternalErrorAndTheWorkerGoesOn) {
  LspShellState state;
  LspQueryHandlers handlers = naming_handlers();
  handlers.definition = [](const auto&,
                           const auto&) -> services::language_features::LspFeatureResult {
    throw std::logic_error("handler bug");
  };
  std::ostringstream out;
  framing::LspOutputLock output(out);
  // The failing request comes first, and the hover after it shows that the same output still
  // works. The warm-up between them runs its handler without adding a message.
  for (const char* message : {R"({"id": 1, "method": "textDocument/definition"})",
                              R"({"method": "zavel/internalWarmHoverSubstrate"})",
                              R"({"id": 2, "method": "textDocument/hover"})"}) {
    EXPECT_TRUE(answer_query_dispatch(dispatch_of(state, message), output, handlers));
  }
  handlers.hover = handlers.definition;  // a failed warm-up writes nothing
  EXPECT_TRUE(answer_query_dispatch(
      dispatch_of(state, R"({"method": "zavel/internalWarmHoverSubstrate"})"), output, handlers));
  EXPECT_EQ(written_messages(out),
            (std::vector<std::string>{
                R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,)"
                R"("message":"internal error while resolving the dispatched query"}})",
                R"({"jsonrpc":"2.0","id":2,"result":"hover"})"}));
  EXPECT_FALSE(state.in_flight_requests.cancel("n:1"));  // completed all the same
}

TEST(QueryWorker, EndsWhenItCannotWrite) {
  LspShellState state;
  std::ostringstream poisoned_out;
  framing::LspOutputLock poisoned(poisoned_out);
  // Leaving the scope by an exception while the lock is held poisons it, as a writer may have
  // stopped halfway through a message. Later attempts to write are refused, not appended to such a
  // fragment.
  EXPECT_THROW(
      {
        const auto held = poisoned.lock();
        throw std::runtime_error("writer failed");
      },
      std::runtime_error);
  const base::Result<void> refused = answer_query_dispatch(
      dispatch_of(state, R"({"id": 1, "method": "textDocument/hover"})"), poisoned);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "stdout lock poisoned");

  // A stream without a buffer is bad from the start, so here the lock can be taken and it is the
  // write itself that fails.
  std::ostream closed(nullptr);  // every write fails
  framing::LspOutputLock failing(closed);
  const base::Result<void> failed = answer_query_dispatch(
      dispatch_of(state, R"({"id": 2, "method": "textDocument/hover"})"), failing);
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.error().empty());
  // The two causes stay distinguishable: a failed write reports its own error and not that of a
  // poisoned lock.
  EXPECT_NE(failed.error(), "stdout lock poisoned");

  // Nothing to write, nothing to fail on.
  EXPECT_TRUE(answer_query_dispatch(
      dispatch_of(state, R"({"method": "zavel/internalWarmHoverSubstrate"})"), poisoned));
}

// A state whose documents are opened in order and so get file ids 0, 1, ...
LspShellState state_with_open(const std::vector<LspTextDocumentState>& documents) {
  LspShellState state;
  for (const LspTextDocumentState& document : documents) {
    state.insert_document(document.uri, document);
    // The set holds file ids, despite its name. The document has to be inserted first, since the
    // lookup is dereferenced unchecked and relies on the URI having an id by then.
    state.open_document_uris.insert(*state.file_identity.file_id_for_uri(document.uri));
  }
  return state;
}

// The summary is present but empty, which is enough to count as summarised; a test that needs a
// document without one resets it.
LspTextDocumentState style_document(const std::string& uri,
                                    std::vector<LspStyleHoverCandidate> candidates) {
  return {.uri = uri,
          .style_summary = LspStyleDocumentSummary{},
          .hover_candidates = std::move(candidates)};
}

// Passes over documents that are not style modules, have no summary or have no candidates. In the
// last case ids 0 (a.ts) and 1 (a.css, no candidates) are skipped, and id 2 (b.scss) is chosen
// before id 3 (c.css).
TEST(HoverWarmup, TargetsTheFirstCandidateOfTheFirstOpenStyleDocumentHoldingOne) {
  const LspStyleHoverCandidate first{.kind = "selector", .range = {{2, 4}, {2, 6}}};
  // Lies earlier in the text than `first` but comes after it in the list of b.scss, so the
  // expected position shows that list order decides.
  const LspStyleHoverCandidate second{.kind = "selector", .range = {{0, 1}, {0, 2}}};
  LspTextDocumentState unsummarised = style_document("file:///w/s.css", {first});
  unsummarised.style_summary.reset();
  struct Case {
    const char* name;
    std::vector<LspTextDocumentState> open;
    std::optional<std::string> target;  // the warm-up's message
  };
  const std::string at_b =
      R"({"jsonrpc":"2.0","method":"zavel/internalWarmHoverSubstrate",)"
      R"("params":{"textDocument":{"uri":"file:///w/b.scss"},"position":{"line":2,"character":4}}})";
  const Case cases[] = {
      {"nothing open", {}, std::nullopt},
      {"no candidate", {style_document("file:///w/a.css", {})}, std::nullopt},
      {"no summary", {unsummarised}, std::nullopt},
      {"no style module", {style_document("file:///w/a.ts", {first})}, std::nullopt},
      {"smallest file id first",
       {style_document("file:///w/a.ts", {second}), style_document("file:///w/a.css", {}),
        style_document("file:///w/b.scss", {first, second}),
        style_document("file:///w/c.css", {second})},
       at_b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LspShellState state = state_with_open(c.open);
    const std::optional<LspQueryDispatchV0> warmup = hover_substrate_warmup_dispatch(state);
    // Stops the test on a mismatch, because the target is dereferenced below whenever there is a
    // warm-up.
    ASSERT_EQ(warmup.has_value(), c.target.has_value());
    if (!warmup) continue;
    EXPECT_EQ(warmup->message, *framing::read_lsp_message(*c.target));
    // Without an id there is no key to register, so the warm-up cannot be cancelled through the
    // in-flight registry.
    EXPECT_FALSE(warmup->token.has_value());
    EXPECT_TRUE(dispatched_query_is_heavy(*warmup));
  }

  // A document the index read but the editor never opened is not warmed.
  LspShellState unopened;
  unopened.insert_document("file:///w/b.scss", style_document("file:///w/b.scss", {first}));
  EXPECT_FALSE(hover_substrate_warmup_dispatch(unopened).has_value());
}

// The switch governs what a client is answered, not the warm-up: with hover off the warm-up still
// calls the handler, while an ordinary hover request gets null without reaching it.
TEST(HoverWarmup, RunsTheHoverHandlerWhenHoverIsOff) {
  LspShellState state = state_with_open(
      {style_document("file:///w/a.css", {{.kind = "selector", .range = {{1, 2}, {1, 3}}}})});
  // Set before both dispatches, so each of their snapshots sees hover switched off.
  state.features.hover = false;
  // the params the hover handler saw
  std::vector<services::language_features::LspFeatureParams> hovered;
  LspQueryHandlers handlers = naming_handlers();
  handlers.hover = [&](const auto&, const services::language_features::LspFeatureParams& params) {
    hovered.push_back(params);
    return named_result("hover");
  };
  std::ostringstream out;
  framing::LspOutputLock output(out);
  std::optional<LspQueryDispatchV0> warmup = hover_substrate_warmup_dispatch(state);
  ASSERT_TRUE(warmup.has_value());
  EXPECT_TRUE(answer_query_dispatch(std::move(*warmup), output, handlers));
  EXPECT_TRUE(answer_query_dispatch(
      dispatch_of(state, R"({"id": 1, "method": "textDocument/hover", "params": {}})"), output,
      handlers));
  // Exactly one entry, with the warm-up's position. Had the client's request reached the handler,
  // its empty params would follow as a second one.
  EXPECT_EQ(hovered, std::vector{services::language_features::read_feature_params(
                         R"({"textDocument":{"uri":"file:///w/a.css"},)"
                         R"("position":{"line":1,"character":2}})")});
  // One message for two dispatches: the null result belongs to request 1, and the handler's
  // "hover" from the warm-up is thrown away.
  EXPECT_EQ(written_messages(out),
            std::vector<std::string>{R"({"jsonrpc":"2.0","id":1,"result":null})"});
}

}  // namespace
}  // namespace query_lanes_test
}  // namespace zavel_lsp_server::query_lanes
