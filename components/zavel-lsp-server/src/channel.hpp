// Channels between the server's threads: one sending end, one receiving end,
// a queue between them. A bounded channel makes its sender wait for room; an
// unbounded one never does. Either end learns when the other was dropped: a
// receiver sees a channel without sender once it is empty, a sender sees one
// without receiver at once.
//
// Invariant: an item is received exactly once, in the order sent, or dropped
// with the channel; no end ever waits while the other end is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zavel_lsp_server::channel {

template <class T> class Sender;
template <class T> class Receiver;

namespace detail {

template <class T> struct ChannelState {
  explicit ChannelState(std::optional<std::size_t> capacity) : capacity(capacity) {}

  const std::optional<std::size_t> capacity;  // none: unbounded
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<T> items;      /* GUARDED_BY(mutex) */
  bool has_sender = true;   /* GUARDED_BY(mutex) */
  bool has_receiver = true; /* GUARDED_BY(mutex) */

  bool has_room() const { return !capacity || items.size() < *capacity; }
};

}  // namespace detail

/// How a send went.
enum class SendStatus : uint8_t {
  Sent,
  Full,    // a bounded channel without room, for `try_send` only
  Closed,  // the receiver was dropped; the item is dropped with it
};

/// The sending end. Dropping it (or `close`) tells the receiver that nothing
/// more comes. Move-only; one thread at a time.
template <class T> class Sender {
public:
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  ~Sender() { close(); }

  /// Sends `item`, waiting for room in a bounded channel. `Closed` when there
  /// is no receiver, also one dropped while waiting.
  SendStatus send(T item) { return put(std::move(item), true); }

  /// Sends `item` only when there is room now.
  SendStatus try_send(T item) { return put(std::move(item), false); }

  /// Ends the sending side; later sends fail as `Closed`.
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->has_sender = false;
    }
    state_->changed.notify_all();
    state_.reset();
  }

private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::optional<std::size_t> capacity);
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  SendStatus put(T item, bool wait) {
    if (!state_) return SendStatus::Closed;
    {
      std::unique_lock lock(state_->mutex);
      if (wait) {
        state_->changed.wait(lock, [&] { return !state_->has_receiver || state_->has_room(); });
      }
      if (!state_->has_receiver) return SendStatus::Closed;
      if (!state_->has_room()) return SendStatus::Full;
      state_->items.push_back(std::move(item));
    }
    state_->changed.notify_all();
    return SendStatus::Sent;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

/// What a receive with a time limit found.
template <class T> struct Received {
  std::optional<T> item{};  // none: nothing within the limit, or the channel closed
  bool is_closed = false;   // no sender and nothing left
};

/// The receiving end. Dropping it makes every later send fail, and drops
/// what is still queued. Move-only; one thread at a time.
template <class T> class Receiver {
public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) = delete;
  ~Receiver() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->has_receiver = false;
      dropped.swap(state_->items);
    }
    state_->changed.notify_all();
  }

  /// The next item, waiting without limit; none once the sender is gone and
  /// everything sent was received.
  std::optional<T> recv() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return !state_->items.empty() || !state_->has_sender; });
    return take(lock);
  }

  /// Whether nothing more can come: the sender is gone and nothing is left.
  bool is_closed() {
    std::lock_guard lock(state_->mutex);
    return !state_->has_sender && state_->items.empty();
  }

  /// The next item if one is there now.
  Received<T> try_recv() { return recv_for(std::chrono::milliseconds(0)); }

  /// The next item, waiting at most `limit` for one.
  Received<T> recv_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, limit,
                             [&] { return !state_->items.empty() || !state_->has_sender; });
    Received<T> received;
    received.item = take(lock);
    received.is_closed = !received.item && !state_->has_sender;
    return received;
  }

private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::optional<std::size_t> capacity);
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  std::optional<T> take(std::unique_lock<std::mutex>& lock) {
    if (state_->items.empty()) return std::nullopt;
    T item = std::move(state_->items.front());
    state_->items.pop_front();
    lock.unlock();
    // A sender may be waiting for the room just made.
    state_->changed.notify_all();
    return item;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

/// A new channel holding at most `capacity` items, or any number when none.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::optional<std::size_t> capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace zavel_lsp_server::channel
