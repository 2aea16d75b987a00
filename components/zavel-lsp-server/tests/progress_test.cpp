/*
 * Fixes the exact messages that tell the editor about workspace indexing. The begin function takes
 * the shell state and a job, writes a token into the job and leaves its create request pending in
 * the state; the end function needs only a result that carries a token. Bodies are compared as
 * whole strings, so member order and spacing count as well.
 */
#include "zavel-lsp-server/src/progress.hpp"

#include "zavel-lsp-server/src/shell_state.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zavel_lsp_server::progress {
namespace {

using services::persistent_caches::LspWorkspaceIndexJobV0;
using services::persistent_caches::LspWorkspaceIndexResultV0;
using shell_state::LspShellState;

TEST(WorkspaceIndexProgress, WithoutEditorSupportThereIsNoProgress) {
  LspShellState state;
  // The earlier token shows that an unsupported editor leaves the job untouched, not merely
  // without outputs.
  LspWorkspaceIndexJobV0 job{.progress_token = "earlier"};
  EXPECT_TRUE(workspace_index_progress_begin_outputs(state, job).empty());
  EXPECT_EQ(job.progress_token, "earlier");
  EXPECT_TRUE(state.pending_work_done_progress_requests.empty());
  // A result with no token set has no progress to end.
  EXPECT_EQ(workspace_index_progress_end_output(LspWorkspaceIndexResultV0{}), std::nullopt);
}

TEST(WorkspaceIndexProgress, EachJobGetsTheNextTokenAndBegins) {
  LspShellState state;
  state.client_supports_work_done_progress = true;
  // The state outlives the loop body while the job is new each round, so the number runs on from 1
  // to 2.
  for (const std::string number : {"1", "2"}) {
    SCOPED_TRACE(number);
    LspWorkspaceIndexJobV0 job;
    const auto outputs = workspace_index_progress_begin_outputs(state, job);
    const std::string token = "zavel-workspace-index-" + number;
    EXPECT_EQ(job.progress_token, token);
    // The create request comes first, because the editor must know the token before progress is
    // reported on it.
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(*outputs[0].message.body(),
              R"({"jsonrpc":"2.0","id":"zavel-work-done-progress-create-)" + number +
                  R"(","method":"window/workDoneProgress/create","params":{"token":")" + token +
                  R"("}})");
    EXPECT_EQ(*outputs[1].message.body(),
              R"({"jsonrpc":"2.0","method":"$/progress","params":{"token":")" + token +
                  R"(","value":{"kind":"begin","title":"Zavel CSS workspace index",)"
                  R"("message":"Scanning workspace files"}}})");
    for (const auto& output : outputs) {
      EXPECT_EQ(output.delay_ms, std::nullopt);
      EXPECT_EQ(output.coalesce_key, std::nullopt);
      EXPECT_EQ(output.publish_receipt, nullptr);
    }
  }
  // No reply from the editor is handled here, so both create requests are still pending.
  EXPECT_EQ(state.pending_work_done_progress_requests.size(), 2u);
}

TEST(WorkspaceIndexProgress, TheEndSaysWhatRemains) {
  struct Case {
    bool is_continuing;
    uint64_t remaining;
    std::string message;
  };
  // The count is named only when indexing continues and files remain: 12 is dropped once
  // is_continuing is false, and 0 is not worth a mention.
  const Case cases[] = {
      {true, 12, "Workspace index updated; continuing with 12 remaining files in the background"},
      {true, 0, "Workspace index updated"},
      {false, 12, "Workspace index updated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::optional<scheduled_output::ScheduledLspOutput> end =
        workspace_index_progress_end_output({.progress_token = "t",
                                             .is_continuing = c.is_continuing,
                                             .remaining_file_count = c.remaining});
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end->message.body(),
              R"({"jsonrpc":"2.0","method":"$/progress","params":{"token":"t","value":)"
              R"({"kind":"end","message":")" +
                  c.message + R"("}}})");
  }
}

// The three counts differ, so two that trade places would be noticed.
TEST(WorkspaceStatus, TheNotificationCarriesTheFourValues) {
  EXPECT_EQ(*workspace_status_notification({.pending_files = 3,
                                            .indexed_documents = 7,
                                            .settled = false,
                                            .external_token_sources = 1})
                 .body(),
            R"({"jsonrpc":"2.0","method":"zavel/status","params":{"pendingFiles":3,)"
            R"("indexedDocuments":7,"settled":false,"externalTokenSources":1}})");
}

}  // namespace
}  // namespace zavel_lsp_server::progress
