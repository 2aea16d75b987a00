// The untyped heart of the memo database: the revision counter, the stack of
// running tracked functions with the dependencies each has read so far, the
// iterative deep verification of memos, and cancellation. `memo.hpp` puts the
// typed storage of inputs, memos and interned keys on top; nothing here knows
// a value type.
//
// Invariants: a memo is in one state at a time (idle, being verified, being
// executed), and only idle memos may be entered, which is how cycles are
// found; every frame that an exception unwinds leaves its memo idle and as it
// was before; verification walks dependency chains with an explicit stack,
// never with the native one, however deep the chain; calls that do nest on the
// native stack stop at a budget of nested queries.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace memo {

/// The database's revision counter: each write starts a new revision. The
/// first revision is 1, so 0 means "never".
using Revision = uint64_t;

/// A tracked function called itself with the same key, directly or through
/// other tracked functions. Thrown by the call that would have closed the
/// cycle and left to propagate: a cycle is a fault of the functions, not of
/// their input. A walk over data that may be cyclic asks `is_active` first
/// and turns the cycle into a value of its own.
class CycleError : public std::logic_error {
public:
  CycleError(std::string function, uint32_t key);

  std::string function;  // the `NAME` of the tracked function
  uint32_t key = 0;      // the index of its key handle
};

/// A query was asked for while the database's budget of nested queries
/// (`DatabaseOptions::max_query_depth`) was already taken by the queries
/// running one inside the other around it. Thrown by the refused call and left
/// to propagate, like `CycleError`; unlike a cycle it comes from the depth of
/// the data, so computing the chain bottom up, in steps shallower than the
/// budget, answers the same query.
class DepthError : public std::runtime_error {
public:
  DepthError(std::string function, uint32_t key, uint32_t depth);

  std::string function;  // the `NAME` of the tracked function refused
  uint32_t key = 0;      // the index of its key handle
  uint32_t depth = 0;    // how many queries were running, one inside the other
};

/// How many queries a database lets run one inside the other unless told
/// otherwise. A nested level costs the framework's own frames (about 200
/// bytes in an optimised build) plus the tracked function's: about 600 bytes
/// for a walk that joins strings, as the graph store's do. The deepest chain
/// allowed then takes 2.5 MiB, under a third of a default 8 MiB thread stack,
/// leaving the rest to the caller and to the functions' own callees; an
/// address-sanitised build, with frames about three times as large, still
/// fits. A function with a larger frame, or a thread with a smaller stack,
/// wants a smaller budget (`DatabaseOptions`).
inline constexpr uint32_t DEFAULT_MAX_QUERY_DEPTH = 4096;

/// How a database is set up.
struct DatabaseOptions {
  /// The most queries that may run one inside the other, counted as
  /// `call_depth()` counts them (a `run_cancellable` run is one of them); the
  /// query that would go deeper throws `DepthError`. At least 1. Default:
  /// `DEFAULT_MAX_QUERY_DEPTH`.
  uint32_t max_query_depth = DEFAULT_MAX_QUERY_DEPTH;
};

/// Thrown on entry to a tracked function once the query run was cancelled, and
/// caught only by `run_cancellable`. Deliberately not a `std::exception`, so
/// that a catch-all for ordinary errors inside a tracked function does not
/// swallow it.
struct Cancelled {};

/// Asks the queries that a database is running to stop. Cheap to copy;
/// thread-safe: it may live on, and be used from, any thread while the
/// database's owner runs a query.
class CancellationHandle {
public:
  explicit CancellationHandle(std::shared_ptr<std::atomic<uint64_t>> generation)
      : generation_(std::move(generation)) {}

  /// Cancels every query run that started before this call; the next tracked
  /// function entered by such a run throws `Cancelled`. Runs started later are
  /// not affected.
  void cancel() const { generation_->fetch_add(1, std::memory_order_relaxed); }

private:
  std::shared_ptr<std::atomic<uint64_t>> generation_;
};

namespace detail {

/// One read of a running tracked function: an input field (`field` is its
/// index in the record's field list) or a memo (`field` is `MEMO_FIELD`);
/// `ingredient` is the position of the input record or tracked function in
/// the database's ingredient list, `index` the handle or key index.
struct Dependency {
  uint16_t ingredient = 0;
  uint16_t field = 0;
  uint32_t index = 0;
  bool operator==(const Dependency&) const = default;
};
static_assert(sizeof(Dependency) == 8, "dependency lists are the bulk of a database");

inline constexpr uint16_t MEMO_FIELD = UINT16_MAX;

enum class MemoState : uint8_t { Idle, Verifying, Executing };

/// What verification needs of a memo, whatever its value type.
struct MemoHeader {
  Revision verified_at = 0;              // the last revision in which the value was known current
  Revision changed_at = 0;               // the last revision in which the value changed
  std::vector<Dependency> dependencies;  // in the order of the last execution's reads
  MemoState state = MemoState::Idle;
};

/// Owner thread only, except for the handles it gives out. Movable while no
/// query runs.
class Runtime {
public:
  explicit Runtime(DatabaseOptions options = {});
  Runtime(Runtime&&) = default;
  Runtime& operator=(Runtime&&) = default;
  virtual ~Runtime() = default;

  Revision revision() const { return revision_; }

  /// How many tracked-function calls are running, one inside the other. A
  /// function whose calls may nest as deep as its data (a walk over a graph
  /// that may be cyclic) reads it to keep its native recursion bounded.
  uint32_t call_depth() const { return call_depth_; }

  /// A handle that cancels this database's running queries from any thread.
  CancellationHandle cancellation_handle() const { return CancellationHandle(generation_); }

protected:
  /// Marks one tracked-function call for the extent of its scope. The
  /// outermost scope starts a query run and takes the cancellation
  /// generation that the run is checked against.
  class CallScope {
  public:
    explicit CallScope(Runtime& runtime);
    ~CallScope() { --runtime_.call_depth_; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

  private:
    Runtime& runtime_;
  };

  bool is_running() const { return call_depth_ > 0; }

  /// Throws `DepthError` for `memo` when the budget of nested queries is
  /// taken, so that entering it would nest one query too many.
  void check_depth(Dependency memo) const {
    if (call_depth_ >= max_query_depth_) throw_too_deep(memo);
  }

  /// Throws `Cancelled` when the running query run was cancelled.
  void check_cancelled() const;

  /// Records a read in the innermost executing frame, if any.
  void record(Dependency dependency);

  /// Starts a write: cancels running queries, then opens a new revision.
  void begin_write();

  /// Brings the idle memo `memo` up to date in the current revision: verifies
  /// it deeply and re-executes (through `execute`) the memos, itself
  /// included, whose reads changed. Throws `CycleError` when a memo on the way
  /// is already being verified or executed.
  void bring_up_to_date(Dependency memo);

  /// Opens the frame that collects the reads of one execution.
  void begin_execution();
  /// Closes the innermost frame and hands out its reads.
  std::vector<Dependency> end_execution();
  /// Closes the innermost frame after its execution threw.
  void abandon_execution();

  [[noreturn]] void throw_cycle(Dependency memo) const;
  [[noreturn]] void throw_too_deep(Dependency memo) const;

  // What the typed database supplies.
  virtual Revision input_changed_at(Dependency field) const = 0;
  /// The memo's header, or null when the memo does not exist.
  virtual MemoHeader* memo_header(Dependency memo) = 0;
  /// Runs the memo's function for its key and stores the result.
  virtual void execute(Dependency memo) = 0;
  virtual std::string_view function_name(uint16_t ingredient) const = 0;

private:
  struct VerifyFrame {
    Dependency memo;
    MemoHeader* header = nullptr;
    size_t next = 0;  // the dependency to examine next
  };

  Revision revision_ = 1;
  std::shared_ptr<std::atomic<uint64_t>> generation_;
  uint64_t run_generation_ = 0;  // the generation the running query run started in
  uint32_t call_depth_ = 0;
  uint32_t max_query_depth_ = DEFAULT_MAX_QUERY_DEPTH;
  std::vector<std::vector<Dependency>> executing_;  // reads of each executing frame
  std::vector<VerifyFrame> verifying_;  // shared by nested verifications, each above its base
};

}  // namespace detail
}  // namespace memo
