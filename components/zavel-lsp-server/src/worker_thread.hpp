// A thread of the server with a name and an outcome: its body ends with
// success or an error message, or leaves by an exception, which counts as the
// thread stopping abnormally. Joining turns the outcome into the server's
// error text for that thread.
#pragma once

#include "base/src/result.hpp"

#include <exception>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace zavel_lsp_server::worker_thread {

/// One started thread. Move-only. Dropping a thread that was neither joined
/// nor detached joins it. The owner's thread only.
class LspWorkerThread {
public:
  /// Runs `body`, a callable returning `base::Result<void>`, on a new thread
  /// called `name` in error texts. The body is destroyed as soon as it
  /// returns, before its outcome is seen: channel ends it owns close when the
  /// thread's work ends, not when it is joined. Fails with "failed to spawn
  /// thread" when the system refuses one.
  template <class Body> static base::Result<LspWorkerThread> start(std::string name, Body body) {
    std::promise<base::Result<void>> promise;
    std::shared_future<base::Result<void>> outcome = promise.get_future().share();
    try {
      std::thread thread([body = std::move(body), promise = std::move(promise)]() mutable {
        run_body(std::optional<Body>(std::move(body)), promise);
      });
      return LspWorkerThread(std::move(name), std::move(thread), std::move(outcome));
    } catch (const std::system_error&) {
      return tl::make_unexpected(std::string("failed to spawn thread"));
    }
  }

  LspWorkerThread(LspWorkerThread&&) = default;
  LspWorkerThread& operator=(LspWorkerThread&&) = default;
  ~LspWorkerThread();

  /// Whether the body has ended, so that `join` does not wait.
  bool is_finished() const;

  /// Waits for the body to end. Fails with the name and " failed: " and the
  /// body's error, or the name and " panicked" when it left by an exception.
  base::Result<void> join();

  /// Lets the thread run on unowned, for a server that ends at once while a
  /// thread may still be blocked in a read or a write; what the body uses must
  /// be owned by the body.
  void detach();

private:
  // The body is released before the outcome is set, so that what it owns
  // is gone before anyone sees the outcome.
  template <class Body>
  static void run_body(std::optional<Body> body, std::promise<base::Result<void>>& promise) {
    try {
      base::Result<void> outcome = (*body)();
      body.reset();
      promise.set_value(std::move(outcome));
    } catch (...) {
      body.reset();
      promise.set_exception(std::current_exception());
    }
  }

  LspWorkerThread(std::string name, std::thread thread,
                  std::shared_future<base::Result<void>> outcome)
      : name_(std::move(name)), thread_(std::move(thread)), outcome_(std::move(outcome)) {}

  std::string name_;
  std::thread thread_;
  std::shared_future<base::Result<void>> outcome_;
};

}  // namespace zavel_lsp_server::worker_thread
