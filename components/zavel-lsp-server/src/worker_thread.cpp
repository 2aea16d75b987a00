/*
 * Ends a started thread by joining or detaching it, and turns the outcome its body left into
 * success or an error carrying the thread's name.
 */
#include "zavel-lsp-server/src/worker_thread.hpp"

#include <chrono>

namespace zavel_lsp_server::worker_thread {

LspWorkerThread::~LspWorkerThread() {
  // Destroying a std::thread that is still joinable would terminate the process.
  if (thread_.joinable()) thread_.join();
}

bool LspWorkerThread::is_finished() const {
  return outcome_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

base::Result<void> LspWorkerThread::join() {
  if (thread_.joinable()) thread_.join();
  try {
    // Rethrows whatever the body threw, into the catch below; the shared future lets a repeated
    // join read the same outcome.
    const base::Result<void>& outcome = outcome_.get();
    if (!outcome) return tl::make_unexpected(name_ + " failed: " + outcome.error());
    return {};
  } catch (...) {
    return tl::make_unexpected(name_ + " panicked");
  }
}

void LspWorkerThread::detach() {
  if (thread_.joinable()) thread_.detach();
}

}  // namespace zavel_lsp_server::worker_thread
