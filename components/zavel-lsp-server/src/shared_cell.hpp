// A value that the main loop and the query workers share: the memo caches and
// the colour cache, which a worker may fill and the state and every other
// snapshot then see.
//
// Invariant: the value is read and written only while the cell's mutex is
// held, one read-modify-write per lock.
#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace zavel_lsp_server::shared_cell {

/// A value behind its own mutex. A holder that leaves by an exception marks
/// the cell poisoned, since it may have left the value half changed; later
/// holders are told and decide for themselves whether to trust, reset or skip
/// it. Thread-safe.
template <class T> class LspSharedCell {
public:
  LspSharedCell() = default;
  explicit LspSharedCell(T value) : value_(std::move(value)) {}
  LspSharedCell(const LspSharedCell&) = delete;
  LspSharedCell& operator=(const LspSharedCell&) = delete;

  /// The cell held: its value, and whether an earlier holder left by an
  /// exception. Releasing it while an exception unwinds past it poisons the
  /// cell.
  class Lock {
  public:
    Lock(Lock&&) = default;
    Lock& operator=(Lock&&) = delete;
    ~Lock() {
      if (held_.owns_lock() && std::uncaught_exceptions() > uncaught_at_entry_) {
        cell_->is_poisoned_ = true;
      }
    }

    T& value() const { return cell_->value_; }
    bool is_poisoned() const { return was_poisoned_; }

  private:
    friend class LspSharedCell;
    explicit Lock(LspSharedCell& cell)
        : cell_(&cell), held_(cell.mutex_), was_poisoned_(cell.is_poisoned_),
          uncaught_at_entry_(std::uncaught_exceptions()) {}

    LspSharedCell* cell_;
    std::unique_lock<std::mutex> held_;
    bool was_poisoned_;
    // Exceptions already in flight when the cell was taken: a holder released
    // by clean-up during unwinding did not itself fail.
    int uncaught_at_entry_;
  };

  /// Waits for the cell.
  Lock lock() { return Lock(*this); }

private:
  std::mutex mutex_;
  T value_{};                /* GUARDED_BY(mutex_) */
  bool is_poisoned_ = false; /* GUARDED_BY(mutex_) */
};

/// The handle that the state and every snapshot hold to one shared cell.
template <class T> using LspSharedCellHandle = std::shared_ptr<LspSharedCell<T>>;

}  // namespace zavel_lsp_server::shared_cell
