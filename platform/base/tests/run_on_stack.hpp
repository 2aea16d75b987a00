// Test support: runs code on a thread with a stack of a chosen size, so that
// a native recursion deeper than that stack crashes the test whatever the
// size of the main thread's stack.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace base::testing {

/// The least stack any thread of the products reads a sheet on: a thread
/// started without a size of its own gets 2 MiB when the stack limit is
/// unlimited (8 MiB, the main thread's, by default). Builds that are not
/// optimised, or that are sanitised, take several times the stack per frame.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
inline constexpr std::size_t SMALLEST_PRODUCT_STACK = std::size_t{8} << 20;
#else
inline constexpr std::size_t SMALLEST_PRODUCT_STACK = std::size_t{2} << 20;
#endif

/// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it.
inline void run_on_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, stack_bytes), 0);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* run) -> void* {
        (*static_cast<const std::function<void()>*>(run))();
        return nullptr;
      },
      const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(created, 0);
  pthread_join(thread, nullptr);
}

}  // namespace base::testing
