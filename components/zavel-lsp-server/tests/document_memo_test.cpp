#include "zavel-lsp-server/src/document_memo.hpp"

#include "zavel-lsp-server/src/dispatch.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "zavel-parser/src/instrumentation.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_lsp_server::document_memo {
namespace {

using nlohmann::ordered_json;
using shell_state::LspShellState;
using zavel_parser::instrumentation::PARSE_INSTRUMENTATION;

constexpr std::string_view URI = "file:///w/a.css";

// The outputs `message` makes the main loop write or schedule.
std::vector<scheduled_output::ScheduledLspOutput> handle(LspShellState& state,
                                                         const ordered_json& message) {
  return dispatch::handle_lsp_message_scheduled_effects_with_deferral(state, message).outputs;
}

ordered_json notification(std::string_view method, ordered_json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

ordered_json open(std::string_view text) {
  return notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", URI}, {"version", 1}, {"text", text}}}});
}

ordered_json change(int64_t version, std::optional<ordered_json> edit) {
  ordered_json params = {{"textDocument", {{"uri", URI}, {"version", version}}}};
  if (edit) params["contentChanges"] = ordered_json::array({*edit});
  return notification("textDocument/didChange", std::move(params));
}

// Typing `text` at line 0, character `character`.
ordered_json typed(int64_t character, std::string_view text) {
  const ordered_json at = {{"line", 0}, {"character", character}};
  return {{"range", {{"start", at}, {"end", at}}}, {"text", text}};
}

TEST(DocumentMemo, EachVersionIsParsedOnceForItsSummaryTierPlanAndDiagnostics) {
  struct Step {
    const char* name;
    ordered_json message;
    uint64_t parses;  // what the step adds
  };
  const Step steps[] = {
      // The summary, the tier plan and the diagnostics of version 1.
      {"open", open(".a { color: }"), 1},
      {"the diagnostics asked for",
       {{"jsonrpc", "2.0"},
        {"id", 1},
        {"method", "zavel/veskStyleDiagnostics"},
        {"params", {{"textDocument", {{"uri", URI}}}}}},
       0},
      // A second schedule: the optimizing-tier feedback too.
      {"an edit", change(2, typed(1, "b")), 1},
      {"a new version without an edit", change(3, std::nullopt), 0},
      {"another edit", change(4, typed(0, " ")), 1},
  };
  LspShellState state;
  PARSE_INSTRUMENTATION.emplace();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const uint64_t before = PARSE_INSTRUMENTATION->calls;
    handle(state, step.message);
    EXPECT_EQ(PARSE_INSTRUMENTATION->calls - before, step.parses);
  }
  PARSE_INSTRUMENTATION.reset();
  EXPECT_EQ(state.document(std::string(URI))->text, " .ba { color: }");
}

TEST(DocumentMemo, ABurstOfEditsEndsWithTheDiagnosticsOfOpeningItsText) {
  // Typed one character at a time after "a{}": the versions between read
  // with diagnostics of their own (a selector without a block, a
  // declaration without a value), the last one with one diagnostic.
  constexpr std::string_view START = "a{}";
  constexpr std::string_view TYPED = " .b { color: } .c { x";
  LspShellState edited;
  handle(edited, open(START));
  std::vector<scheduled_output::ScheduledLspOutput> last;
  for (std::size_t i = 0; i < TYPED.size(); ++i) {
    last = handle(edited, change(static_cast<int64_t>(i) + 2,
                                 typed(static_cast<int64_t>(START.size() + i), TYPED.substr(i, 1))));
  }
  LspShellState opened;
  const std::vector<scheduled_output::ScheduledLspOutput> first =
      handle(opened, open(std::string(START) + std::string(TYPED)));

  // What the editor ends with is what was scheduled last under the
  // document's key, which replaces anything earlier still waiting.
  ASSERT_FALSE(last.empty());
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(last.back().message, first.back().message);
  EXPECT_EQ(last.back().delay_ms, first.back().delay_ms);
  EXPECT_FALSE(first.back().message["params"]["diagnostics"].empty());
  EXPECT_EQ(edited.document(std::string(URI))->text, opened.document(std::string(URI))->text);
  EXPECT_EQ(edited.document(std::string(URI))->style_summary,
            opened.document(std::string(URI))->style_summary);
}

}  // namespace
}  // namespace zavel_lsp_server::document_memo
