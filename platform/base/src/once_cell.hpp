// A cache cell filled at most once, safe to fill from several threads: the
// first reader computes the value and every reader sees that same value. It
// suits a value derived from its holder's own fields (a key, a digest), which
// records compute lazily and keep.
//
// Invariant: a cell is a cache, never data. Copies and moves carry a filled
// value along (an empty or half-filled cell copies as empty), and cells
// compare equal whatever they hold, so a record's defaulted comparison looks
// only at the fields the value is derived from.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace base {

/// Threading: `get_or_init` is thread-safe. Copying, moving and `reset` are
/// not: they belong to whoever owns the holder, as its other mutations do.
template <class T> class OnceCell {
public:
  OnceCell() = default;
  OnceCell(const OnceCell& other) { copy_from(other); }
  OnceCell(OnceCell&& other) noexcept { move_from(other); }
  OnceCell& operator=(const OnceCell& other) {
    if (this != &other) {
      reset();
      copy_from(other);
    }
    return *this;
  }
  OnceCell& operator=(OnceCell&& other) noexcept {
    if (this != &other) {
      reset();
      move_from(other);
    }
    return *this;
  }

  /// The value, computed by `make()` on the first call; a caller that finds
  /// another thread computing it waits for that value. The reference lives
  /// as long as the cell, until `reset`.
  template <class Make> const T& get_or_init(Make&& make) const {
    if (state_.load(std::memory_order_acquire) == READY) return value_;
    uint8_t expected = EMPTY;
    if (state_.compare_exchange_strong(expected, FILLING, std::memory_order_acquire)) {
      value_ = std::forward<Make>(make)();
      state_.store(READY, std::memory_order_release);
      state_.notify_all();
      return value_;
    }
    for (uint8_t seen = expected; seen != READY; seen = state_.load(std::memory_order_acquire)) {
      state_.wait(seen, std::memory_order_acquire);
    }
    return value_;
  }

  /// Empties the cell, for when what its value derives from changed.
  void reset() {
    state_.store(EMPTY, std::memory_order_relaxed);
    value_ = T{};
  }

  bool operator==(const OnceCell&) const { return true; }

private:
  static constexpr uint8_t EMPTY = 0;
  static constexpr uint8_t FILLING = 1;
  static constexpr uint8_t READY = 2;

  void copy_from(const OnceCell& other) {
    if (other.state_.load(std::memory_order_acquire) != READY) return;
    value_ = other.value_;
    state_.store(READY, std::memory_order_relaxed);
  }
  void move_from(OnceCell& other) {
    if (other.state_.load(std::memory_order_acquire) != READY) return;
    value_ = std::move(other.value_);
    state_.store(READY, std::memory_order_relaxed);
    other.reset();
  }

  mutable std::atomic<uint8_t> state_{EMPTY};
  mutable T value_{};
};

}  // namespace base
