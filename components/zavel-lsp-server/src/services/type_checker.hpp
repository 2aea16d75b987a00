// What the language server uses of the outside type checker: the pool of its
// processes, at most one per workspace. No process is started yet, so the
// pool is always empty.
#pragma once

namespace zavel_lsp_server::services::type_checker {

/// The type-checker processes of the workspaces. Dropping the pool ends them.
/// Move-only, since a copy would own the same processes twice. Main loop only.
class TsgoWorkspaceProcessPoolV0 {
public:
  TsgoWorkspaceProcessPoolV0() = default;
  TsgoWorkspaceProcessPoolV0(TsgoWorkspaceProcessPoolV0&&) = default;
  TsgoWorkspaceProcessPoolV0& operator=(TsgoWorkspaceProcessPoolV0&&) = default;
  TsgoWorkspaceProcessPoolV0(const TsgoWorkspaceProcessPoolV0&) = delete;
  TsgoWorkspaceProcessPoolV0& operator=(const TsgoWorkspaceProcessPoolV0&) = delete;
};

}  // namespace zavel_lsp_server::services::type_checker
