// The memoized-query database: inputs whose fields are read and written one by
// one, tracked functions whose results are memoized per key and re-run only
// when something they read has changed, and interned key tuples.
//
// A database's ingredients are fixed by its type: `Database<Ingredients...>`
// lists every input record, interned key shape and tracked function it holds,
// each with storage of its own. An ingredient is recognised by its shape:
//
//   struct Node {                              // an input record
//     std::string id;
//     std::string digest;
//     static constexpr auto FIELDS = std::tuple{&Node::id, &Node::digest};
//   };
//   struct NodePath {                          // an interned key shape
//     using Tuple = std::tuple<memo::Handle<Node>, std::string>;
//   };
//   struct Digest {                            // a tracked function
//     static constexpr std::string_view NAME = "digest";
//     using Key = memo::Handle<Node>;          // an input or an interned key
//     using Value = std::string;               // compared with ==
//     static Value compute(Db& db, Key node) { return db.get<&Node::digest>(node); }
//   };
//   using Db = memo::Database<Node, NodePath, Digest>;
//
// (`compute` may also be a template over the database type; a tracked
// function declared before `Db` is complete names it through a forward
// declaration of itself.)
//
// Each memo keeps its value, the revision it was last verified in, the
// revision its value last changed in, and its reads in order. A memo is
// current when it was verified in this revision; otherwise it is verified
// deeply: when none of its reads changed after it was last verified (a read
// memo being brought up to date first, recursively) it is kept without
// running; otherwise it is re-executed, and a result equal to the old value
// keeps the old value and its change revision, so readers of it do not re-run.
//
// Invariants: no global state, any number of databases per process; a value
// depends only on the inputs and interned keys it read through the database;
// verification uses an explicit stack, so a chain of any length is verified
// in constant native stack.
//
// How deep callers may go: computing a memo for the first time (or again,
// once a read changed) runs its function, and a function that asks for
// another memo recurses through it on the native stack. At most
// `DatabaseOptions::max_query_depth` queries run one inside the other,
// `DEFAULT_MAX_QUERY_DEPTH` (4,096) unless the database is told otherwise,
// which a default 8 MiB thread stack holds with room to spare for functions
// of ordinary frames; the query that would go deeper throws `DepthError`,
// never overflows the stack. A chain deeper than the budget is the caller's to
// compute bottom up, in steps shallower than it: once stored, a memo answers
// without recursing, and re-verifying a chain of any length stays iterative.
//
// Threads: one owning thread at a time. A database may be moved to another
// thread between queries; a `CancellationHandle` may be used from any thread.
//
// Important: lifetime. A reference returned by `get`, `query` or `lookup`
// points into the database. `lookup` stays valid for the database's life;
// `get` and `query` until the next write (`set`, `set_if_changed`), which
// may replace the value.
#pragma once

#include "memo/src/runtime.hpp"

#include <array>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace memo {

/// The identity of one input record or one interned key tuple of a database:
/// a dense index, typed by the record or shape. Equal handles name the same
/// record; a handle stays valid for the life of its database and means
/// nothing in another.
template <class T> struct Handle {
  uint32_t index = 0;
  auto operator<=>(const Handle&) const = default;
};

/// An input record: an aggregate whose `FIELDS` lists pointers to its
/// members; a field's position in that list is its index.
template <class T>
concept InputRecord = requires {
  std::tuple_size<std::remove_cvref_t<decltype(T::FIELDS)>>::value;
};

/// An interned key shape: `Tuple` is the key's type; each element needs
/// `std::hash` and `==`.
template <class T>
concept InternedShape = requires {
  typename T::Tuple;
};

/// A tracked function: `NAME` for messages, `Key` a `Handle` of an input
/// record or interned shape of the same database, `Value` comparable with `==`
/// (equal results backdate), and a static `compute(database, key)`.
template <class T>
concept TrackedFunction = requires {
  typename T::Key;
  typename T::Value;
  { T::NAME } -> std::convertible_to<std::string_view>;
};

namespace detail {

template <class> struct MemberOf;
template <class R, class T> struct MemberOf<T R::*> {
  using Record = R;
  using Field = T;
};
template <auto Member> using RecordOf = typename MemberOf<decltype(Member)>::Record;
template <auto Member> using FieldOf = typename MemberOf<decltype(Member)>::Field;

template <class R>
inline constexpr size_t FIELD_COUNT = std::tuple_size_v<std::remove_cvref_t<decltype(R::FIELDS)>>;

/// The position of `Member` in its record's `FIELDS`.
template <auto Member> constexpr uint16_t field_index() {
  using R = RecordOf<Member>;
  uint16_t index = UINT16_MAX;
  [&]<size_t... I>(std::index_sequence<I...>) {
    auto match = [&](auto candidate, uint16_t position) {
      if constexpr (std::is_same_v<decltype(candidate), decltype(Member)>) {
        if (candidate == Member) index = position;
      }
    };
    (match(std::get<I>(R::FIELDS), static_cast<uint16_t>(I)), ...);
  }
  (std::make_index_sequence<FIELD_COUNT<R>>{});
  return index;
}

template <class Tuple> struct TupleHash {
  size_t operator()(const Tuple& tuple) const {
    size_t seed = 0;
    std::apply(
        [&](const auto&... element) {
          ((seed ^= std::hash<std::remove_cvref_t<decltype(element)>>{}(element) +
                    0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)),
           ...);
        },
        tuple);
    return seed;
  }
};

template <class R> struct InputStorage {
  struct Slot {
    R record;
    std::array<Revision, FIELD_COUNT<R>> changed_at{};
  };
  std::deque<Slot> slots;  // by handle index; a deque keeps field references stable
};

template <class S> struct InternStorage {
  using Tuple = typename S::Tuple;
  std::unordered_map<Tuple, uint32_t, TupleHash<Tuple>> ids;
  std::vector<const Tuple*> tuples;  // by id, into the nodes of `ids`, which never move
};

template <class F> struct MemoStorage {
  struct Slot {
    MemoHeader header;
    std::optional<typename F::Value> value;  // absent only during the first execution
  };
  // By key index. Each memo has an allocation of its own, so that references
  // to it survive the growth of the table while functions run.
  std::vector<std::unique_ptr<Slot>> slots;
  std::vector<uint32_t> executions;  // by key index

  Slot* find(uint32_t key) const { return key < slots.size() ? slots[key].get() : nullptr; }
};

template <class T> struct StorageFor;
template <InputRecord T> struct StorageFor<T> { using type = InputStorage<T>; };
template <InternedShape T> struct StorageFor<T> { using type = InternStorage<T>; };
template <TrackedFunction T> struct StorageFor<T> { using type = MemoStorage<T>; };

template <class T, class... Ts> constexpr uint16_t index_of() {
  constexpr bool matches[] = {std::is_same_v<T, Ts>...};
  for (uint16_t i = 0; i < sizeof...(Ts); ++i)
    if (matches[i]) return i;
  return UINT16_MAX;
}

}  // namespace detail

/// A memoized-query database over a fixed list of ingredients (see the top of
/// this file). Owner thread only; movable between queries; not copyable.
template <class... Ingredients> class Database final : public detail::Runtime {
  static_assert(sizeof...(Ingredients) < UINT16_MAX, "ingredients are numbered in 16 bits");

public:
  Database() = default;
  /// A database set up by `options` (see `DatabaseOptions` for the defaults).
  explicit Database(DatabaseOptions options) : detail::Runtime(options) {}
  Database(Database&&) = default;
  Database& operator=(Database&&) = default;

  /// Stores a new input record; every field counts as set in the current
  /// revision. Not from inside a tracked function.
  template <InputRecord R> Handle<R> create(R record) {
    assert(!is_running() && "inputs are created between queries, never from inside one");
    auto& storage = storage_of<R>();
    storage.slots.push_back({.record = std::move(record)});
    storage.slots.back().changed_at.fill(revision());
    return {static_cast<uint32_t>(storage.slots.size() - 1)};
  }

  /// Reads one field; inside a tracked function the read becomes a
  /// dependency of it on this field alone.
  template <auto Member>
  const detail::FieldOf<Member>& get(Handle<detail::RecordOf<Member>> input) {
    record({.ingredient = ingredient_index<detail::RecordOf<Member>>(),
            .field = field_index_of<Member>(),
            .index = input.index});
    return input_slot(input).record.*Member;
  }

  /// Writes one field and starts a new revision in which only this field
  /// counts as changed; first cancels running queries. Not from inside a
  /// tracked function.
  template <auto Member>
  void set(Handle<detail::RecordOf<Member>> input, detail::FieldOf<Member> value) {
    begin_write();
    auto& slot = input_slot(input);
    slot.record.*Member = std::move(value);
    slot.changed_at[field_index_of<Member>()] = revision();
  }

  /// `set` when `value` differs from the stored one by the field type's `==`;
  /// otherwise nothing happens and no revision starts. Whether it wrote.
  template <auto Member>
  bool set_if_changed(Handle<detail::RecordOf<Member>> input, detail::FieldOf<Member> value) {
    if (input_slot(input).record.*Member == value) return false;
    set<Member>(input, std::move(value));
    return true;
  }

  /// The id of `tuple`, a new one when it was never interned: equal tuples
  /// get equal ids, ids are dense from 0 and stable for the database's life.
  /// Allowed inside tracked functions; interning is not a read.
  template <InternedShape S> Handle<S> intern(typename S::Tuple tuple) {
    auto& storage = storage_of<S>();
    const auto next = static_cast<uint32_t>(storage.tuples.size());
    auto [entry, inserted] = storage.ids.try_emplace(std::move(tuple), next);
    if (inserted) storage.tuples.push_back(&entry->first);
    return {entry->second};
  }

  /// The tuple interned under `id`.
  template <InternedShape S> const typename S::Tuple& lookup(Handle<S> id) const {
    const auto& storage = storage_of<S>();
    assert(id.index < storage.tuples.size() && "an id of this database");
    return *storage.tuples[id.index];
  }

  /// The value of `F` for `key`, from its memo when that is current or can be
  /// verified, else by running `F`. Inside a tracked function the call
  /// becomes a dependency of it. Throws `DepthError` when the budget of
  /// nested queries is taken, `CycleError` when `F` is already running or
  /// being verified for `key`, and `Cancelled` when the query run was
  /// cancelled (see `run_cancellable`); whichever it is, no memo is stored for
  /// the calls it unwinds, and memos stored before stay valid.
  template <TrackedFunction F> const typename F::Value& query(typename F::Key key) {
    constexpr uint16_t I = ingredient_index<F>();
    const detail::Dependency self{.ingredient = I, .field = detail::MEMO_FIELD, .index = key.index};
    check_depth(self);
    CallScope scope(*this);
    check_cancelled();
    auto& storage = std::get<I>(storages_);
    if (auto* slot = storage.find(key.index); slot == nullptr)
      execute_memo<I>(key.index);
    else if (slot->header.state != detail::MemoState::Idle)
      throw_cycle(self);
    else if (slot->header.verified_at != revision())
      bring_up_to_date(self);
    record(self);
    return *storage.find(key.index)->value;
  }

  /// Whether `F` for `key` is running or being verified, so that calling it
  /// now would be a cycle. A walk over data that may be cyclic asks this to
  /// turn the cycle into a value instead of a `CycleError`.
  template <TrackedFunction F> bool is_active(typename F::Key key) const {
    const auto* slot = std::get<ingredient_index<F>()>(storages_).find(key.index);
    return slot != nullptr && slot->header.state != detail::MemoState::Idle;
  }

  /// How many times `F` has started running for `key`, including runs that
  /// were cancelled or threw. For tests.
  template <TrackedFunction F> uint32_t execution_count(typename F::Key key) const {
    const auto& executions = std::get<ingredient_index<F>()>(storages_).executions;
    return key.index < executions.size() ? executions[key.index] : 0;
  }

  /// The one place where cancellation is caught: runs `run(*this)` as one
  /// query run, and gives its result, or none when the run was cancelled
  /// (a `CancellationHandle` was used after the run began). Not from inside
  /// a query run; `run` returns a value.
  template <class Run>
  auto run_cancellable(Run&& run)
      -> std::optional<std::remove_cvref_t<std::invoke_result_t<Run&, Database&>>> {
    assert(!is_running() && "cancellation is caught at the outermost call only");
    CallScope scope(*this);
    try {
      return run(*this);
    } catch (const Cancelled&) {
      return std::nullopt;
    }
  }

private:
  using IngredientList = std::tuple<Ingredients...>;
  template <size_t I> using At = std::tuple_element_t<I, IngredientList>;

  template <class T> static constexpr uint16_t ingredient_index() {
    constexpr uint16_t index = detail::index_of<T, Ingredients...>();
    static_assert(index != UINT16_MAX, "not an ingredient of this database");
    return index;
  }

  template <auto Member> static constexpr uint16_t field_index_of() {
    constexpr uint16_t index = detail::field_index<Member>();
    static_assert(index != UINT16_MAX, "the member is not listed in its record's FIELDS");
    return index;
  }

  template <class T> auto& storage_of() { return std::get<ingredient_index<T>()>(storages_); }
  template <class T> const auto& storage_of() const {
    return std::get<ingredient_index<T>()>(storages_);
  }

  template <InputRecord R> auto& input_slot(Handle<R> input) {
    auto& slots = storage_of<R>().slots;
    assert(input.index < slots.size() && "a handle of this database");
    return slots[input.index];
  }

  template <size_t I> void execute_memo(uint32_t key) {
    using F = At<I>;
    auto& storage = std::get<I>(storages_);
    if (key >= storage.slots.size()) {
      storage.slots.resize(key + 1);
      storage.executions.resize(key + 1);
    }
    if (!storage.slots[key])
      storage.slots[key] = std::make_unique<typename detail::MemoStorage<F>::Slot>();
    auto& slot = *storage.slots[key];
    const bool is_new = !slot.value.has_value();
    slot.header.state = detail::MemoState::Executing;
    ++storage.executions[key];
    begin_execution();
    std::optional<typename F::Value> value;
    try {
      value.emplace(F::compute(*this, typename F::Key{key}));
    } catch (...) {
      abandon_execution();
      slot.header.state = detail::MemoState::Idle;
      if (is_new) storage.slots[key].reset();
      throw;
    }
    slot.header.dependencies = end_execution();
    if (is_new || !(*slot.value == *value)) {
      slot.value = std::move(value);
      slot.header.changed_at = revision();
    }
    slot.header.verified_at = revision();
    slot.header.state = detail::MemoState::Idle;
  }

  // Tables indexed by ingredient, built once per database type; an entry is
  // null where the ingredient has no such operation.
  template <class Entry, class Make> static constexpr auto table(Make make) {
    return [&]<size_t... I>(std::index_sequence<I...>) {
      return std::array<Entry, sizeof...(I)>{make.template operator()<I>()...};
    }
    (std::index_sequence_for<Ingredients...>{});
  }

  Revision input_changed_at(detail::Dependency field) const override {
    using Entry = Revision (*)(const Database&, detail::Dependency);
    static constexpr auto TABLE = table<Entry>([]<size_t I>() -> Entry {
      if constexpr (InputRecord<At<I>>)
        return [](const Database& db, detail::Dependency read) {
          return std::get<I>(db.storages_).slots[read.index].changed_at[read.field];
        };
      else
        return nullptr;
    });
    return TABLE[field.ingredient](*this, field);
  }

  detail::MemoHeader* memo_header(detail::Dependency memo) override {
    using Entry = detail::MemoHeader* (*)(Database&, uint32_t);
    static constexpr auto TABLE = table<Entry>([]<size_t I>() -> Entry {
      if constexpr (TrackedFunction<At<I>>)
        return [](Database& db, uint32_t key) -> detail::MemoHeader* {
          auto* slot = std::get<I>(db.storages_).find(key);
          return slot == nullptr ? nullptr : &slot->header;
        };
      else
        return nullptr;
    });
    return TABLE[memo.ingredient](*this, memo.index);
  }

  void execute(detail::Dependency memo) override {
    using Entry = void (*)(Database&, uint32_t);
    static constexpr auto TABLE = table<Entry>([]<size_t I>() -> Entry {
      if constexpr (TrackedFunction<At<I>>)
        return [](Database& db, uint32_t key) { db.template execute_memo<I>(key); };
      else
        return nullptr;
    });
    TABLE[memo.ingredient](*this, memo.index);
  }

  std::string_view function_name(uint16_t ingredient) const override {
    static constexpr auto TABLE = table<std::string_view>([]<size_t I>() -> std::string_view {
      if constexpr (TrackedFunction<At<I>>)
        return At<I>::NAME;
      else
        return {};
    });
    return TABLE[ingredient];
  }

  std::tuple<typename detail::StorageFor<Ingredients>::type...> storages_;
};

}  // namespace memo

template <class T> struct std::hash<memo::Handle<T>> {
  size_t operator()(memo::Handle<T> handle) const { return std::hash<uint32_t>{}(handle.index); }
};
