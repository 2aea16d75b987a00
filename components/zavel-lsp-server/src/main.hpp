// The entry of the `zavel-lsp-server` program: its command line, its
// standard input and output, a fresh shell state, and the main loop. The
// process ends with status 0 after a clean shutdown, 1 after "Error: " and
// the quoted error on standard error, and 2 for a command-line error.
#pragma once

namespace zavel_lsp_server {

/// Runs the program with the process's arguments and returns its exit
/// status, or, after an error of the running server, ends the process itself
/// with status 1: threads may still be blocked in a read or a write then, and
/// nothing they use may be destroyed. Standard output must not raise SIGPIPE
/// (the program ignores it), so that a closed output is a failed write.
int main(int argc, char** argv);

}  // namespace zavel_lsp_server
