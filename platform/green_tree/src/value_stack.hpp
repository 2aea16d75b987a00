// A stack of plain values for the loops that run once per node or token:
// the builder's and the cursor's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace green_tree::detail {

/// The stacks of the builder and the cursor, of trivially copyable values. A
/// push is a compare, a store and an increment, and growing is a call out of
/// line: with `std::vector` the code of growth inlined into every push of
/// the parser's loops, and made each of them save and restore registers.
template <class T> class ValueStack {
  static_assert(std::is_trivially_copyable_v<T>, "values are copied as bytes");

public:
  explicit ValueStack(std::size_t capacity)
      : data_(std::make_unique_for_overwrite<T[]>(capacity)), capacity_(capacity) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_.get(); }
  T& operator[](std::size_t index) { return data_[index]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  const T& front() const { return data_[0]; }

  void push(T value) { push_unset() = value; }
  /// A new value on top, left for the caller to set: for values whose
  /// fields are set at different times.
  T& push_unset() {
    if (size_ == capacity_) [[unlikely]]
      grow();
    return data_[size_++];
  }
  void pop() { --size_; }
  /// Drops the values from `size` on.
  void truncate(std::size_t size) { size_ = size; }

private:
  [[gnu::noinline]] void grow() {
    const std::size_t capacity = std::max<std::size_t>(capacity_ * 2, 16);
    auto data = std::make_unique_for_overwrite<T[]>(capacity);
    std::copy_n(data_.get(), size_, data.get());
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_;
};

}  // namespace green_tree::detail
