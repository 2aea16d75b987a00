#include "memo/src/runtime.hpp"

#include <cassert>

namespace memo {

CycleError::CycleError(std::string function_name, uint32_t key_index)
    : std::logic_error("tracked function " + function_name + " asked for itself with key " +
                       std::to_string(key_index)),
      function(std::move(function_name)), key(key_index) {}

DepthError::DepthError(std::string function_name, uint32_t key_index, uint32_t active)
    : std::runtime_error("tracked function " + function_name + " with key " +
                         std::to_string(key_index) + " asked for inside " + std::to_string(active) +
                         " nested queries, the most the database allows"),
      function(std::move(function_name)), key(key_index), depth(active) {}

namespace detail {

Runtime::Runtime(DatabaseOptions options)
    : generation_(std::make_shared<std::atomic<uint64_t>>(0)),
      max_query_depth_(options.max_query_depth) {
  assert(max_query_depth_ > 0 && "a budget that allows no query at all");
}

Runtime::CallScope::CallScope(Runtime& runtime) : runtime_(runtime) {
  if (runtime_.call_depth_ == 0)
    runtime_.run_generation_ = runtime_.generation_->load(std::memory_order_relaxed);
  ++runtime_.call_depth_;
}

void Runtime::check_cancelled() const {
  if (generation_->load(std::memory_order_relaxed) != run_generation_) throw Cancelled{};
}

void Runtime::record(Dependency dependency) {
  if (executing_.empty()) return;
  std::vector<Dependency>& reads = executing_.back();
  // Loops that read the same field again and again record it once.
  if (!reads.empty() && reads.back() == dependency) return;
  reads.push_back(dependency);
}

void Runtime::begin_write() {
  assert(!is_running() && "inputs are written between queries, never from inside one");
  generation_->fetch_add(1, std::memory_order_relaxed);
  ++revision_;
}

void Runtime::begin_execution() { executing_.emplace_back(); }

std::vector<Dependency> Runtime::end_execution() {
  std::vector<Dependency> reads = std::move(executing_.back());
  executing_.pop_back();
  return reads;
}

void Runtime::abandon_execution() { executing_.pop_back(); }

void Runtime::throw_cycle(Dependency memo) const {
  throw CycleError(std::string(function_name(memo.ingredient)), memo.index);
}

void Runtime::throw_too_deep(Dependency memo) const {
  throw DepthError(std::string(function_name(memo.ingredient)), memo.index, call_depth_);
}

void Runtime::bring_up_to_date(Dependency root) {
  // Executions below may verify other memos; each call works above its own
  // base of the shared stack and indexes frames, since pushes may move them.
  const size_t base = verifying_.size();
  MemoHeader* root_header = memo_header(root);
  assert(root_header != nullptr && root_header->state == MemoState::Idle &&
         "only an existing, idle memo is verified");
  root_header->state = MemoState::Verifying;
  verifying_.push_back({.memo = root, .header = root_header});
  try {
    while (verifying_.size() > base) {
      VerifyFrame& frame = verifying_.back();
      MemoHeader& header = *frame.header;
      if (frame.next == header.dependencies.size()) {
        // Nothing it read has changed since it was last verified.
        header.verified_at = revision_;
        header.state = MemoState::Idle;
        verifying_.pop_back();
        continue;
      }
      const Dependency read = header.dependencies[frame.next];
      bool changed = false;
      if (read.field != MEMO_FIELD) {
        changed = input_changed_at(read) > header.verified_at;
      } else {
        // A read of a memo is recorded only once the memo is stored, and
        // stored memos are never dropped.
        MemoHeader* dependency = memo_header(read);
        assert(dependency != nullptr && "a memo that was read exists");
        if (dependency->state != MemoState::Idle) {
          throw_cycle(read);
        } else if (dependency->verified_at != revision_) {
          check_cancelled();
          dependency->state = MemoState::Verifying;
          verifying_.push_back({.memo = read, .header = dependency});
          continue;  // this read is examined again once the dependency is current
        } else {
          changed = dependency->changed_at > header.verified_at;
        }
      }
      if (!changed) {
        ++frame.next;
        continue;
      }
      // The memo's dependencies up to this one are current, so re-executing
      // it reads them from their memos without descending further.
      const Dependency stale = frame.memo;
      header.state = MemoState::Idle;
      verifying_.pop_back();
      execute(stale);
    }
  } catch (...) {
    for (size_t i = base; i < verifying_.size(); ++i) verifying_[i].header->state = MemoState::Idle;
    verifying_.resize(base);
    throw;
  }
}

}  // namespace detail
}  // namespace memo
